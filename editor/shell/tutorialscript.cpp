/*
 * Turns the markup of a lesson script into a flat list of steps. Tokens arrive in document order:
 * an element token records its keyword in a slot for its depth and may set the step's kind, and a
 * text token climbs those slots to find the field it belongs to. A token back at depth 0 or 1 ends
 * the step being built, so the caller must take a closed step whenever a feed reports one, and
 * must finish once after the last token. Help page, typed text and temporary file name live
 * outside the step and carry over into later ones.
 */
#include "editor/shell/tutorialscript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace qv {

namespace {

// Values start at 1 because 0 stands for "no keyword" in the depth slots. The order must match
// Keywords, where the entry at index i has value i + 1: "name" is at index 1, so kwName is 2.
// TakesText also tests ranges of these values, so inserting or moving an entry can change which
// keywords accept text.
enum : int {
    kwXml = 1, kwName, kwTime, kwX, kwY, kwIndex, kwButton, kwMoveTo, kwControl, kwClick, kwDoubleClick, kwDown,
    kwUp, kwType, kwPress, kwHelp, kwShow, kwWait, kwWindow, kwState, kwN, kwOffset, kwPosition, kwCreateNew,
    kwMeasure, kwDole, kwHeight, kwPage, kwPiece, kwPart, kwStaff, kwString, kwFret, kwOctave, kwNote, kwTone,
    kwRule, kwKind, kwTmpFile, kwOk, kwContext, kwExit, kwScroll, kwCaption
};

constexpr std::array<std::string_view, 44> Keywords = {
    "xml", "name", "time", "x", "y", "index", "button", "moveto", "control", "click", "doubleclick",
    "down", "up", "type", "press", "help", "show", "wait", "window", "state", "n", "offset",
    "position", "createnew", "measure", "dole", "height", "page", "piece", "part", "staff", "string",
    "fret", "octave", "note", "tone", "rule", "kind", "tmpfile", "ok", "context", "exit", "scroll", "caption"};

bool SameText(std::string_view a, std::string_view b) {
    // The size test has to come first, since this form of std::equal takes the length from a alone
    // and would read past a shorter b. The casts are needed because std::tolower is undefined for
    // negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    return std::string(text.substr(begin, end - begin));
}

// Carriage returns, line feeds and tabs inside texts are dropped.
std::string WithoutControls(std::string_view text) {
    // Nothing replaces a dropped character, so words split only by a line break are joined: "a\nb"
    // becomes "ab".
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

// Keywords whose text sets a parameter and ends the search upward.
bool TakesText(int keyword) {
    // The ranges follow the enum order: name to button, type to show, createnew to kind.
    // Structural keywords such as moveto, control, click and wait are left out, so the search in
    // Text climbs past them.
    return (keyword >= kwName && keyword <= kwButton) || (keyword >= kwType && keyword <= kwShow) ||
           keyword == kwWindow || keyword == kwState || (keyword >= kwCreateNew && keyword <= kwKind) ||
           keyword == kwCaption;
}

} // namespace

bool TQVTutorialStep::ForThisEdition() const {
    // The search is case-sensitive and matches anywhere in the text, so a context listing several
    // editions passes if one of them fits.
    return Context.empty() || Context.find("Calvero") != std::string::npos;
}

int TutorialKeyword(std::string_view name) {
    for (size_t i = 0; i < Keywords.size(); ++i)
        if (SameText(Keywords[i], name)) return static_cast<int>(i) + 1;
    return 0;
}

// Gives 0 for anything that is not wholly an int: empty text, "12a" or a value out of range. " +5
// " gives 5 and "-7" gives -7. The plus sign is removed by hand because std::from_chars does not
// accept one.
int TutorialInteger(std::string_view text) {
    const std::string trimmed = Trim(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+') return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

// One slot more than the maximum depth, because depths are used directly as indexes and the
// deepest one must fit.
TQVScriptAssembler::TQVScriptAssembler(int maxDepth) : FMemory(static_cast<size_t>(std::max(0, maxDepth)) + 1, 0) {}

// Copies the carried-over values into the step, then starts a fresh one. A step with neither a
// kind nor a target name is dropped, but a help page or file name it set still reaches later
// steps. FClosed holds a single step, so the next worthwhile close overwrites it.
bool TQVScriptAssembler::Close() {
    FStep.HelpPage = FHelpPage;
    FStep.TmpFile = FTmpFile;
    FStep.Typed = FTyped;
    const bool worth = FStep.Kind != TQVStepKind::None || !FStep.Names.empty();
    if (worth) FClosed = std::move(FStep);
    FStep = TQVTutorialStep();
    FCaptionMove = false;
    return worth;
}

bool TQVScriptAssembler::Feed(const THelpToken& token) {
    const int depth = token.Depth;
    bool closed = false;
    // Closing comes before the token is handled, so the token already belongs to the new step.
    // With depths 0, 1, 2, 3, 1 only the last token closes a step: going deeper never does, nor
    // does a return to depth 2 or more.
    if (FPreviousDepth >= 0 && depth <= FPreviousDepth && depth < 2) closed = Close();
    FPreviousDepth = depth;
    // Element writes to the slot of its own depth, so the slots must grow when a token lies deeper
    // than the maximum given at construction.
    if (static_cast<size_t>(depth) >= FMemory.size()) FMemory.resize(static_cast<size_t>(depth) + 1, 0);
    if (token.Kind == THelpTokenKind::Text)
        Text(token);
    else
        Element(token);
    return closed;
}

bool TQVScriptAssembler::Finish() { return Close(); }

// Looks only at slots shallower than depth, at any distance: for depth 3 it reads slots 0, 1 and
// 2.
bool TQVScriptAssembler::Above(int depth, std::initializer_list<int> keywords) const {
    for (int d = 0; d < depth && d < static_cast<int>(FMemory.size()); ++d)
        if (std::find(keywords.begin(), keywords.end(), FMemory[static_cast<size_t>(d)]) != keywords.end())
            return true;
    return false;
}

void TQVScriptAssembler::Element(const THelpToken& token) {
    const int keyword = TutorialKeyword(token.Text);
    if (keyword == 0) return;
    const int depth = token.Depth;
    bool counts = true;
    // These keywords mean something only inside certain others; the rest count anywhere. A
    // rejected keyword returns before it is recorded or changes the step.
    switch (keyword) {
    case kwName: counts = Above(depth, {kwControl, kwButton}); break;
    case kwTime: counts = Above(depth, {kwMoveTo, kwClick, kwDown, kwUp, kwShow, kwType, kwWait}); break;
    case kwX:
    case kwY: counts = Above(depth, {kwOffset, kwControl}); break;
    case kwIndex: counts = Above(depth, {kwControl, kwClick}); break;
    case kwButton: counts = Above(depth, {kwControl, kwClick, kwMoveTo}); break;
    case kwControl:
    case kwOffset:
    case kwPosition: counts = Above(depth, {kwMoveTo}); break;
    case kwState: counts = Above(depth, {kwClick, kwShow}); break;
    case kwMeasure: case kwDole: case kwHeight: case kwPage: case kwPiece: case kwPart: case kwStaff:
    case kwRule: case kwScroll: counts = Above(depth, {kwControl}); break;
    case kwKind: counts = Above(depth, {kwCreateNew}); break;
    default: break;
    }
    if (!counts) return;
    FMemory[static_cast<size_t>(depth)] = keyword;
    // A later element overrides an earlier one, so a step with several kind-setting keywords keeps
    // the last kind.
    switch (keyword) {
    case kwMoveTo: FStep.Kind = TQVStepKind::Move; break;
    case kwClick: FStep.Kind = TQVStepKind::Click; break;
    case kwDoubleClick: FStep.Kind = TQVStepKind::DoubleClick; break;
    case kwDown: FStep.Kind = TQVStepKind::ButtonDown; break;
    case kwUp: FStep.Kind = TQVStepKind::ButtonUp; break;
    case kwType: FStep.Kind = TQVStepKind::Type; break;
    case kwPress: FStep.Kind = TQVStepKind::Press; break;
    case kwShow: FStep.Kind = TQVStepKind::Show; break;
    case kwWait: FStep.Kind = TQVStepKind::Wait; break;
    case kwWindow: FStep.Kind = TQVStepKind::WaitWindow; break;
    case kwN: FStep.Kind = TQVStepKind::Nothing; break;
    case kwCreateNew: FStep.Kind = TQVStepKind::CreateNew; break;
    case kwOk: FStep.Kind = TQVStepKind::CloseActiveWindow; break;
    case kwExit: FStep.Kind = TQVStepKind::Exit; break;
    case kwControl: FStep.Move = TQVMoveKind::Control; break;
    case kwOffset: FStep.Move = TQVMoveKind::Offset; break;
    case kwPosition: FStep.Move = TQVMoveKind::Position; break;
    case kwButton:
        // A button inside control or click only names a button through its text. Directly under
        // moveto it makes the move aim at a caption button, and FCaptionMove then changes how
        // SetName reads names until the step closes.
        if (Above(depth, {kwMoveTo}) && !Above(depth, {kwControl, kwClick})) {
            FStep.Move = TQVMoveKind::CaptionButton;
            FCaptionMove = true;
        }
        break;
    default: break;
    }
}

// Splits at the first dot: "A.B" gives form A and component B, while "B" alone is a component
// without a form. In a caption move the last part goes to the step's Button instead, and a name
// without a dot sets Clear. Names add up, so one step can hold several.
void TQVScriptAssembler::SetName(const std::string& text) {
    TQVTargetName name;
    const size_t dot = text.find('.');
    if (FCaptionMove) {
        name.CaptionMove = true;
        if (dot == std::string::npos) {
            name.Clear = true;
            FStep.Button = text;
        } else {
            name.Form = text.substr(0, dot);
            FStep.Button = text.substr(dot + 1);
        }
    } else if (dot == std::string::npos) {
        name.Component = text;
    } else {
        name.Form = text.substr(0, dot);
        name.Component = text.substr(dot + 1);
    }
    FStep.Names.push_back(std::move(name));
}

void TQVScriptAssembler::Text(const THelpToken& token) {
    // Control characters go first because Trim strips only spaces and would stop at a line break.
    // The untrimmed form is kept for page and caption, where outer spaces are preserved.
    const std::string raw = WithoutControls(token.Text);
    const std::string text = Trim(raw);
    // Starts one level above the text, since the slot at its own depth belongs to a sibling and
    // not to an enclosing element.
    for (int d = token.Depth - 1; d >= 0; --d) {
        const int keyword = d < static_cast<int>(FMemory.size()) ? FMemory[static_cast<size_t>(d)] : 0;
        switch (keyword) {
        // These three store the text and let the search go on, as continue applies to the loop.
        // Text in a tmpfile inside type therefore sets both the file name and the typed text.
        case kwTmpFile: FTmpFile = text; continue;
        case kwContext: FStep.Context = text; continue;
        case kwScroll: FStep.Scroll = text; continue;
        default: break;
        }
        if (!TakesText(keyword)) continue;
        switch (keyword) {
        case kwName: SetName(text); break;
        case kwTime: FStep.Time = TutorialInteger(text); break;
        case kwX: FStep.X = TutorialInteger(text); break;
        case kwY: FStep.Y = TutorialInteger(text); break;
        case kwIndex: FStep.Index = TutorialInteger(text); break;
        case kwButton: FStep.Button = text; break;
        case kwType:
        case kwPress: FTyped = text; break;
        case kwHelp: FHelpPage = text; break;
        case kwShow:
        case kwWindow:
        case kwCreateNew: FStep.Text = text; break;
        case kwState:
            // Both flags are set from the same text, so "modal stop" turns on both and a text with
            // neither word clears both.
            FStep.Modal = text.find("modal") != std::string::npos;
            FStep.Stop = text.find("stop") != std::string::npos;
            break;
        case kwMeasure: FStep.Measure = TutorialInteger(text); break;
        case kwDole: FStep.Dole = TutorialInteger(text); break;
        case kwHeight: FStep.Height = TutorialInteger(text); break;
        case kwPage: FStep.Page = raw; break;
        case kwPiece: FStep.Piece = TutorialInteger(text); break;
        case kwPart: FStep.Part = TutorialInteger(text); break;
        case kwStaff: FStep.Staff = TutorialInteger(text); break;
        case kwString: FStep.String = TutorialInteger(text); break;
        case kwFret: FStep.Fret = TutorialInteger(text); break;
        case kwOctave: FStep.Octave = TutorialInteger(text); break;
        case kwNote: FStep.Note = TutorialInteger(text); break;
        case kwTone: FStep.Tone = TutorialInteger(text); break;
        case kwRule: FStep.Rule = text; break;
        case kwKind:
            // An unknown kind leaves DocKind as it was.
            if (SameText(text, "normal")) FStep.DocKind = TutorialDocNormal;
            else if (SameText(text, "drum")) FStep.DocKind = TutorialDocDrum;
            else if (SameText(text, "tabulature")) FStep.DocKind = TutorialDocTablature;
            break;
        case kwCaption: FStep.Caption = raw; break;
        default: break;
        }
        // The nearest keyword that takes text wins: for a name inside a button, SetName gets the
        // text and the button case is not reached.
        return;
    }
}

std::vector<TQVTutorialStep> AssembleTutorialScript(const THelpTokens& tokens) {
    std::vector<TQVTutorialStep> steps;
    // At most one step per token directly under the root (or the root's own).
    steps.reserve(static_cast<size_t>(std::count_if(tokens.Tokens.begin(), tokens.Tokens.end(),
                                                    [](const THelpToken& token) { return token.Depth < 2; })));
    TQVScriptAssembler assembler(tokens.MaxDepth);
    for (const THelpToken& token : tokens.Tokens)
        if (assembler.Feed(token)) steps.push_back(assembler.TakeClosed());
    // No token follows the last step to close it, so it would be lost without this call.
    if (assembler.Finish()) steps.push_back(assembler.TakeClosed());
    return steps;
}

std::vector<TQVTutorialStep> AssembleTutorialScript(std::string_view markup) {
    return AssembleTutorialScript(
        TokenizeHelp(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), 0));
}

} // namespace qv
