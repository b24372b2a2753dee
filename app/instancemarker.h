#pragma once
// The marker of a running instance. Only the instance that made the marker removes it (when this
// object goes away), and a marker left by an instance that was stopped by force does not block
// the next start.
//
// On Windows it is the global atom "TOLVEX_RUNNING", as the program has always had, with a named
// mutex beside it that the system releases when its process ends however it ends: an atom
// without that mutex was left by a killed instance and is replaced (instancemarker_win.cpp).
// Elsewhere it is a lock file "TOLVEX_RUNNING.lock" in the user's runtime directory; a lock whose
// process no longer runs, or that holds no readable owner, counts as absent (instancemarker.cpp).

#include <QString>
#include <memory>

namespace tolvex {

class InstanceMarker {
public:
    // The marker's name: the lock file's path in the per-user runtime directory, or on Windows
    // the atom's name.
    static QString defaultName();

    explicit InstanceMarker(const QString& name = defaultName());
    ~InstanceMarker();
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    // Makes the marker; false when another running instance holds it.
    bool acquire();
    bool held() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tolvex
