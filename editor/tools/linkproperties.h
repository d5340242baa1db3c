// The link dialog: one link text of a score element, as a web address
// ("http://", "https://"), a mail address ("mailto:"), a file ("file://")
// or a place in the score ("doc://page:3", "doc://section:2,measure:5"),
// with a history of typed addresses per kind kept in the settings ("WEB",
// "MAILTO", "FILE": a count and the entries, newest first, at most 32).
#pragma once

#include "editor/tools/elementdialog.h"

#include <functional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace qv {

class TECFormLanguage;
class TQVScore;

// The most history entries kept per kind.
constexpr int LinkHistoryMax = 32;

class TFLinkProperties : public TQVElementDialog {
public:
    explicit TFLinkProperties(TQVSettingsStore* store, QWidget* parent = nullptr);

    // Shows a link; the text held is unchanged when it is the same.
    void SetLink(const std::string& text);
    // Bounds the place fields by the score's pages, sections and measures
    // (the score is only read; nil leaves the bounds).
    void SetScore(TQVScore* score);
    // The composed link after OK (a link of a scheme the dialog does not
    // know stays as it came while no kind is chosen).
    const std::string& LinkText() const { return FLinkText; }
    void BBOkClick();
    void BBBrowseClick();
    void UpdateControls();

    // The open dialog: the chosen file, empty for Cancel (Qt's dialog when
    // unset).
    std::function<std::string(QWidget* parent, const std::string& filter, const std::string& start)> ChooseFile;

    QRadioButton* RBWeb = nullptr;
    QRadioButton* RBMailto = nullptr;
    QRadioButton* RBFile = nullptr;
    QRadioButton* RBDocument = nullptr;
    QButtonGroup* Kinds = nullptr;
    QLabel* LAddress = nullptr;
    QComboBox* CBWeb = nullptr;
    QComboBox* CBMailto = nullptr;
    QComboBox* CBFile = nullptr;
    QLabel* LFile = nullptr;
    QPushButton* BBBrowse = nullptr;
    QWidget* PDocument = nullptr;
    QRadioButton* RBPage = nullptr;
    QSpinBox* UDPage = nullptr;
    QRadioButton* RBPiece = nullptr;
    QSpinBox* UDPiece = nullptr;
    QLabel* LMeasure = nullptr;
    QSpinBox* UDMeasure = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    void WriteSettings() override;

private:
    TECFormLanguage* FLanguage = nullptr;
    std::string FLinkText;
    TQVScore* FScore = nullptr;

    void ChooseKind(QRadioButton* kind);
    void SectionChanged(int section);
};

} // namespace qv
