/*
 * Connects the palette's buttons to their drop-down popups and words the import of chord files as
 * dialogs and messages. ConnectChordPopups installs two handlers; ChoosePart then builds the popup
 * for a chord part, presets it from the palette and sends the choice back through SetPartValue.
 * ShowAllChords opens the library popup, whose import runs ImportChordFilesFromDialog and whose
 * chosen chord goes through the click of a palette button.
 */
#include "editor/chords/forms/palettepopups.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/forms/allchordspopup.h"
#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/chordspalette.h"
#include "platform/base/formattext.h"

#include <QFileDialog>

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {

namespace {

// The palette's texts of the import: 1 the dialog's filter, 2 the caption,
// 3 a missing file, 4 a refused file, 5 the question before a replace.
std::string ImportText(int number) {
    // The program's language text wins; the English text serves only when that is empty, and an
    // unknown number gives an empty string.
    std::string text = LanguageString("FChords", number);
    if (!text.empty()) return text;
    switch (number) {
    case 1: return "Chord files (*.chd)";
    case 2: return "Chords";
    case 3: return "The file \"%s\" does not exist.";
    case 4: return "The file \"%s\" cannot be read as a chord file.";
    case 5: return "The library has a chord \"%s\" already. Replace it?";
    // Serves for an import problem that is neither a missing nor an unreadable file.
    case 6: return "The file \"%s\" cannot be written.";
    default: return std::string();
    }
}

constexpr std::array<const char*, 5> AlterationButtons = {"CBChordAdd5", "CBChordAdd7", "CBChordAdd9",
                                                          "CBChordAdd11", "CBChordAdd13"};
// Parallel to AlterationButtons: index 2 is CBChordAdd9 and degree 9.
constexpr std::array<int, 5> Degrees = {5, 7, 9, 11, 13};

int AlterationIndex(const TECCharButton& button) {
    const std::string name = button.objectName().toStdString();
    for (size_t i = 0; i < AlterationButtons.size(); ++i)
        if (name == AlterationButtons[i]) return static_cast<int>(i);
    // A name not in the table counts as index 0, the fifth.
    return 0;
}

void ChoosePart(TFChords& palette, TQVChordPart part, TECCharButton& button) {
    TQVChordPopup* popup = nullptr;
    switch (part) {
    case TQVChordPart::cpRoot:
    case TQVChordPart::cpBass: {
        auto* note = new TFChooseChordNote(&button);
        note->SetNote(part == TQVChordPart::cpRoot ? palette.RootIndex() : palette.BassIndex());
        note->OnSelect = [&palette, part, note](TQVChordPopup&) { palette.SetPartValue(part, note->GetNote()); };
        popup = note;
        break;
    }
    case TQVChordPart::cpAlteration: {
        const int index = AlterationIndex(button);
        auto* add = new TFChooseChordAdd(&button);
        add->SetDegree(Degrees[static_cast<size_t>(index)]);
        add->SetNotation(palette.AlterationNotation());
        add->SetAlteration(palette.Alteration(index));
        // Passes -1 where a chosen alteration passes its index 0 to 4, so the palette can tell the
        // notation from a degree's value.
        add->OnNotationChange = [&palette](TFChooseChordAdd& sender) {
            palette.SetPartValue(TQVChordPart::cpAlteration, sender.GetNotation(), -1);
        };
        add->OnSelect = [&palette, index, add](TQVChordPopup&) {
            palette.SetPartValue(TQVChordPart::cpAlteration, add->GetAlteration(), index);
        };
        popup = add;
        break;
    }
    default: {
        // The remaining parts share one base class, so one value and one handler serve them; a
        // part not named here gets the omission chooser.
        TQVChordChooser* chooser = nullptr;
        int value = 0;
        if (part == TQVChordPart::cpExtension) {
            chooser = new TFChooseChordBase(&button);
            value = palette.Extension();
        } else if (part == TQVChordPart::cpMinor) {
            chooser = new TFChooseChordMinor(&button);
            value = palette.MinorVariant();
        } else if (part == TQVChordPart::cpMajor) {
            chooser = new TFChooseChordMajor(&button);
            value = palette.MajorVariant();
        } else {
            chooser = new TFChooseChordOmit(&button);
            value = palette.OmitVariant();
        }
        chooser->SetValue(value);
        chooser->OnSelect = [&palette, part, chooser](TQVChordPopup&) { palette.SetPartValue(part, chooser->Value()); };
        popup = chooser;
        break;
    }
    }
    // Shown last, when the preset value and the handlers are in place.
    popup->ShowBelow(&button);
}

void ShowAllChords(TFChords& palette, TQVSettingsStore* store, TECCharButton& button) {
    auto* popup = new TFAllChords(palette.Library(), store, &button);
    // Copied here and again into the import handler, so a later change of popup->OnMessage does
    // not reach it.
    const TQVChordMessage message = popup->OnMessage;
    popup->OnImport = [&palette, popup, message] {
        return ImportChordFilesFromDialog(palette.Library(), popup, message);
    };
    popup->OnChordChosen = [&palette](TQVChordDescription& description) {
        // The chosen chord is first in the library: the palette's first
        // button, when the rebuilt row shows it.
        const std::vector<TECCharButton*>& buttons = palette.LibraryButtons();
        // Compares addresses, not names: only the very entry now at the front may press the first
        // button.
        if (buttons.empty() || palette.Library().Entries().empty() ||
            palette.Library().Entries().front().get() != &description)
            return;
        buttons.front()->SetDown(true);
        // Going through the click runs the button's own handling instead of repeating it here.
        buttons.front()->Click();
    };
    popup->ShowBelow(&button);
}

} // namespace

bool ImportChordFilesFromDialog(TQVChordLibrary& library, QWidget* parent, const TQVChordMessage& message,
                                const std::function<std::vector<std::string>(QWidget* parent)>& choose) {
    std::vector<std::string> paths;
    // A given choose function replaces the file dialog.
    if (choose) {
        paths = choose(parent);
    } else {
        for (const QString& path :
             QFileDialog::getOpenFileNames(parent, QString::fromStdString(ImportText(2)), QString(),
                                           QString::fromStdString(ImportText(1))))
            paths.push_back(path.toStdString());
    }
    // Cancel leaves before the library is touched.
    if (paths.empty()) return false;
    TQVChordImportHooks hooks;
    // The hooks hold message by reference and must not outlive this call.
    hooks.Report = [&message](TQVChordImportProblem problem, const std::string& path, const std::string&) {
        const int number = problem == TQVChordImportProblem::Missing      ? 3
                           : problem == TQVChordImportProblem::Unreadable ? 4
                                                                           : 6;
        if (message) message(ImportText(2), FormatText(ImportText(number), {path}), 0, mbOk);
    };
    hooks.AskReplace = [&message](const std::string& name) {
        // Without a message handler the answer is no, as it is for any reply but Yes.
        return message && message(ImportText(2), FormatText(ImportText(5), {name}), 0, mbYes | mbNo) == mrYes;
    };
    return library.ImportChordFiles(paths, hooks);
}

void ConnectChordPopups(TFChords& palette, TQVSettingsStore* store) {
    palette.OnChoosePart = [](TFChords& sender, TQVChordPart part, TECCharButton& button) {
        ChoosePart(sender, part, button);
    };
    // The store is kept as a bare pointer and must stay valid as long as the palette can call
    // this.
    palette.OnAllChords = [store](TFChords& sender, TECCharButton& button) { ShowAllChords(sender, store, button); };
}

} // namespace qv
