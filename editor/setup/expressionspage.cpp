/*
 * Edits copies of a score's terms, one kind at a time, and writes them back only if something
 * changed. Load copies the terms, and BuildRows lays out controls for those of the kind chosen in
 * the combo. Each control's handler writes straight into its term's copy and calls Changed.
 * Switching the kind replaces the controls but not the copies, so edits to several kinds add up
 * until Apply. The handlers refer to the copies' data, so refilling the copies must be followed by
 * new rows, as Load does.
 */
#include "editor/setup/expressionspage.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/entrydialogs.h"
#include "model/score.h"
#include "model/termdata.h"
#include "model/undo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

constexpr const char* Section = "FCompositionProperties";
constexpr int KindCount = 6;
constexpr int RowStep = 20;
constexpr int FirstRowTop = 10;

// A 1 x 6 tick above a track.
void AddTick(QWidget* parent, int left, int top) {
    auto* tick = new QFrame(parent);
    tick->setFrameShape(QFrame::NoFrame);
    tick->setStyleSheet("background: black");
    tick->setGeometry(left, top, 1, 6);
}

} // namespace

TQVExpressionsPage::TQVExpressionsPage(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("TSExpressions");
    FLanguage = CreateFormLanguage(this, "FExpressionsPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* kindRow = new QHBoxLayout;
    auto* kindLabel = new QLabel("Kind", this);
    kindLabel->setObjectName("LTermKind");
    CBTermKind = new QComboBox(this);
    CBTermKind->setObjectName("CBTermKind");
    CBTermKind->addItems({"Dynamic", "Tempo", "MIDI Event", "Movement", "Stop", "Tacit"});
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(CBTermKind, 1);
    layout->addLayout(kindRow);
    SBTermSettings = new QScrollArea(this);
    SBTermSettings->setObjectName("SBTermSettings");
    SBTermSettings->setWidgetResizable(false);
    layout->addWidget(SBTermSettings, 1);
    // The store holds the kind code, not the combo index: a stored 9 is clamped to 6 and selects
    // item 5, "Tacit". This runs before the connect below, so restoring neither writes the store
    // nor builds rows.
    if (TQVSettingsStore* store = FHost.SettingsStore())
        CBTermKind->setCurrentIndex(std::clamp(store->ReadRegInteger(Section, "TermKind", 1), 1, KindCount) - 1);
    // Until Load has been called, BuildRows only produces an empty box here.
    QObject::connect(CBTermKind, &QComboBox::currentIndexChanged, this, [this](int) {
        if (TQVSettingsStore* store = FHost.SettingsStore()) store->WriteRegInteger(Section, "TermKind", Kind());
        BuildRows();
    });
    FLanguage->Loaded();
}

TQVExpressionsPage::~TQVExpressionsPage() = default;

std::string TQVExpressionsPage::Text(int number) const { return FLanguage->GetLanguageString(number); }

// No selection (index -1) counts as code 1.
int TQVExpressionsPage::Kind() const { return CBTermKind->currentIndex() < 0 ? 1 : CBTermKind->currentIndex() + 1; }

// Works through the combo, so a new kind is also stored and its rows built by the combo's handler;
// the kind already shown changes nothing. Codes out of range are clamped, 0 to the first item.
void TQVExpressionsPage::SetKind(int code) { CBTermKind->setCurrentIndex(std::clamp(code, 1, KindCount) - 1); }

void TQVExpressionsPage::TrackRange(int kind, bool relative, int& low, int& high) {
    if (relative) {
        low = -63;
        high = 63;
    } else {
        low = 0;
        high = kind == 2 ? 200 : 127;
    }
}

// The copies keep the order of the score's terms, since Apply matches them by index.
void TQVExpressionsPage::Load(TQVScore& score) {
    FScore = &score;
    FTerms.clear();
    for (const TQVTermEntry& entry : score.Terms()) {
        // Each copy gets a data object even if the score's term has none, because BuildRows
        // dereferences it without a check.
        TTermCopy copy{entry.Name, std::make_unique<TQVTermData>()};
        if (entry.Data) copy.Data->Assign(*entry.Data);
        FTerms.push_back(std::move(copy));
    }
    FEdited = false;
    BuildRows();
}

void TQVExpressionsPage::Changed() {
    // Signals that controls send while BuildRows sets them up must not count as the user's edits.
    if (!FBuilding) FEdited = true;
}

// Fills a fresh box and then swaps it in, which deletes the old box with its controls and their
// connections. It must therefore not be called from a handler of a row's own control, which would
// be destroyed while still running.
void TQVExpressionsPage::BuildRows() {
    FBuilding = true;
    // The entries point at controls of the old box, which goes away at the end of this method.
    FRows.clear();
    auto* box = new QWidget;
    box->setObjectName("TermRows");
    const int kind = Kind();
    int top = FirstRowTop;
    for (int t = 0; FScore && t < static_cast<int>(FTerms.size()); ++t) {
        // The handlers below keep this reference. It names the object the copy owns on the heap,
        // so it stays valid until Load clears FTerms.
        TQVTermData& data = *FTerms[static_cast<size_t>(t)].Data;
        if (data.Code() != kind) continue;
        TTermRow row;
        row.Term = t;
        // The row's flag box; Store: a toggle stores the flag.
        const auto flagBox = [&](int left, int width, const QString& caption, const std::string& hint, bool store) {
            auto* flag = new QCheckBox(caption, box);
            flag->setGeometry(left, top, width, 18);
            if (!hint.empty()) flag->setToolTip(QString::fromStdString(hint));
            // Set before the connect, so the starting state is not stored as a change.
            flag->setChecked(data.Value1() != 0);
            if (store)
                QObject::connect(flag, &QCheckBox::toggled, box, [this, &data, kind](bool on) {
                    data.SetValues(kind, on ? 1 : 0, data.Value2());
                    Changed();
                });
            return flag;
        };
        // Handlers take this by value, so it outlives the loop pass; it holds just the page
        // pointer and the reference to the term's data.
        const auto storeText = [this, &data](const QString& text) {
            data.Text = text.toStdString();
            Changed();
        };
        auto* name = new QLineEdit(QString::fromStdString(FTerms[static_cast<size_t>(t)].Name), box);
        name->setReadOnly(true);
        name->setFrame(false);
        name->setGeometry(0, top, 120, 18);
        switch (kind) {
        case 1:
        case 2: {
            // Not stored by flagBox: here a toggle must also change the track's range and
            // position, which the handler further down does in one go.
            auto* flag = flagBox(152, 20, {}, Text(1), false);
            auto* value = new QLabel(QString::number(data.Value2()), box);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setGeometry(120, top, 30, 18);
            // The track runs from x 176 to 346; 261 is its middle (176 + 170 / 2), and the other
            // two ticks stand near its ends.
            for (int x : {261, 182, 334}) AddTick(box, x, top - 4);
            auto* track = new QSlider(Qt::Horizontal, box);
            track->setGeometry(176, top, 170, 18);
            int low = 0;
            int high = 0;
            TrackRange(kind, data.Value1() != 0, low, high);
            // The range goes first, because a slider cuts its value to the current range: with
            // Qt's default of 0 to 99, a tempo of 150 would become 99.
            track->setRange(low, high);
            track->setValue(data.Value2());
            QObject::connect(track, &QSlider::valueChanged, box, [this, &data, value, track, kind](int position) {
                data.SetValues(kind, data.Value1(), position);
                value->setText(QString::number(position));
                // The hint follows the track at once.
                QToolTip::showText(QCursor::pos(), QString::number(position), track);
                Changed();
            });
            // Keeps the position within the new range. An absolute tempo of 150 made relative is
            // cut to 63, and 63 is stored with the flag; switching back leaves it at 63, as the
            // old value is not remembered.
            QObject::connect(flag, &QCheckBox::toggled, box, [this, &data, track, kind](bool on) {
                int lo = 0;
                int hi = 0;
                TrackRange(kind, on, lo, hi);
                const int position = std::clamp(track->value(), lo, hi);
                {
                    // Without the blocker, the track's own handler would run in mid-change,
                    // storing a position with the old flag and popping up the hint.
                    const QSignalBlocker quiet(track);
                    track->setRange(lo, hi);
                    track->setValue(position);
                }
                data.SetValues(kind, on ? 1 : 0, position);
                Changed();
            });
            row.Flag = flag;
            row.Track = track;
            row.Value = value;
            break;
        }
        case 3: {
            auto* flag = flagBox(152, 20, {}, Text(2), true);
            auto* editor = new QLineEdit(QString::fromStdString(data.Text), box);
            editor->setGeometry(176, top, 100, 18);
            // textEdited is sent for typing only, not for setText, so the ellipsis handler stores
            // its result itself.
            QObject::connect(editor, &QLineEdit::textEdited, box, storeText);
            // The ellipsis: the event dialog edits the message.
            auto* ellipsis = new QToolButton(box);
            ellipsis->setObjectName(QStringLiteral("SBEvent%1").arg(t));
            ellipsis->setText(QStringLiteral("..."));
            ellipsis->setGeometry(277, top, 18, 18);
            QObject::connect(ellipsis, &QToolButton::clicked, box, [this, editor, storeText] {
                try {
                    const auto event = FHost.EntryDialogs().EventProperties(editor->text().toStdString());
                    // An empty result leaves the text and the edited state untouched.
                    if (!event) return;
                    editor->setText(QString::fromStdString(*event));
                    storeText(editor->text());
                } catch (const std::exception& error) {
                    ShowMessageBlock(window()->windowTitle().toStdString(), error.what(), 0, 2);
                }
            });
            row.Flag = flag;
            row.Editor = editor;
            break;
        }
        case 4: {
            auto* flag = flagBox(152, 16, {}, Text(3), true);
            // The label and the combo share one rectangle; the flag decides which of them is
            // visible. Hiding the combo does not clear the term's text, so it is there again when
            // the flag is set.
            auto* label = new QLabel(QString::fromStdString(Text(4)), box);
            label->setGeometry(176, top, 170, 18);
            auto* editor = new QComboBox(box);
            editor->setEditable(true);
            editor->setGeometry(176, top, 170, 18);
            for (int o = 0; o < static_cast<int>(FTerms.size()); ++o)
                if (o != t) editor->addItem(QString::fromStdString(FTerms[static_cast<size_t>(o)].Name));
            // Must follow the addItem calls, because the first item added to an empty combo
            // becomes current and fills the edit field. The connect comes later still, so none of
            // this is stored as an edit.
            editor->setEditText(QString::fromStdString(data.Text));
            editor->setVisible(flag->isChecked());
            label->setVisible(!flag->isChecked());
            QObject::connect(flag, &QCheckBox::toggled, box, [editor, label](bool on) {
                editor->setVisible(on);
                label->setVisible(!on);
            });
            QObject::connect(editor, &QComboBox::editTextChanged, box, storeText);
            row.Flag = flag;
            row.Editor = editor;
            break;
        }
        case 5: {
            auto* label = new QLineEdit(QString::fromStdString(Text(5)), box);
            label->setReadOnly(true);
            label->setFrame(false);
            label->setGeometry(140, top, 100, 18);
            auto* editor = new QSpinBox(box);
            editor->setRange(0, 1000);
            // Clamps what is displayed; the term keeps its own value until the user changes the
            // box.
            editor->setValue(std::clamp(data.Value2(), 0, 1000));
            editor->setGeometry(240, top, 66, 18);
            QObject::connect(editor, &QSpinBox::valueChanged, box, [this, &data, kind](int value) {
                // This kind has no flag box, so Value1 is passed through unchanged.
                data.SetValues(kind, data.Value1(), value);
                Changed();
            });
            row.Editor = editor;
            break;
        }
        case 6: {
            row.Flag = flagBox(140, 250, QString::fromStdString(Text(6)), {}, true);
            break;
        }
        default: break;
        }
        FRows.push_back(row);
        top += RowStep;
    }
    // The scroll area does not resize its widget, so the box needs its full height here: with
    // three rows, top is 10 + 3 * 20 = 70 and the box 80 high.
    box->resize(400, top + FirstRowTop);
    // The scroll area takes ownership of the new box and deletes the previous one.
    SBTermSettings->setWidget(box);
    FBuilding = false;
}

// The terms are matched by index, so the score's list must not be reordered between Load and
// Apply; the smaller of the two sizes guards against a changed length. FEdited is not reset here,
// so a second call writes again until the next Load.
void TQVExpressionsPage::Apply(TQVScore& score, TQVUndoRecord* record) {
    if (!FEdited) return;
    // Has to run before the first term is written, or the record would keep the new state. A null
    // record means writing without undo.
    if (record) score.UndoSaveProperties(record, ObjectKind::Score, &score);
    TQVTermList& terms = score.Terms();
    const size_t count = std::min(terms.size(), FTerms.size());
    for (size_t i = 0; i < count; ++i) {
        // Names are not written back, as the page shows them read-only. A term that had no data
        // gets some here, even if its own row was never touched.
        if (!terms[i].Data) terms[i].Data = std::make_unique<TQVTermData>();
        terms[i].Data->Assign(*FTerms[i].Data);
    }
}

} // namespace qv
