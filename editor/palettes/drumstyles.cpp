/*
 * Lists the drum note heads named in Drums.ini and registers them in scores. Listing only checks
 * that a style's file exists; the file is read on first use, by Loaded, and a failed read is
 * queued as a report while the description keeps its defaults. Registering walks the whole list in
 * order and turns a list position into the score's own index, from which the head style byte is
 * made. The notes palette methods at the end work on the palette's own list and depend on its drum
 * button being down.
 */
#include "editor/palettes/drumstyles.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "editor/palettes/notes.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

// A name Drums.ini may list: a file name of the Templates folder itself.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    // Two dots are refused anywhere in the name, so "a..b.drm" is not listed either.
    return name.find("..") == std::string::npos;
}

// The listed name with its extension replaced by ".drm".
std::string DrumFileName(const std::string& listed) {
    return fs::path(listed).replace_extension(".drm").string();
}

} // namespace

// --- the list ----------------------------------------------------------------------------------

TQVDrumStyles::TQVDrumStyles() : FReportContext(std::make_unique<QObject>()) {}

// Defined here because the header only declares QObject, and the unique_ptr needs the full type to
// delete it.
TQVDrumStyles::~TQVDrumStyles() = default;

void TQVDrumStyles::LoadDrums(const std::string& programFolder) {
    // Emptied first, so an early return leaves no styles of an earlier folder. Pointers obtained
    // from Item or Loaded before this are no longer valid.
    FItems.clear();
    const fs::path folder(programFolder);
    TQVIniFile ini;
    try {
        ini.LoadFromFile((folder / "Drums.ini").string());
    } catch (const std::exception&) {
        return; // an unreadable list offers no drum styles, as a missing one
    }
    int count = ini.ReadInteger("Drums", "DrumMax", 0);
    // A count out of range is dropped, not cut to the limit: 251 lists nothing.
    if (count < 0 || count > MaxDrumEntries) count = 0;
    const fs::path templates = folder / "Templates";
    for (int i = 0; i < count; ++i) {
        const std::string name = ini.ReadString("Drums", "Drum" + std::to_string(i), std::string());
        // A skipped entry leaves no gap, so list positions can differ from the numbers in the
        // file: without a usable Drum1, Drum2 stands at index 1.
        if (!IsPlainFileName(name)) continue;
        const fs::path file = templates / DrumFileName(name);
        std::error_code error;
        if (!fs::is_regular_file(file, error)) continue;
        auto description = std::make_unique<TECDrumDescription>();
        description->FFileName = name;
        description->FPath = file.string();
        FItems.push_back(std::move(description));
    }
}

// The pointer must not be null. The returned reference stays valid while the list grows, because
// the vector holds pointers, until the list is cleared or loaded again.
TECDrumDescription& TQVDrumStyles::Add(std::unique_ptr<TECDrumDescription> description) {
    FItems.push_back(std::move(description));
    return *FItems.back();
}

TECDrumDescription* TQVDrumStyles::Loaded(int index) {
    TECDrumDescription* description = Item(index);
    // FLoaded is tested here as well because LoadFromTemplate answers false again for a file that
    // failed before; without the test each use would report it anew.
    if (description && !description->FLoaded && !description->LoadFromTemplate()) ReportFailure(*description);
    return description;
}

void TQVDrumStyles::ReportFailure(const TECDrumDescription& description) {
    const std::string caption = DrumFileName(description.FFileName.empty() ? description.FPath
                                                                           : description.FFileName);
    // Text, caption and handler are copied, as the description may be gone when the queued call
    // runs.
    const std::string text = description.FError;
    auto report = OnReadError;
    if (!QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        FReportContext.get(),
        [report, caption, text] {
            // An exception must not pass through Qt's event loop.
            try {
                if (report) report(caption, text);
                else ShowMessageBlock(caption, text, 0, nullptr, nullptr, mbOk);
            } catch (const std::exception&) {
            }
        },
        Qt::QueuedConnection);
}

int TQVDrumStyles::RegisterDrumStyles(TQVScore& score, int selected) {
    int result = -1;
    for (int i = 0; i < Count(); ++i) {
        // Loaded cannot answer null here, since i stays within the count.
        const TECDrumDescription& d = *Loaded(i);
        const int index = score.AddDrumStyle(d.FName, static_cast<uint16_t>(d.Word0()), d.Last(), d.Size(),
                                             d.FFontName, d.Glyph(), d.Flags(), d.StemChange());
        if (i == selected) result = index;
    }
    return result;
}

int TQVDrumStyles::DrumHeadStyle(TQVScore& score, int selected) {
    if (selected < 0 || selected >= Count()) return 0;
    // Index 249 gives 254, the highest style; 250 would give 255 and so becomes 0.
    const int index = RegisterDrumStyles(score, selected);
    // 255 is "no head" and the head style is a byte.
    return index >= 0 && index + 5 < 255 ? index + 5 : 0;
}

// --- the notes palette's drum styles ------------------------------------------------------------

void TFNotes::LoadDrums(const std::string& programFolder) {
    FDrums.LoadDrums(programFolder);
    if (!CBDrumNote) return;
    CBDrumNote->OnDrawCharButton = [this](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
        CBDrumNoteDrawCharButton(sender, canvas, rect);
    };
    CBDrumNote->SetCustomDraw(true);
    CBDrumNote->update();
}

int TFNotes::GetDrumNote() const {
    // Only the byte range is checked, so a number beyond the loaded list is still passed on.
    return CBDrumNote && CBDrumNote->Down() && FDrumStyle >= 0 && FDrumStyle < 255 ? FDrumStyle : 255;
}

int TFNotes::GetDrumHeadStyle(TQVScore& score) {
    // Leaving here keeps the score unchanged: styles are registered only when a drum head is
    // really wanted.
    if (!CBDrumNote || !CBDrumNote->Down() || !GetSelectedDrum()) return 0;
    return FDrums.DrumHeadStyle(score, FDrumStyle);
}

void TFNotes::RegisterDrumStyles(TQVScore& score) {
    if (FDrums.Count() > 0) FDrums.RegisterDrumStyles(score);
}

} // namespace qv
