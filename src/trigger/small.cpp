// The four-level analyzers' resources, operands and RAM image.
#include "trigger/small.h"

#include <algorithm>
#include <cstring>

#include "core/exprvalue.h"
#include "core/args.h"
#include "core/cmd.h"
#include "core/error.h"
#include "core/numformat.h"
#include "core/services.h"
#include "debug/breakmem.h"
#include "win/msgline.h"

namespace {

constexpr int kMultiplexed = 16, kZeroBase = 16, kFlagLine = 9;
constexpr int kNextShift = 26, kSelShift = 28, kHoldBit = 15, kHoldShift = 48, kFlagBits = 44;
constexpr std::uint64_t Bit(int n) { return 1ull << n; }

int CountBit(std::uint8_t op) {
    switch (op) {
        case TA_COUNT_ON: return 1;
        case TA_COUNT_OFF: return 2;
        case TA_COUNT_RESTART: return 3;
        default: return 0;
    }
}

}  // namespace

int SMALL_HoldsCommand(SmallHolds& holds, int variable, const char* const labels[4], const char* key) {
    int* values[4] = {&holds.cr, &holds.f, &holds.lv, &holds.muxlv};
    auto line = [&](int k) {
        char digits[8];
        const int n = WIN_FormatDec3(digits, static_cast<std::uint32_t>(*values[k]));
        return std::string(labels[k]) + std::string(digits, static_cast<std::size_t>(n));
    };
    if (variable == 5) {
        if (CBF_ExecuteMode())
            for (int k = 0; k < 4; ++k) WIN_PrintInfo(line(k).c_str());
        CBF_EndOfArguments();
        if (CBF_ExecuteMode()) holds = SmallHolds{};
        return 1;
    }
    int& value = *values[variable - 1];
    if (CBF_ExecuteMode()) WIN_PrintStatus(line(variable - 1).c_str());
    // Without a value the command only shows the setting.
    const bool empty = CBF_ReadNumberArg(CBF_ValuePrompt) == PAR_BIT_EMPTY;
    const std::int64_t v = empty ? *values[variable - 1] : CBF_Result().value.i;
    if (v < 0 || v > 16) CBF_RaiseAtArgument(key);
    CBF_EndOfArguments();
    if (CBF_ExecuteMode()) value = static_cast<int>(v);
    return 1;
}

void SmallCompiler::ResetResources() {
    info_.onUsage = 0;
    globalLines_.clear();
    for (auto& l : levelLines_) l.clear();
    for (Slot& s : counterSlots_) s = Slot{};
    flagSlots_[0] = flagSlots_[1] = -1;
    result = SmallResult{};
}

void SmallCompiler::AddLine(int line, bool pass2) {
    auto has = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    if (has(globalLines_, line)) return;
    if (global_) {
        if (globalLines_.size() >= 4) Raise(pass2 ? T.mux12P2Global : T.mux21P1Global);
        globalLines_.push_back(line);
        return;
    }
    std::vector<int>& own = levelLines_[level_];
    if (has(own, line)) return;
    if (globalLines_.size() + own.size() >= 4) {
        const char* key = pass2 ? T.mux12P2Level : T.mux21P1Level;
        if (!key) return;   // left to pass 2
        Raise(key);
    }
    own.push_back(line);
}

int SmallCompiler::MuxOf(int line, int level) const {
    for (std::size_t k = 0; k < globalLines_.size(); ++k)
        if (globalLines_[k] == line) return static_cast<int>(k);
    if (level < 0) return -1;
    const std::vector<int>& own = levelLines_[level];
    for (std::size_t k = 0; k < own.size(); ++k)
        if (own[k] == line) return static_cast<int>(globalLines_.size() + k);
    return -1;
}

std::uint64_t SmallCompiler::Selections(int level) const {
    std::uint64_t sel = 0;
    int k = 0;
    for (const int line : globalLines_) sel |= static_cast<std::uint64_t>(line) << (kSelShift + 4 * k++);
    if (level >= 0)
        for (const int line : levelLines_[level]) sel |= static_cast<std::uint64_t>(line) << (kSelShift + 4 * k++);
    return sel;
}

void SmallCompiler::TakeCounterSlot(TrigDecl& d, const char* key) {
    int s = 0;
    while (s < 3 && counterSlots_[s].name >= 0) ++s;
    if (s >= 3) Raise(key);
    if (d.hasUpper && (s + 1 >= 3 || counterSlots_[s + 1].name >= 0)) Raise(key);
    counterSlots_[s].name = d.name;
    d.slot = s;
    if (d.hasUpper) {
        counterSlots_[s + 1] = Slot{d.name, true};
        d.partner = s + 1;
    }
}

void SmallCompiler::NoteLine(int what) {
    if (what >= 0) {
        if (what < kMultiplexed) AddLine(what, false);
        return;
    }
    if (what == -1) return;   // a marker's line is known in pass 2
    TrigName& n = Name(-2 - what);
    if (!(n.kind & (TN_EVENT | TN_TIME))) return;
    TrigDecl& d = decls_[static_cast<std::size_t>(n.decl)];
    if (d.slot < 0) TakeCounterSlot(d, T.slotUse);
}

int SmallCompiler::FlagSlot(int name) const {
    for (int f = 0; f < 2; ++f)
        if (flagSlots_[f] == name) return f;
    return -1;
}

void SmallCompiler::EmitOperand() {
    auto multiplexed = [&](int line) {
        const int m = MuxOf(line, global_ ? -1 : level_);
        // The icd analyser finds a full set of multiplexers here, the timing analyser in pass 1.
        const char* full = global_ ? T.mux12P2Global : T.mux12P2Level;
        if (m < 0 && full) Raise(full);
        if (m < 0) Internal((std::string("##") + L.prefix + "_12P2.i0").c_str());
        PushUPN(static_cast<std::int64_t>(Bit(3 + m)));
    };
    if (tok_.kind == TK_SIGNAL) {
        if (tok_.index < kMultiplexed) multiplexed(tok_.index);
        else PushUPN(static_cast<std::int64_t>(Bit(tok_.index - kZeroBase)));
        return;
    }
    if (tok_.kind == TK_KEYWORD) {   // a breakpoint marker
        int code = 0;
        if (!EMU_EventTypeToTriggerCode(L.markerTypes[tok_.index], &code)) {
            if (!markerDeclared_[static_cast<std::size_t>(tok_.index)]) Warn(T.markerNoLine, std::string(tokStart_, pos_));
            PushUPN(1);
            PushUPN(1);
            PushUPN(TC_NOT);
            PushUPN(TC_AND);
            return;
        }
        AddLine(code - 512, true);
        multiplexed(code - 512);
        return;
    }
    const TrigName& n = Name(tok_.index);
    if (n.kind & TN_FLAG) {
        multiplexed(kFlagLine + FlagSlot(tok_.index));
        return;
    }
    const TrigDecl& d = decls_[static_cast<std::size_t>(n.decl)];
    PushUPN(static_cast<std::int64_t>(Bit(d.slot)));
    if (d.partner >= 0) {
        PushUPN(static_cast<std::int64_t>(Bit(d.partner)));
        PushUPN(TC_NOT);
        PushUPN(TC_AND);
    }
    if (d.below) PushUPN(TC_NOT);
}

void SmallCompiler::EmitCount(int name, std::uint8_t op) {
    const TrigDecl& d = decls_[static_cast<std::size_t>(Name(name).decl)];
    for (const int s : {d.slot, d.partner}) {
        if (s < 0) continue;
        if (current_) current_->action |= Bit(4 * s + CountBit(op));
        if (op == TA_COUNT_ON) info_.onUsage |= static_cast<std::uint8_t>(1u << s);
    }
}

void SmallCompiler::EmitFlag(int name, std::uint8_t op) {
    const int f = FlagSlot(name);
    if (f < 0 || !current_) return;
    if (op != TA_FLAG_OFF) current_->action |= Bit(kFlagBits + 2 * f);
    if (op != TA_FLAG_ON) current_->action |= Bit(kFlagBits + 2 * f + 1);
}

void SmallCompiler::EmitGoto(int target) {
    if (!current_) return;
    if (current_->next >= 0 && current_->next != target) Warn(T.gotoTwice, "");
    current_->next = target;
}

void SmallCompiler::EmitContinue() {
    current_->next = level_ + 1;
    current_->cont = true;
}

void SmallCompiler::CounterValue(TrigDecl& d, std::uint32_t type, const ExprValue& v) {
    if (d.keyword == Kw::EVENT) {
        if (type & PAR_BIT_RANGE) {
            if (v.value.r.elnumber != 2) Raise(T.valRange);
            const std::uint64_t a = v.value.r.elemente[0], b = v.value.r.elemente[1];
            if (a >= T.eventLimit || b >= T.eventLimit) Raise(T.valTooLarge);
            if (a == 0) {
                if (!T.rangeFromZeroIsBelow) Raise(T.valZero);
                d.lower = b + 1;
                d.below = true;
                return;
            }
            d.lower = a;
            d.upper = b + 1;
            d.hasUpper = true;
            return;
        }
        if (v.value.u >= T.eventLimit) Raise(T.valTooLarge);
        if (v.value.u == 0) Raise(T.valZero);
        d.lower = v.value.u;
        return;
    }
    const std::int64_t limit = static_cast<std::int64_t>(T.timeLimit);
    if (type & PAR_BIT_TIMERANGE) {
        if (v.value.tr.start > limit || v.value.tr.end > limit) Raise(T.valTooLarge);
        if (v.value.tr.start <= 0) Raise(T.valZero);
        d.lower = static_cast<std::uint64_t>(v.value.tr.start);
        d.upper = static_cast<std::uint64_t>(v.value.tr.end);
        d.hasUpper = true;
        return;
    }
    if (v.value.t.time > limit) Raise(T.valTooLarge);
    if (v.value.t.time <= 0) Raise(T.valZero);
    d.lower = static_cast<std::uint64_t>(v.value.t.time);
}

void SmallCompiler::CounterDefault(TrigDecl& d) { d.lower = d.keyword == Kw::EVENT ? T.eventDefault : T.timeLimit; }

void SmallCompiler::AssignResources() {
    for (TrigDecl& d : decls_)
        if ((d.keyword == Kw::EVENT || d.keyword == Kw::TIME) && d.slot < 0) TakeCounterSlot(d, T.slotEnd);
    int flags = 0;
    for (TrigDecl& d : decls_) {
        if (d.keyword != Kw::FLAG) continue;
        if (flags >= 2) Raise(T.flagThird);
        d.slot = flags;
        flagSlots_[flags++] = d.name;
        // A tested flag's line is multiplexed where it is tested.
        const TrigName& n = Name(d.name);
        const int line = kFlagLine + d.slot;
        if (!n.used) continue;
        if (n.used == TN_ALL_LEVELS) {
            if (std::find(globalLines_.begin(), globalLines_.end(), line) != globalLines_.end()) continue;
            if (globalLines_.size() >= 4) Raise(T.flagGlobal);
            globalLines_.push_back(line);
            continue;
        }
        for (int l = 0; l < SMALL_LEVELS; ++l) {
            if (!(n.used & (1u << l))) continue;
            std::vector<int>& own = levelLines_[l];
            if (std::find(own.begin(), own.end(), line) != own.end()) continue;
            if (globalLines_.size() + own.size() >= 4) Raise(T.flagLevel);
            own.push_back(line);
        }
    }
}

std::uint64_t SmallCompiler::Hold(int n) {
    if (n <= 0) return 0;
    if (n > 16) Internal(T.holdFault);
    return Bit(kHoldBit) | (((1ull << n) - 1) << kHoldShift);
}

void SmallCompiler::BuildImage() {
    const int blocks = std::max(levelCount_, 1);
    if (blocks > SMALL_LEVELS) Internal((std::string("#") + L.prefix + "_ProgRAM.i0").c_str());
    std::uint64_t counterDefaults = 0;
    for (int s = 0; s < 3; ++s) {
        if (counterSlots_[s].name < 0) continue;
        const std::uint8_t ops = Name(counterSlots_[s].name).countOps;
        if (!(ops & (1u << TA_COUNT_ENABLE))) counterDefaults |= Bit(4 * s);
        if (T.onDefaults && !(ops & (1u << TA_COUNT_ON))) counterDefaults |= Bit(4 * s + 1);
    }
    if (!(uses_ & TU_SAMPLE_ENABLE)) counterDefaults |= Bit(12);
    if (T.onDefaults && !(uses_ & TU_SAMPLE_ON)) counterDefaults |= Bit(13);
    if (uses_ & TU_SAMPLE_ON) info_.onUsage |= 0x10;
    for (int b = 0; b < blocks; ++b) {
        std::uint64_t* block = reinterpret_cast<std::uint64_t*>(result.image) + b * SMALL_ENTRIES;
        const std::uint64_t first = (static_cast<std::uint64_t>(b) << kNextShift) | Selections(b) | counterDefaults;
        std::fill(block, block + SMALL_ENTRIES, first);
        std::vector<TrigCodeLine> code;
        auto add = [&](const TrigLine& l, int level) {
            std::uint64_t sets = l.action;
            bool clear = false;
            if (l.next >= 0) {
                if (l.next >= levelCount_ && levelCount_ > 0) {
                    Warn(T.contLast, "");
                } else {
                    clear = true;
                    sets |= (static_cast<std::uint64_t>(l.next) << kNextShift) | Selections(l.next);
                    const bool same = Selections(level) == Selections(l.next);
                    if (level < 0) sets |= Hold(holds_.lv);
                    else if (l.cont) sets |= Hold(same ? holds_.lv : std::max(holds_.lv, holds_.muxlv));
                    else if (l.next != level) sets |= Hold(same ? holds_.lv : holds_.muxlv);
                }
            }
            code.push_back({l.hasCond ? &l.cond : nullptr, clear, 0, sets});
        };
        for (const TrigLine& l : lines_[8]) add(l, -1);
        for (const TrigLine& l : lines_[b]) add(l, b);
        const std::vector<std::uint64_t> program =
            TRIG_Generate(T.machine, block, static_cast<std::uint32_t>(b * SMALL_ENTRIES),
                          static_cast<std::uint32_t>((b + 1) * SMALL_ENTRIES), code);
        const std::string fault = TRIG_Run(T.machine, program);
        if (!fault.empty()) Internal(fault.c_str());
        // Entries that restart a counter or change a flag that their next level tests hold a while.
        for (std::uint64_t* e = block; e < block + SMALL_ENTRIES; ++e) {
            const int next = static_cast<int>((*e >> kNextShift) & 3);
            for (int s = 0; s < 3; ++s) {
                if (counterSlots_[s].name < 0) continue;
                const TrigName& n = Name(counterSlots_[s].name);
                if ((n.restarted & (1u << b)) && (*e & Bit(4 * s + 3)) && (n.used & (1u << next))) *e |= Hold(holds_.cr);
            }
            for (int f = 0; f < 2; ++f) {
                if (flagSlots_[f] < 0) continue;
                const TrigName& n = Name(flagSlots_[f]);
                if ((n.counted & (1u << b)) && (*e & (Bit(kFlagBits + 2 * f) | Bit(kFlagBits + 2 * f + 1))) &&
                    (n.used & (1u << next)))
                    *e |= Hold(holds_.f);
            }
        }
    }
    // The counter settings and the published description.
    info_.levelCount = levelCount_;
    for (int l = 0; l < SMALL_LEVELS; ++l) {
        info_.levels[l].clear();
        if (l < levelCount_) {
            const int name = levelLabels_[static_cast<std::size_t>(l)];
            info_.levels[l] = name == 0 ? "START" : Name(name).text;
        }
    }
    for (int s = 0; s < 3; ++s) {
        info_.counters[s] = SmallProgramInfo::Slot{};
        if (counterSlots_[s].name < 0) continue;
        const TrigName& n = Name(counterSlots_[s].name);
        const TrigDecl& d = decls_[static_cast<std::size_t>(n.decl)];
        result.kinds[s] = d.keyword;
        result.presets[s] = counterSlots_[s].partnerOf ? d.upper : d.lower;
        info_.counters[s] = {n.text, d.keyword, result.presets[s], d.upper, d.hasUpper, d.below};
    }
    for (int f = 0; f < 2; ++f) {
        info_.flags[f] = SmallProgramInfo::Slot{};
        if (flagSlots_[f] >= 0) info_.flags[f].name = Name(flagSlots_[f]).text;
        if (flagSlots_[f] >= 0) info_.flags[f].keyword = Kw::FLAG;
    }
}
