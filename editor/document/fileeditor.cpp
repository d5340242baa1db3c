// The document form's structure, its creation and the loading of a file.
#include "editor/document/fileeditor.h"

#include "controls/buttons/charbutton.h"
#include "controls/buttons/hideshow.h"
#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuwindow.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/palette.h"
#include "model/column.h"
#include "model/movement.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/transport/documentplayback.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QCryptographicHash>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qv {

namespace {

// Raises the score's no-relayout flag for a scope: settings applied while
// the form is being made cause no layout pass.
class TLayoutLock {
public:
    // The initializers run before the body, so FWas holds the flag as it stood before it is
    // raised. A lock taken inside another therefore saves true and leaves true behind, and only
    // the outermost one lowers the flag. FScore is a reference, so the score must outlive the
    // lock.
    explicit TLayoutLock(TQVScore& score) : FScore(score), FWas(score.FLayoutLocked) { score.FLayoutLocked = true; }
    ~TLayoutLock() { FScore.FLayoutLocked = FWas; }
    TLayoutLock(const TLayoutLock&) = delete;
    TLayoutLock& operator=(const TLayoutLock&) = delete;

private:
    TQVScore& FScore;
    bool FWas;
};

std::string LowerExtension(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The context-menu items bound to the main form's actions, by the action's
// name; the item's name is the action's with "MI" in place of "A".
constexpr const char* BoundActionNames[] = {
    "AAddPiece",         "ADeletePiece",      "APieceProperties",  "AAddLesson",       "ADeleteLesson",
    "ALessonProperties", "AAddPart",          "ADeletePart",       "APartProperties",  "AAddStaff",
    "ADeleteStaff",      "AStaffProperties",  "AHideEmptyStaves",  "AShowEmptyStaves", "AAddVoice",
    "ADeleteVoice",      "AVoiceProperties",  "AVoiceTwoStaves",   "AVoiceOneStaff",   "ACut",
    "ACopy",             "ACopyMeasure",      "APaste",            "AToActiveStaff",   "AToActiveVoice",
    "ADelete",           "AHide",             "ABringToFront",     "ASendToBack",      "AAddMeasure",
    "ADeleteMeasure",    "AMeasureProperties", "AAddPage",         "ADeletePage",      "AAllComposition",
    "AActivePart",
};

} // namespace

// The order of the steps matters. CreateComponents makes the widgets the later steps work on, and
// FormCreate uses the context menu and the event-style buttons without a null check, so whatever
// makes them has to run before it. OpenRequestedLane comes last because FormCreate is what reads
// the stored choice into RequestedLane.
TFFileEditor::TFFileEditor(TQVDocumentHost& host, QObject* owner) : QObject(owner), FHost(host) {
    setObjectName(QStringLiteral("FFileEditor"));
    QVScore = std::make_unique<TQVScore>();
    CreateComponents();
    CreateSidePanels();
    CreatePropertyPanel();
    ConnectEvents();
    ConnectMouseEvents();
    CreateTrackList();
    CreateLaneControls();
    FormCreate();
    ReadSidePanelSettings();
    OpenRequestedLane();
}

// Takes things down from users to used: lanes first, then playback, then the window, then the
// score they work on. The client panel is deleted through FClientGuard and not through PClient,
// because a tab that took the panel may have freed it already; the guard is then null and the
// delete does nothing.
TFFileEditor::~TFFileEditor() {
    DestroyLanes();
    if (Playback) Playback->StopPlayback(false);
    delete Playback;
    Playback = nullptr;
    // The window leaves the score before the score goes.
    delete FClientGuard.data();
    PClient = nullptr;
    QVScore.reset();
}

// Judges by the name alone and does not open the file. The comparison is exact, dot included, on
// the lower-case extension, so "Song.MID" matches ".mid" while a name without an extension matches
// nothing.
bool TFFileEditor::IsImportedFormat(const std::string& fileName) {
    static const char* const imported[] = {".mid", ".midi", ".rmi", ".kar", ".xml",
                                           ".musicxml", ".gp3", ".gp4", ".gp5"};
    const std::string ext = LowerExtension(fileName);
    return std::any_of(std::begin(imported), std::end(imported), [&](const char* e) { return ext == e; });
}

// --- components ----------------------------------------------------------------------------

void TFFileEditor::CreateComponents() {
    // Made without a parent, so nothing but the form frees it until another widget adopts it. The
    // guard on the next line turns null when the panel is deleted elsewhere.
    PClient = new QWidget;
    FClientGuard = PClient;
    PClient->setObjectName(QStringLiteral("PClient"));
    PClient->resize(800, 600);
    PLeft = Named(new QWidget(PClient), "PLeft");
    PLeft->hide();
    PEditor = Named(new QWidget(PClient), "PEditor");
    QVWindow = Named(new TQVWindow(PEditor), "QVWindow");
    // The window gets a plain pointer; QVScore keeps the ownership, which is why the destructor
    // removes the window first.
    QVWindow->SetScore(QVScore.get());
    PEdit = Named(new QWidget(PClient), "PEdit");
    PEdit->hide();
    PBottomHide = Named(new QWidget(PClient), "PBottomHide");
    PTopRight = Named(new QWidget(PClient), "PTopRight");
    HSProperties = Named(new TECHideShow(PClient), "HSProperties");
    HSInstruments = Named(new TECHideShow(PClient), "HSInstruments");

    auto button = [](QWidget* parent, const char* name) {
        auto* b = Named(new TECCharButton(parent), name);
        b->resize(16, 16);
        b->SetFlat(true);
        return b;
    };
    CBClose = button(PTopRight, "CBClose");
    // The panel is the 16-pixel button with a margin of 1 pixel on each side: 1 + 16 + 1 = 18.
    PTopRight->resize(18, 18);
    CBClose->move(1, 1);
    CBPiece = button(PBottomHide, "CBPiece");
    CBPart = button(PBottomHide, "CBPart");
    CBTranspose = button(PBottomHide, "CBTranspose");
    CBActiveVoice = button(PBottomHide, "CBActiveVoice");
    CBColorVoices = button(PBottomHide, "CBColorVoices");
    CBNormalState = button(PBottomHide, "CBNormalState");
    CBNoteShow = button(PBottomHide, "CBNoteShow");
    CBSpecialShow = button(PBottomHide, "CBSpecialShow");
    CBPagePerHorz1 = button(PBottomHide, "CBPagePerHorz1");
    CBPagePerHorz2 = button(PBottomHide, "CBPagePerHorz2");
    CBPagePerHorzN = button(PBottomHide, "CBPagePerHorzN");
    CBRule = button(PBottomHide, "CBRule");
    for (TECCharButton* toggle : {CBNoteShow, CBSpecialShow, CBRule, CBTranspose}) {
        // No two of these toggles share a group number (1, 2, 3 and 4), so they do not exclude
        // each other. A toggle added to the loop needs its own branch here, or it falls into group
        // 4 with CBTranspose.
        toggle->SetGroupIndex(toggle == CBNoteShow ? 1 : toggle == CBSpecialShow ? 2 : toggle == CBRule ? 3 : 4);
        toggle->SetAllowAllUp(true);
    }
    InstallButtonFaces();
    CMWindow = Named(new TECContextMenu(PClient), "CMWindow");
    FLFileEditor = CreateFormLanguage(PClient, "FFileEditor");
}

// --- creation ------------------------------------------------------------------------------

void TFFileEditor::FormCreate() {
    // Held until FormCreate returns or throws, so it also covers UpdateViewButtons and
    // ArrangePanels at the end. ReadSidePanelSettings and OpenRequestedLane run after it, with the
    // flag back at its former value.
    TLayoutLock lock(*QVScore);
    // A wrapper object for plug-ins is made by the plug-in host, which is
    // not part of this form.
    HasFileName = false;
    FileName = "Untitled.sfd";
    ApplyFormSkin(PClient, 0);
    ReadFormSettings();
    ApplyScoreSettings();
    BuildContextMenu();
    CBPart->hide();
    CBPiece->hide();
    CBTranspose->hide();
    HSProperties->hide();
    // The stored number is checked before the cast, so RequestedLane always names a listed kind: 3
    // gives lkEvents, while 7 or -1 gives lkNone. The lane is not opened here, only remembered for
    // OpenRequestedLane. A new lane kind has to be added to the cases too.
    const int lane = ReadInteger("FFileEditor", "Editor", 0);
    switch (lane) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 20:
        RequestedLane = static_cast<TQVLaneKind>(lane);
        break;
    default:
        RequestedLane = TQVLaneKind::lkNone;
    }
    EventStyle = ReadInteger("FFileEditor", "EventStyle", 1);
    // For a style from 0 to 2 exactly one of the three buttons shows. With nothing stored the
    // style is 1 and CBScoreEvents is the one.
    CBAllEvents->setVisible(EventStyle == 0);
    CBScoreEvents->setVisible(EventStyle == 1);
    CBInvisibleEvents->setVisible(EventStyle == 2);
    BindActionItems();
    // Runs after BuildContextMenu and BindActionItems, since the language record reaches the menu
    // items by their names and they have to exist by then.
    if (FLFileEditor) FLFileEditor->Loaded();
    UpdateViewButtons();
    ArrangePanels();
}

void TFFileEditor::ReadFormSettings() {
    PropertiesHeight = ReadInteger("FFileEditor", "PropertiesHeight", PropertiesHeight);
    // The member's present value serves as the default, so with nothing stored the width stays
    // 180. A stored 12 is raised to 30, which keeps the column from opening too narrow to use.
    LeftWidth = std::max(30, ReadInteger("FFileEditor", "LeftWidth", LeftWidth));
    FLeftWidthWritten = LeftWidth;
    PLeft->resize(LeftWidth, PLeft->height());
    AttachedEditors = ReadBool("FFileEditor", "AttachedEditors", true);
    // At least one page across: a stored 0 or negative number becomes 1.
    QVWindow->SetPagePerHorz(std::max(1, ReadInteger("FFileEditor", "PagePerHorz", 1)));
}

void TFFileEditor::ApplyScoreSettings() {
    TQVProgramSettings* settings = FHost.ProgramSettings();
    SelectedTrackRow = 1;
    QVScore->SetNoteNames(NoteLetterString());
    // Without program settings the score and the window keep the values they were made with. The
    // view choices further down come from the settings store instead and have defaults of their
    // own.
    if (settings) {
        const TQVSettingsValues& v = settings->Values();
        QVWindow->FDefaultPaste = v.DefaultPaste;
        QVScore->SetFlazholetName(v.FlazholetName);
        // Clamped before the cast so that the enum never gets a number outside its range: a stored
        // 7 becomes 3, a stored -1 becomes 0.
        QVScore->SetFrameOrientation(static_cast<TQVFrameOrientation>(std::clamp(v.FrameOrientation, 0, 3)));
        QVScore->SetTabulatureStyle(static_cast<TQVTabulatureStyle>(std::clamp(v.TabulatureStyle, 0, 1)));
        QVScore->SetAddState(v.AddState ? TQVAddState::asInsert : TQVAddState::asOverwrite);
    }
    if (TQVPaletteAccess* palettes = FHost.Palettes(); palettes && palettes->HasNotesPalette()) {
        const TQVTupletOptions tuplets = palettes->TupletOptions();
        QVScore->FTupletBracket = tuplets.Bracket;
        QVScore->FTupletFormat = tuplets.Format;
        QVScore->FTupletNumber = tuplets.Number;
    }
    // Only 1 and 2 select a special style; any other number, and a missing value, shows the normal
    // one.
    switch (ReadInteger("Score", "ViewStyle", 0)) {
    case 1: QVWindow->SetDataStyle(TQVDataStyle::dsActiveVoice); break;
    case 2: QVWindow->SetDataStyle(TQVDataStyle::dsColorVoices); break;
    default: QVWindow->SetDataStyle(TQVDataStyle::dsNormal); break;
    }
    QVWindow->SetNoteShow(ReadBool("Score", "NoteShow", false));
    QVWindow->SetSpecialShow(ReadBool("Score", "SpecialShow", true));
    QVWindow->Rule().SetVisible(ReadBool("Score", "RuleShow", true));
    // Taken from the window and not from the setting, so the button shows the state that really
    // applies.
    CBRule->SetDown(QVWindow->Rule().Visible());
    CBTranspose->SetDown(QVScore->TransposedDisplay());
    if (settings) {
        const TQVSettingsValues& v = settings->Values();
        QVWindow->FCursorBlink = v.CursorBlink;
        // The clamp has to come before the narrowing to a byte: -1 becomes 0 here, where a bare
        // cast would make it 255.
        QVWindow->SetCursorStyle(static_cast<uint8_t>(std::clamp(v.CursorStyle, 0, 2)));
        QVWindow->SetHideShow(v.HideShow);
    }
}

void TFFileEditor::BuildContextMenu() {
    // Lists are laid out once, when their updates end.
    CMWindow->Item()->BeginUpdate();
    MIFret = Named(CMWindow->Item()->AddNew(QStringLiteral("Fret")), "MIFret");
    MIFret->BeginUpdate();
    for (int fret = 0; fret < 24; ++fret) {
        TECMenuItem* item = MIFret->AddNew(QString::number(fret));
        item->SetKind(TECItemKind::ikCheckBox);
        // The handler reads the fret back from Data, so one and the same lambda body serves all 24
        // items.
        item->Data = fret;
        item->OnClick = [this](TECMenuItem* sender) {
            const int number = static_cast<int>(sender->Data);
            Guarded([this, number] { FretItemClick(number); });
        };
        // Pushed in fret order, so the index in FretItems equals the fret number.
        FretItems.push_back(item);
    }
    MIFret->EndUpdate();
    CMWindow->Item()->EndUpdate();
}

void TFFileEditor::BindActionItems() {
    CMWindow->Item()->BeginUpdate();
    for (const char* name : BoundActionNames) {
        TECMenuItem* item = CMWindow->Item()->AddNew(QString());
        // Skipping one character drops the leading "A", so "ACut" names its item "MICut". Each
        // entry of the table must therefore begin with that letter.
        item->setObjectName(QStringLiteral("MI") + QString::fromLatin1(name + 1));
        if (QAction* action = FHost.FindAction(name)) {
            // The item follows the action; a click runs it, and what the
            // action raises is reported, not passed to the event loop.
            item->SetAction(action);
            item->OnClick = [this](TECMenuItem* sender) {
                // The inner lambda holds a QPointer and not the item or a bare action pointer, so
                // an action that is missing or has been deleted makes the click do nothing.
                QPointer<QAction> linked(sender->Action());
                Guarded([linked] {
                    if (linked) linked->trigger();
                });
            };
        } else {
            item->SetVisible(false);
        }
        // Recorded whether or not an action was found, so the list has one entry for each name in
        // the table, in the table's order.
        BoundItems.emplace_back(name, item);
    }
    CMWindow->Item()->EndUpdate();
}

bool TFFileEditor::ShowContextMenu(int x, int y) {
    if (!CMWindow || !QVWindow) return false;
    const QPoint at = QVWindow->mapToGlobal(QPoint(x, y));
    QWidget* parent = PClient ? PClient->parentWidget() : nullptr;
    return CMWindow->Popup(at.x(), at.y(), parent ? parent : PClient, true);
}

// --- file name and loading ------------------------------------------------------------------

void TFFileEditor::SetFileName(const std::string& fileName) {
    // A new form is already named "Untitled.sfd", so setting that name loads nothing. The
    // comparison is with the name as LoadFile left it: after "Song.mid" was opened FileName is
    // "Song.sfd", and setting "Song.mid" again reads the file again.
    if (fileName == FileName) return;
    // Stored before the load because LoadFile takes the path from this member. When the load
    // throws, the new name stays in place.
    FileName = fileName;
    FCaption = std::filesystem::path(fileName).stem().string();
    LoadFile();
}

// Writes the whole score into memory and hashes the bytes, so its cost grows with the score. It is
// const although it changes the score for a moment: bar line factors and file version are put back
// before it returns. An empty result means the score could not be written.
std::string TFFileEditor::ScoreFingerprint() const {
    // Writing sets the score's file version to the current one: the version
    // it was read with stays.
    TQVScore& score = *QVScore;
    // A bar line's width factor of 0 is stored as 1 when the bar line is
    // first drawn: both are the same score, so every column has it stored
    // before the score is read.
    // The score itself is left as it is: the factors are put back after.
    std::vector<TQVColumn*> undrawn;
    for (int p = 0; p < score.GetPieceCount(); ++p)
        if (TQVPiece* piece = score.GetPiece(p))
            for (int c = 0; c < piece->GetColumnCount(); ++c)
                if (TQVColumn* column = piece->GetColumn(c); column && column->Data().U8(ColumnRec::FrameLineWidth) == 0) {
                    column->Data().SetU8(ColumnRec::FrameLineWidth, 1);
                    undrawn.push_back(column);
                }
    // Being a destructor, this restores the factors on the normal return as well as after a failed
    // write. It refers to the list declared before it, which is destroyed later and so is still
    // there. Columns that already held 1 are not in the list and stay as they are.
    struct TPutBack {
        std::vector<TQVColumn*>& Columns;
        ~TPutBack() {
            for (TQVColumn* column : Columns) column->Data().SetU8(ColumnRec::FrameLineWidth, 0);
        }
    } putBack{undrawn};
    const int version = score.FileVersion();
    try {
        TQVMemoryStream stream;
        score.SaveToStream(stream);
        score.SetFileVersion(version);
        const std::vector<uint8_t>& bytes = stream.Data();
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
            QCryptographicHash::Sha256);
        // These are 32 raw bytes, not hexadecimal text, and may contain zeros; compare them as a
        // std::string. They can never be mistaken for the empty result of a failure.
        return digest.toStdString();
    } catch (...) {
        score.SetFileVersion(version);
        return {};
    }
}

void TFFileEditor::MarkUnchanged() {
    Modified = false;
    QVScore->SetModified(false);
    // If this comes back empty, ClearModifiedWhenUnchanged leaves Modified alone until the next
    // successful mark.
    FUnchangedFingerprint = ScoreFingerprint();
}

void TFFileEditor::ClearModifiedWhenUnchanged() {
    // The empty check is needed for correctness: if the score could not be written either time,
    // two empty strings would compare equal and a changed document would count as unchanged.
    // Testing Modified first also spares writing the score for nothing.
    if (!Modified || FUnchangedFingerprint.empty()) return;
    if (ScoreFingerprint() != FUnchangedFingerprint) return;
    Modified = false;
    QVScore->SetModified(false);
}

void TFFileEditor::LoadFile() {
    // Decided before the name is changed below, since the ".sfd" name no longer tells where the
    // score came from. For "/music/Song.mid" the result is DocumentKind 1, no real file name,
    // FileName "/music/Song.sfd" and the caption "Song".
    const bool imported = IsImportedFormat(FileName);
    // An exception leaves from here, before the kind, the name and the change marks are touched.
    QVScore->LoadFromFile(FileName);
    if (imported) {
        // Saving goes to Save As: the file it came from is never overwritten
        // in the native format.
        DocumentKind = 1;
        HasFileName = false;
    }
    FileName = std::filesystem::path(FileName).replace_extension(".sfd").string();
    FCaption = std::filesystem::path(FileName).stem().string();
    // What the file holds is known once the opener has set the document up
    // (MarkUnchanged).
    Modified = false;
    QVScore->SetModified(false);
    // Forgets the fingerprint of the previous content, so an undo cannot clear Modified by
    // comparing with a score that is no longer loaded.
    FUnchangedFingerprint.clear();
    LastSaveTick = FHost.TickCount();
    // Comes before UpdateViewButtons, because the loaded score may call for another view style and
    // the buttons are to show the adjusted one.
    AdjustViewStyle();
    UpdateViewButtons();
}

// --- settings ---------------------------------------------------------------------------------

int TFFileEditor::ReadInteger(const std::string& section, const std::string& name, int defaultValue) const {
    TQVSettingsStore* store = FHost.SettingsStore();
    // A host without a settings store gives the caller's default, so the form can be made without
    // one; the write functions below then drop the value silently.
    return store ? store->ReadRegInteger(section, name, defaultValue) : defaultValue;
}

bool TFFileEditor::ReadBool(const std::string& section, const std::string& name, bool defaultValue) const {
    TQVSettingsStore* store = FHost.SettingsStore();
    return store ? store->ReadRegBool(section, name, defaultValue) : defaultValue;
}

void TFFileEditor::WriteInteger(const std::string& section, const std::string& name, int value) {
    if (TQVSettingsStore* store = FHost.SettingsStore()) store->WriteRegInteger(section, name, value);
}

void TFFileEditor::WriteBool(const std::string& section, const std::string& name, bool value) {
    if (TQVSettingsStore* store = FHost.SettingsStore()) store->WriteRegBool(section, name, value);
}

} // namespace qv
