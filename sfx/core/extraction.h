#pragma once
// Extracting every entry of an archive into a destination: names checked, existing files
// handled by the overwrite mode, each file written beside its place and put there only once it
// is complete and its checksum matches.

#include "extractrules.h"
#include "ziparchive.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvex::sfx {

// The destination folder as the platform sees it. Paths are relative, checked, "/" between
// their parts.
class ExtractTarget {
public:
    virtual ~ExtractTarget() = default;
    // False (with `reason`) when the destination cannot hold a file or folder at `path`, such
    // as a path longer than the system allows; asked before anything is made for the entry.
    virtual bool canHold(const std::string& /*path*/, std::string* /*reason*/) { return true; }
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool makeDirectories(const std::string& path, std::string* error) = 0;
    // A temporary file beside `path`, to be committed or discarded.
    virtual std::unique_ptr<ByteSink> beginFile(const std::string& path, std::string* error) = 0;
    // Closes the temporary file, gives it the entry's time and puts it in place of `path`.
    virtual bool commitFile(std::unique_ptr<ByteSink> file, const std::string& path,
                            const ZipEntry& entry, std::string* error) = 0;
    virtual void discardFile(std::unique_ptr<ByteSink> file, const std::string& path) = 0;
};

class ExtractObserver {
public:
    virtual ~ExtractObserver() = default;
    // Asked in Confirm mode for an existing file.
    virtual OverwriteAnswer askOverwrite(const std::string& /*path*/) {
        return OverwriteAnswer::No;
    }
    // Bytes done of all; false stops the extraction.
    virtual bool progress(const std::string& /*name*/, uint64_t /*done*/, uint64_t /*total*/) {
        return true;
    }
};

struct ExtractReport {
    size_t extracted = 0;              // files written
    size_t kept = 0;                   // existing files left as they were
    std::vector<std::string> problems; // "name: reason", one per entry not extracted
    bool cancelled = false;
    bool complete() const { return problems.empty() && !cancelled; }
};

ExtractReport extractAll(ByteSource& source, const ZipLayout& layout,
                         const std::vector<ZipEntry>& entries, ExtractTarget& target,
                         OverwritePolicy& policy, ExtractObserver& observer);

} // namespace tolvex::sfx
