// The picture dialog ("Image properties": a picture loaded from a file,
// cleared or saved, its size and three drawing options), the music-character
// dialog (one glyph of the music font) and the chord-name dialog. They only
// show values and give them back; the opener fills them, runs them modally
// and reads them on OK.
#pragma once

#include "editor/document/chorditemeditor.h" // TFChordEditor, over TQVChordItemEditor
#include "editor/tools/elementdialog.h"
#include "platform/graphics/picture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace qv {

class TECCharButton;

// --- pictures -----------------------------------------------------------------------------------

// The largest picture file taken.
constexpr int64_t MaxPictureFileSize = int64_t(64) << 20;
// The picture's sides in the dialog (× 8 fits the item's 16-bit fields).
constexpr int MaxPictureSide = 8191;

// Reads a picture file into `picture`: refused (EQVError naming the file)
// when it is larger than 64 MiB, of no known kind, or of a decoded kind
// whose data does not decode; `picture` is then unchanged. Metafiles keep
// their bytes undecoded.
void LoadPictureFile(const std::string& fileName, TQVPicture& picture);
// The save dialog's filter and the file extension of a picture's kind
// ("" for none).
struct TQVPictureFileKind {
    std::string Filter;    // "JPEG|*.jpg"
    std::string Extension; // ".jpg"
};
TQVPictureFileKind PictureFileKind(const TQVGraphic& graphic);

// The picture as the dialog shows it: drawn at its size from the top left,
// centred or stretched; a metafile (or a picture that did not decode) as a
// box with its kind's name.
class TQVPictureView : public QWidget {
public:
    explicit TQVPictureView(QWidget* parent = nullptr);
    TQVPicture& Picture() { return FPicture; }
    const TQVPicture& Picture() const { return FPicture; }
    bool Center = false;
    bool Stretch = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQVPicture FPicture;
};

class TFImageProperties : public TQVElementDialog {
public:
    explicit TFImageProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFImageProperties() override { SaveFrame(); }

    // The picture (owned by the view; the opener copies it out).
    TQVPicture& Picture() { return IImage->Picture(); }
    void SetPicture(const TQVPicture& picture);
    // EWidth / EHeight as numbers; -1 when the text is none.
    int ImageWidth() const;
    int ImageHeight() const;
    void SetImageSize(int width, int height);

    // The handlers, as the controls run them.
    void EWidthChangeData();
    void EHeightChangeData();
    void CBCenterClick();
    void CBStretchClick();
    void BBLoadClick();
    void BBClearClick();
    void BBSaveClick();

    // The file choosers (the document form's; tests answer): the file to
    // open from a start name (empty: cancelled), and the name to save to
    // under a filter (false: cancelled).
    std::function<std::string(const std::string& start, const std::string& filter)> ChooseOpenFile;
    std::function<bool(std::string& fileName, const std::string& filter)> ChooseSaveFile;
    // The name the open dialog starts with (the tutorial's picture).
    std::string StartFileName;

    QLabel* LWidth = nullptr;
    QLineEdit* EWidth = nullptr;
    QLabel* LHeight = nullptr;
    QLineEdit* EHeight = nullptr;
    QScrollArea* ECScrollPanel1 = nullptr;
    QFrame* SImage = nullptr;
    TQVPictureView* IImage = nullptr;
    QCheckBox* CBCenter = nullptr;
    QCheckBox* CBStretch = nullptr;
    QCheckBox* CBTransparent = nullptr;
    QPushButton* BBLoad = nullptr;
    QPushButton* BBClear = nullptr;
    QPushButton* BBSave = nullptr;

protected:
    // Width and height 1..8191, else the message.
    bool CanAccept() override;
    void WriteSettings() override;

private:
    // The numbered text of the form, English without a language record.
    std::string Say(int number, const char* english) const;
    void ShowError(const std::string& text);
    void PlaceImage();
};

// --- music characters ---------------------------------------------------------------------------

class TFCharProperties : public TQVElementDialog {
public:
    // noteStyle 1: the glyphs in the jazz face.
    explicit TFCharProperties(TQVSettingsStore* store, QWidget* parent = nullptr, int noteStyle = 0);
    ~TFCharProperties() override { SaveFrame(); }

    // The code of the first pressed glyph button, 0 when none is.
    int GetChar() const;
    // The glyph button of a name (nil when none).
    TECCharButton* Button(const char* name) const;
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

    // The music font faces.
    static constexpr const char* MusicFace = "Corvant Glyphs";
    static constexpr const char* JazzMusicFace = "Corvant Glyphs Jazz";

    QWidget* PNotes = nullptr;

private:
    std::vector<TECCharButton*> FButtons;
};

// The chord-name dialog is TFChordEditor (editor/document/chorditemeditor.h):
// it holds its editor control through TQVChordItemEditor, made by the
// factory the program sets.

} // namespace qv
