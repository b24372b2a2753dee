// The Debian package: `cpack -G DEB` builds it into a scratch folder; it depends on the Debian
// packages of every library the programs link and of the plugins Qt loads; unpacked into a
// scratch root with `dpkg -x`, its tolvex-cli runs from there and finds its own data.
#include "support/desktoptest.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The package names of a Depends field, versions and alternatives aside.
QStringList dependencyNames(const QString& depends) {
    QStringList names;
    for (const QString& item : depends.split(u',', Qt::SkipEmptyParts))
        for (const QString& alternative : item.split(u'|'))
            names << alternative.trimmed().section(u' ', 0, 0).section(u'(', 0, 0);
    return names;
}
} // namespace

class TestDeb : public QObject {
    Q_OBJECT
private slots:
    void packageInstallsAndRuns() {
#ifdef Q_OS_WIN
        QSKIP("the Debian package is Linux's; scripts/test-windows.sh checks the Windows release");
#endif
        const QString dpkg = QStandardPaths::findExecutable(QStringLiteral("dpkg"));
        const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
        if (dpkg.isEmpty() || dpkgDeb.isEmpty() || dpkgQuery.isEmpty())
            QSKIP("dpkg is needed to build and unpack the package");

        QTemporaryDir out, root;
        const ProgramRun pack = runProgram(
            QStringLiteral(TOLVEX_CPACK_COMMAND),
            {"-G", "DEB", "--config", TOLVEX_BINARY_DIR "/CPackConfig.cmake", "-B", out.path()},
            out.path(), QProcessEnvironment::systemEnvironment(), 280000);
        QVERIFY2(pack.status == 0, pack.out.constData());
        const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out.filePath(debs.first());

        const ProgramRun fields =
            runProgram(dpkgDeb, {"-f", deb, "Package", "Depends"}, out.path());
        QCOMPARE(fields.status, 0);
        const QString control = QString::fromUtf8(fields.out);
        QVERIFY(control.contains(QLatin1String("Package: tolvex\n")));
        const QStringList depends = dependencyNames(
            QRegularExpression(QStringLiteral("Depends: (.*)")).match(control).captured(1));
        for (const char* needed :
             {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
              "libqt6multimedia6", "libzip4", "qt6-qpa-plugins", "qt6-image-formats-plugins"})
            QVERIFY2(depends.contains(QLatin1String(needed)), needed);
        // Every dependency is a Debian package: the ones the programs run with here.
        for (const QString& name : depends) {
            const ProgramRun status =
                runProgram(dpkgQuery, {"-W", "-f", "${Status}", name}, out.path());
            QVERIFY2(status.out.endsWith("installed"), qPrintable(name));
        }

        QCOMPARE(runProgram(dpkg, {"-x", deb, root.path()}, out.path()).status, 0);
        const QString cli = root.filePath("usr/bin/tolvex-cli");
        QVERIFY(QFileInfo(root.filePath("usr/bin/tolvex")).isExecutable());
        const ProgramRun help = runProgram(cli, {"--help"}, root.path());
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: tolvex-cli"));
        QVERIFY(help.out.contains("stock-lists") && help.out.contains("demo"));
        // The unpacked program finds its stock lists beside it, in usr/share/tolvex.
        QTemporaryDir work;
        QCOMPARE(runProgram(cli, {"demo", "demo"}, work.path()).status, 0);
        const QString demo = work.filePath("demo");
        const ProgramRun scan = runProgram(
            cli, {"scan", "--install", demo, "--maps", demo + "/baseq2/maps", "demo_tower.bsp"},
            work.path());
        QCOMPARE(scan.err, QStringList{});
        QVERIFY(scan.out.contains("/baseq2/textures/tolvex/tower_glass.wal\n"));
        QVERIFY(!scan.out.contains("e1u1/"));
    }
};

QTEST_GUILESS_MAIN(TestDeb)
#include "test_deb.moc"
