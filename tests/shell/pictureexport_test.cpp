// File > to Image on the real main form: the file type chosen in the save
// dialog decides the picture's format when the typed name has no picture
// extension of its own, a typed extension decides it otherwise, and the
// options dialog offers what the format has.
#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"

#include "editor/export/exportdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <fstream>
#include <iterator>

namespace qvtest {
namespace {

class PictureExportTest : public CommandFixture {
protected:
    // What the options dialog offered at the last export.
    bool QualityOffered = false, FormatOffered = false;
    int SaveDialogs = 0, OptionDialogs = 0;

    // Runs the command, choosing the filter and typing the name in the save
    // dialog, and taking the options dialog at 96 dots per inch.
    void ExportAs(int filterIndex, const QString& typedName) {
        TExecAnswer answer([&](QDialog& dialog) {
            if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
                ++SaveDialogs;
                auto* types = files->findChild<QComboBox*>("fileTypeCombo");
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                if (!types || !name) return int(QDialog::Rejected);
                types->setCurrentIndex(filterIndex - 1);
                name->setText(typedName);
                return int(QDialog::Accepted);
            }
            if (auto* options = dynamic_cast<qv::TFExportSetting*>(&dialog)) {
                ++OptionDialogs;
                QualityOffered = !options->TBQuality->isHidden();
                FormatOffered = !options->RGFormat->isHidden();
                options->CBResolution->setCurrentText("96");
                options->CBOneFile->setChecked(false);
                options->BBOk->click();
                return options->result();
            }
            return int(QDialog::Rejected);
        });
        Form->AExportImage->trigger();
    }
    // The files of the test's folder whose names start with a stem.
    std::vector<std::string> Written(const std::string& stem) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FilePath("")))
            if (entry.path().filename().string().rfind(stem, 0) == 0) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Head(const std::string& name, size_t count) const {
        std::ifstream in(FilePath(name), std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }
};

// The picture format a file's first bytes show.
std::string PictureExportKind(const std::string& head) {
    if (head.rfind("GIF8", 0) == 0) return "gif";
    if (head.rfind("\xFF\xD8\xFF", 0) == 0) return "jpeg";
    if (head.rfind("BM", 0) == 0) return "bmp";
    if (head.rfind("\x89PNG", 0) == 0) return "png";
    if (head.rfind(std::string("II*\0", 4), 0) == 0 || head.rfind(std::string("MM\0*", 4), 0) == 0) return "tiff";
    if (head.size() >= 44 && head.compare(40, 4, " EMF") == 0) return "emf";
    if (head.rfind("\xD7\xCD\xC6\x9A", 0) == 0 || head.rfind(std::string("\x01\0\x09\0", 4), 0) == 0 ||
        head.rfind(std::string("\x02\0\x09\0", 4), 0) == 0)
        return "wmf";
    return "?";
}

TEST_F(PictureExportTest, TheChosenTypeOrTheTypedExtensionDecidesTheFormat) {
    MakeCommandForm();
    AddDocument("song.sfd", 4);
    struct TCase {
        int Filter; // 1-based, in the dialog's order
        const char* Typed;
        const char* File; // the first page's file
        const char* Kind;
        bool Quality, PixelFormat;
    };
    const TCase cases[] = {
        {1, "gifpage", "gifpage.001.gif", "gif", false, false},
        {2, "jpgpage", "jpgpage.001.jpg", "jpeg", true, false},
        {3, "wmfpage", "wmfpage.001.wmf", "wmf", false, false},
        {4, "emfpage", "emfpage.001.emf", "emf", false, false},
        {5, "bmppage", "bmppage.001.bmp", "bmp", false, true},
        {6, "pngpage", "pngpage.001.png", "png", false, true},
        {7, "tiffpage", "tiffpage.001.tiff", "tiff", false, true},
        // A typed extension wins over the chosen type, the short ones too.
        {2, "pageexp.tif", "pageexp.001.tif", "tiff", false, true},
        {5, "shot.jpeg", "shot.001.jpeg", "jpeg", true, false},
        {7, "sheet.PNG", "sheet.001.PNG", "png", false, true},
        // A dot in the name is no extension.
        {5, "op.2", "op.2.001.bmp", "bmp", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        const int saves = SaveDialogs, options = OptionDialogs;
        ExportAs(c.Filter, c.Typed);
        EXPECT_EQ(SaveDialogs, saves + 1);
        EXPECT_EQ(OptionDialogs, options + 1);
        const std::string stem = fs::path(c.File).stem().stem().string();
        EXPECT_EQ(Written(stem), std::vector<std::string>{c.File});
        EXPECT_EQ(PictureExportKind(Head(c.File, 64)), c.Kind);
        EXPECT_EQ(QualityOffered, c.Quality);
        EXPECT_EQ(FormatOffered, c.PixelFormat);
    }
    EXPECT_TRUE(TakeBoxTexts().empty());
}

} // namespace
} // namespace qvtest
