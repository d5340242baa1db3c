/*
 * Gives the device dialogs a replaceable set of functions for messages, help, file choice and
 * browsing, and turns window rectangles into text and back. The function set and the settings are
 * each one static object, built at first use and handed out by reference, so a replacement reaches
 * later callers. ExecDialog looks up its function at every call. RestoreBounds reads what
 * WindowBounds writes, but checks it fully before touching the window.
 */
#include "playback/dialogs/dialogservices.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"

#include "playback/plugins/vstpick.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

TQVDialogServices MakeDefaultServices() {
    TQVDialogServices services;
    services.Ask = [](QWidget* parent, const std::string& caption, const std::string& text) {
        return QMessageBox::question(parent, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    services.Warn = [](QWidget* parent, const std::string& caption, const std::string& text) {
        QMessageBox::warning(parent, Q(caption), Q(text), QMessageBox::Ok);
    };
    services.ShowHelpTopic = [](const std::string& topic) { ShowHelpTopic(topic); };
    services.ApplyFormSkin = [](QWidget* form, int kind) { ApplyFormSkin(form, kind); };
    services.Exec = [](QDialog& dialog) { return dialog.exec(); };
    services.ChooseSoundFont = [](QWidget* parent, const std::string& current) -> std::string {
        // Several files may be chosen; the first one counts.
        const QStringList files = QFileDialog::getOpenFileNames(
            parent, QString(), Q(current), QStringLiteral("Sound fonts (*.sf2 *.sf3);;All files (*)"));
        return files.isEmpty() ? std::string() : files.first().toStdString();
    };
    services.SelectPlugIn = [](QWidget* parent, TQVVSTDescription* current) {
        return SelectVSTEntry(parent, current);
    };
    services.OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return services;
}

} // namespace

TQVDialogServices& DialogServices() {
    static TQVDialogServices services = MakeDefaultServices();
    return services;
}

TQVDeviceDialogSettings& DeviceDialogSettings() {
    static TQVDeviceDialogSettings settings;
    return settings;
}

// On a 1024 by 768 screen "-500,30,400,300" ends at -100, wholly off the left side, so left
// becomes 0. "-100,30,400,300" still shows and is only limited to -20, and "2000,900,400,300"
// lands at 1004,748.
void RestoreBounds(QWidget& window, const std::string& value, bool withSize, bool moveIntoScreen) {
    int numbers[4] = {};
    const char* at = value.data();
    const char* const end = value.data() + value.size();
    for (int i = 0; i < 4; ++i) {
        // Every number after the first needs a comma directly before it. from_chars skips no
        // blanks, so "10, 20,300,200" is refused, as is a number too large for int.
        if (i > 0 && (at == end || *at++ != ',')) return;
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc()) return;
        at = next;
    }
    if (at != end) return;
    int left = numbers[0], top = numbers[1];
    // A size that is not positive falls back to the window's present one, which the off-screen
    // tests below still need.
    const int width = numbers[2] > 0 ? numbers[2] : window.width();
    const int height = numbers[3] > 0 ? numbers[3] : window.height();
    QSize screen(1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry().size();
    if (withSize && numbers[2] > 0 && numbers[3] > 0) window.resize(width, height);
    // Overflow-safe: the stored numbers may be anything.
    if (moveIntoScreen && static_cast<long long>(left) + width <= 0) left = 0;
    if (moveIntoScreen && static_cast<long long>(top) + height <= 0) top = 0;
    // The inner max keeps the upper bound from falling below the lower one on a tiny screen, as
    // std::clamp requires.
    left = std::clamp(left, -20, std::max(-20, screen.width() - 20));
    top = std::clamp(top, 0, std::max(0, screen.height() - 20));
    window.move(left, top);
}

std::string WindowBounds(const QWidget& window) {
    // pos() counts the window frame as move() does, while width() and height() leave it out as
    // resize() does, so the stored rectangle does not drift from one session to the next.
    const QPoint at = window.pos();
    return std::to_string(at.x()) + "," + std::to_string(at.y()) + "," + std::to_string(window.width()) + "," +
           std::to_string(window.height());
}

std::string DeviceListText(int number) { return LanguageString("FDeviceList", number); }

std::string SoundFontsAddress() { return DeviceListText(dlFontsAddress); }

std::string ChooseDeviceText(int number) { return LanguageString("FChooseDevice", number); }

int ExecDialog(QDialog& dialog) {
    const TQVDialogServices& services = DialogServices();
    return services.Exec ? services.Exec(dialog) : dialog.exec();
}

} // namespace qv
