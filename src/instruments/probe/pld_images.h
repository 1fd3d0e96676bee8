// The built-in PLD images of the probe and the bus integrator, gzip-compressed. The images belong
// to the hardware and are not part of this source tree: the build makes placeholders of their
// unpacked sizes (pld.cmake), so that detection sends what a module of each kind takes.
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
const ZbPldImage& INSTR_IntegratorPld(int variant);   // variants 0 and 1
