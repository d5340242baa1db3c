// The floating lane windows and the lane buttons they share with the
// document form.
#include "editor/document/lanes/hostforms.h"

#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/secondwindow.h"
#include "editor/document/lanes/soundlane.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/toolwindows.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "controls/skin/formdesigner.h"
#include "platform/graphics/canvas.h"
#include "playback/dialogs/dialogservices.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <charconv>
#include <exception>
#include <string_view>

namespace qv {

namespace {

// Side of a lane button, its step along the panel and the panel's height. The faces are drawn for
// this size, so changing it means redrawing them too.
constexpr int ButtonSize = 16;
// The verse field: the edit's width and the up-down's beside it.
constexpr int VerseEditWidth = 24;
constexpr int VerseArrowsWidth = 16;
// The windows' colour ($EED8D2 as a record colour).
constexpr QRgb HostColour = qRgb(0xD2, 0xD8, 0xEE);

// The button panel's left edge in a host window.
int PanelLeftOf(TQVLaneKind kind) {
    // The offset is added to the left edge of the client area in PlaceControls, so the panel
    // starts after a gap, except in the lyric window, where it starts at the edge.
    switch (kind) {
    case TQVLaneKind::lkLyrics: return 0;
    case TQVLaneKind::lkEvents: return 31;
    default: return 24;
    }
}

// The zoom kinds of the zoom buttons (1 velocity, 2 piano roll, 3 events,
// 4 tempo, 5 the split window).
int ZoomKindOf(TQVLaneKind kind) {
    // The result is captured by the zoom handlers in AddLaneButtons. The kinds that fall to 0 are
    // the ones ButtonsOf gives no zoom buttons, so 0 does not reach ZoomIn or ZoomOut from there.
    // A kind that gains zoom buttons needs a number here as well.
    switch (kind) {
    case TQVLaneKind::lkVelocity: return 1;
    case TQVLaneKind::lkPlayback: return 2;
    case TQVLaneKind::lkEvents: return 3;
    case TQVLaneKind::lkTempo: return 4;
    case TQVLaneKind::lkSplit: return 5;
    default: return 0;
    }
}

// One button of a lane panel, in left to right order. Name does double duty: it is the widget's
// object name, by which TFEvent finds its buttons, and the key by which DrawLaneFace picks the
// picture.
struct TLaneButtonInfo {
    const char* Name;
    const char* Hint;
    TFFileEditor::TLaneClick Click; // nil: a zoom button
    // The button also gets press and release handlers that start and stop the form's repeat,
    // besides its click handler.
    bool Repeats;
    // The next button takes the same place (one of them is shown).
    bool SharesPlace = false;
};

// With no Click to call, AddLaneButtons tells this button from Zoom Out by its name.
constexpr TLaneButtonInfo ZoomInButton = {"CBZoomIn", "Zoom In", nullptr, false};
constexpr TLaneButtonInfo ZoomOutButton = {"CBZoomOut", "Zoom Out", nullptr, false};

// Builds a fresh list on each call, so callers may keep copies of its values but no references
// into it. Kinds without buttons give an empty list.
std::vector<TLaneButtonInfo> ButtonsOf(TQVLaneKind kind) {
    using F = TFFileEditor;
    switch (kind) {
    case TQVLaneKind::lkVelocity:
        return {{"SBIncVelocity", "Increment velocity", &F::SBIncVelocityClick, true},
                {"SBDecVelocity", "Decrement velocity", &F::SBDecVelocityClick, true},
                {"SBAlignVelocity", "Align velocity", &F::SBAlignVelocityClick, false},
                ZoomInButton,
                ZoomOutButton};
    case TQVLaneKind::lkPlayback:
        return {{"SBIncSize", "Increment size", &F::SBIncSizeClick, false},
                {"SBDecSize", "Decrement size", &F::SBDecSizeClick, false},
                {"SBShiftRight", "Shift right", &F::SBShiftRightClick, false},
                {"SBShiftLeft", "Shift left", &F::SBShiftLeftClick, false},
                {"CBShiftUp", "Move up", &F::CBShiftUpClick, false},
                {"CBShiftDown", "Move down", &F::CBShiftDownClick, false},
                {"CBAddEffect", "Add effect", &F::CBAddEffectClick, false},
                {"CBDeleteEffect", "Delete", &F::CBDeleteEffectClick, false},
                ZoomInButton,
                ZoomOutButton};
    case TQVLaneKind::lkTempo:
        return {{"SBIncTempo", "Increment tempo", &F::SBIncTempoClick, true},
                {"SBDecTempo", "Decrement tempo", &F::SBDecTempoClick, true},
                ZoomInButton,
                ZoomOutButton};
    case TQVLaneKind::lkEvents:
        // The three filter buttons share one place: the one of the
        // document's filter is shown.
        return {{"CBAddEvent", "Add event", &F::CBAddEventClick, false},
                {"CBEditEvent", "Edit event", &F::CBEditEventClick, false},
                {"CBDeleteEvent", "Delete event", &F::CBDeleteEventClick, false},
                {"CBAllEvents", "All events", &F::CBAllEventsClick, false, true},
                {"CBInvisibleEvents", "Expanded events", &F::CBInvisibleEventsClick, false, true},
                {"CBScoreEvents", "Score events", &F::CBScoreEventsClick, false},
                ZoomInButton,
                ZoomOutButton};
    case TQVLaneKind::lkSplit:
        return {ZoomInButton, ZoomOutButton};
    default:
        return {};
    }
}

// A filled triangle pointing up (dy < 0) or down, or left (dx < 0) or right.
void Arrow(TQVCanvas& c, double cx, double cy, int dx, int dy) {
    // The triangle is 8 across its base and 4 from base to tip, centred on (cx, cy). With dy = -1
    // the base lies at cy + 2 and the tip at cy - 2. A nonzero dy wins over dx.
    c.SetPen(clBlack);
    c.SetBrush(clBlack);
    if (dy != 0)
        c.Polygon({{cx - 4, cy - 2.0 * dy}, {cx + 4, cy - 2.0 * dy}, {cx, cy + 2.0 * dy}});
    else
        c.Polygon({{cx - 2.0 * dx, cy - 4}, {cx - 2.0 * dx, cy + 4}, {cx + 2.0 * dx, cy}});
}

// A magnifying glass whose lens is centred at 6.5, 6.5 within the square. The level stroke alone
// reads as minus, and the upright one added for `plus` makes it a plus.
void Glass(TQVCanvas& c, double x, double y, bool plus) {
    c.SetPen(clBlack);
    c.SetBrush(clWhite);
    c.Ellipse(x + 2, y + 2, x + 11, y + 11);
    c.SetPen(clBlack, 2);
    c.Line(x + 10, y + 10, x + 14, y + 14);
    c.SetPen(clBlack);
    c.Line(x + 4, y + 6.5, x + 9, y + 6.5);
    if (plus) c.Line(x + 6.5, y + 4, x + 6.5, y + 9);
}

// The faces of the lane buttons, in a 16 x 16 square.
void DrawLaneFace(const std::string& name, TQVCanvas& c, const QRect& r) {
    // Centres the square in the rectangle it is given: in one 20 wide it starts 2 in from the
    // left. A name that matches no branch below draws nothing.
    const double x = r.left() + (r.width() - ButtonSize) / 2.0, y = r.top() + (r.height() - ButtonSize) / 2.0;
    const TQVColor bar = RGBColor(70, 110, 190);
    // Bars 3 wide, set 4 apart, standing on a common base line at y + 15. The heights {5, 8} give
    // bars from y + 10 and y + 7 down to it, a rising pair.
    auto bars = [&](std::initializer_list<int> heights) {
        c.SetPen(bar);
        c.SetBrush(bar);
        double bx = x + 2;
        for (int h : heights) {
            c.Rectangle(bx, y + 15 - h, bx + 3, y + 15);
            bx += 4;
        }
    };
    if (name == "SBIncVelocity" || name == "SBIncTempo") {
        bars({5, 8});
        Arrow(c, x + 12, y + 5, 0, -1);
    } else if (name == "SBDecVelocity" || name == "SBDecTempo") {
        bars({8, 5});
        Arrow(c, x + 12, y + 6, 0, 1);
    } else if (name == "SBAlignVelocity") {
        bars({3, 6, 9, 12});
    } else if (name == "CBZoomIn" || name == "CBZoomOut") {
        Glass(c, x, y, name == "CBZoomIn");
    } else if (name == "SBIncSize" || name == "SBDecSize") {
        const bool wider = name == "SBIncSize";
        c.SetPen(bar);
        c.SetBrush(bar);
        c.Rectangle(x + 5, y + 6, x + 11, y + 10);
        Arrow(c, wider ? x + 2.5 : x + 13.5, y + 8, wider ? -1 : 1, 0);
        Arrow(c, wider ? x + 13.5 : x + 2.5, y + 8, wider ? 1 : -1, 0);
    } else if (name == "SBShiftRight" || name == "SBShiftLeft") {
        const bool right = name == "SBShiftRight";
        c.SetPen(bar);
        c.SetBrush(bar);
        c.Rectangle(right ? x + 1 : x + 7, y + 6, right ? x + 9 : x + 15, y + 10);
        Arrow(c, right ? x + 12 : x + 4, y + 8, right ? 1 : -1, 0);
    } else if (name == "CBShiftUp" || name == "CBShiftDown") {
        Arrow(c, x + 8, y + 8, 0, name == "CBShiftUp" ? -1 : 1);
    } else if (name == "CBAddEffect") {
        c.SetPen(bar);
        c.SetBrush(bar);
        c.Rectangle(x + 1, y + 6, x + 8, y + 10);
        c.SetPen(clBlack, 2);
        c.Line(x + 12, y + 4, x + 12, y + 12);
        c.Line(x + 8, y + 8, x + 16, y + 8);
    } else if (name == "CBDeleteEffect" || name == "CBCloseEdit") {
        // Both names share one cross, and only the colour tells deleting from closing.
        c.SetPen(name == "CBDeleteEffect" ? clRed : clBlack, 2);
        c.Line(x + 4, y + 4, x + 12, y + 12);
        c.Line(x + 12, y + 4, x + 4, y + 12);
    } else if (name == "CBUnttachEditor" || name == "CBAttach") {
        // A window, with its lower half dark when it attaches.
        c.SetPen(clBlack);
        c.SetBrush(clWhite);
        c.Rectangle(x + 2, y + 3, x + 14, y + 13);
        c.SetBrush(RGBColor(0, 0, 128));
        c.Rectangle(x + 2, y + 3, x + 14, y + 5);
        if (name == "CBAttach") {
            c.SetBrush(bar);
            c.Rectangle(x + 2, y + 9, x + 14, y + 13);
        }
    } else if (name == "CBRotate") {
        Arrow(c, x + 8, y + 8, 1, 0);
    } else if (name == "CBAddEvent" || name == "CBEditEvent" || name == "CBDeleteEvent") {
        // An event box, with a plus, a pencil stroke or a cross.
        const TQVColor box = RGBColor(255, 255, 0);
        c.SetPen(clBlack);
        c.SetBrush(box);
        c.Rectangle(x + 1, y + 4, x + 11, y + 12);
        c.SetPen(name == "CBDeleteEvent" ? clRed : clBlack, 2);
        if (name == "CBAddEvent") {
            c.Line(x + 12, y + 2, x + 12, y + 10);
            c.Line(x + 8, y + 6, x + 16, y + 6);
        } else if (name == "CBEditEvent") {
            c.Line(x + 7, y + 13, x + 15, y + 5);
        } else {
            c.Line(x + 9, y + 3, x + 15, y + 9);
            c.Line(x + 15, y + 3, x + 9, y + 9);
        }
    } else if (name == "CBAllEvents" || name == "CBScoreEvents" || name == "CBInvisibleEvents") {
        TQVFont font;
        font.Name = "Arial";
        font.Size = 8;
        font.Bold = true;
        font.PixelsPerInch = 96;
        c.SetFont(font);
        c.SetBrush(clWhite, TQVBrushStyle::Clear);
        // The last letter needs no test of its own, since the branch lets in just three names.
        c.TextOut(x + 4, y + 2, name == "CBAllEvents" ? "A" : name == "CBScoreEvents" ? "S" : "H");
    }
}

// An integer filling the whole text; `keep` otherwise.
int IntegerOr(const std::string& text, int keep) {
    // from_chars takes no leading blank or plus sign, and the check on `end` refuses trailing
    // characters. So "12" gives 12, while "12 ", an empty text and a number too large for int all
    // give `keep`.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : keep;
}

} // namespace

// The button belongs to `parent`, which deletes it. `name` must be one DrawLaneFace knows, or the
// face stays empty.
TECCharButton* MakeLaneButton(QWidget* parent, const char* name, const char* hint) {
    auto* button = Named(new TECCharButton(parent), name);
    button->resize(ButtonSize, ButtonSize);
    button->SetFlat(true);
    button->setToolTip(QString::fromUtf8(hint));
    button->SetCustomDraw(true);
    // The draw handler holds its own copy of the name, so it does not depend on how long the
    // caller's text lives.
    const std::string face = name;
    button->OnDrawCharButton = [face](TECCharButton&, TQVCanvas& canvas, const QRect& rect) {
        DrawLaneFace(face, canvas, rect);
    };
    return button;
}

// Fills a panel from the ButtonsOf list and sizes it to fit. Without an editor the buttons are
// laid out but do nothing. With one, their handlers keep the bare pointer, so the editor has to
// outlive them.
void AddLaneButtons(QWidget* panel, TQVLaneKind kind, TFFileEditor* editor) {
    const int zoomKind = ZoomKindOf(kind);
    int x = 0;
    for (const TLaneButtonInfo& entry : ButtonsOf(kind)) {
        TECCharButton* button = MakeLaneButton(panel, entry.Name, entry.Hint);
        button->move(x, 0);
        if (!entry.SharesPlace) x += ButtonSize;
        if (!editor) continue;
        // The list lives only as long as the loop, so the handlers capture copies of the method
        // pointer and the zoom flag, not the entry.
        const TFFileEditor::TLaneClick click = entry.Click;
        // string_view compares the characters, where comparing the two char pointers would depend
        // on equal literals sharing an address.
        const bool zoomIn = std::string_view(entry.Name) == ZoomInButton.Name;
        button->OnClick = [editor, click, zoomIn, zoomKind](TECCharButton&) {
            editor->Guarded([&] {
                // A nil method pointer must not be called through. It marks a zoom button, which
                // goes by direction and zoom kind instead.
                if (click)
                    (editor->*click)();
                else if (zoomIn)
                    editor->ZoomIn(zoomKind);
                else
                    editor->ZoomOut(zoomKind);
            });
        };
        if (!entry.Repeats) continue;
        // Only the left button starts the repeat, but the release of whichever button ends it, so
        // a repeat is not left running because of the button test.
        button->OnMouseDown = [editor, click](TECCharButton&, QMouseEvent& event) {
            if (event.button() == Qt::LeftButton) editor->RepeatButtonDown(click);
        };
        button->OnMouseUp = [editor](TECCharButton&, QMouseEvent&) { editor->RepeatButtonUp(); };
    }
    // QRect::right() is the last column inside the field, hence the + 1: a field at 0 that is 40
    // wide ends at 39 and gives x = 40.
    if (kind == TQVLaneKind::lkLyrics) x = AddVerseField(panel, x, editor)->geometry().right() + 1;
    // The sound lane has neither buttons nor a verse field, so x is still 0 there, and the panel
    // is kept one pixel wide.
    panel->resize(std::max(x, 1), ButtonSize);
}

namespace {

// Keeps the verse field on the form's verse whenever it is shown.
class TVerseFollower : public QObject {
public:
    // A child of the field it watches, so Qt deletes it with the field and nobody has to keep a
    // pointer to it.
    TVerseFollower(QSpinBox* field, TFFileEditor* editor) : QObject(field), FField(field), FEditor(editor) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FField && event->type() == QEvent::Show && FEditor) {
            // Without the blocker setValue would emit valueChanged, and the handler from
            // AddVerseField would send the verse straight back to the form that it was just read
            // from.
            const QSignalBlocker quiet(FField);
            FField->setValue(FEditor->LyricVerse());
        }
        // The event is only observed, and false lets the field go on to handle its own Show.
        return false;
    }

private:
    QSpinBox* FField;
    TFFileEditor* FEditor;
};

} // namespace

// Makes the spin box, then ties it to the form both ways: a change goes to SetLyricVerse, and
// TVerseFollower reads the verse back on each show. Without an editor it stands at 1 with no ties.
QWidget* AddVerseField(QWidget* panel, int left, TFFileEditor* editor) {
    auto* field = Named(new QSpinBox(panel), "UDVerse");
    // The range comes before the value because a spin box clamps what it is given to the range in
    // force. A verse outside 1 to 16 is shown as the nearer end.
    field->setRange(1, 16);
    // Set before valueChanged is connected, so filling in the first value does not count as the
    // user choosing a verse.
    field->setValue(editor ? editor->LyricVerse() : 1);
    field->setToolTip(QStringLiteral("Verse"));
    field->setAccelerated(false);
    field->setWrapping(false);
    field->setFrame(false);
    field->setGeometry(left, 0, VerseEditWidth + VerseArrowsWidth, ButtonSize);
    if (QLineEdit* edit = field->findChild<QLineEdit*>()) {
        edit->setObjectName(QStringLiteral("EVerse"));
        edit->setToolTip(QStringLiteral("Verse"));
    }
    if (!editor) return field;
    new TVerseFollower(field, editor);
    // With the field as context object, Qt drops the connection when the field is destroyed.
    QObject::connect(field, &QSpinBox::valueChanged, field, [editor](int verse) {
        editor->Guarded([&] { editor->SetLyricVerse(verse); });
    });
    return field;
}

// --- host windows --------------------------------------------------------------------------------

const char* TQVLaneHostForm::SectionOf(TQVLaneKind kind) {
    // The text serves as settings section, as object name of the window and as the name passed to
    // CreateFormLanguage. Renaming one makes the window miss the bounds stored under the old name.
    switch (kind) {
    case TQVLaneKind::lkVelocity: return "FVelocity";
    case TQVLaneKind::lkPlayback: return "FPlayback";
    case TQVLaneKind::lkTempo: return "FTempo";
    case TQVLaneKind::lkLyrics: return "FLyric";
    case TQVLaneKind::lkEvents: return "FEvent";
    case TQVLaneKind::lkSounds: return "FSound";
    default: return "FWindow";
    }
}

const char* TQVLaneHostForm::CaptionOf(TQVLaneKind kind) {
    switch (kind) {
    case TQVLaneKind::lkVelocity: return "Velocity editor";
    case TQVLaneKind::lkPlayback: return "Playback editor";
    case TQVLaneKind::lkEvents: return "MIDI Events editor";
    case TQVLaneKind::lkLyrics: return "Lyric editor";
    case TQVLaneKind::lkSounds: return "Sound editor";
    case TQVLaneKind::lkTempo: return "Tempo editor";
    default: return "Second window";
    }
}

// The size a new window starts with. RestoreRectangle falls back on it for stored numbers that are
// absent, unreadable or not positive.
QSize TQVLaneHostForm::DesignSize(TQVLaneKind kind) {
    switch (kind) {
    case TQVLaneKind::lkPlayback: return {668, 219};
    case TQVLaneKind::lkLyrics: return {428, 223};
    case TQVLaneKind::lkEvents:
    case TQVLaneKind::lkSounds: return {721, 149};
    case TQVLaneKind::lkSplit: return {649, 256};
    default: return {665, 192};
    }
}

// The order of the steps matters: the design size first, as RestoreRectangle takes its defaults
// from it, the panels before the skin, whose margins make event() move them, and PlaceControls
// last, when the final size is known. A nil editor or store is allowed.
TQVLaneHostForm::TQVLaneHostForm(TFFileEditor* editor, TQVLaneKind kind, TQVSettingsStore* store, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), Editor(editor), FKind(kind), FStore(store) {
    setObjectName(QString::fromLatin1(SectionOf(kind)));
    setWindowTitle(QString::fromUtf8(CaptionOf(kind)));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(HostColour));
    setPalette(colours);
    setAutoFillBackground(true);
    resize(DesignSize(kind));

    const char* panelName = kind == TQVLaneKind::lkVelocity ? "PVelocity"
                            : kind == TQVLaneKind::lkPlayback ? "PPlayback"
                            : kind == TQVLaneKind::lkTempo    ? "PTempo"
                            : kind == TQVLaneKind::lkLyrics   ? "PLyric"
                            : kind == TQVLaneKind::lkEvents   ? "PEvent"
                                                              : "PButtons";
    PButtons = Named(new QWidget(this), panelName);
    AddLaneButtons(PButtons, kind, editor);
    PRotate = Named(new QWidget(this), "PRotate");
    PRotate->resize(ButtonSize, ButtonSize);
    CBAttach = MakeLaneButton(PRotate, "CBAttach", "Attach");
    CBAttach->OnClick = [this](TECCharButton&) { AttachCommand(); };
    CBRotate = MakeLaneButton(PRotate, "CBRotate", "Rotate");
    // Both buttons stand at the corner of the same one-button panel, so hiding this one leaves
    // Attach in view.
    CBRotate->hide();
    FLanguage = CreateFormLanguage(this, SectionOf(kind));

    // The skin's second caption button attaches too.
    if (TECFormDesigner* skin = ApplyFormSkin(this, 3); skin && skin->Buttons().Count() > 1)
        skin->Buttons().Items(1).OnClick = [this](TECFormButton&) { AttachCommand(); };
    RestoreRectangle();
    if (FLanguage) FLanguage->Loaded();
    PlaceControls();
}

TQVLaneHostForm::~TQVLaneHostForm() {
    // An exception leaving a destructor would end the program, so a failed write of the settings
    // costs only the stored place.
    try {
        StoreRectangle();
    } catch (...) {
    }
}

// Puts a lane in the window, or nil for none. The former lane only loses its key filter: it is
// neither hidden nor given a new parent here. The new one becomes a child, so it is deleted with
// the window unless it is moved to another parent before that.
void TQVLaneHostForm::SetLane(QWidget* lane) {
    if (FLane && FLane != lane) FLane->removeEventFilter(this);
    FLane = lane;
    if (!lane) return;
    lane->setParent(this);
    lane->setGeometry(contentsRect());
    // The keys reach the main form first (not in the lyric window).
    if (FKind != TQVLaneKind::lkLyrics) lane->installEventFilter(this);
    // setParent hides a widget, so it must be shown again. Being the newest child it also lies on
    // top, and PlaceControls then raises the button panels over it.
    lane->show();
    PlaceControls();
}

// Reached from the Attach button, the skin's caption button and minimising. FAttaching turns away
// a second call while the docking is under way.
void TQVLaneHostForm::AttachCommand() {
    if (!Editor || FAttaching) return;
    FAttaching = true;
    // Read before the call, so both steps work with the same lane even if docking changes FLane.
    QWidget* lane = FLane;
    TFFileEditor* editor = Editor;
    editor->Guarded([&] {
        editor->ActivateLane(lane);
        editor->SetAttachedEditors(true);
    });
    // This writes to the window after the docking, so the window must still exist when Guarded
    // returns: it may be hidden by then, but not deleted.
    FAttaching = false;
}

// Reads "left,top,width,height" and takes each number by itself, keeping the present value where
// one is missing or unreadable. The size is applied in any case, the position only when at least
// one of its two numbers was readable.
void TQVLaneHostForm::RestoreRectangle() {
    const std::string text = FStore ? FStore->ReadRegString(SectionOf(FKind), "Bounds", "") : std::string();
    int left = x(), top = y(), width = this->width(), height = this->height();
    // Left, top and width before the first three commas, height the rest.
    std::string fields[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth field takes all that is left: "1,2,3,4,5" makes it "4,5", which is no
        // integer, so the height keeps its default. A text that ends early, such as "40,60",
        // leaves the later fields empty with the same effect.
        const size_t comma = i < 3 ? text.find(',', at) : std::string::npos;
        fields[i] = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Without a stored place (none, or no number where the place is) the
    // window opens where floating tool windows open (PlaceToolWindow, when
    // it shows).
    const bool stored = !text.empty() && (IntegerOr(fields[0], INT_MIN) != INT_MIN || IntegerOr(fields[1], INT_MIN) != INT_MIN);
    left = IntegerOr(fields[0], left);
    top = IntegerOr(fields[1], top);
    width = IntegerOr(fields[2], width);
    height = IntegerOr(fields[3], height);
    // No window of no size: the design size stays.
    if (width <= 0 || height <= 0) {
        // One bad side discards both: a stored 0 by 300 gives back the design width as well as the
        // design height.
        width = this->width();
        height = this->height();
    }
    resize(width, height);
    if (!stored) return;
    // A rectangle far off to the left or above comes back (not in the
    // lyric and event windows).
    if (FKind != TQVLaneKind::lkLyrics && FKind != TQVLaneKind::lkEvents) {
        // Tests for a window wholly past the edge. At 665 wide, a left of -700 becomes 0, while
        // -300 passes here and is brought to -20 by the limit below.
        if (left < -width) left = 0;
        if (top < -height) top = 0;
    }
    // Stands in when Qt reports no screen at all.
    QSize screen(1024, 768);
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (const QScreen* s = main ? main->screen() : QGuiApplication::primaryScreen()) screen = s->geometry().size();
    // At least 20 pixels stay within the screen's width: on a screen 1920 wide a stored 2500
    // becomes 1900. The top may not go below 0, which keeps the caption in reach.
    left = std::min(std::max(left, -20), screen.width() - 20);
    top = std::min(std::max(top, 0), screen.height() - 20);
    move(left, top);
}

// Runs on closing and again from the destructor, so a window freed without being closed is
// recorded too. The text has to keep the comma form that RestoreRectangle splits.
void TQVLaneHostForm::StoreRectangle() {
    if (FStore) FStore->WriteRegString(SectionOf(FKind), "Bounds", WindowBounds(*this));
}

void TQVLaneHostForm::PlaceControls() {
    // The client area: inside the frame the skin draws, when it draws one
    // (its caption and borders are the contents margins).
    const QRect client = contentsRect();
    if (FLane) FLane->setGeometry(client);
    // QRect::bottom() is inclusive, hence the + 1. In a client area 192 high starting at 0,
    // bottom() is 191 and the 16 high panel goes to 176, flush with the lower edge.
    PButtons->move(client.left() + PanelLeftOf(FKind), client.bottom() + 1 - PButtons->height());
    // The lane fills the whole client area, so a panel that is not raised would lie hidden beneath
    // it.
    PButtons->raise();
    PRotate->move(client.right() + 1 - PRotate->width(), client.bottom() + 1 - PRotate->height());
    PRotate->raise();
}

bool TQVLaneHostForm::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // The skin coming or going changes the frame's margins.
    if (event->type() == QEvent::ContentsRectChange && PButtons && PRotate) PlaceControls();
    return result;
}

void TQVLaneHostForm::closeEvent(QCloseEvent* event) {
    // The window is hidden, not freed: the document form frees it.
    if (Editor) {
        TFFileEditor* editor = Editor;
        // Read first, so LaneClosed is told the lane that was here when closing began, even if
        // FLane changes during the call.
        QWidget* lane = FLane;
        editor->Guarded([&] { editor->LaneClosed(lane); });
    }
    StoreRectangle();
    event->accept();
}

void TQVLaneHostForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only a change into the minimised state goes further. Clearing that state below sends another
    // such event, which this test stops, so the handling does not repeat itself.
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
    // Minimising docks the lanes instead.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    AttachCommand();
}

void TQVLaneHostForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TQVLaneHostForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system and not from the program, and then the
    // window keeps its place.
    if (!event->spontaneous()) PlaceToolWindow(*this);
    // The skin's caption button attaches while the own style is on.
    CBAttach->setVisible(!OwnInterfaceStyle());
    PlaceControls();
}

// Offers each key press of the lane to the form's host first. True swallows the key, and false
// lets the lane handle it as usual.
bool TQVLaneHostForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != FLane || !Editor) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    bool used = false;
    try {
        used = Editor->Host().LaneKeyDown(key->key(), key->modifiers());
    } catch (const std::exception&) {
        // A command that failed counts as having used the key, so the lane does not act on it a
        // second time. Catching it here also keeps the exception out of Qt's event dispatch.
        used = true;
    }
    return used;
}

// --- the event lane's window -------------------------------------------------------------------

TFEvent::TFEvent(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
    : TQVLaneHostForm(editor, TQVLaneKind::lkEvents, store, owner) {
    // The buttons are the document form's event panel's (AddLaneButtons).
    auto find = [this](const char* name) {
        return PButtons->findChild<TECCharButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    // The names must match those in ButtonsOf. One that is not found gives nil, and the pointers
    // are used below without a test.
    CBAddEvent = find("CBAddEvent");
    CBEditEvent = find("CBEditEvent");
    CBDeleteEvent = find("CBDeleteEvent");
    CBAllEvents = find("CBAllEvents");
    CBInvisibleEvents = find("CBInvisibleEvents");
    CBScoreEvents = find("CBScoreEvents");
    // Editing and deleting need an event item, and there is no lane yet to ask for one. showEvent
    // sets both buttons from the lane's selection.
    CBEditEvent->setEnabled(false);
    CBDeleteEvent->setEnabled(false);
    CopyFilterButtons();
}

void TFEvent::CopyFilterButtons() {
    // Without a form (or before its buttons exist) the filter reads "All".
    const TFFileEditor* form = Editor;
    const bool known = form && form->CBAllEvents && form->CBScoreEvents && form->CBInvisibleEvents;
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false whenever the panel around it is not showing. The first button not hidden decides, and
    // with all three hidden the filter reads "All".
    const int style = known ? (!form->CBAllEvents->isHidden()      ? 0
                               : !form->CBScoreEvents->isHidden()  ? 1
                               : !form->CBInvisibleEvents->isHidden() ? 2
                                                                      : 0)
                            : 0;
    // The three share one place on the panel, so exactly one of them must be left showing.
    CBAllEvents->setVisible(style == 0);
    CBScoreEvents->setVisible(style == 1);
    CBInvisibleEvents->setVisible(style == 2);
}

void TFEvent::EnableEventButtons(bool editable) {
    CBEditEvent->setEnabled(editable);
    CBDeleteEvent->setEnabled(editable);
}

// The filter and the selection may have changed while the window was hidden, so both are read anew
// on every show.
void TFEvent::showEvent(QShowEvent* event) {
    TQVLaneHostForm::showEvent(event);
    CopyFilterButtons();
    // Without a lane, or with one of another type, the cast gives nil and the buttons keep the
    // state they had.
    if (const auto* lane = dynamic_cast<const TQVEventEditor*>(Lane())) EnableEventButtons(lane->HasEditableEvent());
}

// Picks the window class for a lane kind. The result is nullptr for a kind that has no window of
// its own, so callers have to test it.
TQVLaneHostForm* CreateLaneHost(TQVLaneKind kind, TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner) {
    switch (kind) {
    case TQVLaneKind::lkVelocity: return new TFVelocity(editor, store, owner);
    case TQVLaneKind::lkPlayback: return new TFPlayback(editor, store, owner);
    case TQVLaneKind::lkTempo: return new TFTempo(editor, store, owner);
    case TQVLaneKind::lkEvents: return new TFEvent(editor, store, owner);
    case TQVLaneKind::lkLyrics: return new TFLyric(editor, store, owner);
    case TQVLaneKind::lkSounds: return new TFSound(editor, store, owner);
    case TQVLaneKind::lkSplit: return new TFWindow(editor, store, owner);
    default: return nullptr;
    }
}

} // namespace qv
