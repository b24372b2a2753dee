#pragma once
// The marker of a running instance: a lock file "TOLVEX_RUNNING.lock" in the user's runtime
// directory. Only the instance that made the marker removes it (when this object goes away). A
// marker whose process no longer runs, or that holds no readable owner, counts as absent, so an
// instance that was stopped by force does not block the next start.

#include <QLockFile>
#include <QString>
#include <memory>

namespace tolvex {

class InstanceMarker {
public:
    // The marker's path in the per-user runtime directory.
    static QString defaultPath();

    explicit InstanceMarker(const QString& path = defaultPath());

    // Makes the marker; false when another running instance holds it.
    bool acquire();
    bool held() const { return m_lock->isLocked(); }

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace tolvex
