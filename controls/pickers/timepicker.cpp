/*
 * Builds a time from wrapping up-down buttons and carries it between the buttons, the popup's text
 * form and the edit. A click runs from Step through UpDownClick, which joins the columns into one
 * QTime, to the panel's OnChange and on to the picker's handler. A value set from outside takes
 * the other way, SetValue to SetTime to SetPosition, and raises no event. The panel's FTime is the
 * one value the popup reads, so the getters never ask the buttons.
 */
#include "controls/pickers/timepicker.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>

namespace qv {

// --- up-down ----------------------------------------------------------------------

TECUpDown::TECUpDown(int min, int max, QWidget* parent)
    : QWidget(parent), FMin(min), FMax(max), FPosition(min), FUp(new QToolButton(this)),
      FDown(new QToolButton(this)) {
    // The buttons take no focus, so a click leaves the keyboard focus where it was. Auto-repeat
    // emits clicked again while a button is held, so the value keeps stepping.
    for (QToolButton* b : {FUp, FDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    QObject::connect(FUp, &QToolButton::clicked, this, [this] { Step(true); });
    QObject::connect(FDown, &QToolButton::clicked, this, [this] { Step(false); });
    setFocusPolicy(Qt::NoFocus);
}

void TECUpDown::SetPosition(int value) { FPosition = std::clamp(value, FMin, FMax); }

void TECUpDown::Step(bool up) {
    // The range is a ring: with 0 to 23, up from 23 gives 0 and down from 0 gives 23. Nothing is
    // carried to the next column.
    if (up) FPosition = FPosition >= FMax ? FMin : FPosition + 1;
    else FPosition = FPosition <= FMin ? FMax : FPosition - 1;
    // An exception from the handler ends here instead of passing through Qt's signal delivery. The
    // position has already moved and stays moved.
    try {
        if (OnClick) OnClick();
    } catch (...) {
    }
}

void TECUpDown::resizeEvent(QResizeEvent*) { Layout(); }

void TECUpDown::Layout() {
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 27 gives 13 and 14.
    FDown->setGeometry(0, half, width(), height() - half);
}

// --- panel -------------------------------------------------------------------------

TECTimePanel::TECTimePanel(bool showSeconds, QWidget* parent)
    : QWidget(parent), FHours(new TECUpDown(0, 23, this)), FMinutes(new TECUpDown(0, 59, this)),
      FResult(new QToolButton(this)) {
    // FSeconds stays null without a seconds column, so each use of it has to test for that.
    if (showSeconds) FSeconds = new TECUpDown(0, 59, this);
    for (TECUpDown* u : {FHours, FMinutes, FSeconds})
        if (u) u->OnClick = [this] { UpDownClick(); };
    FResult->setText("=");
    QFont bold = FResult->font();
    bold.setBold(true);
    FResult->setFont(bold);
    FResult->setFocusPolicy(Qt::NoFocus);
    QObject::connect(FResult, &QToolButton::clicked, this, [this] {
        if (OnResult) OnResult(this, mrOk);
    });
    setFocusPolicy(Qt::NoFocus);
}

void TECTimePanel::SetTime(const QTime& time) {
    // UpDownClick keeps FTime in step with the buttons, so an equal time leaves nothing to set.
    if (time == FTime) return;
    FTime = time;
    FHours->SetPosition(time.hour());
    FMinutes->SetPosition(time.minute());
    if (FSeconds) FSeconds->SetPosition(time.second());
}

void TECTimePanel::UpDownClick() {
    // Without a seconds column the seconds become 0: stepping the hour up from 10:20:30 gives
    // 11:20:00.
    const QTime time(FHours->Position(), FMinutes->Position(), FSeconds ? FSeconds->Position() : 0);
    if (time == FTime) return;
    FTime = time;
    if (OnChange) OnChange();
}

void TECTimePanel::resizeEvent(QResizeEvent*) { Layout(); }

void TECTimePanel::Layout() {
    const int columns = FSeconds ? 3 : 2;
    // A popup width of 68 with three columns, or 48 with two, gives 20 pixels a column.
    const int w = (width() - 8) / columns;
    const int h = height() - 28;
    FHours->setGeometry(4, 4, w, h);
    FMinutes->setGeometry(4 + w, 4, w, h);
    if (FSeconds) FSeconds->setGeometry(4 + 2 * w, 4, w, h);
    // Laid out directly, because Qt holds back the resize event of a widget that is not yet shown.
    for (TECUpDown* u : {FHours, FMinutes, FSeconds})
        if (u) u->Layout();
    FResult->setGeometry(7, height() - 22, width() - 14, 17);
}

void TECTimePanel::paintEvent(QPaintEvent*) {
    // A raised outer bevel on the button face.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// --- popup -------------------------------------------------------------------------

TECPopupTime::TECPopupTime(QWidget* ownerControl, const QString& timeFormat)
    : TECPopupWindow(ownerControl),
      FFormat(timeFormat.isEmpty() ? PickerTimeFormat(QLocale()) : timeFormat),
      FShowSeconds(FFormat.contains('s') || FFormat.contains('S')),
      FPanel(new TECTimePanel(FShowSeconds, this)) {
    // The initialisers above depend on the order of the member declarations: the format decides
    // FShowSeconds, which decides the panel's columns.
    resize(FShowSeconds ? 68 : 48, 54);
    FPanel->setGeometry(rect());
    FPanel->Layout();
}

QVariant TECPopupTime::GetValue() const { return FPanel->Time(); }

void TECPopupTime::SetValue(const QVariant& value) {
    QTime time;
    switch (value.typeId()) {
    case QMetaType::QTime:
        time = value.toTime();
        break;
    case QMetaType::QDateTime:
        time = value.toDateTime().time();
        break;
    case QMetaType::QString:
        // The picker's own format is tried first; the more general reader gets only what that
        // format rejects.
        time = QLocale().toTime(value.toString().trimmed(), FFormat);
        if (!time.isValid()) time = ReadPickerTime(value.toString(), QLocale());
        break;
    default:
        break;
    }
    if (!time.isValid()) time = QTime(0, 0);
    // Milliseconds are cut off, since a time built from the buttons has none and SetTime compares
    // for equality.
    FPanel->SetTime(QTime(time.hour(), time.minute(), time.second()));
}

QString TECPopupTime::GetText() const { return QLocale().toString(FPanel->Time(), FFormat); }

// --- picker ------------------------------------------------------------------------

TECOverTime::TECOverTime(QWidget* owner) : TECOverEditor(owner) {
    // Digits and the first character of the short format that is no letter or blank: "HH:mm" adds
    // the colon.
    ValidChars = "0123456789" + QLocale().timeFormat(QLocale::ShortFormat).remove(QRegularExpression("[a-zA-Z ]")).left(1);
}

QString TECOverTime::TimeFormat() const {
    return FFormat.isEmpty() ? PickerTimeFormat(QLocale()) : FFormat;
}

QImage TECOverTime::GetGlyph() {
    if (FGlyph.isNull()) FGlyph = TimeGlyph();
    return FGlyph;
}

QString TECOverTime::GetText() {
    return Popup() ? Popup()->GetText() : QString();
}

void TECOverTime::SetText(const QString& text) {
    if (Popup()) Popup()->SetValue(text);
}

std::unique_ptr<TECPopupWindow> TECOverTime::MakePopup() {
    return std::make_unique<TECPopupTime>(Owner(), TimeFormat());
}

void TECOverTime::WirePopup() {
    // The cast relies on MakePopup creating a TECPopupTime.
    auto* popup = static_cast<TECPopupTime*>(Popup());
    // The picker's handler is looked up at each call, so it may be set or changed after the
    // wiring.
    popup->Panel()->OnChange = [this] {
        if (FOnChange) FOnChange();
    };
    popup->Panel()->OnResult = [this](QObject* sender, int result) {
        if (FOnResult) FOnResult(sender, result);
    };
}

} // namespace qv
