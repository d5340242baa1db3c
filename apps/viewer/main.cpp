// The score-book viewer: one window showing the book beside the program.
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"
#include "playback/devices/soundoutput.h"
#include "playback/threads/playthreads.h"
#include "viewer/viewermodule.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    // The web pane shares its drawing contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Quavertone");
    QCoreApplication::setApplicationName("QuavertonePagora");
    QGuiApplication::setApplicationDisplayName("Quavertone Pagora");

    qv::TQVViewerStart start;
    start.ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    start.SettingsFile = qv::TFViewerModule::SettingsFileName();
    start.UILanguages = QLocale::system().uiLanguages();
    qv::RegisterMusicFonts(start.ProgramFolder);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    // Scores play on their own threads; sound items into the sound output.
    qv::InstallPlaybackThreads(nullptr, &qv::SoundOutput());

    qv::TFViewerModule form(start);
    form.show();
    return application.exec();
}
