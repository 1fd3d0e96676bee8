// The tests of data files without a target: a fresh program state around each, and the records
// of the file source.
#pragma once
#include <gtest/gtest.h>

#include "core/reset.h"
#include "trace/trace_file.h"
#include "trace/source.h"

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override { HOST_ResetAll(); }
    void TearDown() override { HOST_ResetAll(); }
    static TraceRecord Read(std::int32_t n) {
        TraceRecord r;
        ANA_FileSource()->readRecord(n, &r);
        return r;
    }
};
