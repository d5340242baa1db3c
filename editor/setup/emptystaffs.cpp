/*
 * Lets the user tick staves of the system the score's window is on, then sets or clears bit 0 of
 * their staff-row flags in one undo step. SetScore fills the grid and FRows side by side, pairing
 * each staff's node with the layout record it stands for; the tick buttons and BBOkClick then work
 * from FRows alone. The hide mode is read when rows are enabled and again when OK writes the
 * flags, so it must not change in between. The records are borrowed from the page's layout, so the
 * rows hold good only as long as that layout does.
 */
#include "editor/setup/emptystaffs.h"

#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/types.h"
#include "model/undo.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* Section = "FEmptyStaffs";
constexpr int CheckValue = 0; // value index of the check column
// General MIDI's drum channel 10, counted from zero; a nameless part on it is captioned "Drums"
// instead of by its program.
constexpr uint8_t PercussionChannel = 9;

} // namespace

TFEmptyStaffs::TFEmptyStaffs(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Select staves please!");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    PVTracks = Named(new TECPropertyView(this), "PVTracks");
    PVTracks->SetColCount(2);
    PVTracks->SetColumnCount(2);
    PVTracks->SetDefaultRowHeight(18);
    PVTracks->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                         goAlwaysShowEditor);
    PVTracks->Column(0)->SetCaption(QStringLiteral("Name"));
    PVTracks->Column(0)->SetEditStyle(esReadOnly);
    PVTracks->Column(1)->SetEditType(etBoolean);
    PVTracks->Column(1)->SetEditStyle(esEdit);
    PVTracks->Column(1)->SetHint(QStringLiteral("Hide/Show"));
    PVTracks->SetColWidth(0, 200);
    PVTracks->SetColWidth(1, 40);
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBAll = Named(new QPushButton("All", this), "BBAll");
    BBClear = Named(new QPushButton("Clear", this), "BBClear");
    // BBOkClick passes exceptions on; they are caught here so that none runs through Qt's signal
    // delivery. The dialog then stays open, as accept() was not reached.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        try {
            BBOkClick();
        } catch (const std::exception& error) {
            DialogServices().Warn(this, windowTitle().toStdString(), error.what());
        }
    });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBAll, &QPushButton::clicked, this, [this] { BBAllClick(); });
    connect(BBClear, &QPushButton::clicked, this, [this] { BBClearClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBAll);
    buttons->addWidget(BBClear);
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PVTracks, 1);
    layout->addLayout(buttons);
    resize(300, 320);
    // The qv:: is needed: inside the class the plain name finds the member being set, not the free
    // function.
    InstrumentName = [](int program) { return qv::InstrumentName(program); };
    language->Loaded();
    ApplyFormSkin(this, 0);
    // Comes after resize, so that stored bounds can replace the default size.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
}

TFEmptyStaffs::~TFEmptyStaffs() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

void TFEmptyStaffs::SetScore(TQVScore* score) {
    // The same score again keeps the list and its ticks, so a changed cursor or hide mode is not
    // taken up. Passing null first empties the list and makes the next call rebuild it.
    if (score == FScore) return;
    FScore = score;
    PVTracks->BeginUpdate();
    PVTracks->ClearFrom(0);
    // Emptied together with the grid, because the rows point at its nodes.
    FRows.clear();
    auto* window = score ? dynamic_cast<TQVWindow*>(score->GetActiveWindow()) : nullptr;
    const TQVCalcSystem* system = window ? window->GetCurrentSystem() : nullptr;
    TQVPiece* piece = window ? window->GetCurrentPiece() : nullptr;
    // Without a window, system, page or piece the list stays empty. This way out needs its own
    // EndUpdate to match the BeginUpdate above.
    if (!system || !system->Page || !piece) {
        PVTracks->EndUpdate();
        return;
    }
    const auto& records = system->Page->Staves;
    TQVPart* cursorPart = window->GetCurrentPart();
    std::vector<TQVPart*> parts;
    // The composition view lists every part of the piece; other views list just the cursor's part,
    // or nothing when there is none.
    if (score->ViewStyle() == TQVViewStyle::vsComposition) {
        for (int p = 0; p < piece->GetPartCount(); ++p) parts.push_back(piece->GetPart(p));
    } else if (cursorPart) {
        parts.push_back(cursorPart);
    }
    const std::string staffCaption = LanguageString(Section, 0);
    // Counts staves across all listed parts, not within one. With a one-staff part followed by a
    // two-staff part, the last staff has k = 2 and takes the record at FirstStaffRow + 2.
    size_t k = 0;
    for (TQVPart* part : parts) {
        QString caption = QString::fromStdString(part->Name());
        if (caption.isEmpty())
            caption = part->Channel() == PercussionChannel ? QStringLiteral("Drums")
                                                           : QString::fromStdString(InstrumentName(part->Timbre()));
        TECPropertyNode* partNode = PVTracks->AddNode(nullptr, caption, esReadOnly, nullptr);
        // Only staves carry ticks, so the part's own check cell is locked and left blank.
        partNode->SetEditable(1, false);
        partNode->SetValue(CheckValue, QString());
        for (int s = 0; s < part->GetStaffCount(); ++s, ++k) {
            TStaffRow row;
            row.Staff = part->GetStaff(s);
            // The system's rows in order; a staff beyond them has none.
            const size_t index = system->FirstStaffRow + k;
            // LastStaffRow is inclusive. The second test guards the page's own list; failing
            // either leaves Record null, which disables the row below.
            if (index <= system->LastStaffRow && index < records.size()) row.Record = records[index].get();
            row.Node = PVTracks->AddNode(partNode, QString::fromStdString(staffCaption) + QString::number(s + 1),
                                         esReadOnly, nullptr);
            row.Node->SetEditType(etBoolean);
            // The cursor's staff starts ticked even if its row ends up disabled; OK then passes
            // over it.
            row.Node->SetValue(CheckValue, part == cursorPart && s == window->FCursorStaff);
            // Hiding offers the rows shown now, showing the rows hidden now.
            const bool shown = row.Record && (row.Record->Flags & 1);
            // Groups as Record && (shown == FHide). When hiding, a row with flags 1 is enabled and
            // one with flags 0 is not; when showing, it is the other way round.
            row.Node->SetEnabled(row.Record && shown == FHide);
            FRows.push_back(row);
        }
        partNode->SetExpanded(true);
    }
    PVTracks->EndUpdate();
}

bool TFEmptyStaffs::Ticked(const TStaffRow& row) const { return row.Node->GetValue(CheckValue).toBool(); }

void TFEmptyStaffs::TickAll(bool tick) {
    PVTracks->BeginUpdate();
    // Disabled rows are ticked too; BBOkClick leaves them out.
    for (const TStaffRow& row : FRows) row.Node->SetValue(CheckValue, tick);
    PVTracks->EndUpdate();
}

void TFEmptyStaffs::BBOkClick() {
    // Must come before the ticks are read, so that a cell still being edited counts with its
    // latest value.
    PVTracks->CommitPendingText();
    if (FScore && FScore->GetActiveWindow()) {
        FScore->BeginUpdate();
        try {
            // One record serves all rows, which makes the whole change a single undo step.
            TQVUndoRecord* record = FScore->BeginUndo(UndoKind::LayoutValues);
            for (const TStaffRow& row : FRows) {
                // Only the rows the layout lets the user change.
                if (!Ticked(row) || !row.Node->Enabled() || !row.Record) continue;
                // The first argument is the new state of bit 0; 254 is 0xFE, every bit of a byte
                // except that one.
                FScore->SetStaffRowFlags(FHide ? 1 : 0, 254, record, row.Record->Number);
            }
        } catch (...) {
            // Balances BeginUpdate on the failing path too; otherwise the score would be left in
            // its update state.
            FScore->EndUpdate();
            throw;
        }
        FScore->EndUpdate();
    }
    // Reached without a score or active window as well: the dialog then closes with OK and nothing
    // is written.
    accept();
}

} // namespace qv
