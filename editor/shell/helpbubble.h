// The help bubble: a small stay-on-top window showing short help pages for
// what the user does (the palette in use, the lane shown, the dialog open,
// a tip of the day without a document). Dialogs hand it their topics; it
// steps aside so as not to cover the dialog that asked.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;

namespace qv {

class TECXMLHelp;
class TECFormDesigner;
class TFProgramModule;

// The bubble's new left edge when a form at Left..Left+Width asks for its
// topics: out of the form's way to the right (or flush with the screen's
// right edge), or to the left of a form it overlaps from the left.
int HelperStepAside(int bubbleLeft, int bubbleWidth, int left, int width, int screenWidth);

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
    // from the asking form's rectangle.
    void ShowTopics(int left, int top, int width, int height);
    // A link of the bubble's pages.
    void HHelperClickRef(const std::string& ref);
    void CBCancelClick();
    // The window's shape for its size.
    static QRegion BubbleRegion(int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LayoutControls();
    TFProgramModule& FMain;
};

} // namespace qv
