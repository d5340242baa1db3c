// The news window: a small stay-on-top window that shows the maker's news
// feed in a TECRssReader, with the "Get news" check box. It closes as soon
// as it loses the focus and frees itself; each "Latest News" makes a new one.
#pragma once

#include <QWidget>

#include <string>

class QCheckBox;
class QFrame;

namespace qv {

class TECRssReader;
class TECFormLanguage;
class TFProgramModule;

class TFNewsModule : public QWidget {
public:
    // A window without owner; it frees itself when closed.
    explicit TFNewsModule(TFProgramModule& main);
    ~TFNewsModule() override;

    // Points HNews at the feed of the interface language, else the general
    // feed: first in the user's news folder (what the fetcher stored), then
    // in the program folder's. False when there is none.
    bool LoadNews();
    // The feed shown came from the fetcher (not shipped with the program).
    bool Fetched() const { return FFetched; }

    // The link handler of HNews: "chm://" help topics, "cmd://" main
    // commands (only from the shipped feed), http and https addresses to
    // the browser; anything else is ignored.
    void HNewsClickRef(const std::string& ref);
    // The check box: the "News" option.
    void CBCancelClick();

    TECRssReader* HNews = nullptr;
    QFrame* SNews = nullptr;
    QCheckBox* CBCancel = nullptr;
    TECFormLanguage* FLNews = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void WriteBounds();
    void LayoutControls();

    TFProgramModule& FMain;
    bool FFetched = false;
};

// The news feed's file name in a folder for a language code: the
// language's own when it exists, else the general one when that exists;
// empty when neither does.
std::string NewsFeedIn(const std::string& folder, const std::string& code);

} // namespace qv
