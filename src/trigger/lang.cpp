// The token reader, the name table and the parser of the trigger language, shared by every
// instance; the instance answers the operands, actions and resources.
#include "trigger/lang.h"

#include <cstring>

#include "core/cmd.h"
#include "core/error.h"
#include "core/services.h"
#include "expr/expr.h"
#include "win/compile_entry.h"
#include "win/msgline.h"

namespace {

// The reader keeps the upper-cased name in a buffer of this many characters; a longer name is
// refused instead of overrunning it.
constexpr std::size_t kNameBufferSize = 327;
// Name numbers run from 1 to 127, since 0 stands for START; the 128th different name raises an
// error.
constexpr int kNameLimit = 127;

// The underscore counts as a letter, so names such as __SEL0 are read as one word.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// A text ends at a zero byte or at control-Z, the old end mark of text files.
bool AtEnd(char c) { return c == 0 || c == 0x1A; }
// The colon operators and N: are accepted in this radix mode only.
bool Classic() { return PAR_RadixMode() == 0; }

}  // namespace

// ---- Errors ------------------------------------------------------------------------------------

void TriggerCompiler::Raise(const char* key) {
    // The context parse stops at an error in the text before the cursor, with what it found.
    if (mode == TrigMode::Softkey) CBF_Unwind();
    // Inside a replacement text the error points at the symbol in the program text.
    const char* at = anchor_ ? anchor_ : tokStart_;
    const char* ls = anchor_ ? anchorLineStart_ : lineStart_;
    const int line = anchor_ ? anchorLine_ : line_;
    // Before any token has been read the error goes to the start of the text, column 0. Otherwise
    // the column is the distance from the line start, so a token after four characters reports 4.
    if (!at) at = ls = text_;
    EDIT_SetCompileError(key, line, static_cast<int>(at - ls));
    CBF_RaiseError(key);
}

void TriggerCompiler::RaiseAtLineEnd(const char* key) {
    if (prevLineEnd_ && !anchor_) {
        tokStart_ = prevLineEnd_;
        // The line before the line end just read.
        const char* ls = prevLineEnd_;
        while (ls > text_ && ls[-1] != '\n') --ls;
        lineStart_ = ls;
        --line_;
    }
    Raise(key);
}

// The message text is the same for all internal errors; the key of the failed check is passed as
// its parameter, which must be set before the raise.
void TriggerCompiler::Internal(const char* internalKey) {
    WIN_SetMessageParameter(internalKey);
    Raise(L.keys->internal);
}

// Warnings are kept for later retrieval even when no editor is there to show them. The context
// parse neither keeps nor shows any.
void TriggerCompiler::Warn(const char* key, const std::string& parameter) {
    if (mode == TrigMode::Softkey) return;
    warnings_.push_back({key, parameter});
    if (nonEditor) return;
    WIN_SetMessageParameter(parameter.c_str());
    CBF_ShowErrorMessage(key);
}

// ---- Token reader ------------------------------------------------------------------------------

int TriggerCompiler::NameNr(const std::string& text) {
    // Compares exactly; the reader has already upper-cased the text, so names do not depend on
    // case.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].text == text) {
            newName_ = false;
            // Numbers start at 1 because Label and Instruction use 0 for START.
            return static_cast<int>(i + 1);
        }
    if (static_cast<int>(names_.size()) >= kNameLimit) Raise(L.keys->nameCount);
    names_.push_back(TrigName{});
    names_.back().text = text;
    newName_ = true;
    return static_cast<int>(names_.size());
}

// Reads one token and leaves pos_ behind it. Blanks matter in this grammar, so a run of them
// becomes a single TK_BLANK, but it is dropped before a comma, a comment or a line end. The end of
// the text is not stepped over, so further calls give TK_EOT again; in the context parse it ends
// the parse by unwinding.
void TriggerCompiler::Next() {
    prev_ = tok_;
    tok_ = TrigToken{};
    tokStart_ = pos_;
    char c = *pos_;
    auto comment = [&] {
        while (*pos_ != '\n' && !AtEnd(*pos_)) ++pos_;
        // A comment must be closed by a line end; a replacement text may simply stop.
        if (AtEnd(*pos_) && !expansion_) Raise(L.keys->getEnd);
    };
    if (c == ' ' || c == '\t') {
        while (*pos_ == ' ' || *pos_ == '\t') ++pos_;
        c = *pos_;
        if (c == ';' || (c == '/' && pos_[1] == '/')) {
            comment();
            c = *pos_;
        } else if (c == ',') {
            // Blanks on both sides of a comma vanish into it, which lets InstructionList call
            // Instruction straight after the comma.
            ++pos_;
            while (*pos_ == ' ' || *pos_ == '\t') ++pos_;
            tok_.kind = TK_COMMA;
            return;
        } else if (c != '\n') {
            tok_.kind = TK_BLANK;
            return;
        }
    } else if (c == ';' || (c == '/' && pos_[1] == '/')) {
        comment();
        c = *pos_;
    }
    if (c == '\n') {
        // Kept for RaiseAtLineEnd, since the line start and number below already describe the next
        // line.
        prevLineEnd_ = pos_;
        ++pos_;
        lineStart_ = pos_;
        ++line_;
        // A condition ends with its line; from here words are again looked up as keywords first.
        inCondition_ = false;
        tok_.kind = TK_EOL;
        return;
    }
    if (AtEnd(c)) {
        tok_.kind = TK_EOT;
        // In the context parse the end of the text is the caret, so the parse stops with the
        // context found so far. The end of a replacement is no caret and is returned as a token.
        if (mode == TrigMode::Softkey && !expansion_) CBF_Unwind();
        return;
    }
    ++pos_;
    switch (c) {
        case '(': tok_.kind = TK_LPAREN; return;
        case ')': tok_.kind = TK_RPAREN; return;
        case '.': tok_.kind = TK_DOT; return;
        case '/': tok_.kind = TK_SLASH; return;
        case '!': tok_.kind = TK_NOT; return;
        case ',':
            while (*pos_ == ' ' || *pos_ == '\t') ++pos_;
            tok_.kind = TK_COMMA;
            return;
        case '&':
        case '^':
        case '|':
            if (*pos_ != c) Raise(c == '&' ? L.keys->getAmp : c == '^' ? L.keys->getCaret : L.keys->getBar);
            ++pos_;
            tok_.kind = c == '&' ? TK_AND : c == '^' ? TK_XOR : TK_OR;
            return;
        case ':': {
            const char op = Upper(*pos_);
            // Inside a condition :A:, :X: and :O: are read as AND, XOR and OR in either case.
            // Elsewhere the colon belongs to a label, so "x:a" must not be taken for an operator.
            if (inCondition_ && (op == 'A' || op == 'X' || op == 'O')) {
                if (pos_[1] != ':') Raise(L.keys->getColonOp);
                if (!Classic()) Raise(L.keys->getRadix);
                pos_ += 2;
                tok_.kind = op == 'A' ? TK_AND : op == 'X' ? TK_XOR : TK_OR;
                return;
            }
            tok_.kind = TK_COLON;
            return;
        }
        default: break;
    }
    if (c == '-' && L.minusIsInternal) Internal(L.keys->getMinus);
    if (IsDigit(c) && !L.digitStartsName) Raise(L.keys->getDigit);
    if (!IsLetter(c) && !IsDigit(c)) Raise(L.keys->getBadChar);
    // A name.
    std::string name(1, Upper(c));
    while (IsLetter(*pos_) || IsDigit(*pos_)) {
        if (name.size() >= kNameBufferSize) Raise(L.keys->getBadChar);
        name += Upper(*pos_++);
    }
    // The word touches the end of the text. A compile refuses this, so a program has to end with a
    // line end; in the context parse it is the word still being typed.
    const bool endsText = AtEnd(*pos_) && !expansion_;
    if (endsText && mode != TrigMode::Softkey) Raise(L.keys->getEnd);
    // Tested before the tables and outside conditions too, so N cannot serve as a label.
    if (name == "N" && *pos_ == ':') {
        ++pos_;
        if (!Classic()) Raise(L.keys->getRadix);
        tok_.kind = TK_NOT;
        return;
    }
    tok_.qualified = *pos_ == '.';
    // With markersOnly set, other keywords are passed over and can be used as names in a
    // condition.
    auto keyword = [&](bool markersOnly) {
        for (const TrigKeyword* k = L.keywords; k->spelling; ++k)
            if (name == k->spelling && (!markersOnly || k->kw == Kw::MARKER)) {
                tok_.kind = TK_KEYWORD;
                tok_.kw = k->kw;
                tok_.index = k->marker;
                return true;
            }
        return false;
    };
    auto symbol = [&] {
        for (const TrigSymbol* s = L.symbols; s->name; ++s)
            if (name == s->name) {
                tok_.kind = TK_SYMBOL;
                tok_.index = static_cast<int>(s - L.symbols);
                return true;
            }
        return false;
    };
    auto signal = [&] {
        for (int i = 0; L.signals[i]; ++i)
            if (name == L.signals[i]) {
                tok_.kind = TK_SIGNAL;
                tok_.index = i;
                return true;
            }
        return false;
    };
    // The last word of a replacement must be a signal or another symbol; anything else is an error
    // in the tables, not in the user's text. Earlier words, like the first one in TRUE's
    // replacement, take the condition path below.
    if (expansion_ && AtEnd(*pos_)) {
        if (!signal() && !symbol()) Internal((std::string("#") + L.prefix + "_GetSymbol.i0").c_str());
        return;
    }
    // The order decides words that stand in several tables. Without keywordsInConditions a marker
    // such as ALPHABREAK wins over the symbol of that name, and other keywords fall through to
    // names. With it, symbols come first and keywords last.
    if (inCondition_) {
        if (!L.keywordsInConditions && keyword(true)) return;
        if (symbol()) return;
        if (expansion_ && signal()) return;
        if (L.keywordsInConditions && keyword(false)) return;
    } else if (keyword(false) || symbol()) {
        // A word typed up to the cursor still selects its help topic.
        if (endsText) {
            if (tok_.kind == TK_KEYWORD) InstructionContext(tok_.kw, false);
            CBF_Unwind();
        }
        return;
    }
    // A name still being typed is not entered in the name table, so it is not offered back in the
    // menu.
    if (endsText) CBF_Unwind();
    tok_.kind = TK_NAME;
    tok_.index = NameNr(name);
}

// ---- Compile driver ----------------------------------------------------------------------------

void TriggerCompiler::Compile(const char* text) {
    // Cleared once for both passes, so warnings from either one survive.
    warnings_.clear();
    capacity_ = LevelCapacity();
    // Puts the reader back to the beginning. Next has to come last, since Program expects its
    // first token already loaded.
    auto start = [&](TrigMode m) {
        mode = m;
        text_ = pos_ = lineStart_ = text;
        prevLineEnd_ = nullptr;
        line_ = 0;
        anchor_ = nullptr;
        inCondition_ = false;
        expansion_ = 0;
        names_.clear();
        global_ = true;
        level_ = -1;
        current_ = nullptr;
        for (auto& l : lines_) l.clear();
        tok_ = prev_ = TrigToken{};
        Next();
    };
    start(TrigMode::Pass1);
    // Results of pass 1 that pass 2 still needs, which is why they are reset here and not in
    // start: a GOTO may name a label that comes later in the text.
    levelCount_ = 0;
    levelLabels_.clear();
    startDefined_ = startReferenced_ = continue_ = false;
    startLevel_ = 0;
    decls_.clear();
    markerDeclared_.assign(static_cast<std::size_t>(L.markerCount), 0);
    markerUsed_.assign(static_cast<std::size_t>(L.markerCount), 0);
    uses_ = 0;
    ResetResources();
    Program();
    // Pass 2 reads the same text; the names get the same indices, their kinds stay.
    std::vector<TrigName> kept = names_;
    start(TrigMode::Pass2);
    // If the text opens with a name, start has already numbered it against the empty table. It got
    // 1, which is also its number in the restored table.
    names_ = kept;
    // Counted afresh, so the flags describe the actions emitted in pass 2.
    uses_ = 0;
    BeginPass2();
    Program();
    BuildImage();
}

// ---- Parser ------------------------------------------------------------------------------------

const TrigInstr* TriggerCompiler::FindInstr(Kw kw) const {
    // Accepts the long or the short keyword. Rows without a short form are guarded so that None
    // does not match them.
    for (const TrigInstr* i = L.instrs; i->kw != Kw::None; ++i)
        if (i->kw == kw || (i->shortForm != Kw::None && i->shortForm == kw)) return i;
    return nullptr;
}

bool TriggerCompiler::AtDeclaration() const {
    if (tok_.kind != TK_KEYWORD) return false;
    switch (tok_.kw) {
        case Kw::ADDR: return L.hasAddr;
        // VDATA is recognised as a declaration merely so that Declarations can refuse it with its
        // own message.
        case Kw::DATA: case Kw::VDATA: return L.hasData;
        case Kw::EVENT: case Kw::TIME: return true;
        case Kw::FLAGS: return L.hasFlags;
        default: return false;
    }
}

// A keyword directly followed by ':' is no instruction but a keyword written as a label.
bool TriggerCompiler::AtInstruction() const { return tok_.kind == TK_KEYWORD && FindInstr(tok_.kw) && *pos_ != ':'; }

// Accepts declarations, then global instructions, then labelled levels, each part optional, and is
// run unchanged by both passes and the context parse. What is done with a construct depends on
// mode in the routines it calls.
void TriggerCompiler::Program() {
    if (L.softkeys) SetContext(L.softkeys->top);
    SkipLineEnds();
    SkipBlank();
    if (AtDeclaration()) {
        Declarations();
        SkipBlank();
    }
    if (AtInstruction()) {
        InstructionLines();
        SkipBlank();
    }
    while (tok_.kind == TK_NAME || (tok_.kind == TK_KEYWORD && tok_.kw == Kw::START)) {
        Label();
        SkipBlank();
        // A label may stand alone on its line, with its first instruction on a later one. A level
        // without instructions is accepted as well.
        if (tok_.kind == TK_EOL) {
            SkipLineEnds();
            SkipBlank();
        }
        if (AtInstruction()) InstructionLines();
        SkipBlank();
    }
    SkipLineEnds();
    // Text is left over, so the most specific explanation is tried first and the general one last.
    // Raising progText earlier would hide the others.
    if (AtDeclaration()) Raise(L.keys->progDeclAfter);
    if (L.keys->progKeywordLabel && tok_.kind == TK_KEYWORD && *pos_ == ':') Raise(L.keys->progKeywordLabel);
    if (L.keys->progSymbolLabel && tok_.kind == TK_SYMBOL) Raise(L.keys->progSymbolLabel);
    if (tok_.kind != TK_EOT) Raise(L.keys->progText);
    // Runs once all labels and uses of the text are known, before pass 2 starts.
    if (mode == TrigMode::Pass1) PostPass();
}

void TriggerCompiler::Declarations() {
    while (AtDeclaration()) {
        switch (tok_.kw) {
            case Kw::ADDR: AddrDeclaration(); break;
            case Kw::DATA:
                if (L.keys->declsData && LevelCapacity() <= 4) Raise(L.keys->declsData);
                DataDeclaration();
                break;
            case Kw::VDATA: Raise(L.keys->declsVdata);
            case Kw::FLAGS: FlagsDeclaration(); break;
            default: CounterDeclaration(tok_.kw); break;
        }
        SkipBlank();
        if (tok_.kind != TK_EOL) Raise(L.keys->declsText);
        // Back to the top menu, since the caret may stand at the start of the next line.
        if (L.softkeys) SetContext(L.softkeys->top);
        SkipLineEnds();
        SkipBlank();
    }
}

void TriggerCompiler::InstructionLines() {
    while (AtInstruction()) {
        InstructionList();
        if (tok_.kind != TK_EOL) Raise(L.keys->instrText);
        if (L.softkeys) SetContext(L.softkeys->top);
        SkipLineEnds();
        SkipBlank();
    }
}

// Lines are built in pass 2 only. current_ must be taken after the push, as it points to the new
// element; in the other modes it stays null.
void TriggerCompiler::NewLine() {
    if (mode != TrigMode::Pass2) return;
    auto& list = LineList(global_ ? -1 : level_);
    list.push_back(TrigLine{});
    current_ = &list.back();
}

void TriggerCompiler::NewCondition() {
    if (mode != TrigMode::Pass2 || !current_) return;
    current_->hasCond = true;
    current_->cond.clear();
}

// Reads one line: instructions separated by blanks or commas, then an optional IF. One TrigLine is
// opened for all of them, so their actions merge and share the condition.
void TriggerCompiler::InstructionList() {
    NewLine();
    Instruction();
    SkipBlank();
    while (AtInstruction() || tok_.kind == TK_COMMA) {
        if (tok_.kind == TK_COMMA) {
            Next();
            if (tok_.kind == TK_EOL) RaiseAtLineEnd(L.keys->comlstComma);
        }
        Instruction();
        SkipBlank();
    }
    if (tok_.kind == TK_KEYWORD && tok_.kw == Kw::IF) {
        // Set before the next token is read, because it changes how words and colons are
        // recognised.
        inCondition_ = true;
        NewCondition();
        if (L.softkeys) SetHelp(L.softkeys->ifHelp);
        Next();
        if (tok_.kind == TK_EOL) RaiseAtLineEnd(L.keys->comlstEol);
        // A blank is required after IF, so "IF(" is refused.
        if (tok_.kind != TK_BLANK) Raise(L.keys->comlstBlank);
        ConditionContext(true);
        Next();
        Condition();
        if (mode == TrigMode::Pass2 && Qualified()) QualifyCondition();
    } else if (mode == TrigMode::Pass2 && Qualified()) {
        NewCondition();
        QualifyCondition();
    }
}

void TriggerCompiler::Label() {
    const int name = tok_.kind == TK_NAME ? tok_.index : 0;
    // Pass 1 defines the level under its name. The later run only counts: level_ starts at -1, so
    // the first label gives level 0, following the order of the text.
    if (mode == TrigMode::Pass1) {
        if (L.startOnlyFirst && name == 0 && levelCount_ > 0) Raise(L.keys->labelStart);
        DefineLevel(name);
    } else {
        global_ = false;
        ++level_;
        current_ = nullptr;
    }
    Next();
    // The colon must follow the name directly, since a blank would arrive as a token of its own.
    if (tok_.kind != TK_COLON) Raise(L.keys->labelColon);
    Next();
}

// Expects the instruction word as current token and leaves the token after the instruction. GOTO
// and CONT finish early; the others settle their suffix first, and then Plain sets bits while
// Count and Flag read a list of names.
void TriggerCompiler::Instruction() {
    const TrigInstr* in = FindInstr(tok_.kw);
    if (!in) Raise(L.keys->cmdBad);
    instr_ = in;
    const TrigInstrKeys& k = in->keys;
    InstructionContext(in->kw, false);
    Next();
    if (in->kind == InstrKind::Goto) {
        if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.eolBeforeNames);
        if (tok_.kind != TK_BLANK) Raise(k.noBlank);
        Next();
        const bool start = tok_.kind == TK_KEYWORD && tok_.kw == Kw::START;
        if (tok_.kind != TK_NAME && !start) Raise(k.notName);
        const int name = start ? 0 : tok_.index;
        // Pass 1 just notes the target; the level is looked up in pass 2, when later labels are
        // known too.
        if (mode == TrigMode::Pass1) GotoTarget(name);
        else if (mode == TrigMode::Pass2) EmitGoto(LevelOfLabel(name));
        Next();
        return;
    }
    if (in->kind == InstrKind::Cont) {
        if (mode == TrigMode::Pass1) {
            continue_ = true;
        } else if (mode == TrigMode::Pass2) {
            if (global_) Raise(L.keys->contGlobal);
            EmitContinue();
        }
        return;
    }
    // The suffix.
    int suffix = in->defaultSuffix;
    if (tok_.kind == TK_DOT) {
        InstructionContext(in->kw, true);
        Next();
        if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.eolAfterDot);
        // Drops the default, so a misspelt suffix is an error instead of quietly meaning the
        // default.
        suffix = -1;
        if (tok_.kind == TK_KEYWORD || tok_.kind == TK_NAME || tok_.kind == TK_SYMBOL) {
            for (int i = 0; in->suffixes[i].kw != Kw::None; ++i) {
                const Kw want = in->suffixes[i].kw;
                if (tok_.kind == TK_KEYWORD && tok_.kw == want) suffix = i;
            }
        }
        if (suffix < 0) Raise(k.badSuffix);
        Next();
    } else if (in->suffixRequired || suffix < 0) {
        if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.eolAfterKeyword);
        Raise(k.noDot);
    }
    const TrigSuffix& s = in->suffixes[suffix];
    instrSuffix_ = suffix;
    if (in->kind == InstrKind::Plain) {
        if (mode == TrigMode::Pass2) {
            uses_ |= s.use;
            // ORed because several instructions share the line: with the icd tables "S.E,
            // BREAK.TRACE" gives bits 12 and 16, that is 0x11000.
            if (current_) current_->action |= s.bits;
        }
        return;
    }
    // Count and Flag: a blank and one or more names separated by blanks.
    if (tok_.kind == TK_EOL) RaiseAtLineEnd(k.eolBeforeNames);
    if (tok_.kind != TK_BLANK) Raise(k.noBlank);
    Next();
    for (bool first = true;; first = false) {
        if (tok_.kind != TK_NAME) {
            if (first) Raise(k.notName);
            break;
        }
        const int name = tok_.index;
        if (in->kind == InstrKind::Count) {
            if (mode == TrigMode::Pass1) CountName(name, s.op);
            else if (mode == TrigMode::Pass2) EmitCount(name, s.op);
        } else {
            if (mode == TrigMode::Pass1) FlagName(name);
            else if (mode == TrigMode::Pass2) EmitFlag(name, s.op);
        }
        Next();
        if (tok_.kind != TK_BLANK) break;
        // Another name after the blank, else the blank belongs to the list.
        const char* save = pos_;
        // Looks one token past the blank, which may also precede IF or another instruction, as in
        // "COUNT.I x IF y". If no name follows, the blank becomes current again for the caller.
        // The line counters need no saving, as the reader drops blanks before a line end.
        const TrigToken blank = tok_;
        const char* saveStart = tokStart_;
        Next();
        if (tok_.kind == TK_NAME) continue;
        pos_ = save;
        tok_ = blank;
        tokStart_ = saveStart;
        break;
    }
}

// ---- Conditions --------------------------------------------------------------------------------

void TriggerCompiler::Condition() {
    SkipBlank();
    OrLevel();
    SkipBlank();
}

// The levels call each other from weakest to strongest binding: OR, XOR, AND, then NOT in Term. An
// operator is pushed after its right operand, which yields postfix order: A||B&&C becomes A, B, C,
// AND, OR.
void TriggerCompiler::OrLevel() {
    XorLevel();
    while (tok_.kind == TK_OR) {
        ConditionContext(true);
        Next();
        SkipBlank();
        XorLevel();
        PushUPN(TC_OR);
    }
    SkipBlank();
}

void TriggerCompiler::XorLevel() {
    AndLevel();
    while (tok_.kind == TK_XOR) {
        ConditionContext(true);
        Next();
        SkipBlank();
        AndLevel();
        PushUPN(TC_XOR);
    }
}

// Skips the blanks behind its last operand, so the XOR and OR loops above find their operator as
// the current token.
void TriggerCompiler::AndLevel() {
    Term();
    SkipBlank();
    while (tok_.kind == TK_AND) {
        ConditionContext(true);
        Next();
        SkipBlank();
        Term();
        SkipBlank();
        PushUPN(TC_AND);
    }
}

void TriggerCompiler::Term() {
    switch (tok_.kind) {
        case TK_NOT:
            ConditionContext(true);
            Next();
            SkipBlank();
            // NOT takes a single term, so !A&&B becomes A, NOT, B, AND. The inner call has already
            // read the following token, hence the return without another Next.
            Term();
            PushUPN(TC_NOT);
            return;
        case TK_LPAREN:
            ConditionContext(true);
            Next();
            SkipBlank();
            // Starts again at the weakest operator, so parentheses can hold a whole condition.
            OrLevel();
            if (tok_.kind == TK_EOL) RaiseAtLineEnd(L.keys->t3Eol);
            if (tok_.kind != TK_RPAREN) Raise(L.keys->t3Paren);
            break;
        case TK_KEYWORD:
            if (tok_.kw != Kw::MARKER) Raise(L.keys->t3Term);
            if (expansion_) Internal((std::string("##") + L.prefix + "_Mod_T3.i0").c_str());
            if (mode == TrigMode::Pass1) {
                // Records in which levels the marker is used, one bit for each level.
                markerUsed_[static_cast<std::size_t>(tok_.index)] |= LevelBit();
                NoteLine(-1);
            } else if (mode == TrigMode::Pass2) {
                EmitOperand();
            }
            break;
        case TK_NAME:
            if (tok_.qualified && L.keys->t3Qualified) {
                if (mode == TrigMode::Pass1) Raise(L.keys->t3Qualified);
            }
            if (mode == TrigMode::Pass1) UseInCondition(tok_.index);
            else if (mode == TrigMode::Pass2) EmitOperand();
            break;
        case TK_SYMBOL:
            ExpandSymbol(tok_.index);
            break;
        case TK_SIGNAL:
            // Next yields signals only while a replacement is read, so one outside it is an
            // internal error.
            if (!expansion_) Internal((std::string("##") + L.prefix + "_Mod_T3.i1").c_str());
            if (mode == TrigMode::Pass1) NoteLine(tok_.index);
            else if (mode == TrigMode::Pass2) EmitOperand();
            break;
        case TK_EOL:
            if (L.keys->t3EolTerm) RaiseAtLineEnd(L.keys->t3EolTerm);
            Raise(L.keys->t3Term);
        default:
            Raise(L.keys->t3Term);
    }
    // An operator is expected now. It is set before Next, because Next may reach the caret and
    // unwind, and the menu must be right by then.
    ConditionContext(false);
    Next();
}

// Lets the reader run over the replacement text as if it stood in parentheses, then returns to the
// symbol. TRUE of the icd tables comes out as signal, signal, NOT, OR, and a NOT before it applies
// to the whole. The line number is not saved, so a replacement must not contain a line end.
void TriggerCompiler::ExpandSymbol(int position) {
    // The flow analyser checks the names of a replacement in pass 2 only; the others allocate
    // their multiplexed lines in pass 1 already.
    if (mode == TrigMode::Pass1 && !L.expandInPass1) return;
    const char* savePos = pos_;
    const char* saveText = text_;
    const char* saveStart = tokStart_;
    const TrigToken saveTok = tok_, savePrev = prev_;
    // Only the outermost symbol sets and clears the anchor, so an error in a nested replacement
    // still points at the word in the program text.
    const bool outer = !anchor_;
    if (outer) {
        anchor_ = tokStart_;
        anchorLine_ = line_;
        anchorLineStart_ = lineStart_;
    }
    ++expansion_;
    pos_ = L.symbols[position].replacement;
    Next();
    OrLevel();
    if (tok_.kind != TK_EOT) Internal((std::string("#") + L.prefix + "_4P2.i0").c_str());
    --expansion_;
    if (outer) anchor_ = nullptr;
    pos_ = savePos;
    text_ = saveText;
    tokStart_ = saveStart;
    // The symbol is current again, and Term's closing Next reads what follows it in the program.
    tok_ = saveTok;
    prev_ = savePrev;
}

// ---- The editor's context parse -----------------------------------------------------------------

void TriggerCompiler::InstructionContext(Kw kw, bool suffixes) {
    if (mode != TrigMode::Softkey || !L.softkeys) return;
    for (const TrigInstrSoftkeys* t : {L.softkeys->instrs, L.softkeys->decls})
        for (const TrigInstrSoftkeys* i = t; i && i->kw != Kw::None; ++i)
            if (i->kw == kw) {
                SetHelp(i->help);
                // The suffix menu appears after the dot only; before it the current menu stays.
                if (suffixes && i->suffixes) SetContext(i->suffixes);
            }
    if (kw == Kw::IF) SetHelp(L.softkeys->ifHelp);
}

// Builds the menus for a caret inside a condition. The entries hold plain pointers into the member
// lists, so each list has to be complete before its address is taken, and the menus last until the
// next build.
void TriggerCompiler::BuildConditionMenus() {
    const TrigSoftkeyTables& t = *L.softkeys;
    const CommandEntry end{0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    auto key = [&](const char* keyword, const char* label, bool greyed, bool hidden) {
        return CommandEntry{CMD_SOFTKEY | (greyed ? CMD_DISABLED : 0u) | (hidden ? CMD_HIDDEN : 0u), keyword, nullptr,
                            label, 0, nullptr, t.conditionHelp};
    };
    // All names are copied first and the entries made afterwards, since a growing list could move
    // the strings whose addresses the entries keep. Labels and undeclared names are left out.
    userNames_.clear();
    for (const TrigName& n : names_)
        if (n.kind & (TN_DATA | TN_EVENT | TN_TIME | TN_FLAG)) userNames_.push_back(n.text);
    userMenu_.clear();
    for (const std::string& n : userNames_) userMenu_.push_back(key(n.c_str(), n.c_str(), false, false));
    userMenu_.push_back(end);
    // A symbol without a label of its own is offered greyed.
    static constexpr char kEvent[] = " <event> ";
    generalMenu_.clear();
    for (int i = 0; i < t.generalCount && L.symbols[i].name; ++i)
        generalMenu_.push_back(key(L.symbols[i].name, L.symbols[i].label ? L.symbols[i].label : kEvent,
                                   !L.symbols[i].label, false));
    generalMenu_.push_back(end);
    groupMenus_.clear();
    for (const TrigMenuGroup* g = t.groups; g->label; ++g) {
        if (!g->symbols) continue;
        std::vector<CommandEntry>& menu = groupMenus_.emplace_back();
        for (const char* const* c = g->symbols; *c; ++c)
            for (const TrigSymbol* s = L.symbols; s->name; ++s)
                if (!std::strcmp(s->name, *c)) menu.push_back(key(s->name, s->label ? s->label : kEvent, !s->label, false));
        menu.push_back(end);
    }
    struct Op {
        const char *keyword, *label;
        bool binary, colon, close;
    };
    static const Op kOps[] = {
        {"!", "    !    ", false, false, false},  {"&&", "    &&   ", true, false, false},
        {"^^", "    ^^   ", true, false, false},  {"||", "    ||   ", true, false, false},
        {"(", "    (    ", false, false, false},  {")", "    )    ", false, false, true},
        {"N:", "    N:   ", false, true, false},  {":A:", "   :A:   ", true, true, false},
        {":X:", "   :X:   ", true, true, false}, {":O:", "   :O:   ", true, true, false},
    };
    // The colon spellings need the Classic radix; an operand is followed by a binary operator or
    // ')', an operator by an operand.
    const bool classic = PAR_RadixMode() == 0;
    operandMenu_.clear();
    operatorMenu_.clear();
    // Both menus hold every operator and differ in what is hidden: "(" and "!" show where an
    // operand is due, ")" and "&&" behind one.
    for (const Op& o : kOps) {
        const bool unavailable = o.colon && !classic;
        operandMenu_.push_back(key(o.keyword, o.label, false, unavailable || o.binary || o.close));
        operatorMenu_.push_back(key(o.keyword, o.label, false, unavailable || !(o.binary || o.close)));
    }
    operandMenu_.push_back(end);
    operatorMenu_.push_back(end);
    conditionMenu_.clear();
    std::size_t symbolGroup = 0;
    for (const TrigMenuGroup* g = t.groups; g->label; ++g) {
        // The index advances only for groups with symbols, matching the first loop, which skipped
        // the group of user names.
        const CommandEntry* menu = g->symbols ? groupMenus_[symbolGroup++].data() : userMenu_.data();
        conditionMenu_.push_back({CMD_GROUP, nullptr, nullptr, g->label, CBF_TableValue(menu), nullptr, nullptr});
    }
    conditionMenu_.push_back({CMD_GROUP, nullptr, nullptr, " general ", CBF_TableValue(generalMenu_.data()), nullptr, nullptr});
    conditionMenu_.push_back(
        {CMD_GROUP, nullptr, nullptr, " operator", CBF_TableValue(operandMenu_.data()), nullptr, t.conditionHelp});
    conditionMenu_.push_back(end);
}

// Parses the text up to the caret as a program and returns the menu and help set last. Nothing is
// compiled, and errors just end the parse, so half-written text still gives a context.
TriggerCompiler::Context TriggerCompiler::ContextParse(const std::string& textToCursor) {
    context_ = Context{};
    pending_ = Pending::Table;
    if (!L.softkeys) return context_;
    capacity_ = LevelCapacity();
    const std::string text = textToCursor;
    mode = TrigMode::Softkey;
    text_ = pos_ = lineStart_ = text.c_str();
    prevLineEnd_ = anchor_ = nullptr;
    line_ = 0;
    inCondition_ = false;
    expansion_ = 0;
    names_.clear();
    decls_.clear();
    markerDeclared_.assign(static_cast<std::size_t>(L.markerCount), 0);
    markerUsed_.assign(static_cast<std::size_t>(L.markerCount), 0);
    global_ = true;
    level_ = -1;
    levelCount_ = 0;
    current_ = nullptr;
    for (auto& l : lines_) l.clear();
    tok_ = prev_ = TrigToken{};
    // Unwinding is the normal way out here, so the result is not looked at.
    CBF_RunCatching([&] {
        Next();
        Program();
    });
    mode = TrigMode::Pass1;
    // The condition menus are built once, after the parse, when all names declared before the
    // caret are known; during the parse only the kind of menu is noted.
    if (pending_ != Pending::Table) {
        BuildConditionMenus();
        context_.table = pending_ == Pending::Operand ? conditionMenu_.data() : operatorMenu_.data();
        if (pending_ == Pending::Operator) SetHelp(L.softkeys->conditionHelp);
    }
    return context_;
}
