#include "app/instancemarker.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace tolvex {

struct InstanceMarker::State {
    explicit State(const QString& path) : lock(path) {}
    QLockFile lock;
};

QString InstanceMarker::defaultName() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
}

InstanceMarker::InstanceMarker(const QString& name) : m_state(std::make_unique<State>(name)) {
    // A running instance may run for days: the marker never goes stale by age, only when its
    // owner process is gone (QLockFile checks that itself).
    m_state->lock.setStaleLockTime(0);
}

InstanceMarker::~InstanceMarker() = default;

bool InstanceMarker::acquire() {
    QLockFile& lock = m_state->lock;
    if (lock.tryLock(0))
        return true;
    // A marker without a readable owner (cut short when it was written) cannot belong to a
    // running instance that Qt could recognise; it is left-over, like one of a dead process.
    qint64 pid = 0;
    QString host, app;
    if (lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&pid, &host, &app)) {
        lock.removeStaleLockFile();
        return lock.tryLock(0);
    }
    return false;
}

bool InstanceMarker::held() const {
    return m_state->lock.isLocked();
}

} // namespace tolvex
