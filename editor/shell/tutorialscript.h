// Lesson scripts: the steps a lesson performs, assembled from the tokens of
// its markup. Pure code (no widgets, no threads): the tutorial thread feeds
// it the tokens one by one and performs each step as soon as it is closed.
#pragma once

#include "controls/help/helptokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TQVStepKind : int {
    None = 0,
    Move = 1,
    Click = 2,
    DoubleClick = 3,
    ButtonDown = 4,
    ButtonUp = 5,
    Press = 6,
    Type = 7,
    Show = 20,
    Wait = 21,
    WaitWindow = 22,
    CreateNew = 25,
    CloseActiveWindow = 30,
    Exit = 50,
    Nothing = 100  // the "n" step
};

enum class TQVMoveKind : int { None = 0, CaptionButton = 7, Control = 9, Offset = 22, Position = 23 };

// Document kinds of the CreateNew step.
inline constexpr int TutorialDocNormal = 0;
inline constexpr int TutorialDocDrum = 10;
inline constexpr int TutorialDocTablature = 20;

// A "name" read in a step: the target it names. In a caption-button move
// Form is the window whose caption is meant (Clear: no window); otherwise
// Component is the component of Form (empty Form: of the active window).
struct TQVTargetName {
    std::string Form;
    std::string Component;
    bool CaptionMove = false;
    bool Clear = false;
};

struct TQVTutorialStep {
    TQVStepKind Kind = TQVStepKind::None;
    TQVMoveKind Move = TQVMoveKind::None;
    int Time = 0, Index = -1, X = 0, Y = 0, Octave = 5;
    bool Modal = false, Stop = false;
    int DocKind = TutorialDocNormal;
    int Measure = 0, Dole = 0, Height = 0, Piece = 0, Part = 0, Staff = 0;
    int String = 0, Fret = 0, Note = 0, Tone = 0;
    std::string Button, Text, Page, Rule, Context, Scroll, Caption;
    // Values kept from step to step, as they stood when the step closed.
    std::string HelpPage, TmpFile, Typed;
    // The names read in the step, in order (the target stays set by the
    // last of them for the later steps).
    std::vector<TQVTargetName> Names;

    // Steps meant for another edition are skipped.
    bool ForThisEdition() const;
};

// The script's keyword codes (0: not a keyword).
int TutorialKeyword(std::string_view name);

// Integer parameters: the decimal value of a plain integer, else 0.
int TutorialInteger(std::string_view text);

// Reads tokens in order and closes steps. A step is closed when a token at
// depth 0 or 1 is not deeper than the token before it (an element directly
// under the root starts the next step), and by Finish.
class TQVScriptAssembler {
public:
    // The greatest depth of the tokens to come (sizes the keyword memory).
    explicit TQVScriptAssembler(int maxDepth);
    // Takes one token; true when it closed the step before it, which is
    // then in Closed() (steps without kind and names are not reported).
    bool Feed(const THelpToken& token);
    // Closes the step being read; true when it is worth reporting.
    bool Finish();
    const TQVTutorialStep& Closed() const { return FClosed; }
    TQVTutorialStep TakeClosed() { return std::move(FClosed); }

private:
    bool Close();
    void Element(const THelpToken& token);
    void Text(const THelpToken& token);
    bool Above(int depth, std::initializer_list<int> keywords) const;
    void SetName(const std::string& text);

    std::vector<int> FMemory;  // the keyword that last counted at each depth
    TQVTutorialStep FStep, FClosed;
    std::string FHelpPage, FTmpFile, FTyped;
    int FPreviousDepth = -1;
    bool FCaptionMove = false;
};

// The whole script's steps, in order (tests, benchmarks).
std::vector<TQVTutorialStep> AssembleTutorialScript(const THelpTokens& tokens);
std::vector<TQVTutorialStep> AssembleTutorialScript(std::string_view markup);

} // namespace qv
