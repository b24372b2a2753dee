// The package session without a window: its list commands keep the custom list in step, loads
// and saves report what fails, and a rescan takes missing maps off the map list.
#include "core/messages.h"
#include "session/packagesession.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tolvex;

namespace {
// A session over a map folder of its own, with empty stock lists.
struct Session {
    Session() {
        session.directories().defaultMapDir = dir.filePath(QStringLiteral("maps"));
        QDir().mkpath(session.directories().defaultMapDir);
    }
    void writeMap(const QString& name) {
        writeFile(session.directories().defaultMapDir + u'/' + name, "// an empty map source\n");
    }
    QStringList custom() const { return session.customList().toStringList(); }

    QTemporaryDir dir;
    RecordingSink sink;
    PackageSession session{sink};
};

// Sees a packing run's reports: the kind of each and the whole bar's position where it moved.
class RecordingObserver : public PackObserver {
public:
    void packProgress(ProgressType type, const PackProgressUpdate& update) override {
        QString seen = QString::number(type);
        if (update.totalBar)
            seen += u':' + QString::number(*update.totalBar);
        if (update.fileCountPanel)
            seen += u'|' + *update.fileCountPanel;
        reports << seen;
        if (onReport)
            onReport(type);
    }
    QStringList reports;
    std::function<void(ProgressType)> onReport;
};
} // namespace

class TestPackageSession : public QObject {
    Q_OBJECT
private slots:
    // The picker's rule: the sorted place, letter case ignored, no second entry in any case.
    void addMapNameTakesItsSortedPlaceOnce() {
        Session s;
        QCOMPARE(s.session.addMapName(QStringLiteral("dm2.bsp")), 0);
        QCOMPARE(s.session.addMapName(QStringLiteral("Dm1.bsp")), 0);
        QCOMPARE(s.session.addMapName(QStringLiteral("DM2.BSP")), -1);
        QCOMPARE(s.session.addMapName(QString()), -1);
        QCOMPARE(s.session.mapList(), QStringList({"Dm1.bsp", "dm2.bsp"}));
    }

    // A loaded map list: trimmed, empty lines dropped, sorted with repeats kept; a file that
    // cannot be read is named and leaves the list as it was.
    void loadMapList() {
        Session s;
        const QString path = s.dir.filePath(QStringLiteral("maps.dml"));
        writeFile(path, " b.bsp\r\n\r\n\ta.map \r\nb.bsp\r\n");
        QVERIFY(s.session.loadMapList(path));
        QCOMPARE(s.session.mapList(), QStringList({"a.map", "b.bsp", "b.bsp"}));

        const QString missing = s.dir.filePath(QStringLiteral("missing.dml"));
        QVERIFY(!s.session.loadMapList(missing));
        QCOMPARE(s.sink.lines(),
                 QStringList{"Error: Cannot open file " + QDir::toNativeSeparators(missing)});
        QCOMPARE(s.session.mapList(), QStringList({"a.map", "b.bsp", "b.bsp"}));
    }

    void saveListsReportsAFolderInTheWay() {
        Session s;
        s.session.addMapName(QStringLiteral("a.bsp"));
        s.session.addRule(QStringLiteral("/baseq2/readme.txt"));
        const QString maps = s.dir.filePath(QStringLiteral("maps.dml"));
        const QString rules = s.dir.filePath(QStringLiteral("rules.dil"));
        QVERIFY(s.session.saveMapList(maps));
        QVERIFY(s.session.saveIncludeList(rules));
        QCOMPARE(readFile(maps), QByteArray("a.bsp\r\n"));
        QCOMPARE(readFile(rules), QByteArray("/baseq2/readme.txt\r\n"));
        QVERIFY(!s.session.saveMapList(s.dir.path()));
        QCOMPARE(s.sink.lines(), QStringList{"Error: Cannot create file " +
                                             QDir::toNativeSeparators(s.dir.path())});
    }

    // Each include list command changes the custom list at once: typed rules are expanded over
    // the map list, picked files go in as they are, withdrawn rules take their entries out.
    void includeCommandsKeepTheCustomListInStep() {
        Session s;
        s.session.addMapName(QStringLiteral("dm1.bsp"));
        s.session.addMapName(QStringLiteral("ctf2.map"));
        s.session.addRule(QStringLiteral("/baseq2/maps/<Map>.txt"));
        s.session.addFileRule(QStringLiteral("/baseq2/pics/<MAP>.pcx"));
        QCOMPARE(s.custom(), QStringList({"/baseq2/maps/ctf2.txt", "/baseq2/maps/dm1.txt",
                                          "/baseq2/pics/<MAP>.pcx"}));
        s.session.withdrawRules({0});
        QCOMPARE(s.session.includeList(), QStringList{"/baseq2/pics/<MAP>.pcx"});
        QCOMPARE(s.custom(), QStringList{"/baseq2/pics/<MAP>.pcx"});

        const QString path = s.dir.filePath(QStringLiteral("rules.dil"));
        writeFile(path, "  /a.txt\r\n\r\n/b/<map>.wav\r\n");
        QVERIFY(s.session.loadIncludeList(path));
        QCOMPARE(s.session.includeList(), QStringList({"/a.txt", "/b/<map>.wav"}));
        // The picked file's rule holds the placeholder, so it was withdrawn as its expansions
        // over the maps, and the file itself stays until the next scan.
        QCOMPARE(s.custom(),
                 QStringList({"/a.txt", "/b/ctf2.wav", "/b/dm1.wav", "/baseq2/pics/<MAP>.pcx"}));
    }

    // A loaded include list replaces the one before: its rules' entries leave the custom list
    // before the loaded rules are applied. A file that cannot be read leaves the list cleared.
    void loadingAnIncludeListReplacesTheRulesBefore() {
        Session s;
        s.session.addMapName(QStringLiteral("dm1.bsp"));
        s.session.addRule(QStringLiteral("/baseq2/old.txt"));
        s.session.addRule(QStringLiteral("/baseq2/old_<MAP>.cfg"));
        const QString path = s.dir.filePath(QStringLiteral("rules.dil"));
        writeFile(path, "/baseq2/new.txt\r\n");
        QVERIFY(s.session.loadIncludeList(path));
        QCOMPARE(s.session.includeList(), QStringList{"/baseq2/new.txt"});
        QCOMPARE(s.custom(), QStringList{"/baseq2/new.txt"});
        QCOMPARE(s.session.customList().reasonsOf(QStringLiteral("/baseq2/old.txt")),
                 QStringList());

        const QString missing = s.dir.filePath(QStringLiteral("missing.dil"));
        QVERIFY(!s.session.loadIncludeList(missing));
        QCOMPARE(s.sink.lines(),
                 QStringList{"Error: Cannot open file " + QDir::toNativeSeparators(missing)});
        QCOMPARE(s.session.includeList(), QStringList());
        QCOMPARE(s.custom(), QStringList());
    }

    // A rescan rebuilds the custom list; missing maps are named once, taken off the list (their
    // places are returned) and no longer expand the rules.
    void rescanTakesMissingMapsOff() {
        Session s;
        s.writeMap(QStringLiteral("b.map"));
        for (const char* map : {"a.bsp", "b.map", "c.bsp"})
            s.session.addMapName(QLatin1String(map));
        s.session.addRule(QStringLiteral("/baseq2/<MAP>.txt"));
        addToCustomList(s.session, {QStringLiteral("/stale")});
        NoProgress progress;
        QCOMPARE(s.session.rescan(progress), QList<int>({0, 2}));
        QCOMPARE(s.session.mapList(), QStringList{"b.map"});
        QCOMPARE(s.session.removedMaps(), QStringList({"a.bsp", "c.bsp"}));
        QCOMPARE(
            s.sink.lines(),
            QStringList{"Information: a.bsp c.bsp  not found and will be removed from map list."});
        QCOMPARE(s.custom(), QStringList({"/baseq2/b.txt", "/baseq2/maps/b.bsp"}));
    }

    // What the user leaves out stays in the custom list, marked and saying so, through every
    // command that changes the list and every rescan; the patterns expand over the maps as they
    // stand. Taken back, the entries are packed again.
    void exclusionsOutlastTheScansAndCommands() {
        Session s;
        s.writeMap(QStringLiteral("dm1.map"));
        s.writeMap(QStringLiteral("dm2.map"));
        s.session.addMapName(QStringLiteral("dm1.map"));
        s.session.addMapName(QStringLiteral("dm2.map"));
        s.session.addRule(QStringLiteral("/baseq2/docs/<MAP>.txt"));
        NoProgress progress;
        s.session.rescan(progress);
        s.session.leaveOut({QStringLiteral("/baseq2/maps/dm2.bsp")});
        s.session.leaveOut({QStringLiteral("/BASEQ2/maps/DM2.bsp")}); // one pattern for both
        s.session.addExclusion(QStringLiteral("/baseq2/docs/<map>.txt"));
        const QStringList leftOut{"/baseq2/docs/dm1.txt", "/baseq2/docs/dm2.txt",
                                  "/baseq2/maps/dm2.bsp"};
        QCOMPARE(s.session.exclusions(),
                 QStringList({"/baseq2/maps/dm2.bsp", "/baseq2/docs/<map>.txt"}));
        QCOMPARE(s.session.customList().leftOutEntries(), leftOut);
        QCOMPARE(s.session.customList().packedEntries(), QStringList{"/baseq2/maps/dm1.bsp"});
        QCOMPARE(s.session.customList().reasonsOf(QStringLiteral("/baseq2/maps/dm2.bsp")),
                 QStringList({"dm2.map: compiled map", "left out by choice"}));
        QCOMPARE(s.session.customList().reasonsOf(QStringLiteral("/baseq2/docs/dm1.txt")),
                 QStringList({"include rule /baseq2/docs/<MAP>.txt",
                              "left out by choice (/baseq2/docs/<map>.txt)"}));

        s.session.rescan(progress);
        QCOMPARE(s.session.customList().leftOutEntries(), leftOut);
        // A rule added later: what a pattern names is left out at once.
        s.session.addRule(QStringLiteral("/baseq2/docs/extra.txt"));
        s.session.addRule(QStringLiteral("/baseq2/maps/dm2.bsp"));
        QCOMPARE(s.session.customList().leftOutEntries(), leftOut);
        // The patterns follow the map list.
        s.session.removeMaps({1});
        s.session.rescan(progress);
        QCOMPARE(s.session.customList().leftOutEntries(),
                 QStringList({"/baseq2/docs/dm1.txt", "/baseq2/maps/dm2.bsp"}));

        QCOMPARE(s.session.exclusionsOf({QStringLiteral("/baseq2/docs/dm1.txt")}), QList<int>{1});
        s.session.takeBack({1});
        QCOMPARE(s.session.exclusions(), QStringList{"/baseq2/maps/dm2.bsp"});
        QCOMPARE(s.session.customList().leftOutEntries(), QStringList{"/baseq2/maps/dm2.bsp"});
        QCOMPARE(s.session.customList().reasonsOf(QStringLiteral("/baseq2/docs/dm1.txt")),
                 QStringList{"include rule /baseq2/docs/<MAP>.txt"});
    }

    // The left-out list is a list file of its own: an include list file means what it meant,
    // and a left-out list loads back the patterns it saved. One that cannot be read changes
    // nothing.
    void exclusionsAreSavedApartFromTheIncludeList() {
        Session s;
        s.session.addRule(QStringLiteral("/baseq2/a.txt"));
        s.session.addRule(QStringLiteral("/baseq2/b.txt"));
        s.session.leaveOut({QStringLiteral("/baseq2/a.txt")});
        const QString rules = s.dir.filePath(QStringLiteral("rules.dil"));
        const QString leftOut = s.dir.filePath(QStringLiteral("left.dxl"));
        QVERIFY(s.session.saveIncludeList(rules));
        QVERIFY(s.session.saveExclusionList(leftOut));
        QCOMPARE(readFile(rules), QByteArray("/baseq2/a.txt\r\n/baseq2/b.txt\r\n"));
        QCOMPARE(readFile(leftOut), QByteArray("/baseq2/a.txt\r\n"));

        Session other;
        QVERIFY(other.session.loadIncludeList(rules));
        QCOMPARE(other.session.customList().packedEntries(),
                 QStringList({"/baseq2/a.txt", "/baseq2/b.txt"}));
        writeFile(other.dir.filePath(QStringLiteral("left.dxl")), " /baseq2/*.txt \r\n\r\n");
        QVERIFY(other.session.loadExclusionList(other.dir.filePath(QStringLiteral("left.dxl"))));
        QCOMPARE(other.session.exclusions(), QStringList{"/baseq2/*.txt"});
        QCOMPARE(other.session.customList().packedEntries(), QStringList());
        QVERIFY(!other.session.loadExclusionList(other.dir.filePath(QStringLiteral("none.dxl"))));
        QCOMPARE(other.session.exclusions(), QStringList{"/baseq2/*.txt"});
        QCOMPARE(other.sink.lines().size(), 1);
    }

    // Packing leaves out what the user left out and says how many, apart from the files not
    // found; with nothing left to pack it writes nothing.
    void packingLeavesOutWhatWasLeftOut() {
        Session s;
        const QString install = s.dir.filePath(QStringLiteral("q2"));
        writeFile(install + QStringLiteral("/baseq2/a.wal"), "a");
        writeFile(install + QStringLiteral("/baseq2/b.wal"), "b");
        s.session.directories().gameInstallDir = install;
        for (const char* rule : {"/baseq2/a.wal", "/baseq2/b.wal", "/baseq2/gone.wal"})
            s.session.addFileRule(QLatin1String(rule));
        s.session.addExclusion(QStringLiteral("/baseq2/b.wal"));
        PackRequest request;
        request.archivePath = s.dir.filePath(QStringLiteral("pack.zip"));
        const PackOutcome packed = s.session.pack(request);
        QVERIFY2(packed.ok, qPrintable(packed.message));
        QCOMPARE(packed.message.split(QStringLiteral("\r\n")),
                 QStringList({"Files have been succssfully zipped.", "",
                              "1 file of the package contents was not found in the game install "
                              "directory and left out:",
                              "/baseq2/gone.wal", "",
                              "1 file of the package contents was left out by choice."}));
        QCOMPARE(packed.excluded, QStringList{"/baseq2/b.wal"});
        QCOMPARE(entryNames(readZip(request.archivePath)), QStringList{"baseq2/a.wal"});

        s.session.addExclusion(QStringLiteral("/baseq2/*.wal"));
        request.archivePath = s.dir.filePath(QStringLiteral("none.zip"));
        const PackOutcome none = s.session.pack(request);
        QVERIFY(!none.ok);
        QVERIFY(none.message.startsWith(QStringLiteral(
            "Nothing was packed: every file of the package contents is left out by choice.")));
        QVERIFY(!QFileInfo::exists(request.archivePath));
    }

    // The session packs through its own archive component: the observer is shown each report
    // with what it changes, and may stop the run; the default extension follows the kind of pack.
    void packingReportsToItsObserver() {
        Session s;
        const QString install = s.dir.filePath(QStringLiteral("q2"));
        writeFile(install + QStringLiteral("/baseq2/big.wal"), QByteArray(100000, 'w'));
        s.session.directories().gameInstallDir = install;
        s.session.addFileRule(QStringLiteral("/baseq2/big.wal"));
        RecordingObserver observer;
        PackRequest request;
        request.archivePath = s.dir.filePath(QStringLiteral("pack"));
        const PackOutcome packed = s.session.pack(request, &observer);
        QVERIFY2(packed.ok, qPrintable(packed.message));
        QCOMPARE(packed.writtenPath, s.dir.filePath(QStringLiteral("pack.zip")));
        // 64 KiB of the 100,000 bytes, then the rest.
        QCOMPARE(observer.reports,
                 QStringList({"3|1 files", "4:1", "0", "1:6555", "1:10001", "2:1|"}));

        // Cancel from the observer: nothing written; a later run without one packs as before.
        RecordingObserver cancelling;
        cancelling.onReport = [&](ProgressType type) {
            if (type == ProgressFileStart)
                s.session.cancelPacking();
        };
        request.archivePath = s.dir.filePath(QStringLiteral("cancelled.zip"));
        const PackOutcome cancelled = s.session.pack(request, &cancelling);
        QVERIFY(cancelled.cancelled);
        QVERIFY(!QFileInfo::exists(request.archivePath));
        request.archivePath = s.dir.filePath(QStringLiteral("pack"));
        request.gameRelative = true;
        const PackOutcome pkz = s.session.pack(request);
        QVERIFY2(pkz.ok, qPrintable(pkz.message));
        QCOMPARE(pkz.writtenPath, s.dir.filePath(QStringLiteral("pack.pkz")));
        QCOMPARE(observer.reports.size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestPackageSession)
#include "test_packagesession.moc"
