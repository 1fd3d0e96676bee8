// A fresh symbol database per test and small builders for programs, modules, symbols and lines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/error.h"
#include "sym/sym.h"
#include "sym/sym_frame.h"

// Gives each test a fresh symbol database and short calls that fill it in load order. Program
// comes first, because the builders after it attach to the current program and most of them widen
// its range. Each builder fills a zeroed record on the stack and hands it to the matching SYM_Add
// call; the record that returns serves as parent for later ones. Finish ends the load and leaves
// no current program, so nothing more can be built after it.
class SymTest : public ::testing::Test {
  public:
    void SetUp() override {
        SYM_Init();
        // Tests change settings, as the text tests do with leadingBackslash, so each starts from
        // the defaults.
        SYM_Settings() = SymSettings{};
        SYM_ResetTargetAccess();
        CBF_ResetErrorState();
    }
    void TearDown() override {
        SYM_Reset();
        SYM_ResetSourcePaths();
        SYM_ResetTargetAccess();
    }

    // Starts a program named `name` with its "Global" module.
    SymbolProgram* Program(const char* name) {
        SYM_NewProgram();
        SymbolProgram* p = SYM_CurrentProgram();
        std::strcpy(p->nameBuffer, name);
        p->nameLength = static_cast<std::uint16_t>(std::strlen(name));
        return p;
    }
    SymbolModule* Module(const char* name, std::uint32_t start, std::uint32_t end) {
        SymbolModule m{};
        m.kind = SYM_KIND_MODULE;
        m.itemClass = 0x41;
        m.start = start;
        m.end = end;
        m.location = SYM_PROGRAM_CLASS;
        m.parent = SYM_CurrentProgram();
        Widen(start, end);
        return SYM_AddModule(&m, name, static_cast<int>(std::strlen(name)));
    }
    SymbolItem* Static(const char* name, std::uint8_t kind, std::uint8_t cls, std::uint32_t start,
                       std::uint32_t end, SymbolItem* parent, HllType* type = nullptr) {
        SymbolFunctionStatic t{};
        t.kind = kind;
        t.itemClass = cls;
        t.start = start;
        t.end = end;
        t.location = SYM_PROGRAM_CLASS;
        t.parent = parent;
        t.type = type;
        Widen(start, end);
        return SYM_AddStatic(&t, name, static_cast<int>(std::strlen(name)));
    }
    SymbolItem* Label(const char* name, std::uint32_t at, SymbolItem* parent) {
        // The end lies one below the start, so a label covers no bytes: one at 0x9000 ends at
        // 0x8FFF. An address of 0 would wrap to 0xFFFFFFFF and widen the program to the top of
        // memory.
        return Static(name, SYM_KIND_LABEL, 0x41, at, at - 1, parent);
    }
    // A FUNCTION static with its function record and outermost block.
    FunctionRecord* Function(const char* name, std::uint32_t start, std::uint32_t end, SymbolItem* module,
                             std::uint8_t cls = 0x41, FunctionFrameInfo* frame = nullptr) {
        SymbolItem* st = Static(name, SYM_KIND_FUNCTION, cls, start, end, module);
        FunctionRecord f{};
        static_cast<SymbolItem&>(f) = *st;
        // The copy above brings the static's name and range, but also its link in the list of
        // statics, which must not carry over.
        f.next = nullptr;
        f.frame = frame;
        FunctionRecord* rec = SYM_AddFunction(&f);
        SymbolTyped block{};
        block.kind = SYM_KIND_BLOCK;
        block.start = start;
        block.end = end;
        block.parent = st;
        rec->scope = SYM_AddLocal(&block, "", 0);
        return rec;
    }
    SymbolLocal* Local(const char* name, std::uint8_t cls, std::uint32_t start, std::uint32_t end,
                       SymbolItem* parent, std::uint32_t liveStart, std::uint32_t liveEnd, HllType* type = nullptr,
                       std::uint32_t location = 0) {
        SymbolLocal l{};
        l.kind = SYM_KIND_VARIABLE;
        l.itemClass = cls;
        l.start = start;
        l.end = end;
        l.parent = parent;
        l.liveStart = liveStart;
        l.liveEnd = liveEnd;
        l.type = type;
        l.location = location;
        return static_cast<SymbolLocal*>(SYM_AddLocal(&l, name, static_cast<int>(std::strlen(name))));
    }
    SourceRecord* Source(const char* name, SymbolItem* owner, const char* path = "") {
        SourceRecord s{};
        s.kind = 0;
        s.parent = owner;
        s.state = -1;
        // One byte less than the buffer is copied into a zeroed record, so a long path is cut but
        // stays terminated.
        std::strncpy(s.path, path, sizeof s.path - 1);
        return SYM_AddSource(&s, name, static_cast<int>(std::strlen(name)));
    }
    LineRecord* Line(std::uint32_t start, std::uint32_t end, int first, int last, SourceRecord* src) {
        // A line refers to its source by id, so Source has to run first; 0 stands for no source.
        LineRecord r{start, end, first, last, -1, src ? src->id : 0};
        return SYM_AddLine(&r);
    }
    // Ends the load the way Data.LOAD does: line table, arena, indexes.
    void Finish() {
        SYM_SortLines(0);
        SYM_FinishProgramArena();
        SYM_BuildProgramIndexes();
        SYM_SetCurrentProgram(nullptr);
    }
    static void Widen(std::uint32_t start, std::uint32_t end) {
        SymbolProgram* p = SYM_CurrentProgram();
        // A start of 0xFFFFFFFF means no range yet. After 0x1000 to 0x1FFF, an item at 0x8002 to
        // 0x8005 leaves the start and moves the end to 0x8005.
        if (p->start == 0xFFFFFFFFu || start < p->start) p->start = start;
        if (end > p->end) p->end = end;
    }
    // Runs f under a recovery point; the key it raised, or "" when it returned.
    template <class F>
    static std::string Raised(F f) {
        // An error raised without a key becomes "(quiet)", so it can't pass for a normal return.
        return CBF_RunCatching(f) ? "" : (CBF_LastRaisedKey() ? CBF_LastRaisedKey() : "(quiet)");
    }
};
