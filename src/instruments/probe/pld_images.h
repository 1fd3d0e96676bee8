// The probe's built-in PLD images, gzip-compressed. The images belong to the probe hardware and
// are not part of this source tree: the build makes placeholders of their unpacked sizes
// (pld.cmake), so that detection sends what a probe of each kind takes.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZbPldImage {
    const std::uint8_t* data;
    std::size_t size;
};
const ZbPldImage& ZB_PldSmall();
const ZbPldImage& ZB_PldLarge();
const ZbPldImage& ZB_PldLargeSoc();   // the same content as the large probe's
