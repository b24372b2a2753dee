/*
 * Writes and reads the block that holds the self-extractor's options, and finds where a Windows
 * program's file image ends and where an icon's data lies in it. encodeConfig and decodeConfig
 * share one layout: the magic bytes, the payload's length, the payload and its checksum. The
 * payload is the overwrite mode in one byte, then three texts with their lengths in front.
 * peImageEnd and findIconResource both start from the section table that readSections gathers.
 */
#include "sfxconfig.h"

#include "crc32.h"

#include <algorithm>
#include <cstring>

namespace tolvex::sfx {

namespace {

const char kMagic[8] = {'T', 'V', 'X', 'S', 'F', 'X', '0', '1'};
// The mode byte and three texts of full length, each with a four-byte size: the largest payload
// encodeConfig can produce.
constexpr uint32_t kMaxPayload = 1 + 3 * (4 + kMaxConfigText);

bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

void append32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    out.insert(out.end(), b, b + 4);
}

} // namespace

bool encodeConfig(const SfxConfig& config, std::vector<uint8_t>* block, std::string* error) {
    std::vector<uint8_t> payload{uint8_t(config.overwrite)};
    // The texts carry no tags, so decodeConfig must read them in this same order.
    for (const std::string* text : {&config.caption, &config.message, &config.commandLine}) {
        if (text->size() > kMaxConfigText)
            return fail(error, "A text of the self-extractor options is longer than " +
                                   std::to_string(kMaxConfigText) + " bytes.");
        append32(payload, uint32_t(text->size()));
        payload.insert(payload.end(), text->begin(), text->end());
    }
    // The block is first touched here, so a text that is too long leaves the caller's block as it
    // was.
    block->assign(kMagic, kMagic + sizeof kMagic);
    append32(*block, uint32_t(payload.size()));
    block->insert(block->end(), payload.begin(), payload.end());
    append32(*block, crc32Update(0, payload.data(), payload.size()));
    return true;
}

bool decodeConfig(ByteSource& source, uint64_t offset, SfxConfig* config, std::string* error) {
    uint8_t head[12];
    if (!source.readAt(offset, head, sizeof head) || std::memcmp(head, kMagic, 8) != 0)
        return fail(error, "The program's options are missing.");
    const uint32_t length = get32(head + 8);
    // 13 is the mode byte and three sizes of empty texts. The upper bound is checked before the
    // length decides how much memory is taken.
    if (length < 13 || length > kMaxPayload)
        return fail(error, "The program's options are damaged.");
    // Four bytes more than the payload, so that the checksum behind it comes in the same read.
    std::vector<uint8_t> payload(length + 4);
    if (!source.readAt(offset + sizeof head, payload.data(), payload.size()) ||
        crc32Update(0, payload.data(), length) != get32(&payload[length]))
        return fail(error, "The program's options are damaged.");
    // Checked as a plain number before the cast; Never is the highest mode, so 3 and above are
    // refused.
    if (payload[0] > uint8_t(OverwriteMode::Never))
        return fail(error, "The program's options are damaged.");
    SfxConfig c;
    c.overwrite = OverwriteMode(payload[0]);
    size_t pos = 1;
    for (std::string* text : {&c.caption, &c.message, &c.commandLine}) {
        // The first test keeps the subtraction in the second from wrapping. With a length of 13
        // the first text may claim 13 - 1 - 4 = 8 bytes; it would then leave no room for the
        // second size, and the next round refuses the block.
        if (pos + 4 > length || get32(&payload[pos]) > length - pos - 4)
            return fail(error, "The program's options are damaged.");
        const uint32_t n = get32(&payload[pos]);
        text->assign(reinterpret_cast<const char*>(&payload[pos + 4]), n);
        pos += 4 + n;
    }
    *config = c;
    return true;
}

namespace {

struct Section {
    uint32_t virtualAddress, virtualSize, rawSize, rawPointer;
};

// Follows the headers from the start of the file to the section table. `headerEnd` gets the end of
// that table, and the resource address stays 0 when the program has no resource directory.
bool readSections(ByteSource& source, std::vector<Section>* sections, uint64_t* headerEnd,
                  uint32_t* resourceRva, uint32_t* resourceSize, std::string* error) {
    uint8_t dos[64];
    if (!source.readAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return fail(error, "The stub is not a Windows program.");
    // The DOS header keeps the file position of the PE signature here; the 24 bytes read next are
    // that signature and the 20-byte COFF header.
    const uint32_t pe = get32(dos + 0x3C);
    uint8_t coff[24];
    if (!source.readAt(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0)
        return fail(error, "The stub is not a Windows program.");
    const uint16_t count = get16(coff + 6);
    const uint16_t optionalSize = get16(coff + 20);
    std::vector<uint8_t> optional(optionalSize);
    if (optionalSize < 2 || !source.readAt(uint64_t(pe) + 24, optional.data(), optionalSize))
        return fail(error, "The stub is not a Windows program.");
    const uint16_t magic = get16(optional.data());
    // The data directories start at a different place in 64-bit (0x20B) and 32-bit (0x10B)
    // programs; 0 marks an unknown format.
    const size_t dirs = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
    if (!dirs)
        return fail(error, "The stub is not a Windows program.");
    *resourceRva = *resourceSize = 0;
    // Resources are the third directory, index 2, so the directory count, held just before the
    // list, must exceed 2 and the header must be long enough to contain it.
    if (optionalSize >= dirs + 3 * 8 && get32(&optional[dirs - 4]) > 2) {
        *resourceRva = get32(&optional[dirs + 16]);
        *resourceSize = get32(&optional[dirs + 20]);
    }
    const uint64_t table = uint64_t(pe) + 24 + optionalSize;
    std::vector<uint8_t> raw(size_t(count) * 40);
    if (!source.readAt(table, raw.data(), raw.size()))
        return fail(error, "The stub is not a Windows program.");
    *headerEnd = table + raw.size();
    sections->clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = &raw[i * 40];
        // The file stores the virtual size before the address, hence offset 12 ahead of 8.
        sections->push_back({get32(s + 12), get32(s + 8), get32(s + 16), get32(s + 20)});
    }
    return true;
}

} // namespace

bool peImageEnd(ByteSource& source, uint64_t* end, std::string* error) {
    std::vector<Section> sections;
    uint32_t rva, size;
    uint64_t last;
    if (!readSections(source, &sections, &last, &rva, &size, error))
        return false;
    // Sections need not lie in file order, so the furthest end wins; those without file data are
    // passed over. Raw data at 0x600 of 0x1000 bytes ends at 0x1600.
    for (const auto& s : sections)
        if (s.rawSize)
            last = std::max<uint64_t>(last, uint64_t(s.rawPointer) + s.rawSize);
    // A source longer than this is accepted: data may follow the image.
    if (last > source.size())
        return fail(error, "The stub is cut short.");
    *end = last;
    return true;
}

bool findIconResource(const std::vector<uint8_t>& pe, size_t* offset, size_t* size,
                      std::string* error) {
    MemorySource source(pe);
    std::vector<Section> sections;
    uint32_t rootRva, rootSize;
    uint64_t headerEnd;
    if (!readSections(source, &sections, &headerEnd, &rootRva, &rootSize, error))
        return false;
    // Turns a memory address into a file position. For a section at address 0x3000 with its data
    // at 0x1200, 0x3010 gives 0x1210. The whole range must lie in one section's file data and
    // inside the file.
    auto fileOffset = [&](uint32_t rva, uint32_t length, size_t* out) {
        for (const auto& s : sections) {
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
                length <= s.rawSize - (rva - s.virtualAddress)) {
                const uint64_t pos = uint64_t(s.rawPointer) + (rva - s.virtualAddress);
                if (pos + length > pe.size())
                    return false;
                *out = size_t(pos);
                return true;
            }
        }
        return false;
    };
    size_t root;
    // Mapping the full size of the tree here is what lets the later steps check offsets against
    // rootSize alone.
    if (!rootRva || !fileOffset(rootRva, rootSize, &root))
        return fail(error, "The stub has no resources.");
    // Offsets inside the resource tree count from its root and must stay inside it.
    auto entryAt = [&](uint32_t dirOffset, int wantedId, uint32_t* target) {
        if (uint64_t(dirOffset) + 16 > rootSize)
            return false;
        const uint8_t* dir = &pe[root + dirOffset];
        // Named and numbered entries are counted apart but stand in one list, eight bytes each,
        // after a 16-byte header.
        const uint32_t n = uint32_t(get16(dir + 12)) + get16(dir + 14);
        if (uint64_t(dirOffset) + 16 + uint64_t(n) * 8 > rootSize)
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = dir + 16 + i * 8;
            const uint32_t name = get32(e);
            // A set high bit means the entry has a text name, which cannot match a number.
            if (wantedId < 0 || (!(name & 0x80000000) && name == uint32_t(wantedId))) {
                *target = get32(e + 4);
                return true;
            }
        }
        return false;
    };
    const uint32_t kSubdir = 0x80000000;
    uint32_t types, ids, langs;
    // The tree has three levels: type (3 is an icon), number and language. The high bit marks a
    // further directory, so it must be set on the first two results and clear on the last, which
    // points to a 16-byte data entry.
    if (!entryAt(0, 3, &types) || !(types & kSubdir) || !entryAt(types & ~kSubdir, -1, &ids) ||
        !(ids & kSubdir) || !entryAt(ids & ~kSubdir, -1, &langs) || (langs & kSubdir) ||
        uint64_t(langs) + 16 > rootSize)
        return fail(error, "The stub has no icon resource.");
    const uint8_t* data = &pe[root + langs];
    // Unlike the offsets before it, this field is a memory address, so it goes through the section
    // table.
    if (!fileOffset(get32(data), get32(data + 4), offset))
        return fail(error, "The stub's icon resource lies outside the file.");
    *size = get32(data + 4);
    return true;
}

} // namespace tolvex::sfx
