#include "app/instancemarker.h"

#include <QDir>
#include <QStandardPaths>

namespace tolvex {

QString InstanceMarker::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
}

InstanceMarker::InstanceMarker(const QString& path) : m_lock(std::make_unique<QLockFile>(path)) {
    // A running instance may run for days: the marker never goes stale by age, only when its
    // owner process is gone (QLockFile checks that itself).
    m_lock->setStaleLockTime(0);
}

bool InstanceMarker::acquire() {
    if (m_lock->tryLock(0))
        return true;
    // A marker without a readable owner (cut short when it was written) cannot belong to a
    // running instance that Qt could recognise; it is left-over, like one of a dead process.
    qint64 pid = 0;
    QString host, app;
    if (m_lock->error() == QLockFile::LockFailedError && !m_lock->getLockInfo(&pid, &host, &app)) {
        m_lock->removeStaleLockFile();
        return m_lock->tryLock(0);
    }
    return false;
}

} // namespace tolvex
