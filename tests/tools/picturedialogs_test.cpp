// The picture dialog (files loaded, refused and saved, the size checked,
// the options remembered), the music-character dialog and the chord-name
// dialog over a stand-in editor control; "Edit image" in the real main form.
#include <gtest/gtest.h>

#include "tests/setup/execanswer.h"
#include "tests/tools/namesfixture.h"

#include "controls/buttons/charbutton.h"
#include "editing/commandframe.h"
#include "editing/editing.h"
#include "editor/tools/picturedialogs.h"
#include "editor/tools/tooldialogs.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;

// Plays the user on the picture, music-character and chord-name dialogs and compares what they
// answer, show in message boxes and write to disk. Pictures are encoded in memory, written under
// the fixture's paths and fed to a dialog through its chooser callbacks, so no real file chooser
// is needed. Some tests build a dialog directly; others register a function with On and then call
// Tools, which opens the dialog that function acts on. Boxes gathers the messages shown, so a test
// that counts them per case clears it first. The main-form test instead answers the dialog of a
// running command and compares whole saved scores.
constexpr int PictureDialogsOk = QDialog::Accepted;

std::vector<uint8_t> Encoded(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    // The remainders keep each channel in 0..255 and make neighbouring pixels differ: pixel (40,
    // 2) gets red 280 % 256 = 24, green 26 and blue 80. The formula has no random part, so equal
    // arguments give the same picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray data;
    // The buffer writes straight into data, which therefore has to be declared first and outlive
    // it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // An image format without a writer fails here and is named. ASSERT_TRUE cannot stand in a
    // function that returns a value, so after a failure the caller still gets whatever bytes there
    // are.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return {data.begin(), data.end()};
}

// Replaces a file that is already there. The stream closes when the function returns, so the bytes
// are on disk before a dialog opens the file; binary mode keeps line-end bytes from being
// translated.
void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A click of the mouse on a glyph button.
void PictureDialogsPress(TECCharButton* button) {
    // A null button ends this helper but not the test that called it; the failure is recorded and
    // the calling test goes on.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// A file that is missing gives an empty vector instead of an exception, so a comparison with
// expected bytes simply fails.
std::vector<uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A placeable metafile's header (a 2 x 1 inch frame at 1440 units per inch)
// and one record; the program keeps it undecoded.
std::vector<uint8_t> Metafile() {
    std::vector<uint8_t> bytes = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x40, 0x0B, 0xA0, 0x05, 0xA0, 0x05};
    // The sixteen listed bytes are followed by zeros up to a length of 40.
    bytes.resize(40, 0);
    return bytes;
}

class PictureDialogsTest : public EntryDialogsFixture {
protected:
    // Loads a file through the Load button, the chooser answering it.
    static void Load(TFImageProperties& d, const fs::path& file) {
        // The path is captured by value because the callback stays in the dialog after Load
        // returns; a later click on the button would get the same file again.
        d.ChooseOpenFile = [file](const std::string&, const std::string&) { return file.string(); };
        // click() runs the button's handler before it returns, so callers can look at the picture,
        // or at the refusal, on the next line.
        d.BBLoad->click();
    }
};

// --- loading -------------------------------------------------------------------------------------

// Each decoded kind loads with its size; the frame holds the view with a
// pixel around it; a metafile keeps its bytes and the size of its frame.
TEST_F(PictureDialogsTest, LoadTakesEveryKindWithItsSize) {
    struct TKindCase {
        const char* File;
        std::vector<uint8_t> Bytes;
        TQVGraphicKind Kind;
        int Width, Height;
    };
    // The sizes are those each file should report in pixels. The metafile has no pixels of its
    // own: its 2 x 1 inch frame has to come out as 192 x 96, which is 96 pixels to the inch.
    std::vector<TKindCase> cases = {
        {"a.png", Encoded(100, 40, "PNG"), TQVGraphicKind::Png, 100, 40},
        {"b.bmp", Encoded(30, 20, "BMP"), TQVGraphicKind::Bitmap, 30, 20},
        {"c.jpg", Encoded(64, 48, "JPEG"), TQVGraphicKind::Jpeg, 64, 48},
        {"d.ico", Encoded(32, 32, "ICO"), TQVGraphicKind::Icon, 32, 32},
        {"e.wmf", Metafile(), TQVGraphicKind::Metafile, 192, 96},
    };
    // These two kinds need an encoder that a Qt installation may lack, so they join the table only
    // where Qt lists one. Qt gives the names in lower case, hence the conversion before the
    // lookup.
    for (const char* format : {"GIF", "TIFF"})
        if (QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
            cases.push_back({format[0] == 'G' ? "f.gif" : "g.tif", Encoded(12, 8, format),
                             format[0] == 'G' ? TQVGraphicKind::Gif : TQVGraphicKind::Tiff, 12, 8});
    for (const TKindCase& c : cases) {
        const fs::path file = FilePath(c.File);
        WriteFile(file, c.Bytes);
        // A new dialog for each case keeps a picture or size from the previous file from passing
        // for the result of this one.
        TFImageProperties d(nullptr);
        Load(d, file);
        const TQVGraphic* graphic = d.Picture().Graphic();
        ASSERT_NE(graphic, nullptr) << c.File;
        EXPECT_EQ(graphic->Kind(), c.Kind) << c.File;
        // The graphic has to hold the file's bytes exactly as read, not a new encoding of the
        // decoded image; saving relies on the same rule.
        EXPECT_EQ(graphic->Bytes(), c.Bytes) << c.File;
        EXPECT_EQ(d.ImageWidth(), c.Width) << c.File;
        EXPECT_EQ(d.ImageHeight(), c.Height) << c.File;
        // One pixel on both sides adds two to each dimension: the 100 x 40 picture gets a 102 x 42
        // frame.
        EXPECT_EQ(d.SImage->size(), QSize(c.Width + 2, c.Height + 2)) << c.File;
        EXPECT_EQ(d.IImage->size(), QSize(c.Width, c.Height)) << c.File;
    }
    // Boxes is not cleared inside the loop, so this covers the messages of all the loads above.
    EXPECT_TRUE(Boxes.empty());
}

// A file too large, of no known kind, or cut short is refused by name; the
// picture and the size shown stay as they were.
TEST_F(PictureDialogsTest, LoadRefusesBadFilesAndKeepsTheOldPicture) {
    // Cut inside the scan data: the decoder alone would call it a picture.
    const std::vector<uint8_t> jpeg = Encoded(320, 240, "JPEG");
    const fs::path huge = FilePath("huge.png");
    {
        // The file begins as a real PNG, so a refusal has to come from its length and not from an
        // unknown kind.
        std::vector<uint8_t> head = Encoded(4, 4, "PNG");
        WriteFile(huge, head);
        // 70 << 20 is 73,400,320 bytes, above the limit of 64 MB (67,108,864). Growing the file
        // this way avoids building that much data in memory.
        fs::resize_file(huge, 70u << 20); // sparse
    }
    const struct {
        fs::path File;
        std::vector<uint8_t> Bytes; // none: the file is there already
        const char* Says;
    } cases[] = {
        {FilePath("cut.jpg"), {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)}, "cannot be decoded"},
        {huge, {}, "larger than 64 MB"},
        {FilePath("notes.txt"), {'h', 'e', 'l', 'l', 'o'}, "no picture of a known kind"},
        {FilePath("cut.png"), {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}, "cannot be decoded"},
        {FilePath("missing.png"), {}, "cannot be read"},
    };
    const fs::path good = FilePath("good.png");
    WriteFile(good, Encoded(10, 5, "PNG"));
    for (const auto& c : cases) {
        // Empty bytes mean that nothing is written: huge.png was made above, and missing.png has
        // to stay absent to reach the reading error.
        if (!c.Bytes.empty()) WriteFile(c.File, c.Bytes);
        TFImageProperties d(nullptr);
        // A good picture goes in first, so that there is something a failed load could wrongly
        // replace or clear.
        Load(d, good);
        // This is a copy, not a reference, so it still holds the old bytes whatever the next load
        // does to the graphic.
        const std::vector<uint8_t> before = d.Picture().Graphic()->Bytes();
        Boxes.clear();
        Load(d, c.File);
        // Exactly one message is required, and the assertion also guards the Boxes[0] accesses
        // that follow.
        ASSERT_EQ(Boxes.size(), 1u) << c.File;
        EXPECT_NE(Boxes[0].Text.find(c.File.filename().string()), std::string::npos) << Boxes[0].Text;
        EXPECT_NE(Boxes[0].Text.find(c.Says), std::string::npos) << Boxes[0].Text;
        ASSERT_NE(d.Picture().Graphic(), nullptr);
        EXPECT_EQ(d.Picture().Graphic()->Bytes(), before) << c.File;
        EXPECT_EQ(d.ImageWidth(), 10);
        EXPECT_EQ(d.ImageHeight(), 5);
    }
    // Cancelled: nothing changes.
    TFImageProperties d(nullptr);
    // An empty path is how the chooser callback says that the user cancelled.
    d.ChooseOpenFile = [](const std::string&, const std::string&) { return std::string(); };
    d.BBLoad->click();
    EXPECT_EQ(d.Picture().Graphic(), nullptr);
    // Clear is also pressed with no picture loaded and has to leave the dialog as it was.
    d.BBClear->click();
    EXPECT_EQ(d.Picture().Graphic(), nullptr);
}

// --- OK and the options --------------------------------------------------------------------------

// Width and height 1..8191, else the message and the dialog stays open.
// "Edit image" shows the item's values and gets back the user's.
TEST_F(PictureDialogsTest, OkChecksTheSize) {
    // The rows stand on both sides of each limit: 0 and 8192 are refused, 1 and 8191 pass. Text
    // and a negative number are refused too, while blanks around a number, as in \" 40 \", are
    // accepted.
    const struct {
        const char* Width;
        const char* Height;
        bool Accepted;
    } cases[] = {{"0", "5", false}, {"8192", "1", false}, {"abc", "3", false}, {"7", "-1", false},
                 {"1", "8191", true},  {"8191", "1", true},   {" 40 ", "30", true}};
    for (const auto& c : cases) {
        Boxes.clear();
        TFImageProperties d(nullptr);
        d.EWidth->setText(c.Width);
        d.EHeight->setText(c.Height);
        // -1 stands for a dialog that was not closed by the click, which is different from both
        // Accepted and Rejected.
        EXPECT_EQ(ClickOk(d), c.Accepted ? PictureDialogsOk : -1) << c.Width << " x " << c.Height;
        EXPECT_EQ(Boxes.size(), c.Accepted ? 0u : 1u) << c.Width << " x " << c.Height;
    }

    auto picture = std::make_shared<TQVPicture>();
    picture->NewGraphic(TQVGraphicKind::Png)->LoadFromBytes(Encoded(6, 6, "PNG"));
    // The function is registered before Tools opens the dialog below. It captures by reference, so
    // picture has to live until that call is over.
    On<TFImageProperties>([&](TFImageProperties& d) {
        EXPECT_EQ(d.ImageWidth(), 200);
        EXPECT_EQ(d.ImageHeight(), 30);
        EXPECT_TRUE(d.CBCenter->isChecked());
        EXPECT_FALSE(d.CBStretch->isChecked());
        EXPECT_TRUE(d.CBTransparent->isChecked());
        EXPECT_TRUE(d.IImage->Center);
        EXPECT_EQ(d.Picture().Graphic()->Bytes(), picture->Graphic()->Bytes());
        d.EWidth->setText("0");
        // The refused width must leave the dialog usable: the same dialog is corrected and
        // accepted a few lines further on.
        EXPECT_EQ(ClickOk(d), -1);
        d.EWidth->setText("50");
        // The box starts unchecked, so one click turns Stretch on; Center and Transparent keep the
        // values that came with the item.
        d.CBStretch->click();
        return ClickOk(d);
    });
    // The three flags are Center, Stretch and Transparent in that order, as the checks inside the
    // function above show.
    const auto answer = Tools->ImageItemProperties(TQVImageValues{200, 30, true, false, true, picture});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Width, 50);
    EXPECT_EQ(answer->Height, 30);
    EXPECT_TRUE(answer->Center && answer->Stretch && answer->Transparent);
    ASSERT_TRUE(answer->Picture && answer->Picture->Graphic());
    EXPECT_EQ(answer->Picture->Graphic()->Bytes(), picture->Graphic()->Bytes());

    // The options are remembered for the next picture, also after Cancel.
    On<TFImageProperties>([](TFImageProperties& d) { return int(QDialog::Rejected); });
    // A cancelled dialog answers an empty optional, so the caller has nothing to insert.
    EXPECT_FALSE(Tools->ImageProperties());
    On<TFImageProperties>([](TFImageProperties& d) {
        // Stretch was switched on by the user and the other two came from the edited item; all
        // three come back, since it is the state at OK that is kept. The size is not carried over:
        // the width is 32 again, not 50.
        EXPECT_TRUE(d.CBCenter->isChecked() && d.CBStretch->isChecked() && d.CBTransparent->isChecked());
        EXPECT_EQ(d.ImageWidth(), 32) << "the designed size";
        return ClickOk(d);
    });
    const auto inserted = Tools->ImageProperties();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->Width, 32);
    // The default passed here is false, so true can only come from a value that was really written
    // to the store.
    EXPECT_TRUE(Host->Store.ReadRegBool("FImageProperties", "Stretch", false));
}

// --- saving ----------------------------------------------------------------------------------------

// Save writes the picture's own bytes with its kind's extension; an
// existing file is replaced only when the question is answered Yes (the
// fixture answers No); without a picture nothing is asked.
TEST_F(PictureDialogsTest, SaveWritesThePictureBytes) {
    const struct {
        std::vector<uint8_t> Bytes;
        const char* Typed;
        const char* Written;
        const char* Filter;
    } cases[] = {
        {Encoded(8, 8, "JPEG"), "photo", "photo.jpg", "JPEG|*.jpg"},
        {Encoded(8, 8, "PNG"), "image.bmp", "image.png", "PNG|*.png"},
        {Encoded(8, 8, "BMP"), "plain", "plain.bmp", "BITMAP|*.bmp"},
        {Metafile(), "drawing", "drawing.wmf", "Metafile|*.wmf"},
    };
    for (const auto& c : cases) {
        TFImageProperties d(nullptr);
        // The prefix keeps the source apart from the target. Without it, the target would already
        // exist and Save would ask before writing.
        const fs::path source = FilePath(std::string("source-") + c.Written);
        WriteFile(source, c.Bytes);
        Load(d, source);
        std::string filter;
        // The callback gets the suggested name by reference and overwrites it with the user's
        // choice; returning true confirms it. The second argument is the filter the chooser would
        // show.
        d.ChooseSaveFile = [&](std::string& name, const std::string& shown) {
            filter = shown;
            name = FilePath(c.Typed).string();
            return true;
        };
        d.BBSave->click();
        EXPECT_EQ(filter, c.Filter);
        // The typed extension does not decide the kind: \"image.bmp\" chosen for a PNG ends up as
        // image.png. Comparing with the loaded bytes also shows that a JPEG is not compressed a
        // second time.
        EXPECT_EQ(ReadFile(FilePath(c.Written)), c.Bytes) << c.Written;
    }
    EXPECT_TRUE(Boxes.empty()) << "new files are written at once";

    // Over an existing file: asked, No keeps it.
    TFImageProperties d(nullptr);
    WriteFile(FilePath("new.png"), Encoded(3, 3, "PNG"));
    Load(d, FilePath("new.png"));
    WriteFile(FilePath("old.png"), {1, 2, 3});
    d.ChooseSaveFile = [&](std::string& name, const std::string&) {
        // The name is given without an extension, yet the question must speak of old.png: the
        // extension has to be added before the check for an existing file.
        name = FilePath("old").string();
        return true;
    };
    d.BBSave->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("old.png"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(ReadFile(FilePath("old.png")), std::vector<uint8_t>({1, 2, 3}));

    // No picture: no chooser, no file.
    d.BBClear->click();
    bool asked = false;
    // The assignment is also the return value, so a call would be both recorded and confirmed.
    d.ChooseSaveFile = [&](std::string&, const std::string&) { return asked = true; };
    d.BBSave->click();
    EXPECT_FALSE(asked);
}

// --- music characters ---------------------------------------------------------------------------

// The pressed glyph is inserted as its character; none pressed answers
// nothing; at most one glyph is down; the jazz note style draws every
// glyph in the jazz face.
TEST_F(PictureDialogsTest, MusicCharacterDialogAnswersThePressedGlyph) {
    On<TFCharProperties>([](TFCharProperties& d) {
        EXPECT_EQ(d.GetChar(), 0);
        // A title of its own, never the program's name.
        EXPECT_EQ(d.windowTitle().toStdString(), "Char");
        return ClickOk(d);
    });
    // OK was accepted here, but a character code of 0 still gives an empty answer, the same as a
    // cancelled dialog.
    EXPECT_FALSE(Tools->CharProperties()) << "nothing pressed: nothing inserted";

    On<TFCharProperties>([](TFCharProperties& d) {
        EXPECT_EQ(d.Buttons().size(), 37u);
        PictureDialogsPress(d.Button("CBKeyG"));
        EXPECT_EQ(d.GetChar(), 34);
        // A second click on the glyph that is down releases it, so the group can return to having
        // none pressed.
        PictureDialogsPress(d.Button("CBKeyG"));
        EXPECT_EQ(d.GetChar(), 0) << "all may be up";
        PictureDialogsPress(d.Button("CBKeyG"));
        PictureDialogsPress(d.Button("CBSegno"));
        EXPECT_FALSE(d.Button("CBKeyG")->Down()) << "one group";
        EXPECT_EQ(d.GetChar(), 120);
        return ClickOk(d);
    });
    // Code 120 is the letter x, so the answer is the one-byte string of that character.
    EXPECT_EQ(Tools->CharProperties(), std::string("x"));
    On<TFCharProperties>([](TFCharProperties& d) {
        PictureDialogsPress(d.Button("CBFermataUp"));
        return ClickOk(d);
    });
    // Codes above 127 are converted and not copied as single bytes: 140 is U+0152 in the Windows
    // Latin page, which is the two bytes C5 92 in UTF-8.
    EXPECT_EQ(Tools->CharProperties(), std::string("\xC5\x92")) << "code 140 of the ANSI page";

    const struct {
        int NoteStyle;
        const char* Face;
    } faces[] = {{0, "Corvant Glyphs"}, {1, "Corvant Glyphs Jazz"}, {2, "Corvant Glyphs"}};
    for (const auto& c : faces) {
        // The style is passed straight to the constructor here; the part below checks that Tools
        // takes it from the settings.
        TFCharProperties d(nullptr, nullptr, c.NoteStyle);
        for (TECCharButton* button : d.Buttons()) EXPECT_EQ(button->Font().Name, c.Face) << c.NoteStyle;
    }
    Host->Store.WriteRegInteger("Music", "NoteStyle", 1);
    // Writing to the store is not enough: the settings are loaded again so that the dialog opened
    // through Tools sees the new style.
    Host->Settings.Load();
    On<TFCharProperties>([](TFCharProperties& d) {
        EXPECT_EQ(d.Button("CBBemol")->Font().Name, "Corvant Glyphs Jazz");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Tools->CharProperties());
}

// --- the chord name -----------------------------------------------------------------------------

// A stand-in of the chord-name editor control: items in a list, the
// first active.
class TStandInChordEditor : public QWidget, public TQVChordItemEditor {
public:
    using QWidget::QWidget;
    QWidget* EditorWidget() override { return this; }
    void SetChordItems(const TQVChordTokenList& items) override { Items = items; }
    TQVChordTokenList ChordItems() const override { return Items; }
    // The active item is fixed at index 0, or -1 when the list is empty; the two style methods
    // follow the same rule and do nothing, or answer 0, without items.
    int ActiveItem() const override { return Items.empty() ? -1 : 0; }
    uint8_t ActiveItemStyle() const override { return Items.empty() ? 0 : Items[0].Style; }
    void SetActiveItemStyle(uint8_t style) override {
        if (!Items.empty()) Items[0].Style = style;
    }
    void NewItem() override { Items.emplace_back(); }
    // The four moves are empty because the tests here do not press the buttons for them.
    void ItemUp() override {}
    void ItemDown() override {}
    void ItemLeft() override {}
    void ItemRight() override {}
    void SetActiveChangedHandler(std::function<void()> handler) override { Changed = std::move(handler); }
    TQVChordTokenList Items;
    std::function<void()> Changed;
};

// The chord-name dialog over the editor interface: one empty item is
// refused; "B" and "I" give the active item the style byte 3.
TEST_F(PictureDialogsTest, ChordNameDialogHoldsItsEditorThroughTheInterface) {
    // The factory is shared by all chord dialogs, so it has to be set before one is built and is
    // reset at the end. The inner block destroys the dialog before that reset. The parent passed
    // to the constructor owns the new widget.
    SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TStandInChordEditor(parent); });
    {
        TFChordEditor d(nullptr);
        std::vector<std::string> messages;
        d.OnMessage = [&](const std::string&, const std::string& text) { messages.push_back(text); };
        d.SetItems({});
        ASSERT_EQ(d.GetItems().size(), 1u);
        // -1 is neither Accepted nor Rejected; if it is still there after the click, the dialog
        // was not closed.
        d.setResult(-1);
        d.BBSave->click();
        EXPECT_EQ(d.result(), -1);
        EXPECT_EQ(messages.size(), 1u);

        TQVChordToken root;
        root.Text = "C";
        d.SetItems({root});
        d.SBBold->click();
        d.SBItalic->click();
        // The second button must add to the style that the first one set; replacing it would leave
        // a value other than 3.
        EXPECT_EQ(d.GetItems()[0].Style, 3);
        d.BBSave->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    SetChordItemEditorFactory(nullptr);
}

// --- "Edit image" in the running program ----------------------------------------------------------

class PictureDialogsProgramTest : public CommandFixture {};

// A selected picture item, its dialog confirmed with a new width: one
// undo step, undone by the form's Undo.
TEST_F(PictureDialogsProgramTest, EditImageIsOneUndoStep) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("image.sfd", 2, 1);
    TQVScore& score = *editor.QVScore;
    TQVPicture picture;
    picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes(Encoded(20, 10, "PNG"));
    // The item is 160 x 80 in score units and the dialog shows it as 20 x 10, so one pixel of the
    // dialog is eight units here.
    EditingOf(score).InsertImage(10, 10, 160, 80, picture, false, false, false);
    TQVWindow& window = *editor.QVWindow;
    window.RenderPending();
    window.SelectAllObjects(false);
    // Taken after the insertion, which may have added steps of its own, so that the later
    // comparison counts the command alone.
    const int steps = score.GetUndoCount();
    // Saves the whole score and reads it back, so two results are equal only if nothing that gets
    // saved has changed. The same file is overwritten on each call.
    const auto bytes = [&] {
        const fs::path file = FilePath("bytes.sfd");
        score.SaveToFile(file.string());
        return ReadFile(file);
    };
    const std::vector<uint8_t> before = bytes();

    TQVItem* image = nullptr;
    std::vector<TQVItem*> items;
    int page = 0;
    window.GetSelectedItems(items, page, Targets::Items | Targets::PageObjects);
    for (TQVItem* item : items)
        if (item->ItemType() == itImage) image = item;
    ASSERT_NE(image, nullptr);

    std::string shown;
    // The answering object has to exist before the command runs, because the command waits for its
    // dialog. A dialog of another type is rejected, and the name recorded in shown then fails the
    // check below.
    TExecAnswer answer([&](QDialog& dialog) {
        shown = dialog.objectName().toStdString();
        auto* d = dynamic_cast<TFImageProperties*>(&dialog);
        if (!d) return int(QDialog::Rejected);
        EXPECT_EQ(d->ImageWidth(), 20);
        EXPECT_EQ(d->ImageHeight(), 10);
        d->EWidth->setText("50");
        d->CBCenter->click();
        d->BBOk->click();
        return d->result();
    });
    editor.RunEditAction("AEditImage");
    EXPECT_EQ(shown, "FImageProperties");
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    uint16_t width = 0, height = 0;
    uint8_t flags = 0;
    TQVPicture read;
    EditingOf(score).GetSelImage(width, height, flags, read);
    // The new width of 50 pixels becomes 50 * 8 = 400 units; the height was not touched and stays
    // at 10 * 8 = 80.
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 80);
    // The image was inserted with all three options off and one click turned Center on, so this is
    // the flag byte of Center alone.
    EXPECT_EQ(flags, 0x80);
    ASSERT_NE(read.Graphic(), nullptr);
    EXPECT_EQ(read.Graphic()->Bytes(), picture.Graphic()->Bytes());
    EXPECT_TRUE(Boxes.empty());
    // Makes sure the edit reached the saved data; otherwise the equality after Undo would prove
    // nothing.
    EXPECT_NE(bytes(), before);
    form.AUndo->trigger();
    EXPECT_EQ(bytes(), before);
}

// --- pictures of the dialogs ----------------------------------------------------------------------

TEST_F(PictureDialogsTest, Pictures) {
    const auto save = SavePicture;
    {
        TFImageProperties d(nullptr);
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Draws squares of 10 pixels: at (15, 5) the sum 1 + 0 is odd and the pixel turns blue, at
        // (15, 15) it is 2 and stays white.
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 60; ++y)
                if ((x / 10 + y / 10) % 2) image.setPixel(x, y, qRgb(40, 90, 200));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const fs::path file = FilePath("checker.png");
        WriteFile(file, {data.begin(), data.end()});
        Load(d, file);
        save(d, "imageproperties");
        WriteFile(FilePath("drawing.wmf"), Metafile());
        // The same dialog is used again, so this picture also shows how a metafile replaces a
        // decoded image.
        Load(d, FilePath("drawing.wmf"));
        save(d, "imageproperties-metafile");
    }
    {
        TFCharProperties d(nullptr);
        PictureDialogsPress(d.Button("CBSegno"));
        save(d, "charproperties");
    }
    SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TStandInChordEditor(parent); });
    {
        TFChordEditor d(nullptr);
        save(d, "chordeditor");
    }
    SetChordItemEditorFactory(nullptr);
}

} // namespace
} // namespace qvtest
