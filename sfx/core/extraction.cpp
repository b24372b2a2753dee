/*
 * Takes the entries in list order through a series of checks and then into a file. The name, the
 * target's limits, the link flag and the entry's header are checked before the target is asked to
 * make anything. Data goes into a sink from beginFile, which is then handed to either commitFile
 * or discardFile. A refused or failed entry adds a line to the report and the loop goes on; an
 * observer answering false ends it.
 */
#include "extraction.h"

#include "entrypath.h"

namespace tolvex::sfx {

ExtractReport extractAll(ByteSource& source, const ZipLayout& layout,
                         const std::vector<ZipEntry>& entries, ExtractTarget& target,
                         OverwritePolicy& policy, ExtractObserver& observer) {
    ExtractReport report;
    uint64_t total = 0, done = 0;
    for (const auto& e : entries)
        total += e.size;

    for (const auto& entry : entries) {
        std::string path, reason;
        auto problem = [&](const std::string& why) {
            report.problems.push_back(entry.name + ": " + why);
        };
        if (!observer.progress(entry.name, done, total)) {
            report.cancelled = true;
            break;
        }
        if (!checkEntryName(entry.name, &path, &reason) || !target.canHold(path, &reason)) {
            problem(reason);
            // A skipped entry still counts as done, so the bar reaches the total: with sizes 100
            // and 50, refusing the first makes the second start at 100 of 150.
            done += entry.size;
            continue;
        }
        if (entry.isSymlink) {
            problem("symbolic links are not extracted");
            done += entry.size;
            continue;
        }
        // Refused before its folder is made, so that nothing at all is written for it.
        uint64_t dataStart = 0;
        if (!checkEntryHeader(source, layout, entry, &dataStart, &reason)) {
            problem(reason);
            done += entry.size;
            continue;
        }
        const size_t slash = path.rfind('/');
        // "a/b/c.txt" needs "a/b", a folder entry "a/b" needs itself, and "c.txt" needs nothing
        // made.
        const std::string folder = entry.isDirectory            ? path
                                   : slash == std::string::npos ? std::string()
                                                                : path.substr(0, slash);
        if (!folder.empty() && !target.makeDirectories(folder, &reason)) {
            problem(reason);
            done += entry.size;
            continue;
        }
        if (entry.isDirectory)
            continue;
        if (target.fileExists(path) &&
            !policy.replaceExisting([&] { return observer.askOverwrite(path); })) {
            ++report.kept;
            done += entry.size;
            continue;
        }
        auto file = target.beginFile(path, &reason);
        if (!file) {
            problem(reason);
            done += entry.size;
            continue;
        }
        // Tells a stop by the observer from a real failure, as both make extractCheckedEntry
        // return false.
        bool stopped = false;
        const uint64_t before = done;
        const bool ok = extractCheckedEntry(
            source, entry, dataStart, *file,
            [&](uint64_t written) {
                // `written` counts from the start of this entry, hence the sum with `before`.
                stopped = !observer.progress(entry.name, before + written, total);
                return !stopped;
            },
            &reason);
        done = before + entry.size;
        if (!ok) {
            target.discardFile(std::move(file), path);
            if (stopped) {
                report.cancelled = true;
                break;
            }
            problem(reason);
            continue;
        }
        if (!target.commitFile(std::move(file), path, entry, &reason)) {
            problem(reason);
            continue;
        }
        ++report.extracted;
    }
    if (!report.cancelled)
        observer.progress(std::string(), total, total);
    return report;
}

} // namespace tolvex::sfx
