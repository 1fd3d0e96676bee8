// The address declarations' breakpoint marks.
#include "trigger/marks.h"

#include "debug/breakopts.h"
#include "debug/breakpoints.h"

const char* const TRIG_MarkerNames[8] = {"AlphaBreak", "BetaBreak", "CharlyBreak", "DeltaBreak",
                                         "EchoBreak",  "ReadBreak", "SpotBreak",   "WriteBreak"};
const std::uint32_t TRIG_MarkerTypes[8] = {0x20, 0x40, 0x80, 0x100, 0x200, BP_READ, BP_SPOT, BP_WRITE};

void TRIG_PlaceMarks(const std::vector<TrigDecl>& decls, const TrigLanguage& language) {
    std::uint32_t types = 0;
    for (const TrigDecl& d : decls)
        if (d.keyword == Kw::ADDR) types |= language.markerTypes[d.name];
    if (!types) return;
    for (const std::uint32_t access : {ACCESS_P, ACCESS_D}) {
        const AddressValue end{0xFFFFFFFFu, access};
        EMU_DeleteBreakpointsInRange(AddressValue{0, access}, &end, types, 0);
    }
    for (const TrigDecl& d : decls) {
        if (d.keyword != Kw::ADDR) continue;
        for (const TrigDecl::Range& r : d.ranges) {
            BreakRequest q = r.options ? *r.options : BreakRequest{};
            q.hasAddress = true;
            q.types = language.markerTypes[d.name];
            q.start = AddressValue{r.start, r.access};
            q.end = AddressValue{r.end, r.access};
            q.isRange = r.end != r.start;
            EMU_AddRequestedBreakpoint(q, 1);
        }
    }
    EMU_PlanBreakpointsMode2();
}
