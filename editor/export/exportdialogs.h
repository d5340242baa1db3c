// The three "Export options" dialogs: the picture export's (page range, one
// file, double page, resolution, pixel format, JPEG quality), the PDF
// export's (Qt's own PDF output or an installed PDF printer, page range) and
// the MIDI export's ("Do not save muted"). Each keeps its window position and
// its options in the settings store for the next time; stored values the
// dialog cannot show (an index past a list, a page past the score, a
// resolution outside 25..1200) read as the defaults.
#pragma once

#include <QDialog>
#include <QStringList>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace qv {

class TECFormLanguage;
class TQVSettingsStore;

// "All" / "Pages from [EFrom] to [ETo]": the first page never passes the
// last one (a change of either pulls the other along).
class TECPageRangeBox {
public:
    TECPageRangeBox(QDialog* form, QWidget* parent);
    QGroupBox* RGPageRange = nullptr;
    QRadioButton* RBAll = nullptr;
    QRadioButton* RBPages = nullptr;
    QSpinBox* EFrom = nullptr;
    QLabel* LTo = nullptr;
    QSpinBox* ETo = nullptr;

    int PageRange() const;
    void SetPageRange(int index);
    // The page limit; stored pages outside 1..count read as 1.
    void SetPageCount(int count);
    // The stored choice (section `section`): the range's index (0 or 1) and
    // the pages, shown within the current limit.
    void Read(const TQVSettingsStore& store, const char* section);
    void Write(TQVSettingsStore& store, const char* section) const;

private:
    QButtonGroup* FGroup = nullptr;
    int FStoredFrom = 1, FStoredTo = 1;
    void ShowPages();
};

class TFExportSetting : public QDialog {
public:
    explicit TFExportSetting(TQVSettingsStore& store, QWidget* parent = nullptr);
    ~TFExportSetting() override;
    TFExportSetting(const TFExportSetting&) = delete;
    TFExportSetting& operator=(const TFExportSetting&) = delete;

    QCheckBox* CBDoublePage = nullptr;
    TECPageRangeBox Range;
    QCheckBox* CBOneFile = nullptr;
    QLabel* LResolution = nullptr;
    QComboBox* CBResolution = nullptr;
    QLabel* LScalePerCent = nullptr;
    QGroupBox* RGFormat = nullptr;
    QRadioButton* RB8Bit = nullptr;
    QRadioButton* RB24Bit = nullptr;
    QLabel* LQuality = nullptr;
    QSlider* TBQuality = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLExportSetting = nullptr;

    // 0 " 8 bit", 1 "24 bit".
    int GetPixelFormat() const;
    // Bit 1 (2) shows the quality, bit 0 (1) the pixel format.
    void ShowOptions(int mask);
    void SetPageCount(int count);
    int GetQuality() const;
    // The resolution typed or chosen: 300 for a text that is no number,
    // else clamped to 25..1200.
    int GetResolution() const;
    bool GetDoublePage() const;
    bool GetOneFile() const;
    int GetPageRange() const { return Range.PageRange(); }
    int GetFromPage() const;
    int GetToPage() const;
    // Shows the resolution as it will be used, stores the options, closes with OK.
    void BBOkClick();

private:
    TQVSettingsStore& FStore;
    QButtonGroup* FFormat = nullptr;
};

class TFPDFSetting : public QDialog {
public:
    // `printers`: the installed printers' names in the system's order.
    TFPDFSetting(TQVSettingsStore& store, const QStringList& printers, QWidget* parent = nullptr);
    ~TFPDFSetting() override;
    TFPDFSetting(const TFPDFSetting&) = delete;
    TFPDFSetting& operator=(const TFPDFSetting&) = delete;

    QLabel* LPrinter = nullptr;
    // "PDF file" (Qt's own PDF output) first, then the printers whose names hold "PDF".
    QComboBox* CBPrinter = nullptr;
    TECPageRangeBox Range;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLPDFSetting = nullptr;

    void SetPageCount(int count) { Range.SetPageCount(count); }
    int GetPageRange() const { return Range.PageRange(); }
    int GetFromPage() const;
    int GetToPage() const;
    // The chosen printer's name; empty for "PDF file".
    std::string GetPrinterName() const;
    // Without a chosen printer the first is taken; closes with OK.
    void BBOkClick();

private:
    TQVSettingsStore& FStore;
};

class TFExportMIDI : public QDialog {
public:
    explicit TFExportMIDI(TQVSettingsStore& store, QWidget* parent = nullptr);
    ~TFExportMIDI() override;
    TFExportMIDI(const TFExportMIDI&) = delete;
    TFExportMIDI& operator=(const TFExportMIDI&) = delete;

    QCheckBox* CBMute = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLExportMIDI = nullptr;

private:
    TQVSettingsStore& FStore;
};

} // namespace qv
