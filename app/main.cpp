// The program's entry: the instance guard, then the main window, whose creation runs the rest
// of the start-up steps.
#include "app/instancemarker.h"
#include "core/datafiles.h"
#include "core/stopsignal.h"
#include "ui/mainwindow/mainform.h"
#include "ui/soundplayer.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

using namespace tolvex;

int main(int argc, char** argv) {
    installStopSignals();
    QApplication app(argc, argv);
    // The windows set this font on themselves; as the application's font it reaches the message
    // boxes and file pickers too.
    QApplication::setFont(windowFont());
    // The application's title "Tolvex v1.0" is the main window's caption (the task bar shows
    // it) and the title of unexpected-error boxes. It is not set as Qt's display name: on X11
    // Qt would append that to every window's caption. The application name stays the
    // executable's, which the instance marker records and compares with the running process.

    // A second instance ends here, before any window shows; it never touches the first one's
    // marker.
    InstanceMarker marker;
    if (!marker.acquire()) {
        std::fputs("Tolvex is already running.\n", stderr);
        return 0;
    }

    // The program keeps nothing between runs beyond tolvex.ini. Qt's file dialogs keep their own
    // history in a per-user settings file; send it to a folder that goes with the process.
    QTemporaryDir throwawaySettings;
    if (throwawaySettings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, throwawaySettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, throwawaySettings.path());
    }

    // As the system gives it: with "\" between the parts on Windows.
    const QString programDir = QDir::toNativeSeparators(QDir::currentPath());
    const QString icon = findDataFile(programDir, QStringLiteral("tolvex.ico"));
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));

    QtUserDialogs dialogs;
    const std::unique_ptr<SoundPlayer> sound = systemSoundPlayer();
    MainFormServices services;
    services.dialogs = &dialogs;
    services.sound = sound.get();
    // SIGTERM and SIGINT end the program as closing it does: a running packing run stops as
    // Cancel stops it (its archive component asks the same flag), every open dialog and the
    // main loop end, and the instance marker goes. Set up before the main window, whose start
    // may already wait in the directory setup.
    StopSignalNotifier stopNotifier;
    QObject::connect(&stopNotifier, &StopSignalNotifier::stopRequested, &app, [] {
        // exit(), not quit(): a dialog that refuses to close must not keep the program.
        QCoreApplication::exit(0);
    });

    TMainForm form(services, programDir);
    // A stop during the start-up's dialogs ended them; the main loop would not see it.
    if (stopSignalled())
        return 0;
    form.show();
    return app.exec();
    // The marker goes when `marker` is destroyed, after the main window.
}
