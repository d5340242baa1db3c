// The new piece wizard ("New composition" of "Add composition" and "Add
// lesson"): a preview piece built from chosen instruments, the Data page
// (tempo, key, time, pick-up, part names, the parts tree) and the Layout
// page (the piece's own intervals, staff size and note spacing).
#pragma once

#include <QDialog>

#include <memory>
#include <string>

namespace qv {

class TQVDocumentHost;
class TQVPiece;
class TQVScore;
class TQVWindow;

class TFNewPiece : public QDialog {
public:
    // Document: the active document's score (page and layout taken from it); may be nil.
    TFNewPiece(TQVDocumentHost& host, TQVScore* document, QWidget* parent = nullptr);
    ~TFNewPiece() override;

    // "Add lesson": the caption, and the lesson fields shown for a lesson score.
    void SetLesson(const std::string& caption, bool showLessonFields);
    // The preview piece copied over Piece, then the lesson time and the mute bit.
    void ApplyToPiece(TQVPiece& piece);

    TQVScore& Preview();
    TQVWindow& PreviewWindow();

private:
    TQVDocumentHost& FHost;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;
};

} // namespace qv
