/*
 * Shows one month as a grid of seven columns and seven rows, the top row holding the weekday
 * names, and lets the user pick a day by mouse or keyboard. Date changes from clicks, keys and the
 * month and year steps go through SetDate, which recomputes where the 1st falls, moves the
 * selected cell and then raises OnChange. Painting, hit testing and selection share that offset
 * and the same cell geometry, so they have to change together. The popup puts arrow buttons and a
 * title above a calendar that takes no focus, and passes keys down to it. OnResultClick carries
 * acceptance or cancelling outward, and the picker forwards it to its own result handler.
 */
#include "controls/pickers/calendar.h"

#include "controls/language/language.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace qv {

// Gregorian leap rule: 2000 gives February 29 days, 1900 gives 28. A month outside 1..12 gives 0,
// so a range test such as "n <= length" fails for any positive day.
int DaysInMonthOf(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

namespace {

// Packs red into the low byte, then green, then blue, and drops alpha: red 255, green 128, blue 0
// becomes 0x0080FF.
TQVColor ToControlColor(const QColor& c) {
    return static_cast<TQVColor>(c.red()) | (static_cast<TQVColor>(c.green()) << 8) |
           (static_cast<TQVColor>(c.blue()) << 16);
}

TQVFont CanvasFont(const QFont& font, TQVColor color) {
    TQVFont f;
    f.Name = font.family().toStdString();
    // Qt reports -1 as the point size of a font set in pixels; such a font is drawn at 8 points.
    f.Size = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Color = color;
    return f;
}

} // namespace

// --- calendar ------------------------------------------------------------------

TECCalendar::TECCalendar(QWidget* parent) : QWidget(parent), FDate(QDate::currentDate()) {
    // Qt does not erase the background before painting, so Draw must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    FFixedColor = palette().color(QPalette::Button);
    resize(190, 120);
    UpdateCalendar();
}

void TECCalendar::Change() {
    if (OnChange) OnChange();
}

// An invalid or unchanged date is dropped without OnChange. The grid is updated before Change
// runs, so a handler already sees the new date and its selected cell. clearCurrent separates the
// single-field setters, which end the use of the current date, from SetCalendarDate, which leaves
// that flag as it was.
void TECCalendar::SetDate(const QDate& date, bool clearCurrent) {
    if (!date.isValid() || date == FDate) return;
    FDate = date;
    if (clearCurrent) FUseCurrentDate = false;
    UpdateCalendar();
    Change();
}

void TECCalendar::SetCalendarDate(const QDate& date) { SetDate(date, false); }

void TECCalendar::SetDay(int day) {
    if (day < 1 || day > DaysInMonthOf(Year(), Month()) || day == Day()) return;
    SetDate(QDate(Year(), Month(), day), true);
}

// The day is cut to the length of the new month, as QDate would otherwise be invalid and SetDate
// would ignore it: the 31st moved to April becomes the 30th.
void TECCalendar::SetMonth(int month) {
    if (month < 1 || month > 12 || month == Month()) return;
    SetDate(QDate(Year(), month, std::min(Day(), DaysInMonthOf(Year(), month))), true);
}

void TECCalendar::SetYear(int year) {
    if (year < 1 || year == Year()) return;
    // February 29 into a common year is the 28th.
    SetDate(QDate(year, Month(), std::min(Day(), DaysInMonthOf(year, Month()))), true);
}

void TECCalendar::SetStartOfWeek(TDayOfWeekName day) {
    if (day == FStartOfWeek) return;
    FStartOfWeek = day;
    UpdateCalendar();
}

// Switching on writes FDate directly rather than through SetDate, so OnChange is not raised.
// Switching off keeps the date.
void TECCalendar::SetUseCurrentDate(bool value) {
    if (value == FUseCurrentDate) return;
    FUseCurrentDate = value;
    if (value) {
        FDate = QDate::currentDate();
        UpdateCalendar();
    }
}

void TECCalendar::SetWeekendColor(uint32_t color) {
    if (color == FWeekendColor) return;
    FWeekendColor = color;
    update();
}

void TECCalendar::SetWeekends(TDaysOfWeek days) {
    if (days == FWeekends) return;
    FWeekends = days;
    UpdateCalendar();
}

// Steps from the 1st, which exists in every month, and then puts the day back, cut to the month's
// length: March 31 goes to February 28 or 29.
void TECCalendar::PrevMonth() {
    const QDate first = QDate(Year(), Month(), 1).addMonths(-1);
    SetCalendarDate(QDate(first.year(), first.month(), std::min(Day(), first.daysInMonth())));
}

void TECCalendar::NextMonth() {
    const QDate first = QDate(Year(), Month(), 1).addMonths(1);
    SetCalendarDate(QDate(first.year(), first.month(), std::min(Day(), first.daysInMonth())));
}

// A year next to a leap year is a common one, so February 29 always becomes the 28th. From year 1
// the result is year 0, which QDate treats as invalid, and SetDate leaves the date alone.
void TECCalendar::PrevYear() {
    const int day = Month() == 2 && Day() == 29 ? 28 : Day();
    SetCalendarDate(QDate(Year() - 1, Month(), day));
}

void TECCalendar::NextYear() {
    const int day = Month() == 2 && Day() == 29 ? 28 : Day();
    SetCalendarDate(QDate(Year() + 1, Month(), day));
}

// Must run after a change of FDate or FStartOfWeek, since CellDay relies on the offset set here.
// FUpdating lets SelectCell move the selection even when the calendar is read-only.
void TECCalendar::UpdateCalendar() {
    FUpdating = true;
    // Weekday of the 1st, Sunday = 1 .. Saturday = 7.
    const int weekday = QDate(Year(), Month(), 1).dayOfWeek() % 7 + 1;
    // FFirstDayOffset is the day number that column 0 of row 1 would have, from -5 to 1. With
    // weeks starting on Sunday (0) and the 1st on a Wednesday, weekday is 4, d is 4 and the offset
    // -2, so column 3 shows 3 - 2 = 1. When d is 0 the 1st belongs in the last column: 6 - 5 = 1.
    const int d = (weekday - FStartOfWeek + 7) % 7;
    FFirstDayOffset = d == 0 ? -5 : 2 - d;
    // k counts cells from the top left day cell. With offset -2, the 15th gives k = 17, so column
    // 3, row 3. The largest k is 31 + 5 = 36, which still fits in row 6.
    const int k = Day() - FFirstDayOffset;
    SelectCell(k % 7, k / 7 + 1);
    FUpdating = false;
    update();
}

QString TECCalendar::CellText(int col, int row) const {
    if (col < 0 || col > 6 || row < 0 || row > 6) return QString();
    if (row == 0) {
        // Qt numbers Monday 1 .. Sunday 7.
        const int weekday = (col + FStartOfWeek) % 7;
        return QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
    }
    const int day = CellDay(col, row);
    return day > 0 ? QString::number(day) : QString();
}

// Returns 0 for the names row, for cells before the 1st or after the month's end, and for
// positions off the grid; callers use 0 as "no day here".
int TECCalendar::CellDay(int col, int row) const {
    if (col < 0 || col > 6 || row < 1 || row > 6) return 0;
    const int n = col + FFirstDayOffset + (row - 1) * 7;
    return n >= 1 && n <= DaysInMonthOf(Year(), Month()) ? n : 0;
}

// Moves the selected cell but not FDate, so a caller acting for the user follows it with SetDay.
// Returns true also when the cell was already selected; false means a blank cell or a read-only
// calendar.
bool TECCalendar::SelectCell(int col, int row) {
    if (FReadOnly && !FUpdating) return false;
    if (CellDay(col, row) == 0) return false;
    if (col != FCol || row != FRow) {
        FCol = col;
        FRow = row;
        update();
    }
    return true;
}

// The normal look gives up 6 pixels to the lines between columns and 2 to the frame: a width of
// 190 gives (190 - 8) / 7 = 26. The popup look has neither. The minimum of 1 keeps cells from
// vanishing in a tiny widget.
int TECCalendar::ColumnWidth() const {
    return std::max((width() - (FPopupLook ? 0 : 6 + 2)) / 7, 1);
}

int TECCalendar::RowHeight() const { return std::max((height() - (FPopupLook ? 1 : 6 + 2)) / 7, 1); }

QRect TECCalendar::CellRect(int col, int row) const {
    const int line = FPopupLook ? 0 : 1;
    const int frame = FPopupLook ? 0 : 1;
    const int cw = ColumnWidth(), rh = RowHeight();
    // In the popup look the day rows move down one pixel to make room for the line under the
    // names, the pixel RowHeight sets aside.
    const int y = frame + row * (rh + line) + (FPopupLook && row > 0 ? 1 : 0);
    return QRect(frame + col * (cw + line), y, cw, rh);
}

// A point on a grid line, on the frame or in the space left over by the integer division hits no
// cell; col and row are then left unchanged.
bool TECCalendar::CellAt(QPoint point, int& col, int& row) const {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (CellRect(c, r).contains(point)) {
                col = c;
                row = r;
                return true;
            }
    return false;
}

void TECCalendar::Draw() {
    if (FBuffer.size() != size() || FBuffer.isNull()) FBuffer = QImage();
    TQVBitmapCanvas canvas(std::max(width(), 1), std::max(height(), 1));
    canvas.SetAntialias(false);
    const QPalette& pal = palette();
    const TQVColor window = ToControlColor(pal.color(QPalette::Base));
    const TQVColor text = ToControlColor(pal.color(QPalette::Text));
    const TQVColor gridLine = ToControlColor(pal.color(QPalette::Mid));
    canvas.SetBrush(FPopupLook ? ToControlColor(pal.color(QPalette::Window)) : window);
    canvas.FillRect(0, 0, width(), height());
    if (!FPopupLook) {
        // The grid lines between the cells.
        canvas.SetPen(gridLine);
        const QRect last = CellRect(6, 6);
        for (int i = 0; i < 6; ++i) {
            // right() and bottom() of a QRect are the last pixels inside it, so adding 1 lands in
            // the gap CellRect leaves between cells.
            const int x = CellRect(i, 0).right() + 1, y = CellRect(0, i).bottom() + 1;
            canvas.Line(x, 1, x, last.bottom());
            canvas.Line(1, y, last.right(), y);
        }
    }
    const QDate today = QDate::currentDate();
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            const QRect r = CellRect(col, row);
            const bool selected = row > 0 && col == FCol && row == FRow;
            // Here 0 is Sunday and 6 Saturday, the bit numbers of FWeekends. With a week starting
            // on Monday (1), column 6 gives 7 % 7 = 0, Sunday.
            const int weekday = (col + FStartOfWeek) % 7;
            TQVColor fill = row == 0 ? ToControlColor(FFixedColor) : window;
            if (FPopupLook && row > 0) fill = ToControlColor(pal.color(QPalette::Window));
            TQVColor ink = text;
            if (selected) {
                fill = ToControlColor(pal.color(QPalette::Highlight));
                ink = ToControlColor(pal.color(QPalette::HighlightedText));
            } else if (FWeekends & (1u << weekday)) {
                ink = FWeekendColor;
            }
            canvas.SetBrush(fill);
            canvas.FillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            const QString cell = CellText(col, row);
            if (!cell.isEmpty()) {
                canvas.SetFont(CanvasFont(font(), ink));
                canvas.SetBrush(fill, TQVBrushStyle::Clear);
                const std::string s = cell.toStdString();
                const int tw = canvas.TextWidth(s), th = canvas.TextHeight(s);
                canvas.TextOut(r.left() + (r.width() - tw) / 2, r.top() + (r.height() - th) / 2, s);
            }
            if (selected && hasFocus()) {
                canvas.SetPen(ink, 1, TQVPenStyle::Dot);
                // With a clear brush the rectangle is just an outline, so the number drawn before
                // it stays visible.
                canvas.SetBrush(0, TQVBrushStyle::Clear);
                canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            }
            // Blank cells have day 0 and so never match today; the month and year tests keep the
            // mark off the same day number in other months.
            if (FPopupLook && row > 0 && CellDay(col, row) == today.day() && Month() == today.month() &&
                Year() == today.year()) {
                // Today: a sunken one-pixel frame.
                canvas.SetPen(ToControlColor(pal.color(QPalette::Dark)));
                canvas.Line(r.left(), r.bottom(), r.left(), r.top());
                canvas.LineTo(r.right(), r.top());
                canvas.SetPen(ToControlColor(pal.color(QPalette::Light)));
                canvas.Line(r.right(), r.top() + 1, r.right(), r.bottom());
                canvas.LineTo(r.left(), r.bottom());
            }
        }
    if (FPopupLook) {
        // Only a line under the names.
        canvas.SetPen(gridLine);
        const int y = CellRect(0, 0).bottom() + 1;
        canvas.Line(0, y, width(), y);
    } else {
        canvas.SetPen(ToControlColor(pal.color(QPalette::Shadow)));
        canvas.SetBrush(0, TQVBrushStyle::Clear);
        canvas.Rectangle(0, 0, width(), height());
    }
    // The deep copy lets the picture outlive the local canvas.
    FBuffer = canvas.Image().copy();
}

// Redraws first, so the picture is current even if the widget has never been painted.
QImage TECCalendar::Picture() {
    Draw();
    return FBuffer;
}

void TECCalendar::paintEvent(QPaintEvent*) {
    // Qt does not support exceptions passing through its event handling, so they stop here, as in
    // the other event handlers of these calendars.
    try {
        Draw();
        QPainter painter(this);
        painter.drawImage(0, 0, FBuffer);
    } catch (...) {
    }
}

void TECCalendar::resizeEvent(QResizeEvent*) { update(); }

void TECCalendar::mousePressEvent(QMouseEvent* event) {
    try {
        if (event->button() != Qt::LeftButton) return;
        int col = 0, row = 0;
        if (!CellAt(event->position().toPoint(), col, row)) return;
        // SelectCell refuses blank cells and read-only calendars, so SetDay gets a real day.
        // Clicking the day already chosen changes nothing and raises no OnChange.
        if (SelectCell(col, row)) SetDay(CellDay(FCol, FRow));
    } catch (...) {
    }
}

void TECCalendar::mouseDoubleClickEvent(QMouseEvent* event) {
    try {
        if (event->button() == Qt::LeftButton && OnResultClick) OnResultClick(this, mrOk);
    } catch (...) {
    }
}

void TECCalendar::keyPressEvent(QKeyEvent* event) {
    try {
        // The keypad flag is masked out of mods so that keypad keys still count as unmodified; it
        // is kept apart because plus and minus step a day only from the keypad.
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool keypad = event->modifiers() & Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (OnResultClick) OnResultClick(this, mrOk);
                return;
            case Qt::Key_Escape:
                if (OnResultClick) OnResultClick(this, mrCancel);
                return;
            case Qt::Key_Left:
                SetCalendarDate(FDate.addDays(-1));
                return;
            case Qt::Key_Right:
                SetCalendarDate(FDate.addDays(1));
                return;
            case Qt::Key_Minus:
                if (keypad) {
                    SetCalendarDate(FDate.addDays(-1));
                    return;
                }
                break;
            case Qt::Key_Plus:
                if (keypad) {
                    SetCalendarDate(FDate.addDays(1));
                    return;
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // A week up or down, when that cell shows a day.
                const int row = FRow + (event->key() == Qt::Key_Up ? -1 : 1);
                // The move stays within the month: SelectCell refuses the names row and blank
                // cells, so Up from the 3rd does nothing. Left and Right do cross into the next or
                // previous month.
                if (SelectCell(FCol, row)) SetDay(CellDay(FCol, FRow));
                return;
            }
            default:
                break;
            }
        }
        // T with or without Shift goes to today; Ctrl and Alt combinations are left for others.
        if (event->text().compare("t", Qt::CaseInsensitive) == 0 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            SetCalendarDate(QDate::currentDate());
            return;
        }
        // An ignored key event goes on to the parent widget, so keys not used here are not
        // swallowed.
        event->ignore();
    } catch (...) {
    }
}

// --- popup's calendar -----------------------------------------------------------

TECLocCalendar::TECLocCalendar(QWidget* parent) : TECCalendar(parent) {
    FPopupLook = true;
    // Replaces the strong focus policy set by the base constructor, so a click does not take the
    // keyboard focus. Keys arrive through TECPopupCalendar::PopupKey instead.
    setFocusPolicy(Qt::NoFocus);
    SetUseCurrentDate(false);
}

// A single click accepts: the press has already chosen the date in mousePressEvent, and the
// release reports it. The cell under the release is only checked for a day, so releasing on a
// name, a blank cell or outside the grid keeps the popup's choice pending.
void TECLocCalendar::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
        int col = 0, row = 0;
        if (CellAt(event->position().toPoint(), col, row) && CellDay(col, row) > 0 && OnResultClick)
            OnResultClick(this, mrOk);
    } catch (...) {
    }
}

// --- popup ----------------------------------------------------------------------

TECPopupCalendar::TECPopupCalendar(QWidget* ownerControl) : TECPopupWindow(ownerControl) {
    resize(187, 124);
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    auto* client = new QWidget(this);
    // One pixel is left free on each side of the popup. The client is 185 x 122, and below the 18
    // pixel strip the calendar gets 185 x 104, giving cells of 26 x 14.
    client->setGeometry(1, 1, width() - 2, height() - 2);
    auto* top = new QWidget(client);
    top->setGeometry(0, 0, client->width(), 18);
    const int pw = top->width();
    struct TButton {
        const char* name;
        int x;
        bool right, twice;
        const char* hint;
    } buttons[] = {{"SBPrevYear", -1, false, true, "Preview year"},
                   {"SBPrevMonth", 12, false, false, "Preview month"},
                   {"SBNextMonth", pw - 26, true, false, "Next month"},
                   {"SBNextYear", pw - 13, true, true, "Next year"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(new QToolButton(top), buttons[i].name);
        b->setGeometry(buttons[i].x, -1, 14, 14);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(QIcon(QPixmap::fromImage(ArrowGlyph(buttons[i].right, buttons[i].twice))));
        b->setIconSize(QSize(8, 6));
        b->setToolTip(buttons[i].hint);
        FButtons[i] = b;
    }
    FTitle = Named(new QLabel(top), "LTitle");
    FTitle->setGeometry(29, 1, pw - 58, 14);
    FTitle->setAlignment(Qt::AlignCenter);
    // QLabel has no double-click signal, so eventFilter watches the title for one and jumps to
    // today.
    FTitle->installEventFilter(this);
    FCalendar = new TECLocCalendar(client);
    FCalendar->setGeometry(0, 18, client->width(), client->height() - 18);
    FCalendar->setFont(dialogFont);
    QObject::connect(FButtons[0], &QToolButton::clicked, this, [this] { FCalendar->PrevYear(); });
    QObject::connect(FButtons[1], &QToolButton::clicked, this, [this] { FCalendar->PrevMonth(); });
    QObject::connect(FButtons[2], &QToolButton::clicked, this, [this] { FCalendar->NextMonth(); });
    QObject::connect(FButtons[3], &QToolButton::clicked, this, [this] { FCalendar->NextYear(); });
    FCalendar->OnChange = [this] { UpdateTitle(); };
    // The calendar took its date in its constructor, before OnChange was connected, so the first
    // title has to be set by hand.
    UpdateTitle();
}

void TECPopupCalendar::UpdateTitle() {
    FTitle->setText(QLocale().toString(FCalendar->CalendarDate(), "MMMM, yyyy"));
}

QVariant TECPopupCalendar::GetValue() const { return FCalendar->CalendarDate(); }

// Accepts a date, a date with time (the time is dropped) or text in the locale's form. Anything
// that yields no valid date, including null, shows today.
void TECPopupCalendar::SetValue(const QVariant& value) {
    QDate date;
    if (value.typeId() == QMetaType::QDate) date = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime) date = value.toDateTime().date();
    else if (value.isValid() && !value.isNull()) date = ReadPickerDate(value.toString(), QLocale());
    if (!date.isValid()) date = QDate::currentDate();
    FCalendar->SetCalendarDate(date);
    UpdateTitle();
}

// Uses the same handler as Enter, Esc and a click on a day, so every way of closing reaches the
// picker alike. Without a handler nothing happens.
void TECPopupCalendar::ResultClick(bool accept) {
    if (FCalendar->OnResultClick) FCalendar->OnResultClick(this, accept ? mrOk : mrCancel);
}

void TECPopupCalendar::SetToday() { FCalendar->SetCalendarDate(QDate::currentDate()); }

// Page Up and Page Down step months, or years with Ctrl; the calendar's own key handler does not
// know them. Other keys are sent on to it directly, as it cannot hold the focus.
void TECPopupCalendar::PopupKey(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        ctrl ? FCalendar->PrevYear() : FCalendar->PrevMonth();
        return;
    case Qt::Key_PageDown:
        ctrl ? FCalendar->NextYear() : FCalendar->NextMonth();
        return;
    default:
        QApplication::sendEvent(FCalendar, event);
    }
}

bool TECPopupCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FTitle && event->type() == QEvent::MouseButtonDblClick) {
        SetToday();
        return true;
    }
    return TECPopupWindow::eventFilter(watched, event);
}

// --- picker ---------------------------------------------------------------------

QString DateEditMask(const QString& dateFormat) {
    static const QString meta = "AaNnXx90Dd#HhBb><![]{}\\";
    QString mask;
    for (QChar c : dateFormat) {
        const QChar l = c.toLower();
        if (l == 'd' || l == 'm') mask += '0';
        else if (l == 'y' || l == 'h') mask += '9';
        else {
            if (meta.contains(c)) mask += '\\';
            mask += c;
        }
    }
    return mask + "; ";
}

TECOverCalendar::TECOverCalendar(QWidget* owner) : TECOverEditor(owner) {
    ValidChars = "0123456789";
    EditMask = DateEditMask(PickerDateFormat(QLocale()));
}

QImage TECOverCalendar::GetGlyph() {
    if (FGlyph.isNull()) FGlyph = CalendarGlyph();
    return FGlyph;
}

QString TECOverCalendar::GetText() {
    if (!Popup()) return QString();
    return QLocale().toString(Popup()->GetValue().toDate(), PickerDateFormat(QLocale()));
}

// Unreadable text leaves the popup's date as it is, whereas SetValue given such text directly
// would fall back to today.
void TECOverCalendar::SetText(const QString& text) {
    const QDate date = ReadPickerDate(text, QLocale());
    if (date.isValid() && Popup()) Popup()->SetValue(date);
}

std::unique_ptr<TECPopupWindow> TECOverCalendar::MakePopup() {
    auto popup = std::make_unique<TECPopupCalendar>(Owner());
    QPalette p = popup->Calendar()->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    popup->Calendar()->setPalette(p);
    return popup;
}

void TECOverCalendar::WirePopup() {
    // The cast relies on MakePopup creating a TECPopupCalendar; a change of type there must be
    // matched here. FOnResult is looked up at the time of the call, so a handler assigned later is
    // still used.
    auto* popup = static_cast<TECPopupCalendar*>(Popup());
    popup->Calendar()->OnResultClick = [this](QObject* sender, int result) {
        if (FOnResult) FOnResult(sender, result);
    };
}

} // namespace qv
