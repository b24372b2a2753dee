/*
 * Turns byte reports into bar positions and panel texts. Counts add up in the object between
 * calls, so a file's start and the batch's total must be reported before the bytes measured
 * against them.
 */
#include "packaging/packprogress.h"

#include <cmath>

namespace tolvex {

int progressBarPosition(qint64 done, qint64 total) {
    // For 3 of 20000 bytes the quotient is 1.5, rounded to 2, giving position 3.
    const long double quotient =
        static_cast<long double>(done * 10000) / static_cast<long double>(total);
    // nearbyint follows the current rounding mode, which is to nearest, a half to the even one.
    const long double position = 1.0L + std::nearbyintl(quotient);
    // Clamped before the cast, since converting a value beyond int's range is undefined.
    if (position >= kProgressBarMax)
        return kProgressBarMax;
    if (position <= kProgressBarMin)
        return kProgressBarMin;
    return int(position);
}

PackProgressUpdate PackProgress::report(int type, const QString& fileName, qint64 size) {
    PackProgressUpdate update;
    switch (type) {
    case ProgressFileStart:
        update.fileBeingZipped = fileName;
        update.currentBar = kProgressBarMin;
        FileBytes = size;
        FileBytesDone = 0;
        break;
    case ProgressBytes:
        FileBytesDone += size;
        BatchBytesDone += size;
        // A size of zero gives no ratio to take, so the bar goes straight to full.
        update.currentBar =
            FileBytes == 0 ? kProgressBarMax : progressBarPosition(FileBytesDone, FileBytes);
        // Without a nonzero total the bar is left as it is.
        if (BatchBytes != 0)
            update.totalBar = progressBarPosition(BatchBytesDone, BatchBytes);
        break;
    case ProgressBatchEnd:
        update.fileBeingZipped = QString();
        update.currentBar = kProgressBarMin;
        update.totalSizePanel = QString();
        update.fileCountPanel = QString();
        update.totalBar = kProgressBarMin;
        break;
    case ProgressFileCount:
        update.fileCountPanel = QString::number(size) + QStringLiteral(" files");
        break;
    case ProgressTotalSize:
        update.totalSizePanel =
            QStringLiteral("Total size: ") + QString::number(size / 1024) + QStringLiteral(" Kb");
        update.totalBar = kProgressBarMin;
        // The batch's end leaves the counters standing; this report restarts them.
        BatchBytes = size;
        BatchBytesDone = 0;
        break;
    default:
        break;
    }
    return update;
}

} // namespace tolvex
