// Times the package contents refresh on a real main window (offscreen): 10,000 entries spread
// over 100 folders, half of them existing files (some in other letter case on disk). The peer,
// measured in the same run, lists the same folders once each, which is the least a refresh that
// answers Exists from the disk can do. Prints one line; built and run by bench/refresh.sh, not
// part of the test suite.
#include "support/fakedialogs.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/packagegrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tolvex;

namespace {

constexpr int kEntries = 10000;
constexpr int kFolders = 100;
constexpr int kRuns = 15;

// Best of the runs, in milliseconds; the machine may be busy with other work.
double bestOf(const std::function<void()>& run) {
    double best = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about window features it lacks would drown the figure.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);

    QTemporaryDir programDir;
    QTemporaryDir install;
    writeFile(programDir.filePath(QStringLiteral("tolvex.ini")),
              QStringLiteral("[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\n")
                  .arg(install.path(), programDir.path())
                  .toLocal8Bit());
    FakeUserDialogs dialogs;
    MainFormServices services;
    services.dialogs = &dialogs;
    auto form = std::make_unique<TMainForm>(services, programDir.path());
    form->resize(640, 480);
    form->show();
    QApplication::processEvents();

    PackageContents contents;
    for (int i = 0; i < kEntries; ++i) {
        const QString entry =
            QStringLiteral("/baseq2/textures/set%1/Wall_%2.wal").arg(i % kFolders).arg(i);
        contents.add(entry);
        if (i % 2 == 0) {
            const QString onDisk = i % 4 == 0 ? entry : entry.toLower();
            writeFile(install.path() + onDisk, QByteArray("x"));
        }
    }
    form->session().replaceCustomList(std::move(contents));

    const double refresh = bestOf([&] { form->RefreshPackageView(); });
    int existing = 0;
    for (int r = 1; r < gridModel(form)->gridRowCount(); ++r)
        existing += gridModel(form)->cell(r, 3) == QLatin1String("Yes");

    QStringList folders{install.path(), install.filePath(QStringLiteral("baseq2")),
                        install.filePath(QStringLiteral("baseq2/textures"))};
    for (int f = 0; f < kFolders; ++f)
        folders << install.filePath(QStringLiteral("baseq2/textures/set%1").arg(f));
    qsizetype listed = 0;
    const double listing = bestOf([&] {
        for (const QString& folder : folders)
            listed += QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    });

    std::printf("refresh %d rows: %.0f ms (%d existing; listing the %d folders once: %.1f ms)\n",
                kEntries, refresh, existing, int(folders.size()), listing);
    return existing == kEntries / 2 && listed > 0 ? 0 : 1;
}
