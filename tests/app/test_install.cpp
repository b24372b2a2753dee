// The installed program: `cmake --install` into a scratch root puts the programs, the data files,
// the menu entry, the icon and the AppStream metadata where they belong; the desktop tools accept
// them; the installed command line finds its stock lists with no copy in its working folder.
#include "support/desktoptest.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kPrefix = QStringLiteral("/usr");
const QString kAppId = QStringLiteral("org.tolvex.Tolvex");

// The value of a key in the [Desktop Entry] group.
QString desktopValue(const QByteArray& entry, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry)).captured(1).trimmed();
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_usr; // the prefix inside the scratch root

    QString installed(const QString& relative) const { return m_usr + u'/' + relative; }

private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        QSKIP("this is the Linux install tree; scripts/test-windows.sh checks the Windows release");
#endif
        QVERIFY(m_root.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), m_root.path());
        const ProgramRun run = runProgram(QStringLiteral(TOLVEX_CMAKE_COMMAND),
                                          {"--install", TOLVEX_BINARY_DIR, "--prefix", kPrefix},
                                          m_root.path(), environment);
        QVERIFY2(run.status == 0, qPrintable(run.err.join(u'\n')));
        m_usr = m_root.path() + kPrefix;
    }

    void filesInTheirPlaces() {
        for (const QString& program :
             {QStringLiteral("bin/tolvex"), QStringLiteral("bin/tolvex-cli")}) {
            const QFileInfo info(installed(program));
            QVERIFY2(info.isFile() && info.isExecutable(), qPrintable(program));
        }
        // The data files, byte for byte as shipped, where the program looks: ../share/tolvex.
        for (const char* name :
             {"skys.txt", "sounds.txt", "textures.txt", "palette.txt", "tolvex.ico", "sfx.ico",
              "classnames/baseq2.txt", "classnames/ctf.txt", "classnames/xatrix.txt",
              "classnames/rogue.txt", "classnames/rerelease.txt", "classnames/README.md"})
            QVERIFY2(readFile(installed("share/tolvex/" + QLatin1String(name))) ==
                         readFile(sourceDataFile(name)),
                     name);
        if (QFileInfo::exists(QStringLiteral(TOLVEX_BINARY_DIR "/share/tolvex/ZipSFX.bin")))
            QVERIFY(QFileInfo(installed("share/tolvex/ZipSFX.bin")).size() > 0);

        // The menu entry starts an installed program and names the installed icon.
        const QByteArray entry = readFile(installed("share/applications/" + kAppId + ".desktop"));
        QVERIFY(!entry.isEmpty());
        const QString exec = desktopValue(entry, "Exec").section(u' ', 0, 0);
        QVERIFY2(QFileInfo(installed("bin/" + exec)).isExecutable(), qPrintable(exec));
        QCOMPARE(desktopValue(entry, "Icon"), kAppId);
        QVERIFY(
            QFileInfo(installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")).size() >
            0);
        const QByteArray metainfo =
            readFile(installed("share/metainfo/" + kAppId + ".metainfo.xml"));
        QVERIFY(metainfo.contains("<launchable type=\"desktop-id\">" + kAppId.toUtf8() +
                                  ".desktop</launchable>"));
    }

    void desktopToolsAcceptTheFiles() {
        const QString desktopValidate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (desktopValidate.isEmpty() || appstream.isEmpty())
            QSKIP("desktop-file-validate or appstreamcli is not installed (scripts/setup.sh "
                  "installs them)");
        const ProgramRun entry =
            runProgram(desktopValidate, {installed("share/applications/" + kAppId + ".desktop")},
                       m_root.path());
        QVERIFY2(entry.status == 0 && entry.out.isEmpty(), entry.out.constData());
        const ProgramRun metainfo = runProgram(
            appstream,
            {"validate", "--no-net", installed("share/metainfo/" + kAppId + ".metainfo.xml")},
            m_root.path());
        QVERIFY2(metainfo.status == 0, metainfo.out.constData());
        // The whole tree: metadata, menu entry and icon agree with each other.
        const ProgramRun tree =
            runProgram(appstream, {"validate-tree", "--no-net", m_root.path()}, m_root.path());
        QVERIFY2(tree.status == 0, tree.out.constData());
    }

    // Started from a folder without stock lists (as from a desktop menu), the installed program
    // takes them from its data directory: no warning, and stock names are not packed.
    void installedProgramFindsItsData() {
        QTemporaryDir work;
        const QString cli = installed("bin/tolvex-cli");
        QCOMPARE(runProgram(cli, {"demo", "demo"}, work.path()).status, 0);
        const QString demo = work.filePath("demo");
        const ProgramRun scan = runProgram(
            cli, {"scan", "--install", demo, "--maps", demo + "/baseq2/maps", "demo_yard.bsp"},
            work.path());
        QCOMPARE(scan.err, QStringList{});
        QCOMPARE(scan.status, 0);
        QVERIFY(scan.out.contains("/baseq2/textures/tolvex/yard_floor.wal\n"));
        QVERIFY(!scan.out.contains("e1u1/"));
        QVERIFY(!scan.out.contains("world/amb10"));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
