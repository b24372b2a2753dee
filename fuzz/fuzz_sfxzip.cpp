// The self-extractor's own reading of the program file it runs from: the zip behind the stub,
// the options block and the stub's icon resource. Whatever the file holds, nothing is read
// outside it, no entry writes more than its recorded size, and no refused name reaches the
// destination.
#include "fuzzsupport.h"

#include "core/entrypath.h"
#include "core/extraction.h"
#include "core/sfxconfig.h"
#include "core/ziparchive.h"

#include <map>
#include <memory>

using namespace tolvex;

namespace {

// A sink that checks the reader's promise of writing no more than the entry's recorded size.
class BoundedSink : public sfx::ByteSink {
public:
    explicit BoundedSink(uint64_t limit) : m_limit(limit) {}
    bool write(const void*, size_t count) override {
        written += count;
        fuzz::require(written <= m_limit, "no more than the recorded size is written");
        return true;
    }
    uint64_t written = 0;

private:
    uint64_t m_limit;
};

// The destination folder, in memory: it takes only names that passed the check.
class MemoryTarget : public sfx::ExtractTarget {
public:
    bool fileExists(const std::string& path) override {
        checkPath(path);
        return files.count(path) > 0;
    }
    bool makeDirectories(const std::string& path, std::string*) override {
        checkPath(path);
        return true;
    }
    std::unique_ptr<sfx::ByteSink> beginFile(const std::string& path, std::string*) override {
        checkPath(path);
        return std::make_unique<BoundedSink>(UINT64_MAX);
    }
    bool commitFile(std::unique_ptr<sfx::ByteSink>, const std::string& path, const sfx::ZipEntry&,
                    std::string*) override {
        checkPath(path);
        files[path] = true;
        return true;
    }
    void discardFile(std::unique_ptr<sfx::ByteSink>, const std::string& path) override {
        checkPath(path);
    }
    std::map<std::string, bool> files;

private:
    static void checkPath(const std::string& path) {
        std::string clean, reason;
        fuzz::require(sfx::checkEntryName(path, &clean, &reason) && clean == path,
                      "only checked paths reach the destination");
    }
};

// Says "No" when asked, so that Confirm mode keeps the existing files.
class QuietObserver : public sfx::ExtractObserver {};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    sfx::MemorySource source(bytes);
    std::string error;

    sfx::SfxConfig config;
    uint64_t stubEnd = 0;
    if (sfx::peImageEnd(source, &stubEnd, &error)) {
        fuzz::require(stubEnd <= size, "the stub ends inside the file");
        sfx::decodeConfig(source, stubEnd, &config, &error);
    }
    sfx::decodeConfig(source, 0, &config, &error);
    size_t iconOffset = 0, iconSize = 0;
    if (sfx::findIconResource(bytes, &iconOffset, &iconSize, &error))
        fuzz::require(iconOffset <= size && iconSize <= size - iconOffset,
                      "the icon lies inside the file");

    sfx::ZipLayout layout;
    if (!sfx::locateZip(source, &layout, &error))
        return 0;
    std::vector<sfx::ZipEntry> entries;
    if (!sfx::readCentralDirectory(source, layout, &entries, &error))
        return 0;
    for (const sfx::ZipEntry& entry : entries) {
        std::string clean, reason;
        if (sfx::checkEntryName(entry.name, &clean, &reason))
            fuzz::require(("/" + clean + "/").find("/../") == std::string::npos &&
                              clean.front() != '/',
                          "a checked name stays below the destination");
        BoundedSink sink(entry.size);
        sfx::extractEntry(source, layout, entry, sink, nullptr, &error);
    }
    // Entries found apart share no byte, so their data cannot add up to more than the file.
    if (sfx::checkEntriesApart(source, layout, entries, &error)) {
        uint64_t data = 0;
        for (const sfx::ZipEntry& entry : entries)
            if (sfx::checkEntryHeader(source, layout, entry, nullptr, &error))
                data += entry.compressedSize;
        fuzz::require(data <= size, "entries apart share no bytes");
    }
    MemoryTarget target;
    sfx::OverwritePolicy policy(sfx::OverwriteMode::Confirm, true);
    QuietObserver observer;
    sfx::extractAll(source, layout, entries, target, policy, observer);

    // The conversion moves the offsets of the archive's tail; a damaged tail must be refused.
    std::vector<uint8_t> tail(bytes.begin() + std::ptrdiff_t(layout.tailStart()), bytes.end());
    sfx::shiftZipTail(tail, layout, 4096, &error);
    return 0;
}
