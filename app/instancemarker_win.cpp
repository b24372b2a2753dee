#include "app/instancemarker.h"

#include <windows.h>

namespace tolvex {

namespace {
// An atom deleted as often as it could have been added, at most: one left by a killed instance
// has a count of one.
constexpr int kMostDeletes = 1024;
} // namespace

struct InstanceMarker::State {
    std::wstring name;
    HANDLE mutex = nullptr;
    ATOM atom = 0; // the handle of the atom this instance added; 0 when it added none
};

QString InstanceMarker::defaultName() {
    return QStringLiteral("TOLVEX_RUNNING");
}

InstanceMarker::InstanceMarker(const QString& name) : m_state(std::make_unique<State>()) {
    m_state->name = name.toStdWString();
}

InstanceMarker::~InstanceMarker() {
    // Only the instance that made the marker deletes it, by its handle.
    if (m_state->atom)
        GlobalDeleteAtom(m_state->atom);
    if (m_state->mutex) {
        ReleaseMutex(m_state->mutex);
        CloseHandle(m_state->mutex);
    }
}

bool InstanceMarker::acquire() {
    if (m_state->mutex)
        return true;
    // The mutex lives exactly as long as the instance that made it: the system closes its
    // handle when the process ends, however it ends. One that exists belongs to a running one.
    const std::wstring mutexName = L"Local\\" + m_state->name;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // No instance runs, so an atom of that name was left by one that was stopped by force (a
    // global atom stays until it is deleted or the user logs off): it is taken away.
    for (int i = 0; i < kMostDeletes && GlobalFindAtomW(m_state->name.c_str()) != 0; ++i)
        GlobalDeleteAtom(GlobalFindAtomW(m_state->name.c_str()));
    m_state->atom = GlobalAddAtomW(m_state->name.c_str());
    m_state->mutex = mutex;
    return true;
}

bool InstanceMarker::held() const {
    return m_state->mutex != nullptr;
}

} // namespace tolvex
