// The text properties dialog as the entry dialogs' text dialog: texts,
// lyrics, inscriptions and instrument names.
#include "editor/tools/tooldialogs.h"

#include "editor/tools/textproperties.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace qv {

namespace {

void FillTextDialog(TFTextProperties& dialog, const TQVTextValues& values) {
    dialog.SetLines(values.Lines);
    TQVFont font;
    font.Name = values.FontName;
    font.Size = values.Size;
    font.SetStyleBits(values.Style);
    font.Color = values.Color;
    dialog.SetPreviewFont(font);
    // An inscription's font is its memo's; the name field serves it all the same.
    dialog.EName->setText(QString::fromStdString(values.FontName));
    dialog.UDSize->setValue(std::clamp(values.Size, dialog.UDSize->minimum(), dialog.UDSize->maximum()));
    dialog.CBInvertText->setChecked(values.InvertText);
    dialog.CBInvertText->setVisible(values.InvertTextShown);
    dialog.CBContinue->setChecked(values.Continue);
    dialog.CBContinue->setVisible(values.ContinueShown);
    // None of the four commands aligns its text to notes.
    dialog.CBAlignmentNote->hide();
}

TQVTextValues ReadTextProperties(const TFTextProperties& dialog, const TQVTextValues& shown) {
    TQVTextValues values = shown;
    values.Lines = dialog.Lines();
    values.FontName = dialog.EName->text().toStdString();
    values.Size = dialog.TextSize();
    values.Style = static_cast<uint8_t>(dialog.PreviewFont().StyleBits());
    values.Color = dialog.PreviewFont().Color;
    values.InvertText = dialog.CBInvertText->isChecked();
    values.Continue = dialog.CBContinue->isChecked();
    return values;
}

} // namespace

std::optional<TQVTextValues> TQVToolDialogs::TextProperties(const TQVTextValues& values) {
    TFTextProperties dialog(DialogStore, Parent());
    FillTextDialog(dialog, values);
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return ReadTextProperties(dialog, values);
}

} // namespace qv
