// The name dialog ("Name"): one line of text. Callers set EName's text, run
// it modally and read the text on OK. OnAccept, when set, may refuse a name:
// the dialog then stays open.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace qv {

class TQVSettingsStore;

class TFGetName : public QDialog {
public:
    // The window's place is kept in the store's section "FGetName" (nil: not kept).
    explicit TFGetName(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFGetName() override;

    QLineEdit* EName = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

    // True accepts the name.
    std::function<bool(const std::string& name)> OnAccept;

    std::string Name() const;
    void SetName(const std::string& name);
    // "&Ok": closes with OK when OnAccept is unset or accepts.
    void BBOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQVSettingsStore* FStore;
};

} // namespace qv
