#include "formats/demoinstall.h"

#include "core/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>

namespace tolvex {

namespace {
// Compiled map layout: "IBSP", version 38, 19 lumps of (offset, length); entities are lump 0,
// texinfo lump 5 with records of 76 bytes (8 floats, flags, value, a 32-byte name, next).
constexpr int kBspVersion = 38;
constexpr int kLumpCount = 19;
constexpr int kBspHeaderSize = 8 + 8 * kLumpCount;
constexpr int kEntitiesLump = 0;
constexpr int kTexinfoLump = 5;
constexpr int kTexinfoSize = 76;
constexpr int kTextureNameSize = 32;
constexpr quint32 kSurfaceSky = 4;

// Sizes the preview shows well; real skies and textures are larger, but the demo stays small.
constexpr int kSkySide = 64;
constexpr int kWalSide = 64;
constexpr int kSampleRate = 11025;
constexpr double kPi = 3.14159265358979323846;

const char* const kSkyFaces[] = {"bk", "dn", "ft", "lf", "rt", "up"};

struct Colour {
    int r, g, b;
};

void appendLe32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}
void appendLe16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}
void appendFloat(QByteArray& bytes, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    appendLe32(bytes, bits);
}
void putLe32(QByteArray& bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}
// A name in a fixed field, NUL-padded.
void appendName(QByteArray& bytes, const QString& name, int size) {
    QByteArray field = name.toLatin1().left(size - 1);
    field.resize(size, '\0');
    bytes += field;
}

QByteArray entityText(const DemoMap& map) {
    // Lines end in LF: the reader looks at a line only once its LF is met.
    QByteArray text = "{\n\"classname\" \"worldspawn\"\n";
    text += "\"message\" \"" + map.title.toLatin1() + "\"\n";
    text += "\"sky\" \"" + map.sky.toLatin1() + "\"\n";
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 24\"\n}\n";
    int z = 64;
    for (const QString& sound : map.sounds) {
        text += "{\n\"classname\" \"target_speaker\"\n\"noise\" \"" + sound.toLatin1() + "\"\n";
        text += "\"origin\" \"0 0 " + QByteArray::number(z) + "\"\n\"spawnflags\" \"1\"\n}\n";
        z += 64;
    }
    return text;
}

QByteArray bspMap(const DemoMap& map) {
    QByteArray entities = entityText(map);
    entities += '\0'; // the compilers end the lump with a NUL
    QByteArray texinfo;
    for (const QString& texture : map.textures) {
        const bool sky = texture.endsWith(QLatin1String("/sky1"));
        for (float axis : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f})
            appendFloat(texinfo, axis);
        appendLe32(texinfo, sky ? kSurfaceSky : 0); // flags
        appendLe32(texinfo, 0);                     // value
        appendName(texinfo, texture, kTextureNameSize);
        appendLe32(texinfo, quint32(-1)); // no animation
    }
    Q_ASSERT(texinfo.size() == kTexinfoSize * map.textures.size());

    QByteArray bytes("IBSP");
    appendLe32(bytes, kBspVersion);
    bytes.resize(kBspHeaderSize, '\0');
    const int entitiesAt = kBspHeaderSize;
    const int texinfoAt = entitiesAt + int((entities.size() + 3) & ~3);
    const int end = texinfoAt + int(texinfo.size());
    // The lumps we do not write are empty and point at the end of the file.
    for (int lump = 0; lump < kLumpCount; ++lump)
        putLe32(bytes, 8 + 8 * lump, quint32(end));
    putLe32(bytes, 8 + 8 * kEntitiesLump, quint32(entitiesAt));
    putLe32(bytes, 12 + 8 * kEntitiesLump, quint32(entities.size()));
    putLe32(bytes, 8 + 8 * kTexinfoLump, quint32(texinfoAt));
    putLe32(bytes, 12 + 8 * kTexinfoLump, quint32(texinfo.size()));
    bytes += entities;
    bytes.resize(texinfoAt, '\0');
    bytes += texinfo;
    return bytes;
}

// A dusk sky: each face a vertical blend, the top face the colour of the zenith, the bottom one
// of the ground.
Colour skyColour(const char* face, int row) {
    const Colour zenith{40, 24, 96}, horizon{250, 146, 64}, ground{48, 36, 28};
    const double t = double(row) / (kSkySide - 1);
    if (std::strcmp(face, "up") == 0)
        return zenith;
    if (std::strcmp(face, "dn") == 0)
        return ground;
    return {int(zenith.r + (horizon.r - zenith.r) * t), int(zenith.g + (horizon.g - zenith.g) * t),
            int(zenith.b + (horizon.b - zenith.b) * t)};
}

QByteArray tgaPicture(const char* face) {
    QByteArray bytes(18, '\0');
    bytes[2] = 2; // true colour, not run-length encoded
    qToLittleEndian(quint16(kSkySide), bytes.data() + 12);
    qToLittleEndian(quint16(kSkySide), bytes.data() + 14);
    bytes[16] = 24;
    bytes[17] = 0x20; // first row at the top
    for (int y = 0; y < kSkySide; ++y) {
        const Colour c = skyColour(face, y);
        for (int x = 0; x < kSkySide; ++x) {
            bytes += char(c.b);
            bytes += char(c.g);
            bytes += char(c.r);
        }
    }
    return bytes;
}

QByteArray pcxPicture(const char* face) {
    QByteArray bytes(128, '\0');
    bytes[0] = 10; // manufacturer
    bytes[1] = 5;  // version 3.0 and later: has a 256-colour palette
    bytes[2] = 1;  // run-length encoded
    bytes[3] = 8;  // bits per pixel
    qToLittleEndian(quint16(kSkySide - 1), bytes.data() + 8);  // xmax
    qToLittleEndian(quint16(kSkySide - 1), bytes.data() + 10); // ymax
    qToLittleEndian(quint16(72), bytes.data() + 12);
    qToLittleEndian(quint16(72), bytes.data() + 14);
    bytes[65] = 1;                                         // one plane
    qToLittleEndian(quint16(kSkySide), bytes.data() + 66); // bytes per line
    qToLittleEndian(quint16(1), bytes.data() + 68);        // colour palette
    // Palette entry y holds the colour of row y. Run-length code: a byte of 0xC0 and above
    // counts the repeats (at most 63) of the byte after it.
    for (int y = 0; y < kSkySide; ++y) {
        for (int left = kSkySide; left > 0;) {
            const int run = qMin(left, 63);
            if (run > 1 || y >= 0xC0)
                bytes += char(0xC0 | run);
            bytes += char(y);
            left -= run;
        }
    }
    bytes += char(12);
    for (int i = 0; i < 256; ++i) {
        const Colour c = skyColour(face, qMin(i, kSkySide - 1));
        bytes += char(c.r);
        bytes += char(c.g);
        bytes += char(c.b);
    }
    return bytes;
}

// A texture in Quake 2 palette indices: four mip levels, each half the size of the one before.
QByteArray walTexture(const QString& name, const std::function<int(int, int)>& index) {
    QByteArray bytes;
    appendName(bytes, name, kTextureNameSize);
    appendLe32(bytes, kWalSide);
    appendLe32(bytes, kWalSide);
    quint32 offset = 100;
    for (int level = 0; level < 4; ++level) {
        appendLe32(bytes, offset);
        offset += quint32((kWalSide >> level) * (kWalSide >> level));
    }
    appendName(bytes, QString(), kTextureNameSize); // next frame of an animation: none
    appendLe32(bytes, 0);                           // flags
    appendLe32(bytes, 0);                           // contents
    appendLe32(bytes, 0);                           // value
    for (int level = 0; level < 4; ++level) {
        const int side = kWalSide >> level;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                bytes += char(index(x << level, y << level));
    }
    return bytes;
}

// A short tone that swells and fades: 8-bit mono PCM.
QByteArray wavSound(double frequency, double seconds) {
    const int count = int(kSampleRate * seconds);
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        const double envelope = std::sin(kPi * i / count);
        samples += char(128 + int(90 * envelope * std::sin(2 * kPi * frequency * i / kSampleRate)));
    }
    const int padding = samples.size() % 2; // chunks are padded to an even length
    QByteArray bytes("RIFF");
    appendLe32(bytes, quint32(36 + samples.size() + padding));
    bytes += "WAVEfmt ";
    appendLe32(bytes, 16);
    appendLe16(bytes, 1); // PCM
    appendLe16(bytes, 1); // mono
    appendLe32(bytes, kSampleRate);
    appendLe32(bytes, kSampleRate); // bytes per second
    appendLe16(bytes, 1);           // block align
    appendLe16(bytes, 8);           // bits per sample
    bytes += "data";
    appendLe32(bytes, quint32(samples.size()));
    bytes += samples;
    bytes.resize(bytes.size() + padding, '\0');
    return bytes;
}

const QString kCustomSky = QStringLiteral("demodusk");

struct DemoFile {
    QString path; // relative to the install
    QByteArray bytes;
};

QList<DemoFile> demoFiles() {
    QList<DemoFile> files;
    files.append({QStringLiteral("quake2.exe"), QByteArray(kDemoMarkerText)});
    for (const DemoMap& map : demoMaps()) {
        files.append({QStringLiteral("baseq2/maps/%1.bsp").arg(map.baseName), bspMap(map)});
        files.append({QStringLiteral("baseq2/txt/%1.txt").arg(map.baseName),
                      map.title.toLatin1() + "\r\nA demo map written by Tolvex.\r\n"});
    }
    for (const char* face : kSkyFaces) {
        files.append({QStringLiteral("baseq2/env/%1%2.tga").arg(kCustomSky, QLatin1String(face)),
                      tgaPicture(face)});
        files.append({QStringLiteral("baseq2/env/%1%2.pcx").arg(kCustomSky, QLatin1String(face)),
                      pcxPicture(face)});
    }
    // Quake 2 palette indices: 20 and 26 browns, 6 grey, 68 brick red, 113 and 119 sea blues.
    files.append({QStringLiteral("baseq2/textures/tolvex/yard_floor.wal"),
                  walTexture(QStringLiteral("tolvex/yard_floor"),
                             [](int x, int y) { return ((x / 16 + y / 16) % 2) ? 20 : 26; })});
    files.append({QStringLiteral("baseq2/textures/tolvex/yard_wall.wal"),
                  walTexture(QStringLiteral("tolvex/yard_wall"), [](int x, int y) {
                      const bool mortar = y % 16 == 0 || (x + (y / 16) * 16) % 32 == 0;
                      return mortar ? 6 : 68;
                  })});
    files.append({QStringLiteral("baseq2/textures/tolvex/tower_glass.wal"),
                  walTexture(QStringLiteral("tolvex/tower_glass"),
                             [](int x, int y) { return (x + y) % 16 < 2 ? 113 : 119; })});
    files.append({QStringLiteral("baseq2/sound/tolvex/fountain.wav"), wavSound(523.25, 0.4)});
    files.append({QStringLiteral("baseq2/sound/tolvex/tower_wind.wav"), wavSound(196.0, 0.6)});
    return files;
}

bool isDemoMarker(const QString& path) {
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    const QByteArray marker(kDemoMarkerText);
    return file.read(marker.size()) == marker;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}
} // namespace

const QList<DemoMap>& demoMaps() {
    // Each map mixes custom names with stock ones (e1u1/metal1_1, e1u1/sky1, world/amb10.wav,
    // the sky space1) so that the package contents show both.
    static const QList<DemoMap> maps{
        {QStringLiteral("demo_yard"),
         QStringLiteral("Tolvex demo: The Yard"),
         kCustomSky,
         {QStringLiteral("tolvex/yard_floor"), QStringLiteral("tolvex/yard_wall"),
          QStringLiteral("e1u1/metal1_1"), QStringLiteral("e1u1/sky1")},
         {QStringLiteral("tolvex/fountain.wav"), QStringLiteral("world/amb10.wav")}},
        {QStringLiteral("demo_tower"),
         QStringLiteral("Tolvex demo: The Tower"),
         QStringLiteral("space1"),
         {QStringLiteral("tolvex/yard_wall"), QStringLiteral("tolvex/tower_glass"),
          QStringLiteral("e1u1/metal1_1")},
         {QStringLiteral("tolvex/tower_wind.wav")}},
    };
    return maps;
}

QStringList demoCustomFiles() {
    QStringList paths;
    for (const DemoFile& file : demoFiles())
        if (file.path.startsWith(QLatin1String("baseq2/env/")) ||
            file.path.startsWith(QLatin1String("baseq2/textures/")) ||
            file.path.startsWith(QLatin1String("baseq2/sound/")))
            paths << file.path;
    return paths;
}

bool writeDemoInstall(const QString& dir, QString* error) {
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) {
        setError(error, QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    const QDir root(dir);
    if (info.exists() &&
        !root.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) &&
        !isDemoMarker(root.filePath(QStringLiteral("quake2.exe")))) {
        setError(
            error,
            QStringLiteral("%1 is not empty and holds no Tolvex demo: choose a new or empty folder")
                .arg(QDir::toNativeSeparators(dir)));
        return false;
    }
    for (const DemoFile& file : demoFiles()) {
        const QString path = root.filePath(file.path);
        if (!QDir().mkpath(QFileInfo(path).path())) {
            setError(error, QStringLiteral("Cannot create folder %1")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).path())));
            return false;
        }
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() ||
            !out.commit()) {
            setError(error, QStringLiteral("Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(path), out.errorString()));
            return false;
        }
    }
    return true;
}

} // namespace tolvex
