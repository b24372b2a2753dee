/*
 * Reads a zip archive that may end a larger file, checks its records against one another and
 * inflates its entries. Control starts in locateZip, whose ZipLayout must pass its checks before
 * readCentralDirectory turns the directory into ZipEntry records. checkEntryHeader then ties a
 * record to its local header and yields the data position that extractCheckedEntry streams to a
 * sink, while checkEntriesApart compares the ranges of the whole list. shiftZipTail rewrites
 * recorded offsets in a memory copy of the archive's tail. Nothing is kept between calls, and
 * failures come back as false with a text in `error`.
 */
#include "ziparchive.h"

#include "crc32.h"
#include "inflate.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex::sfx {

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
// Stored entries are copied through a buffer of this size, so memory use does not grow with the
// entry.
constexpr size_t kChunk = 64 * 1024;
constexpr uint16_t kEncrypted = 0x0001, kDataDescriptor = 0x0008, kUtf8Names = 0x0800;
constexpr uint32_t kNoValue = 0xFFFFFFFF; // a zip64 field holds the value instead

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Code page 437, the characters 128 to 255, for names without the UTF-8 flag.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes one character as one to three bytes, enough for ASCII and the table above, whose largest
// value is below 0x10000. For example 0xC7 gives C3 87, and 0x2591 gives E2 96 91.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = uint8_t(s[i]);
        // The lead byte's top bits tell how many continuation bytes follow. A stray continuation
        // byte such as 0x80 matches no pattern and gets 9, which marks it as invalid.
        size_t extra = c < 0x80         ? 0
                       : (c >> 5) == 6  ? 1
                       : (c >> 4) == 14 ? 2
                       : (c >> 3) == 30 ? 3
                                        : 9;
        // Leads C0 and C1 could only start overlong forms of ASCII, so they are refused. The last
        // test refuses a sequence cut off by the end of the string: a lone C3 has i + extra = 1
        // and size 1. For plain ASCII the added 1 keeps that test from firing on the final
        // character.
        if (extra == 9 || (extra && c < 0xC2) || i + extra >= s.size() + (extra ? 0 : 1))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// A name as the archive holds it, in UTF-8: as it is with the UTF-8 flag, else from code page 437.
bool decodeName(const uint8_t* raw, size_t size, uint16_t flags, std::string* name) {
    name->clear();
    if (flags & kUtf8Names) {
        name->assign(reinterpret_cast<const char*>(raw), size);
        return isValidUtf8(*name);
    }
    // Each byte maps to exactly one character here, so this branch cannot fail; bytes below 0x80
    // are taken as ASCII, control codes included.
    for (size_t i = 0; i < size; ++i)
        appendUtf8(*name, raw[i] < 0x80 ? raw[i] : kCp437High[raw[i] - 0x80]);
    return true;
}

// Finds the zip64 extended information of a central record; the fields present are those whose
// classic field holds all ones, in the order size, compressed size, offset.
const uint8_t* findZip64Extra(const uint8_t* extra, size_t extraLen, size_t* fieldLen) {
    // Walks fields of a two-byte id, a two-byte length and that many data bytes. One to three
    // bytes left over at the end are ignored, but a field that claims more than remains gives up
    // the search. `fieldLen` is written only when the field is found, so callers set it to 0
    // beforehand.
    size_t pos = 0;
    while (pos + 4 <= extraLen) {
        const uint16_t id = get16(extra + pos);
        const uint16_t len = get16(extra + pos + 2);
        if (pos + 4 + len > extraLen)
            return nullptr;
        if (id == 0x0001) {
            *fieldLen = len;
            return extra + pos + 4;
        }
        pos += 4 + len;
    }
    return nullptr;
}

} // namespace

bool locateZip(ByteSource& source, ZipLayout* layout, std::string* error) {
    const uint64_t fileSize = source.size();
    if (fileSize < kEndSize)
        return fail(error, "The archive is damaged: it has no end record.");
    // The comment length is a 16-bit number, so the end record starts at most 22 + 65535 = 65557
    // bytes before the end of the file. Reading that much finds it wherever it lies.
    const uint64_t window = std::min<uint64_t>(fileSize, kEndSize + 0xFFFF);
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!source.readAt(fileSize - window, tail.data(), tail.size()))
        return fail(error, "The archive cannot be read.");
    // The end record is the last one whose comment reaches exactly to the end of the file.
    size_t found = SIZE_MAX;
    // Runs from the last position where a whole record fits down to 0. With a tail of just 22
    // bytes, i starts at 1 and the body sees only 0; testing before the decrement keeps the
    // unsigned index from wrapping.
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        // The signature alone could also occur inside a comment or in packed data, so the comment
        // length at +20 must fit the remaining bytes exactly as well.
        if (get32(&tail[i]) == kEndSig && i + kEndSize + get16(&tail[i + 20]) == tail.size()) {
            found = i;
            break;
        }
    }
    if (found == SIZE_MAX)
        return fail(error, "The archive is damaged: it has no end record.");
    const uint8_t* end = &tail[found];
    ZipLayout l;
    l.endRecordPos = fileSize - window + found;
    if (get16(end + 4) != 0 || get16(end + 6) != 0)
        return fail(error, "Archives on several disks are not supported.");
    l.entryCount = get16(end + 10);
    l.centralDirSize = get32(end + 12);
    l.centralDirOffset = get32(end + 16);
    // The directory has to end at or before the first end structure: the classic record here, or
    // the zip64 record if one turns up below.
    uint64_t directoryEnd = l.endRecordPos;

    // A zip64 locator sits directly in front of the classic end record. With fewer than 20 bytes
    // there the subtraction would wrap, and there can be no locator.
    if (l.endRecordPos >= kZip64LocatorSize) {
        uint8_t locator[kZip64LocatorSize];
        if (!source.readAt(l.endRecordPos - kZip64LocatorSize, locator, sizeof locator))
            return fail(error, "The archive cannot be read.");
        if (get32(locator) == kZip64LocatorSig) {
            l.zip64 = true;
            l.zip64LocatorPos = l.endRecordPos - kZip64LocatorSize;
            l.zip64EndRecordPos = get64(locator + 8);
            uint8_t rec[kZip64EndSize];
            // The record must lie wholly in front of its locator. The order of these tests
            // matters: the first makes the subtraction in the second valid, and both come before
            // the read.
            if (l.zip64EndRecordPos > l.zip64LocatorPos ||
                l.zip64LocatorPos - l.zip64EndRecordPos < kZip64EndSize ||
                !source.readAt(l.zip64EndRecordPos, rec, sizeof rec) || get32(rec) != kZip64EndSig)
                return fail(error, "The archive is damaged: its zip64 end record is missing.");
            if (get32(rec + 16) != 0 || get32(rec + 20) != 0)
                return fail(error, "Archives on several disks are not supported.");
            // Once a zip64 record is found its values replace the classic ones outright, whether
            // or not those hold all ones.
            l.entryCount = get64(rec + 32);
            l.centralDirSize = get64(rec + 40);
            l.centralDirOffset = get64(rec + 48);
            directoryEnd = l.zip64EndRecordPos;
        }
    }
    // Written as a subtraction because offset + size, both 64-bit values from the file, could wrap
    // round and pass a plain comparison.
    if (l.centralDirOffset > directoryEnd || l.centralDirSize > directoryEnd - l.centralDirOffset)
        return fail(error, "The archive is damaged: its central directory lies outside the file.");
    // Each record takes at least 46 bytes, which bounds a count the archive may lie about.
    if (l.entryCount > l.centralDirSize / kCentralSize)
        return fail(error, "The archive is damaged: its entry count does not fit its directory.");
    *layout = l;
    return true;
}

// Expects a layout from locateZip, whose bounds keep the buffer no larger than the file. On
// failure `entries` may hold the records read before the damaged one, so it is of use only when
// the call returns true.
bool readCentralDirectory(ByteSource& source, const ZipLayout& layout,
                          std::vector<ZipEntry>* entries, std::string* error) {
    std::vector<uint8_t> dir(size_t(layout.centralDirSize));
    if (!source.readAt(layout.centralDirOffset, dir.data(), dir.size()))
        return fail(error, "The archive cannot be read.");
    entries->clear();
    entries->reserve(size_t(layout.entryCount));
    size_t pos = 0;
    for (uint64_t n = 0; n < layout.entryCount; ++n) {
        if (pos + kCentralSize > dir.size() || get32(&dir[pos]) != kCentralSig)
            return fail(error, "The archive is damaged: its central directory is cut short.");
        const uint8_t* rec = &dir[pos];
        const size_t nameLen = get16(rec + 28), extraLen = get16(rec + 30),
                     commentLen = get16(rec + 32);
        // The three lengths are checked against the buffer before the name or the extra field is
        // touched; each is at most 65535, so the sum stays small.
        if (pos + kCentralSize + nameLen + extraLen + commentLen > dir.size())
            return fail(error, "The archive is damaged: its central directory is cut short.");
        ZipEntry e;
        const uint16_t madeBy = get16(rec + 4);
        e.flags = get16(rec + 8);
        e.method = get16(rec + 10);
        e.dosTime = get16(rec + 12);
        e.dosDate = get16(rec + 14);
        e.crc = get32(rec + 16);
        e.compressedSize = get32(rec + 20);
        e.size = get32(rec + 24);
        e.localHeaderOffset = get32(rec + 42);
        const uint32_t external = get32(rec + 38);
        if (!decodeName(rec + kCentralSize, nameLen, e.flags, &e.name))
            return fail(error, "The archive is damaged: an entry name is not valid UTF-8.");
        if (e.size == kNoValue || e.compressedSize == kNoValue || e.localHeaderOffset == kNoValue) {
            size_t len = 0;
            const uint8_t* z = findZip64Extra(rec + kCentralSize + nameLen, extraLen, &len);
            size_t at = 0;
            // Replaces one field from the zip64 data if it holds all ones and leaves it alone
            // otherwise. `at` advances only for fields actually taken: when just the offset is all
            // ones, it comes from the first 8 bytes, not from byte 16.
            auto take = [&](uint64_t& field) {
                if (field != kNoValue)
                    return true;
                if (!z || at + 8 > len)
                    return false;
                field = get64(z + at);
                at += 8;
                return true;
            };
            // The calls must stay in this order, which is the order of the values in the field;
            // swapping two would exchange their numbers without an error.
            if (!take(e.size) || !take(e.compressedSize) || !take(e.localHeaderOffset))
                return fail(error, "The archive is damaged: a zip64 size is missing.");
        }
        e.isDirectory = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        const unsigned host = madeBy >> 8;
        // The upper byte of "made by" names the system, 3 being Unix, where the upper half of the
        // external attributes is the file mode. Mode 0120777 masked with 0170000 leaves 0120000, a
        // symbolic link. For other hosts those bits are not read as a mode.
        e.isSymlink = host == 3 && ((external >> 16) & 0170000) == 0120000;
        entries->push_back(std::move(e));
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    return true;
}

// The error texts here are fragments about "it", unlike the full sentences that locateZip gives.
// The cheap tests on the central record come first, so an entry refused for its method costs no
// read.
bool checkEntryHeader(ByteSource& source, const ZipLayout& layout, const ZipEntry& entry,
                      uint64_t* dataStart, std::string* error) {
    if (entry.flags & kEncrypted)
        return fail(error, "it is encrypted");
    if (entry.method != 0 && entry.method != 8)
        return fail(error,
                    "its compression method " + std::to_string(entry.method) + " is not supported");
    uint8_t local[kLocalSize];
    // Entry data must end before the central directory, so that offset, rather than the file's
    // size, is the limit in this method.
    const uint64_t dataLimit = layout.centralDirOffset;
    if (entry.localHeaderOffset > dataLimit || dataLimit - entry.localHeaderOffset < kLocalSize ||
        !source.readAt(entry.localHeaderOffset, local, sizeof local) || get32(local) != kLocalSig)
        return fail(error, "the archive is damaged (no local header)");
    const size_t nameLen = get16(local + 26), extraLen = get16(local + 28);
    // Cannot wrap: the header offset was just bounded by the directory's position, and the two
    // lengths add at most 131070.
    const uint64_t start = entry.localHeaderOffset + kLocalSize + nameLen + extraLen;
    std::vector<uint8_t> nameAndExtra(nameLen + extraLen);
    if (start > dataLimit || !source.readAt(entry.localHeaderOffset + kLocalSize,
                                            nameAndExtra.data(), nameAndExtra.size()))
        return fail(error, "the archive is damaged (the data runs past its end)");

    // The name written is the central directory's; a local header that disagrees with it in
    // anything the extraction relies on means one of the two is damaged.
    const uint16_t localFlags = get16(local + 6);
    std::string localName;
    // The local name is decoded with the central record's flags, so both names go through the same
    // conversion and equal bytes compare equal even if the local flags differ on UTF-8.
    if (!decodeName(nameAndExtra.data(), nameLen, entry.flags, &localName) ||
        localName != entry.name)
        return fail(error, "the archive is damaged (its local header gives another name)");
    // The central flag was tested above; a local header that alone claims encryption is refused
    // too.
    if (localFlags & kEncrypted)
        return fail(error, "it is encrypted");
    if (get16(local + 8) != entry.method)
        return fail(error,
                    "the archive is damaged (its local header gives another compression method)");
    const uint32_t crc = get32(local + 14);
    uint64_t compressedSize = get32(local + 18), size = get32(local + 22);
    if (size == kNoValue || compressedSize == kNoValue) {
        // Here the zip64 field holds both sizes whenever it has room for them.
        size_t len = 0;
        const uint8_t* z = findZip64Extra(nameAndExtra.data() + nameLen, extraLen, &len);
        // With 16 bytes or more both sizes are replaced, even if only one of them was all ones.
        // With 8 to 15 bytes there is one value, which goes to the size if that is all ones and
        // else to the compressed size.
        if (z && len >= 16) {
            size = get64(z);
            compressedSize = get64(z + 8);
        } else if (z && len >= 8) {
            (size == kNoValue ? size : compressedSize) = get64(z);
        }
    }
    // With a data descriptor the local header may leave these at zero; the central ones count.
    const bool deferred = localFlags & kDataDescriptor;
    // Zero is excused only when the local flags announce a data descriptor. Any other local value
    // must equal the central one, so a descriptor flag does not let a wrong size through.
    auto differs = [&](uint64_t localValue, uint64_t centralValue) {
        return localValue != centralValue && !(deferred && localValue == 0);
    };
    if (differs(crc, entry.crc))
        return fail(error, "the archive is damaged (its local header gives another checksum)");
    if (differs(size, entry.size) || differs(compressedSize, entry.compressedSize))
        return fail(error, "the archive is damaged (its local header gives other sizes)");

    // `start` is known to be at most dataLimit, so the subtraction cannot wrap.
    if (entry.compressedSize > dataLimit - start)
        return fail(error, "the archive is damaged (the data runs past its end)");
    if (entry.method == 0 && entry.compressedSize != entry.size)
        return fail(error, "the archive is damaged (the sizes recorded do not match)");
    if (dataStart)
        *dataStart = start;
    return true;
}

// Reads the local header of each entry once, so its cost grows with the entry count; no entry data
// is read.
bool checkEntriesApart(ByteSource& source, const ZipLayout& layout,
                       const std::vector<ZipEntry>& entries, std::string* error) {
    // [local header, end of data) of every entry; checkEntryHeader has put each end at or
    // before the central directory.
    struct Span {
        uint64_t start, end;
    };
    std::vector<Span> spans;
    spans.reserve(entries.size());
    // Takes the reasons of refused entries, which are not passed on: this method fails only on an
    // overlap.
    std::string refused;
    for (const ZipEntry& entry : entries) {
        uint64_t dataStart = 0;
        if (checkEntryHeader(source, layout, entry, &dataStart, &refused))
            spans.push_back({entry.localHeaderOffset, dataStart + entry.compressedSize});
    }
    // The C library's sort: std::sort's code would add a kilobyte to the stub. It is never
    // handed the null data of an empty list.
    if (spans.size() > 1)
        std::qsort(spans.data(), spans.size(), sizeof(Span), [](const void* a, const void* b) {
            // Compared rather than subtracted, since the difference of two 64-bit positions need
            // not fit the int that qsort expects.
            const uint64_t x = static_cast<const Span*>(a)->start,
                           y = static_cast<const Span*>(b)->start;
            return x < y ? -1 : x > y ? 1 : 0;
        });
    // Sorted by start and apart so far, the previous span ends last.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end)
            return fail(error, "The archive is damaged: its entries overlap one another, as in a "
                               "zip bomb, so nothing was extracted.");
    return true;
}

bool extractEntry(ByteSource& source, const ZipLayout& layout, const ZipEntry& entry,
                  ByteSink& sink, const std::function<bool(uint64_t)>& progress,
                  std::string* error) {
    uint64_t dataStart = 0;
    return checkEntryHeader(source, layout, entry, &dataStart, error) &&
           extractCheckedEntry(source, entry, dataStart, sink, progress, error);
}

bool extractCheckedEntry(ByteSource& source, const ZipEntry& entry, uint64_t dataStart,
                         ByteSink& sink, const std::function<bool(uint64_t)>& progress,
                         std::string* error) {
    uint64_t written = 0;
    uint32_t crc = 0;
    std::string stopReason;
    // No more than the recorded size reaches the sink: the inflater stops there, and stored
    // data has been checked to be that long.
    auto emit = [&](const uint8_t* data, size_t count) {
        if (count && !sink.write(data, count)) {
            stopReason = "it cannot be written";
            return false;
        }
        crc = crc32Update(crc, data, count);
        written += count;
        if (progress && !progress(written)) {
            stopReason = "cancelled";
            return false;
        }
        return true;
    };

    if (entry.method == 0) {
        std::vector<uint8_t> in(kChunk);
        // An entry of 150000 bytes is read as 65536, 65536 and 18928. An empty one skips the loop,
        // leaves the checksum at 0 and makes no progress call.
        for (uint64_t readPos = 0; readPos < entry.compressedSize;) {
            const size_t n = size_t(std::min<uint64_t>(kChunk, entry.compressedSize - readPos));
            if (!source.readAt(dataStart + readPos, in.data(), n))
                return fail(error, "the archive cannot be read");
            readPos += n;
            if (!emit(in.data(), n))
                return fail(error, stopReason);
        }
    } else {
        uint64_t consumed = 0;
        switch (inflateRaw(source, dataStart, entry.compressedSize, entry.size, emit, &consumed)) {
        case InflateStatus::Done:
            // The compressed stream marks its own end; if that comes before the recorded length is
            // used up, the record and the data disagree.
            if (consumed != entry.compressedSize)
                return fail(error, "the archive is damaged (the sizes recorded do not match)");
            break;
        case InflateStatus::Stopped:
            // Stopped means that `emit` returned false, and it has set stopReason in both of its
            // failing cases.
            return fail(error, stopReason);
        case InflateStatus::ReadFailed:
            return fail(error, "the archive cannot be read");
        case InflateStatus::InputEnded:
            return fail(error, "the archive is damaged (its data ends too early)");
        case InflateStatus::OutputTooLong:
            return fail(error, "the archive is damaged (it holds more than its recorded size)");
        default:
            return fail(error, "the archive is damaged (its compressed data is invalid)");
        }
    }
    // These last checks come after the data has reached the sink, so when this method returns
    // false the caller must not keep what the sink received.
    if (written != entry.size)
        return fail(error, "the archive is damaged (the sizes recorded do not match)");
    if (crc != entry.crc)
        return fail(error, "the archive is damaged (its checksum does not match)");
    return true;
}

// Changes `tail` in place, record by record. After a failure some offsets may be moved and others
// not, so the buffer must then be thrown away.
bool shiftZipTail(std::vector<uint8_t>& tail, const ZipLayout& layout, uint64_t shift,
                  std::string* error) {
    const uint64_t base = layout.tailStart();
    // Turns a position in the file into an index into `tail`, whose byte 0 is the first byte of
    // the central directory.
    auto at = [&](uint64_t filePos) { return filePos - base; };
    auto shift32 = [&](uint8_t* p) {
        const uint64_t value = uint64_t(get32(p)) + shift;
        // All ones is refused along with larger sums, because in this field it means "look in the
        // zip64 data". An offset of 0xFFFFF000 moved by 0x2000 no longer fits 32 bits and fails
        // here.
        if (value >= 0xFFFFFFFF)
            return fail(error, "The archive is too large to go behind the self-extractor.");
        put32(p, uint32_t(value));
        return true;
    };
    // For a layout from locateZip the zip64 records lie between the directory and the end record,
    // so this one test covers the indexing of all three below.
    if (at(layout.endRecordPos) + kEndSize > tail.size())
        return fail(error, "The archive's end is cut short.");

    size_t pos = 0;
    for (uint64_t n = 0; n < layout.entryCount; ++n) {
        if (pos + kCentralSize > tail.size() || get32(&tail[pos]) != kCentralSig)
            return fail(error, "The archive is damaged: its central directory is cut short.");
        uint8_t* rec = &tail[pos];
        const size_t nameLen = get16(rec + 28), extraLen = get16(rec + 30),
                     commentLen = get16(rec + 32);
        if (pos + kCentralSize + nameLen + extraLen + commentLen > tail.size())
            return fail(error, "The archive is damaged: its central directory is cut short.");
        if (get32(rec + 42) == 0xFFFFFFFF) {
            size_t len = 0;
            auto* z =
                const_cast<uint8_t*>(findZip64Extra(rec + kCentralSize + nameLen, extraLen, &len));
            // The offset follows whichever sizes are present in the zip64 data: it is at byte 0 if
            // neither size is all ones, at 8 if one is and at 16 if both are.
            size_t field =
                (get32(rec + 24) == 0xFFFFFFFF ? 8 : 0) + (get32(rec + 20) == 0xFFFFFFFF ? 8 : 0);
            if (!z || field + 8 > len)
                return fail(error, "The archive is damaged: a zip64 offset is missing.");
            put64(z + field, get64(z + field) + shift);
        } else if (!shift32(rec + 42)) {
            return false;
        }
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }

    uint8_t* end = &tail[size_t(at(layout.endRecordPos))];
    if (layout.zip64) {
        uint8_t* rec = &tail[size_t(at(layout.zip64EndRecordPos))];
        uint8_t* locator = &tail[size_t(at(layout.zip64LocatorPos))];
        put64(rec + 48, get64(rec + 48) + shift);
        put64(locator + 8, get64(locator + 8) + shift);
        // A classic offset of all ones is a marker and stays as it is; otherwise it is a real
        // offset and has to move with the zip64 copy.
        if (get32(end + 16) != 0xFFFFFFFF && !shift32(end + 16))
            return false;
    } else if (!shift32(end + 16)) {
        return false;
    }
    return true;
}

} // namespace tolvex::sfx
