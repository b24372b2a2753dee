/*
 * Derives the lists of stock skies, sounds and textures from the entry names in the paks of a game
 * installation. collectStockFromPaks finds the base folder and the chosen game's, opens their
 * numbered paks and lets addPakEntryName sort the names into three sets. writeStockListFiles then
 * writes those sets out as sorted text files. A damaged pak or entry costs a warning and is
 * skipped, while a missing folder or no readable pak at all ends the collection without a result.
 */
#include "analysis/stockfrompaks.h"

#include "core/pathresolver.h"
#include "core/textfile.h"
#include "formats/mapfindings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tolvex {

namespace {
constexpr int kPakNameSize = 56; // a name that long had no NUL after it
constexpr int kPakCount = 10;    // the game reads pak0.pak to pak9.pak

// The rest of `name` after `folder`, when that rest is not empty and ends in `extension`.
QString below(const QString& name, QLatin1String folder, QLatin1String extension) {
    // The size test wants at least one character between folder and extension: "sound/.wav" has 10
    // characters, 6 + 4, and is refused.
    if (!name.startsWith(folder) || !name.endsWith(extension) ||
        name.size() <= folder.size() + extension.size())
        return QString();
    // The extension stays: "textures/e1u1/a.wal" gives "e1u1/a.wal".
    return name.mid(folder.size());
}

QString pakDescription(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Adds the paks of one game folder; returns how many could be read.
int addGameFolder(const QString& folder, StockNames& names, MessageSink& sink) {
    int read = 0;
    for (const QString& path : gameFolderPaks(folder)) {
        PakFile pak;
        if (!openGamePak(path, pak, sink))
            continue;
        int damaged = 0;
        addPakEntries(pak, names, &damaged);
        if (damaged > 0)
            sink.showMessage(MessageKind::Warning,
                             QStringLiteral("%1: %2 entries with a damaged name left out")
                                 .arg(pakDescription(path))
                                 .arg(damaged));
        // A pak that opened counts even if some of its names were left out.
        ++read;
    }
    // Just a warning here, since the other folder may still supply paks; collectStockFromPaks
    // judges the sum.
    if (read == 0)
        sink.showMessage(
            MessageKind::Warning,
            QStringLiteral("No pak file could be read in %1").arg(pakDescription(folder)));
    return read;
}

bool writeListFile(const QString& path, const QStringList& entries, MessageSink& sink) {
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves an existing list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stockListText(entries)) < 0 ||
        !file.commit()) {
        sink.showMessage(MessageKind::Error,
                         QStringLiteral("Cannot write %1: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}
} // namespace

// A QSet has no fixed order, so without the sort the same paks could give differently ordered
// files.
QStringList StockNames::sortedEntries(const QSet<QString>& names) {
    QStringList entries(names.begin(), names.end());
    // Byte order of the written text, as the shipped lists are sorted.
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.toLocal8Bit() < b.toLocal8Bit(); });
    return entries;
}

// False means a control character in the name. A name that belongs to none of the three lists is
// still fine and returns true.
bool addPakEntryName(const QString& entryName, StockNames& names) {
    // Lower case and forward slashes make spellings of one file meet in the sets:
    // "Sound\World\Amb1.WAV" is stored as "world/amb1.wav".
    const QString name = QString(entryName).replace(u'\\', u'/').toLower();
    if (hasControlCharacter(name))
        return false;
    const QString sound = below(name, QLatin1String("sound/"), QLatin1String(".wav"));
    if (!sound.isEmpty()) {
        names.sounds.insert(sound);
        return true;
    }
    const QString texture = below(name, QLatin1String("textures/"), QLatin1String(".wal"));
    if (!texture.isEmpty()) {
        names.textures.insert(texture);
        return true;
    }
    if (name.startsWith(QLatin1String("env/"))) {
        const QString face = name.mid(4);
        for (const char* suffix : kSkyFileSuffixes) {
            const QLatin1String s(suffix);
            // A name that is nothing but the suffix has no sky name before it and is passed over.
            if (face.size() > s.size() && face.endsWith(s)) {
                // With the suffix cut off, the faces of one sky fall together into a single entry
                // of the set.
                names.skies.insert(face.chopped(s.size()));
                break;
            }
        }
    }
    return true;
}

void addPakEntries(const PakFile& pak, StockNames& names, int* damaged) {
    int cut = 0;
    for (const PakEntry& entry : pak.entries()) {
        // Names of up to 55 characters are kept; a longer one may have lost its end and is counted
        // as damaged.
        if (entry.name.size() >= kPakNameSize) {
            ++cut;
            continue;
        }
        if (!addPakEntryName(entry.name, names))
            ++cut;
    }
    // The count replaces what the caller had there and is not added to it.
    if (damaged)
        *damaged = cut;
}

// Accepts a single folder name and nothing that could lead elsewhere: separators, a drive colon,
// "." and ".." are refused.
bool isGameFolderName(const QString& game) {
    return !game.isEmpty() && game != QLatin1String(".") && game != QLatin1String("..") &&
           !game.contains(u'/') && !game.contains(u'\\') && !game.contains(u':') &&
           !hasControlCharacter(game);
}

QStringList gameFolderPaks(const QString& folder) {
    PathResolver resolver;
    QStringList paths;
    for (int i = 0; i < kPakCount; ++i) {
        const QString path = resolver.resolve(folder, QStringLiteral("pak%1.pak").arg(i));
        // A gap in the numbers does not end the search: with pak0.pak and pak5.pak present, both
        // are returned, in that order. A folder of such a name is skipped.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}

bool openGamePak(const QString& path, PakFile& pak, MessageSink& sink) {
    QString error;
    if (pak.open(path, &error))
        return true;
    sink.showMessage(
        MessageKind::Warning,
        QStringLiteral("Damaged pak file %1 left out: %2").arg(pakDescription(path), error));
    return false;
}

std::optional<StockNames> collectStockFromPaks(const QString& installDir, const QString& game,
                                               MessageSink& sink) {
    QStringList folders{QLatin1String(kBaseGameFolder)};
    // Comparing without letter case keeps the base folder from being read twice when it is also
    // the chosen game.
    if (game.compare(QLatin1String(kBaseGameFolder), Qt::CaseInsensitive) != 0)
        folders << game;
    PathResolver resolver;
    QStringList paths;
    // Both folders are settled before a pak is opened, so a missing one ends the run before any
    // message about paks.
    for (const QString& folder : folders) {
        const QString path = resolver.resolve(installDir, folder);
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            sink.showMessage(MessageKind::Error,
                             QStringLiteral("No game folder %1 in %2")
                                 .arg(folder, QDir::toNativeSeparators(installDir)));
            return std::nullopt;
        }
        paths << path;
    }
    StockNames names;
    int read = 0;
    // The names of both folders go into the same sets, so a file found in each is listed once.
    for (const QString& path : paths)
        read += addGameFolder(path, names, sink);
    if (read == 0) {
        sink.showMessage(MessageKind::Error,
                         QStringLiteral("No pak file could be read; no stock lists written."));
        return std::nullopt;
    }
    return names;
}

QByteArray stockListText(const QStringList& entries) {
    QByteArray text;
    for (const QString& entry : entries) {
        text += entry.toLocal8Bit();
        // The last entry gets its line end too; no entries give an empty text.
        text += '\n';
    }
    return text;
}

bool writeStockListFiles(const StockNames& names, const QString& outDir, MessageSink& sink) {
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(outDir)) {
        sink.showMessage(
            MessageKind::Error,
            QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(outDir)));
        return false;
    }
    const QDir dir(outDir);
    // The first list that fails stops the chain: if sounds.txt cannot be written, skys.txt is
    // already in place and textures.txt is not attempted.
    return writeListFile(dir.filePath(QStringLiteral("skys.txt")),
                         StockNames::sortedEntries(names.skies), sink) &&
           writeListFile(dir.filePath(QStringLiteral("sounds.txt")),
                         StockNames::sortedEntries(names.sounds), sink) &&
           writeListFile(dir.filePath(QStringLiteral("textures.txt")),
                         StockNames::sortedEntries(names.textures), sink);
}

} // namespace tolvex
