/*
 * Routes the plug-in windows' requests to the hooks the program has set, with plain Qt dialogs as
 * fallback for message boxes and modal runs. Hooks and stored rectangles are single static objects
 * handed out by reference, and a hook is looked up at each call, so one set later takes effect
 * from then on.
 */
#include "playback/plugins/vstforms.h"

#include "controls/language/language.h"

#include <QDialog>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>

namespace qv {

TQVVSTFormHooks& VSTFormHooks() {
    static TQVVSTFormHooks hooks;
    return hooks;
}

TQVVSTFormSettings& VSTFormSettings() {
    static TQVVSTFormSettings settings;
    return settings;
}

int VSTMessageBox(const std::string& caption, const std::string& text, int icon, int buttons) {
    if (VSTFormHooks().MessageBox) return VSTFormHooks().MessageBox(caption, text, icon, buttons);
    // Any icon other than miQuestion shows the warning picture.
    QMessageBox box(icon == miQuestion ? QMessageBox::Question : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text));
    QMessageBox::StandardButtons standard;
    if (buttons & mbOk) standard |= QMessageBox::Ok;
    if (buttons & mbYes) standard |= QMessageBox::Yes;
    if (buttons & mbNo) standard |= QMessageBox::No;
    if (buttons & mbCancel) standard |= QMessageBox::Cancel;
    // Flags that name none of the four buttons would leave the set empty, so OK is used.
    box.setStandardButtons(standard ? standard : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrNone;
    }
}

// Without a hook the form keeps its look.
void VSTApplyFormSkin(QWidget* form, int kind) {
    if (VSTFormHooks().ApplyFormSkin) VSTFormHooks().ApplyFormSkin(form, kind);
}

int VSTExecDialog(QDialog& dialog) {
    if (VSTFormHooks().ExecDialog) return VSTFormHooks().ExecDialog(dialog);
    return dialog.exec();
}

void WriteVSTBounds(const std::string& section, std::string& field, const QWidget& form) {
    // The field is updated before OnWrite runs, so a callback reading the settings sees the new
    // rectangle.
    field = WindowBounds(form);
    if (VSTFormSettings().OnWrite) VSTFormSettings().OnWrite(section, field);
}

std::string VSTListText(int number) { return LanguageString("FVSTList", number); }

std::string VSTProperiesText(int number) { return LanguageString("FVSTProperies", number); }

} // namespace qv
