// The new part dialog ("Part properties" of "Add part"): a part set up from
// a catalog instrument or by hand in a preview score, copied into the
// document's piece on OK.
#pragma once

#include <QDialog>

#include <memory>

namespace qv {

class TQVDocumentHost;
class TQVPart;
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

private:
    TQVDocumentHost& FHost;
    std::unique_ptr<TQVScore> FPreview;
    TQVWindow* FWindow = nullptr;
};

} // namespace qv
