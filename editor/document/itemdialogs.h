// The item property dialogs of the document form as plain modal dialogs:
// each shows the controls its values name (found by object name) with OK
// and Cancel. The Make functions build a dialog from values, the Read
// functions take the values back; TQVEntryDialogs' item dialogs run them.
#pragma once

#include "editor/document/entrydialogs.h"

#include <QDialog>

#include <initializer_list>
#include <memory>

class QBoxLayout;
class QFormLayout;

namespace qv {

class TQVItemDialog : public QDialog {
public:
    TQVItemDialog(const char* name, const QString& caption);

    // Controls in rows, each named and, but for check boxes, labelled.
    void AddCheck(const char* name, const QString& caption, bool checked, bool visible = true);
    void AddUpDown(const char* name, const QString& caption, int minimum, int maximum, int value);
    void AddEdit(const char* name, const QString& caption, const QString& text, bool visible = true);
    void AddRadioGroup(const char* name, const QString& caption, std::initializer_list<const char*> items,
                       int index);
    void AddList(const char* name, const QString& caption, std::initializer_list<const char*> items, int index);
    // The multi-line text, shown in its font (style bits: 1 bold, 2
    // italic, 4 underline, 8 strike-out) and colour (0x00BBGGRR).
    void AddMemo(const char* name, const TQVWideStringList& lines, const std::string& fontName, int size,
                 uint8_t style, uint32_t color);
    // A control of the dialog's own making, in a row of its own.
    void AddRow(QWidget* widget);
    // The OK and Cancel buttons under the controls.
    void Finish();

    bool Checked(const char* name) const;
    int Value(const char* name) const;
    std::string Text(const char* name) const;
    // The index of the radio button down (-1: none), of the list's row.
    int RadioIndex(const char* name) const;
    int ListIndex(const char* name) const;
    TQVWideStringList MemoLines(const char* name) const;

private:
    QFormLayout* FForm;
    QBoxLayout* FLayout;
};

std::unique_ptr<TQVItemDialog> MakeClefDialog(const TQVClefValues& values);
TQVClefValues ReadClefDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeKeyDialog(const TQVKeyValues& values);
TQVKeyValues ReadKeyDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeRepeatDialog(const TQVRepeatValues& values);
TQVRepeatValues ReadRepeatDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeVoltaDialog(const TQVVoltaValues& values);
TQVVoltaValues ReadVoltaDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeAccoladeDialog(const TQVAccoladeValues& values);
TQVAccoladeValues ReadAccoladeDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakePageNumberDialog(const TQVPageNumberValues& values);
TQVPageNumberValues ReadPageNumberDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeTempoDialog(const TQVTempoAnswer& values);
TQVTempoAnswer ReadTempoDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeTupletDialog(const TQVTupletValues& values);
TQVTupletValues ReadTupletDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeGraceDialog(const TQVGraceValues& values);
TQVGraceValues ReadGraceDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeBarreDialog(const TQVBarreValues& values);
TQVBarreValues ReadBarreDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeHarmonicDialog(const TQVHarmonicValues& values);
TQVHarmonicValues ReadHarmonicDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeLinkDialog(const TQVLinkValues& values);
TQVLinkValues ReadLinkDialog(const TQVItemDialog& dialog);
std::unique_ptr<TQVItemDialog> MakeTextDialog(const TQVTextValues& values);
TQVTextValues ReadTextDialog(const TQVItemDialog& dialog, const TQVTextValues& shown);
std::unique_ptr<TQVItemDialog> MakeImageDialog(const TQVImageValues& values);
TQVImageValues ReadImageDialog(const TQVItemDialog& dialog, const TQVImageValues& shown);

} // namespace qv
