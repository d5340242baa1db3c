/*
 * Shows a small help window beside the main form, with topics that follow what the user is doing,
 * and keeps it from covering other windows. The main form stores the current topics and passes
 * them on when a bubble exists, so one created later starts with the right text. Windows to keep
 * clear of are watched through an event filter; each change leads to one central placement step,
 * which moves the bubble aside, hides it for lack of room, or puts it back. The bubble remembers
 * its own place all the while, and a move by the user makes the new spot its own.
 */
#include "editor/shell/helpbubble.h"

#include "controls/globals/globals.h"
#include "controls/help/xmlhelp.h"
#include "controls/language/languageswitch.h"
#include "controls/language/language.h"
#include "editor/shell/tutorial.h"
#include "controls/pages/pagecontrol.h"
#include "controls/skin/formdesigner.h"
#include "controls/skin/skins.h"
#include "editor/document/fileeditor.h"
#include "controls/messageblock.h"
#include "editor/shell/helpviewer.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "editor/shell/tutorialscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace qv {

namespace {

constexpr TQVColor HelperColor = 15855340;
// Passed as `left` to say that no window asked for the topics. ShowTopics treats only a larger
// value as the start of a rectangle to keep clear of.
constexpr int NoMove = -1000;
// The room the bubble leaves around a window it keeps clear of.
constexpr int AsideGap = 8;
// TDateTime's day 0 (30 December 1899) as a Julian day number.
constexpr int64_t DateTimeEpoch = 2415019;

QColor ToQColor(TQVColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, and bytes above 127 can be negative in
               // a plain char, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string TrimBlanks(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    // A text of nothing but blanks yields an empty string; the search for its end is then not
    // needed.
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

QRect ScreenRect(const QWidget* widget) {
    QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // Without any screen a fixed 1024 by 768 area stands in, so callers need not handle an empty
    // rectangle.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The palette tabs and their topics.
const std::pair<const char*, const char*> PaletteTopics[] = {
    {"TSNotes", "Notes"},         {"TSSymbols", "Symbols"},   {"TSExpanded", "Expanded"},
    {"TSTerms", "Terms"},         {"TSChords", "Chords"},     {"TSIntervals", "Intervals"},
    {"TSDesign", "Design"},       {"TSPiano", "Piano"},       {"TSGuitar", "Guitar"},
    {"TSModify", "Modify"},       {"TSKeyboard", "Keyboard"}, {"TSNavigator", "Navigator"},
    {"TSRecording", "Recording"},
};

} // namespace

// Finds a spot for the bubble that touches none of the windows. A bubble that already touches none
// stays where it is; otherwise the spots right, left, below and above each window are tried, and
// the first one wholly on the screen and clear of every window wins. For a 200 by 300 bubble at
// (100, 100) and a window at (250, 50) sized 400 by 500, the left spot is (250 - 200, 100) = (50,
// 100). No result means there is no room.
std::optional<QPoint> HelperPlaceAside(const QRect& bubble, const std::vector<QRect>& windows, const QRect& screen) {
    const auto coversNone = [&](const QRect& place) {
        return std::none_of(windows.begin(), windows.end(), [&](const QRect& window) { return place.intersects(window); });
    };
    if (coversNone(bubble)) return bubble.topLeft();
    const int w = bubble.width(), h = bubble.height();
    // Its own height (or left edge) as far as the screen allows.
    const int top = std::clamp(bubble.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - h));
    // right() is the last pixel inside, hence the + 1. The inner max keeps the upper limit from
    // falling below the lower one when the bubble is wider than the screen, a case std::clamp does
    // not allow.
    const int left = std::clamp(bubble.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - w));
    std::vector<QPoint> places;
    for (const QRect& window : windows) {
        const QPoint right(window.right() + 1, top), leftSide(window.left() - w, top);
        // The side towards which the bubble already lies is tried first, so that it moves less.
        if (bubble.left() < window.left()) {
            places.push_back(leftSide);
            places.push_back(right);
        } else {
            places.push_back(right);
            places.push_back(leftSide);
        }
        places.emplace_back(left, window.bottom() + 1);
        places.emplace_back(left, window.top() - h);
    }
    for (const QPoint& place : places) {
        const QRect rect(place, bubble.size());
        if (screen.contains(rect) && coversNone(rect)) return place;
    }
    return std::nullopt;
}

// Moves on by one tip whenever the stored day differs from today, and returns the stored tip
// unchanged on the same day. After the last tip comes 1 again. `Changed` tells the caller that
// there is something to write back.
TQVTipOfDay NextTipOfDay(int storedTip, bool dayRead, int64_t storedDay, int64_t today) {
    TQVTipOfDay tip;
    // A number outside 0 to HelperTipCount, as a damaged setting may hold, restarts the count; 0
    // becomes tip 1 when the day changes.
    tip.Tip = storedTip >= 0 && storedTip <= HelperTipCount ? storedTip : 0;
    // Without a readable date any day other than today will do, as it forces the step to the next
    // tip.
    tip.Day = dayRead ? storedDay : today - 1000;
    if (tip.Day != today) {
        tip.Day = today;
        tip.Tip = tip.Tip >= HelperTipCount ? 1 : tip.Tip + 1;
        tip.Changed = true;
    }
    return tip;
}

// The list is built once, at the first call, and handed out by reference. The palette topics come
// from the same table HelperContextTopics uses, so a new tab needs to be entered in one place
// only.
const std::vector<std::string>& HelperTopicNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out = {"Main", "Title", "Tips", "Opened", "Lessons",
                                        "VelocityEditor", "PlaybackEditor", "EventEditor"};
        for (const auto& [tab, topic] : PaletteTopics) out.emplace_back(topic);
        for (int tip = 1; tip <= HelperTipCount; ++tip) out.push_back(std::to_string(tip));
        return out;
    }();
    return names;
}

// --- the bubble window ------------------------------------------------------------------------

TFHelperModule::TFHelperModule(TFProgramModule& main)
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FMain(main) {
    setObjectName("FHelperModule");
    setWindowTitle("Helper");
    // Closing deletes the window. closeEvent therefore has to clear the main form's pointer to it
    // first.
    setAttribute(Qt::WA_DeleteOnClose);
    // The bubble shows beside the work: the main window keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(140, 48);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(HelperColor));
    setPalette(colours);
    setAutoFillBackground(true);

    HHelper = new TECXMLHelp(this);
    HHelper->setObjectName("HHelper");
    HHelper->SetParagraph(16);
    HHelper->SetAutosize(false);
    HHelper->SetColor(HelperColor);
    HHelper->setFrameShape(QFrame::NoFrame);
    // Errors from a clicked link are shown here, because an exception must not travel through Qt's
    // event handling.
    HHelper->OnClickRef = [this](TECXMLHelp*, const std::string& ref) {
        try {
            HHelperClickRef(ref);
        } catch (const std::exception& error) {
            ShowMessageBlock("Helper", error.what(), 0, 0);
        }
    };
    SHelper = new QFrame(this);
    SHelper->setObjectName("SHelper");
    SHelper->setFrameShape(QFrame::HLine);
    SHelper->setFrameShadow(QFrame::Plain);
    SHelper->setFixedHeight(1);
    CBCancel = new QCheckBox("Do not open on start", this);
    CBCancel->setObjectName("CBCancel");
    // clicked is emitted for the user's action but not for setChecked, so setting the box further
    // down does not write the setting back.
    QObject::connect(CBCancel, &QCheckBox::clicked, this, [this] { CBCancelClick(); });

    // The skin: a simple grey border and an 18-pixel caption in the form's
    // colour, with its close button; the shape cut by BubbleRegion.
    FDHelper = new TECFormDesigner(this);
    FDHelper->setObjectName("FDHelper");
    ConfigureSkin(*FDHelper, 2);
    FDHelper->SetWidthEllipse(0);
    FDHelper->SetHeightEllipse(0);
    FDHelper->CaptionSetting().SetHeight(18);
    FDHelper->CaptionSetting().SetColor(HelperColor);
    FDHelper->BorderSetting().SetSimple(true);
    FDHelper->BorderSetting().SetPen(TQVPen{0x808080, 1, TQVPenStyle::Solid, TQVLineCap::Flat});
    // The skin asks for the outline through this callback; resizeEvent sets the same outline as
    // the window's mask, so both must use BubbleRegion.
    FDHelper->OnCreateRgn = [](TECFormDesigner& designer) {
        QWidget* form = designer.Form();
        return form ? BubbleRegion(form->width(), form->height()) : QRegion();
    };
    FDHelper->SetActive(true);

    // Bounds from the store, kept on the screen.
    const QRect screen = ScreenRect(&main);
    // The place without stored bounds. On a screen 1920 pixels wide starting at 0, right() is
    // 1919, so the bubble starts at 1619 and is 247 wide.
    QRect bounds(screen.right() - 300, screen.top() + 120, 247, 300);
    const std::string stored = main.Store().ReadRegString("HelperModule", "Bounds", "");
    if (!stored.empty()) {
        std::vector<int> values;
        std::stringstream stream(stored);
        std::string part;
        while (std::getline(stream, part, ',')) values.push_back(TutorialInteger(part));
        // Stored bounds count only as four numbers with a positive width and height; anything else
        // keeps the default above. The sizes are capped at 4000.
        if (values.size() == 4 && values[2] > 0 && values[3] > 0)
            bounds = QRect(values[0], values[1], std::min(values[2], 4000), std::min(values[3], 4000));
    }
    bounds.moveLeft(std::clamp(bounds.left(), -20, std::max(-20, screen.width() - 20)));
    bounds.moveTop(std::clamp(bounds.top(), 0, std::max(0, screen.height() - 20)));
    setGeometry(bounds);

    // Uses the topics the main form stored before this window existed. NoMove means there is no
    // window to avoid.
    ShowTopics(NoMove, 0, 0, 0);
    CBCancel->setChecked(!main.Settings().Values().HelperAtStart);
    LoadHelpFile();
    LayoutControls();
}

TFHelperModule::~TFHelperModule() {
    // Its own place is kept, not one it stepped aside to.
    const QRect g(HomePosition(), size());
    // Written as left, top, width, height with commas, the order in which the constructor reads
    // them.
    FMain.Store().WriteRegString("HelperModule", "Bounds",
                                 std::to_string(g.left()) + "," + std::to_string(g.top()) + "," +
                                     std::to_string(g.width()) + "," + std::to_string(g.height()));
}

// The outline has two small steps: the last pixel column begins 4 pixels below the top and the
// last pixel row begins 4 pixels from the left. For 247 by 300 the body is 246 by 299 and the
// steps fill the remaining column and row.
QRegion TFHelperModule::BubbleRegion(int w, int h) {
    const QPolygon shape({QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, 4), QPoint(w, 4), QPoint(w, h),
                          QPoint(4, h), QPoint(4, h - 1), QPoint(0, h - 1)});
    return QRegion(shape, Qt::WindingFill);
}

void TFHelperModule::LoadHelpFile() {
    // This code is used when there is no language object.
    std::string code = "ENU";
    if (TECLanguage* language = LanguageInstance()) code = language->GetLanguage();
    HHelper->SetFileName(LanguageFileName(TQVLanguageFamily::HelperContainer, code, FMain.ProgramFolder()));
}

// Loads the main form's topics into the view and then settles the position. A rectangle given by
// the caller is matched with a real window if possible, because a window can be followed when it
// moves, while a bare rectangle is kept clear only until the next call.
void TFHelperModule::ShowTopics(int left, int top, int width, int height) {
    (void)top;
    (void)height;
    HHelper->BeginUpdate();
    try {
        HHelper->ClearTopics();
        for (const std::string& topic : FMain.FHelperTopics) HHelper->AddTopic(topic + ".xml");
    } catch (...) {
        // Each BeginUpdate needs its EndUpdate, also when a topic fails to load; the error is then
        // passed on.
        HHelper->EndUpdate();
        throw;
    }
    HHelper->EndUpdate();
    if (left > NoMove) {
        const QRect asked(left, top, width, height);
        if (QWidget* window = AskingWindow(asked)) {
            // A rectangle from an earlier request is dropped, otherwise the bubble would go on
            // avoiding a place that no longer matters.
            FAskedRect.reset();
            Avoid(window);
            return;
        }
        FAskedRect = asked;
    } else {
        // The main form's topics again: a form that asked is done.
        FAskedRect.reset();
    }
    KeepClear();
}

// Looks for the top-level window whose bounds, with or without its frame, equal the rectangle.
// Among several matches a visible one is preferred; otherwise the first is taken, and null means
// none matched.
QWidget* TFHelperModule::AskingWindow(const QRect& rect) const {
    QWidget* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || window == &FMain || !(window->frameGeometry() == rect || window->geometry() == rect))
            continue;
        // One being shown is the one that asks.
        if (!found || (window->isVisible() && !found->isVisible())) found = window;
    }
    return found;
}

void TFHelperModule::Avoid(QWidget* window) {
    // The main window is left out on purpose: the bubble belongs to it and may lie over it.
    if (!window || window == this || window == &FMain) return;
    // A window is entered once while it is being avoided, so repeated requests do not pile up
    // entries.
    if (std::find(FAvoided.begin(), FAvoided.end(), window) == FAvoided.end()) {
        FAvoided.emplace_back(window);
        window->installEventFilter(this);
        // The placement waits for the event loop, so that it runs after the window's destruction
        // is finished and not in the middle of it.
        connect(window, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { KeepClear(); }); });
    }
    KeepClear();
    // Once more when the window manager has framed the window.
    QTimer::singleShot(300, this, [this] { KeepClear(); });
}

// The one place where the bubble's position is decided. It ends in one of three ways: back home,
// at a free spot, or hidden. It can be called at any time, since it works everything out anew from
// the windows now visible.
void TFHelperModule::KeepClear() {
    FAvoided.erase(std::remove_if(FAvoided.begin(), FAvoided.end(),
                                  [](const QPointer<QWidget>& window) { return !window || !window->isVisible(); }),
                   FAvoided.end());
    // A little room around them: a frame the window manager has not told
    // of yet is covered neither.
    std::vector<QRect> windows;
    for (const QPointer<QWidget>& window : FAvoided)
        windows.push_back(window->frameGeometry().adjusted(-AsideGap, -AsideGap, AsideGap, AsideGap));
    if (FAskedRect) windows.push_back(FAskedRect->adjusted(-AsideGap, -AsideGap, AsideGap, AsideGap));
    if (windows.empty()) {
        ReturnHome();
        return;
    }
    // From its own place: back there as soon as that is clear again.
    const QPoint home = HomePosition();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The available area leaves out the taskbar and similar strips, so the bubble is not placed
    // beneath them.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const std::optional<QPoint> place = HelperPlaceAside(QRect(home, size()), windows, area);
    if (place && *place == home) {
        ReturnHome();
        return;
    }
    // Home is recorded only at the first step aside. Later calls find FAside set and must not take
    // a temporary spot for home.
    if (!FAside) {
        FHome = home;
        FAside = true;
        FPlaced.clear();
    }
    if (!place) {
        // No room beside them: out of sight while they are shown.
        if (isVisible()) {
            // The flag is set only when the bubble was visible, so a bubble that was hidden for
            // another reason is not brought up later by mistake.
            FHiddenAside = true;
            hide();
        }
        return;
    }
    // Moved first and shown afterwards, so that it does not appear for a moment at the covered
    // spot.
    MoveTo(*place);
    if (FHiddenAside) {
        FHiddenAside = false;
        show();
    }
}

void TFHelperModule::ReturnHome() {
    // A bubble that has not stepped aside is left alone, wherever the user has put it.
    if (!FAside) return;
    // Cleared before the move, so that moveEvent does not examine the way home as a possible move
    // by the user.
    FAside = false;
    move(FHome);
    FPlaced.clear();
    if (FHiddenAside) {
        FHiddenAside = false;
        show();
    }
}

void TFHelperModule::MoveTo(QPoint place) {
    // The window system confirms a move later: every place the program
    // chose since stepping aside counts as its own.
    if (FPlaced.size() >= 16) FPlaced.erase(FPlaced.begin());
    // Recorded before the move, because the move event may arrive during the call and would
    // otherwise look like the user's doing. The list holds the last 16 places at most.
    FPlaced.push_back(place);
    move(place);
}

void TFHelperModule::moveEvent(QMoveEvent* event) {
    // Compares the new position with the places chosen by MoveTo. Leaving FAside set after a drag
    // would send the bubble back to its old home once the windows are gone.
    QWidget::moveEvent(event);
    // Moved by the user while aside: where it is now is its place.
    if (FAside && !FHiddenAside && isVisible() &&
        std::find(FPlaced.begin(), FPlaced.end(), event->pos()) == FPlaced.end())
        FAside = false;
}

// Watches the avoided windows without holding back any of their events; each is passed on to the
// base class.
bool TFHelperModule::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
        // The filter stays installed on a window that KeepClear has dropped from the list, so
        // membership is tested for every event.
        if (std::find(FAvoided.begin(), FAvoided.end(), watched) == FAvoided.end()) break;
        // Dragging a window produces a stream of events. While one placement is waiting, further
        // events do not add another, so a burst costs a single pass.
        if (!FClearPending) {
            FClearPending = true;
            QTimer::singleShot(0, this, [this] {
                FClearPending = false;
                KeepClear();
            });
        }
        // A window just shown gets its frame from the window manager a
        // moment later.
        if (event->type() == QEvent::Show) QTimer::singleShot(300, this, [this] { KeepClear(); });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFHelperModule::HHelperClickRef(const std::string& reference) {
    const std::string ref = TrimBlanks(reference);
    if (StartsWithNoCase(ref, "http://") || StartsWithNoCase(ref, "https://")) {
        FMain.OpenHelperUrl(ref);
    } else if (StartsWithNoCase(ref, "chm://")) {
        const std::string topic = ref.substr(6, 100);
        // Only a name that passes this test is handed to the help viewer; others are dropped
        // silently.
        if (IsPlainHelpName(topic)) ShowHelpTopic(topic);
    } else if (StartsWithNoCase(ref, "tich://")) {
        FMain.StartTutorial(ref.substr(7, 100));
    } else if (StartsWithNoCase(ref, "cmd://")) {
        const std::string name = ref.substr(6, 100);
        const std::pair<const char*, QAction*> commands[] = {
            {"New", FMain.ANew},         {"Open", FMain.AOpen}, {"Print", FMain.APrint},
            {"Preview", FMain.APreview}, {"Play", FMain.APlay}, {"Record", FMain.ARecord},
        };
        for (const auto& [command, action] : commands)
            if (action && name.size() == std::string_view(command).size() && StartsWithNoCase(name, command)) {
                if (action->isEnabled()) action->trigger();
                break;
            }
    }
}

void TFHelperModule::CBCancelClick() {
    // The box says "Do not open", so its state is the reverse of the setting. The setting is
    // written only when it really changes.
    const bool atStart = !CBCancel->isChecked();
    if (FMain.Settings().Values().HelperAtStart != atStart) FMain.Settings().SetHelperAtStart(atStart);
}

// Stacks the help text, the line and the check box inside the skin's margins. The lower 24 pixels
// are reserved: with a client height of 282 the text gets 258, the line lies at 262 and the box
// fills 266 to 281. The max calls keep sizes from going negative in a tiny window.
void TFHelperModule::LayoutControls() {
    const QMargins margins = FDHelper ? FDHelper->ClientMargins() : QMargins();
    const int cw = width() - margins.left() - margins.right();
    const int ch = height() - margins.top() - margins.bottom();
    const int x0 = margins.left(), y0 = margins.top();
    HHelper->setGeometry(x0 + 4, y0, std::max(0, cw - 8), std::max(0, ch - 24));
    SHelper->setGeometry(x0 + 5, y0 + ch - 20, std::max(0, cw - 10), 1);
    CBCancel->setGeometry(x0 + 4, y0 + ch - 16, std::max(0, cw - 8), 16);
}

void TFHelperModule::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
    // The mask is a fixed shape in pixels and does not grow with the window, so it has to be made
    // anew for each size.
    setMask(BubbleRegion(width(), height()));
}

void TFHelperModule::closeEvent(QCloseEvent* event) {
    // Without this the main form would keep a pointer to a window that deletes itself after
    // closing. The comparison protects the pointer if it already refers to another bubble.
    if (FMain.FHelperModule == this) FMain.FHelperModule = nullptr;
    QWidget::closeEvent(event);
}

// --- the main form's side ---------------------------------------------------------------------

void TFProgramModule::ShowHelperTopics(const std::vector<std::string>& topics, bool show, int left, int top,
                                       int width, int height) {
    // While a tutorial runs, requests for topics are ignored and the stored list stays as it is.
    if (TutorialRunning()) return;
    // Stored before the test for a bubble, because the constructor of a later one reads the list.
    FHelperTopics = topics;
    if (!FHelperModule) return;
    if (show) {
        FHelperModule->setEnabled(true);
        FHelperModule->show();
    }
    FHelperModule->ShowTopics(left, top, width, height);
}

// Chooses topics for the present state. With an open document these are the general topic, the one
// for the active palette tab and that of a lane; without one, the start topics and the tip of the
// day, whose progress is saved as a side effect.
std::vector<std::string> TFProgramModule::HelperContextTopics() {
    std::vector<std::string> topics;
    if (TFFileEditor* editor = ActiveEditor()) {
        topics.emplace_back("Opened");
        std::string tabTopic;
        if (TECTabSheet* sheet = GetActiveToolSheet()) {
            const QString name = sheet->objectName();
            for (const auto& [tab, topic] : PaletteTopics)
                if (name == QLatin1String(tab)) tabTopic = topic;
        }
        topics.push_back(tabTopic);
        const std::pair<TQVLaneKind, const char*> lanes[] = {{TQVLaneKind::lkVelocity, "VelocityEditor"},
                                                              {TQVLaneKind::lkPlayback, "PlaybackEditor"},
                                                              {TQVLaneKind::lkEvents, "EventEditor"}};
        // At most one lane topic is added; with several lanes open the order of the table decides,
        // velocity first.
        for (const auto& [kind, topic] : lanes)
            if (editor->HasLane(kind)) {
                topics.emplace_back(topic);
                break;
            }
    } else {
        const double noDay = -1e300;
        const double stored = FStore.ReadRegDateTime("FProgramModule", "TipDate", noDay);
        // The limits reject the "no value" mark and other nonsense, and keep the conversion to an
        // integer within its range.
        const bool dayRead = std::isfinite(stored) && stored > -1e6 && stored < 1e7;
        // The fraction is the time of day and is dropped: 45000.75 becomes 45000 + 2415019 =
        // 2460019. The epoch is subtracted again when the day is stored.
        const int64_t storedDay = dayRead ? static_cast<int64_t>(std::floor(stored)) + DateTimeEpoch : 0;
        const TQVTipOfDay tip =
            NextTipOfDay(FStore.ReadRegInteger("FProgramModule", "Tip", 0), dayRead, storedDay, Today());
        // Written only on a new day, so further calls on the same day return the same tip.
        if (tip.Changed) {
            FStore.WriteRegDateTime("FProgramModule", "TipDate", static_cast<double>(tip.Day - DateTimeEpoch));
            FStore.WriteRegInteger("FProgramModule", "Tip", tip.Tip);
        }
        topics = {"Main", "Title", std::to_string(tip.Tip), "Tips"};
    }
    return topics;
}

void TFProgramModule::UpdateHelperTopics(bool show) {
    // While the main form is being destroyed its editors and palettes must no longer be asked for
    // topics.
    if (FDestroying) return;
    ShowHelperTopics(HelperContextTopics(), show, NoMove, 0, 0, 0);
}

void TFProgramModule::ReloadHelper() {
    // Picks up the help file for the language now in force; without a bubble there is nothing to
    // do, as its constructor loads the file itself.
    if (FHelperModule) FHelperModule->LoadHelpFile();
}

void TFProgramModule::AHelperExecute() {
    // A closed bubble has deleted itself and cleared this pointer, so a fresh one is made here;
    // one that is still open is only raised.
    if (!FHelperModule) FHelperModule = new TFHelperModule(*this);
    FHelperModule->show();
    FHelperModule->raise();
    // Clear of the help viewer's window and its close button.
    if (FHelpViewer && FHelpViewer->isVisible()) FHelperModule->Avoid(FHelpViewer);
}

void TFProgramModule::OpenHelperUrl(const std::string& url) {
    // In strict mode Qt does not repair a malformed address but gives an invalid one. The OpenUrl
    // hook, when set, receives the address in place of the desktop's browser.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (OpenUrl)
        OpenUrl(address);
    else
        QDesktopServices::openUrl(address);
}

} // namespace qv
