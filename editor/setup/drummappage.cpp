/*
 * Shows a score's drum map as one grid row per key and collects changes in the grid cells and in a
 * private style list, so the score stays as it is until Apply. Load fills both from the score and
 * clears the change flags. Clicks, cell edits, the head chooser and UpdateFromProgram then alter
 * them, and Apply writes them back if something was edited or updated. Head cells hold indexes
 * into the pending style list, while the chooser and the program's file use palette indexes; the
 * two are matched by style name. FLoading marks the page's own fills so that they don't count as
 * edits.
 */
#include "editor/setup/drummappage.h"

#include "controls/grids/stringgrid.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"
#include "model/drummapfile.h"
#include "model/scoretables.h"
#include "model/undo.h"
#include "platform/base/formattext.h"
#include "platform/base/inifile.h"
#include "platform/graphics/canvas.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

constexpr int RowCount = LastDrumMapKey - FirstDrumMapKey + 1;
// Stands both for the standard head and for "no style found", so a real style index must stay
// below it.
constexpr int PaletteNone = 255;

bool SameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// A cell's whole number; Fallback for any other text or one outside a byte.
int CellByte(const QString& text, int fallback) {
    // The range check lets callers cast the result to uint8_t without wrapping: "300", "-1" and an
    // empty cell all give the fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 255 ? value : fallback;
}

// Presses on the "Use" column toggle the cell (the grid sees the press too).
class TUseClickFilter : public QObject {
public:
    TUseClickFilter(QObject* parent, TECStringGrid* grid, std::function<void(int row)> toggle)
        : QObject(parent), FGrid(grid), FToggle(std::move(toggle)) {}

protected:
    // Sits on the grid's viewport, so the press position is already in the coordinates MouseToCell
    // is given. Row 0 holds the captions and is left out.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        int col = -1;
        int row = -1;
        if (FGrid->MouseToCell(mouse->position().toPoint(), col, row) && col == TQVDrumMapPage::colUse &&
            row >= 1)
            GuardEvent([&] { FToggle(row); });
        return false;
    }

private:
    TECStringGrid* FGrid;
    std::function<void(int row)> FToggle;
};

} // namespace

std::string TQVDrumMapPage::PitchName(int key) {
    // The key must not be negative, since it indexes the table directly. Key 87 gives 87 % 12 = 3
    // and 87 / 12 - 1 = 6, so "Eb6"; key 26 gives "D1".
    static const char* const Names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    return std::string(Names[key % 12]) + std::to_string(key / 12 - 1);
}

TQVDrumMapPage::TQVDrumMapPage(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("TSDrumMap");
    FLanguage = CreateFormLanguage(this, "FDrumMapPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    SGDrumMap = new TECStringGrid(this);
    SGDrumMap->setObjectName("SGDrumMap");
    SGDrumMap->SetColumnCount(5);
    SGDrumMap->SetColCount(5);
    // One row more than there are keys, for the captions in row 0; key rows therefore count from
    // 1.
    SGDrumMap->SetRowCount(RowCount + 1);
    SGDrumMap->SetFixedRows(1);
    SGDrumMap->SetFixedCols(1);
    SGDrumMap->SetDefaultRowHeight(20);
    const char* const captions[5] = {"Pitch", "Name", "Head", "Pos", "Use"};
    const int widths[5] = {48, 170, 44, 44, 36};
    for (int c = 0; c < 5; ++c) {
        SGDrumMap->Column(c)->SetCaption(captions[c]);
        SGDrumMap->SetColWidth(c, widths[c]);
    }
    SGDrumMap->Column(colName)->SetEditStyle(TGridEditStyle::esEdit);
    SGDrumMap->Column(colHead)->SetEditType(TGridEditType::etInteger);
    SGDrumMap->Column(colHead)->SetEditStyle(TGridEditStyle::esEllipsis);
    SGDrumMap->Column(colHead)->SetMax(255);
    SGDrumMap->Column(colPos)->SetEditType(TGridEditType::etInteger);
    SGDrumMap->Column(colPos)->SetEditStyle(TGridEditStyle::esUpDown);
    // The staff positions of the MIDI keys 0 to 127.
    SGDrumMap->Column(colPos)->SetMin(23);
    SGDrumMap->Column(colPos)->SetMax(97);
    // Head, position and use cells hold plain numbers as text; DrawCell turns them into a note
    // head, a small staff and a check box.
    for (int c = colHead; c <= colUse; ++c) SGDrumMap->Column(c)->SetDefaultDrawing(false);
    SGDrumMap->SetOptions(SGDrumMap->Options() | goEditing);
    SGDrumMap->OnDrawCell = [this](QObject*, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect,
                                   unsigned) { DrawCell(canvas, col, row, rect); };
    SGDrumMap->OnChangeData = [this](QObject*) { CellsChanged(); };
    SGDrumMap->OnEditButtonClick = [this](TECStringGrid& grid) { OpenHeadChooser(grid.Row()); };
    SGDrumMap->viewport()->installEventFilter(
        new TUseClickFilter(this, SGDrumMap, [this](int row) { ToggleUse(row); }));
    layout->addWidget(SGDrumMap);
    ResetRows();
    FLanguage->Loaded();
}

TQVDrumMapPage::~TQVDrumMapPage() {
    // Both callbacks capture this page, so they are cleared before close(); otherwise closing the
    // chooser could call into a page that is being destroyed.
    if (FChooser) {
        FChooser->OnChoose = nullptr;
        FChooser->OnClosed = nullptr;
        FChooser->close();
    }
}

void TQVDrumMapPage::SetRow(int row, const std::string& name, int head, int position, bool used) {
    SGDrumMap->SetCells(colName, row, QString::fromStdString(name));
    SGDrumMap->SetCells(colHead, row, QString::number(head));
    SGDrumMap->SetCells(colPos, row, QString::number(position));
    SGDrumMap->SetCells(colUse, row, used ? "1" : "0");
}

// Brings every key row to an unused, nameless default. It leaves FLoading false on return, so a
// caller that goes on filling cells must set it again.
void TQVDrumMapPage::ResetRows() {
    FLoading = true;
    for (int row = 1; row <= RowCount; ++row) {
        SGDrumMap->SetCells(colPitch, row, QString::fromStdString(PitchName(KeyOfRow(row))));
        SetRow(row, "", DefaultDrumMapStyle, DefaultDrumMapPosition, false);
    }
    FLoading = false;
}

void TQVDrumMapPage::Load(TQVScore& score) {
    FScore = &score;
    ResetRows();
    FLoading = true;
    // Sized with a spare slot 0 so that grid row numbers index it directly.
    FLoaded.assign(RowCount + 1, TLoadedRow{});
    for (int i = 0; i < score.GetDrumMapCount(); ++i) {
        const TQVDrumMapEntry* entry = score.GetDrumMapItem(i);
        // Entries for keys without a row are skipped here; Apply carries them over from the score
        // itself.
        if (!entry || entry->Key < FirstDrumMapKey || entry->Key > LastDrumMapKey) continue;
        // If two entries share a key, the later one overwrites the row.
        const int row = RowOfKey(entry->Key);
        SetRow(row, entry->Name, entry->StyleIndex, entry->Position, entry->Used != 0);
        FLoaded[row].HadEntry = true;
    }
    // The snapshot is read back from the grid rather than from the entries, so Apply later
    // compares cell text with cell text.
    for (int row = 1; row <= RowCount; ++row)
        for (int c = colName; c <= colUse; ++c) FLoaded[row].Cells[c - colName] = SGDrumMap->Cells(c, row);
    // Deep copies, so styles registered on this page don't reach the score's own list before
    // Apply.
    FStyles.clear();
    for (const auto& style : score.DrumStyles()) FStyles.push_back(std::make_unique<TQVDrumStyle>(*style));
    FLoading = false;
    FEdited = false;
    FUpdated = false;
    FStylesChanged = false;
    SGDrumMap->InvalidateGrid();
}

void TQVDrumMapPage::CellsChanged() {
    // Changes reported while the page fills the grid itself are ignored; without this, merely
    // loading a score would make Apply rewrite it.
    if (!FLoading) FEdited = true;
}

void TQVDrumMapPage::ToggleUse(int row) {
    if (row < 1 || row > RowCount) return;
    SGDrumMap->SetCells(colUse, row, SGDrumMap->Cells(colUse, row) == "1" ? "0" : "1");
    CellsChanged();
    SGDrumMap->InvalidateCell(colUse, row);
}

int TQVDrumMapPage::RegisterPaletteStyle(int paletteIndex) {
    TQVDrumStyles* drums = FHost.NotesDrumStyles();
    if (!drums || paletteIndex < 0 || paletteIndex >= drums->Count()) return PaletteNone;
    const TECDrumDescription& d = *drums->Loaded(paletteIndex);
    // Matching by name ignoring case keeps a style from being added twice. A match at slot 255 or
    // beyond is reported as 255, because a head cell can't tell such an index from the standard
    // head.
    for (size_t i = 0; i < FStyles.size(); ++i)
        if (SameName(FStyles[i]->Name, d.FName)) return i < PaletteNone ? static_cast<int>(i) : PaletteNone;
    // Registered the way the palette registers it in a score.
    TQVScore scratch;
    scratch.AddDrumStyle(d.FName, static_cast<uint16_t>(d.Word0()), d.Last(), d.Size(), d.FFontName, d.Glyph(),
                         d.Flags(), d.StemChange());
    // New styles go only at the end, so the indexes already held by cells and by the score's
    // entries keep their meaning.
    FStyles.push_back(std::make_unique<TQVDrumStyle>(*scratch.DrumStyles().front()));
    FStylesChanged = true;
    const size_t index = FStyles.size() - 1;
    return index < PaletteNone ? static_cast<int>(index) : PaletteNone;
}

TECDrumDescription* TQVDrumMapPage::DescriptionOfStyle(int styleIndex) const {
    TQVDrumStyles* drums = FHost.NotesDrumStyles();
    if (!drums || styleIndex < 0 || styleIndex >= static_cast<int>(FStyles.size())) return nullptr;
    // Score and palette number their styles independently, so the name is the only link; the first
    // palette style with that name wins.
    for (int i = 0; i < drums->Count(); ++i) {
        TECDrumDescription* d = drums->Loaded(i);
        if (d && SameName(d->FName, FStyles[static_cast<size_t>(styleIndex)]->Name)) return d;
    }
    return nullptr;
}

bool TQVDrumMapPage::UpdateFromProgram() {
    const std::string caption = "Update";
    const std::string question = FormatText(FLanguage->GetLanguageString(0), {"Drum Map"});
    // The question, the file search and the reading all come before the first change to the grid
    // or the style list, so each return of false leaves the page as it was.
    if (FHost.ShowMessage(caption, question, 1, mbYes | mbNo) != mrYes) return false;
    const std::string fileName = FindDrumMapFile();
    if (fileName.empty()) {
        FHost.ShowMessage(caption, FormatText(FLanguage->GetLanguageString(1), {DrumMapFileName}), 0, mbOk);
        return false;
    }
    // The file is read into a scratch score by the program's own reader.
    TQVScore file;
    try {
        TQVIniFile ini;
        ini.LoadFromFile(fileName);
        ReadDrumMapEntries(file, ini);
    } catch (const std::exception& error) {
        FHost.ShowMessage(caption, error.what(), 0, mbOk);
        return false;
    }
    // Every palette style registered by name, as the notes palette does.
    if (TQVDrumStyles* drums = FHost.NotesDrumStyles())
        for (int i = 0; i < drums->Count(); ++i) RegisterPaletteStyle(i);
    FLoading = true;
    for (int row = 1; row <= RowCount; ++row) {
        const int key = KeyOfRow(row);
        const TQVDrumMapEntry* entry = nullptr;
        // Stops at the first entry for the key, so a later duplicate in the file has no effect.
        for (int i = 0; i < file.GetDrumMapCount() && !entry; ++i)
            if (file.GetDrumMapItem(i)->Key == key) entry = file.GetDrumMapItem(i);
        if (entry) {
            // The file's index is a palette index and is translated before it enters the cell:
            // palette style 3 may be score style 0 if that name was registered first.
            const int head = entry->StyleIndex == PaletteNone ? PaletteNone : RegisterPaletteStyle(entry->StyleIndex);
            SetRow(row, entry->Name, head, entry->Position, entry->Used != 0);
        } else {
            // A key the file lacks keeps its name but loses its head, position and use mark. If
            // the name isn't blank, Apply still writes the entry with these defaults.
            SetRow(row, SGDrumMap->Cells(colName, row).toStdString(), DefaultDrumMapStyle, DefaultDrumMapPosition,
                   false);
        }
    }
    FLoading = false;
    // FLoading kept these fills from setting FEdited, so this separate flag is what makes Apply
    // write them.
    FUpdated = true;
    SGDrumMap->InvalidateGrid();
    return true;
}

void TQVDrumMapPage::SetHeadFromPalette(int row, int paletteIndex) {
    if (row < 1 || row > RowCount) return;
    const int head = paletteIndex == PaletteNone ? PaletteNone : RegisterPaletteStyle(paletteIndex);
    SGDrumMap->SetCells(colHead, row, QString::number(head));
    CellsChanged();
    SGDrumMap->InvalidateCell(colHead, row);
}

void TQVDrumMapPage::OpenHeadChooser(int row) {
    if (row < 1 || row > RowCount) return;
    // At most one chooser is tracked at a time, as the choice is written to the single row in
    // FChooserRow.
    if (FChooser) FChooser->close();
    TQVDrumStyles* drums = FHost.NotesDrumStyles();
    auto* chooser = new TFChooseDrum(drums);
    FChooser = chooser;
    FChooserRow = row;
    chooser->SetLeadingEntry(true);
    chooser->BuildDrumButtons();
    // The cell holds a score index; the chooser lists the palette's styles.
    int paletteIndex = PaletteNone;
    // A head of 255, an unreadable cell or a style the palette doesn't have yields no description,
    // and paletteIndex stays at 255.
    if (TECDrumDescription* d = DescriptionOfStyle(CellByte(SGDrumMap->Cells(colHead, row), PaletteNone)))
        for (int i = 0; i < drums->Count(); ++i)
            if (drums->Item(i) == d) paletteIndex = i;
    chooser->SetDrum(paletteIndex - 1);
    chooser->OnChoose = [this](TFChooseDrum&, int code) { SetHeadFromPalette(FChooserRow, code); };
    chooser->OnClosed = [this, chooser] {
        // The comparison matters when an older chooser reports its closing after a newer one was
        // stored: the newer pointer must survive.
        if (FChooser == chooser) FChooser = nullptr;
    };
    // Right-aligned below the cell, kept on the screen; above the cell when
    // there is no room below.
    chooser->adjustSize();
    const QRect cell = SGDrumMap->CellRect(colHead, row);
    // QRect::right() is the last pixel inside the cell, hence the + 1: with the cell ending at 300
    // and a chooser 200 wide, x is 101 and both end at pixel 300.
    QPoint at = SGDrumMap->viewport()->mapToGlobal(QPoint(cell.right() + 1 - chooser->width(), cell.bottom() + 1));
    // A point outside every screen has no screen of its own, so the primary one sets the limits.
    if (const QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at)
                                                              : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + chooser->width() > area.right()) at.setX(area.right() + 1 - chooser->width());
        if (at.y() + chooser->height() > area.bottom())
            at.setY(SGDrumMap->viewport()->mapToGlobal(cell.topLeft()).y() - chooser->height() - 18);
    }
    chooser->move(at);
    chooser->ShowUnder(nullptr);
}

void TQVDrumMapPage::DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect) {
    if (row < 1) return;
    const QString text = SGDrumMap->Cells(col, row);
    canvas.SetBrush(0xFFFFFF);
    // right() and bottom() are inclusive in QRect, while the fill takes the edge after the last
    // pixel.
    canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    canvas.SetPen(0x000000);
    if (col == colHead) {
        const int style = CellByte(text, PaletteNone);
        const QRect face = rect.translated(-4, -2);
        if (style == PaletteNone) {
            DrawDrumButton(canvas, face, nullptr, true, false);
        } else if (style < static_cast<int>(FStyles.size())) {
            DrawDrumButton(canvas, face, DescriptionOfStyle(style), false, false);
        }
    } else if (col == colPos) {
        // A miniature staff, middle line at 64, one position per line or space.
        const int position = std::clamp(CellByte(text, DefaultDrumMapPosition), 56, 74);
        const int top = rect.top() + 3;
        const int middle = top + 8;
        const int cx = rect.left() + rect.width() / 2;
        // Far from the staff the box stays at the cell's edge.
        const int y = std::clamp(middle - (position - 64) * 2, rect.top() + 2, rect.bottom() - 2);
        canvas.SetBrush(0x000000);
        const auto line = [&](int left, int right, int ly) { canvas.FillRect(left, ly, right, ly + 1); };
        for (int i = 0; i < 5; ++i) {
            // Beyond the staff the outer lines shrink to ledger lines.
            const bool ledger = (i == 0 && position > 68) || (i == 4 && position < 60);
            line(ledger ? cx - 6 : rect.left() + 4, ledger ? cx + 7 : rect.right() - 3, top + i * 4);
        }
        for (int p = 70; p <= position; p += 2) line(cx - 6, cx + 7, middle - (p - 64) * 2);
        for (int p = 58; p >= position; p -= 2) line(cx - 6, cx + 7, middle - (p - 64) * 2);
        canvas.FillRect(cx - 2, y - 2, cx + 3, y + 3);
    } else if (col == colUse) {
        // Centres a 12-pixel box; in a cell 36 wide it starts 12 pixels in.
        const int left = rect.left() + (rect.width() - 12) / 2;
        const int top = rect.top() + (rect.height() - 12) / 2;
        canvas.SetBrush(0xFFFFFF);
        canvas.Rectangle(left, top, left + 12, top + 12);
        if (text == "1") {
            canvas.SetPen(0x000000, 2);
            canvas.MoveTo(left + 2, top + 6);
            canvas.LineTo(left + 5, top + 9);
            canvas.LineTo(left + 10, top + 3);
        }
    }
}

void TQVDrumMapPage::Apply(TQVScore& score, TQVUndoRecord* record) {
    if (!FEdited && !FUpdated) return;
    // The old state must be saved before the first change below. A null record means the changes
    // are made without saving it.
    if (record) score.UndoSaveProperties(record, ObjectKind::Score, &score);
    // Styles go in before the entries whose indexes refer to them. As the list only grew at its
    // end, entries kept from the score still point at the same styles.
    if (FStylesChanged) score.CopyDrumStyles(FStyles);
    // What the grid does not show (keys outside its rows) stays as it was.
    std::vector<TQVDrumMapEntry> kept;
    for (int i = 0; i < score.GetDrumMapCount(); ++i) {
        const TQVDrumMapEntry* entry = score.GetDrumMapItem(i);
        // Copied by value, because ClearDrumMap empties the map before these are written back.
        if (entry->Key < FirstDrumMapKey || entry->Key > LastDrumMapKey) kept.push_back(*entry);
    }
    // Its destructor ends the suspension and rebuilds the lookup once after all entries are set,
    // also when an exception leaves the function early.
    struct TResume {
        TQVScore& Score;
        ~TResume() {
            Score.FDrumLookupSuspended = false;
            Score.RebuildDrumLookup();
        }
    } resume{score};
    score.FDrumLookupSuspended = true;
    score.ClearDrumMap();
    for (const TQVDrumMapEntry& entry : kept)
        score.SetDrumMapEntry(entry.Key, entry.Name, entry.Used != 0, entry.Position, entry.StyleIndex);
    // Writes in rising key order, which walks the grid from its bottom row up: key 26 is row 62.
    for (int key = FirstDrumMapKey; key <= LastDrumMapKey; ++key) {
        const int row = RowOfKey(key);
        const QString name = SGDrumMap->Cells(colName, row).trimmed();
        // A nameless entry the score had is kept while its row is untouched.
        bool untouched = !FLoaded.empty() && FLoaded[row].HadEntry;
        for (int c = colName; c <= colUse && untouched; ++c)
            untouched = FLoaded[row].Cells[c - colName] == SGDrumMap->Cells(c, row);
        // A blank name is how a user removes an entry: clearing the name of a loaded row makes it
        // differ from the snapshot, so the key is not written again.
        if (name.isEmpty() && !untouched) continue;
        score.SetDrumMapEntry(static_cast<uint8_t>(key), name.toStdString(),
                              SGDrumMap->Cells(colUse, row) == "1",
                              static_cast<uint8_t>(CellByte(SGDrumMap->Cells(colPos, row), DefaultDrumMapPosition)),
                              static_cast<uint8_t>(CellByte(SGDrumMap->Cells(colHead, row), DefaultDrumMapStyle)));
    }
}

} // namespace qv
