#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "controls/scroll/scrollpanel.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/paletteupdown.h"

#include <QEvent>

namespace qv {

namespace {

enum TButtonPlace { bpClient, bpScroll, bpRotate };

struct TButtonInfo {
    const char* Name;
    TECCharButton* TFNotes::*Member;
    int Group;
    const char* Hint;
    int Glyph;   // music-font character, 0: a picture or a painted face
    int Width;
    int Height;
    TButtonPlace Place;
};

const TButtonInfo ButtonInfos[] = {
#include "editor/palettes/notesbuttons.inc"
};

} // namespace

TFNotes::TFNotes(TQVDocumentHost& host, QWidget* parent) : QWidget(parent, Qt::Tool), FHost(host) {
    setObjectName("FNotes");
    setWindowTitle("Notes");
    setMinimumSize(90, 64);
    CreateButtons();
    FLoading = false;
}

TFNotes::~TFNotes() = default;

void TFNotes::CreateButtons() {
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    SPNotes = new TECScrollPanel(PClient);
    SPNotes->setObjectName("SPNotes");
    PRotate = new QWidget(PClient);
    PRotate->setObjectName("PRotate");
    for (const TButtonInfo& info : ButtonInfos) {
        QWidget* parent = info.Place == bpClient ? PClient : info.Place == bpScroll ? static_cast<QWidget*>(SPNotes) : PRotate;
        TECCharButton* button = MakeButton(info.Name, info.Group, info.Hint, parent);
        button->resize(info.Width, info.Height);
        if (info.Glyph != 0) {
            button->SetByte(static_cast<uint8_t>(info.Glyph));
            TQVFont font = button->Font();
            font.Name = "Corvant Glyphs";
            font.Size = 14;
            button->SetFont(font);
        }
        this->*info.Member = button;
    }
    FNoteButtons = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64, CBNote128};
    FRestButtons = {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64, CBPause128};
    FFurther = {CBTenutoStaccato1, CBTenutoStaccato2, CBStaccatoPressurePercussive1, CBStaccatoPressurePercussive2,
                CBTenutoPressurePercussive1, CBTenutoPressurePercussive2, CBTenutoPercussive1, CBTenutoPercussive2,
                CBStaccatoPercussive1, CBStaccatoPercussive2, CBTenutoWedge1, CBTenutoWedge2,
                CBWedgePressurePercussive1, CBWedgePressurePercussive2};
    FAccidentals = {CBBemol, CBDoubleBemol, CBDiesis, CBDoubleDiesis, CBBecarre, CBBecarreBemol, CBBecarreDiesis};

    const auto makeUpDown = [this](const char* name, int low, int high, bool wrap) {
        auto* upDown = new TQVUpDown(low, high, wrap, SPNotes);
        upDown->setObjectName(name);
        upDown->OnClick = [this](TQVUpDown& sender) { UpDownClick(sender); };
        FUpDowns.push_back(upDown);
        return upDown;
    };
    UDDot = makeUpDown("UDDot", 0, 2, false);
    UDTremolo = makeUpDown("UDTremolo", 1, 4, true);
    UDRepeatBar = makeUpDown("UDRepeatBar", 0, 1, true);
    UDRepeatNote = makeUpDown("UDRepeatNote", 0, 2, true);
    UDBeamStyle = makeUpDown("UDBeamStyle", 0, 2, false);
    UDBeamStyle->setToolTip("Beam style");
    CBPointNotes->SetDown(true);
}

TECCharButton* TFNotes::MakeButton(const char* name, int group, const char* hint, QWidget* parent) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->SetFlat(true);
    button->SetBlackBorder(true);
    if (group != 0) {
        button->SetGroupIndex(group);
        button->SetAllowAllUp(true);
    }
    FButtons.push_back(button);
    return button;
}

TECCharButton* TFNotes::Button(const std::string& name) const {
    for (TECCharButton* button : FButtons)
        if (button->objectName().toStdString() == name)
            return button;
    return nullptr;
}

TQVUpDown* TFNotes::UpDown(const std::string& name) const {
    for (TQVUpDown* upDown : FUpDowns)
        if (upDown->objectName().toStdString() == name)
            return upDown;
    return nullptr;
}

TFFileEditor* TFNotes::ActiveEditor() const { return FHost.ActiveEditor(); }
TQVSettingsStore* TFNotes::Store() const { return FHost.SettingsStore(); }

void TFNotes::CBPointNotesClick(TECCharButton& sender) {}
void TFNotes::CBEraseNotesClick(TECCharButton& sender) {}
void TFNotes::CBWholeNoteClick(TECCharButton& sender) {}
void TFNotes::CBPauseClick(TECCharButton& sender) {}
void TFNotes::CBClefClick(TECCharButton& sender) {}
void TFNotes::CBVorschlagClick(TECCharButton& sender) {}
void TFNotes::CBBracketStyleClick(TECCharButton& sender) {}
void TFNotes::CBInsertedClick(TECCharButton& sender) {}
void TFNotes::CBQuickNotesClick(TECCharButton& sender) {}
void TFNotes::CBMultiplyNotesClick(TECCharButton& sender) {}
void TFNotes::CBMIDIEventClick(TECCharButton& sender) {}
void TFNotes::CBUpToneClick(TECCharButton& sender) {}
void TFNotes::CBAcceptsClick(TECCharButton& sender) {}
void TFNotes::DropClick(TECCharButton& sender) {}
void TFNotes::PointMode() {}
void TFNotes::ClearModes() {}

void TFNotes::ClefChosen(int code, bool repeat) {}
void TFNotes::ToneChosen(int tone, int style, int modify) {}
void TFNotes::SizeChosen(int size, int style) {}
void TFNotes::TempoChosen(int note, int size, int style) {}
void TFNotes::VorschlagChosen(bool before, bool shortNote, bool strike, bool liga, int duration, int interval) {}
void TFNotes::AccoladeChosen(int kind) {}
void TFNotes::MicroToneChosen(int code) {}
void TFNotes::BracketChosen(int chosen) {}
void TFNotes::HeadStyleChosen(int style) {}
void TFNotes::DrumStyleChosen(int index) {}
void TFNotes::DrumNameChosen(const std::string& name) {}
void TFNotes::TreoleChosen(int treole, int count, bool bracket, bool format, bool number) {}
void TFNotes::TreoleCleared() {}
void TFNotes::MeasurePauseChosen(bool allIdentical) {}
std::vector<std::string> TFNotes::DrumNameChoices() const { return {}; }
std::string TFNotes::ClefName(int code) { return {}; }

void TFNotes::ApplyTool() {}
void TFNotes::ReleaseButtons(TECCharButton* except, int kind) {}
int TFNotes::GetDuration() const { return 0; }
void TFNotes::SetDuration(int duration) {}
uint16_t TFNotes::GetNoteButtonDuration() const { return FNoteDuration; }
void TFNotes::SetNoteDuration(int duration) {}
int TFNotes::GetTremolo() { return UDTremolo->Position(); }
int TFNotes::GetRepeatBar() const { return UDRepeatBar->Position(); }
int TFNotes::GetRepeatNote() const { return UDRepeatNote->Position(); }
std::pair<float, float> TFNotes::GetPlacementOffset() const { return {0.0F, 0.0F}; }
void TFNotes::SetDrumStyle(int index) {}
void TFNotes::SetRepeatClef(bool repeat) {}
void TFNotes::SetSize(int value) {}
void TFNotes::SetSizeStyle(int value) {}
void TFNotes::SetSizeState(int value) {}
void TFNotes::SetMeasurePause(int value) {}
void TFNotes::SetTreoleBracket(bool value) {}
void TFNotes::PressNoteButton(TECCharButton& button) {}
void TFNotes::PressRestButton(TECCharButton& button) {}
void TFNotes::ResetModes() {}
void TFNotes::SyncKeyFromCursor() {}
void TFNotes::UpdateHotKeyCaptions() {}
void TFNotes::UpdateScaleButtons() {}
void TFNotes::SetLigaKind(int kind) {}
TECCharButton* TFNotes::LigaUpButton() const { return CBLigaUp; }
TECCharButton* TFNotes::LigaDownButton() const { return CBLigaDown; }
bool TFNotes::QuickInput() const { return CBQuickNotes->isVisibleTo(PClient); }
TECCharButton* TFNotes::PressedNoteButton() const { return nullptr; }
TECCharButton* TFNotes::PressedRestButton() const { return nullptr; }

void TFNotes::LoadSettings() {}
void TFNotes::StoreInteger(const std::string& name, int value) {}
void TFNotes::StoreBoolean(const std::string& name, bool value) {}
void TFNotes::StoreString(const std::string& name, const std::string& value) {}

bool TFNotes::Down(const std::string& name) { return false; }
int TFNotes::Value(const std::string& name) { return 0; }
void TFNotes::SetValue(const std::string& name, int value) {}
void TFNotes::Click(const std::string& name) {}
std::string TFNotes::Caption(const std::string& name) { return {}; }
TQVNoteAttributes TFNotes::CollectNoteAttributes(std::vector<int>& codes) { return {}; }
void TFNotes::ReleaseButtons(const std::string& except, int mode) {}

void TFNotes::UpDownClick(TQVUpDown& sender) {}
bool TFNotes::IsNoteButton(const TECCharButton* button) const { return false; }
bool TFNotes::IsRestButton(const TECCharButton* button) const { return false; }
bool TFNotes::AnyNoteDown(bool withWhole) const { return false; }
bool TFNotes::AnyRestDown() const { return false; }
bool TFNotes::AnyAccidentalDown() const { return false; }

} // namespace qv
