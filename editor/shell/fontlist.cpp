/*
 * Lets the user edit the list of music fonts on a private copy, so that nothing reaches the
 * program's catalog until the dialog is accepted. Rows of the list carry the address of their
 * record in that copy; selecting a row loads its record into the fields and the glyph grid, and
 * edits there are written straight back into the record. A flag marks the loading phase so that
 * filling the fields is not mistaken for editing. Accepting requires usable, distinct names. The
 * command at the end opens the dialog and, on acceptance, takes the copy over, saves it and
 * rebuilds the style bar's font menu, in that order.
 */
#include "editor/shell/fontlist.h"

#include "controls/fonteditor/fonteditor.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/menuitems.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"
#include "platform/base/exception.h"
#include "playback/dialogs/dialogservices.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

constexpr const char* Section = "FontList";
constexpr const char* LanguageRecord = "FFontList";
const char* const OwnFace = "Corvant Glyphs";
const char* const NoEntryFace = "MS Sans Serif";

// The size is in pixels, not points, so the glyph grids do not depend on the screen's resolution
// setting.
QFont PixelFont(const QString& face, int pixels) {
    QFont font(face);
    font.setPixelSize(pixels);
    return font;
}

// The maximum is chosen by the caller to fit the record's field: StoreValue casts the box value to
// 16 or 8 bits, and 0xFFFF and 255 are the largest numbers that survive those casts.
QSpinBox* UpDown(QWidget* parent, const char* name, int maximum) {
    auto* box = Named(new QSpinBox(parent), name);
    box->setRange(0, maximum);
    return box;
}

} // namespace

// Builds the controls, wires them, and only then fills the list, because selecting the first row
// already relies on the fields, both grids and the signal handlers. The store may be null; the
// window's bounds are then neither read nor written.
TFFontList::TFFontList(const TQVFonts& catalog, TQVSettingsStore* store, std::string templatesFolder, QWidget* parent)
    : QDialog(parent), FStore(store), FTemplates(std::move(templatesFolder)) {
    setWindowTitle("Font list");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, LanguageRecord);
    // From here on the caller's catalog is not touched by the dialog; edits go to this copy, which
    // the caller fetches through Working() after OK.
    FWorking.Assign(catalog);

    LVFonts = Named(new QListWidget(this), "LVFonts");
    LName = Named(new QLabel("Name", this), "LName");
    EName = Named(new QLineEdit(this), "EName");
    ENameButton = Named(new QToolButton(this), "ENameButton");
    ENameButton->setText("...");
    CMFontName = new QMenu(this);
    CMFontName->setObjectName("CMFontName");
    LScale = Named(new QLabel("Scale ", this), "LScale");
    UDScale = UpDown(this, "UDScale", 1000);
    // UpDown starts its range at 0, but a scale of 0 per cent would leave nothing to draw, so this
    // box begins at 1.
    UDScale->setMinimum(1);
    UDScale->setValue(100);
    UDBeamSpace = UpDown(this, "UDBeamSpace", 0xFFFF);
    UDBeamCount = UpDown(this, "UDBeamCount", 255);
    FEFont = Named(new TECFontEditor(this), "FEFont");
    FEFont->SetSingle(false);
    FEFont->setFont(PixelFont(OwnFace, 96));
    FESource = Named(new TECFontEditor(this), "FESource");
    FESource->setFont(PixelFont(NoEntryFace, 24));

    ASetChar = new QAction("Set char", this);
    ASetChar->setObjectName("ASetChar");
    AResetChar = new QAction("Reset char", this);
    AResetChar->setObjectName("AResetChar");
    AAdd = new QAction("Add", this);
    AAdd->setObjectName("AAdd");
    ARemove = new QAction("Remove", this);
    ARemove->setObjectName("ARemove");
    CBAdd = Named(new QToolButton(this), "CBAdd");
    // As the default action, ASetChar also passes its enabled state on to the button, so
    // UpdateEnabled needs to switch only the action. The same holds for CBRemove and AResetChar.
    CBAdd->setDefaultAction(ASetChar);
    CBAdd->setText("<");
    CBAdd->setToolTip("Set char");
    CBRemove = Named(new QToolButton(this), "CBRemove");
    CBRemove->setDefaultAction(AResetChar);
    CBRemove->setText("x");
    CBRemove->setToolTip("Reset char");
    BBOk = Named(new QPushButton("OK", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBAdd = Named(new QPushButton("Add", this), "BBAdd");
    BBRemove = Named(new QPushButton("Remove", this), "BBRemove");
    BBOpen = Named(new QPushButton("Open", this), "BBOpen");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBMoreFonts = Named(new QPushButton("More fonts..", this), "BBMoreFonts");
    // This build has no address for the maker's page of music fonts.
    BBMoreFonts->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(LName, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(EName);
    nameRow->addWidget(ENameButton);
    fields->addLayout(nameRow, 0, 1);
    fields->addWidget(LScale, 1, 0);
    fields->addWidget(UDScale, 1, 1);
    fields->addWidget(Named(new QLabel("Beam interval", this), "LBeamSpace"), 2, 0);
    fields->addWidget(UDBeamSpace, 2, 1);
    fields->addWidget(Named(new QLabel("Beam count", this), "LBeamCount"), 3, 0);
    fields->addWidget(UDBeamCount, 3, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(BBAdd);
    listButtons->addWidget(BBRemove);
    listButtons->addWidget(BBOpen);
    auto* left = new QVBoxLayout;
    left->addWidget(LVFonts, 1);
    left->addLayout(listButtons);
    left->addLayout(fields);
    auto* mapButtons = new QVBoxLayout;
    mapButtons->addStretch();
    mapButtons->addWidget(CBAdd);
    mapButtons->addWidget(CBRemove);
    mapButtons->addStretch();
    auto* grids = new QHBoxLayout;
    FEFont->setMinimumWidth(2 * 110 + TECFontEditor::ScrollBarWidth);
    FESource->setMinimumWidth(217);
    grids->addWidget(FEFont, 1);
    grids->addLayout(mapButtons);
    grids->addWidget(FESource, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(grids, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BBMoreFonts);
    bottom->addWidget(BBHelp);
    bottom->addStretch();
    bottom->addWidget(BBOk);
    bottom->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(760, 480);

    connect(LVFonts, &QListWidget::currentRowChanged, this, [this](int) { RowSelected(); });
    // textEdited reports typing only, not setText. RowSelected can therefore put a name into the
    // field without NameEdited running.
    connect(EName, &QLineEdit::textEdited, this, [this](const QString& text) { NameEdited(text); });
    connect(ENameButton, &QToolButton::clicked, this, [this] {
        // The menu is filled again at each click, so fonts installed while the dialog is open
        // appear in it.
        FillFontMenu();
        CMFontName->popup(EName->mapToGlobal(QPoint(0, EName->height())));
    });
    // One handler serves the three boxes; the captured pointer tells StoreValue which field of the
    // record to write.
    for (QSpinBox* box : {UDScale, UDBeamSpace, UDBeamCount})
        connect(box, &QSpinBox::valueChanged, this, [this, box](int) { StoreValue(box); });
    connect(ASetChar, &QAction::triggered, this, [this] { SetCharExecute(false); });
    connect(AResetChar, &QAction::triggered, this, [this] { SetCharExecute(true); });
    connect(AAdd, &QAction::triggered, this, [this] { AddExecute(); });
    connect(ARemove, &QAction::triggered, this, [this] { RemoveExecute(); });
    // The button goes through the action, so the button and any other user of AAdd share the one
    // path to AddExecute.
    connect(BBAdd, &QPushButton::clicked, AAdd, &QAction::trigger);
    connect(BBRemove, &QPushButton::clicked, ARemove, &QAction::trigger);
    connect(BBOpen, &QPushButton::clicked, this, [this] {
        // An empty ChooseFile counts as a cancelled choice, just like an empty path; in both cases
        // nothing is imported.
        const std::string path = ChooseFile ? ChooseFile(this) : std::string();
        if (!path.empty()) Import(path);
    });
    connect(BBOk, &QPushButton::clicked, this, [this] {
        // The dialog closes only when the names pass. After a refusal it stays open with the
        // offending row selected.
        if (OkClick()) accept();
    });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("FontProperties"); });
    // The grid has already taken the new offset when it calls back; StoreOffset reads it from
    // there and copies it to the record.
    FEFont->OnOffsetXChanged = [this](TECFontEditor&) { StoreOffset(true); };
    FEFont->OnOffsetYChanged = [this](TECFontEditor&) { StoreOffset(false); };
    // The characters some glyph is mapped to are drawn in red.
    FESource->OnCustomDraw = [this](TECFontEditor&, int ch, const QRect&, QPainter& painter) {
        // One match is enough to colour the cell, so the search stops there. Since the colour
        // follows from the mapping in FEFont, whoever changes that mapping has to call
        // FESource->update(), as RowSelected and SetCharExecute do.
        for (int i = 0; i < FEFont->TableSize(); ++i)
            if (FEFont->Entry(i).Char == ch) {
                painter.setPen(Qt::red);
                break;
            }
        return 0;
    };
    ChooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            "Brasvel font files (*.fnt);;All files (*)")
            .toStdString();
    };

    // The language step follows the creation of the named controls and actions, so that they all
    // exist when it runs.
    language->Loaded();
    ApplyFormSkin(this, 0);
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
    // Each row receives the pointer Get returns. These pointers must stay valid as long as the row
    // exists, which is why removal deletes the row before the record.
    for (int i = 0; i < FWorking.GetCount(); ++i) AddRow(FWorking.Get(i));
    SelectRow(LVFonts->count() > 0 ? 0 : -1);
    RowSelected();
}

TFFontList::~TFFontList() {
    if (!FStore) return;
    // A destructor must not let an exception out, as that would end the program. Failing to save
    // the bounds is therefore ignored.
    try {
        FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
    } catch (...) {
    }
}

// The language's text comes first and the English one fills in when it is empty. Only the first
// "%s" is replaced: Message(4, "Arial") gives "Remove the font Arial from the list?" in English. A
// "%s" inside the name itself is not expanded again, and a text without the mark is returned
// unchanged.
std::string TFFontList::Message(int index, const std::string& name) const {
    static const char* const fallback[] = {"Import font", "Remove font",
                                           "The file %s could not be read as a music font.",
                                           "A font named %s is in the list already.",
                                           "Remove the font %s from the list?"};
    std::string text = LanguageString(LanguageRecord, index);
    if (text.empty() && index >= 0 && index < 5) text = fallback[index];
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

QListWidgetItem* TFFontList::AddRow(TQVFontRecord* record) {
    auto* item = new QListWidgetItem(QString::fromStdString(record->Name), LVFonts);
    // The address is stored as an integer in the item's user data. The item does not own the
    // record; FWorking does.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    return item;
}

TQVFontRecord* TFFontList::SelectedRecord() const {
    const QListWidgetItem* item = LVFonts->currentItem();
    // A list can have a current row that is not highlighted. Such a row does not count as
    // selected, so the fields are emptied and the commands do nothing.
    if (!item || !item->isSelected()) return nullptr;
    return reinterpret_cast<TQVFontRecord*>(item->data(Qt::UserRole).value<quintptr>());
}

// Any row outside the list, such as -1 for an empty one, clears the selection instead of failing.
void TFFontList::SelectRow(int row) {
    if (row < 0 || row >= LVFonts->count()) {
        LVFonts->setCurrentRow(-1);
        LVFonts->clearSelection();
    } else {
        LVFonts->setCurrentRow(row);
        LVFonts->item(row)->setSelected(true);
    }
    // The list signals only a change of the current row. When the row number stays the same, the
    // fields would keep their old contents without this call.
    RowSelected();
}

// Loads the selected record into the fields and grids, or neutral values when there is none. It
// may run twice for one selection, once from the signal and once from SelectRow, which is harmless
// because it only copies from the record.
void TFFontList::RowSelected() {
    // Setting the boxes emits valueChanged. With the flag up StoreValue ignores that, so a stored
    // value outside a box's range is not overwritten merely by being shown: a Scale of 0 appears
    // as 1 but stays 0 in the record.
    FFilling = true;
    FEFont->ClearTable();
    if (TQVFontRecord* record = SelectedRecord()) {
        const QString name = QString::fromStdString(record->Name);
        EName->setText(name);
        UDScale->setValue(record->Scale);
        UDBeamSpace->setValue(record->BeamSpace);
        UDBeamCount->setValue(record->BeamCount);
        FEFont->SetFontName(name);
        FEFont->SetFontScale(record->Scale);
        FESource->setFont(PixelFont(name, 24));
        for (size_t i = 0; i < record->Chars.size(); ++i) {
            const TQVFontChar& c = record->Chars[i];
            // The position in Chars is the glyph code used as the grid's index, the same code
            // SetCharExecute and StoreOffset pass back to FWorking.
            FEFont->SetEntry(static_cast<int>(i), c.Char, c.OffsetY, c.OffsetX);
        }
    } else {
        EName->clear();
        UDScale->setValue(100);
        UDBeamSpace->setValue(0);
        UDBeamCount->setValue(0);
        FEFont->SetFontName(QString());
        FEFont->SetFontScale(100);
        FESource->setFont(PixelFont(NoEntryFace, 24));
    }
    FFilling = false;
    // The red marks in FESource depend on the table just loaded, so it must be drawn again even if
    // its font stayed the same.
    FESource->update();
    UpdateEnabled();
}

void TFFontList::UpdateEnabled() {
    const bool selected = SelectedRecord() != nullptr;
    for (QAction* action : {ARemove, ASetChar, AResetChar}) action->setEnabled(selected);
    // BBRemove is listed here because it is joined to ARemove only by a click connection and does
    // not follow the action's enabled state.
    for (QWidget* control : std::initializer_list<QWidget*>{LName, EName, ENameButton, LScale, UDScale, BBRemove})
        control->setEnabled(selected);
}

void TFFontList::NameEdited(const QString& text) {
    TQVFontRecord* record = SelectedRecord();
    if (!record) return;
    // The record, the row's text and both grids change together. OkClick compares row texts with
    // record names, so the two must not drift apart.
    record->Name = text.toStdString();
    LVFonts->currentItem()->setText(text);
    FESource->setFont(PixelFont(text, 24));
    FEFont->SetFontName(text);
}

// Handles the user's changes to the three boxes. The final branch takes any box that is neither
// scale nor beam interval, so a fourth box would need a branch of its own before it.
void TFFontList::StoreValue(QSpinBox* box) {
    if (FFilling) return;
    TQVFontRecord* record = SelectedRecord();
    if (!record) return;
    if (box == UDScale) {
        record->Scale = static_cast<uint16_t>(box->value());
        FEFont->SetFontScale(box->value());
    } else if (box == UDBeamSpace) {
        record->BeamSpace = static_cast<uint16_t>(box->value());
    } else {
        record->BeamCount = static_cast<uint8_t>(box->value());
    }
}

// Writes one axis only, for the glyph selected in FEFont, and leaves the glyph's other offset
// alone.
void TFFontList::StoreOffset(bool x) {
    if (FFilling) return;
    TQVFontRecord* record = SelectedRecord();
    if (!record) return;
    const int code = FEFont->Selected();
    if (x) FWorking.SetGlyphOffsetX(record, code, static_cast<int16_t>(FEFont->OffsetX(code)));
    else FWorking.SetGlyphOffsetY(record, code, static_cast<int16_t>(FEFont->OffsetY(code)));
}

// Maps the glyph selected in the left grid to the character selected in the right one; a reset
// stores character 0. The grid and the record are both updated, since the grid is only a view and
// would otherwise disagree with what OK hands back.
void TFFontList::SetCharExecute(bool reset) {
    TQVFontRecord* record = SelectedRecord();
    if (!record) return;
    const int code = FEFont->Selected();
    const auto value = static_cast<uint16_t>(reset ? 0 : FESource->Selected());
    FEFont->SetChar(code, value);
    FWorking.SetGlyphChar(record, code, value);
    FESource->update();
}

void TFFontList::AddExecute() {
    TQVFontRecord* record = FWorking.Add();
    // A new entry begins at full size. It gets the focus in the name field because OkClick refuses
    // an entry whose name is empty.
    record->Scale = 100;
    SelectRow(LVFonts->row(AddRow(record)));
    EName->setFocus();
}

// Removes the selected entry after a confirmation; any answer but Yes leaves the list as it was.
void TFFontList::RemoveExecute() {
    TQVFontRecord* record = SelectedRecord();
    if (!record) return;
    if (ShowMessageBlock(Message(1), Message(4, record->Name), 0, nullptr, nullptr, mbYes | mbNo) != mrYes) return;
    const int row = LVFonts->currentRow();
    // Taking the row out can move the selection and run RowSelected. The record is removed only
    // afterwards, so no row is left holding the address of a deleted record.
    delete LVFonts->takeItem(row);
    FWorking.Remove(record);
    // Selects the entry that moved up, or the new last one: removing row 4 of five rows gives
    // min(4, 3) = 3. Removing the only row gives min(0, -1) = -1, which clears the fields.
    SelectRow(std::min(row, LVFonts->count() - 1));
}

void TFFontList::Import(const std::string& path) {
    // Only the last suffix is cut off, so "My.Font.fnt" becomes "My.Font".
    const std::string name = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    // A name already in the working copy ends the import before the file is opened, so the
    // existing entry and its template stay untouched.
    if (FWorking.IndexOf(name) >= 0) {
        ShowMessageBlock(Message(0), Message(3, name), 0, nullptr, nullptr, mbOk);
        return;
    }
    const std::string fileName = TQVFonts::FontFileName(name);
    // The file is read before anything is copied or listed: an unreadable
    // one leaves the catalog and the templates as they were.
    TQVFontRecord read;
    read.Name = name;
    try {
        if (fileName.empty()) throw EQVError("Invalid font name");
        TQVFileStream stream(path, TQVFileMode::OpenRead);
        FWorking.LoadFontFromStream(read, stream);
        namespace fs = std::filesystem;
        fs::create_directories(FTemplates);
        // The copy is made now, not at OK, and replaces a template of the same file name.
        fs::copy_file(path, fs::path(FTemplates) / fileName, fs::copy_options::overwrite_existing);
    } catch (const std::exception&) {
        ShowMessageBlock(Message(0), Message(2, name), 0, nullptr, nullptr, mbOk);
        return;
    }
    TQVFontRecord* record = FWorking.Add();
    *record = std::move(read);
    // The name is set once more after the move, so the entry is called after the file whatever the
    // loading left in the record's name.
    record->Name = name;
    SelectRow(LVFonts->row(AddRow(record)));
}

void TFFontList::FillFontMenu() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        // Names starting with "@" are the sideways variants Windows lists for vertical text. A
        // family equal to the one just added is skipped, so a name repeated in succession appears
        // once.
        if (family.startsWith('@') || (!faces.isEmpty() && faces.back() == family)) continue;
        faces.push_back(family);
    }
    faces.sort(Qt::CaseInsensitive);
    QList<QAction*> actions = CMFontName->actions();
    for (int i = 0; i < faces.size(); ++i) {
        // Entries from an earlier filling are reused. The list of actions was taken before any
        // were added, so the new ones are not among those deleted below.
        QAction* action = i < actions.size() ? actions[i] : CMFontName->addAction(QString());
        // Qt shows the part after the tab in the shortcut column. The plain face name is kept in
        // the data and in the handler, so the sample text does not get into the record.
        action->setText(faces[i] + "\tABCDabcd ");
        action->setData(faces[i]);
        // A reused action still has its earlier handler. Left connected, one click would set the
        // old face and then the new one.
        action->disconnect(this);
        connect(action, &QAction::triggered, this, [this, face = faces[i]] {
            // setText does not emit textEdited, so NameEdited has to be called here to bring the
            // choice into the record.
            EName->setText(face);
            NameEdited(face);
        });
    }
    // Surplus entries are deleted from the end: with 200 old actions and 180 faces, numbers 199
    // down to 180 go.
    for (int i = static_cast<int>(actions.size()) - 1; i >= faces.size(); --i) {
        CMFontName->removeAction(actions[i]);
        delete actions[i];
    }
}

// Checks the rows from the top and stops at the first problem. A row is compared only with those
// above it, which still covers each pair once; with "Alpha", "Beta", "ALPHA" the third row is
// reported, as case is ignored.
bool TFFontList::OkClick() {
    for (int row = 0; row < LVFonts->count(); ++row) {
        auto* record = reinterpret_cast<TQVFontRecord*>(LVFonts->item(row)->data(Qt::UserRole).value<quintptr>());
        std::string problem;
        if (record->Name.empty()) problem = "A font in the list has no name.";
        else if (TQVFonts::FontFileName(record->Name).empty())
            problem = "The name " + record->Name + " cannot name a font file.";
        else if ([&] {
                     for (int other = 0; other < row; ++other)
                         if (QString::compare(LVFonts->item(other)->text(), QString::fromStdString(record->Name),
                                              Qt::CaseInsensitive) == 0)
                             return true;
                     return false;
                 }())
            problem = Message(3, record->Name);
        if (problem.empty()) continue;
        // The faulty entry is selected before the message appears, so the user returns to it with
        // its name in the field.
        SelectRow(row);
        ShowMessageBlock(windowTitle().toStdString(), problem, 0, nullptr, nullptr, mbOk);
        return false;
    }
    return true;
}

void TFFontList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("FontProperties");
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TFProgramModule::RunFontList(TFFontList& dialog) {
    // A hook, when set, supplies the dialog's result instead of the modal loop.
    return RunFontListHook ? RunFontListHook(dialog) : dialog.exec();
}

// --- the command --------------------------------------------------------------------------------

void InstallFontList(TFProgramModule& form) {
    form.AFonts = new QAction("Fonts", &form);
    form.AFonts->setObjectName("AFonts");
    QPointer<TFProgramModule> owner(&form);
    QObject::connect(form.AFonts, &QAction::triggered, &form, [owner] {
        if (!owner) return;
        try {
            const std::string userFolder =
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
            TFFontList dialog(owner->MusicFonts(), &owner->Store(),
                              (std::filesystem::path(userFolder) / "Templates").string(), owner);
            // Anything but acceptance discards the working copy together with the dialog.
            if (owner->RunFontList(dialog) != QDialog::Accepted) return;
            // The catalog is replaced before it is saved and before the menu is rebuilt, since
            // both of these work from the catalog. An exception on the way is shown as a message.
            owner->MusicFonts().Assign(dialog.Working());
            owner->MusicFonts().Save(userFolder);
            if (owner->StyleBar()) owner->StyleBar()->BuildMusicFontMenu();
        } catch (const std::exception& error) {
            ShowMessageBlock("Fonts", error.what(), 0, nullptr, nullptr, mbOk);
        }
    });
    if (form.MMProgramModule)
        if (TECMenuItem* service = form.MMProgramModule->Item()->Find("Service")) {
            // With Settings and Devices, before the languages.
            TECMenuItem* separator = service->Find("MIServiceSeparator");
            // Inserting at the separator's index puts the item in front of it; without a separator
            // it goes to the end of the menu.
            TECMenuItem* item = service->Insert(separator ? separator->GetMenuIndex() : service->GetCount(),
                                                form.AFonts->text());
            item->setObjectName("MIFonts");
            item->SetAction(form.AFonts);
        }
}

} // namespace qv
