#pragma once
#include "core/sortedlist.h"

#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

namespace tolvex {

// The twelve files of a sky, each its name followed by one of these: six faces as Targa, then
// the same six as PCX.
inline constexpr const char* kSkyFileSuffixes[] = {
    "bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga",
    "bk.pcx", "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx",
};

// What the map readers found in the map read last.
struct MapFindings {
    QString sky;         // MapSky
    SortedList sounds;   // MapSounds
    SortedList textures; // MapTextures

    void clear() {
        sky.clear();
        sounds.clear();
        textures.clear();
    }
};

// Receives the names a map reader finds, as the bytes the file holds, in file order. MapFindings
// is filled through one (MapFindingsCollector); the scan has its own that converts each distinct
// name once per run.
class MapNameSink {
public:
    virtual ~MapNameSink() = default;
    // The reader has opened the file: what an earlier read left goes.
    virtual void reset() = 0;
    // Whether the map has its sky already (a sky value that was empty does not count).
    virtual bool hasSky() const = 0;
    virtual void sky(QByteArrayView value) = 0;
    // A texture's name and the extension its file has (".wal" or ".tga").
    virtual void texture(QByteArrayView name, QLatin1String extension) = 0;
    virtual void sound(QByteArrayView name) = 0;
};

// Fills MapFindings: each name converted from the local 8-bit encoding and added to its list.
class MapFindingsCollector : public MapNameSink {
public:
    explicit MapFindingsCollector(MapFindings& findings) : m_findings(findings) {}
    void reset() override { m_findings.clear(); }
    bool hasSky() const override { return !m_findings.sky.isEmpty(); }
    void sky(QByteArrayView value) override { m_findings.sky = QString::fromLocal8Bit(value); }
    void texture(QByteArrayView name, QLatin1String extension) override {
        m_findings.textures.add(QString::fromLocal8Bit(name) + extension);
    }
    void sound(QByteArrayView name) override {
        m_findings.sounds.add(QString::fromLocal8Bit(name));
    }

private:
    MapFindings& m_findings;
};

} // namespace tolvex
