// The drop-down pickers of the edits: a picker stands for one kind of picker
// (calendar, time, calculator). The edit asks it for its button glyph, the
// characters it accepts, its popup window and the picked value, and gives it
// two routines: a value-changed routine (the edit mirrors the text live) and
// a result routine (the edit closes the popup and takes the value).
#pragma once

#include "controls/messageblock.h"
#include "controls/pickers/popupwindow.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QLocale;

namespace qv {

// The result of a pick: mrOk or mrCancel.
using TECModalResult = TMessageBlockResult;
using TECResultEvent = std::function<void(QObject* sender, int result)>;
using TECNotifyEvent = std::function<void()>;

class TECOverEditor : public QObject {
public:
    // The owner is the edit; the popup belongs to it.
    explicit TECOverEditor(QWidget* owner);
    ~TECOverEditor() override;

    QWidget* Owner() const { return FOwner; }

    // An input mask (QLineEdit syntax) for edits that use one; empty here.
    QString EditMask;
    // The characters the edit accepts; empty accepts every one.
    QString ValidChars;

    // The button's picture, drawn once; null here.
    virtual QImage GetGlyph();
    virtual void SetOnChange(TECNotifyEvent onChange);
    virtual void SetOnResult(TECResultEvent onResult);
    // Text and value through the popup: without popup an empty text.
    virtual QString GetText();
    virtual void SetText(const QString& text);
    virtual QVariant GetValue();
    virtual void SetValue(const QVariant& value);
    virtual bool IsValidChar(QChar c) const;
    virtual bool IsValidKey(QChar c) const { return IsValidChar(c); }
    // True when either object is this picker's popup.
    virtual bool IsOwnPopup(const QObject* first, const QObject* second) const;
    // Makes the popup on first request and wires its routines; later calls
    // return the same window.
    TECPopupWindow* GetPopup();
    // The popup when it was made, else null.
    TECPopupWindow* Popup() const { return FPopup.get(); }

protected:
    TECNotifyEvent FOnChange;
    TECResultEvent FOnResult;
    QImage FGlyph;

    // Makes this kind's popup.
    virtual std::unique_ptr<TECPopupWindow> MakePopup() = 0;
    // Gives the popup's inner control the current routines.
    virtual void WirePopup() = 0;

private:
    QPointer<QWidget> FOwner;
    std::unique_ptr<TECPopupWindow> FPopup;
};

// The date and time texts of the pickers and the typed editor, from the
// locale's short date format (a two-letter year widened to four letters, so
// that a text reads back to the same date) and its long time format (without
// the time-zone name).
QString PickerDateFormat(const QLocale& locale);
QString PickerTimeFormat(const QLocale& locale);
// Reads a date or a time written in those formats (or the locale's other
// formats); an invalid value when the text is none.
QDate ReadPickerDate(const QString& text, const QLocale& locale);
QTime ReadPickerTime(const QString& text, const QLocale& locale);

// A number written in general format with a number of significant digits:
// fixed notation, or scientific ("1E300", "1.5E-7") when the exponent
// reaches the digits or the number is below 0.00001; the locale's decimal
// separator.
QString FormatGeneral(double value, int digits, const QLocale& locale);

// Colours of the controls (0x00BBGGRR) and Qt's.
QColor ControlColor(uint32_t color);

// The buttons' pictures, drawn in code: the time picker's clock, the date
// picker's calendar page showing 15, the calculator's small calculator (each
// 14 x 12 on transparent), and the calendar's navigation arrows (8 x 6: one
// arrow for a month, two for a year, pointing left or right).
QImage TimeGlyph();
QImage CalendarGlyph();
QImage CalculatorGlyph();
QImage ArrowGlyph(bool right, bool twice);

} // namespace qv
