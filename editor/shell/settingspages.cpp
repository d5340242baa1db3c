// The settings dialog's pages: the controls, their names and captions and
// how they are laid out. Filling and applying are in settingsdialog.cpp.
#include "editor/shell/settingsdialog.h"

#include "controls/pages/pagecontrol.h"

#include "playback/dialogs/devicetest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Returns the pointer it was given, still as its concrete type, so a control can be created, named
// and stored in a member within one expression. Ownership is untouched: the widget belongs to the
// Qt parent passed to its constructor. The name serves object lookup and is separate from the
// caption the user sees.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    return Named(new QCheckBox(caption, parent), name);
}

// QSpinBox clamps to its range, so a value set later outside min..max is pulled to the nearest
// end. The same clamping fixes the starting value: a new box holds 0, so a range of 5 to 100
// starts at 5 and a range of -64 to 0 stays at 0.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(min, max);
    return spin;
}

// The hint may be null, and then the button gets no tooltip of its own. The text is taken as a
// QString, so literals are converted at the call.
QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const char* hint = nullptr) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(text);
    if (hint) button->setToolTip(hint);
    return button;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* caption) {
    return Named(new QGroupBox(caption, parent), name);
}

} // namespace

// One table drives the sound effects: each row ties a name and a range to a member of
// TQVSettingsValues and a setter of TQVProgramSettings. It is built on the first call and handed
// out by const reference, so callers share the same rows in the same order. CreateSoundPage relies
// on that order to match spin boxes to rows.
const std::vector<TQVSoundEffectRow>& SoundEffectRows() {
    using V = TQVSettingsValues;
    using S = TQVProgramSettings;
    // The name in a row is used twice by CreateSoundPage, as the object name of the spin box and
    // as its visible label, so changing it changes both. Both member pointers of a row must belong
    // to the same effect, since the compiler would accept a mismatched pair. Bracket is the one
    // row with a negative range: it runs from -64 up to 0.
    static const std::vector<TQVSoundEffectRow> rows = {
        {"PianoPianissimo", 0, 127, &V::PianoPianissimo, &S::SetPianoPianissimo},
        {"Pianissimo", 0, 127, &V::Pianissimo, &S::SetPianissimo},
        {"MezzoPiano", 0, 127, &V::MezzoPiano, &S::SetMezzoPiano},
        {"Piano", 0, 127, &V::Piano, &S::SetPiano},
        {"FortePiano", 0, 127, &V::FortePiano, &S::SetFortePiano},
        {"Forte", 0, 127, &V::Forte, &S::SetForte},
        {"MezzoForte", 0, 127, &V::MezzoForte, &S::SetMezzoForte},
        {"Fortissimo", 0, 127, &V::Fortissimo, &S::SetFortissimo},
        {"ForteFortissimo", 0, 127, &V::ForteFortissimo, &S::SetForteFortissimo},
        {"Forzando", 0, 127, &V::Forzando, &S::SetForzando},
        {"SForzando", 0, 127, &V::SForzando, &S::SetSForzando},
        {"SForzandissimo", 0, 127, &V::SForzandissimo, &S::SetSForzandissimo},
        {"SForzato", 0, 127, &V::SForzato, &S::SetSForzato},
        {"ExtraForzato", 0, 127, &V::ExtraForzato, &S::SetExtraForzato},
        {"Crechendo", 0, 63, &V::Crechendo, &S::SetCrechendo},
        {"Diminuendo", 0, 63, &V::Diminuendo, &S::SetDiminuendo},
        {"Accentus", 0, 63, &V::Accentus, &S::SetAccentus},
        {"Bracket", -64, 0, &V::Bracket, &S::SetBracket},
        {"Staccato", 1, 5, &V::Staccato, &S::SetStaccato},
        {"Arpeggio", 0, 4, &V::Arpeggio, &S::SetArpeggio},
        {"Fermata", 0, 4, &V::Fermata, &S::SetFermata},
        {"ETremolo", 0, 4, &V::ETremolo, &S::SetETremolo},
        {"ETrill", 0, 3, &V::ETrill, &S::SetETrill},
    };
    return rows;
}

// Builds the whole dialog: the page control and its sheets first, then the button row, then the
// outer layout that holds both. It is meant to run once per dialog, because a second run would
// create another set of controls and append a second set of spin boxes to SoundEffects.
void TFSettingsModule::CreatePages() {
    PCSettings = Named(new TECPageControl(this), "PCSettings");
    PCSettings->TabSetting().SetAutoSize(TECAutoSize::asNone);
    // The position in this table is the page number, so Keys is 2, Positions 3 and Sound Effects
    // 5. The order has to agree with the sp constants used further down to pick pages, and with
    // the sheet names in the next table. The array size is fixed by spPageCount: a missing row
    // would leave a null member pointer for the loop to call.
    const std::pair<const char*, QWidget* (TFSettingsModule::*)()> pages[spPageCount] = {
        {"General", &TFSettingsModule::CreateGeneralPage},   {"Entering", &TFSettingsModule::CreateEnteringPage},
        {"Keys", &TFSettingsModule::CreateKeysPage},         {"Positions", &TFSettingsModule::CreatePositionsPage},
        {"Devices", &TFSettingsModule::CreateDevicesPage},   {"Sound Effects", &TFSettingsModule::CreateSoundPage},
        {"Design", &TFSettingsModule::CreateDesignPage},     {"Record/Play", &TFSettingsModule::CreateRecordPage},
        {"Music", &TFSettingsModule::CreateMusicPage},       {"Mail", &TFSettingsModule::CreateMailPage},
    };
    // Sheet names run parallel to the table above; a page that is moved in one must be moved in
    // the other, or a sheet would carry another page's name.
    static const char* sheets[spPageCount] = {"TSGeneral", "TSEntering", "TSKeys", "TSPositions", "TSDevices",
                                              "TSSound", "TSDesign", "TSRecord", "TSMusic", "TSMail"};
    for (int page = 0; page < spPageCount; ++page) {
        auto* sheet = Named(new TECTabSheet(PCSettings), sheets[page]);
        sheet->SetCaption(QString::fromLatin1(pages[page].first));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(4, 4, 4, 4);
        // The page method runs on this dialog and fills its member pointers as it goes. It returns
        // a widget that has no parent yet.
        QWidget* content = (this->*pages[page].second)();
        // Derives a second name from the sheet's, such as "TSMailContent" inside "TSMail", so the
        // two can be told apart in a lookup.
        content->setObjectName(QString::fromLatin1(sheets[page]) + "Content");
        // Adding the content to the sheet's layout also reparents it to the sheet, which owns it
        // from here on.
        sheetLayout->addWidget(content);
    }
    // Keys, Positions and Sound Effects are made but have no tab.
    for (int page : {spKeys, spPositions, spSound}) PCSettings->GetPage(page)->SetVisible(false);
    // Done after the sheets exist and the tabless ones are hidden, so the dialog starts on General
    // whatever the page control selected while it was being filled.
    PCSettings->SetActivePage(PCSettings->GetPage(spGeneral));

    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    // The default button is the one that Enter triggers in a dialog.
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBDefault = Named(new QPushButton("Default", this), "BBDefault");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBDefault);
    // The stretch takes the spare width, which keeps Default at the left edge and the other three
    // together at the right.
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PCSettings);
    layout->addLayout(buttons);
}

// Creates the controls as children of their group boxes and then places them in grids. Controls
// that are not offered to the user are still created and then hidden, so their members point to
// real widgets. No settings are read here; check boxes start unchecked.
QWidget* TFSettingsModule::CreateGeneralPage() {
    auto* page = new QWidget;
    auto* save = Group(page, "GBSave", " Save ");
    CBSaveBackUp = Check(save, "CBSaveBackUp", "Save backup files");
    CBCountBackUp = Check(save, "CBCountBackUp", "Count");
    ECountBackUp = Spin(save, "ECountBackUp", 1, 100);
    CBAutosave = Check(save, "CBAutosave", "Autosave files");
    LIntervalAutosave = Named(new QLabel("Interval", save), "LIntervalAutosave");
    CBIntervalAutosave = Named(new QComboBox(save), "CBIntervalAutosave");
    // The entries carry no data of their own, so an interval is known by its index: 0 is 5
    // minutes, 2 is 20 minutes, 4 is one hour. Inserting or reordering entries changes what a
    // given index means. The leading blanks pad the shorter numbers.
    CBIntervalAutosave->addItems({"  5 min", "10 min", "20 min", "30 min", "  1 hour"});
    auto* saveGrid = new QGridLayout(save);
    saveGrid->addWidget(CBSaveBackUp, 0, 0);
    saveGrid->addWidget(CBCountBackUp, 0, 1);
    saveGrid->addWidget(ECountBackUp, 0, 2);
    saveGrid->addWidget(CBAutosave, 1, 0);
    saveGrid->addWidget(LIntervalAutosave, 1, 1);
    saveGrid->addWidget(CBIntervalAutosave, 1, 2);

    auto* effects = Group(page, "GBEffects", " Effects ");
    CBPlayMouse = Check(effects, "CBPlayMouse", "Playback when entered");
    CBPlayDrag = Check(effects, "CBPlayDrag", "Play on drag note");
    CBPlayPiano = Check(effects, "CBPlayPiano", "Playback for Piano input");
    CBPlayGuitar = Check(effects, "CBPlayGuitar", "Playback for Guitar input");
    CBPlayMIDI = Check(effects, "CBPlayMIDI", "Playback for MIDI input");
    CBShowNoteHint = Check(effects, "CBShowNoteHint", "Show note pitch tip when enter");
    CBShowPianoNote = Check(effects, "CBShowPianoNote", "Highlight played note on Piano board");
    CBShowPlayback = Check(effects, "CBShowPlayback", "Show playback");
    CBColorPlayback = Tool(effects, "CBColorPlayback", "", "Fill color");
    CBColorPlayback->setFixedSize(40, 22);
    CBIsPlayDuration = Check(effects, "CBIsPlayDuration", "Play duration");
    CBPlayDuration = Tool(effects, "CBPlayDuration", "", "Duration");
    CBPlayDuration->setFixedSize(40, 22);
    CBCursorBlink = Check(effects, "CBCursorBlink", "Cursor blink");
    CBCursorStyle = Named(new QComboBox(effects), "CBCursorStyle");
    CBCursorStyle->addItems({"Line", "Rectangle", "Cross"});
    CBSpecialShow = Check(effects, "CBSpecialShow", "Show service symbols");
    CBHideShow = Check(effects, "CBHideShow", "Show hidden symbols");
    auto* effectsGrid = new QGridLayout(effects);
    int row = 0;
    for (QCheckBox* box : {CBPlayMouse, CBPlayDrag, CBPlayPiano, CBPlayGuitar, CBPlayMIDI, CBShowNoteHint,
                           CBShowPianoNote})
        effectsGrid->addWidget(box, row++, 0);
    // The loop above filled column 0 in rows 0 to 6. Counting restarts so that the next controls
    // stand beside those boxes in columns 1 to 3.
    row = 0;
    effectsGrid->addWidget(CBShowPlayback, row, 1);
    effectsGrid->addWidget(Named(new QLabel("Color", effects), "LPlaybackColor"), row, 2);
    // The increment sits on the last widget of each grid row, so the ones before it share the row.
    // Playback takes row 0, duration row 1, blinking row 2, the cursor style row 3 and the two
    // symbol boxes rows 4 and 5.
    effectsGrid->addWidget(CBColorPlayback, row++, 3);
    effectsGrid->addWidget(CBIsPlayDuration, row, 1);
    effectsGrid->addWidget(CBPlayDuration, row++, 3);
    effectsGrid->addWidget(CBCursorBlink, row++, 1);
    effectsGrid->addWidget(new QLabel("Cursor style", effects), row, 1);
    // Spans columns 2 and 3, lining up with the label and button columns of the rows above.
    effectsGrid->addWidget(CBCursorStyle, row++, 2, 1, 2);
    effectsGrid->addWidget(CBSpecialShow, row++, 1);
    effectsGrid->addWidget(CBHideShow, row++, 1);
    // Both hidden boxes keep their grid cells, so the numbering of the other rows does not change.
    // Row 3 and row 4 still have a visible neighbour in the other column and therefore stay open.
    CBPlayGuitar->hide();
    CBSpecialShow->hide();

    GBAutocalculate = Group(page, "GBAutocalculate", " Calculate ");
    CBAutoEffect = Check(GBAutocalculate, "CBAutoEffect", "Auto Playback of Effect Symbols");
    CBAutovelocity = Check(GBAutocalculate, "CBAutovelocity", "Auto Playback of Dynamics Symbols");
    CBAutoMeasure = Check(GBAutocalculate, "CBAutoMeasure", "Auto fill page");
    CBAutoStem = Check(GBAutocalculate, "CBAutoStem", "Auto stem lenght");
    CBAutoTreole = Check(GBAutocalculate, "CBAutoTreole", "Auto bracket Triplets ..");
    CBAutoPage = Check(GBAutocalculate, "CBAutoPage", "Auto add page");
    // This group is never put into the page layout. As a child of the page it would otherwise
    // appear together with it, unplaced and on top of other controls, so the explicit hide is
    // needed.
    GBAutocalculate->hide();

    auto* fill = Group(page, "GBFill", " Auto fill measure ");
    // The three radio buttons exclude one another because they share the group box as parent; no
    // QButtonGroup is involved. None is checked at this point.
    RBFillNo = Named(new QRadioButton("None", fill), "RBFillNo");
    RBFillFirst = Named(new QRadioButton("First voice only", fill), "RBFillFirst");
    RBFillAll = Named(new QRadioButton("All voices", fill), "RBFillAll");
    auto* fillLayout = new QHBoxLayout(fill);
    for (QRadioButton* button : {RBFillNo, RBFillFirst, RBFillAll}) fillLayout->addWidget(button);

    CBNews = Check(page, "CBNews", "Get news");
    CBDisplayNews = Check(page, "CBDisplayNews", "Display News at Startup");
    CBOptimization = Check(page, "CBOptimization", "Paint optimization");
    // Like the Calculate group, this box has no place in the layout and must stay hidden unless it
    // is given one.
    CBOptimization->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(save);
    layout->addWidget(effects);
    layout->addWidget(fill);
    auto* news = new QHBoxLayout;
    news->addWidget(CBNews);
    news->addWidget(CBDisplayNews);
    news->addStretch();
    layout->addLayout(news);
    // The trailing stretch absorbs spare height, so the groups keep their natural size at the top
    // of the page.
    layout->addStretch();
    return page;
}

// Lays out the style selector, its group of check boxes and the hotkey option from top to bottom.
// The selector is left without entries here, so it has to be filled before an index in it means
// anything.
QWidget* TFSettingsModule::CreateEnteringPage() {
    auto* page = new QWidget;
    CBEnterStyle = Named(new QComboBox(page), "CBEnterStyle");
    auto* style = Group(page, "GBStyle", " Using style parameters / use main menu parameters ");
    CBCoordinationStyle = Check(style, "CBCoordinationStyle", "Coordination in Quick input");
    CBFontStyle = Check(style, "CBFontStyle", "Font");
    CBMusicStyle = Check(style, "CBMusicStyle", "Music font");
    auto* styleLayout = new QVBoxLayout(style);
    for (QCheckBox* box : {CBCoordinationStyle, CBFontStyle, CBMusicStyle}) styleLayout->addWidget(box);
    CBInvertText = Check(page, "CBInvertText", "Text from Right to Left");
    // Hidden and not added to the layout below, but still a valid widget for code that reads the
    // member.
    CBInvertText->hide();
    CBNoteDuration = Check(page, "CBNoteDuration", "Hotkeys for note duration 1..8 / 8..1");
    auto* layout = new QVBoxLayout(page);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel("Entering style", page));
    // The stretch factor of 1 gives the combo box the width left over by the label.
    styleRow->addWidget(CBEnterStyle, 1);
    layout->addLayout(styleRow);
    layout->addWidget(style);
    layout->addWidget(CBNoteDuration);
    layout->addStretch();
    return page;
}

QWidget* TFSettingsModule::CreateKeysPage() {
    auto* page = new QWidget;
    static const char* titles[] = {"Treble clef", "Bass clef", "Alto clef", "Tone", "Note", "Note 1/2",
                                   "Note 1/4", "Note 1/8", "Note 1/16", "Note 1/32", "Note 1/64", "Pause 1/2",
                                   "Pause 1/4", "Pause 1/8", "Pause 1/16", "Pause 1/32", "Pause 1/64"};
    // The row count comes from the title list, so a new title adds a row by itself; the 17 titles
    // give rows 0 to 16. Column 1 gets no items here, and QTableWidget returns null for a cell
    // without one, so readers must check before using it.
    SGNotes = Named(new QTableWidget(int(std::size(titles)), 2, page), "SGNotes");
    // The table takes ownership of each item it is given.
    for (int r = 0; r < int(std::size(titles)); ++r) SGNotes->setItem(r, 0, new QTableWidgetItem(titles[r]));
    (new QVBoxLayout(page))->addWidget(SGNotes);
    return page;
}

QWidget* TFSettingsModule::CreatePositionsPage() {
    auto* page = new QWidget;
    // Starts with three columns and no rows, so rows must be added before cells can be set.
    SGPositions = Named(new QTableWidget(0, 3, page), "SGPositions");
    (new QVBoxLayout(page))->addWidget(SGPositions);
    return page;
}

QWidget* TFSettingsModule::CreateDevicesPage() {
    auto* page = new QWidget;
    auto* midi = Group(page, "GBMidi", " MIDI ");
    // MakeDeviceControls receives the MIDI group box and returns the controls as a set of
    // pointers. The set itself is local to this method, so the five pointers are copied into
    // members to outlive it.
    const TQVDeviceControls devices = MakeDeviceControls(*midi);
    CBInput = devices.Input;
    CBOutput = devices.Output;
    BBTest = devices.Test;
    BBStop = devices.Stop;
    BBVolume = devices.Volume;

    GBSound = Group(page, "GBSound", " Audio ");
    CBSoundInput = Named(new QComboBox(GBSound), "CBSoundInput");
    CBSoundOutput = Named(new QComboBox(GBSound), "CBSoundOutput");
    GBAsio = Group(page, "GBAsio", " ASIO ");
    CBAsio = Named(new QComboBox(GBAsio), "CBAsio");
    GBSoundFonts = Group(page, "GBSoundFonts", " Sound fonts ");
    EUpdatePeriod = Spin(GBSoundFonts, "EUpdatePeriod", 5, 100);
    EBuffer = Spin(GBSoundFonts, "EBuffer", 6, 5000);
    // These groups are children of the page but are not in its layout, so each needs its own hide
    // to keep it from showing with the page. Their combo boxes and spin boxes go out of sight with
    // them.
    for (QGroupBox* hidden : {GBSound, GBAsio, GBSoundFonts}) hidden->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(midi);
    layout->addStretch();
    return page;
}

QWidget* TFSettingsModule::CreateSoundPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const TQVSoundEffectRow& row : SoundEffectRows()) {
        QSpinBox* spin = Spin(page, row.Name, row.Min, row.Max);
        // Spin boxes are appended in table order, so SoundEffects[i] belongs to
        // SoundEffectRows()[i]; for example, index 0 is PianoPianissimo. Code that walks both
        // together depends on this.
        SoundEffects.push_back(spin);
        form->addRow(row.Name, spin);
    }
    return page;
}

QWidget* TFSettingsModule::CreateDesignPage() {
    auto* page = new QWidget;
    auto* style = Group(page, "GBInterface", " Interface ");
    // Sharing the group box as parent makes the two styles mutually exclusive.
    RBWindowsStyle = Named(new QRadioButton("Windows interface style", style), "RBWindowsStyle");
    RBQuavertoneStyle = Named(new QRadioButton("Quavertone interface style", style), "RBQuavertoneStyle");
    auto* styleLayout = new QVBoxLayout(style);
    styleLayout->addWidget(RBWindowsStyle);
    styleLayout->addWidget(RBQuavertoneStyle);

    auto* image = Group(page, "GBImage", " Backgraund ");
    IImage = Named(new QLabel(image), "IImage");
    // The fixed size keeps the preview area at 160 by 100 whatever the label shows, so loading a
    // picture does not resize the page.
    IImage->setFixedSize(160, 100);
    IImage->setFrameShape(QFrame::Box);
    IImage->setAlignment(Qt::AlignCenter);
    SBLoadImage = Tool(image, "SBLoadImage", "...", "Load");
    SBClearImage = Tool(image, "SBClearImage", "X", "Clear");
    CBStretch = Check(image, "CBStretch", "Stretch");
    auto* imageGrid = new QGridLayout(image);
    // The preview spans rows 0 to 2 of column 0, which leaves room for the two buttons beside it
    // in rows 0 and 1 and puts the Stretch box under it in row 3.
    imageGrid->addWidget(IImage, 0, 0, 3, 1);
    imageGrid->addWidget(SBLoadImage, 0, 1);
    imageGrid->addWidget(SBClearImage, 1, 1);
    imageGrid->addWidget(CBStretch, 3, 0);
    // Column 2 holds nothing and takes the extra width, so the buttons stay next to the preview.
    imageGrid->setColumnStretch(2, 1);

    CBReopen = Check(page, "CBReopen", "Show recent opened files");
    GBDefault = Group(page, "GBDefault", " Default ");
    // The returned pointer is not kept. The group box owns the spin box, and it can be reached
    // later by its object name.
    Spin(GBDefault, "EStemLength", 0, 1000);
    GBDefault->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(style);
    layout->addWidget(image);
    layout->addWidget(CBReopen);
    layout->addStretch();
    return page;
}

// Builds the recording options and the metronome. Note lengths are rows of checkable buttons, each
// row backed by a button group whose ids equal the array indexes, so a choice can be read or set
// as a number.
QWidget* TFSettingsModule::CreateRecordPage() {
    auto* page = new QWidget;
    auto* record = Group(page, "GBRecord", " Record ");
    static const char* noteNames[7] = {"CBNote", "CBNote2", "CBNote4", "CBNote8", "CBNote16", "CBNote32", "CBNote64"};
    static const char* noteTexts[7] = {"1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
    // A QButtonGroup is exclusive by default, so checking one length releases the previous one.
    // The group manages the buttons without owning them: it belongs to the dialog, while the
    // buttons belong to the Record box.
    GQuantize = new QButtonGroup(this);
    auto* quantize = new QHBoxLayout;
    quantize->addWidget(new QLabel("Quantize", record));
    for (int i = 0; i < 7; ++i) {
        CBNotes[i] = Tool(record, noteNames[i], noteTexts[i]);
        CBNotes[i]->setCheckable(true);
        // The id is the loop index, and each step halves the note: id 0 is a whole note, id 3 is
        // 1/8 and id 6 is 1/64.
        GQuantize->addButton(CBNotes[i], i);
        quantize->addWidget(CBNotes[i]);
    }
    quantize->addStretch();
    CBRealTime = Check(record, "CBRealTime", "Real time");
    CBTrim = Check(record, "CBTrim", "Trim / exact playback");
    CBRecordSmoothing = Check(record, "CBRecordSmoothing", "Minimize rests");
    CBDefaultVelocity = Check(record, "CBDefaultVelocity", "Default velocity");
    EDefaultVelocity = Spin(record, "EDefaultVelocity", 0, 127);
    CBTwoHands = Check(record, "CBTwoHands", "Two hands");
    CBSplitPointNote = Named(new QComboBox(record), "CBSplitPointNote");
    CBSplitPointOctave = Named(new QComboBox(record), "CBSplitPointOctave");
    // Octaves start at 1 but indexes at 0, so octave 5 is found at index 4.
    for (int octave = 1; octave <= 9; ++octave) CBSplitPointOctave->addItem(QString::number(octave));
    auto* recordGrid = new QGridLayout(record);
    recordGrid->addLayout(quantize, 0, 0, 1, 4);
    recordGrid->addWidget(CBRealTime, 1, 0);
    recordGrid->addWidget(CBTrim, 1, 1);
    recordGrid->addWidget(CBRecordSmoothing, 1, 2);
    recordGrid->addWidget(CBDefaultVelocity, 2, 0);
    recordGrid->addWidget(EDefaultVelocity, 2, 1);
    recordGrid->addWidget(CBTwoHands, 3, 0);
    recordGrid->addWidget(new QLabel("Split point", record), 3, 1);
    recordGrid->addWidget(CBSplitPointNote, 3, 2);
    recordGrid->addWidget(CBSplitPointOctave, 3, 3);

    auto* metronome = Group(page, "GBMetronome", " Metronome ");
    static const char* durNames[5] = {"CBDur4", "CBDur8", "CBDur16", "CBDur32", "CBDur64"};
    static const char* durTexts[5] = {"1/4", "1/8", "1/16", "1/32", "1/64"};
    GMetrDuration = new QButtonGroup(this);
    auto* durations = new QHBoxLayout;
    durations->addWidget(new QLabel("Duration", metronome));
    for (int i = 0; i < 5; ++i) {
        CBDurs[i] = Tool(metronome, durNames[i], durTexts[i]);
        CBDurs[i]->setCheckable(true);
        // Ids start at a quarter here, unlike in the Quantize row: 1/8 has id 1 in this group and
        // id 3 in that one. An id must not be carried from one group to the other.
        GMetrDuration->addButton(CBDurs[i], i);
        durations->addWidget(CBDurs[i]);
    }
    durations->addStretch();
    // Makes a list of the channels 1 to 16, where the index is one less than the number shown:
    // channel 10 sits at index 9. The reference captures are fine because the lambda is used only
    // inside this method.
    const auto channels = [&](const char* name) {
        auto* list = Named(new QComboBox(metronome), name);
        for (int channel = 1; channel <= 16; ++channel) list->addItem(QString::number(channel));
        return list;
    };
    CBFirstChannel = channels("CBFirstChannel");
    CBOtherChannel = channels("CBOtherChannel");
    CBFirstNote = Named(new QComboBox(metronome), "CBFirstNote");
    CBOtherNote = Named(new QComboBox(metronome), "CBOtherNote");
    LFirstTembr = Named(new QLabel("Timbre", metronome), "LFirstTembr");
    LOtherTembr = Named(new QLabel("Timbre", metronome), "LOtherTembr");
    EFirstTembr = Named(new QLineEdit(metronome), "EFirstTembr");
    EOtherTembr = Named(new QLineEdit(metronome), "EOtherTembr");
    SBFirstTembr = Tool(metronome, "SBFirstTembr", "...");
    SBOtherTembr = Tool(metronome, "SBOtherTembr", "...");
    EVelFirst = Spin(metronome, "EVelFirst", 0, 127);
    EVelOther = Spin(metronome, "EVelOther", 0, 127);
    CBRecordMetronome = Check(metronome, "CBRecordMetronome", "When record");
    CBPlayMetronome = Check(metronome, "CBPlayMetronome", "When play");
    CBMetronomeSize = Check(metronome, "CBMetronomeSize", "According to time signature");
    ETempo = Spin(metronome, "ETempo", 1, 512);
    ETempo->setValue(60);
    BBTestMetronome = Named(new QPushButton("Test", metronome), "BBTestMetronome");
    BBStopMetronome = Named(new QPushButton("Stop", metronome), "BBStopMetronome");
    // Starts hidden but has its own cell in the last grid row, next to Test, so showing it later
    // needs no change to the layout.
    BBStopMetronome->hide();
    auto* grid = new QGridLayout(metronome);
    // Spans six columns, the width of the beat rows below, which use columns 0 to 5.
    grid->addLayout(durations, 0, 0, 1, 6);
    int row = 1;
    // Each tuple describes one kind of beat and fills two grid rows, the second for its velocity.
    // The first beat takes rows 1 and 2, the other beats rows 3 and 4, and the loop leaves row at
    // 5 for the controls that follow. Both tuples must deduce to exactly the same type, or the
    // braced list will not compile, so a field added to one has to be added to the other in the
    // same position.
    for (auto [caption, channel, note, label, tembr, choose, velocity, velCaption] :
         {std::tuple{"First beat: channel", CBFirstChannel, CBFirstNote, LFirstTembr, EFirstTembr, SBFirstTembr,
                     EVelFirst, "First velocity"},
          std::tuple{"Other beats: channel", CBOtherChannel, CBOtherNote, LOtherTembr, EOtherTembr, SBOtherTembr,
                     EVelOther, "Other velocity"}}) {
        grid->addWidget(new QLabel(caption, metronome), row, 0);
        grid->addWidget(channel, row, 1);
        grid->addWidget(note, row, 2);
        grid->addWidget(label, row, 3);
        grid->addWidget(tembr, row, 4);
        grid->addWidget(choose, row, 5);
        ++row;
        grid->addWidget(new QLabel(velCaption, metronome), row, 0);
        grid->addWidget(velocity, row, 1);
        ++row;
    }
    grid->addWidget(CBRecordMetronome, row, 0);
    grid->addWidget(CBPlayMetronome, row, 1);
    // Closes row 5, so the tempo and the test buttons go to row 6.
    grid->addWidget(CBMetronomeSize, row++, 2, 1, 3);
    grid->addWidget(new QLabel("Tempo", metronome), row, 0);
    grid->addWidget(ETempo, row, 1);
    grid->addWidget(BBTestMetronome, row, 2);
    grid->addWidget(BBStopMetronome, row, 3);

    auto* conductor = Named(new QWidget(page), "PRecordPlay");
    CBConductor = Check(conductor, "CBConductor", "Conductor");
    // Hiding the container hides the check box in it as well. The container is not part of the
    // page layout.
    conductor->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(record);
    layout->addWidget(metronome);
    layout->addStretch();
    return page;
}

// Builds the editable note names, the key signature names and the choices of musical notation.
// Many controls are made in loops, so their object names are computed, and the arrays EN and ET
// are filled in the order of those names.
QWidget* TFSettingsModule::CreateMusicPage() {
    auto* page = new QWidget;
    auto* notes = Group(page, "GBNotes", " Notes ");
    auto* notesGrid = new QGridLayout(notes);
    for (int i = 0; i < 12; ++i) {
        EN[i] = Named(new QLineEdit(notes), "");
        // Replaces the placeholder name given on creation. Names count from 1 and the array from
        // 0, so EN[0] is "EN1" and EN[11] is "EN12".
        EN[i]->setObjectName(QString("EN%1").arg(i + 1));
        EN[i]->setMaximumWidth(44);
        notesGrid->addWidget(EN[i], 0, i);
    }
    SBNVariant1 = Tool(notes, "SBNVariant1", "1", "Variant 1");
    SBNVariant2 = Tool(notes, "SBNVariant2", "2", "Variant 2");
    for (QToolButton* button : {SBNVariant1, SBNVariant2}) button->setCheckable(true);
    // The twelve fields occupy columns 0 to 11, so the variant buttons follow in 12 and 13.
    notesGrid->addWidget(SBNVariant1, 0, 12);
    notesGrid->addWidget(SBNVariant2, 0, 13);

    auto* tones = Group(page, "GBTones", " Key Signature ");
    auto* tonesGrid = new QGridLayout(tones);
    // The 30 fields form two halves of 15. Within a half, index 0 stands alone, 1 to 7 are the "D"
    // names and 8 to 14 the "B" names, each numbered 1 to 7. For example, i = 0 gives "ETJ", i =
    // 10 gives "ETBJ3", i = 15 gives "ETI" and i = 22 gives "ETDI7".
    for (int i = 0; i < 30; ++i) {
        const int row = i / 15, index = i % 15;
        const char* kind = index == 0 ? "" : index <= 7 ? "D" : "B";
        const QString name = index == 0 ? QString("ET%1").arg(row == 0 ? "J" : "I")
                                        : QString("ET%1%2%3").arg(kind).arg(row == 0 ? "J" : "I").arg((index - 1) % 7 + 1);
        ET[i] = new QLineEdit(tones);
        ET[i]->setObjectName(name);
        ET[i]->setMaximumWidth(72);
        // Each half takes three grid rows: the single field, then the "D" row, then the "B" row.
        // So i = 10 lands in row 2, column 2, and i = 22 in row 4, column 6.
        tonesGrid->addWidget(ET[i], row * 3 + (index == 0 ? 0 : index <= 7 ? 1 : 2), index == 0 ? 0 : (index - 1) % 7);
    }
    SBTVariant1 = Tool(tones, "SBTVariant1", "1", "Variant 1");
    SBTVariant2 = Tool(tones, "SBTVariant2", "2", "Variant 2");
    for (QToolButton* button : {SBTVariant1, SBTVariant2}) button->setCheckable(true);
    // Columns 0 to 6 are used by the fields, so the buttons start at column 7.
    tonesGrid->addWidget(SBTVariant1, 0, 7);
    tonesGrid->addWidget(SBTVariant2, 0, 8);

    auto* flazholet = Group(page, "GBFlazholet", " Flazholet ");
    EFlazholetName = Named(new QLineEdit(flazholet), "EFlazholetName");
    (new QHBoxLayout(flazholet))->addWidget(EFlazholetName);
    // Makes a named group box with two radio buttons and returns the box for the caller to place.
    // The button pointers are written through references, so the members passed in are set by the
    // call. The shared parent makes the two exclusive. Only the group gets an object name; the
    // buttons are reached through the members.
    const auto pair = [&](const char* name, const char* caption, QRadioButton*& first, const char* firstText,
                          QRadioButton*& second, const char* secondText) {
        auto* group = Group(page, name, caption);
        first = new QRadioButton(firstText, group);
        second = new QRadioButton(secondText, group);
        auto* box = new QVBoxLayout(group);
        box->addWidget(first);
        box->addWidget(second);
        return group;
    };
    auto* frame = pair("RGFrameOrientation", " Diagram orientation ", RBFrameVertical, "Vertical", RBFrameHorizontal,
                       "Horizontal");
    auto* tab = pair("RGTabulatureStyle", " Tablature view ", RBTabSpecial, "Special", RBTabStandard, "Standard");
    // The first member given is the upper button. Here that is Standard, while the tablature group
    // puts Special first, so the members and captions must be kept in matching pairs.
    auto* stem = pair("RGStemStyle", " Stem view ", RBStemStandard, "Standard", RBStemSpecial, "Special");
    CBFrameNumber = Check(page, "CBFrameNumber", "Show numbers in diagram");
    CBTabulatureRests = Check(page, "CBTabulatureRests", "Show rests in tablature");

    auto* layout = new QGridLayout(page);
    layout->addWidget(notes, 0, 0, 1, 3);
    layout->addWidget(tones, 1, 0, 1, 3);
    layout->addWidget(flazholet, 2, 0);
    layout->addWidget(frame, 2, 1);
    layout->addWidget(tab, 2, 2);
    layout->addWidget(stem, 3, 0);
    layout->addWidget(CBFrameNumber, 3, 1);
    layout->addWidget(CBTabulatureRests, 3, 2);
    // Row 4 is empty and takes the spare height, which keeps the filled rows at the top.
    layout->setRowStretch(4, 1);
    return page;
}

QWidget* TFSettingsModule::CreateMailPage() {
    auto* page = new QWidget;
    auto* from = Group(page, "GBFrom", " Information for field From ");
    EAddress = Named(new QLineEdit(from), "EAddress");
    EMailName = Named(new QLineEdit(from), "EMailName");
    auto* fromForm = new QFormLayout(from);
    fromForm->addRow("Address", EAddress);
    fromForm->addRow("Name", EMailName);
    auto* connect = Group(page, "GBConnect", " Connect information ");
    ESMTPserver = Named(new QLineEdit(connect), "ESMTPserver");
    // A plain line edit with no validator, so the port arrives as free text and may be empty or
    // not a number.
    ESMTPPort = Named(new QLineEdit(connect), "ESMTPPort");
    auto* connectForm = new QFormLayout(connect);
    connectForm->addRow("SMTP-server", ESMTPserver);
    connectForm->addRow("Port", ESMTPPort);
    auto* authentication = Group(page, "GBAuthentication", " Authentication ");
    CBAuthentication = Check(page, "CBAuthentication", "Authentication");
    EUserId = Named(new QLineEdit(authentication), "EUserId");
    EPassword = Named(new QLineEdit(authentication), "EPassword");
    // Masks the characters on screen only; text() still returns what was typed.
    EPassword->setEchoMode(QLineEdit::Password);
    auto* authForm = new QFormLayout(authentication);
    authForm->addRow("Usa", EUserId);
    authForm->addRow("Password", EPassword);
    // This check box is a child of the page, not of the Authentication group, so hiding the group
    // would not hide it. Neither is added to the page layout.
    CBAuthentication->hide();
    authentication->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(from);
    layout->addWidget(connect);
    layout->addStretch();
    return page;
}

} // namespace qv
