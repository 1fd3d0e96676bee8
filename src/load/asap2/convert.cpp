// The conversion of the ASAP2 database: links between its records, the linear relation of each
// conversion, and one add-info entry (address range, factor, offset, format) per usable object.
#include <cstdio>
#include <cstring>

#include "debug/address.h"
#include "load/asap2/asap2_internal.h"
#include "load/load.h"
#include "sym/sym_addinfo.h"
#include "win/msgline.h"

namespace {

// Turns the parsed records into add-info entries. The reader calls ASAP_LinearMethod and
// ASAP_LinearTable as it completes a record, which reduces it to a factor and an offset where
// possible. ASAP_Resolve then replaces names by pointers, and ASAP_Export walks the objects,
// checks them and hands address range and relation to a callback; ASAP_AddEntry is such a
// callback. Resolving must come between reading and exporting, because RelationOf finds nothing
// without the method link.
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// A name without a matching table leaves the link null, which RelationOf treats as no relation.
// The result 1 keeps the walk going.
int LinkTable(const char*, void* value, void* user) {
    auto* m = static_cast<AsapMethod*>(value);
    if (m->tableName) m->table = static_cast<const AsapTable*>(AVL_Find(static_cast<const AsapDatabase*>(user)->tables, m->tableName));
    return 1;
}

int LinkObject(const char*, void* value, void* user) {
    auto* o = static_cast<AsapObject*>(value);
    const auto* db = static_cast<const AsapDatabase*>(user);
    o->method = static_cast<const AsapMethod*>(AVL_Find(db->methods, o->conversionName));
    // A measurement takes its size from its data type, so only the other kinds need a layout.
    if (o->kind != ASAP_MEASUREMENT && o->deposit) o->layout = static_cast<const AsapLayout*>(AVL_Find(db->layouts, o->deposit));
    return 1;
}

struct Relation {
    SoftFloat factor, offset;
};

// The method's own relation goes before that of its table; *r is written only on success.
bool RelationOf(const AsapObject* o, Relation* r) {
    const AsapMethod* m = o->method;
    if (!m) return false;
    if (m->linear) *r = {m->factor, m->offset};
    else if (m->table && m->table->linear) *r = {m->table->factor, m->table->offset};
    else return false;
    return true;
}

// A component's place in a layout: the sizes of the items before it, and its own size.
bool FindComponent(const AsapLayout* l, const char* component, std::uint32_t* offset, std::uint32_t* size) {
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < l->items->count; ++i) {
        const auto* item = static_cast<const AsapLayoutItem*>(VEC_Get(l->items, i));
        // Positions the file left out are null slots and take no space.
        if (!item) continue;
        if (Is(item->component, component)) {
            *offset = at;
            *size = item->type->size;
            return true;
        }
        at += item->type->size;
    }
    return false;
}

// Axes of 8 and 4 points give 32 values; an object without axes has 1. A product of 0 is raised to
// 1, so the range covers at least one element.
std::uint32_t AxisProduct(const AsapObject* o) {
    std::uint32_t n = 1;
    for (std::uint32_t i = 0; i < o->axes->count; ++i) n *= static_cast<const AsapAxis*>(VEC_Get(o->axes, i))->maxAxisPoints;
    return n ? n : 1;
}

struct Target {
    std::uint32_t address, size, count;
};

// Null when the object converts, else the reason it does not.
const char* Check(const AsapObject* o, Relation* r, Target* target) {
    std::uint32_t offset = 0;
    switch (o->kind) {
        case ASAP_MEASUREMENT:
            if (o->address == ASAP_NO_ADDRESS) return "invalid ECU address";
            if (!RelationOf(o, r)) return "no linear relation";
            *target = {o->address, o->dataType->size, o->arraySize};
            return nullptr;
        case ASAP_AXIS_PTS:
            if (!o->layout) return "invalid record layout";
            if (o->address == ASAP_NO_ADDRESS) return "invalid ECU address";
            if (!RelationOf(o, r)) return "no linear relation";
            // With a UBYTE at position 1 and AXIS_PTS_X as UWORD at position 2, offset is 1 and
            // size 2: the range starts one byte after the object's address.
            if (!FindComponent(o->layout, "AXIS_PTS_X", &offset, &target->size)) return "to complex record layout";
            target->address = o->address + offset;
            target->count = o->maxAxisPoints;
            return nullptr;
        case ASAP_CHARACTERISTIC:
            if (o->address == ASAP_NO_ADDRESS) return "invalid ECU address";
            if (!RelationOf(o, r)) return "no linear relation";
            if (!o->layout || !FindComponent(o->layout, "FNC_VALUES", &offset, &target->size)) return "invalid record layout";
            target->address = o->address + offset;
            target->count = AxisProduct(o);
            return nullptr;
    }
    return "invalid record layout";
}

int ExportObject(const AsapObject* o, AsapAddEntry add, void* user, int* rejected) {
    Relation r{FLOAT_ONE, FLOAT_ZERO};
    Target target{};
    if (const char* reason = Check(o, &r, &target)) {
        // Verbal tables have no numeric relation by design: nothing to report.
        if (o->method && Is(o->method->conversionType, "TAB_VERB")) return 1;
        char message[512];
        // The name is cut at 300 characters, which leaves room for the reason in the buffer.
        std::snprintf(message, sizeof message, "!!Identifier %.300s not accepted because %s.", o->name, reason);
        WIN_ShowMessage(message);
        // A rejected object is counted but does not end the export, hence the result 1.
        ++*rejected;
        return 1;
    }
    return add(user, target.address, target.size, target.count, r.factor, r.offset,
               o->method ? o->method->displayFormat : nullptr);
}

// An empty format, or a plain width and precision such as " %8.3 ", says nothing the value lacks.
bool PlainFormat(const char* f) {
    if (!f) return true;
    f += std::strspn(f, " ");
    if (!*f) return true;
    if (*f++ != '%' || !(*f >= '0' && *f <= '9')) return false;
    f += std::strspn(f, "0123456789.");
    // Only blanks may follow the number: "%8.3 " is plain, while "%8.3 rpm" carries a unit and is
    // not.
    return f[std::strspn(f, " ")] == 0;
}

}  // namespace

void ASAP_LinearMethod(AsapMethod* m) {
    const SoftFloat* k = m->coeffs;  // internal = (a p^2 + b p + c) / (d p^2 + e p + f)
    // What remains is internal = (b p + c) / f, a straight line that can be solved for p only
    // while b and f are not zero.
    if (!Is(m->conversionType, "RAT_FUNC") || !FLOAT_IsZero(k[0]) || !FLOAT_IsZero(k[3]) || !FLOAT_IsZero(k[4]) ||
        FLOAT_IsZero(k[1]) || FLOAT_IsZero(k[5]))
        return;
    // Factor and offset are the reciprocals of slope and intercept: p = internal / factor + 1 /
    // offset. Coefficients 0 10 5 0 0 1 mean internal = 10 p + 5 and give factor 10 and offset
    // -(10 / 5) = -2; internal 25 then yields 2.5 - 0.5 = 2.
    m->factor = FLOAT_Divide(k[1], k[5]);
    m->offset = FLOAT_Negate(FLOAT_Divide(k[1], k[2]));
    m->linear = true;
}

void ASAP_LinearTable(AsapTable* tab) {
    // Four values are two pairs of input and output, the points that fix a line.
    if (!Is(tab->conversionType, "TAB_INTP") || tab->values->count != 4) return;
    const auto at = [&](std::uint32_t i) { return *static_cast<const SoftFloat*>(VEC_Get(tab->values, i)); };
    const SoftFloat in1 = at(0), out1 = at(1), in2 = at(2), out2 = at(3);
    const SoftFloat span = FLOAT_Subtract(in1, in2);
    if (FLOAT_IsZero(span)) return;
    // Reciprocals again. The pairs 10, 1 and 20, 3 give span -10, factor -10 / -2 = 5 and offset
    // -10 / (30 - 20) = -1, so input 20 yields 20 / 5 - 1 = 3.
    tab->factor = FLOAT_Divide(span, FLOAT_Subtract(out1, out2));
    tab->offset = FLOAT_Divide(span, FLOAT_Subtract(FLOAT_Multiply(in1, out2), FLOAT_Multiply(out1, in2)));
    tab->linear = true;
}

// Runs after the whole file is read, because a record may name another that is defined further
// down.
void ASAP_Resolve(AsapDatabase* db) {
    AVL_Walk(db->methods, LinkTable, db);
    AVL_Walk(db->objects, LinkObject, db);
}

// Visits the objects in key order. A 0 from the callback stops the export and is returned.
int ASAP_Export(const AsapDatabase* db, AsapAddEntry add, void* user, int* rejected) {
    AvlIterator* it = AVL_IterCreate(db->objects);
    if (!it) MEM_FailOutOfMemory();
    int result = 1;
    while (result && AVL_IterNext(it)) result = ExportObject(static_cast<const AsapObject*>(AVL_IterValue(it)), add, user, rejected);
    AVL_IterFree(it);
    return result;
}

int ASAP_AddEntry(void*, std::uint32_t address, std::uint32_t elementSize, std::uint32_t count, SoftFloat factor,
                  SoftFloat offset, const char* format) {
    // Such an entry would change neither value nor display, so none is made; this still counts as
    // success.
    if (FLOAT_Equal(factor, FLOAT_ONE) && FLOAT_IsZero(offset) && PlainFormat(format)) return 1;
    // The end is inclusive, and a count of 0 is treated as 1: address 0x1000 with 4 elements of 2
    // bytes ends at 0x1007.
    const std::uint32_t end = count < 2 ? address + elementSize - 1 : address + elementSize * count - 1;
    AddInfoEntry& e = SYM_AddScalingNode(SYM_AI_SCALED, AddressValue{address, LOAD_DEFAULT_CLASS}, end);
    e.factor = factor;
    e.offset = offset;
    if (format && *format) e.text1 = format;
    return 1;
}
