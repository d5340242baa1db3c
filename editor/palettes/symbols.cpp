// The Symbols palette: its buttons, the tool it installs in the score
// windows, quick input, the numbering settings, the expanders and the
// arrangement of the buttons. The keys are in symbolskeys.cpp.
#include "editor/palettes/symbols.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/entrybuttons.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/document/mousesettings.h"
#include "editor/palettes/numberpopups.h"
#include "editor/palettes/storedvalues.h"
#include "editor/shell/painters/painters.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

using G = TQVSymbolGroup;
using F = TQVSymbolFace;

// Doubles as the name under which the constructor loads the palette's language record. This
// section keeps the arrangement and the expanders; the one below keeps the input mode and the
// values given to new symbols.
constexpr const char* FormSection = "FSymbols";
constexpr const char* Section = "Symbols";

// A button of the symbol table; targets: 5 a symbol at a note or staff
// place, 11 measure-start marks, 12 measure-end marks, 13 a volta, 14 the
// separator.
constexpr TQVSymbolButton B(const char* name, uint8_t kind, int code, const char* hint, F face, uint8_t glyph,
                            const char* caption, const char* offsets = nullptr, uint8_t target = 5,
                            G group = G::None) {
    // The two false values are the KeyOnly and Ornament flags, which the wrappers below set on a
    // copy. The list is positional, so it has to follow the member order of TQVSymbolButton.
    return {name, kind, code, target, group, false, false, offsets, hint, face, glyph, caption};
}
// Such a button is created but hidden, and the arrangement passes it over. It still exists in
// FButtons, so PressAndSelect can press it by name and the tool code finds it like a visible one.
constexpr TQVSymbolButton KeyOnly(TQVSymbolButton b) {
    b.KeyOnly = true;
    return b;
}
// Sends a mouse click in quick mode down the shorter path of QuickInsert, which ignores the
// placement offset. PressAndSelect clears the flag on its copy, so keys take the other path.
constexpr TQVSymbolButton Ornament(TQVSymbolButton b) {
    b.Ornament = true;
    return b;
}
// The group decides which expander shows or hides the button. Both buttons of a layout pair should
// be in the same group, because ArrangeButtons leaves out a pair as soon as one of them is hidden.
constexpr TQVSymbolButton In(TQVSymbolButton b, G group) {
    b.Group = group;
    return b;
}

// The palette is driven by this table: creation, lookup, tool choice and drawing all read it.
// Several rows share a kind and differ in code, as the dynamics of kind 110 do, so the pressed
// button is needed to tell them apart. A code of -1 leaves the item's value byte alone. For drawn
// faces the caption is the key that DrawFace compares, not a text to show. Draw handlers keep
// pointers to these rows, so the vector must stay unchanged after it is built.
const std::vector<TQVSymbolButton> Table = {
    B("CBBlockSeparator", 37, -1, "Separator", F::Drawing, 0, "separator", nullptr, 14),
    B("CBMeasureLine", 7, -1, "Measure line <N>", F::Drawing, 0, "barline"),
    B("CBMeasureNumber", 27, -1, "Measure number", F::Text, 0, "1..N", "Number", 11),
    B("CBRehearsal", 28, -1, "Rehearsal mark <I>", F::Drawing, 0, "rehearsal", "RehersalMark", 11),
    B("CBOttavaUp", 169, 0, "Octave Up (Ottava alta)", F::Text, 0, "8va", "Ottava"),
    B("CBOttavaDown", 169, 1, "Octave Down  (Ottava bassa)", F::Text, 0, "8vb", "Ottava"),
    B("CBQuindicesimaAlta", 169, 2, "Quindicesima Up (Quindicesima alta)", F::Text, 0, "15ma", "Ottava"),
    B("CBQuindicesimaBassa", 169, 3, "Quindicesima Down (Quindicesima bassa)", F::Text, 0, "15mb", "Ottava"),
    Ornament(B("CBFermataUp", 116, 0, "Fermata <R>", F::Glyph, 140, "", "Fermata")),
    Ornament(B("CBFermataDown", 116, 1, "Fermata <R>", F::Glyph, 141, "", "Fermata")),
    Ornament(KeyOnly(In(B("CBShortFermata1", 116, 5, "Short Fermata <R>", F::Glyph, 142, "", "Fermata"), G::Fermatas))),
    Ornament(KeyOnly(In(B("CBShortFermata2", 116, 6, "Short Fermata <R>", F::Glyph, 143, "", "Fermata"), G::Fermatas))),
    Ornament(KeyOnly(In(B("CBLongFermata1", 116, 7, "Long Fermata <R>", F::Glyph, 144, "", "Fermata"), G::Fermatas))),
    Ornament(KeyOnly(In(B("CBLongFermata2", 116, 8, "Long Fermata <R>", F::Glyph, 145, "", "Fermata"), G::Fermatas))),
    B("CBBracketUp", 118, 0, "Bracket <B>", F::Drawing, 0, "bracketup", "Bracket"),
    B("CBBracketDown", 118, 1, "Bracket <B>", F::Drawing, 0, "bracketdown", "Bracket"),
    B("CBSegno", 150, -1, "Segno <K>", F::Glyph, 120, "", "Coda", 11),
    B("CBBeginCoda", 151, -1, "Coda <K>", F::Glyph, 121, "", "Coda", 11),
    B("CBDaCapo", 153, -1, "Da capo al fine <J>", F::Text, 0, "D.C.", "Coda", 12),
    B("CBDalSegno", 154, -1, "Dal segno al fine <J>", F::Text, 0, "D.S.", "Coda", 12),
    // The mouse tool numbers the arpeggios as insertion at the cursor does:
    // 1 upward, 2 downward.
    B("CBArpeggio", 111, 0, "Arpeggio <A>", F::Drawing, 0, "arpeggio"),
    In(B("CBArpeggioUp", 111, 1, "Arpeggio <A>", F::Drawing, 0, "arpeggioup"), G::Arpeggios),
    In(B("CBArpeggioDown", 111, 2, "Arpeggio <A>", F::Drawing, 0, "arpeggiodown"), G::Arpeggios),
    B("CBBottomHang", 112, 0, "Top hang <H>", F::Drawing, 0, "tophang"),
    B("CBTopHang", 112, 1, "Bottom hang <H>", F::Drawing, 0, "bottomhang"),
    B("CBPiano", 110, 0, "p", F::Text, 0, "p", "Dynamic"),
    In(B("CBPianissimo", 110, 1, "pp", F::Text, 0, "pp", "Dynamic"), G::Dynamics),
    In(B("CBPianississimo", 110, 2, "ppp", F::Text, 0, "ppp", "Dynamic"), G::Dynamics),
    In(B("CBMezzopiano", 110, 3, "mp", F::Text, 0, "mp", "Dynamic"), G::Dynamics),
    In(B("CBFortepiano", 110, 4, "fp", F::Text, 0, "fp", "Dynamic"), G::Dynamics),
    In(B("CBMezzoForte", 110, 5, "mf", F::Text, 0, "mf", "Dynamic"), G::Dynamics),
    B("CBForte", 110, 6, "f", F::Text, 0, "f", "Dynamic"),
    In(B("CBFortissimo", 110, 7, "ff", F::Text, 0, "ff", "Dynamic"), G::Dynamics),
    In(B("CBFortississimo", 110, 8, "fff", F::Text, 0, "fff", "Dynamic"), G::Dynamics),
    In(B("CBSForzato", 110, 9, "sfz", F::Text, 0, "sfz", "Dynamic"), G::Dynamics),
    In(B("CBExtraForzato", 110, 10, "sffz", F::Text, 0, "sffz", "Dynamic"), G::Dynamics),
    In(B("CBForzando", 110, 11, "fz", F::Text, 0, "fz", "Dynamic"), G::Dynamics),
    In(B("CBSForzando", 110, 12, "sf", F::Text, 0, "sf", "Dynamic"), G::Dynamics),
    In(B("CBSForzandissimo", 110, 13, "sff", F::Text, 0, "sff", "Dynamic"), G::Dynamics),
    Ornament(B("CBGroup1", 114, 0, "Gruppetto <G>", F::Glyph, 124, "", "Group")),
    Ornament(B("CBGroup2", 114, 1, "Gruppetto <G>", F::Glyph, 125, "", "Group")),
    B("CBVibrato", 120, 0, "Vibrato <V>", F::Drawing, 0, "vibrato", "Vibrato"),
    In(B("CBWideVibrato", 120, 1, "Wide vibrato <V>", F::Drawing, 0, "widevibrato", "Vibrato"), G::Arpeggios),
    In(B("CBVibratoBar", 120, 2, "Vibrato with Bar <V>", F::Drawing, 0, "vibratobar", "Vibrato"), G::Arpeggios),
    B("CBTrill", 113, 1, "Trill <T>", F::Glyph, 157, "", "Trill"),
    In(B("CBTrillB", 113, 2, "Trill <T>", F::Glyph, 158, "", "Trill"), G::Trills),
    In(B("CBTrillD", 113, 3, "Trill <T>", F::Glyph, 159, "", "Trill"), G::Trills),
    In(B("CBTrillBk", 113, 4, "Trill <T>", F::Glyph, 160, "", "Trill"), G::Trills),
    B("CBMordent", 115, 0, "Mordent <M>", F::Glyph, 134, "", "Mordent"),
    In(B("CBStrikeMordent", 115, 1, "Inverted Mordent <M>", F::Glyph, 135, "", "Mordent"), G::Trills),
    In(B("CBDoubleMordent", 115, 2, "Double Mordent <M>", F::Glyph, 136, "", "Mordent"), G::Trills),
    In(B("CBStrikeDoubleMordent", 115, 3, "Inverted Double Mordent <M>", F::Glyph, 137, "", "Mordent"), G::Trills),
    B("CBCrechendo", 110, 50, "Crescendo <C>", F::Drawing, 0, "crescendo", "Dynamic"),
    B("CBDiminuendo", 110, 51, "Diminuendo <D>", F::Drawing, 0, "diminuendo", "Dynamic"),
    Ornament(B("CBPedalDown", 121, 1, "Press Pedal <L>", F::Glyph, 122, "", "Pedal")),
    Ornament(B("CBPedalUp", 121, 0, "Release Pedal <L>", F::Glyph, 123, "", "Pedal")),
    B("CBBreath", 125, 0, "Breathing mark <,>", F::Glyph, 128, ""),
    Ornament(B("CBZero", 122, 0, "Open string", F::Digit, 0, "0", "Finger")),
    Ornament(B("CBOne", 122, 1, "1st Finger", F::Digit, 0, "1", "Finger")),
    Ornament(B("CBTwo", 122, 2, "2nd Finger", F::Digit, 0, "2", "Finger")),
    Ornament(B("CBThree", 122, 3, "3rd Finger", F::Digit, 0, "3", "Finger")),
    Ornament(B("CBFour", 122, 4, "4rd Finger", F::Digit, 0, "4", "Finger")),
    Ornament(B("CBFive", 122, 5, "5rd finger", F::Digit, 0, "5", "Finger")),
    B("CBPartComposition", 171, -1, "Volta <Y>", F::Drawing, 0, "volta", nullptr, 13),
    B("CBEndPartion", 157, -1, "End of partion <N>", F::Drawing, 0, "endpart", nullptr, 12),
    B("CBBeginComposition", 159, -1, "Begin of composition <N>", F::Drawing, 0, "begin", nullptr, 11),
    B("CBEndComposition", 158, -1, "End of composition <N>", F::Drawing, 0, "end", nullptr, 12),
    B("CBBeginRepeat", 155, -1, "Repeat Open <X>", F::Drawing, 0, "repeatopen", nullptr, 11),
    B("CBEndRepeat", 156, -1, "Repeat Close <X>", F::Drawing, 0, "repeatclose", nullptr, 12),
    Ornament(B("CBBowUp", 133, 0, "Bow down", F::Glyph, 130, "")),
    Ornament(B("CBBowDown", 133, 1, "Bow up", F::Glyph, 131, "")),
    KeyOnly(B("CBBarre", 170, -1, "Barre", F::Text, 0, "B", "Barre")),
    KeyOnly(B("CBBarreBracket", 173, -1, "Barre bracket", F::Text, 0, "[B]")),
    KeyOnly(B("CBFlajolet", 172, -1, "Flajolet", F::Glyph, 101, "", "Flajolet")),
    KeyOnly(B("CBContinueUntil", 130, 0, "Continue Until", F::Text, 0, "---", "Continue")),
    KeyOnly(B("CBPalmMute", 130, 1, "Palm Muting", F::Text, 0, "P.M.")),
    KeyOnly(B("CBMute", 130, 2, "Muting", F::Text, 0, "M")),
};

// The buttons outside the symbol area.
constexpr const char* PointButtons[] = {"CBPointSymbols", "CBEraseSymbols", "CBQuickSymbols", "CBMultiplySymbols"};

// Setting is the stored flag for the group. It is written as true when the group is collapsed, the
// opposite of FExpanded.
struct TExpander {
    G Group;
    const char* Name;
    const char* Hint;
    const char* Setting;
};
constexpr TExpander Expanders[] = {
    {G::Dynamics, "CBDinamics", "Dynamic", "ExDinamics"},
    {G::Arpeggios, "CBArpeggios", "Arpeggio/Vibrato", "ExArpeggio"},
    {G::Trills, "CBTrills", "Trill / Mordent", "ExTrill"},
    {G::Fermatas, "CBFermata", "Fermata", "ExFermata"},
};
// A group without an expander, such as None, yields the first entry, so callers should pass a
// group from the list.
const TExpander& ExpanderOf(G group) {
    for (const TExpander& e : Expanders)
        if (e.Group == group) return e;
    return Expanders[0];
}

// The arrangement: cells of two buttons (a column of the horizontal
// arrangement, a row of the vertical one), an expander or the place of one.
struct TCell {
    // The top button in the horizontal arrangement, the left one in the vertical. Null leaves that
    // half of the cell empty.
    const char* First;
    const char* Second;
    // Anything but None makes the cell an expander, and the two names are then null.
    G Expander = G::None;
    // Reserves the thickness of an expander without showing one.
    bool Place = false;
};
TCell Pair(const char* first, const char* second) { return {first, second}; }
TCell Expander(G group) { return {nullptr, nullptr, group}; }
TCell Place() { return {nullptr, nullptr, G::None, true}; }

// Shared by both arrangements and built once. An expander stands next to the pairs it controls, so
// that collapsing the group closes the gap right beside it; ungrouped pairs such as CBCrechendo
// and CBDiminuendo stay in view.
const std::vector<TCell>& DynamicsAndOrnaments() {
    static const std::vector<TCell> cells = {
        Pair("CBForte", "CBPiano"),
        Expander(G::Dynamics),
        Pair("CBMezzoForte", "CBMezzopiano"),
        Pair("CBFortissimo", "CBPianissimo"),
        Pair("CBFortississimo", "CBPianississimo"),
        Pair("CBFortepiano", "CBForzando"),
        Pair("CBSForzando", "CBSForzato"),
        Pair("CBSForzandissimo", "CBExtraForzato"),
        Pair("CBCrechendo", "CBDiminuendo"),
        Pair("CBArpeggio", "CBVibrato"),
        Expander(G::Arpeggios),
        Pair("CBArpeggioUp", "CBWideVibrato"),
        Pair("CBArpeggioDown", "CBVibratoBar"),
        Pair("CBBottomHang", "CBTopHang"),
        Pair("CBTrill", "CBMordent"),
        Expander(G::Trills),
        Pair("CBTrillB", "CBStrikeMordent"),
        Pair("CBTrillD", "CBDoubleMordent"),
        Pair("CBTrillBk", "CBStrikeDoubleMordent"),
        Pair("CBGroup1", "CBGroup2"),
        Pair("CBBracketUp", "CBBracketDown"),
        Pair("CBFermataUp", "CBFermataDown"),
        Expander(G::Fermatas),
        Pair("CBBreath", nullptr),
        Pair("CBPedalDown", "CBPedalUp"),
        Pair("CBZero", "CBOne"),
        Pair("CBTwo", "CBThree"),
        Pair("CBFour", "CBFive"),
    };
    return cells;
}

// The measure number and the rehearsal mark, both 34 pixels wide with their drop parts, stand one
// above the other here, so the extra width costs a single wider column.
std::vector<TCell> HorizontalCells() {
    std::vector<TCell> cells = {
        Pair("CBMeasureNumber", "CBRehearsal"),   Pair(nullptr, "CBPartComposition"),
        Pair("CBBeginComposition", "CBEndComposition"), Pair("CBMeasureLine", "CBEndPartion"),
        Pair("CBBeginRepeat", "CBEndRepeat"),     Pair("CBBeginCoda", "CBSegno"),
        Pair("CBDaCapo", "CBDalSegno"),           Pair("CBOttavaUp", "CBOttavaDown"),
        Pair("CBQuindicesimaAlta", "CBQuindicesimaBassa"),
    };
    const auto& rest = DynamicsAndOrnaments();
    cells.insert(cells.end(), rest.begin(), rest.end());
    // The place of the fingering expander, then the bowings.
    cells.push_back(Place());
    cells.push_back(Pair("CBBowDown", "CBBowUp"));
    return cells;
}

// The two wide buttons are in the second half of their rows. Starting at x = 25 they can run on to
// the right, while in the first half their drop parts would reach under the neighbour.
std::vector<TCell> VerticalCells() {
    std::vector<TCell> cells = {
        Pair("CBBeginComposition", "CBMeasureNumber"), Pair("CBEndComposition", "CBRehearsal"),
        Pair("CBMeasureLine", nullptr),                Pair("CBEndPartion", "CBBeginRepeat"),
        Pair("CBPartComposition", "CBEndRepeat"),      Pair("CBBeginCoda", "CBSegno"),
        Pair("CBDaCapo", "CBDalSegno"),                Pair("CBOttavaUp", "CBOttavaDown"),
        Pair("CBQuindicesimaAlta", "CBQuindicesimaBassa"),
    };
    const auto& rest = DynamicsAndOrnaments();
    cells.insert(cells.end(), rest.begin(), rest.end());
    cells.push_back(Pair("CBBowDown", "CBBowUp"));
    return cells;
}

constexpr int ButtonWidth = 24;
constexpr int ButtonHeight = 26;
constexpr int Gap = 1;
constexpr int ExpanderThickness = 12;
// The left columns (horizontal) or top rows (vertical) of Point, the mode
// buttons, Erase and Separator.
constexpr int AreaLeft = 2 * (ButtonWidth + Gap) + 2;
// Two rows of buttons with their gaps: 2 * (26 + 1) = 54 pixels. In the vertical arrangement the
// scroll panel starts below this.
constexpr int AreaTop = 2 * (ButtonHeight + Gap);

TQVFont FaceFont(const std::string& name, double size, TQVColor color, bool bold = false, bool italic = false) {
    return painters::MakeButtonFont(name, size, color, bold, italic);
}

// A wavy line from (x0, y) to (x1, y) (horizontal) or from (x, y0) to (x, y1).
void Wave(TQVCanvas& canvas, double x0, double y0, double x1, double y1, double amplitude, double step) {
    // The longer side decides the direction, so one function draws the upright arpeggio and the
    // level vibrato.
    const bool horizontal = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const double length = horizontal ? x1 - x0 : y1 - y0;
    // The number of half waves, at least 2 so that a very short line still looks wavy. A line of
    // 15 pixels with step 3 gets 5.
    const int count = std::max(2, static_cast<int>(std::abs(length) / step));
    std::vector<TQVPointF> points;
    for (int i = 0; i <= count * 2; ++i) {
        const double t = length * i / (count * 2.0);
        // Even points lie on the axis and odd points swing to one side and the other in turn:
        // offsets 0, -a, 0, +a, 0. With 5 half waves that makes 11 points for the curve.
        const double a = (i % 2 == 0) ? 0 : ((i / 2) % 2 == 0 ? -amplitude : amplitude);
        points.push_back(horizontal ? TQVPointF{x0 + t, y0 + a} : TQVPointF{x0 + a, y0 + t});
    }
    canvas.Curve(points);
}

} // namespace

const std::vector<TQVSymbolButton>& SymbolButtons() { return Table; }

// Null for names outside the symbol table, among them CBPointSymbols and the expanders; Click
// relies on that to ignore unknown names. The result points into the table and must not be
// changed.
const TQVSymbolButton* FindSymbolButton(const std::string& name) {
    for (const TQVSymbolButton& b : Table)
        if (name == b.Name) return &b;
    return nullptr;
}

// --- creation ------------------------------------------------------------------------------

TFSymbols::TFSymbols(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FSymbols");
    setWindowTitle("Symbols");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);
    // Comes first because the following steps look buttons up in FButtons and expect to find them.
    CreateButtons();
    CreateFormLanguage(this, FormSection)->Loaded();
    // The language record may give other hints; the faces stay ours.
    LoadInputMode();
    // Has to run before the arrangement, which depends on ButtonAlign and on the expanded groups.
    ReadSettings();
    // Until this is set RefreshTool returns at once, so a half-built palette cannot put a tool
    // into the score windows.
    FReady = true;
    // The fermata group starts collapsed: its short and long fermatas and
    // the guitar marks are reached by keys only.
    FExpanded[static_cast<size_t>(G::Fermatas)] = false;
    UpdateArrows();
    ArrangeButtons(true);
}

// The dialogs' callbacks capture this palette. Clearing them keeps a dialog that reports a change
// during teardown from calling into an object that is going away.
TFSymbols::~TFSymbols() {
    if (FNumberDialog) FNumberDialog->OnSettingChange = nullptr;
    if (FRehearsalDialog) FRehearsalDialog->OnSettingChange = nullptr;
}

// Makes a flat button that can lift again and registers it by name. Group 1 holds the symbols,
// group 2 Point, Erase and Separator, and 0 the two mode buttons, which do not stay down.
TECCharButton* TFSymbols::MakeButton(QWidget* parent, const std::string& name, const std::string& hint, int group) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QString::fromStdString(name));
    button->setToolTip(QString::fromStdString(hint));
    button->SetFlat(true);
    button->SetBlackBorder(true);
    button->SetGroupIndex(group);
    button->SetAllowAllUp(true);
    button->resize(ButtonWidth, ButtonHeight);
    FButtons[name] = button;
    return button;
}

void TFSymbols::CreateButtons() {
    PButtons = new QWidget(this);
    PButtons->setObjectName("PButtons");
    const char* pointHints[] = {"Point <Q>", "Erase <E>", "Quick input <W>", "Multiple input <W>"};
    for (size_t i = 0; i < std::size(PointButtons); ++i) {
        const bool mode = i >= 2;
        TECCharButton* button = MakeButton(PButtons, PointButtons[i], pointHints[i], mode ? 0 : 2);
        button->SetCustomDraw(true);
        button->OnDrawCharButton = [this, i](TECCharButton& b, TQVCanvas& canvas, const QRect& r) {
            // A pressed button is drawn twice: first in grey, shifted by 1, then in black, shifted
            // by -1, which gives the face a shadow. A raised one gets the black pass alone,
            // without a shift. DrawFace follows the same scheme.
            const bool shadow = b.Down();
            for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
                const int d = shadow ? (pass == 0 ? 1 : -1) : 0;
                canvas.SetPen(pass == 0 ? clGray : clBlack, 1);
                canvas.SetBrush(pass == 0 ? clGray : clBlack);
                const double cx = r.center().x() + d, cy = r.center().y() + d;
                switch (i) {
                case 0:  // an arrow
                    canvas.Polygon({{cx - 4, cy - 7}, {cx - 4, cy + 6}, {cx - 1, cy + 3}, {cx + 2, cy + 8},
                                    {cx + 4, cy + 7}, {cx + 1, cy + 2}, {cx + 5, cy + 2}});
                    break;
                case 1:  // an eraser
                    // White paper colour for the final pass, so the eraser reads as an outline;
                    // its shadow stays solid grey.
                    canvas.SetBrush(pass == 0 ? clGray : clWhite);
                    canvas.Polygon({{cx - 7, cy + 2}, {cx - 1, cy - 6}, {cx + 7, cy - 1}, {cx + 1, cy + 7}});
                    canvas.Line(cx - 4, cy - 2, cx + 4, cy + 3);
                    break;
                default: {  // Q for quick, M for multiple input
                    canvas.SetBrush(clBlack, TQVBrushStyle::Clear);
                    canvas.SetFont(FaceFont("Arial", 11, pass == 0 ? clGray : clBlack, true));
                    const std::string text = i == 2 ? "Q" : "M";
                    canvas.TextOut(cx - canvas.TextWidth(text) / 2.0, cy - canvas.TextHeight(text) / 2.0, text);
                    break;
                }
                }
            }
        };
    }
    // The palette starts with no symbol chosen, the state to which CBPointSymbolsClick returns.
    FButtons["CBPointSymbols"]->SetDown(true);
    // This handler makes the palette the active tool itself, because CBPointSymbolsClick does not.
    // The erase and mode methods do so in their own bodies.
    FButtons["CBPointSymbols"]->OnClick = [this](TECCharButton&) {
        Guarded([this] {
            FHost.SetActiveTool(this);
            CBPointSymbolsClick();
            FocusScoreWindow();
        });
    };
    FButtons["CBEraseSymbols"]->OnClick = [this](TECCharButton&) {
        Guarded([this] {
            CBEraseSymbolsClick();
            FocusScoreWindow();
        });
    };
    FButtons["CBQuickSymbols"]->OnClick = [this](TECCharButton&) {
        Guarded([this] {
            CBQuickSymbolsClick();
            FocusScoreWindow();
        });
    };
    FButtons["CBMultiplySymbols"]->OnClick = [this](TECCharButton&) {
        Guarded([this] {
            CBMultiplySymbolsClick();
            FocusScoreWindow();
        });
    };

    SPSymbols = new TECScrollPanel(this);
    SPSymbols->setObjectName("SPSymbols");
    SPSymbols->SetBevelOuter(TPanelBevel::bvNone);
    SPSymbols->SetColor(0xF1EEEC);
    SPSymbols->SetStep(8);
    for (const TQVSymbolButton& symbol : Table) {
        // The separator belongs to the fixed corner with Point and Erase, not to the scrolling
        // area, hence its other parent and group.
        const bool separator = std::string(symbol.Name) == "CBBlockSeparator";
        TECCharButton* button = MakeButton(separator ? PButtons : SPSymbols, symbol.Name, symbol.Hint, separator ? 2 : 1);
        button->SetCustomDraw(true);
        // The address of the table row, not of a loop copy, so it stays valid for as long as the
        // button exists.
        const TQVSymbolButton* s = &symbol;
        button->OnDrawCharButton = [this, s](TECCharButton& b, TQVCanvas& canvas, const QRect& r) {
            DrawFace(b, *s, canvas, r);
        };
        // The handler gets the button and finds the row by object name, so that name must match
        // the table.
        button->OnClick = [this](TECCharButton& b) { Guarded([this, &b] { SymbolClick(b); }); };
        if (symbol.KeyOnly) button->hide();
    }
    // These two get 10 pixels more for a drop part that opens their settings dialog; a click on
    // the face chooses the symbol as usual.
    for (const char* name : {"CBMeasureNumber", "CBRehearsal"}) {
        TECCharButton* button = FButtons[name];
        button->resize(ButtonWidth + 10, ButtonHeight);
        button->SetDropWidth(10);
        button->OnButtonClick = [this, name](TECCharButton&) { Guarded([this, name] { DropClick(name); }); };
    }
    // Expanders are kept in FExpanders by group and not in FButtons, so loops over the symbols do
    // not touch them. Button searches both maps.
    for (const TExpander& e : Expanders) {
        auto* button = new TECCharButton(SPSymbols);
        button->setObjectName(e.Name);
        button->setToolTip(e.Hint);
        button->SetFlat(true);
        button->SetDropWidth(ExpanderThickness);
        const G group = e.Group;
        button->OnClick = [this, group](TECCharButton&) { Guarded([this, group] { ExpanderClick(group); }); };
        // The drop part covers the whole expander, so both click handlers have to do the same.
        button->OnButtonClick = button->OnClick;
        FExpanders[group] = button;
    }
    // The fermata expander is never clicked open while hidden, and ArrangeButtons leaves just its
    // place in the row.
    FExpanders[G::Fermatas]->hide();

    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    for (const char* name : {"CBAttach", "CBRotate"}) {
        auto* button = new TECCharButton(PRotate);
        button->setObjectName(name);
        button->setToolTip(std::string(name) == "CBAttach" ? "Attach" : "Rotate");
        button->SetFlat(true);
        button->resize(16, 16);
        button->SetCustomDraw(true);
        const bool attach = std::string(name) == "CBAttach";
        button->OnDrawCharButton = [attach](TECCharButton&, TQVCanvas& canvas, const QRect& r) {
            canvas.SetPen(clBlack, 1);
            if (attach) {
                canvas.Rectangle(r.left() + 3, r.top() + 3, r.right() - 3, r.bottom() - 3);
                canvas.Line(r.left() + 3, r.top() + 5, r.right() - 3, r.top() + 5);
            } else {
                canvas.Arc(r.left() + 3, r.top() + 3, r.right() - 3, r.bottom() - 3, r.right() - 3, r.top() + 3,
                           r.left() + 3, r.top() + 3);
                canvas.Line(r.right() - 4, r.top() + 3, r.right() - 4, r.top() + 7);
            }
        };
        button->OnClick = [this, attach](TECCharButton&) { Guarded([this, attach] { attach ? Attach() : Rotate(); }); };
        FButtons[name] = button;
    }
}

TQVSettingsStore* TFSymbols::Store() const { return FHost.SettingsStore(); }

// Without a store the change holds for this session only. ReadSettings and LoadInputMode also cope
// with a null store by using defaults.
void TFSymbols::WriteInt(const char* section, const char* name, int value) {
    if (TQVSettingsStore* store = Store()) store->WriteRegInteger(section, name, value);
}

void TFSymbols::WriteBool(const char* section, const char* name, bool value) {
    if (TQVSettingsStore* store = Store()) store->WriteRegBool(section, name, value);
}

// The visible one of the two mode buttons tells the mode in force. A stored 1, also the default,
// shows CBQuickSymbols and so means quick input; 0 shows CBMultiplySymbols.
void TFSymbols::LoadInputMode() {
    const TQVSettingsStore* store = Store();
    const int regime = store ? ReadRangedInteger(*store, Section, "SymbolsRegime", 0, 1, 1) : 1;
    FButtons["CBQuickSymbols"]->setVisible(regime == 1);
    FButtons["CBMultiplySymbols"]->setVisible(regime != 1);
}

// Runs once, from the constructor. Numbers that end up in packed flag bytes are read through a
// range check, because an oversized value would disturb the neighbouring bits. Without a store the
// members keep their initial values.
void TFSymbols::ReadSettings() {
    const TQVSettingsStore* store = Store();
    if (!store) return;
    auto ranged = [&](const char* section, const char* name, int low, int high, int fallback) {
        return ReadRangedInteger(*store, section, name, low, high, fallback);
    };
    FButtonAlign = ranged(FormSection, "ButtonAlign", 0, 1, 0);
    // The stored flag says collapsed, so it is inverted here, matching the inverted write in
    // ExpanderClick. With nothing stored the dynamics start open.
    FExpanded[static_cast<size_t>(G::Dynamics)] = !store->ReadRegBool(FormSection, "ExDinamics", false);
    FExpanded[static_cast<size_t>(G::Arpeggios)] = true;
    FExpanded[static_cast<size_t>(G::Trills)] = true;
    FRehearsalMarkNumeration = ranged(Section, "RehearsalMarkNumeration", 0, 1, 0);
    FRehearsalMarkKind = ranged(Section, "RehearsalMarkKind", 0, 1, 0);
    FRehearsalMarkBorderKind = ranged(Section, "RehearsalMarkBorderKind", 0, 2, 1);
    // Two bits: a wider value would spill into the border kind.
    FRehearsalMarkBorderWidth = ranged(Section, "RehearsalMarkBorderWidth", 0, 3, 1);
    FRehearsalMarkNumber = ranged(Section, "RehearsalMarkNumber", 0, 0xFFFF, 1);
    FNumberStyle = ranged(Section, "NumberStyle", 0, 4, 1);
    FNumberBorder = ranged(Section, "NumberBorder", 0, 2, 0);
    FNumberGroup = store->ReadRegBool(Section, "NumberGroup", false);
    FBracketHooks = ranged(Section, "BracketStyle", 0, 3, 0);
    FLevel = store->ReadRegInteger(Section, "Level", -140);
}

// Wraps the work of the click handlers. An exception must not travel back into Qt's event
// handling, so it ends here in a message box. Steps after the throw are skipped, including handing
// the focus back to the score.
void TFSymbols::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        ShowMessageBlock("Symbols", error.what(), 0, mbOk);
    }
}

// --- the buttons ---------------------------------------------------------------------------

TECCharButton* TFSymbols::Button(const std::string& name) const {
    // Symbols and tools are found in the map; expanders are compared by object name. Null means
    // that no such button exists.
    auto found = FButtons.find(name);
    if (found != FButtons.end()) return found->second;
    for (const auto& [group, button] : FExpanders)
        if (button->objectName().toStdString() == name) return button;
    return nullptr;
}

bool TFSymbols::IsDown(const std::string& name) const {
    const TECCharButton* button = Button(name);
    return button && button->Down();
}

// Asks isHidden and not isVisible: a child of a palette that is itself not on screen is invisible
// but not hidden, and the answer should describe the button alone.
bool TFSymbols::Shown(const std::string& name) const {
    const TECCharButton* button = Button(name);
    return button && !button->isHidden();
}

// The first pressed row in table order, or an empty string. ReleaseSymbols keeps the choice down
// to one, so the order matters little in normal use.
std::string TFSymbols::DownSymbol() const {
    for (const TQVSymbolButton& symbol : Table)
        if (IsDown(symbol.Name)) return symbol.Name;
    return {};
}

// Lifts the symbol buttons except the given one; null lifts them all. Point and Erase are left to
// the caller.
void TFSymbols::ReleaseSymbols(TECCharButton* except, int mode) {
    for (const TQVSymbolButton& symbol : Table) {
        TECCharButton* button = FButtons[symbol.Name];
        if (button == except) continue;
        if (button->Down()) button->SetDown(false);
    }
    TECCharButton* separator = FButtons["CBBlockSeparator"];
    // The separator shares its group with Point and Erase, which the callers have just changed, so
    // its pressed state is set once more.
    if (mode == 1 && separator == except) separator->SetDown(true);
}

void TFSymbols::PressPoint() {
    TECCharButton* point = FButtons["CBPointSymbols"];
    if (!point->Down()) point->SetDown(true);
}

// --- point, erase, input mode --------------------------------------------------------------------

void TFSymbols::CBPointSymbolsClick() {
    // The common way back to no symbol. The order matters: RefreshTool works out the tool from the
    // pressed buttons, so they must be in their final state before it runs.
    PressPoint();
    ReleaseSymbols(nullptr, 0);
    RefreshTool();
}

// Pressing Erase and lifting the symbols comes before RefreshTool, which then installs the erase
// cursor. A second click while Erase is down keeps it down; Point or a symbol ends erasing.
void TFSymbols::CBEraseSymbolsClick() {
    FHost.SetActiveTool(this);
    TECCharButton* erase = FButtons["CBEraseSymbols"];
    if (!erase->Down()) erase->SetDown(true);
    ReleaseSymbols(nullptr, 0);
    RefreshTool();
}

// A click on the shown button changes to the other mode. Here multiple input ends: the quick
// button appears, 1 is stored, and a symbol chosen for repeated placing is dropped.
void TFSymbols::CBMultiplySymbolsClick() {
    FHost.SetActiveTool(this);
    FButtons["CBMultiplySymbols"]->hide();
    FButtons["CBQuickSymbols"]->show();
    WriteInt(Section, "SymbolsRegime", 1);
    PressPoint();
    CBPointSymbolsClick();
    RefreshTool();
}

// The opposite switch, from quick to multiple input, stored as 0. From now on a chosen symbol
// stays pressed and is placed by the mouse until it is released.
void TFSymbols::CBQuickSymbolsClick() {
    CBPointSymbolsClick();
    FHost.SetActiveTool(this);
    FButtons["CBQuickSymbols"]->hide();
    FButtons["CBMultiplySymbols"]->show();
    WriteInt(Section, "SymbolsRegime", 0);
    RefreshTool();
}

// Goes to multiple input without writing SymbolsRegime, so the stored mode is unchanged and
// returns when the palette is built again.
void TFSymbols::ResetInputMode() {
    FButtons["CBMultiplySymbols"]->show();
    FButtons["CBQuickSymbols"]->hide();
    PressPoint();
    CBPointSymbolsClick();
}

// Visibility is the sole record of the mode, so hiding or showing CBQuickSymbols elsewhere would
// change how clicks behave.
bool TFSymbols::Quick() { return !FButtons["CBQuickSymbols"]->isHidden(); }

// --- choosing a symbol -------------------------------------------------------------------------

void TFSymbols::SymbolClick(TECCharButton& button) {
    const TQVSymbolButton* symbol = FindSymbolButton(button.objectName().toStdString());
    if (!symbol) return;
    FHost.SetActiveTool(this);
    // In quick mode the symbol goes in at the cursor right away and the palette returns to Point.
    // The button has to be down during the insertion, because GetPlacementOffset and
    // InitSymbolItem find the symbol by its pressed button.
    if (Quick()) {
        if (!button.Down()) button.SetDown(true);
        QuickInsert(button, *symbol);
        PressPoint();
        CBPointSymbolsClick();
        FocusScoreWindow();
        return;
    }
    // In multiple mode the button acts as a toggle: pressed, it becomes the mouse tool; clicked
    // again, it lifts and Point takes over.
    if (button.Down()) {
        // Erase must be up before SelectTool runs, since SelectTool tests it before it looks for a
        // symbol.
        FButtons["CBPointSymbols"]->SetDown(false);
        FButtons["CBEraseSymbols"]->SetDown(false);
        ReleaseSymbols(&button, 1);
        SelectTool();
    } else {
        PressPoint();
        CBPointSymbolsClick();
    }
    RefreshTool();
    FocusScoreWindow();
}

// Gives the keyboard back to the score after a mouse click on the palette. Without an editor or a
// visible window the focus stays where it is.
void TFSymbols::FocusScoreWindow() {
    if (TFFileEditor* editor = FHost.ActiveEditor())
        if (TQVWindow* window = editor->GetActiveWindow(); window && window->isVisible())
            window->setFocus(Qt::OtherFocusReason);
}

// The route by name, without a click. It differs from SymbolClick in two ways: the button is
// pressed, not toggled, so choosing the same symbol twice keeps it, and the focus is not moved.
// Unknown names are ignored.
void TFSymbols::PressAndSelect(const std::string& name) {
    TECCharButton* button = Button(name);
    const TQVSymbolButton* symbol = FindSymbolButton(name);
    if (!button || !symbol) return;
    button->SetDown(true);
    FHost.SetActiveTool(this);
    if (Quick()) {
        // Keys place every symbol as the measure-number family does.
        TQVSymbolButton plain = *symbol;
        plain.Ornament = false;
        QuickInsert(*button, plain);
        PressPoint();
        CBPointSymbolsClick();
        return;
    }
    FButtons["CBPointSymbols"]->SetDown(false);
    FButtons["CBEraseSymbols"]->SetDown(false);
    ReleaseSymbols(button, 1);
    SelectTool();
    RefreshTool();
}

// Puts one symbol into the score, either on the selected items or at the cursor. If the selection
// holds items of type 20, the symbol is applied to them by name and its button lifts; otherwise
// the offsets on the window are set and InsertAtCursor does the work. The window's mouse offsets
// are overwritten because the insertion uses them as the position.
void TFSymbols::QuickInsert(TECCharButton& button, const TQVSymbolButton& symbol) {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    // Without a document and its window there is nowhere to insert.
    if (!window) return;
    const std::string name = symbol.Name;
    const bool notesSelected = window->SelectionHasType(20, 0);
    // Ornaments get zero offsets at the cursor, so no placement setting applies to them. With a
    // fitting selection the method ends here whatever ApplyToSelection returns.
    if (symbol.Ornament) {
        if (notesSelected) {
            editor->ApplyToSelection(name);
            button.SetDown(false);
            return;
        }
        window->FMouseSystemRowY = window->FMousePartRowY = window->FMouseStaffRowY = 0;
        window->FMouseOffsetX = window->FMouseColumnOffsetX = window->FMouseEndOffsetX = 0;
        editor->InsertAtCursor(false, false, true, false);
        return;
    }
    const auto [x, y] = GetPlacementOffset();
    // The height goes to all three row offsets before the selection is tried, the horizontal
    // offset only before an insertion at the cursor. Values are rounded to the nearest integer,
    // halves away from zero.
    window->FMouseSystemRowY = window->FMousePartRowY = window->FMouseStaffRowY = static_cast<int32_t>(std::lround(y));
    // If the selection takes nothing, the symbol is inserted at the cursor instead.
    if (notesSelected && editor->ApplyToSelection(name)) {
        button.SetDown(false);
        return;
    }
    window->FMouseColumnOffsetX = 0;
    window->FMouseOffsetX = static_cast<int32_t>(std::lround(x));
    window->FMouseEndOffsetX = 0;
    editor->InsertAtCursor(false, false, true, false);
}

// Where a symbol goes relative to its place, x then y. The user's setting for the symbol's family
// is used if the coordination style is on, a symbol is pressed and its row names an offset
// setting. In the other cases x is 0 and y the window's insert level, or 0 without a window.
std::pair<float, float> TFSymbols::GetPlacementOffset() {
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    const std::pair<float, float> fallback{0.0f, window ? static_cast<float>(window->FInsertLevel) : 0.0f};
    if (!ProgramSettingOn(FHost, &TQVSettingsValues::UseCoordinationStyle, true)) return fallback;
    // Depends on the pressed button, so a caller has to ask before the palette goes back to Point.
    const TQVSymbolButton* symbol = FindSymbolButton(DownSymbol());
    if (!symbol || !symbol->Offsets) return fallback;
    const TFPoint offset = PositionSetting(FHost, symbol->Offsets);
    return {offset.X, offset.Y};
}

// --- the tool --------------------------------------------------------------------------------

void TFSymbols::SelectTool() {
    // Picks the tool from the pressed buttons in a fixed order: Erase, then a symbol, then the
    // plain cursor.
    if (IsDown("CBEraseSymbols")) {
        FHost.SetInsertCursor("ERASE");
        return;
    }
    if (const TQVSymbolButton* symbol = FindSymbolButton(DownSymbol())) {
        // The callback looks up the pressed button when it runs, so it needs no copy of the row,
        // but the button must still be down at that moment.
        FHost.SetInsertPrototype(symbol->Kind, [this](TQVItem* item) { InitSymbolItem(item); }, true);
        return;
    }
    FHost.SetInsertCursor("");
}

// Gives a new item the details of the pressed button. Kind and pressed state must both match,
// since a kind alone is ambiguous: with CBMezzoForte down, an item of kind 110 gets the value 5.
// An item that fits no pressed button is left as it came.
void TFSymbols::InitSymbolItem(TQVItem* item) {
    if (!item) return;
    for (const TQVSymbolButton& symbol : Table) {
        if (symbol.Kind != item->ItemType() || !IsDown(symbol.Name)) continue;
        TQVRecord& data = item->Data();
        // Codes of -1 have no value to write; 0 is a real code and is written.
        if (symbol.Code >= 0) data.SetU8(MarkRec::Value, static_cast<uint8_t>(symbol.Code));
        switch (symbol.Kind) {
        case 27: data.SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(MeasureNumberFlags())); break;
        case 28: data.SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(RehearsalMarkFlags())); break;
        // The row's code is -1, so the value byte comes from the stored Fret here. The range 0 to
        // 255 fits the single byte each field has. Without a store the values are 1, 19 and 2.
        case 170: {
            const TQVSettingsStore* store = Store();
            auto read = [&](const char* name, int fallback) {
                return store ? ReadRangedInteger(*store, "FBarreProperties", name, 0, 255, fallback) : fallback;
            };
            data.SetU8(MarkRec::Value, static_cast<uint8_t>(read("Fret", 1)));
            data.SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(read("Style", 19)));
            data.SetU8(MarkRec::LineStyle, static_cast<uint8_t>(read("LineStyle", 2)));
            break;
        }
        default: break;
        }
        return;
    }
}

// 0 means that the mouse has no place to aim for: with Point or Erase down, and in quick mode,
// where symbols go to the cursor. Otherwise the row decides, so CBSegno gives 11 and CBDaCapo 12.
uint8_t TFSymbols::TargetOf() const {
    if (IsDown("CBPointSymbols") || IsDown("CBEraseSymbols") || !FButtons.at("CBQuickSymbols")->isHidden())
        return 0;
    const TQVSymbolButton* symbol = FindSymbolButton(DownSymbol());
    return symbol ? symbol->Target : 0;
}

// Brings the cursor, the score windows and the insert level in line with the pressed buttons. Code
// that presses or lifts buttons directly has to call it last, or the windows keep the previous
// target. Without an active editor just the tool and the level are set.
void TFSymbols::RefreshTool() {
    if (!FReady) return;
    SelectTool();
    if (TFFileEditor* editor = FHost.ActiveEditor()) {
        const uint8_t target = TargetOf();
        if (editor->QVScore) {
            // A score can be open in several windows, and they must agree on the target. Windows
            // of another type are skipped.
            for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i) {
                auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i));
                if (!window) continue;
                window->SetToolTarget(target);
                window->FNoteTool = false;
            }
        }
        editor->SetPlaybackLaneDuration(0);
    }
    FHost.ApplyInsertLevel();
}

// Packs the settings into one byte: style 0 to 3 in the low bits, the border from bit 4, and 0x40
// for style 4 or grouping. Border 1 with style 2 gives 16 + 2 = 18; border 1 with style 4 gives 16
// + 64 = 80, with the low bits left at 0.
int TFSymbols::MeasureNumberFlags() {
    int flags = FNumberBorder << 4;
    if (FNumberStyle >= 0 && FNumberStyle <= 3) flags += FNumberStyle;
    if (FNumberStyle > 3 || FNumberGroup) flags += 0x40;
    return flags;
}

// Width takes bits 0 and 1, the border bits 2 and 3, the kind bit 6. The defaults, kind 0 with
// border 1 and width 1, give 5; kind 1 with border 2 and width 3 gives 64 + 8 + 3 = 75. The ranges
// in ReadSettings keep the fields from overlapping.
int TFSymbols::RehearsalMarkFlags() const {
    return (FRehearsalMarkKind << 6) | (FRehearsalMarkBorderKind << 2) | FRehearsalMarkBorderWidth;
}

// Returns early for an unchanged level, which spares the store a write on repeated calls.
void TFSymbols::SetLevel(int level) {
    if (level == FLevel) return;
    FLevel = level;
    WriteInt(Section, "Level", level);
}

// --- the settings dialogs ----------------------------------------------------------------------

void TFSymbols::DropClick(const std::string& name) {
    if (name == "CBMeasureNumber") {
        FHost.SetActiveTool(this);
        // Made on first use and kept, so a later opening reuses the same dialog and fills it
        // again.
        if (!FNumberDialog) FNumberDialog = new TFNumber(this, Store());
        TFNumber& dialog = *FNumberDialog;
        // Marks the following calls as filling in, not as choices of the user; it must be false
        // again before the dialog is shown.
        dialog.Filling = true;
        dialog.SetPlacement(FNumberStyle);
        dialog.SetBorder(FNumberBorder);
        dialog.SetGroup(FNumberGroup);
        dialog.Filling = false;
        dialog.OnSettingChange = [this](QWidget*) {
            if (FNumberDialog) NumberSettingsChanged(*FNumberDialog);
        };
        dialog.ShowAt(Button(name));
        return;
    }
    if (name == "CBRehearsal") {
        FHost.SetActiveTool(this);
        if (!FRehearsalDialog) FRehearsalDialog = new TFRehearsalMark(this, Store());
        TFRehearsalMark& dialog = *FRehearsalDialog;
        dialog.Filling = true;
        dialog.SetNumeration(FRehearsalMarkNumeration);
        dialog.SetKind(FRehearsalMarkKind);
        dialog.SetBorder(FRehearsalMarkBorderKind);
        dialog.SetBorderWidth(FRehearsalMarkBorderWidth);
        dialog.Filling = false;
        dialog.OnSettingChange = [this](QWidget*) {
            if (FRehearsalDialog) RehearsalSettingsChanged(*FRehearsalDialog);
        };
        dialog.ShowAt(Button(name));
        return;
    }
    // Drop parts without a dialog here are left to the owner, if it has set a handler.
    if (OnOpenChooser) OnOpenChooser(*this, name);
}

// Takes over the dialog's three values and stores them. New measure numbers pick them up through
// MeasureNumberFlags. The button's face is a fixed text, so it needs no repaint.
void TFSymbols::NumberSettingsChanged(TFNumber& dialog) {
    FNumberStyle = dialog.GetPlacement();
    FNumberBorder = dialog.GetBorder();
    FNumberGroup = dialog.GetGroup();
    WriteInt(Section, "NumberStyle", FNumberStyle);
    WriteInt(Section, "NumberBorder", FNumberBorder);
    WriteBool(Section, "NumberGroup", FNumberGroup);
}

void TFSymbols::RehearsalSettingsChanged(TFRehearsalMark& dialog) {
    FRehearsalMarkNumeration = dialog.GetNumeration();
    FRehearsalMarkKind = dialog.GetKind();
    FRehearsalMarkBorderKind = dialog.GetBorder();
    FRehearsalMarkBorderWidth = dialog.GetBorderWidth();
    // This face shows the kind and the border, so it has to be painted again.
    FButtons["CBRehearsal"]->update();
    WriteInt(Section, "RehearsalMarkNumeration", FRehearsalMarkNumeration);
    WriteInt(Section, "RehearsalMarkKind", FRehearsalMarkKind);
    WriteInt(Section, "RehearsalMarkBorderKind", FRehearsalMarkBorderKind);
    WriteInt(Section, "RehearsalMarkBorderWidth", FRehearsalMarkBorderWidth);
    WriteInt(Section, "RehearsalMarkNumber", FRehearsalMarkNumber);
}

// --- the expanders ----------------------------------------------------------------------------

bool TFSymbols::Expanded(TQVSymbolGroup group) const { return FExpanded[static_cast<size_t>(group)]; }

// Opens or closes a group and keeps the scroll position, so the clicked expander does not jump
// away. The reference makes the write at the end see the new state, which is stored inverted: true
// for collapsed.
void TFSymbols::ExpanderClick(TQVSymbolGroup group) {
    bool& expanded = FExpanded[static_cast<size_t>(group)];
    if (expanded) {
        expanded = false;
        UpdateArrows();
        ArrangeButtons(false);
        // The pressed symbol may be in the group now hidden. Going back to Point avoids a tool
        // whose button cannot be seen.
        PressPoint();
        CBPointSymbolsClick();
    } else {
        expanded = true;
        UpdateArrows();
        ArrangeButtons(false);
    }
    WriteBool(FormSection, ExpanderOf(group).Setting, !expanded);
}

void TFSymbols::UpdateArrows() {
    for (const auto& [group, button] : FExpanders) {
        const bool expanded = Expanded(group);
        if (FButtonAlign == 1)
            button->SetArrowStyle(expanded ? TECArrowStyle::asUp : TECArrowStyle::asDown);
        else
            button->SetArrowStyle(expanded ? TECArrowStyle::asLeft : TECArrowStyle::asRight);
    }
}

// --- the arrangement -------------------------------------------------------------------------

bool TFSymbols::Vertical() const {
    // Attached, the host's tool orientation decides; floating, any ButtonAlign other than 0 means
    // vertical.
    return FHost.IsSymbolsAttached() ? FHost.IsToolsVertical() : FButtonAlign != 0;
}

// Lays out the fixed corner, then walks the cells along one axis with a running position, and ends
// with the preferred size. Visibility is settled before the walk, since hidden pairs take no room.
// Only the size along the walk is worked out; the other stays at 64.
void TFSymbols::ArrangeButtons(bool resetScroll) {
    FPreferredWidth = 64;
    FPreferredHeight = 64;
    const bool attached = FHost.IsSymbolsAttached();
    // No caption buttons of a form skin here: Attach is the palette's own.
    FButtons["CBAttach"]->setVisible(!attached);
    PRotate->setVisible(!attached);
    const bool vertical = Vertical();
    UpdateArrows();

    // Point, the mode button, Erase and Separator.
    PButtons->setGeometry(0, 0, AreaLeft, AreaTop);
    // Point at (0, 0) and the separator at (25, 27) keep their corners; the mode button and Erase
    // trade places between the two arrangements. Both mode buttons get the same spot, as one of
    // them is hidden.
    const int step = ButtonWidth + Gap, rowStep = ButtonHeight + Gap;
    FButtons["CBPointSymbols"]->move(0, 0);
    FButtons["CBQuickSymbols"]->move(vertical ? step : 0, vertical ? 0 : rowStep);
    FButtons["CBMultiplySymbols"]->move(vertical ? step : 0, vertical ? 0 : rowStep);
    FButtons["CBEraseSymbols"]->move(vertical ? 0 : step, vertical ? rowStep : 0);
    FButtons["CBBlockSeparator"]->move(step, rowStep);

    // Children of the scroll panel are placed relative to its visible part, so the current scroll
    // offsets are subtracted from each position. After a reset they are 0.
    int dx = 0, dy = 0;
    if (resetScroll)
        SPSymbols->ResetOffsets();
    else {
        dx = SPSymbols->HorzOffset();
        dy = SPSymbols->VertOffset();
    }
    // Every member of a collapsed group is hidden; the others are shown.
    for (const TQVSymbolButton& symbol : Table) {
        // Key-only buttons must stay hidden, and the separator is outside the scroll area.
        if (symbol.KeyOnly || std::string(symbol.Name) == "CBBlockSeparator") continue;
        FButtons[symbol.Name]->setVisible(symbol.Group == G::None || Expanded(symbol.Group));
    }
    int position = 0;
    for (const TCell& cell : vertical ? VerticalCells() : HorizontalCells()) {
        // A hidden expander still takes up its 12 + 1 pixels, like a reserved place.
        if (cell.Place || (cell.Expander != G::None && FExpanders[cell.Expander]->isHidden())) {
            position += ExpanderThickness + Gap;
            continue;
        }
        if (cell.Expander != G::None) {
            TECCharButton* expander = FExpanders[cell.Expander];
            if (vertical)
                expander->setGeometry(-dx, position - dy, 2 * ButtonWidth + Gap, ExpanderThickness);
            else
                expander->setGeometry(position - dx, -dy, ExpanderThickness, 2 * ButtonHeight + Gap);
            expander->SetDropWidth(vertical ? 2 * ButtonWidth + Gap : ExpanderThickness);
            position += ExpanderThickness + Gap;
            continue;
        }
        TECCharButton* first = cell.First ? FButtons[cell.First] : nullptr;
        TECCharButton* second = cell.Second ? FButtons[cell.Second] : nullptr;
        // A pair with a hidden button is left out without moving the position, so the following
        // cells close up.
        if ((first && first->isHidden()) || (second && second->isHidden())) continue;
        // The wider button sets the column width: the first horizontal cell, with buttons of 34
        // pixels, moves the position to 35, and the next, 24 wide, to 60.
        int extent = ButtonWidth;
        for (TECCharButton* b : {first, second})
            if (b) extent = std::max(extent, vertical ? b->height() : b->width());
        if (vertical) {
            if (first) first->move(-dx, position - dy);
            if (second) second->move(step - dx, position - dy);
            position += ButtonHeight + Gap;
        } else {
            if (first) first->move(position - dx, -dy);
            if (second) second->move(position - dx, rowStep - dy);
            position += extent + Gap;
        }
    }
    if (vertical)
        FPreferredHeight = position + AreaTop + 25;
    else
        FPreferredWidth = position + AreaLeft + 9;
    // The scroll panel needs its new size before its scroll buttons are updated, and OnArranged
    // comes last so that the listener finds the preferred size ready.
    FitClient();
    SPSymbols->UpdateButtons();
    if (OnArranged) OnArranged();
}

// Gives the scroll panel the space left beside or below the fixed corner, less the margin when
// attached. The limit of 0 keeps a very small palette from producing a negative size. It moves no
// symbol buttons, so it is cheap enough for each resize.
void TFSymbols::FitClient() {
    const bool vertical = Vertical();
    const int margin = FHost.IsSymbolsAttached() ? FHost.GetPaletteMargin() : 0;
    if (vertical)
        SPSymbols->setGeometry(0, AreaTop, width(), std::max(0, height() - AreaTop - margin));
    else
        SPSymbols->setGeometry(AreaLeft, 0, std::max(0, width() - AreaLeft - margin), height());
    PlaceRotatePanel(*this, *PRotate, *FButtons["CBAttach"], *FButtons["CBRotate"], FButtonAlign);
}

void TFSymbols::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitClient();
}

// For a floating palette only, as an attached one follows the host. The scroll offsets are reset
// because they belong to the former direction.
void TFSymbols::Rotate() {
    if (FHost.IsSymbolsAttached()) return;
    FButtonAlign = FButtonAlign == 0 ? 1 : 0;
    ArrangeButtons(true);
    WriteInt(FormSection, "ButtonAlign", FButtonAlign);
}

void TFSymbols::Attach() { FHost.SetSymbolsAttached(true); }

// --- what the document forms read ---------------------------------------------------------------

int TFSymbols::Value(const std::string& name) {
    if (name == "RehearsalMarkNumeration") return FRehearsalMarkNumeration;
    if (name == "RehearsalMarkKind") return FRehearsalMarkKind;
    if (name == "RehearsalMarkNumber") return FRehearsalMarkNumber;
    if (name == "RehearsalMarkBorderKind") return FRehearsalMarkBorderKind;
    if (name == "RehearsalMarkBorderWidth") return FRehearsalMarkBorderWidth;
    if (name == "BracketStyle") return FBracketHooks;
    if (name == "Level") return FLevel;
    if (name == "PlacementOffsetX") return static_cast<int>(std::lround(GetPlacementOffset().first));
    if (name == "PlacementOffsetY") return static_cast<int>(std::lround(GetPlacementOffset().second));
    return 0;
}

// Two of the values can be set from outside; other names are ignored. The rehearsal number is kept
// in the 16-bit range, so 70000 becomes 65535, matching the range in ReadSettings.
void TFSymbols::SetValue(const std::string& name, int value) {
    if (name == "RehearsalMarkNumber") {
        FRehearsalMarkNumber = std::clamp(value, 0, 0xFFFF);
        WriteInt(Section, "RehearsalMarkNumber", FRehearsalMarkNumber);
    } else if (name == "Level") {
        SetLevel(value);
    }
}

void TFSymbols::Click(const std::string& name) {
    if (name == "CBPointSymbols") {
        PressPoint();
        CBPointSymbolsClick();
    } else if (name == "CBEraseSymbols") {
        CBEraseSymbolsClick();
    } else if (name == "CBQuickSymbols" || name == "CBMultiplySymbols") {
        // Only the button on show can be clicked, so asking for the hidden one changes nothing.
        // The two methods would otherwise switch a mode that is not in force.
        if (Shown(name)) name == "CBQuickSymbols" ? CBQuickSymbolsClick() : CBMultiplySymbolsClick();
    } else if (FindSymbolButton(name)) {
        PressAndSelect(name);
    }
}

// For drawn faces the caption is a drawing key such as "volta", so an empty string is returned, as
// for glyphs and unknown names.
std::string TFSymbols::Caption(const std::string& name) {
    const TQVSymbolButton* symbol = FindSymbolButton(name);
    return symbol && symbol->Face != F::Drawing && symbol->Face != F::Glyph ? symbol->Caption : std::string();
}

// --- the faces ------------------------------------------------------------------------------

void TFSymbols::DrawFace(TECCharButton& button, const TQVSymbolButton& symbol, TQVCanvas& canvas, const QRect& r) {
    // Paints one symbol button: the shadow pass if pressed, then the face in one of three ways, by
    // glyph, by text or by drawing. State is saved first and restored at the end, so fonts, pens
    // and antialiasing do not leak into what is painted next.
    const bool pressed = button.Down() || button.IsPressed();
    const int saved = canvas.Save();
    canvas.SetAntialias(true);
    for (int pass = pressed ? 0 : 1; pass < 2; ++pass) {
        const double d = pressed ? (pass == 0 ? 1 : -1) : 0;
        const TQVColor ink = pass == 0 ? clGray : clBlack;
        canvas.SetPen(ink, 1);
        canvas.SetBrush(ink);
        const double l = r.left() + d, t = r.top() + d, w = r.width(), h = r.height();
        const double cx = l + w / 2.0, cy = t + h / 2.0;
        switch (symbol.Face) {
        case F::Glyph: {
            // Glyphs that stand on their baseline go lower than those centred
            // on it.
            const bool standing = symbol.Glyph == 120 || symbol.Glyph == 121 || symbol.Glyph == 130 ||
                                  symbol.Glyph == 131 || symbol.Glyph == 101 || (symbol.Glyph >= 157 && symbol.Glyph <= 160);
            canvas.SetFont(FaceFont(MusicFontName, standing ? 11 : 12, ink));
            const double gw = canvas.GlyphWidthF(symbol.Glyph);
            canvas.DrawGlyph(cx - gw / 2.0, standing ? cy + 6 : cy, symbol.Glyph);
            break;
        }
        case F::Text:
        case F::Digit: {
            const bool dynamic = symbol.Kind == 110;
            const std::string text = symbol.Caption;
            // Longer texts get smaller type to fit 24 pixels: "pp" has size 10, "8va" 8 and "sffz"
            // 6.5. Dynamics add 2 and are set in an italic serif face, so "sffz" is drawn at 8.5.
            const double size = text.size() > 3 ? 6.5 : text.size() > 2 ? 8 : 10;
            canvas.SetBrush(ink, TQVBrushStyle::Clear);
            canvas.SetFont(FaceFont(dynamic ? "Times New Roman" : "Arial", dynamic ? size + 2 : size, ink,
                                   !dynamic, dynamic));
            canvas.TextOut(cx - canvas.TextWidthF(text) / 2.0, cy - canvas.TextHeight(text) / 2.0, text);
            break;
        }
        case F::Drawing: {
            // The caption selects the drawing, so it must match one of the names below exactly; an
            // unmatched name leaves the face empty.
            const std::string kind = symbol.Caption;
            canvas.SetBrush(ink, TQVBrushStyle::Clear);
            if (kind == "separator") {
                canvas.Line(cx - 5, cy + 2, cx + 1, cy - 6);
                canvas.Line(cx - 1, cy + 6, cx + 5, cy - 2);
            } else if (kind == "barline") {
                canvas.Line(cx, t + 5, cx, t + h - 5);
            } else if (kind == "rehearsal") {
                canvas.SetBrush(ink, TQVBrushStyle::Clear);
                canvas.SetFont(FaceFont("Arial", 9, ink, true));
                // The face follows the dialog's settings: a figure for kind 1, a letter otherwise,
                // in a square for border 1, an ellipse for 2 and no frame for 0.
                const std::string text = FRehearsalMarkKind == 1 ? "1" : "A";
                canvas.TextOut(cx - canvas.TextWidthF(text) / 2.0, cy - canvas.TextHeight(text) / 2.0, text);
                canvas.SetBrush(ink, TQVBrushStyle::Clear);
                if (FRehearsalMarkBorderKind == 1) canvas.Rectangle(cx - 7, cy - 7, cx + 7, cy + 7);
                if (FRehearsalMarkBorderKind == 2) canvas.Ellipse(cx - 8, cy - 8, cx + 8, cy + 8);
            } else if (kind == "volta") {
                canvas.Polyline({{l + 5, t + h - 6}, {l + 5, t + 6}, {l + w - 4, t + 6}});
                canvas.SetFont(FaceFont("Arial", 8, ink, true));
                canvas.TextOut(l + 7, t + 7, "1.");
            } else if (kind == "endpart") {
                canvas.Line(cx - 2, t + 5, cx - 2, t + h - 5);
                canvas.Line(cx + 2, t + 5, cx + 2, t + h - 5);
            } else if (kind == "begin" || kind == "end") {
                // The thick bar stands on the outer side: left of the thin one at the beginning,
                // right of it at the end. Its width of 3 is added when it is filled.
                const double thick = kind == "begin" ? cx - 3 : cx + 1;
                const double thin = kind == "begin" ? cx + 3 : cx - 3;
                canvas.SetBrush(ink);
                canvas.FillRect(thick, t + 5, thick + 3, t + h - 5);
                canvas.Line(thin, t + 5, thin, t + h - 5);
            } else if (kind == "repeatopen" || kind == "repeatclose") {
                const bool open = kind == "repeatopen";
                // The same idea with the dots on the inner side, so an open repeat reads thick,
                // thin, dots and a closed one dots, thin, thick.
                const double thick = open ? cx - 6 : cx + 3;
                const double thin = open ? cx - 1 : cx + 1;
                const double dots = open ? cx + 3 : cx - 4;
                canvas.SetBrush(ink);
                canvas.FillRect(thick, t + 5, thick + 3, t + h - 5);
                canvas.Line(thin, t + 5, thin, t + h - 5);
                canvas.FillEllipse(dots - 1.5, cy - 4.5, dots + 1.5, cy - 1.5);
                canvas.FillEllipse(dots - 1.5, cy + 1.5, dots + 1.5, cy + 4.5);
            } else if (kind == "crescendo") {
                canvas.Polyline({{l + w - 4, cy - 5}, {l + 4, cy}, {l + w - 4, cy + 5}});
            } else if (kind == "diminuendo") {
                // The mirror image of the crescendo above: the open end is on the left.
                canvas.Polyline({{l + 4, cy - 5}, {l + w - 4, cy}, {l + 4, cy + 5}});
            } else if (kind.rfind("arpeggio", 0) == 0) {
                // Matches captions that start with "arpeggio", so the three variants share the
                // wave and the last two add an arrowhead at the top or bottom.
                Wave(canvas, cx, t + 6, cx, t + h - 5, 2.5, 3);
                if (kind == "arpeggioup")
                    canvas.Polyline({{cx - 3, t + 8}, {cx, t + 4}, {cx + 3, t + 8}});
                if (kind == "arpeggiodown")
                    canvas.Polyline({{cx - 3, t + h - 7}, {cx, t + h - 3}, {cx + 3, t + h - 7}});
            } else if (kind == "vibrato" || kind == "widevibrato" || kind == "vibratobar") {
                const bool wide = kind == "widevibrato";
                Wave(canvas, l + 3, cy, l + w - 3, cy, wide ? 4 : 2.5, wide ? 4.5 : 3);
                if (kind == "vibratobar") canvas.Line(l + 3, cy - 7, l + 3, cy + 7);
            } else if (kind == "tophang" || kind == "bottomhang") {
                const double y0 = kind == "tophang" ? t + 7 : t + h - 7;
                const double y1 = kind == "tophang" ? t + h - 7 : t + 7;
                // The middle point lies at 20 percent of the height instead of half, which bends
                // the line into an arc.
                canvas.Curve({{l + 4, y0}, {cx, y0 + (y1 - y0) * 0.2}, {l + w - 4, y1}});
            } else if (kind == "bracketup" || kind == "bracketdown") {
                const bool up = kind == "bracketup";
                const double line = up ? cy - 4 : cy + 4, hook = up ? cy + 3 : cy - 3;
                canvas.Line(l + 4, line, l + w - 4, line);
                // Each set bit leaves out one hook, bit 0 the left and bit 1 the right: 0 draws
                // both, 1 the right one alone, 3 a bare line.
                if (!(FBracketHooks & 1)) canvas.Line(l + 4, line, l + 4, hook);
                if (!(FBracketHooks & 2)) canvas.Line(l + w - 4, line, l + w - 4, hook);
            }
            break;
        }
        }
    }
    canvas.Restore(saved);
}

} // namespace qv
