// The new-score wizard ("New composition"): a preview score built live from
// five pages (Title, Instruments, Data, Layout, Page), kept in the settings
// section "FNewComposition" and loadable from score templates. OK leaves the
// finished preview for the caller to copy into a new document.
#pragma once

#include <QDialog>

#include <memory>

namespace qv {

class TQVDocumentHost;
class TQVScore;
class TQVWindow;

class TFNewComposition : public QDialog {
public:
    // Mode 0 a new score, 1 new lessons (time and "Mute" shown, no title page).
    TFNewComposition(TQVDocumentHost& host, int mode, QWidget* parent = nullptr);
    ~TFNewComposition() override;

    // The preview score (the new document's score after OK) and its window.
    TQVScore& Preview();
    TQVWindow& PreviewWindow();
    // What the caller reads at OK: "Time (seconds)" x 100, the leading pages
    // ("Page count" with "Create title page", else 0) and "Mute".
    int LessonTime() const;
    int LeadingPages() const;
    bool Mute() const;

private:
    TQVDocumentHost& FHost;
    int FMode;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;
};

} // namespace qv
