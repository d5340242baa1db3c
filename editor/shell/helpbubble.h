// The help bubble: a small stay-on-top window showing short help pages for
// what the user does (the palette in use, the lane shown, the dialog open,
// a tip of the day without a document). Dialogs hand it their topics; it
// steps aside so as not to cover the dialog that asked.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;

namespace qv {

class TECXMLHelp;
class TECFormDesigner;
class TFProgramModule;

// Where the bubble (its screen rectangle) stands clear of the windows it
// must not cover (their screen rectangles, frames included): where it is
// when it covers none of them; else beside one of them, to the right or to
// the left (the side it overlaps from first) at its own height, or below
// or above it, wholly on the screen and clear of all of them. None when
// there is no such place.
std::optional<QPoint> HelperPlaceAside(const QRect& bubble, const std::vector<QRect>& windows, const QRect& screen);

// The tip of the day: the stored number and day (day numbers; a tip
// outside 0..51 or no readable day count as the defaults, 0 and today - 1000)
// give today's number; Changed when the day moved on and the values are to
// be stored.
struct TQVTipOfDay {
    int Tip = 0;
    int64_t Day = 0;
    bool Changed = false;
};
TQVTipOfDay NextTipOfDay(int storedTip, bool dayRead, int64_t storedDay, int64_t today);
inline constexpr int HelperTipCount = 51;

// The main form's context topics (palette tabs' names, lanes) and the
// panel's and bubble's page names, for the check that each has its page.
const std::vector<std::string>& HelperTopicNames();

class TFHelperModule : public QWidget {
public:
    explicit TFHelperModule(TFProgramModule& main);
    ~TFHelperModule() override;

    TECXMLHelp* HHelper = nullptr;
    QFrame* SHelper = nullptr;
    QCheckBox* CBCancel = nullptr;
    TECFormDesigner* FDHelper = nullptr;

    // The bubble container of the interface language (with its fallback).
    void LoadHelpFile();
    // Shows the program's topic list; with Left above -1000 steps aside
    // from the asking form's rectangle (and from that form while it is
    // shown); with -1000 it goes back to its place once no form it stepped
    // aside for is shown any more.
    void ShowTopics(int left, int top, int width, int height);
    // Keeps clear of `window` while it is shown (following its moves), and
    // goes back to where it stood once no window it keeps clear of is
    // shown. Without room beside the windows it hides meanwhile.
    void Avoid(QWidget* window);
    // The place it goes back to; its own place when it stands there.
    QPoint HomePosition() const { return FAside ? FHome : pos(); }
    bool SteppedAside() const { return FAside; }
    // A link of the bubble's pages.
    void HHelperClickRef(const std::string& ref);
    void CBCancelClick();
    // The window's shape for its size.
    static QRegion BubbleRegion(int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutControls();
    // The window of the program whose screen rectangle (frame or client)
    // is this one: the form that asked.
    QWidget* AskingWindow(const QRect& rect) const;
    // Places the bubble clear of the windows kept clear of (and of
    // `extra`, a form that asked without a window found for it).
    void KeepClear();
    void ReturnHome();
    void MoveTo(QPoint place);

    TFProgramModule& FMain;
    // Where the bubble stood before it stepped aside; set while aside.
    QPoint FHome;
    bool FAside = false;
    // Hidden for want of room beside the windows kept clear of.
    bool FHiddenAside = false;
    // The places the program put it since it stepped aside: a move
    // elsewhere is the user's.
    std::vector<QPoint> FPlaced;
    bool FClearPending = false;
    std::vector<QPointer<QWidget>> FAvoided;
    // A form that asked whose window is not known: kept clear of until the
    // main form's topics come back.
    std::optional<QRect> FAskedRect;
};

} // namespace qv
