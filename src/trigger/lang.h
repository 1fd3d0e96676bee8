// The trigger-program compiler: one token reader, name table, recursive-descent parser (pass 1,
// pass 2 and the editor's context parse), pass machinery and code generator for every analyzer
// that is programmed through a trigger lookup RAM. An analyzer is an instance: a table of its
// words, signals, symbols, instructions and message keys (TriggerLanguage) and a class that owns
// its resources (multiplexers, counters, flags) and builds its RAM image.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "debug/breakopts.h"

struct ExprValue;

// What a keyword means to the parser; the spellings and codes are the instance's.
enum class Kw : std::uint8_t {
    None, A, ADDR, B, B0, B1, BREAK, BUS, C, CONT, COUNT, D, DATA, E, ENABLE, EVENT, FLAG, FLAGS, FSTOP,
    GOTO, I, IF, INCREMENT, KORVEL, MARK, OFF, ON, OUT, P, PATTERN, PROGRAM, PULSE, PULSEHIGH, R, RESTART,
    SAMPLE, START, T, TETRIG, TIME, TOGGLE, TRACE, TRCNT, TRIGGER, VDATA, W0, MARKER, QUALIFIER, RESERVED
};

struct TrigKeyword {
    const char* spelling;
    std::int16_t code;
    Kw kw;
    std::int8_t marker;   // MARKER: the index in the instance's marker list
};
struct TrigSymbol {
    const char* name;
    const char* replacement;
    const char* label;    // softkey label; null: shown greyed
};

// What a suffix of an instruction does (op) and the action bits it sets.
enum : std::uint8_t { TA_BITS, TA_COUNT_ENABLE, TA_COUNT_RESTART, TA_COUNT_ON, TA_COUNT_OFF, TA_FLAG_ON, TA_FLAG_OFF,
                      TA_FLAG_TOGGLE };
// Use flags the RAM build reads.
enum : std::uint8_t { TU_SAMPLE_ENABLE = 1, TU_BREAK_PROGRAM = 2, TU_BREAK_TRACE = 4, TU_MARK = 8, TU_SAMPLE_ON = 16 };
struct TrigSuffix {
    Kw kw;
    std::uint8_t op;
    std::uint8_t use;
    std::uint64_t bits;
};
enum class InstrKind : std::uint8_t { Plain, Count, Flag, Goto, Cont };
// The keys of an instruction, by where the text went wrong.
struct TrigInstrKeys {
    const char* eolAfterKeyword;   // a line end right after the keyword (suffix required)
    const char* noDot;             // no '.' where a suffix is required
    const char* eolAfterDot;
    const char* badSuffix;
    const char* eolBeforeNames;    // Count, Flag, GOTO: a line end before the blank
    const char* noBlank;
    const char* notName;
};
struct TrigInstr {
    Kw kw;
    Kw shortForm;                  // a bare letter that also names it (B for Bus)
    InstrKind kind;
    bool suffixRequired;
    int defaultSuffix;             // index into suffixes when none is written (-1 none)
    const TrigSuffix* suffixes;    // ended by Kw::None
    TrigInstrKeys keys;
};

// The keys of the parser and of the common pass-1 checks (null: the construct does not exist).
struct TrigKeys {
    const char *getDigit, *getColonOp, *getBadChar, *getEnd, *getBar, *getCaret, *getAmp, *getRadix, *getMinus;
    const char *nameMemory, *nameCount;
    const char *progDeclAfter, *progKeywordLabel, *progText, *progSymbolLabel;
    const char *declsBad, *declsText, *declsVdata, *declsData;
    const char *labelColon, *labelStart;
    const char *instrText, *locZ;
    const char *comlstBlank, *comlstEol, *comlstComma;
    const char *cmdBad, *contGlobal;
    const char *t3Paren, *t3Term, *t3Eol, *t3EolTerm, *t3Qualified, *t3QualEol, *t3QualBad;
    // Declarations: ADDR, EVENT, TIME and FLAGS.
    const char *adrEolKw, *adrBlank, *adrMarker, *adrEolMarker, *adrBlank2, *adrValue, *adrValue2;
    const char *eveEolKw, *eveBlank, *eveKeyword, *eveName, *eveValue;
    const char *timEolKw, *timBlank, *timKeyword, *timName, *timValue;
    const char *flgEol, *flgBlank, *flgKeyword, *flgName, *flgName2;
    const char *datEolKw, *datDot, *datEolWidth, *datWidth, *datEolName, *datBlank, *datKeyword, *datName,
        *datEolValue, *datBlank2, *datValue;
    // Values.
    const char *valError, *valRange, *valTooLarge, *valZero, *valDataWidthB, *valDataMask, *valDataWidthW;
    // Pass 1.
    const char *p1Undeclared, *p1ThirdData, *p1DefineTwice, *p1Levels, *p1CountNew, *p1CountKind, *p1DeclTwice,
        *p1MarkerTwice, *p1GotoName, *p1GotoStart, *p1FlagNew, *p1FlagKind, *p1Restart;
    // The checks at the end of pass 1: warnings but the undefined label and GOTO START.
    const char *ppData, *ppEveCounted, *ppEveUsed, *ppEveNeither, *ppTimCounted, *ppTimUsed, *ppTimNeither,
        *ppFlgChanged, *ppFlgTested, *ppFlgNeither, *ppUndefined, *ppUnreached, *ppMarkerUnused, *ppStart;
    const char *internal;          // the key raised with an internal key as its parameter
};

// The editor's softkeys of an instance: the top level, each instruction's suffixes and help
// topic, the declarations' help topics, and the condition's groups.
struct TrigInstrSoftkeys {
    Kw kw;
    const CommandEntry* suffixes;   // null: no suffix table
    const char* help;
};
// A group of the condition menu: a label and the symbols it offers, or the program's own names.
struct TrigMenuGroup {
    const char* label;
    const char* const* symbols;        // ended by null; null: the program's data, event, time and flag names
};

struct TrigSoftkeyTables {
    const CommandEntry* top;
    const TrigInstrSoftkeys* instrs;   // ended by Kw::None
    const TrigInstrSoftkeys* decls;    // the declaration keywords' value prompts and help
    const char* ifHelp;
    const char* conditionHelp;
    const TrigMenuGroup* groups;       // the groups before " general " and " operator", ended by a null label
    int generalCount;                  // the first symbols form the " general " group
};

struct TrigLanguage {
    const char* prefix;            // "FANA"
    const TrigKeyword* keywords;   // ended by a null spelling
    const char* const* signals;    // internal names, in line order; ended by null
    int signalBase;                // code of the first signal
    const TrigSymbol* symbols;     // ended by a null name
    const TrigInstr* instrs;       // ended by Kw::None
    const char* const* markers;    // marker names as the warnings give them (AlphaBreak ...)
    const std::uint32_t* markerTypes;   // their breakpoint type bits
    int markerCount;
    bool digitStartsName;
    bool minusIsInternal;          // '-' where a token starts is an internal error
    bool keywordsInConditions;     // names inside conditions may be keywords (after the symbols)
    bool startOnlyFirst;           // START may label only the first level
    bool expandInPass1;            // replacement texts are read in pass 1 too
    bool hasAddr, hasData, hasEvent, hasTime, hasFlags;
    const TrigKeys* keys;
    const TrigSoftkeyTables* softkeys;   // null: the editor offers none
};

// Tokens.
enum : std::int8_t {
    TK_COLON = 10, TK_LPAREN = 11, TK_RPAREN = 12, TK_COMMA = 13, TK_DOT = 14, TK_EOL = 15, TK_EOT = 16, TK_BLANK = 17,
    TK_SLASH = 19, TK_NOT = 20, TK_AND = 21, TK_XOR = 22, TK_OR = 23, TK_KEYWORD = 30, TK_SIGNAL, TK_SYMBOL, TK_NAME
};
struct TrigToken {
    std::int8_t kind = TK_EOT;
    Kw kw = Kw::None;
    int index = 0;                 // marker, signal line, symbol position or name index
    bool qualified = false;        // a name directly followed by '.'
};

// Name kind bits: the instance's numbering is kept in the table below by role.
struct TrigName {
    std::string text;
    std::uint32_t kind = 0;        // TN_* bits
    std::uint32_t used = 0, counted = 0, restarted = 0;
    std::uint8_t countOps = 0;     // bit op of each Count suffix naming it (TA_COUNT_*)
    int level = -1;
    int decl = -1;
};
enum : std::uint32_t { TN_DATA = 1, TN_EVENT = 2, TN_JUMPED = 4, TN_DEFINED = 8, TN_TIME = 16, TN_FLAG = 32 };
inline constexpr std::uint32_t TN_ALL_LEVELS = 0xFFFF;

struct TrigDecl {
    Kw keyword = Kw::None;
    Kw width = Kw::None;           // DATA
    int name = -1;                 // user name, or the marker index of ADDR
    std::uint64_t lower = 0, upper = 0;
    bool hasUpper = false, below = false;
    int slot = -1, partner = -1;
    // ADDR values (start, end, access) and DATA value.
    struct Range {
        std::uint32_t start, end, access;
        std::shared_ptr<const BreakRequest> options;   // the breakpoint options of its mark, or none
    };
    std::vector<Range> ranges;
    std::uint64_t value = 0, mask = ~0ull;   // DATA: mask bits set where compared
};

// One instruction line of pass 2; the condition is postfix: masks and TC_* operators.
enum : std::int64_t { TC_NOT = -20, TC_AND = -21, TC_XOR = -22, TC_OR = -23 };
struct TrigLine {
    std::vector<std::int64_t> cond;
    bool hasCond = false;
    std::uint64_t action = 0;
    int next = -1;
    bool cont = false;             // the level change of a CONTinue
};

enum class TrigMode : std::uint8_t { Pass1, Pass2, Softkey };

class TriggerCompiler {
public:
    explicit TriggerCompiler(const TrigLanguage& language) : L(language) {}
    virtual ~TriggerCompiler() = default;

    // Compiles the program text (lines ended by '\n'); raises the first error with its position.
    void Compile(const char* text);
    // The warnings of the last compile: key and parameter.
    struct Warning {
        std::string key, parameter;
    };
    const std::vector<Warning>& Warnings() const { return warnings_; }
    // Set while warnings are not shown (ReProgram, recompilation).
    bool nonEditor = false;
    const TrigLanguage& Language() const { return L; }

protected:
    const TrigLanguage& L;
    TrigMode mode = TrigMode::Pass1;

    // ---- Reader ----
    const char* text_ = nullptr;
    const char* pos_ = nullptr;
    const char* lineStart_ = nullptr;
    const char* prevLineEnd_ = nullptr;
    int line_ = 0;
    const char* tokStart_ = nullptr;
    const char* anchor_ = nullptr;      // the program-text position while a replacement is read
    int anchorLine_ = 0;
    const char* anchorLineStart_ = nullptr;
    bool inCondition_ = false;
    int expansion_ = 0;
    TrigToken tok_, prev_;
    void Next();
    void SkipBlank() {
        if (tok_.kind == TK_BLANK) Next();
    }
    void SkipLineEnds() {
        while (tok_.kind == TK_EOL) Next();
    }

    // ---- Errors ----
    [[noreturn]] void Raise(const char* key);
    [[noreturn]] void RaiseAtLineEnd(const char* key);
    [[noreturn]] void Internal(const char* internalKey);
    void Warn(const char* key, const std::string& parameter);
    void RaiseIf(bool condition, const char* key) {
        if (condition) Raise(key);
    }

    // ---- Names ----
    std::vector<TrigName> names_;
    bool newName_ = false;
    int NameNr(const std::string& text);
    TrigName& Name(int index) { return names_[static_cast<std::size_t>(index - 1)]; }

    // ---- Program state ----
    bool global_ = true;
    int level_ = -1;
    int levelCount_ = 0;
    std::vector<int> levelLabels_;     // name index, 0 for START
    bool startDefined_ = false, startReferenced_ = false;
    int startLevel_ = 0;
    bool continue_ = false;
    std::vector<TrigDecl> decls_;
    std::vector<std::uint8_t> markerDeclared_;
    std::vector<std::uint32_t> markerUsed_;
    std::vector<TrigLine> lines_[9];   // levels 0-7, then the global part
    TrigLine* current_ = nullptr;
    std::uint32_t uses_ = 0;
    int instrSuffix_ = -1;
    const TrigInstr* instr_ = nullptr;
    std::vector<Warning> warnings_;
    int capacity_ = 4;                 // levels
    std::uint32_t LevelBit() const { return global_ ? TN_ALL_LEVELS : 1u << level_; }
    std::vector<TrigLine>& LineList(int level) { return lines_[level < 0 ? 8 : level]; }
    int LevelOfLabel(int name) const { return name == 0 ? startLevel_ : names_[static_cast<std::size_t>(name - 1)].level; }

    // ---- Parser ----
    void Program();
    void Declarations();
    bool AtDeclaration() const;
    bool AtInstruction() const;
    void InstructionLines();
    void InstructionList();
    void Label();
    void Instruction();
    void Condition();
    void OrLevel();
    void XorLevel();
    void AndLevel();
    void Term();
    void ExpandSymbol(int position);
    void PushUPN(std::int64_t item) {
        if (mode == TrigMode::Pass2 && current_) current_->cond.push_back(item);
    }
    void NewLine();
    void NewCondition();
    const TrigInstr* FindInstr(Kw kw) const;

    // Declarations.
    void AddrDeclaration();
    // The breakpoint options behind an ADDR's values, from the '/' at the token to the line end.
    void BreakOptions(BreakRequest& options);
    void DataDeclaration();
    void CounterDeclaration(Kw keyword);
    void FlagsDeclaration();
    // Reads one value word with the expression parser: its result-type bit (0 at a line end).
    std::uint32_t ReadValue(const char* key);
    void Declare(Kw keyword, int name);
    int DeclareName(Kw keyword, const char* keyNotName, const char* keyKeyword, const char* keyEol,
                    const char* keyBlank);

    // Pass 1.
    void DefineLevel(int name);
    void UseInCondition(int name);
    void CountName(int name, std::uint8_t op);
    void FlagName(int name);
    void GotoTarget(int name);
    void PostPass();

    // ---- The instance ----
    virtual void ResetResources() = 0;
    virtual void BeginPass2() {}
    // Pass 1 of a condition operand: a signal line (0 and up), the current marker (-1) or user
    // name n (-2 - n).
    virtual void NoteLine(int) {}
    // Pass 2: emits the operand of the current token.
    virtual void EmitOperand() = 0;
    virtual void EmitCount(int name, std::uint8_t op) = 0;
    virtual void EmitFlag(int, std::uint8_t) {}
    virtual void EmitGoto(int target) = 0;
    virtual void EmitContinue() = 0;
    // Value rules of the instance: type bits accepted and the checks.
    // EVENT and TIME values: the instance's limits and how a range is stored.
    virtual void CounterValue(TrigDecl& d, std::uint32_t type, const ExprValue& v) = 0;
    virtual void CounterDefault(TrigDecl& d) = 0;
    virtual void AssignResources() = 0;
    virtual void BuildImage() = 0;
    virtual int LevelCapacity() const = 0;
    virtual bool Qualified() const { return false; }
    virtual void QualifyCondition() {}

public:
    // The context parse of the editor: the softkeys of what may follow the end of the text and
    // the help topic of the last word.
    struct Context {
        const CommandEntry* table = nullptr;
        const char* help = nullptr;
    };
    Context ContextParse(const std::string& textToCursor);

protected:
    Context context_;
    enum class Pending : std::uint8_t { Table, Operand, Operator };
    Pending pending_ = Pending::Table;
    std::vector<CommandEntry> operandMenu_, operatorMenu_, userMenu_, generalMenu_, conditionMenu_;
    std::vector<std::vector<CommandEntry>> groupMenus_;
    void SetContext(const CommandEntry* table) {
        if (mode != TrigMode::Softkey) return;
        context_.table = table;
        pending_ = Pending::Table;
    }
    void SetHelp(const char* help) {
        if (mode == TrigMode::Softkey && help) context_.help = help;
    }
    std::vector<std::string> userNames_;
    void ConditionContext(bool operand) {
        if (mode == TrigMode::Softkey) pending_ = operand ? Pending::Operand : Pending::Operator;
    }
    void InstructionContext(Kw kw, bool suffixes);
    void BuildConditionMenus();
};

// The diagnostic option word's bits the compilers read.
inline constexpr std::uint32_t TRIG_DIAG_FLOW_DUMP = 0x2, TRIG_DIAG_TIMING_DUMP = 0x8, TRIG_DIAG_ICD_DUMP = 0x10,
                               TRIG_DIAG_NO_QUALIFY = 0x22, TRIG_DIAG_WIDE_COUNTERS = 0x42;
