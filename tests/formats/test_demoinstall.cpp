// The demo install: its maps read back as intended, its pictures and sounds are whole files of
// their kinds, the scan finds every custom file there, and a folder that is not a demo is left
// alone.
#include "core/gameinstall.h"
#include "formats/bspreader.h"
#include "formats/demoinstall.h"
#include "formats/palette.h"
#include "formats/pcximage.h"
#include "formats/tgaimage.h"
#include "formats/walimage.h"
#include "support/desktoptest.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace tolvex;

namespace {
QStringList sortedCaseless(QStringList list) {
    list.sort(Qt::CaseInsensitive);
    return list;
}

quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
} // namespace

class TestDemoInstall : public QObject {
    Q_OBJECT
private slots:
    // The maps we write follow the compiled-map layout closely enough for our own reader.
    void mapsReadBackAsIntended() {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(writeDemoInstall(dir.path(), &error), qPrintable(error));
        QVERIFY(looksLikeGameInstall(dir.path()));
        QCOMPARE(demoMaps().size(), 2);
        for (const DemoMap& map : demoMaps()) {
            MapFindings findings;
            RecordingSink sink;
            ReadBspMap(dir.filePath("baseq2/maps/" + map.baseName + ".bsp"), findings, sink);
            QCOMPARE(sink.lines(), QStringList{});
            QCOMPARE(findings.sky, map.sky);
            QStringList textures;
            for (const QString& texture : map.textures)
                textures << texture + ".wal";
            QCOMPARE(findings.textures.toStringList(), sortedCaseless(textures));
            QCOMPARE(findings.sounds.toStringList(), sortedCaseless(map.sounds));
        }
    }

    // Every custom file is a whole picture or sound of its kind, as the preview will read it.
    void customFilesAreWholeFiles() {
        QTemporaryDir dir;
        QVERIFY(writeDemoInstall(dir.path(), nullptr));
        const std::optional<Palette> palette =
            paletteFromText(readFile(sourceDataFile("palette.txt")));
        QVERIFY(palette);
        const QStringList files = demoCustomFiles();
        QCOMPARE(files.filter(".tga").size(), 6);
        QCOMPARE(files.filter(".pcx").size(), 6);
        QVERIFY(files.filter(".wal").size() >= 2);
        QVERIFY(files.filter(".wav").size() >= 2);
        for (const QString& file : files) {
            const QByteArray bytes = readFile(dir.filePath(file));
            QVERIFY2(!bytes.isEmpty(), qPrintable(file));
            if (file.endsWith(".tga"))
                QVERIFY2(!decodeTga(bytes).isNull(), qPrintable(file));
            else if (file.endsWith(".pcx"))
                QVERIFY2(!decodePcx(bytes).isNull(), qPrintable(file));
            else if (file.endsWith(".wal")) {
                const RgbaImage image = decodeWal(bytes, *palette);
                QVERIFY2(!image.isNull(), qPrintable(file));
                // The four mip levels, each half the size of the one before, end the file.
                const quint32 side = le32(bytes, 32);
                QCOMPARE(le32(bytes, 52) + (side / 8) * (side / 8), quint32(bytes.size()));
            } else {
                QVERIFY2(file.endsWith(".wav"), qPrintable(file));
                QCOMPARE(bytes.left(4), QByteArray("RIFF"));
                QCOMPARE(le32(bytes, 4), quint32(bytes.size() - 8));
                QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
                QCOMPARE(le16(bytes, 20), quint16(1)); // PCM
                QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
                const quint32 dataSize = le32(bytes, 40);
                QVERIFY(dataSize > 0 && 44 + dataSize + (dataSize % 2) == quint32(bytes.size()));
            }
        }
    }

    // The whole flow on the command line: write the demo, scan its maps against the shipped stock
    // lists; every custom file is listed and exists, the stock names stay out.
    void scanFindsEveryCustomFile() {
        QTemporaryDir work;
        const ProgramRun demo = runProgram(builtCli(), {"demo", "demo"}, work.path());
        QCOMPARE(demo.err, QStringList{});
        QCOMPARE(demo.status, 0);
        const QString install = work.filePath("demo");
        const ProgramRun scan = runProgram(
            builtCli(),
            {"scan", "--install", install, "--maps", install + "/baseq2/maps", "--stock",
             sourceDataDir(), "--exists", "--with-txt", "demo_yard.bsp", "demo_tower.bsp"},
            work.path());
        QCOMPARE(scan.err, QStringList{});
        QCOMPARE(scan.status, 0);
        QStringList expected;
        for (const QString& file : demoCustomFiles())
            expected << "/" + file;
        for (const DemoMap& map : demoMaps())
            expected << "/baseq2/maps/" + map.baseName + ".bsp"
                     << "/baseq2/txt/" + map.baseName + ".txt";
        QStringList entries;
        for (const QString& line :
             QString::fromLocal8Bit(scan.out).split('\n', Qt::SkipEmptyParts)) {
            const QStringList columns = line.split('\t');
            QCOMPARE(columns.size(), 3);
            QVERIFY2(columns.at(1) == "Yes", qPrintable(line));
            entries << columns.at(0);
        }
        QCOMPARE(sortedCaseless(entries), sortedCaseless(expected));
        // The stock names the maps use are in the shipped lists, so they are not packed.
        QCOMPARE(entries.filter("e1u1/").size(), 0);
        QCOMPARE(entries.filter("world/").size(), 0);
        QCOMPARE(entries.filter("space1").size(), 0);
    }

    // Writing again over a demo is fine; a folder that holds anything else, or a file in the
    // place of the folder, is refused and left as it was.
    void leavesOtherFoldersAlone() {
        QTemporaryDir dir;
        QVERIFY(writeDemoInstall(dir.filePath("demo"), nullptr));
        QVERIFY(writeDemoInstall(dir.filePath("demo"), nullptr));

        writeFile(dir.filePath("game/quake2.exe"), "MZ the real game");
        QString error;
        QVERIFY(!writeDemoInstall(dir.filePath("game"), &error));
        QCOMPARE(error, QDir::toNativeSeparators(dir.filePath("game")) +
                            " is not empty and holds no Tolvex demo: choose a new or empty folder");
        QCOMPARE(readFile(dir.filePath("game/quake2.exe")), QByteArray("MZ the real game"));
        QVERIFY(!QFileInfo::exists(dir.filePath("game/baseq2")));

        writeFile(dir.filePath("afile"), "x");
        const ProgramRun run = runProgram(builtCli(), {"demo", "afile"}, dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QStringList{"Error: afile is not a folder"});
        QCOMPARE(runProgram(builtCli(), {"demo"}, dir.path()).status, 2);
        QCOMPARE(runProgram(builtCli(), {"demo", "a", "b"}, dir.path()).status, 2);

        // A part of a path that is a file: the folder cannot be made.
        QVERIFY(!writeDemoInstall(dir.filePath("afile/demo"), &error));
        QVERIFY(error.startsWith("Cannot create folder"));
    }
};

QTEST_GUILESS_MAIN(TestDemoInstall)
#include "test_demoinstall.moc"
