// The print preview ("Preview"): a modal form over a score window in preview
// style that shows the document's pages, zoomed to the page width, the page
// height or a percentage, several pages a row, paged by rows (two pages at a
// time in book mode), and prints them through the main form.
//
// Settings (section "FPreviewModule"): Bounds, WindowState, Scale (the zoom
// entry, 1 "By height" by default and for a stored entry that does not
// exist) and PageCount (pages a row, at least 1); written when the form is
// freed.
#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace qv {

class TECFormLanguage;
class TQVScore;
class TQVSettingsStore;
class TQVWindow;

class TFPreviewModule : public QDialog {
public:
    // `mainForm` gives the size without stored bounds.
    TFPreviewModule(TQVSettingsStore& store, QWidget* mainForm);
    ~TFPreviewModule() override;
    TFPreviewModule(const TFPreviewModule&) = delete;
    TFPreviewModule& operator=(const TFPreviewModule&) = delete;

    // The zoom box's entries: 0 "By width", 1 "By height", then percentages.
    static constexpr int ScaleCount = 8;

    TQVWindow* QVPreview = nullptr;
    QToolBar* MMPreview = nullptr;
    QComboBox* CBScale = nullptr;
    QLineEdit* EPagePerLine = nullptr;
    QToolButton* MIPagePerLineUp = nullptr;
    QToolButton* MIPagePerLineDown = nullptr;
    QAction* AFirst = nullptr;
    QAction* APrev = nullptr;
    QAction* ANext = nullptr;
    QAction* ALast = nullptr;
    QAction* APrint = nullptr;
    QAction* MIExit = nullptr;
    TECFormLanguage* FLPreviewModule = nullptr;

    // The preview shows this score (the note names of its active window).
    void SetScore(TQVScore* score, bool noteShow);
    // The preview's Print: the main form's print of the shown score.
    std::function<void(TQVScore& score)> OnPrint;

    // Applies the zoom entry chosen in CBScale.
    void CBScaleChange();
    // A typed pages-a-row count: a text that is no number (or below 1) is 1.
    void EPagePerLineChange();
    // The up-down entry: one page a row more (up) or fewer.
    void MIPagePerLineClick(bool up);
    void AFirstExecute();
    void APrevExecute();
    void ANextExecute();
    void ALastExecute();
    void APrintExecute();
    // The navigation commands' state from the current page and the page count.
    void UpdateNavigation();
    // The form's keys: Esc closes, the keypad's + and - zoom by 25.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyZoomChoice();
    void Navigated();
    int PageCount() const;
    TQVSettingsStore& FStore;
    bool FShown = false;
};

} // namespace qv
