// The ASAP2 parsers: the file, PROJECT and MODULE levels and the records the conversion needs
// (objects with their axis descriptions, conversion methods and tables, record layouts), read
// into the database's maps. A malformed record is dropped with a warning and reading goes on.
#include <cstring>
#include <initializer_list>

#include "core/args.h"
#include "load/asap2/asap2_internal.h"

namespace {

// Reads the file by recursive descent: ASAP_ReadFile handles the top blocks, ReadProject and
// ReadModule the levels below, and ReadModule picks a record reader by the block's tag. A record
// reader takes its fixed fields by position, then loops over optional words and nested blocks
// until its block ends. All of them share the tokenizer; when it yields no value, pendingBegin and
// error tell a nested block, the block's end and a failure apart. Records live in the arena but
// their vectors on the heap, so a record that reaches no map must have its vector freed.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* CurrentTag(const AsapTokenizer* t) { return static_cast<const char*>(STACK_Top(t->tags)); }

// The next value as an arena copy; null at a block boundary, the end or an error.
const char* Value(AsapTokenizer* t) { return ASAP_NextValue(t) ? ASAP_CopyText(t->arena, t->token) : nullptr; }
bool Skip(AsapTokenizer* t) { return ASAP_NextValue(t) != 0; }
// False when there is no value as well as when the text does not parse; the value is consumed in
// the second case.
bool Float(AsapTokenizer* t, SoftFloat* out) { return ASAP_NextValue(t) && ASAP_ParseFloat(t->token, out); }
bool Int(AsapTokenizer* t, std::uint32_t* out) { return ASAP_NextValue(t) && ASAP_ParseInt(t->token, out); }

// A block at a pending /begin that a record does not read: entered and skipped, with the warning
// unless silent.
void SkipUnknownBlock(AsapTokenizer* t, bool silent) {
    // The tag is reported first, while it still names the pending block.
    if (!silent) ASAP_WarningText(t, "unknown tag %s", t->tag);
    ASAP_SkipBlock(t);
}

template <typename T>
T* New(AsapTokenizer* t) {
    // No constructor runs. Later code tests fields the readers may never set, such as tableName,
    // linear and the links, so the memory has to arrive zeroed.
    return static_cast<T*>(ASAP_Alloc(t->arena, sizeof(T)));
}

// Turns a null result into the out-of-memory error, so callers use the vector untested.
PtrVector* NewVector(std::uint32_t capacity, std::uint32_t step) {
    PtrVector* v = VEC_Create(capacity, step);
    if (!v) MEM_FailOutOfMemory();
    return v;
}
void Push(PtrVector* v, void* value) {
    if (!VEC_Push(v, value)) MEM_FailOutOfMemory();
}

// ---- Objects ----------------------------------------------------------------------------------

AsapAxis* ReadAxisDescr(AsapTokenizer* t) {
    auto* a = New<AsapAxis>(t);
    // Each call consumes one value, so the operands must stand in the file's field order; the
    // first failure stops the reading.
    if (!(a->attribute = Value(t)) || !Skip(t) || !(a->conversionName = Value(t)) || !Int(t, &a->maxAxisPoints) ||
        !Float(t, &a->lowerLimit) || !Float(t, &a->upperLimit))
        return nullptr;
    for (;;) {
        if (ASAP_NextValue(t)) {
            if (Is(t->token, "FIX_AXIS_PAR_DIST")) {
                // The keyword's three parameters have to be consumed, or the loop would take them
                // for keywords.
                if (!Skip(t) || !Skip(t) || !Skip(t)) return nullptr;
            } else if (Is(t->token, "AXIS_PTS_REF") || Is(t->token, "FORMAT")) {
                if (!Skip(t)) return nullptr;
            } else if (!Is(t->token, "READ_ONLY")) {
                // Parameters of an unknown word are not skipped: each comes round the loop as a
                // word of its own and is reported too.
                ASAP_WarningText(t, "unknown identifier %s", t->token);
            }
            continue;
        }
        // Neither a value nor a nested block: the block has ended or reading failed, which the
        // test of error after the loop decides.
        if (!t->pendingBegin) break;
        // These two blocks are expected here but not needed, so they are skipped without a
        // warning.
        SkipUnknownBlock(t, Is(t->tag, "FIX_AXIS_PAR_LIST") || Is(t->tag, "READ_ONLY"));
    }
    return t->error ? nullptr : a;
}

bool ReadObjectFields(AsapTokenizer* t, AsapDatabase* db, AsapObject* o) {
    // The value after the name is passed over. What follows differs in order and number between
    // the kinds, hence one chain of reads for each.
    if (!(o->name = Value(t)) || !Skip(t)) return false;
    switch (o->kind) {
        case ASAP_CHARACTERISTIC:
            if (!(o->type = Value(t)) || !ASAP_NextValue(t)) return false;
            o->address = ASAP_ParseHex(t->token);
            return (o->deposit = Value(t)) && Float(t, &o->maxDiff) && (o->conversionName = Value(t)) &&
                   Float(t, &o->lowerLimit) && Float(t, &o->upperLimit);
        case ASAP_MEASUREMENT:
            if (!ASAP_NextValue(t)) return false;
            // Data types can be looked up at once because ASAP_CreateDatabase fills their map.
            // Methods and layouts may still follow in the file, so only their names are kept for
            // ASAP_Resolve. Dropping the object on an unknown type lets the export read
            // dataType->size without a test.
            o->dataType = static_cast<const AsapDataType*>(AVL_Find(db->dataTypes, t->token));
            if (!o->dataType) {
                ASAP_Warning(t, "unknown data type");
                return false;
            }
            return (o->conversionName = Value(t)) && Float(t, &o->resolution) && Float(t, &o->accuracy) &&
                   Float(t, &o->lowerLimit) && Float(t, &o->upperLimit);
        case ASAP_AXIS_PTS:
            if (!ASAP_NextValue(t)) return false;
            o->address = ASAP_ParseHex(t->token);
            return Skip(t) && (o->deposit = Value(t)) && Float(t, &o->maxDiff) && (o->conversionName = Value(t)) &&
                   Int(t, &o->maxAxisPoints) && Float(t, &o->lowerLimit) && Float(t, &o->upperLimit);
    }
    return false;
}

// The optional values and blocks after the fixed fields; false drops the object.
bool ReadObjectOptions(AsapTokenizer* t, AsapObject* o) {
    for (;;) {
        if (ASAP_NextValue(t)) {
            const bool measurement = o->kind == ASAP_MEASUREMENT;
            // ARRAY_SIZE and ECU_ADDRESS count only for measurements; in the other kinds, whose
            // address is a fixed field, they are reported as unknown.
            if (measurement && Is(t->token, "ARRAY_SIZE")) {
                if (!ASAP_NextValue(t)) return false;
                if (!ASAP_ParseInt(t->token, &o->arraySize)) {
                    ASAP_Warning(t, "syntax error in number");
                    return false;
                }
            } else if (measurement && Is(t->token, "ECU_ADDRESS")) {
                if (!ASAP_NextValue(t)) return false;
                o->address = ASAP_ParseHex(t->token);
            } else if (Is(t->token, "DISPLAY_IDENTIFIER") || Is(t->token, "FUNCTION_LIST")) {
                if (!Skip(t)) return false;
            } else if (Is(t->token, "READ_ONLY")) {
                o->readOnly = true;
            } else {
                ASAP_WarningText(t, "unknown identifier %s", t->token);
            }
            continue;
        }
        // With no block pending, the object's own block is over, which is success unless the
        // tokenizer failed.
        if (!t->pendingBegin) return !t->error;
        if (o->kind == ASAP_CHARACTERISTIC && Is(t->tag, "AXIS_DESCR")) {
            // The axis block is entered, read and then skipped to its end whether or not the
            // description was complete, so the loop goes on behind it. An incomplete description
            // adds no axis.
            ASAP_EnterBlock(t);
            if (AsapAxis* a = ReadAxisDescr(t)) Push(o->axes, a);
            ASAP_SkipToEnd(t);
        } else {
            SkipUnknownBlock(t, Is(t->tag, "ANNOTATION"));
        }
    }
}

AsapObject* ReadObject(AsapTokenizer* t, AsapDatabase* db, AsapKind kind) {
    auto* o = New<AsapObject>(t);
    o->kind = kind;
    // A measurement without ECU_ADDRESS keeps this mark, by which the export rejects it.
    o->address = ASAP_NO_ADDRESS;
    // Without ARRAY_SIZE a measurement is a single element.
    o->arraySize = 1;
    o->resolution = o->accuracy = o->upperLimit = o->lowerLimit = o->maxDiff = FLOAT_ZERO;
    o->axes = NewVector(3, 10);
    if (ReadObjectFields(t, db, o) && ReadObjectOptions(t, o)) return o;
    // Only the vector is freed; the record itself stays in the arena until that is destroyed.
    VEC_Free(o->axes);
    if (!t->error) ASAP_Warning(t, "syntax error");
    return nullptr;
}

// ---- Conversions ------------------------------------------------------------------------------

AsapMethod* ReadMethod(AsapTokenizer* t) {
    auto* m = New<AsapMethod>(t);
    // With ones as the default, a RAT_FUNC without COEFFS is not taken as linear, since its
    // quadratic terms are not zero.
    for (SoftFloat& c : m->coeffs) c = FLOAT_ONE;
    const char* unit = nullptr;
    bool ok = (m->name = Value(t)) && Skip(t) && (m->conversionType = Value(t)) && (m->format = Value(t)) &&
              (unit = Value(t));
    if (ok) {
        // The 2 extra bytes are the blank and the terminator: "%8.3" and "rpm" need 4 + 3 + 2 = 9
        // bytes for "%8.3 rpm".
        char* display = static_cast<char*>(ASAP_Alloc(t->arena, std::strlen(m->format) + std::strlen(unit) + 2));
        std::strcat(std::strcat(std::strcpy(display, m->format), " "), unit);
        m->displayFormat = display;
    }
    while (ok) {
        if (ASAP_NextValue(t)) {
            if (Is(t->token, "COEFFS")) {
                // Once a number fails, ok keeps the remaining rounds from consuming further
                // values.
                for (SoftFloat& c : m->coeffs) ok = ok && Float(t, &c);
            } else if (Is(t->token, "COMPU_TAB_REF")) {
                ok = (m->tableName = Value(t)) != nullptr;
            } else {
                ASAP_WarningText(t, "unknown identifier %s", t->token);
            }
            continue;
        }
        if (!t->pendingBegin) break;
        SkipUnknownBlock(t, false);
    }
    if (!ok || t->error) {
        if (!t->error) ASAP_Warning(t, "syntax error");
        return nullptr;
    }
    // Has to wait until the options are read, since COEFFS is one of them. A method without a
    // linear relation is kept all the same, as its table may supply one.
    ASAP_LinearMethod(m);
    if (Is(m->conversionType, "RAT_FUNC") && !m->linear) ASAP_WarningText(t, "COMPU_METHOD %s: no linear relation", m->name);
    return m;
}

AsapTable* ReadTable(AsapTokenizer* t) {
    auto* tab = New<AsapTable>(t);
    std::uint32_t pairs = 0;
    bool ok = (tab->name = Value(t)) && Skip(t) && (tab->conversionType = Value(t)) && Int(t, &pairs);
    // Created even when the fixed fields failed, so that the failure path has a vector to free.
    tab->values = NewVector(4, 20);
    // The count is of pairs, so twice as many numbers follow, input and output in turn. Doubling
    // in 64 bits keeps a large count from wrapping.
    for (std::uint64_t i = 0; ok && i < std::uint64_t{pairs} * 2; ++i) {
        auto* v = New<SoftFloat>(t);
        ok = Float(t, v);
        if (ok) Push(tab->values, v);
    }
    while (ok) {
        if (ASAP_NextValue(t)) {
            ASAP_WarningText(t, "unknown identifier %s", t->token);
            continue;
        }
        if (!t->pendingBegin) break;
        SkipUnknownBlock(t, false);
    }
    if (!ok || t->error) {
        VEC_Free(tab->values);
        if (!t->error) ASAP_Warning(t, "syntax error");
        return nullptr;
    }
    // Needs the complete list, because it accepts exactly two pairs.
    ASAP_LinearTable(tab);
    if (Is(tab->conversionType, "TAB_INTP") && !tab->linear) ASAP_WarningText(t, "COMPU_TAB %s: no linear relation", tab->name);
    return tab;
}

// ---- Record layouts ---------------------------------------------------------------------------

constexpr const char* kComponents[] = {"FNC_VALUES", "NO_AXIS_PTS_X", "NO_AXIS_PTS_Y", "NO_AXIS_PTS_Z",
                                       "AXIS_PTS_X", "AXIS_PTS_Y",    "AXIS_PTS_Z",    "RESERVED"};
// The components that carry an index mode and addressing, of which a layout may hold one.
bool IsValueComponent(const char* name) {
    for (const char* c : {"FNC_VALUES", "AXIS_PTS_X", "AXIS_PTS_Y", "AXIS_PTS_Z"})
        if (Is(name, c)) return true;
    return false;
}

// The item keeps the component pointer, so it must be one of the kComponents texts and not the
// tokenizer's token, which changes with the next value.
AsapLayoutItem* ReadLayoutItem(AsapTokenizer* t, AsapDatabase* db, const char* component) {
    auto* item = New<AsapLayoutItem>(t);
    item->component = component;
    std::uint32_t position = 0;
    // Positions count from 1 in the file; a 0 would wrap in the subtraction below.
    if (!Int(t, &position) || position == 0) {
        if (!t->error) ASAP_Warning(t, "syntax error");
        return nullptr;
    }
    // Position 1 becomes slot 0 of the layout's vector.
    item->position = position - 1;
    if (!ASAP_NextValue(t)) return nullptr;
    item->type = static_cast<const AsapDataType*>(AVL_Find(db->dataTypes, t->token));
    if (!item->type) {
        ASAP_WarningText(t, "unknown data type %s", t->token);
        return nullptr;
    }
    // The other components end with the data type. These go on with an index mode, which is passed
    // over, and an addressing word, of which only DIRECT is accepted.
    if (!IsValueComponent(component)) return item;
    if (!Skip(t) || !ASAP_NextValue(t)) return nullptr;
    if (!Is(t->token, "DIRECT")) {
        ASAP_WarningText(t, "unknown adress type %s", t->token);
        return nullptr;
    }
    return item;
}

AsapLayout* ReadLayout(AsapTokenizer* t, AsapDatabase* db) {
    auto* l = New<AsapLayout>(t);
    l->items = NewVector(10, 10);
    bool ok = (l->name = Value(t)) != nullptr;
    while (ok) {
        if (ASAP_NextValue(t)) {
            const char* component = nullptr;
            for (const char* c : kComponents)
                if (Is(t->token, c)) component = c;
            if (!component) {
                ASAP_WarningText(t, "unknown identifier '%s'", t->token);
                continue;
            }
            AsapLayoutItem* item = ReadLayoutItem(t, db, component);
            ok = item != nullptr;
            // VEC_Get gives null for a gap as well as past the end, so a non-null result means the
            // position is taken.
            if (ok && VEC_Get(l->items, item->position)) {
                ASAP_Warning(t, "item position already exists");
                ok = false;
            }
            // Items may come in any order, as the slot decides their place. Positions 1 and 3
            // alone leave slot 1 null, which readers of the vector have to skip.
            if (ok && !VEC_Set(l->items, item->position, item)) MEM_FailOutOfMemory();
            continue;
        }
        if (!t->pendingBegin) break;
        SkipUnknownBlock(t, false);
    }
    // FindComponent counts one element for each item, so offsets behind a whole array of values
    // would not come out right. A layout with FNC_VALUES and AXIS_PTS_X together is therefore
    // dropped.
    int values = 0;
    for (std::uint32_t i = 0; ok && i < l->items->count; ++i)
        if (const auto* item = static_cast<const AsapLayoutItem*>(VEC_Get(l->items, i)))
            values += IsValueComponent(item->component);
    if (ok && values > 1) {
        ASAP_WarningText(t, "komplex record structure not supportet '%s'", l->name);
        ok = false;
    }
    if (!ok || t->error) {
        VEC_Free(l->items);
        return nullptr;
    }
    return l;
}

// ---- Levels -----------------------------------------------------------------------------------

// Inserts a record by name; a second definition is dropped with its vector.
void Keep(AvlMap* map, const char* name, void* record, PtrVector* vector) {
    // The map takes over the vector with the record. If the insertion returns 0, the first
    // definition stays and the new vector is freed; methods pass null because they have none.
    if (!record || AVL_Insert(map, name, record)) return;
    VEC_Free(vector);
}

void ReadModule(AsapTokenizer* t, AsapDatabase* db) {
    db->moduleName = Value(t);
    while (ASAP_NextBlock(t)) {
        // The tag is read before the record reader moves the tokenizer on.
        const char* tag = CurrentTag(t);
        if (Is(tag, "CHARACTERISTIC") || Is(tag, "MEASUREMENT") || Is(tag, "AXIS_PTS")) {
            const AsapKind kind = Is(tag, "CHARACTERISTIC") ? ASAP_CHARACTERISTIC
                                  : Is(tag, "MEASUREMENT")  ? ASAP_MEASUREMENT
                                                            : ASAP_AXIS_PTS;
            AsapObject* o = ReadObject(t, db, kind);
            if (o) Keep(db->objects, o->name, o, o->axes);
        } else if (Is(tag, "COMPU_METHOD")) {
            AsapMethod* m = ReadMethod(t);
            if (m) Keep(db->methods, m->name, m, nullptr);
        } else if (Is(tag, "COMPU_TAB")) {
            AsapTable* tab = ReadTable(t);
            if (tab) Keep(db->tables, tab->name, tab, tab->values);
        } else if (Is(tag, "RECORD_LAYOUT")) {
            AsapLayout* l = ReadLayout(t, db);
            if (l) Keep(db->layouts, l->name, l, l->items);
        }
        // Runs after complete, broken and unread records alike, so the next round starts behind
        // this block.
        ASAP_SkipToEnd(t);
    }
    ASAP_LeaveBlock(t);
}

void ReadProject(AsapTokenizer* t, AsapDatabase* db) {
    db->projectName = Value(t);
    while (ASAP_NextBlock(t)) {
        // ReadModule leaves its own block, so only the other blocks are skipped to their end here.
        if (Is(CurrentTag(t), "MODULE")) ReadModule(t, db);
        else ASAP_SkipToEnd(t);
    }
    ASAP_LeaveBlock(t);
}

// ---- Maps -------------------------------------------------------------------------------------

// The maps own their records' heap vectors; the records themselves are the arena's.
void DropObject(const char*, void* value, std::uint16_t, std::uint16_t) { VEC_Free(static_cast<AsapObject*>(value)->axes); }
// Only the array of pointers is on the heap; the numbers it points to are in the arena.
void DropTable(const char*, void* value, std::uint16_t, std::uint16_t) { VEC_Free(static_cast<AsapTable*>(value)->values); }
void DropLayout(const char*, void* value, std::uint16_t, std::uint16_t) { VEC_Free(static_cast<AsapLayout*>(value)->items); }

// A null destroy suits maps whose records hold no vector. The two words are 0 because the drop
// functions ignore them.
AvlMap* NewMap(AvlDestroy destroy) {
    AvlMap* map = AVL_Create(AVL_CompareBytes);
    if (!map) MEM_FailOutOfMemory();
    return AVL_SetDestroy(map, destroy, 0, 0);
}

}  // namespace

// Characters that are not hex digits are passed over, which lets the prefix through: in "0x1F" the
// 0 adds nothing, the x is skipped, and 1 and F give 31. With more than eight significant digits
// only the low 32 bits remain.
std::uint32_t ASAP_ParseHex(const char* text) {
    std::uint32_t v = 0;
    for (; *text; ++text) {
        const char c = *text;
        if (c >= '0' && c <= '9') v = v * 16 + static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return v;
}

bool ASAP_ParseInt(const char* text, std::uint32_t* out) {
    const char* cursor = text;
    const std::uint64_t v = CBF_ParseNumberText(&cursor, 10, nullptr);
    // A parsed 0 may also mean that there was no number, so it counts only if the text consists of
    // zeros and minus signs: "00" passes, an empty text does not. *out is untouched on failure.
    if (v == 0 && (!*text || text[std::strspn(text, "0-")] != 0)) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

// FLOAT_Parse returns null on success.
bool ASAP_ParseFloat(const char* text, SoftFloat* out) { return FLOAT_Parse(text, out, nullptr) == nullptr; }

AsapDatabase* ASAP_CreateDatabase(Arena* arena) {
    // The database record itself lies in the arena, its maps on the heap.
    auto* db = static_cast<AsapDatabase*>(ASAP_Alloc(arena, sizeof(AsapDatabase)));
    db->objects = NewMap(DropObject);
    db->methods = NewMap(nullptr);
    db->tables = NewMap(DropTable);
    db->dataTypes = NewMap(nullptr);
    db->layouts = NewMap(DropLayout);
    // Static, because the map keeps pointers to these names and records. The const_cast below only
    // fits the map's untyped values; the lookups take the types back as const.
    static constexpr AsapDataType kTypes[] = {{"UBYTE", 1}, {"SBYTE", 1}, {"UWORD", 2}, {"SWORD", 2},
                                              {"ULONG", 4}, {"SLONG", 4}, {"FLOAT32_IEEE", 4}, {"FLOAT64_IEEE", 8}};
    for (const AsapDataType& type : kTypes)
        if (!AVL_Insert(db->dataTypes, type.name, const_cast<AsapDataType*>(&type))) MEM_FailOutOfMemory();
    return db;
}

// Must run before the arena is destroyed: the map pointers and the records whose vectors the drop
// functions free are both read from it.
void ASAP_FreeDatabase(AsapDatabase* db) {
    if (!db) return;
    for (AvlMap* map : {db->objects, db->methods, db->tables, db->dataTypes, db->layouts}) AVL_Free(map);
}

void ASAP_ReadFile(AsapTokenizer* t, AsapDatabase* db) {
    // The first value: a /begin there stays pending for the loop below.
    if (ASAP_NextValue(t) && Is(t->token, "ASAP2_VERSION")) {
        // The version numbers are kept as text. A first value other than ASAP2_VERSION is consumed
        // and ignored.
        db->versionMajor = Value(t);
        db->versionMinor = Value(t);
    }
    while (ASAP_NextBlock(t)) {
        if (Is(CurrentTag(t), "PROJECT")) ReadProject(t, db);
        else ASAP_SkipToEnd(t);
    }
    // A stray /end at the top: no block is open.
    if (t->pendingEnd) ASAP_LeaveBlock(t);
}
