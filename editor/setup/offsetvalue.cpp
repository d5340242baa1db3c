/*
 * Edits one length that callers hold in eighths of a pixel while the user sees it in millimetres,
 * inches or pixels. SetOffset converts to the unit and fills the edit; GetOffset parses the edit
 * and converts back, so the text holds the value and the up-down control follows it in whole
 * units. Each control updates the other, with FGuard raised around writes made by code so that the
 * change signal does not bounce back. Metrix and Dpi have to be set before SetOffset, since a
 * later change does not rewrite the text.
 */
#include "editor/setup/offsetvalue.h"

#include "controls/globals/globals.h"
#include "controls/grids/gridtext.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr const char* Section = "FOffsetValue";
// Bounds the up-down control alone: a typed 1500 stays in the edit and is what GetOffset reads,
// while the control stands at 1000.
constexpr int StepLimit = 1000;

bool IsSeparator(QChar c) { return c == '.' || c == LocaleDecimalSeparator(); }

// The up-down control: its arrows only, the value stands in the edit beside it.
class TUpDown final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int) const override { return QString(); }
};

} // namespace

// Falls back to 96 without a screen or with a density that rounds to zero or less, so the default
// Dpi can be divided by.
int ScreenPixelsPerInch() {
    static const int dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int value = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
        return value > 0 ? value : 96;
    }();
    return dpi;
}

TFOffsetValue::TFOffsetValue(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    LStart = Named(new QLabel("Offset", this), "LStart");
    EStart = Named(new QLineEdit(this), "EStart");
    UDStart = Named(new TUpDown(this), "UDStart");
    UDStart->setRange(-StepLimit, StepLimit);
    UDStart->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The up-down control shows its arrows; the value is typed in EStart.
    UDStart->setFixedWidth(22);
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");

    auto* row = new QHBoxLayout;
    row->addWidget(LStart);
    row->addWidget(EStart, 1);
    row->addWidget(UDStart);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(260, 90);

    EStart->setText(QString::fromStdString(LengthText(0)));
    EStart->installEventFilter(this);
    connect(EStart, &QLineEdit::textChanged, this, [this] {
        if (!FGuard) EStartChange();
    });
    // An arrow click replaces the text with a whole number: from 2.646mm, which the control holds
    // as 3, one step up writes 4.000mm.
    connect(UDStart, &QSpinBox::valueChanged, this, [this](int position) {
        if (!FGuard) WriteGuarded(LengthText(position));
    });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    language->Loaded();
    ApplyFormSkin(this, 0);
    // Runs after the default resize so that stored bounds can override it. The store is borrowed
    // and has to outlive the dialog, whose destructor writes to it.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
}

TFOffsetValue::~TFOffsetValue() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

// Gives three decimals for millimetres, four for inches and none for pixels: 2.5 reads 2.500mm,
// 2.5000in or 3p where the separator is a point. Values that are not finite or reach 1e15 become 0
// with the unit mark.
std::string TFOffsetValue::LengthText(double value) const {
    QString text;
    QString unit;
    switch (Metrix) {
    case TQVMetrix::rmMM:
        text = QString::asprintf("%10.3f", value).trimmed();
        unit = QStringLiteral("mm");
        break;
    case TQVMetrix::rmInches:
        text = QString::asprintf("%10.4f", value).trimmed();
        unit = QStringLiteral("in");
        break;
    case TQVMetrix::rmPixels:
        text = std::isfinite(value) && std::fabs(value) < 1e15 ? QString::number(std::llround(value)) : QString();
        unit = QStringLiteral("p");
        break;
    }
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || text.isEmpty()) text = QStringLiteral("0");
    text.replace('.', LocaleDecimalSeparator());
    return (text + unit).toStdString();
}

// Stops at the first other character, which drops the unit mark: 12.5mm gives 12.5, and mm alone
// gives 0. A run such as 1-2 or a lone minus is collected but fails to convert, so the result is
// empty.
std::optional<double> TFOffsetValue::ReadNumber(const std::string& text) {
    const QString s = QString::fromStdString(text);
    int end = 0;
    while (end < s.size() && (s[end].isDigit() || IsSeparator(s[end]) || s[end] == '-')) ++end;
    if (end == 0) return 0.0;
    QString run = s.left(end);
    for (QChar& c : run)
        if (IsSeparator(c)) c = '.';
    bool converted = false;
    const double value = QLocale::c().toDouble(run, &converted);
    if (!converted || !std::isfinite(value)) return std::nullopt;
    return value;
}

// At 96 pixels per inch, 80 eighths are 10 pixels, shown as 2.646mm or 0.1042in. FValue keeps the
// exact value for GetOffset to return if the text is no number.
void TFOffsetValue::SetOffset(int value) {
    FValue = value;
    const double pixels = value / 8.0;
    double shown = pixels;
    if (Metrix == TQVMetrix::rmMM) shown = pixels * 25.4 / Dpi;
    else if (Metrix == TQVMetrix::rmInches) shown = pixels / Dpi;
    WriteGuarded(LengthText(shown));
    FGuard = true;
    UDStart->setValue(static_cast<int>(std::clamp<long long>(std::llround(shown), -StepLimit, StepLimit)));
    FGuard = false;
}

// Reverses SetOffset from the rounded text: 2.646mm at 96 pixels per inch gives about 80.005,
// which rounds back to 80. The clamp precedes the cast because converting an out-of-range double
// to int is undefined.
int TFOffsetValue::GetOffset() const {
    const std::optional<double> read = ReadNumber(EStart->text().toStdString());
    if (!read) return FValue;
    double eighths = *read * 8;
    if (Metrix == TQVMetrix::rmMM) eighths = *read * 8 / (25.4 / Dpi);
    else if (Metrix == TQVMetrix::rmInches) eighths = *read * 8 * Dpi;
    return static_cast<int>(std::clamp<double>(std::round(eighths), INT32_MIN, INT32_MAX));
}

// An unreadable text leaves the control where it was, so half-typed input such as a lone minus
// does not move it.
void TFOffsetValue::EStartChange() {
    const std::optional<double> read = ReadNumber(EStart->text().toStdString());
    if (!read) return;
    FGuard = true;
    UDStart->setValue(static_cast<int>(std::clamp<double>(std::round(*read), -StepLimit, StepLimit)));
    FGuard = false;
}

void TFOffsetValue::WriteGuarded(const std::string& text) {
    FGuard = true;
    EStart->setText(QString::fromStdString(text));
    FGuard = false;
}

void TFOffsetValue::Step(int delta) {
    FGuard = true;
    UDStart->setValue(UDStart->value() + delta);
    FGuard = false;
    WriteGuarded(LengthText(UDStart->value()));
}

// Checking here means that a dialog accepted by this button holds a readable number, and GetOffset
// does not fall back to the old value.
void TFOffsetValue::BBOkClick() {
    if (!ReadNumber(EStart->text().toStdString())) {
        DialogServices().Warn(this, windowTitle().toStdString(),
                              "'" + EStart->text().toStdString() + "' is not a valid floating point value");
        return;
    }
    accept();
}

// Swallows printable characters other than digits, minus and, outside pixels, a separator. Keys
// such as Backspace carry no printable text and pass on. Pasted text does not go through this
// test, so ReadNumber still has to cope with other characters.
bool TFOffsetValue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EStart && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            const bool separator = IsSeparator(c) && Metrix != TQVMetrix::rmPixels;
            if (!(c.isDigit() || c == '-' || separator)) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
