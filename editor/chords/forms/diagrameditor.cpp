/*
 * Draws a chord diagram and lets the mouse edit it. The state is one entry per string (note,
 * finger, fret), one barre flag per shown row and the start fret. A left press is converted from
 * client to diagram coordinates, changes that state, repaints the affected part and fires
 * OnChanged; the start-fret buttons act on release instead. Grid works the layout out afresh from
 * the widget's size, and hit testing and painting share it, so the two agree. Orientation is
 * handled mainly by ToClient and ToDiagram, which swap the axes.
 */
#include "editor/chords/forms/diagrameditor.h"

#include "controls/buttons/buttonlook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// With H = 20, K is (20 / 5) * 2 = 8, so a dot is 16 across and leaves 2 free on either side of
// its cell.
constexpr int H = TECFrameEditor::CellSize;
// Half the width of a dot or a mark across its string.
constexpr int K = (H / 5) * 2;
// The gap of the open and muted marks beyond the first fret line.
constexpr int NutGap = 16, NoNutGap = 12;
// The corner of the dots and the open mark.
constexpr double Corner = 5;

// Integer division rounding down (a pointer left of the grid gives a
// negative quotient).
int FloorDiv(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / b)); }

// The text a finger shows: its number, "T" for the thumb, nothing else.
QString FingerText(uint8_t finger) {
    if (finger == FrameFinger::Thumb) return QStringLiteral("T");
    if (finger >= 1 && finger < FrameFinger::Thumb) return QString::number(finger);
    // Open (0), NoNumber (6) and Muted (255) end here with an empty text, so a dot without a
    // number gets a blank finger button.
    return {};
}

// Rectangles in diagram coordinates, from their corners (right and bottom
// outside).
QRect DiagramBox(int u0, int v0, int u1, int v1) { return QRect(u0, v0, u1 - u0, v1 - v0); }

} // namespace

TECFrameEditor::TECFrameEditor(QWidget* parent) : QFrame(parent) {
    // Qt no longer erases the background with this attribute set, so paintEvent must fill the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    FStrings.resize(6);
    FFretFlags.assign(5, 0);
    EnsureTuning();
}

// --- properties -------------------------------------------------------------

void TECFrameEditor::SetStringCount(uint8_t value) {
    if (value == StringCount()) return;
    // Shrinking drops strings from the end. Added ones start open with note 0, and EnsureTuning
    // leaves them so while another string has a note.
    FStrings.resize(value);
    update();
    Changed();
}

void TECFrameEditor::SetFretCount(uint8_t value) {
    if (value == FFretCount) return;
    FFretCount = value;
    update();
    Changed();
}

void TECFrameEditor::SetUsedFretCount(uint8_t value) {
    if (value == UsedFretCount()) return;
    FFretFlags.resize(value, 0);
    update();
    Changed();
}

void TECFrameEditor::SetStartFret(uint8_t value) {
    if (value == FStartFret) return;
    FStartFret = value;
    update();
    Changed();
}

void TECFrameEditor::SetOrientation(TECFrameOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    update();
    Changed();
}

void TECFrameEditor::SetOrientationSetting(int value) {
    SetOrientation(value == 1 ? TECFrameOrientation::foLeft : TECFrameOrientation::foTop);
}

void TECFrameEditor::SetBorderSingle(bool value) {
    if (value == FBorderSingle) return;
    FBorderSingle = value;
    // The frame's width changes contentsRect, in which the grid is centred, so everything is
    // repainted. OnChanged is not fired, as the diagram itself stays the same.
    setFrameStyle(value ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    update();
}

void TECFrameEditor::SetColor(const QColor& value) {
    if (value == FColor) return;
    FColor = value;
    update();
}

TECFrameString TECFrameEditor::GetStringEntry(int index) const {
    if (FStrings.empty()) return {};
    if (index < 0 || index >= StringCount()) index = 0;
    return FStrings[static_cast<size_t>(index)];
}

void TECFrameEditor::SetStringEntry(int index, int32_t value) {
    if (index < 0 || index >= StringCount()) return;
    // Unlike the setters above, this has no test for an equal value, so storing the same entry
    // again still fires OnChanged. Bits 24-31 are dropped.
    FStrings[static_cast<size_t>(index)] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                            static_cast<uint8_t>(value >> 16)};
    update();
    Changed();
}

void TECFrameEditor::SetFinger(int stringIndex, uint8_t finger) {
    if (stringIndex < 0 || stringIndex >= StringCount()) return;
    // Open and muted strings have no dot to carry a finger.
    if (!Fretted(stringIndex)) return;
    TECFrameString& entry = FStrings[static_cast<size_t>(stringIndex)];
    if (entry.Finger == finger) return;
    entry.Finger = finger;
    // The whole body is repainted, not just this string, because DotEnd compares fingers between
    // strings: one new finger can lengthen or shorten another string's bar.
    if (HasGrid()) update(ToClient(DiagramBodyRect(Grid())));
    Changed();
}

uint8_t TECFrameEditor::GetFretFlag(int row) const {
    if (row < 0 || row >= UsedFretCount()) return 0;
    return FFretFlags[static_cast<size_t>(row)];
}

void TECFrameEditor::SetFretFlag(int row, uint8_t value) {
    if (row < 0 || row >= UsedFretCount()) return;
    FFretFlags[static_cast<size_t>(row)] = value;
    update();
    Changed();
}

void TECFrameEditor::EnsureTuning() {
    if (FStrings.empty()) return;
    // A single non-zero note counts as a tuning and leaves all notes untouched. Strings beyond the
    // sixth have no default and keep 0. OnChanged is not fired here.
    if (std::any_of(FStrings.begin(), FStrings.end(), [](const TECFrameString& s) { return s.Note != 0; }))
        return;
    for (size_t i = 0; i < FStrings.size() && i < DefaultFrameTuning.size(); ++i)
        FStrings[i].Note = DefaultFrameTuning[i];
    update();
}

// --- geometry ---------------------------------------------------------------

bool TECFrameEditor::HasGrid() const {
    // The other two orientations can be stored but have no layout: painting stops after the
    // background and frame, and presses are ignored. A true result also guarantees at least one
    // string, which the clamps to StringCount() - 1 rely on.
    return !FStrings.empty() &&
           (FOrientation == TECFrameOrientation::foTop || FOrientation == TECFrameOrientation::foLeft);
}

// Centres the grid in the contents area. With 251 by 181, six strings and five rows in a vertical
// diagram, U0 = (251 - 100) / 2 = 75 and V0 = (181 - 100) / 2 = 40, so U1 = 175 and V1 = 140. The
// sides can fall outside the area when the widget is too small.
TECFrameEditor::TGrid TECFrameEditor::Grid() const {
    const QRect client = contentsRect();
    const bool vertical = FOrientation != TECFrameOrientation::foLeft;
    const int extentU = vertical ? client.width() : client.height();
    const int extentV = vertical ? client.height() : client.width();
    TGrid g;
    g.U0 = (extentU - H * (StringCount() - 1)) / 2;
    g.V0 = (extentV - H * UsedFretCount()) / 2;
    g.U1 = g.U0 + H * (StringCount() - 1);
    g.V1 = g.V0 + H * UsedFretCount();
    return g;
}

QRect TECFrameEditor::GridRect() const {
    if (!HasGrid()) return {};
    const TGrid g = Grid();
    return ToClient(QRect(g.U0, g.V0, g.U1 - g.U0, g.V1 - g.V0));
}

// Swaps position and size together for foLeft, then adds the contents corner. ToDiagram must undo
// this exactly, in reverse order, or clicks would miss what is drawn.
QRect TECFrameEditor::ToClient(const QRect& r) const {
    const QPoint corner = contentsRect().topLeft();
    if (FOrientation == TECFrameOrientation::foLeft)
        return QRect(r.top(), r.left(), r.height(), r.width()).translated(corner);
    return r.translated(corner);
}

QPoint TECFrameEditor::ToClient(int u, int v) const {
    const QPoint corner = contentsRect().topLeft();
    return (FOrientation == TECFrameOrientation::foLeft ? QPoint(v, u) : QPoint(u, v)) + corner;
}

QPoint TECFrameEditor::ToDiagram(const QPoint& client) const {
    const QPoint p = client - contentsRect().topLeft();
    return FOrientation == TECFrameOrientation::foLeft ? QPoint(p.y(), p.x()) : p;
}

// For U0 = 75 and a centre of 90 the button spans u 45-61 and v 58-74, the label below it v 80-100
// and the raise button v 106-122, so the three never overlap. Both buttons end before U0 - H / 2 =
// 65, where mousePressEvent looks for them.
QRect TECFrameEditor::LowerButtonRect(const TGrid& g) const {
    return DiagramBox(g.U0 - H - 10, g.CentreV() - 32, g.U0 - H + 6, g.CentreV() - 16);
}

QRect TECFrameEditor::RaiseButtonRect(const TGrid& g) const {
    return DiagramBox(g.U0 - H - 10, g.CentreV() + 16, g.U0 - H + 6, g.CentreV() + 32);
}

QRect TECFrameEditor::CheckBoxRect(const TGrid& g, int row) const {
    return DiagramBox(g.U1 + H / 2 + 2, g.V0 + row * H + 2, g.U1 + H / 2 + H - 2, g.V0 + row * H + H - 2);
}

QRect TECFrameEditor::FingerRect(const TGrid& g, int s) const {
    const int u = g.U0 + s * H;
    return DiagramBox(u - 8, g.V1 + 2, u + 8, g.V1 + 18);
}

// Takes the full cell width, 20 against the 16 of the drawn button in FingerRect, so neighbouring
// areas touch without a gap.
QRect TECFrameEditor::FingerAreaRect(const TGrid& g, int s) const {
    const int u = g.U0 + s * H;
    return DiagramBox(u - H / 2, g.V1 + 2, u + H / 2, g.V1 + 18);
}

QRect TECFrameEditor::LabelRect(const TGrid& g) const {
    return DiagramBox(g.U0 - 2 * H - 4, g.CentreV() - H / 2, g.U0 - 4, g.CentreV() + H / 2);
}

// Reaches from the marks beyond the nut down to 2 * H below the start of the note names. A drawing
// moved outside this range would not be refreshed by the partial updates.
QRect TECFrameEditor::DiagramBodyRect(const TGrid& g) const {
    return DiagramBox(g.U0 - H / 2 - 2, g.V0 - NutGap - K - 2, g.U1 + H / 2 + 2, g.V1 + 20 + 2 * H);
}

QRect TECFrameEditor::GetFingerButtonRect(int stringIndex) const {
    if (!HasGrid()) return {};
    return ToClient(FingerAreaRect(Grid(), std::clamp(stringIndex, 0, StringCount() - 1)));
}

// Rows count from 1 here: row 1 gives V0 + 10, the middle of the first cell. Neither index is
// checked.
QPoint TECFrameEditor::GetFretPoint(int stringIndex, int row) const {
    if (!HasGrid()) return {};
    const TGrid g = Grid();
    return ToClient(g.U0 + stringIndex * H, g.V0 + row * H - H / 2);
}

// Asks whether the string has a fret at all, even one below the last shown row; Shown adds that
// limit. The caller must pass a valid index.
bool TECFrameEditor::Fretted(int s) const {
    const uint8_t fret = FStrings[static_cast<size_t>(s)].Fret;
    return fret != 0 && fret != FrameFinger::Muted;
}

bool TECFrameEditor::Shown(int s) const {
    return Fretted(s) && FStrings[static_cast<size_t>(s)].Fret <= UsedFretCount();
}

uint8_t TECFrameEditor::PitchClass(int s) const {
    const TECFrameString& e = FStrings[static_cast<size_t>(s)];
    // FStartFret counts from 0, so a dot in row 1 at start fret 0 is one semitone above the open
    // string. Note 40 in row 3 gives 43 % 12 = 7, and 45 % 12 = 9 with start fret 2. A muted
    // string must be filtered out first, or its 255 would enter the sum.
    const int key = e.Finger != FrameFinger::Open ? e.Note + e.Fret + FStartFret : e.Note;
    return static_cast<uint8_t>(key % 12);
}

// Without a barre flag on its row, a dot ends at its own string. With one, it stretches toward the
// last string in one of two ways: right across the grid, or to the last string that the same
// finger holds at this fret.
int TECFrameEditor::DotEnd(const TGrid& g, int s) const {
    const int count = StringCount();
    const TECFrameString& own = FStrings[static_cast<size_t>(s)];
    const int fret = own.Fret;
    int end = g.U0 + s * H;
    if (!GetFretFlag(fret - 1)) return end;
    // The finger of the last string at this fret, unless a lower fret or an
    // open string comes first (scanning back from the last string).
    int lastFinger = 0;
    // Muted strings and higher frets do not interrupt a bar, so they are skipped. With frets 1 3 3
    // 2 1 1 and finger 1 on each first-fret string, the last string yields finger 1 and the bar
    // from string 0 runs to U1.
    for (int t = count - 1; t >= 0; --t) {
        const int other = FStrings[static_cast<size_t>(t)].Fret;
        if (other == FrameFinger::Muted || other > fret) continue;
        if (other == fret) lastFinger = FStrings[static_cast<size_t>(t)].Finger;
        break;
    }
    if (own.Finger == lastFinger) return g.U1;
    // Reached when the bar cannot run to the edge. With frets 0 0 2 2 2 0 and finger 1 on strings
    // 2 to 4, the open last string leaves lastFinger at 0; from string 2 this loop moves the end
    // to string 4 and stops at the open string 5.
    for (int t = s + 1; t < count; ++t) {
        const TECFrameString& other = FStrings[static_cast<size_t>(t)];
        if (other.Fret == FrameFinger::Muted || other.Fret > fret) continue;
        if (other.Fret < fret) break;
        if (other.Finger == own.Finger) end = g.U0 + t * H;
    }
    return end;
}

// --- fingering --------------------------------------------------------------

void TECFrameEditor::AutoFinger(int changedFret) {
    std::vector<int> list;
    for (int s = 0; s < StringCount(); ++s) {
        if (!Fretted(s)) continue;
        const int fret = FStrings[static_cast<size_t>(s)].Fret;
        // Inserting before the first higher fret keeps the list sorted by fret, with equal frets
        // in string order. The grouping below needs equal frets to be adjacent.
        auto at = std::find_if(list.begin(), list.end(),
                               [&](int t) { return FStrings[static_cast<size_t>(t)].Fret > fret; });
        list.insert(at, s);
    }
    int distinct = 0, previous = -1;
    for (int s : list) {
        if (FStrings[static_cast<size_t>(s)].Fret != previous) ++distinct;
        previous = FStrings[static_cast<size_t>(s)].Fret;
    }
    if (distinct >= 5) {
        // Too many frets for the fingers: dots without numbers.
        for (int s : list) FStrings[static_cast<size_t>(s)].Finger = FrameFinger::NoNumber;
        return;
    }
    int counter = 0;
    previous = -1;
    for (int s : list) {
        TECFrameString& e = FStrings[static_cast<size_t>(s)];
        if (e.Fret != previous) {
            previous = e.Fret;
            ++counter;
            // A kept finger that is higher than its rank pushes the count up, so higher frets do
            // not reuse it. If fret 1 holds finger 2 and fret 3 changes, the counter goes 1, 2,
            // then 3, and fret 3 gets finger 3.
            if (e.Fret < changedFret && e.Finger < FrameFinger::Thumb && e.Finger > counter) counter = e.Finger;
        }
        if (e.Fret >= changedFret && e.Finger != counter) e.Finger = static_cast<uint8_t>(counter);
    }
}

// Runs for changes made by calls as well as by the mouse, so a host that fills the editor hears
// each step unless it attaches its handler afterwards.
void TECFrameEditor::Changed() { FireEvent(OnChanged, *this); }

// --- mouse ------------------------------------------------------------------

void TECFrameEditor::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !HasGrid()) return;
    setFocus(Qt::MouseFocusReason);
    const TGrid g = Grid();
    const QPoint p = ToDiagram(event->position().toPoint());
    const int u = p.x(), v = p.y();
    // Adding half a cell picks the nearest string: with U0 = 75, u from 65 to 84 gives string 0.
    // The clamp lets positions beside the grid pass, since the branches below sort those out.
    const int s = std::clamp(FloorDiv(u + H / 2 - g.U0, H), 0, StringCount() - 1);
    // This reference dies if a handler resizes FStrings. Each branch therefore fires its event
    // last and does not touch the entry afterwards.
    TECFrameString& entry = FStrings[static_cast<size_t>(s)];

    if (u < g.U0 - H / 2) {
        if (LowerButtonRect(g).contains(p)) FPressedElement = LowerButton;
        else if (RaiseButtonRect(g).contains(p)) FPressedElement = RaiseButton;
        else return;
        update(ToClient(FPressedElement == LowerButton ? LowerButtonRect(g) : RaiseButtonRect(g)));
    } else if (u > g.U1 + H / 2) {
        if (v < g.V0 || v >= g.V1) return;
        const int row = (v - g.V0) / H;
        uint8_t& flag = FFretFlags[static_cast<size_t>(row)];
        flag = flag == 0 ? 1 : 0;
        // Rows are stored from 1 because 0 means nothing pressed. These codes must stay below
        // FingerButtonBase for the release to tell them from finger buttons.
        FPressedElement = row + 1;
        update(ToClient(DiagramBox(g.U0 - H / 2, g.V0 + row * H, g.U1 + H / 2 + H, g.V0 + row * H + H)));
        Changed();
    } else if (v > g.V1) {
        FPressedElement = FingerButtonBase + s;
        update(ToClient(FingerRect(g, s)));
        // Fires for any press below the grid in this column, even on an open or muted string;
        // SetFinger is what ignores a choice for those.
        FireEvent(OnGetFinger, *this, static_cast<uint8_t>(s));
    } else if (v >= g.V0) {
        // A press exactly on the last line needs the limit: with V0 = 40 and five rows, v = 140
        // gives 100 / 20 + 1 = 6, which becomes 5.
        const int row = std::min((v - g.V0) / H + 1, static_cast<int>(UsedFretCount()));
        if (row == entry.Fret) {
            entry.Finger = entry.Fret = FrameFinger::Muted;
        } else {
            entry.Fret = static_cast<uint8_t>(row);
        }
        // The fret must be stored first, as AutoFinger reads it to give a new dot its finger.
        // After muting, the argument is 255, above every real fret, so no string is renumbered by
        // rank.
        AutoFinger(entry.Fret);
        update(ToClient(DiagramBodyRect(g)));
        Changed();
    } else {
        // Repeated presses above the grid switch between open and muted, and a fretted string
        // becomes open first. Muting an open string needs no AutoFinger, because open strings take
        // no part in the ranking.
        if (entry.Fret != 0) {
            entry.Finger = entry.Fret = FrameFinger::Open;
            AutoFinger(0);
        } else {
            entry.Finger = entry.Fret = FrameFinger::Muted;
        }
        update(ToClient(DiagramBodyRect(g)));
        Changed();
    }
}

void TECFrameEditor::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    const int pressed = FPressedElement;
    if (pressed <= 0) return;
    // Cleared before any event fires, so a handler that asks for PressedElement sees 0. The test
    // above also covers the initial -1.
    FPressedElement = 0;
    if (!HasGrid()) return;
    if (pressed == LowerButton || pressed == RaiseButton) {
        // The start fret stays within 0 to FFretCount - 1. With a fret count of 0 the upper bound
        // is -1, so the raise button does nothing.
        if (pressed == LowerButton && FStartFret > 0) {
            --FStartFret;
            Changed();
        } else if (pressed == RaiseButton && FStartFret < FFretCount - 1) {
            ++FStartFret;
            Changed();
        }
        // The label, the nut and the note names change with the start fret.
        update();
        return;
    }
    const TGrid g = Grid();
    if (pressed < FingerButtonBase) {
        update(ToClient(CheckBoxRect(g, pressed - 1)));
    } else if (pressed - FingerButtonBase < StringCount()) {
        update(ToClient(FingerRect(g, pressed - FingerButtonBase)));
    }
}

// --- painting ---------------------------------------------------------------

void TECFrameEditor::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), FColor);
    drawFrame(&painter);
    // Set after the frame is drawn, so a grid larger than the contents area cannot paint over the
    // border.
    painter.setClipRect(contentsRect(), Qt::IntersectClip);
    if (!HasGrid()) return;
    Paint(painter);
}

void TECFrameEditor::Paint(QPainter& painter) {
    const TGrid g = Grid();
    const bool vertical = FOrientation == TECFrameOrientation::foTop;
    painter.setFont(font());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    auto line = [&](int u0, int v0, int u1, int v1) { painter.drawLine(ToClient(u0, v0), ToClient(u1, v1)); };

    // The nut, and where the open and muted marks sit.
    if (FStartFret == 0) line(g.U0, g.V0 - 4, g.U1, g.V0 - 4);
    // Keeps a mark clear of the nut line at V0 - 4: its near edge lies at V0 - 16 + 8 = V0 - 8
    // with a nut and at V0 - 12 + 8 = V0 - 4 without one.
    const int gap = FStartFret == 0 ? NutGap : NoNutGap;

    // The grid.
    painter.drawRect(ToClient(DiagramBox(g.U0, g.V0, g.U1, g.V1)));
    // The outer strings and frets are already drawn by the rectangle, so both loops cover just the
    // inner lines.
    for (int s = 1; s < StringCount() - 1; ++s) line(g.U0 + s * H, g.V0, g.U0 + s * H, g.V1);
    for (int r = 1; r < UsedFretCount(); ++r) line(g.U0, g.V0 + r * H, g.U1, g.V0 + r * H);

    // The start-fret label and its two buttons.
    painter.drawText(ToClient(LabelRect(g)), Qt::AlignCenter, QString::number(FStartFret + 1));
    auto arrowButton = [&](const QRect& box, bool pressed, QStyle::PrimitiveElement arrow) {
        QStyleOptionButton panel;
        panel.initFrom(this);
        panel.rect = ToClient(box);
        panel.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &painter, this);
        QStyleOption option;
        option.initFrom(this);
        option.rect = panel.rect.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
        option.palette.setColor(QPalette::ButtonText, Qt::black);
        style()->drawPrimitive(arrow, &option, &painter, this);
    };
    arrowButton(LowerButtonRect(g), FPressedElement == LowerButton,
                vertical ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft);
    arrowButton(RaiseButtonRect(g), FPressedElement == RaiseButton,
                vertical ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight);

    // The barre check boxes.
    for (int r = 0; r < UsedFretCount(); ++r) {
        QStyleOptionButton box;
        box.initFrom(this);
        box.rect = ToClient(CheckBoxRect(g, r));
        box.state |= FFretFlags[static_cast<size_t>(r)] ? QStyle::State_On : QStyle::State_Off;
        if (FPressedElement == r + 1) box.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    }

    // The ascending order matters: a bar extends toward later strings, whose own dots and numbers
    // must be painted on top of it.
    for (int s = 0; s < StringCount(); ++s) PaintString(painter, g, s, gap);
}

void TECFrameEditor::PaintString(QPainter& painter, const TGrid& g, int s, int gap) {
    const TECFrameString& e = FStrings[static_cast<size_t>(s)];
    const int u = g.U0 + s * H;
    QFont bold = font();
    bold.setBold(true);
    QFont regular = font();
    regular.setBold(false);

    // The note name beyond the finger buttons.
    if (OnGetNoteName && e.Finger != FrameFinger::Muted) {
        std::string name;
        // An exception from the handler is reported and leaves the name empty, so the rest of the
        // string is still painted.
        try {
            name = OnGetNoteName(*this, PitchClass(s));
        } catch (const std::exception& error) {
            ReportEventError(error.what());
        }
        painter.setFont(regular);
        const QFontMetrics metrics(regular);
        const QString text = QString::fromStdString(name);
        const int w = metrics.horizontalAdvance(text), h = metrics.height();
        const QPoint at = ToClient(u, g.V1 + 20);
        const QRect box = FOrientation == TECFrameOrientation::foLeft ? QRect(at.x(), at.y() - h / 2, w, h)
                                                                         : QRect(at.x() - w / 2, at.y(), w, h);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, text);
    }

    // The finger button.
    if (e.Finger != FrameFinger::Open && e.Finger != FrameFinger::Muted) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = ToClient(FingerRect(g, s));
        button.state |= FPressedElement == FingerButtonBase + s ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, this);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        painter.drawText(button.rect, Qt::AlignCenter, FingerText(e.Finger));
    }

    // The mark: open, muted or the dot (with its bar).
    painter.setPen(QPen(Qt::black, 1));
    if (e.Finger == FrameFinger::Open || e.Fret == 0) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ToClient(DiagramBox(u - K, g.V0 - gap - K, u + K, g.V0 - gap + K)), Corner, Corner);
    } else if (e.Finger == FrameFinger::Muted || e.Fret == FrameFinger::Muted) {
        painter.drawLine(ToClient(u - K, g.V0 - gap - K), ToClient(u + K, g.V0 - gap + K));
        painter.drawLine(ToClient(u + K, g.V0 - gap - K), ToClient(u - K, g.V0 - gap + K));
    } else if (Shown(s)) {
        const int centre = g.V0 + (e.Fret - 1) * H + H / 2;
        const QRect dot = ToClient(DiagramBox(u - K, centre - K, DotEnd(g, s) + K, centre + K));
        painter.setBrush(Qt::black);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawRoundedRect(dot, Corner, Corner);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setFont(bold);
        painter.setPen(Qt::white);
        // Uses the string's own cell rather than the whole bar, so the number stays on its string
        // when the dot is stretched.
        painter.drawText(ToClient(DiagramBox(u - K, centre - K, u + K, centre + K)), Qt::AlignCenter, FingerText(e.Finger));
    }
}

} // namespace qv
