#pragma once
// The progress of a packing run: the kinds of report the archive component makes, the arithmetic
// of the progress window (the four byte counters and what each report changes on the window),
// and the observer that is shown those changes. No window here, so it can be tested as a table
// of reports.

#include <QString>
#include <optional>

namespace tolvex {

// The kinds of progress report, in the component's order of values.
enum ProgressType {
    ProgressFileStart = 0, // fileName: the file now being added; size: its size in bytes
    ProgressBytes = 1,     // size: bytes read since the previous report
    ProgressBatchEnd = 2,  // the add is over (also after a failure)
    ProgressFileCount = 3, // size: number of files the add will process
    ProgressTotalSize = 4, // size: total bytes the add will process
};

// The changes one report makes; a field left empty leaves its control as it is.
struct PackProgressUpdate {
    std::optional<QString> fileBeingZipped;
    std::optional<int> currentBar;         // ProgressBar1, 1 to 10001
    std::optional<int> totalBar;           // ProgressBar2, 1 to 10001
    std::optional<QString> totalSizePanel; // StatusBar1, panel 0
    std::optional<QString> fileCountPanel; // StatusBar1, panel 1
};

// The range both bars have.
constexpr int kProgressBarMin = 1;
constexpr int kProgressBarMax = 10001;

// 1 plus done * 10000 / total rounded to the nearest whole number (a half to the even one), the
// product taken in 64 bits and the quotient in extended precision; held within the bar's range.
int progressBarPosition(qint64 done, qint64 total);

class PackProgress {
public:
    PackProgressUpdate report(int type, const QString& fileName, qint64 size);

    qint64 FileBytes = 0;      // size of the file in progress
    qint64 FileBytesDone = 0;  // bytes of that file done so far
    qint64 BatchBytes = 0;     // total size of the add
    qint64 BatchBytesDone = 0; // bytes of the add done so far
};

// Watches a packing run: called on the packing thread after each report of the archive
// component, with what the report changes on a progress window. It may ask the run to stop.
class PackObserver {
public:
    virtual ~PackObserver() = default;
    virtual void packProgress(ProgressType type, const PackProgressUpdate& update) = 0;
};

} // namespace tolvex
