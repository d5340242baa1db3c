/*
 * Counts the elements of a score by kind and shows the counts in a read-only table with a total.
 * One pass over the score's own items and the measures of its pieces fills an array indexed by
 * row; each item type is mapped to at most one row, and items attached to notes, rests and grace
 * groups are added separately. The dialog turns that array into table rows once per score pointer.
 * The installer connects this dialog to its action and also supplies the factory that asks for a
 * number of measures.
 */
#include "editor/shell/statistics.h"

#include "controls/globals/globals.h"
#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/document/measurenumber.h"
#include "editor/shell/programmodule.h"
#include "model/attached.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSpinBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace qv {

namespace {

constexpr const char* Section = "FStatistic";
// The language record's text of each row, and of the total.
constexpr std::array<int, srRowCount> RowMessages{0, 1, 3, 5, 6, 9, 7, 10, 11, 13, 12};
constexpr int TotalMessage = 14;
const char* const RowFallbacks[srRowCount] = {"Measures",      "Notes",  "Rests",    "Lyrics",
                                              "Chord symbols", "Slurs and ties", "Dynamics", "Texts",
                                              "Drawings",      "Ornaments and lines", "Marks"};

// Both ends of a range count, so a pair such as {125, 125} stands for a single type.
bool InRanges(int type, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [low, high] : ranges)
        if (type >= low && type <= high) return true;
    return false;
}

bool IsDrawing(int type) { return type >= itImage && type <= itArcChord; }

bool IsOrnament(int type) {
    return InRanges(type, {{111, 117}, {120, 123}, {125, 125}, {130, 133}, {141, 143}, {169, 170}, {172, 173}});
}

bool IsMark(int type) {
    return InRanges(type, {{1, 4},     {6, 8},     {27, 28},   {37, 37},   {41, 41},   {45, 45},   {70, 72},
                           {85, 85},   {118, 118}, {124, 124}, {149, 151}, {153, 160}, {171, 171}});
}

// The row a measure item counts in; -1 for none.
int MeasureRow(int type) {
    // The named types are settled before the numeric ranges are tried, so a type listed here keeps
    // its row whatever the ranges say.
    switch (type) {
    case itNote: case itBeatRepeat: return srNotes;
    case itRest: case itMultiRest: return srRests;
    case itLyric: return srLyrics;
    case itChordSymbol: return srChordSymbols;
    case itLiga: return srSlursAndTies;
    case itDynamic: return srDynamics;
    case itExpression: case itPartName: case itText: return srTexts;
    default: break;
    }
    if (IsDrawing(type)) return srDrawings;
    if (IsOrnament(type)) return srOrnaments;
    if (IsMark(type)) return srMarks;
    return -1;
}

// Goes one level deep: the children of the item are looked at, but not what may be attached to
// those children. Items that cannot hold attachments fail the cast and add nothing.
void CountAttached(const TQVItem& item, TQVScoreCounts& counts) {
    const auto* owner = dynamic_cast<const TQVAttachedItems*>(&item);
    if (!owner) return;
    const int type = item.ItemType();
    for (const TQVItem* child : owner->Children()) {
        const int childType = child->ItemType();
        // The owner's type decides which children count. An accidental on a note or a rest is a
        // mark, while dots count only on a note.
        if (type == itNote) {
            if (childType == itLiga) ++counts[srSlursAndTies];
            else if (childType == itDots || childType == itAccidental) ++counts[srMarks];
        } else if (type == itRest) {
            if (childType == itAccidental) ++counts[srMarks];
        } else if (type == itGraceGroup) {
            // The group's members join the ordinary rows: a group of three notes and one rest adds
            // 3 to the notes and 1 to the rests.
            if (childType == itNote) ++counts[srNotes];
            else if (childType == itRest) ++counts[srRests];
        }
    }
}

} // namespace

TQVScoreCounts CountScoreItems(const TQVScore& score) {
    // The braces set every row to zero, which the increments below rely on.
    TQVScoreCounts counts{};
    for (int i = 0; i < score.GetItemCount(); ++i) {
        const int type = score.GetItem(i)->ItemType();
        if (type == itText) ++counts[srTexts];
        else if (IsDrawing(type)) ++counts[srDrawings];
    }
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        const TQVPiece* piece = score.GetPiece(p);
        // Measures are counted as columns of the piece, outside the loop over its parts: 32
        // columns in a piece of 4 parts add 32, not 128.
        counts[srMeasures] += piece->GetColumnCount();
        for (int part = 0; part < piece->GetPartCount(); ++part) {
            const TQVPart* thePart = piece->GetPart(part);
            for (int m = 0; m < thePart->GetMeasureCount(); ++m) {
                const TQVMeasure* measure = thePart->GetMeasure(m);
                for (int i = 0; i < measure->GetItemCount(); ++i) {
                    const TQVItem* item = measure->GetItem(i);
                    // The test for -1 has to come before the cast, which would turn it into a huge
                    // index.
                    if (const int row = MeasureRow(item->ItemType()); row >= 0) ++counts[static_cast<size_t>(row)];
                    CountAttached(*item, counts);
                }
            }
        }
    }
    return counts;
}

TFStatistic::TFStatistic(TQVSettingsStore* store, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Statistic");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    PVStatictic = Named(new TECPropertyView(this), "PVStatictic");
    PVStatictic->SetColCount(2);
    PVStatictic->SetColumnCount(2);
    PVStatictic->SetDefaultRowHeight(18);
    PVStatictic->Column(0)->SetCaption(QStringLiteral("Item"));
    PVStatictic->Column(1)->SetCaption(QStringLiteral("Amount"));
    PVStatictic->Column(1)->SetEditType(etInteger);
    PVStatictic->Column(1)->SetEditStyle(esReadOnly);
    PVStatictic->SetColWidth(0, 180);
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PVStatictic, 1);
    layout->addLayout(buttons);
    resize(300, 330);
    language->Loaded();
    ApplyFormSkin(this, 0);
    // The place is read back, never written.
    if (store) RestoreBounds(*this, store->ReadRegString(Section, "Bounds", std::string()), false);
}

void TFStatistic::SetScore(const TQVScore* score) {
    // Only the pointer is compared, so a score edited since the last call is not counted again. A
    // null score leaves the rows standing but is remembered, and the earlier score passed after it
    // is counted anew.
    if (score == FScore) return;
    FScore = score;
    if (!score) return;
    const TQVScoreCounts counts = CountScoreItems(*score);
    auto caption = [](int message, const char* fallback) {
        const std::string text = LanguageString(Section, message);
        // A row without a text in the language record falls back to the English name, so it still
        // has a caption.
        return QString::fromStdString(text.empty() ? std::string(fallback) : text);
    };
    PVStatictic->BeginUpdate();
    PVStatictic->ClearFrom(0);
    int total = 0;
    for (int row = 0; row < srRowCount; ++row) {
        TECPropertyNode* node = PVStatictic->AddNode(nullptr, caption(RowMessages[static_cast<size_t>(row)],
                                                                      RowFallbacks[row]),
                                                     esReadOnly, nullptr);
        node->SetEditType(etInteger);
        node->SetValue(0, counts[static_cast<size_t>(row)]);
        // Measures are left out of the sum: 10 measures, 40 notes and 5 rests give a total of 45.
        if (row != srMeasures) total += counts[static_cast<size_t>(row)];
    }
    TECPropertyNode* node = PVStatictic->AddNode(nullptr, caption(TotalMessage, "Total"), esReadOnly, nullptr);
    node->SetEditType(etInteger);
    node->SetValue(0, total);
    // Starts from the node's own font, so the total row differs from the others in weight only.
    TQVFont bold = node->Font();
    bold.Bold = true;
    node->SetFont(bold);
    PVStatictic->EndUpdate();
}

// --- the commands at start: "Statistic" and the measure-number dialog ---------------------------

void InstallStatisticAndNumbers(TFProgramModule& form) {
    // Both handlers below hold this guarded pointer, which turns null when the form is destroyed;
    // they test it before using the form.
    QPointer<TFProgramModule> owner(&form);
    QObject::connect(form.AStatistic, &QAction::triggered, &form, [owner] {
        if (!owner) return;
        try {
            TFFileEditor* editor = owner->ActiveEditor();
            if (!editor || !editor->QVScore) return;
            TFStatistic dialog(&owner->Store(), owner);
            dialog.SetScore(editor->QVScore.get());
            dialog.exec();
        } catch (const std::exception& error) {
            // Errors are reported here because an exception must not travel out of a slot through
            // Qt's event loop.
            ShowMessageBlock("Statistic", error.what(), 0, nullptr, nullptr, mbOk);
        }
    });
    // Adding and deleting measures ask for a count; adding also for the
    // place before or after the current measure.
    form.Dialogs.MeasureNumber = [owner](TQVShellDialogs::TMeasureCount& request) {
        if (!owner) return false;
        TFMeasureNumber dialog(&owner->Store(), owner);
        dialog.UseCountCaption();
        dialog.CBBeforeAfter->setVisible(request.ShowPlace);
        // The dialog starts at 1 or more: a request for 0 or -3 measures shows 1.
        dialog.UDStart->setValue(std::max(1, request.Count));
        // The request is written only after OK, so a cancelled dialog leaves the caller's values
        // as they were.
        if (dialog.exec() != QDialog::Accepted) return false;
        request.Count = dialog.UDStart->value();
        request.ActivePartOnly = dialog.CBActivePartOnly->isChecked();
        // While the box is hidden its state must not count, so the answer is then false.
        request.Before = request.ShowPlace && dialog.CBBeforeAfter->isChecked();
        return true;
    };
}

} // namespace qv
