#include "playback/plugins/vstforms.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>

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
    QMessageBox box(icon == miQuestion ? QMessageBox::Question : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text));
    QMessageBox::StandardButtons standard;
    if (buttons & mbOk) standard |= QMessageBox::Ok;
    if (buttons & mbYes) standard |= QMessageBox::Yes;
    if (buttons & mbNo) standard |= QMessageBox::No;
    if (buttons & mbCancel) standard |= QMessageBox::Cancel;
    box.setStandardButtons(standard ? standard : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrNone;
    }
}

void VSTApplyFormSkin(QWidget* form, int kind) {
    if (VSTFormHooks().ApplyFormSkin) VSTFormHooks().ApplyFormSkin(form, kind);
}

int VSTExecDialog(QDialog& dialog) {
    if (VSTFormHooks().ExecDialog) return VSTFormHooks().ExecDialog(dialog);
    return dialog.exec();
}

namespace {

bool ParseBounds(const std::string& text, int values[4]) {
    char tail = 0;
    return std::sscanf(text.c_str(), " %d , %d , %d , %d %c", &values[0], &values[1], &values[2], &values[3],
                       &tail) == 4;
}

} // namespace

void RestoreVSTBounds(QWidget& form, const std::string& bounds, bool size, bool moveIntoScreen) {
    int v[4];
    if (!ParseBounds(bounds, v)) return;
    int& left = v[0];
    int& top = v[1];
    const int width = v[2], height = v[3];
    if (moveIntoScreen) {
        if (static_cast<long long>(left) + width <= 0) left = 0;
        if (static_cast<long long>(top) + height <= 0) top = 0;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->geometry().size();
        left = std::min(left, area.width() - 20);
        top = std::min(top, area.height() - 20);
    }
    left = std::max(left, -20);
    top = std::max(top, 0);
    form.move(left, top);
    if (size && width > 0 && height > 0) form.resize(width, height);
}

std::string VSTFormBounds(const QWidget& form) {
    return std::to_string(form.x()) + "," + std::to_string(form.y()) + "," + std::to_string(form.width()) + "," +
           std::to_string(form.height());
}

void WriteVSTBounds(const std::string& section, std::string& field, const QWidget& form) {
    field = VSTFormBounds(form);
    if (VSTFormSettings().OnWrite) VSTFormSettings().OnWrite(section, field);
}

std::string VSTListText(int number) {
    switch (number) {
    case 0: return "VST list";
    case 1: return "Remove the plug-in \"%s\" from the list?";
    case 2: return "Remove the selected plug-ins from the list?";
    case 5: return "The plug-in \"%s\" is used by the device \"%s\" and stays in the list.";
    default: return {};
    }
}

std::string VSTProperiesText(int number) {
    switch (number) {
    case 1: return "Please fill in: %s";
    case 2: return "VST";
    case 3: return "VST";
    case 4: return "No instrument plug-in with a MIDI input was found in \"%s\".";
    default: return {};
    }
}

std::string FormatVSTText(std::string text, std::initializer_list<std::string> arguments) {
    size_t from = 0;
    for (const std::string& argument : arguments) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    return text;
}

} // namespace qv
