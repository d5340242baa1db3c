// The new part dialog ("Part properties" of "Add part"): a part set up from
// a catalog instrument or by hand in a preview score, copied into the
// document's piece on OK.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class TECCharButton;
class TFChooseInstrument;
class TQVDocumentHost;
class TQVInstrumentDescription;
class TQVPart;
class TQVPartsTreePanel;
class TQVScore;
class TQVWindow;

class TFNewPart : public QDialog {
public:
    // Document: the active document's score (its scale taken); may be nil.
    TFNewPart(TQVDocumentHost& host, TQVScore* document, QWidget* parent = nullptr);
    ~TFNewPart() override;

    // The command's presets: the first free channel, "Add part names".
    void SetChannel(int channel);
    void SetPartNames(bool on);
    // The preview part copied over Part, then its name, channel, voice
    // channels and transposition.
    void ApplyToPart(TQVPart& part);

    TQVScore& Preview();
    TQVWindow& PreviewWindow();
    // Part 0 of the preview's piece 0: the part being set up.
    TQVPart& PreviewPart();

    // The instrument popup under "Instrument" (it frees itself on close).
    TFChooseInstrument* OpenInstrumentChooser();
    // Part 0 rebuilt from a catalog instrument, as a click in the popup does.
    void SelectInstrument(const TQVInstrumentDescription& instrument);
    // "Timbre": the timbre chooser with the remembered timbre.
    void ChooseTimbre();
    // The brace chooser's pick (255 none) and a click on the brace face.
    void PickAccolade(int code);
    void AccoladeFaceClick();
    // The brace code the face shows (the part's last brace; 255 none).
    int ShownAccolade();
    // The part-name labels of the preview follow the part and the box.
    void UpdatePartNames();

    QLineEdit* EOrchestral = nullptr;
    QToolButton* SBOrchestral = nullptr;
    QLineEdit* EName = nullptr;
    QLineEdit* EBrief = nullptr;
    QLineEdit* EInstrument = nullptr;
    QToolButton* SBInstrument = nullptr;
    QComboBox* CBTransport = nullptr;
    QComboBox* CBChannel = nullptr;
    TECCharButton* CBAccolade = nullptr; // the face, its drop part the chooser
    QCheckBox* CBPartNames = nullptr;
    TQVPartsTreePanel* Panel = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // The timbre last chosen with "Timbre" (0 when the dialog opens).
    uint8_t RememberedTimbre() const { return FTimbre; }
    // The instrument-name language ("InstrumentLanguage"\"Language").
    const std::string& Language() const { return FLanguage; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void BuildPreview(TQVScore* document);
    void FillTransports();
    void NameChanged();
    void BriefChanged();
    void TransportChanged();
    void OpenAccoladeChooser();
    void Relayout();
    // Runs a handler step; an error is shown, never passed on.
    void Guarded(const std::function<void()>& step);

    TQVDocumentHost& FHost;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;
    std::string FLanguage;
    uint8_t FTimbre = 0;
    int FGuard = 0;
    bool FDestroying = false;
};

} // namespace qv
