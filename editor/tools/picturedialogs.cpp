// The picture and music-character dialogs (see picturedialogs.h).
#include "editor/tools/picturedialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/namedialogs.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "platform/base/streams.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

// --- reading and writing picture files ----------------------------------------------------------

namespace {

// A JPEG stream ends with its end-of-image marker; a cut file lacks it
// (the decoder fills the missing rows with grey and calls that success).
bool HasJpegEnd(const std::vector<uint8_t>& bytes) {
    // The test reads the old i, so the body sees size - 1 down to 3: four bytes give one look, at
    // bytes 2 and 3, and three or fewer give none. Searching backwards finds the marker at once in
    // a whole file and also accepts files with extra bytes after it.
    for (size_t i = bytes.size(); i-- > 3;)
        if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) return true;
    return false;
}

// Gives the text that the picture view writes in its box when a graphic has no image to draw; a
// kind not listed gives an empty text.
const char* KindName(TQVGraphicKind kind) {
    switch (kind) {
    case TQVGraphicKind::Bitmap: return "Bitmap";
    case TQVGraphicKind::Gif: return "GIF";
    case TQVGraphicKind::Jpeg: return "JPEG";
    case TQVGraphicKind::Icon: return "Icon";
    case TQVGraphicKind::Metafile: return "Metafile";
    case TQVGraphicKind::Png: return "PNG";
    case TQVGraphicKind::Tiff: return "TIFF";
    default: return "";
    }
}

} // namespace

// Fills the picture only once every check has passed: size, known kind, decoded image. Each
// refusal throws before the last assignment, so the caller's picture is untouched by a failed
// load.
void LoadPictureFile(const std::string& fileName, TQVPicture& picture) {
    std::error_code error;
    // The overload with an error code is used so that a missing or unreadable file ends in the
    // message below rather than in a filesystem exception.
    const uintmax_t size = fs::file_size(fs::u8path(fileName), error);
    if (error) throw EQVError("The picture file \"" + fileName + "\" cannot be read.");
    // Tested before the stream loads the file, so an oversized file is never read into memory.
    if (size > static_cast<uintmax_t>(MaxPictureFileSize))
        throw EQVError("The picture file \"" + fileName + "\" is larger than 64 MB.");
    TQVMemoryStream stream;
    stream.LoadFromFile(fileName);
    // The kind comes from the bytes alone; the extension has no say, so a PNG named "a.bmp" is
    // treated by its content.
    const TQVGraphicKind kind = DetectGraphicKind(stream.Data());
    if (kind == TQVGraphicKind::None)
        throw EQVError("The file \"" + fileName + "\" is no picture of a known kind.");
    // Decoding goes into a local picture first, because the caller's one must survive the throw
    // below.
    TQVPicture loaded;
    TQVGraphic* graphic = loaded.NewGraphic(kind);
    graphic->LoadFromBytes(stream.Data());
    // A metafile passes without an image, since none is decoded for it. Every other kind needs an
    // image, and a JPEG must also hold its end marker.
    const bool decoded = kind == TQVGraphicKind::Metafile ||
                         (!graphic->Image().isNull() && (kind != TQVGraphicKind::Jpeg || HasJpegEnd(graphic->Bytes())));
    if (!decoded) throw EQVError("The picture in \"" + fileName + "\" cannot be decoded.");
    picture = loaded;
}

// Pairs the save dialog's filter with the extension that BBSaveClick forces on the chosen name. An
// unlisted kind gives both empty, and BBSaveClick then leaves the name's extension alone.
TQVPictureFileKind PictureFileKind(const TQVGraphic& graphic) {
    switch (graphic.Kind()) {
    case TQVGraphicKind::Gif: return {"GIF|*.gif", ".gif"};
    case TQVGraphicKind::Jpeg: return {"JPEG|*.jpg", ".jpg"};
    case TQVGraphicKind::Icon: return {"ICON|*.ico", ".ico"};
    case TQVGraphicKind::Bitmap: return {"BITMAP|*.bmp", ".bmp"};
    case TQVGraphicKind::Png: return {"PNG|*.png", ".png"};
    case TQVGraphicKind::Tiff: return {"TIFF|*.tif", ".tif"};
    case TQVGraphicKind::Metafile: {
        // An enhanced metafile's bytes are no placeable metafile.
        const bool enhanced = !graphic.Bytes().empty() && graphic.Bytes()[0] == 0x01;
        return enhanced ? TQVPictureFileKind{"Metafile|*.emf", ".emf"} : TQVPictureFileKind{"Metafile|*.wmf", ".wmf"};
    }
    default: return {};
    }
}

// --- the picture view ---------------------------------------------------------------------------

TQVPictureView::TQVPictureView(QWidget* parent) : QWidget(parent) {}

// Stretch wins over Center: with both set the image fills the view. With neither it is drawn
// unscaled from the top left corner.
void TQVPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TQVGraphic* graphic = FPicture.Graphic();
    if (!graphic || graphic->Empty()) return;
    const QImage image = graphic->DrawableImage();
    if (image.isNull()) {
        // Drawn as a named box: the program decodes no metafiles.
        painter.setPen(Qt::darkGray);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
        // rectangle is shrunk to keep the right and bottom edges inside the view.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(KindName(graphic->Kind())));
        return;
    }
    if (Stretch) {
        painter.drawImage(rect(), image);
    } else if (Center) {
        // An image larger than the view gets a negative offset and is cut evenly: 300 pixels in a
        // view of 100 start at (100 - 300) / 2 = -100.
        painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
    } else {
        painter.drawImage(QPoint(0, 0), image);
    }
}

// --- the picture dialog -------------------------------------------------------------------------

namespace {

// The constructor reads the three options from this section and WriteSettings writes them there,
// so both must keep using the same name.
constexpr const char* ImageSection = "FImageProperties";

// Blanks around the number are allowed. Empty text, "12.5" or a number too large for an int gives
// -1, which PlaceImage draws as 0 and CanAccept refuses. A typed negative number is returned as it
// is.
int ParseSide(const QLineEdit& edit) {
    bool ok = false;
    const int value = edit.text().trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

TFImageProperties::TFImageProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFImageProperties", store, parent) {
    LWidth = Named(new QLabel(QStringLiteral("Width"), this), "LWidth");
    EWidth = Named(new QLineEdit(QStringLiteral("32"), this), "EWidth");
    LHeight = Named(new QLabel(QStringLiteral("Height"), this), "LHeight");
    EHeight = Named(new QLineEdit(QStringLiteral("32"), this), "EHeight");
    for (QLineEdit* edit : {EWidth, EHeight}) edit->setFixedWidth(60);

    ECScrollPanel1 = Named(new QScrollArea(this), "ECScrollPanel1");
    // The scroll area must not fit the frame to itself: PlaceImage sets the frame's size, and
    // scroll bars appear when it outgrows the area.
    ECScrollPanel1->setWidgetResizable(false);
    ECScrollPanel1->horizontalScrollBar()->setSingleStep(10);
    ECScrollPanel1->verticalScrollBar()->setSingleStep(10);
    // Made without a parent because setWidget below hands the frame to the scroll area, which then
    // owns it together with the view inside.
    SImage = Named(new QFrame, "SImage");
    SImage->setFrameShape(QFrame::Box);
    IImage = Named(new TQVPictureView(SImage), "IImage");
    ECScrollPanel1->setWidget(SImage);

    CBCenter = Named(new QCheckBox(QStringLiteral("Center"), this), "CBCenter");
    CBStretch = Named(new QCheckBox(QStringLiteral("Stretch"), this), "CBStretch");
    CBTransparent = Named(new QCheckBox(QStringLiteral("Transparent"), this), "CBTransparent");
    BBLoad = Named(new QPushButton(QStringLiteral("Load"), this), "BBLoad");
    BBClear = Named(new QPushButton(QStringLiteral("Clear"), this), "BBClear");
    BBSave = Named(new QPushButton(QStringLiteral("Save"), this), "BBSave");

    auto* size = new QHBoxLayout;
    size->addWidget(LWidth);
    size->addWidget(EWidth);
    size->addSpacing(12);
    size->addWidget(LHeight);
    size->addWidget(EHeight);
    size->addStretch(1);
    auto* side = new QVBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{CBCenter, CBStretch, CBTransparent})
        side->addWidget(control);
    side->addSpacing(12);
    for (QWidget* control : std::initializer_list<QWidget*>{BBLoad, BBClear, BBSave}) side->addWidget(control);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(ECScrollPanel1, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(size);
    layout->addLayout(body, 1);

    // Wraps each handler so that an exception, such as a refused file in LoadPictureFile, becomes
    // a message box; Qt does not support exceptions leaving a slot. The handler pointer is
    // captured by value because the inner function outlives this call.
    const auto guard = [this](void (TFImageProperties::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                ShowError(error.what());
            }
        };
    };
    connect(EWidth, &QLineEdit::textChanged, this, guard(&TFImageProperties::EWidthChangeData));
    connect(EHeight, &QLineEdit::textChanged, this, guard(&TFImageProperties::EHeightChangeData));
    connect(CBCenter, &QCheckBox::clicked, this, guard(&TFImageProperties::CBCenterClick));
    connect(CBStretch, &QCheckBox::clicked, this, guard(&TFImageProperties::CBStretchClick));
    // Shares the Stretch handler, which reads only CBStretch, so a click here merely repaints the
    // view.
    connect(CBTransparent, &QCheckBox::clicked, this, guard(&TFImageProperties::CBStretchClick));
    connect(BBLoad, &QPushButton::clicked, this, guard(&TFImageProperties::BBLoadClick));
    connect(BBClear, &QPushButton::clicked, this, guard(&TFImageProperties::BBClearClick));
    connect(BBSave, &QPushButton::clicked, this, guard(&TFImageProperties::BBSaveClick));

    // Without a store the three boxes stay unchecked.
    if (TQVSettingsStore* settings = Store()) {
        CBCenter->setChecked(settings->ReadRegBool(ImageSection, "Center", false));
        CBStretch->setChecked(settings->ReadRegBool(ImageSection, "Stretch", false));
        CBTransparent->setChecked(settings->ReadRegBool(ImageSection, "Transparent", false));
    }
    MakeOkCancel(layout);
    adjustSize();
    // Sets a lower bound only: a layout 380 wide grows to 420, while one 500 wide keeps its width.
    resize(std::max(width(), 420), std::max(height(), 320));
    // Comes after the default size, which would otherwise overwrite whatever frame is restored
    // here.
    RestoreFrame();
    // What showing runs: the size and option handlers.
    PlaceImage();
    // Called by hand because setChecked does not emit clicked; without these two calls the view
    // would ignore the options read from the store until the user clicks.
    CBCenterClick();
    CBStretchClick();
}

// Keeps just the three options, under the keys the constructor reads; the picture and its size are
// not stored here.
void TFImageProperties::WriteSettings() {
    Store()->WriteRegBool(ImageSection, "Center", CBCenter->isChecked());
    Store()->WriteRegBool(ImageSection, "Stretch", CBStretch->isChecked());
    Store()->WriteRegBool(ImageSection, "Transparent", CBTransparent->isChecked());
}

// The number identifies a text within this dialog, so it must stay with its English wording: 1 is
// "Error" both in ShowError and in CanAccept.
std::string TFImageProperties::Say(int number, const char* english) const {
    return DialogText(*this, number, english);
}

void TFImageProperties::ShowError(const std::string& text) {
    ShowMessageBlock(Say(1, "Error"), text, 0, nullptr, nullptr, mbOk);
}

// Leaves the width and height fields alone, unlike a load from a file; a caller that wants another
// size calls SetImageSize too.
void TFImageProperties::SetPicture(const TQVPicture& picture) {
    IImage->Picture() = picture;
    IImage->update();
}

int TFImageProperties::ImageWidth() const { return ParseSide(*EWidth); }
int TFImageProperties::ImageHeight() const { return ParseSide(*EHeight); }

// Each setText that changes a field runs PlaceImage through textChanged. Going from 32 x 32 to 64
// x 48, the frame is first 66 x 34 and then 66 x 50.
void TFImageProperties::SetImageSize(int width, int height) {
    EWidth->setText(QString::number(width));
    EHeight->setText(QString::number(height));
}

// Runs on every keystroke, so it must cope with half-typed text: "100" by an empty height reads as
// 100 by -1 and gives a view of 100 x 0 in a frame of 102 x 2.
void TFImageProperties::PlaceImage() {
    // The frame holds the view with a pixel around it; sizes out of range
    // are drawn at the nearest end.
    const int width = std::clamp(ImageWidth(), 0, MaxPictureSide);
    const int height = std::clamp(ImageHeight(), 0, MaxPictureSide);
    SImage->resize(width + 2, height + 2);
    IImage->setGeometry(1, 1, width, height);
}

void TFImageProperties::EWidthChangeData() { PlaceImage(); }
void TFImageProperties::EHeightChangeData() { PlaceImage(); }

void TFImageProperties::CBCenterClick() {
    IImage->Center = CBCenter->isChecked();
    IImage->update();
}

void TFImageProperties::CBStretchClick() {
    // "Transparent" changes nothing inside the dialog.
    IImage->Stretch = CBStretch->isChecked();
    IImage->update();
}

// Asks for a file, through ChooseOpenFile when that is set and otherwise through Qt's dialog. A
// refused file throws out of here to the guard in the constructor, so the repaint and the size
// change are skipped.
void TFImageProperties::BBLoadClick() {
    const std::string filter = "Pictures (*.bmp *.gif *.jpg *.jpeg *.png *.tif *.tiff *.ico *.wmf *.emf)";
    std::string file;
    if (ChooseOpenFile)
        file = ChooseOpenFile(StartFileName, filter);
    else
        file = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(StartFileName),
                                            QString::fromStdString(filter), nullptr,
                                            QFileDialog::DontUseNativeDialog)
                   .toStdString();
    // An empty name means the choice was cancelled.
    if (file.empty()) return;
    LoadPictureFile(file, Picture()); // refused: the old picture stays
    IImage->update();
    const TQVGraphic* graphic = Picture().Graphic();
    // The fields follow the loaded picture, but a graphic that reports no size keeps the old
    // numbers. A side above MaxPictureSide is still entered here; CanAccept then refuses it until
    // it is lowered.
    if (graphic && graphic->Width() > 0 && graphic->Height() > 0) SetImageSize(graphic->Width(), graphic->Height());
}

// The size fields keep their numbers, so the frame stays as large as before.
void TFImageProperties::BBClearClick() {
    Picture().Clear();
    IImage->update();
}

// Saves the graphic in its own kind: name, extension, question about an existing file, then
// writing. The extension has to be settled before the question, so that the question concerns the
// file really written.
void TFImageProperties::BBSaveClick() {
    const TQVGraphic* graphic = Picture().Graphic();
    if (!graphic || graphic->Empty()) return;
    const TQVPictureFileKind kind = PictureFileKind(*graphic);
    std::string file;
    // Both ways of asking fill the file by reference and return whether a name was chosen;
    // ChooseSaveFile takes the place of the dialog when set.
    const bool chosen = ChooseSaveFile ? ChooseSaveFile(file, kind.Filter) : [&] {
        const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromStdString(kind.Filter),
                                                          nullptr, QFileDialog::DontUseNativeDialog);
        file = name.toStdString();
        return !name.isEmpty();
    }();
    if (!chosen || file.empty()) return;
    fs::path path = fs::u8path(file);
    // The name must match the kind of the graphic: a JPEG saved as "photo.png" becomes
    // "photo.jpg". Only the last part is replaced, so "score.v2" becomes "score.jpg".
    if (!kind.Extension.empty()) path.replace_extension(kind.Extension);
    file = path.string();
    // Any answer but Yes leaves the existing file as it is.
    if (fs::exists(path) &&
        ShowMessageBlock(Say(2, "Confirm"), FormatText(Say(3, "The file \"%s\" exists. Replace it?"), {file}), 1,
                         nullptr, nullptr, mbYes | mbNo) != mrYes)
        return;
    ReplaceFile(file, [graphic](TQVStream& stream) { graphic->SaveToStream(stream); });
}

// Refuses OK, with a message, unless both sides lie in 1 to MaxPictureSide; unreadable text
// arrives as -1 and fails too. The limit is written out in the message, so the text and the
// constant must change together.
bool TFImageProperties::CanAccept() {
    const auto fits = [](int side) { return side >= 1 && side <= MaxPictureSide; };
    if (fits(ImageWidth()) && fits(ImageHeight())) return true;
    ShowMessageBlock(Say(1, "Error"), Say(0, "Width and height are whole numbers from 1 to 8191."), 0, nullptr,
                     nullptr, mbOk);
    return false;
}

// --- the music-character dialog -----------------------------------------------------------------

namespace {

// One button of the panel: Name becomes the object name that Button looks up, Code is the byte
// GetChar returns while it is down, and an empty Hint means no tooltip.
struct TGlyph {
    const char* Name;
    uint8_t Code;
    const char* Hint;
};

// The glyph buttons in their order on the panel (eight to a row).
constexpr TGlyph Glyphs[] = {
    {"CBKeyG", 34, "Violin"},           {"CBKeyC", 35, "Bass"},
    {"CBBracket", 33, ""},              {"CBKeyF", 36, "Alt"},
    {"CBPause64", 81, "1/64 Pause"},    {"CBPause32", 80, "1/32 Pause"},
    {"CBPause16", 79, "1/16 Pause"},    {"CBPause8", 78, "1/8 Pause"},
    {"CBPause4", 77, "1/4 Pause"},      {"CBNote64", 48, "1/64 Note"},
    {"CBNote32", 47, "1/32 Note"},      {"CBNote16", 46, "1/16 Note"},
    {"CBNote8", 45, "1/8 Note"},        {"CBNote4", 44, "1/4 Note"},
    {"CBNote2", 43, "1/2 Note"},        {"CBNote", 42, "Note"},
    {"CBBemol", 64, "Bemol"},           {"CBDiesis", 65, "Diesis"},
    {"CBDBemol", 66, "Double-Bemol"},   {"CBDDiesis", 67, "Double-diesis"},
    {"CBBecarreBemol", 68, "Becarre-bemol"}, {"CBBecarreDiesis", 69, "Becarre-diesis"},
    {"CBBecarre", 70, "Becarre"},       {"CBSegno", 120, "It. segno"},
    {"CBBeginFonar", 121, ""},          {"CBGroup2", 124, "Gruppentto"},
    {"CBGroup1", 125, "Gruppentto"},    {"CBFermataUp", 140, "Fermata"},
    {"CBFermataDown", 141, "Fermata"},  {"CBMordent", 134, "Mordent"},
    {"CBDoubleMordent", 136, "Mondente"}, {"CBStrikeDoubleMordent", 137, "Mondente"},
    {"CBPedalUp", 122, "Press pedal"},  {"CBPedalDown", 123, "Release pedal"},
    {"CBStrikeMordent", 135, "Mondente"}, {"CBSrikeGroup1", 126, "Gruppentto"},
    {"CBSrikeGroup2", 127, "Gruppentto"},
};
constexpr int GlyphColumns = 8;
// The pitch of the grid in pixels; buttons are one pixel smaller, which leaves a gap between
// neighbours.
constexpr int GlyphCell = 30;

} // namespace

// Builds the buttons from the table alone, so a new entry there needs no change here: its place
// and the panel's height follow from its index.
TFCharProperties::TFCharProperties(TQVSettingsStore* store, QWidget* parent, int noteStyle)
    : TQVElementDialog("TFCharProperties", store, parent) {
    // A title of its own: without one the window manager shows the program's.
    setWindowTitle("Char");
    PNotes = Named(new QWidget(this), "PNotes");
    TQVFont font;
    // Style 1 takes the jazz face and any other value the normal one; the codes are the same for
    // both.
    font.Name = noteStyle == 1 ? JazzMusicFace : MusicFace;
    font.Size = 16;
    int index = 0;
    for (const TGlyph& glyph : Glyphs) {
        auto* button = Named(new TECCharButton(PNotes), glyph.Name);
        button->SetFont(font);
        button->SetByte(glyph.Code);
        button->SetPosX(7);
        button->SetPosY(-10);
        // All glyphs in one group: at most one down, all may be up.
        button->SetGroupIndex(1);
        button->SetAllowAllUp(true);
        if (*glyph.Hint) button->setToolTip(QString::fromUtf8(glyph.Hint));
        // Index 10 (CBNote32) falls in column 2 of row 1 and so sits at x = 2 + 2 * 30 = 62, y = 2
        // + 1 * 30 = 32.
        button->setGeometry(2 + (index % GlyphColumns) * GlyphCell, 2 + (index / GlyphColumns) * GlyphCell,
                            GlyphCell - 1, GlyphCell - 1);
        FButtons.push_back(button);
        ++index;
    }
    // Rounds up so that a partly filled last row counts: the 37 glyphs give (37 + 7) / 8 = 5 rows
    // and a panel 4 + 5 * 30 = 154 high.
    const int rows = (index + GlyphColumns - 1) / GlyphColumns;
    PNotes->setFixedSize(4 + GlyphColumns * GlyphCell, 4 + rows * GlyphCell);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PNotes, 0, Qt::AlignHCenter);
    FinishFrame(layout);
}

// The shared group lets at most one button be down, so the first one found is the choice. 0 means
// none, which is unambiguous as long as no glyph in the table has code 0.
int TFCharProperties::GetChar() const {
    for (const TECCharButton* button : FButtons)
        if (button->Down()) return button->Byte();
    return 0;
}

// Finds a button by its name in the glyph table, spelled exactly as there; an unknown name gives
// nil, so callers must test the result.
TECCharButton* TFCharProperties::Button(const char* name) const {
    for (TECCharButton* button : FButtons)
        if (button->objectName() == QLatin1String(name)) return button;
    return nullptr;
}

} // namespace qv
