/*
 * Lets the user set up one part on a small private preview score before it reaches a document. The
 * constructor builds the controls, then the preview, then binds the parts panel to it; from there
 * the field handlers write straight to the preview's first part. Picking an instrument rebuilds
 * that part and refills the fields, with FGuard raised so that the handlers stay quiet. A
 * document's part is written by ApplyToPart, a separate call that copies the preview part and then
 * sets the name, channel, transposition and key.
 */
#include "editor/setup/newpart.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/chooseinstrument.h"
#include "editor/setup/partstree.h"
#include "editor/setup/scorebuild.h"
#include "editor/shell/painters/painters.h"
#include "model/column.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/catalogs/instruments.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

constexpr const char* Section = "FNewPart";
// Stands for "no brace" in what ShownAccolade returns, what PickAccolade accepts and what is
// stored in the settings.
constexpr int NoBrace = 255;

std::string Text(int number) { return LanguageString(Section, number); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// An instrument without a name in the chosen language goes by the name in its description; BriefOf
// does the same for the short name.
std::string NameOf(const TQVInstrumentDescription& d, const std::string& language) {
    const std::string name = d.GetName(language);
    return name.empty() ? d.Name : name;
}
std::string BriefOf(const TQVInstrumentDescription& d, const std::string& language) {
    const std::string brief = d.GetBrief(language);
    return brief.empty() ? d.Brief : brief;
}

// The entries of row `index` of the transposition list: none for row 0.
TQVTransposition ListedTransposition(TQVDocumentHost& host, int index) {
    // Row 0 is a fixed entry, so row n belongs to catalog entry n - 1: row 3 reads entry 2. No
    // selection (-1), a missing catalog or a row past its end also give an empty transposition.
    TQVTransports* catalog = host.TransportCatalog();
    if (index <= 0 || !catalog || index > catalog->GetCount()) return {};
    return CatalogTransposition(catalog->Get(index - 1)->Values);
}

// Holds a score's layout and events while a rebuild runs.
class TBatch {
public:
    explicit TBatch(TQVScore& score) : FScore(score) { FScore.BeginUpdate(); }
    ~TBatch() { FScore.EndUpdate(); }
    // A copy would call EndUpdate a second time for one BeginUpdate.
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TQVScore& FScore;
};

} // namespace

TFNewPart::TFNewPart(TQVDocumentHost& host, TQVScore* document, QWidget* parent)
    : QDialog(parent), FHost(host), FPreview(std::make_unique<TQVScore>()) {
    setObjectName(Section);
    setWindowTitle("Part properties");
    if (DialogServices().ApplyFormSkin) DialogServices().ApplyFormSkin(this, 0);
    if (TQVSettingsStore* store = FHost.SettingsStore()) {
        // Only the position is taken; the dialog keeps its own size.
        const std::string bounds = store->ReadRegString(Section, "Bounds", std::string());
        if (!bounds.empty()) RestoreBounds(*this, bounds, false);
        FLanguage = store->ReadRegString("InstrumentLanguage", "Language", std::string());
    }
    // The change handlers wait until the preview exists.
    ++FGuard;
    // The order matters: FillTransports needs the combo box, and BuildPreview needs the window and
    // the panel, which CreateControls makes.
    CreateControls();
    FillTransports();
    BuildPreview(document);
    CreateFormLanguage(this, Section)->Loaded();
    --FGuard;
}

TFNewPart::~TFNewPart() {
    // Set first: painting the brace button and UpdatePartNames check it and return instead of
    // reaching for a score that is going away.
    FDestroying = true;
    // The panel and the window go before the score they show.
    delete Panel;
    Panel = nullptr;
    delete FWindow;
    FWindow = nullptr;
    // FPreview is a member and is destroyed after this body, so its hooks are emptied here to keep
    // its teardown from calling out.
    FPreview->OnAddItem = nullptr;
    FPreview->OnDeleteItem = nullptr;
    FPreview->OnItemChanged = nullptr;
    FPreview->OnItemMoved = nullptr;
}

void TFNewPart::CreateControls() {
    auto edit = [this](const char* name, bool readOnly = false) {
        auto* e = Named(new QLineEdit(this), name);
        e->setReadOnly(readOnly);
        return e;
    };
    auto button = [this](const char* name, const char* text) {
        auto* b = Named(new QToolButton(this), name);
        b->setText(text);
        return b;
    };
    EOrchestral = edit("EOrchestral", true);
    SBOrchestral = button("SBOrchestral", "...");
    EName = edit("EName");
    EBrief = edit("EBrief");
    EBrief->setMaximumWidth(70);
    EInstrument = edit("EInstrument", true);
    SBInstrument = button("SBInstrument", "...");
    CBTransport = Named(new QComboBox(this), "CBTransport");
    CBChannel = Named(new QComboBox(this), "CBChannel");
    // Row and channel number are the same, 0 to 15, which SetChannel and ApplyToPart rely on.
    for (int channel = 0; channel < 16; ++channel) CBChannel->addItem(QString::number(channel));
    CBAccolade = Named(new TECCharButton(this), "CBAccolade");
    CBAccolade->SetCustomDraw(true);
    CBAccolade->SetDropWidth(12);
    CBAccolade->setFixedSize(40, 40);
    CBAccolade->OnDrawCharButton = [this](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
        // The button is a child widget and outlives FPreview, which goes with the dialog's
        // members, so both checks come before the score is read.
        if (FDestroying || !FPreview) return;
        // The face is drawn from the preview's brace at each paint, so code that changes the brace
        // has to call CBAccolade->update().
        painters::DrawAccolade(canvas, rect, ShownAccolade(), sender.IsPressed());
    };
    CBAccolade->OnClick = [this](TECCharButton&) { Guarded([this] { AccoladeFaceClick(); }); };
    CBAccolade->OnButtonClick = [this](TECCharButton&) { Guarded([this] { OpenAccoladeChooser(); }); };
    CBPartNames = Named(new QCheckBox("Add part names", this), "CBPartNames");

    TQVPartsTreeOptions options;
    options.Message = [](int number) { return Text(number); };
    options.HintBase = 1;
    options.StaffCaption = 1;
    options.VoiceCaption = 2;
    options.PartTimbre = 7;
    options.NoTransposition = 0;
    options.Section = Section;
    options.StaffOnly = true;
    Panel = Named(new TQVPartsTreePanel(FHost, std::move(options), this), "Panel");
    Panel->OnPartNamesChanged = [this] { UpdatePartNames(); };

    FWindow = Named(new TQVWindow(this), "QVWindow");
    FWindow->Style = TQVWindowStyle::wsSimple;
    FWindow->Rule().SetVisible(false);
    FWindow->setMinimumSize(360, 300);

    BBOk = Named(new QPushButton("OK", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");

    auto label = [this](const char* name, const char* text, QWidget* buddy) {
        auto* l = Named(new QLabel(text, this), name);
        l->setBuddy(buddy);
        return l;
    };
    auto* fields = new QGridLayout;
    int row = 0;
    // Adds one row: the caption, then one widget or two sharing the second column. It counts row
    // up by reference, so the brace line after the last call lands on the next free row.
    auto pair = [&](QLabel* caption, QWidget* a, QWidget* b = nullptr) {
        fields->addWidget(caption, row, 0);
        if (b) {
            auto* line = new QHBoxLayout;
            line->setSpacing(2);
            line->addWidget(a, 1);
            line->addWidget(b);
            fields->addLayout(line, row, 1);
        } else {
            fields->addWidget(a, row, 1);
        }
        ++row;
    };
    pair(label("LOrchestral", "Instrument", EOrchestral), EOrchestral, SBOrchestral);
    pair(label("LName", "Name/Br.", EName), EName, EBrief);
    pair(label("LInstrument", "Timbre", EInstrument), EInstrument, SBInstrument);
    pair(label("LTransport", "Transposition", CBTransport), CBTransport);
    pair(label("LChannel", "Channel", CBChannel), CBChannel);
    auto* braceLine = new QHBoxLayout;
    braceLine->addWidget(CBAccolade);
    braceLine->addWidget(CBPartNames);
    braceLine->addStretch(1);
    fields->addWidget(label("LAccolade", "Brace", CBAccolade), row, 0);
    fields->addLayout(braceLine, row, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(Panel, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(FWindow, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(SBOrchestral, &QToolButton::clicked, this, [this] { Guarded([this] { OpenInstrumentChooser(); }); });
    connect(SBInstrument, &QToolButton::clicked, this, [this] { Guarded([this] { ChooseTimbre(); }); });
    // textChanged, currentIndexChanged and toggled fire for changes made by code too. FGuard holds
    // their handlers back during setup and rebuilds, while SetPartNames and ChooseTimbre use the
    // effect to update the preview.
    connect(EName, &QLineEdit::textChanged, this, [this] { Guarded([this] { NameChanged(); }); });
    connect(EBrief, &QLineEdit::textChanged, this, [this] { Guarded([this] { BriefChanged(); }); });
    connect(CBTransport, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { TransportChanged(); }); });
    connect(CBPartNames, &QCheckBox::toggled, this, [this] { Guarded([this] { UpdatePartNames(); }); });
    // OK only closes the dialog as accepted; ApplyToPart is what writes to a part.
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("PartProp"); });
}

// Fills row 0 with the text for no transposition and then the catalog in its own order, the offset
// of one that ListedTransposition and SelectInstrument count on. Without a catalog row 0 stands
// alone.
void TFNewPart::FillTransports() {
    CBTransport->clear();
    CBTransport->addItem(Q(Text(0)));
    if (TQVTransports* catalog = FHost.TransportCatalog())
        for (int i = 0; i < catalog->GetCount(); ++i) CBTransport->addItem(Q(catalog->Get(i)->Name));
    CBTransport->setCurrentIndex(0);
}

// Sets up an A5 page in millimetres with a default piece. The document supplies just its scale, so
// that the preview's staves are drawn at the same percentage; it may be null, which leaves 100.
void TFNewPart::BuildPreview(TQVScore* document) {
    TQVScore& score = *FPreview;
    score.SuspendUndo(true);
    TQVPage& page = *score.Page();
    page.SetMetrix(TQVMetrix::rmMM);
    page.SetOrientation(TQVPrinterOrientation::poPortrait);
    page.SetPaperSize(TQVPaperSize::A5);
    page.SetDimension(PageDim::Width, 148);
    page.SetDimension(PageDim::Height, 210);
    for (int margin : {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin})
        page.SetDimension(margin, 10);
    page.SetDimension(PageDim::Interval, 12);
    // Four spaces of 1.5875 make a staff 6.35 mm high at scale 100.
    page.SetDimension(PageDim::LineSpace, 1.5875);
    score.SetScale(100);
    score.SetAlign(11);
    score.SetStemLength(20);
    score.SetNoteNames("CDEFGAB");
    score.AutoFillMeasure = TQVAutoFillMeasure::fmFirst;
    score.SetAutoJoin(2);
    score.SetNoteStyle(FHost.MusicFontIndex());
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    score.SetAutoMeasure(settings ? settings->Values().AutoMeasure : true);
    FWindow->SetScore(&score);
    FWindow->SetZoom(50);
    // PreviewPart reaches for piece 0 and its part 0 unchecked, so they have to exist from here
    // on.
    EditingOf(score).AddDefaultPiece();
    if (document) {
        score.SetScale(document->Scale());
        // A small scale gets twice the zoom: scale 50 at zoom 100 looks as large as scale 100 at
        // zoom 50.
        if (score.Scale() <= 50) FWindow->SetZoom(100);
    }
    Panel->Bind(score, *FWindow);
    Panel->Reload();
    Panel->ShowCurrent();
}

TQVScore& TFNewPart::Preview() { return *FPreview; }
TQVWindow& TFNewPart::PreviewWindow() { return *FWindow; }
// Makes no null checks and must not be called before BuildPreview. Fetch the reference anew after
// a rebuild, as SelectInstrument does, since the part may have been replaced.
TQVPart& TFNewPart::PreviewPart() { return *FPreview->GetPiece(0)->GetPart(0); }

// A channel outside 0 to 15 selects 0, so 16 and -1 both do.
void TFNewPart::SetChannel(int channel) {
    CBChannel->setCurrentIndex(channel >= 0 && channel < 16 ? channel : 0);
}

void TFNewPart::SetPartNames(bool on) { CBPartNames->setChecked(on); }

namespace {

// The key-signature marks of a measure or column.
template <class TOwner> std::vector<TQVItem*> NewPartKeyMarks(const TOwner& owner) {
    // Gathers the marks first, so that PutNewPartKey can delete them without walking Items at the
    // same time.
    std::vector<TQVItem*> marks;
    for (TQVItem* item : owner.Items())
        if (item->ItemType() == itKeySignature) marks.push_back(item);
    return marks;
}

// A key signature of the part's measure, put in place of its own: the
// column's key as the part writes it (its transposition), or another
// part's key as it stands.
void PutNewPartKey(TQVMeasure& measure, const TQVItem& key, int semitones) {
    // The key passed in must not be one of this measure's own, as those are deleted before it is
    // copied.
    for (TQVItem* own : NewPartKeyMarks(measure)) delete own;
    auto* mark = dynamic_cast<TQVMark*>(measure.NewUnlistedItem(itKeySignature));
    if (!mark) return;
    // The mark is finished before it enters the measure: first the whole copy, then its value
    // moved by the semitones, worked out from the source key. InsertItem then puts it ahead of the
    // measure's other items.
    mark->Assign(key);
    if (semitones != 0) mark->SetValue(TransposeKey(key.Data().U8(MarkRec::Value), semitones));
    measure.InsertItem(0, mark);
}

// A new part takes its piece's key: the keys of the piece's columns as the
// part writes them (as the piece's parts got theirs), or, in a piece whose
// columns carry none, the key signatures of the first other part that has
// one in its first measure. A piece without keys leaves the part as it is.
void TakePieceKey(TQVPart& part) {
    TQVPiece* piece = part.Piece();
    if (!piece || part.GetMeasureCount() == 0) return;
    bool columnKeys = false;
    for (int c = 0; c < piece->GetColumnCount() && c < part.GetMeasureCount(); ++c) {
        const TQVColumn* column = piece->GetColumn(c);
        const std::vector<TQVItem*> keys = column ? NewPartKeyMarks(*column) : std::vector<TQVItem*>();
        if (keys.empty()) continue;
        columnKeys = true;
        PutNewPartKey(*part.GetMeasure(c), *keys.front(), part.GetTransposition(-1));
    }
    if (columnKeys) return;
    TQVPart* model = nullptr;
    for (int p = 0; p < piece->GetPartCount() && !model; ++p) {
        TQVPart* other = piece->GetPart(p);
        if (other && other != &part && other->GetMeasureCount() > 0 && !NewPartKeyMarks(*other->GetMeasure(0)).empty())
            model = other;
    }
    if (!model) return;
    // Measures are matched by number up to the end of the shorter part. The 0 copies the key
    // unchanged, where a column's key above is transposed.
    for (int m = 0; m < model->GetMeasureCount() && m < part.GetMeasureCount(); ++m) {
        const std::vector<TQVItem*> keys = NewPartKeyMarks(*model->GetMeasure(m));
        if (!keys.empty()) PutNewPartKey(*part.GetMeasure(m), *keys.front(), 0);
    }
}

} // namespace

void TFNewPart::ApplyToPart(TQVPart& part) {
    // Assign comes first, so that it cannot overwrite the fields set after it. The transposition
    // has to be in place before TakePieceKey, which reads it to transpose the columns' keys, and
    // the channel is set before AssignVoiceChannels.
    part.Assign(PreviewPart());
    part.SetName(EName->text().toStdString());
    part.SetChannel(static_cast<uint8_t>(std::max(0, CBChannel->currentIndex())));
    part.AssignVoiceChannels();
    part.SetTransposition(ListedTransposition(FHost, CBTransport->currentIndex()), nullptr);
    TakePieceKey(part);
}

// --- the instrument ------------------------------------------------------------------------------

TFChooseInstrument* TFNewPart::OpenInstrumentChooser() {
    auto* chooser = new TFChooseInstrument(FHost.Instruments(), this);
    // Closing deletes the chooser, so the returned pointer is good only until then.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->Fill(FLanguage);
    chooser->OnInstrumentSelected = [this](TFChooseInstrument& sender) {
        if (const TQVInstrumentDescription* chosen = sender.GetSelected())
            Guarded([this, chosen] { SelectInstrument(*chosen); });
    };
    // Under the edit, its right edge on the edit's right edge.
    const QPoint at = EOrchestral->mapToGlobal(QPoint(EOrchestral->width() - chooser->width(), EOrchestral->height()));
    chooser->move(at);
    chooser->show();
    chooser->repaint();
    return chooser;
}

void TFNewPart::SelectInstrument(const TQVInstrumentDescription& d) {
    EOrchestral->setText(Q(NameOf(d, FLanguage)));
    TQVScore& score = *FPreview;
    TQVPiece& piece = *score.GetPiece(0);
    {
        TBatch batch(score);
        Panel->BeginRebuild();
        // Keeps the setText calls below from running NameChanged and BriefChanged on the part
        // about to be rebuilt; the new part gets both texts after the build.
        ++FGuard;
        try {
            EName->setText(Q(NameOf(d, FLanguage)));
            EBrief->setText(Q(BriefOf(d, FLanguage)));
            EInstrument->setText(Q(FHost.GetInstrumentName(d.Program())));
            // The part alone: no group brace, no key of the instrument.
            TQVInstrumentBuild build;
            build.Language = FLanguage;
            build.Groups = false;
            BuildPartsFromInstruments(FHost, score, piece, {&d}, build);
            TQVPart& part = PreviewPart();
            part.SetName(EName->text().toStdString());
            part.SetAbbreviation(EBrief->text().toStdString());
            // Staves are synchronized by hand here, not by the catalog.
            part.SetStaffFlags(static_cast<uint8_t>(part.StaffFlags() & ~0x10));
            // The list shows the instrument's transposition; the preview
            // part keeps none (the document's part gets it at OK).
            part.SetTransposition(TQVTransposition(), nullptr);
            // -1 stays when there is no catalog or the instrument has no transposition, and the +
            // 1 makes it row 0; entry 4 selects row 5. The guard keeps TransportChanged from
            // giving the preview part the listed value.
            int transport = -1;
            if (TQVTransports* catalog = FHost.TransportCatalog(); catalog && !d.Transposition.empty())
                transport = catalog->IndexOfValues(static_cast<int>(d.Transposition.size()), d.Transposition.data());
            CBTransport->setCurrentIndex(transport + 1);
            // A drum part's channel goes into the list, which the
            // document's part takes at OK.
            if (part.Channel() == 9) CBChannel->setCurrentIndex(9);
        } catch (...) {
            // Both states are undone before the exception goes on, or the handlers would stay mute
            // and the panel in its rebuild after Guarded reports it.
            --FGuard;
            Panel->EndRebuild();
            throw;
        }
        // Lowered before UpdatePartNames, which does nothing while the guard is up.
        --FGuard;
        Panel->Reload();
        Panel->EndRebuild();
        if (CBPartNames->isChecked()) UpdatePartNames();
        score.Relayout(0, -1, -1);
    }
    Panel->ShowCurrent();
    CBAccolade->update();
}

// --- part fields ---------------------------------------------------------------------------------

void TFNewPart::NameChanged() {
    if (FGuard) return;
    PreviewPart().SetName(EName->text().toStdString());
    UpdatePartNames();
}

void TFNewPart::BriefChanged() {
    if (FGuard) return;
    PreviewPart().SetAbbreviation(EBrief->text().toStdString());
    UpdatePartNames();
}

void TFNewPart::TransportChanged() {
    if (FGuard) return;
    // A choice made by hand does go to the preview part; row 0 clears it.
    PreviewPart().SetTransposition(ListedTransposition(FHost, CBTransport->currentIndex()), nullptr);
}

void TFNewPart::ChooseTimbre() {
    TFChooseTembr chooser(false, this);
    TQVPart& part = PreviewPart();
    chooser.SetTembr(FTimbre);
    chooser.SetBank(part.InstrumentId());
    const int result = ExecDialog(chooser);
    if (result != QDialog::Accepted || chooser.GetTembr() < 0) return;
    // Values above 127 become 0, so 128 is stored as 0.
    FTimbre = static_cast<uint8_t>(chooser.GetTembr() > 127 ? 0 : chooser.GetTembr());
    part.SetInstrumentId(static_cast<uint16_t>(chooser.GetBank()));
    part.SetTimbre(FTimbre);
    const std::string name = FHost.GetInstrumentName(FTimbre);
    EInstrument->setText(Q(name));
    // Only an empty name is filled in, and setText passes it to the part through NameChanged. The
    // call below covers the case where the name stays but the instrument has changed.
    if (EName->text().isEmpty()) EName->setText(Q(name));
    UpdatePartNames();
}

void TFNewPart::UpdatePartNames() {
    if (FGuard || FDestroying) return;
    TQVPartNames options;
    options.Show = CBPartNames->isChecked();
    options.Fallback = TQVBriefFallback::NameThenInstrument;
    options.System = -1;
    // The qualifier is needed: the member function of the same name hides the free one.
    qv::UpdatePartNames(FHost, *FPreview, *FPreview->GetPiece(0), options);
}

// --- the brace ---------------------------------------------------------------------------------

int TFNewPart::ShownAccolade() {
    // Called while painting, so it checks for a missing piece or part, which PreviewPart does not.
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    if (!piece || piece->GetPartCount() == 0) return NoBrace;
    TQVMark* brace = LastBrace(*piece->GetPart(0));
    return brace ? brace->Value() : NoBrace;
}

void TFNewPart::AccoladeFaceClick() {
    TQVPart& part = PreviewPart();
    // An existing brace is left alone; changing or removing it is the chooser's job. Otherwise a
    // brace with code 0 is added.
    if (LastBrace(part)) return;
    if (TQVMeasure* first = part.EnsureMeasure(0)) {
        AddBraceMark(FHost, *first, 0);
        Relayout();
    }
}

void TFNewPart::OpenAccoladeChooser() {
    auto* chooser = new TFChooseAccolade;
    chooser->ShowNoneButton();
    chooser->SetAccolade(ShownAccolade());
    chooser->OnChoose = [this](TFChooseAccolade& sender) { PickAccolade(sender.GetAccolade()); };
    chooser->ShowUnder(CBAccolade);
}

void TFNewPart::PickAccolade(int code) {
    TQVPart& part = PreviewPart();
    TQVMeasure* first = part.EnsureMeasure(0);
    TQVMark* brace = LastBrace(part);
    // NoBrace removes the mark, if there is one. Another code is written into the existing mark,
    // or into a new one when the part has none, so picking again does not add a second brace.
    if (code == NoBrace) {
        if (brace && first) first->DeleteItemAt(first->Items().IndexOf(brace));
    } else if (brace) {
        brace->SetValue(static_cast<uint8_t>(code));
    } else if (first) {
        AddBraceMark(FHost, *first, static_cast<uint8_t>(code));
    }
    Relayout();
    if (TQVSettingsStore* store = FHost.SettingsStore()) store->WriteRegInteger(Section, "Accolade", code);
}

void TFNewPart::Relayout() {
    {
        // The batch ends with this block, before InvalidateViews, so that the views redraw a
        // finished layout.
        TBatch batch(*FPreview);
        FPreview->Relayout(0, -1, -1);
    }
    FPreview->InvalidateViews();
    CBAccolade->update();
}

// --- events ------------------------------------------------------------------------------------

void TFNewPart::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // F1 ends here; other keys, Enter and Escape among them, go on to QDialog.
        ShowHelpTopic("PartProp");
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs a handler's work and shows a std::exception as a message, since Qt does not support
// exceptions leaving a slot. What the step changed before it threw is not rolled back.
void TFNewPart::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

} // namespace qv
