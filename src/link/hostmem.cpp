#include <cstring>
#include <memory>
#include <new>

#include "link/backend.h"
#include "link/emu_state.h"
#include "link/message.h"

namespace {

constexpr std::uint32_t kPageSize = 0x10000;
constexpr std::size_t kPages = 0x10000;

struct HostMemory {
    std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]> table;   // one entry per 64 KB
    int pages = 0;
    int allocFails = 0;
};
HostMemory g_hm;

std::uint8_t* Page(std::uint32_t address, int allocate) {
    std::size_t index = address >> 16;
    if (!g_hm.table) {
        if (!allocate || g_hm.allocFails) return nullptr;
        g_hm.table.reset(new (std::nothrow) std::unique_ptr<std::uint8_t[]>[kPages]);
        if (!g_hm.table) return nullptr;
    }
    std::unique_ptr<std::uint8_t[]>& page = g_hm.table[index];
    if (!page && allocate && !g_hm.allocFails) {
        page.reset(new (std::nothrow) std::uint8_t[kPageSize]());
        if (page) ++g_hm.pages;
    }
    return page.get();
}

void FillAnswer(LinkMessage* m, int status, std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                std::uint32_t width) {
    m->bytes[LM_STATUS] = static_cast<std::uint8_t>(status);
    LINK_Put32(m, LM_ADDRESS, offset);
    LINK_Put32(m, LM_ACCESS, access);
    LINK_Put32(m, LM_LENGTH, length);
    LINK_Put32(m, LM_WIDTH, width);
    LINK_Put32(m, LM_PWORD1, 0);
}

}  // namespace

std::uint8_t* LINK_HostMemoryChunk(std::uint32_t address, std::uint32_t count, int allocate,
                                   std::uint32_t* inPage) {
    std::uint8_t* page = Page(address, allocate);
    std::uint32_t room = kPageSize - (address & 0xFFFF);
    *inPage = count < room ? count : room;
    return page ? page + (address & 0xFFFF) : nullptr;
}

LinkMessage* LINK_ReadHostMemory(std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                                 std::uint32_t width) {
    LinkMessage* m = LINK_GetStaticMessage();
    if (length > LINK_DATA_SIZE) length = LINK_DATA_SIZE;
    FillAnswer(m, 1, offset, access, length, width);
    std::uint8_t* out = m->data();
    std::uint32_t address = offset, left = length;
    while (left > 0) {
        std::uint32_t n = 0;
        const std::uint8_t* p = LINK_HostMemoryChunk(address, left, 0, &n);
        if (!p) {
            m->bytes[LM_STATUS] = EMU_ERR_NOTVAL;
            break;
        }
        std::memcpy(out, p, n);
        out += n;
        address += n;
        left -= n;
    }
    return m;
}

LinkMessage* LINK_WriteHostMemory(std::uint32_t offset, std::uint32_t access, std::uint32_t length,
                                  std::uint32_t width, const std::uint8_t* bytes) {
    LinkMessage* m = LINK_GetStaticMessage();
    FillAnswer(m, 1, offset, access, length, width);
    std::uint32_t address = offset, left = length;
    while (left > 0) {
        std::uint32_t n = 0;
        std::uint8_t* p = LINK_HostMemoryChunk(address, left, 1, &n);
        if (p) std::memcpy(p, bytes, n);
        bytes += n;
        address += n;
        left -= n;
    }
    return m;
}

int LINK_IsHostMemoryPresent(std::uint32_t offset) { return Page(offset, 0) ? 1 : 0; }

void LINK_FreeHostMemory() {
    g_hm.table.reset();
    g_hm.pages = 0;
}

int LINK_HostMemoryPageCount() { return g_hm.pages; }
void LINK_SetHostMemoryAllocFails(int on) { g_hm.allocFails = on; }
