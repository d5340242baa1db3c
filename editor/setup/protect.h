// The password dialog of the edit lock (caption "Protect"): one masked
// field, OK and Cancel. It has no sizing border and opens centred on the
// screen; its width and height are kept in "FProtect"\"Bounds".
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TQVSettingsStore;

class TFProtect : public QDialog {
public:
    // Without a store the dialog keeps nothing.
    explicit TFProtect(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFProtect() override;

    std::string Password() const;
    void SetPassword(const std::string& text);

    QLabel* LPassword = nullptr;
    QLineEdit* EPassword = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQVSettingsStore* FStore;
};

// Runs the dialog modally, the field holding `password`; OK gives the typed
// text.
bool AskPassword(TQVSettingsStore* store, QWidget* parent, std::string& password);

} // namespace qv
