// Times the package contents refresh on a real main window (offscreen): 10,000 entries, half of
// them existing files, and a scan plus refresh of 100 compiled maps. Prints the times; built and
// run by bench/refresh.sh, not part of the test suite.
#include "support/fakedialogs.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/formupdate.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/packagegrid.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tolvex;

namespace {

struct Window {
    explicit Window(const QString& mapDir) {
        writeFile(programDir.filePath(QStringLiteral("tolvex.ini")),
                  QStringLiteral(
                      "[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\nDefaultMapDir=%3\r\n")
                      .arg(install.path(), programDir.path(), mapDir)
                      .toLocal8Bit());
        MainFormServices services;
        services.dialogs = &dialogs;
        form = std::make_unique<TMainForm>(services, programDir.path());
        form->resize(640, 480);
        form->show();
        QApplication::processEvents();
    }
    QTemporaryDir programDir;
    QTemporaryDir install;
    FakeUserDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> std::vector<double> timeRuns(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    return times;
}

double benchRefresh(int entries) {
    Window w{QString()};
    // Spread over 100 folders, as textures are; every other entry exists, some in other letter
    // case.
    for (int i = 0; i < entries; ++i) {
        const QString entry =
            QStringLiteral("/baseq2/textures/set%1/Wall_%2.wal").arg(i % 100).arg(i);
        w.form->session().customList().add(entry);
        if (i % 2 == 0) {
            const QString onDisk = i % 4 == 0 ? entry : entry.toLower();
            writeFile(w.install.path() + onDisk, QByteArray("x"));
        }
    }
    const std::vector<double> times = timeRuns(7, [&] { w.form->RefreshPackageView(); });
    int yes = 0;
    for (int r = 1; r < gridModel(w.form)->gridRowCount(); ++r)
        yes += gridModel(w.form)->cell(r, 3) == QLatin1String("Yes");
    std::printf(
        "refresh of %d entries (%d existing): median %.1f ms, best %.1f ms, worst %.1f ms\n",
        entries, yes, median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()));
    return median(times);
}

void benchScanAndRefresh(int maps) {
    QStringList fixtures;
    QDirIterator it(sharedFixture(QStringLiteral("q2")), {QStringLiteral("*.bsp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        fixtures << it.next();
    fixtures.sort();
    if (fixtures.isEmpty()) {
        std::printf("scan plus refresh: no fixture maps found, skipped\n");
        return;
    }
    QTemporaryDir mapDir;
    QStringList names;
    for (int i = 0; i < maps; ++i) {
        const QString name = QStringLiteral("map%1.bsp").arg(i, 3, 10, QChar(u'0'));
        QFile::copy(fixtures[i % fixtures.size()], mapDir.filePath(name));
        names << name;
    }
    Window w(mapDir.path());
    for (const QString& name : names)
        w.form->session().addMapName(name);
    mapListPanel(w.form)->showMapList();
    const std::vector<double> times = timeRuns(3, [&] {
        w.form->ScanMapList();
        w.form->RefreshPackageView();
    });
    std::printf("scan plus refresh of %d maps (%d fixtures, %d entries): median %.1f ms\n", maps,
                int(fixtures.size()), w.form->session().customList().size(), median(times));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about window features it lacks would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    constexpr double kTargetMs = 300;
    const double refresh = benchRefresh(10000);
    std::printf("target: under %.0f ms: %s\n", kTargetMs, refresh < kTargetMs ? "met" : "MISSED");
    benchScanAndRefresh(100);
    return 0;
}
