#pragma once
// Reading a zip archive that may sit behind other data (the stub), inflating its entries with
// every size and checksum verified, and moving its offsets when data is put in front of it.

#include "byteio.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvex::sfx {

struct ZipLayout {
    uint64_t centralDirOffset = 0;
    uint64_t centralDirSize = 0;
    uint64_t entryCount = 0;
    uint64_t endRecordPos = 0; // the classic end record
    bool zip64 = false;
    uint64_t zip64LocatorPos = 0;
    uint64_t zip64EndRecordPos = 0;
    // Where the central directory (and everything after it) starts in the file.
    uint64_t tailStart() const { return centralDirOffset; }
};

struct ZipEntry {
    std::string name; // UTF-8
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;
    uint16_t dosTime = 0; // last change, local time, as MS-DOS stores it
    uint16_t dosDate = 0;
    bool isDirectory = false;
    bool isSymlink = false;
};

// Finds the end record at the very end of the source and the central directory it names.
bool locateZip(ByteSource& source, ZipLayout* layout, std::string* error);

// Reads every central directory record; names are turned into UTF-8 (code page 437 unless the
// entry says UTF-8).
bool readCentralDirectory(ByteSource& source, const ZipLayout& layout,
                          std::vector<ZipEntry>* entries, std::string* error);

// What can be known of an entry before its data is read: it is not encrypted, its method is
// one this reader inflates, its local header agrees with its central directory record (name,
// method, checksum and both sizes) and its data lies inside the archive. `dataStart` (if given)
// gets where its data begins.
bool checkEntryHeader(ByteSource& source, const ZipLayout& layout, const ZipEntry& entry,
                      uint64_t* dataStart, std::string* error);

// True when no two entries share a byte: each entry's local header and data lie in a range of
// their own, before the central directory. An archive whose entries quote one another's headers
// and end in one shared stream (a zip bomb, a few KB that write gigabytes) is refused whole. An
// entry whose header fails checkEntryHeader is passed over here: it is refused on its own and
// writes nothing.
bool checkEntriesApart(ByteSource& source, const ZipLayout& layout,
                       const std::vector<ZipEntry>& entries, std::string* error);

// Checks the entry as checkEntryHeader does, then writes its contents to `sink`. A size or
// checksum that does not match what the archive records is an error; no more than the recorded
// size is ever written. `progress` gets the bytes written so far and may return false to stop.
bool extractEntry(ByteSource& source, const ZipLayout& layout, const ZipEntry& entry,
                  ByteSink& sink, const std::function<bool(uint64_t)>& progress,
                  std::string* error);
// The same for an entry that checkEntryHeader passed, its data beginning at `dataStart`.
bool extractCheckedEntry(ByteSource& source, const ZipEntry& entry, uint64_t dataStart,
                         ByteSink& sink, const std::function<bool(uint64_t)>& progress,
                         std::string* error);

// `tail` holds the archive's bytes from layout.tailStart() to its end. Adds `shift` to every
// offset recorded there (each central directory record, the end record, the zip64 records), so
// that the archive stays valid with `shift` bytes put in front of it.
bool shiftZipTail(std::vector<uint8_t>& tail, const ZipLayout& layout, uint64_t shift,
                  std::string* error);

} // namespace tolvex::sfx
