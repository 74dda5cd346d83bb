#include "core/ProgramListeners.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CGeneralProgramListenerAccu*> g_accu{nullptr};
std::atomic<ArrangementOfObjectFn> g_arrangementOf{nullptr};

int IndexIn(const TProgramEvent* codes, int n, TProgramEvent event) {
    for (int i = 0; i < n; ++i)
        if (codes[i] == event)
            return i;
    return -1;
}

} // namespace

int ObjectListenerOperation(TProgramEvent event) {
    static const TProgramEvent codes[] = {0, 1, 19, 10, 11, 9, 30, 31, 32, 34, 33, 35, 3, 40, 42, 46, 47, 53, 54};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

int ProjectListenerOperation(TProgramEvent event) {
    static const TProgramEvent codes[] = {25, 1, 24, 23, 39, 41};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

int PlayStateListenerOperation(TProgramEvent event) {
    // Start, stop and the third state event share their operations with the play-position,
    // second position and cursor events.
    switch (event) {
    case 5:
    case 43: return 0;
    case 6:
    case 44: return 1;
    case 28:
    case 45: return 2;
    default: return -1;
    }
}

int MarkerListenerOperation(TProgramEvent event) {
    static const TProgramEvent codes[] = {17, 0, 1, 3, 18, 4};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

template <typename L> void CGeneralProgramListenerAccu::Add(Slot<L>& s, L* l) {
    if (!l)
        return;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (std::find(s.listeners.begin(), s.listeners.end(), l) == s.listeners.end()) {
        s.listeners.push_back(l);
        ++s.generation;
    }
}

template <typename L> void CGeneralProgramListenerAccu::Remove(Slot<L>& s, L* l) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = std::find(s.listeners.begin(), s.listeners.end(), l);
    if (it != s.listeners.end()) {
        s.listeners.erase(it);
        ++s.generation;
    }
}

template <typename L, typename F> void CGeneralProgramListenerAccu::Dispatch(Slot<L>& s, F&& call) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Listeners may add or remove listeners while they are notified: walk a snapshot and skip
    // those that were removed meanwhile.
    const std::vector<L*> snapshot = s.listeners;
    const unsigned generation = s.generation;
    for (L* l : snapshot) {
        if (s.generation != generation &&
            std::find(s.listeners.begin(), s.listeners.end(), l) == s.listeners.end())
            continue;
        call(l);
    }
}

void CGeneralProgramListenerAccu::AddObjectListener(IObjectListener* l) { Add(m_object, l); }
void CGeneralProgramListenerAccu::RemoveObjectListener(IObjectListener* l) { Remove(m_object, l); }
void CGeneralProgramListenerAccu::AddProjectListener(IProjectListener* l) { Add(m_project, l); }
void CGeneralProgramListenerAccu::RemoveProjectListener(IProjectListener* l) { Remove(m_project, l); }
void CGeneralProgramListenerAccu::AddPlayStateListener(IPlayStateListener* l) { Add(m_playState, l); }
void CGeneralProgramListenerAccu::RemovePlayStateListener(IPlayStateListener* l) { Remove(m_playState, l); }
void CGeneralProgramListenerAccu::AddMarkerListener(IMarkerListener* l) { Add(m_marker, l); }
void CGeneralProgramListenerAccu::RemoveMarkerListener(IMarkerListener* l) { Remove(m_marker, l); }
void CGeneralProgramListenerAccu::AddApplicationStateListener(IApplicationStateListener* l) { Add(m_appState, l); }
void CGeneralProgramListenerAccu::RemoveApplicationStateListener(IApplicationStateListener* l) {
    Remove(m_appState, l);
}

void CGeneralProgramListenerAccu::ObjectEvent(TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                                              intptr_t parameter) {
    int op = ObjectListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_object, [&](IObjectListener* l) { l->OnObjectEvent(op, event, arrangement, object, parameter); });
}

void CGeneralProgramListenerAccu::ProjectEvent(TProgramEvent event, ProjektInfo* project, void* other) {
    int op = ProjectListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_project, [&](IProjectListener* l) { l->OnProjectEvent(op, event, project, other); });
}

void CGeneralProgramListenerAccu::PlayStateEvent(TProgramEvent event, ProjektInfo* arrangement, int64_t value) {
    int op = PlayStateListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_playState, [&](IPlayStateListener* l) { l->OnPlayStateEvent(op, event, arrangement, value); });
}

void CGeneralProgramListenerAccu::MarkerEvent(TProgramEvent event, ProjektInfo* arrangement, MarkerListEntry* marker) {
    int op = MarkerListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_marker, [&](IMarkerListener* l) { l->OnMarkerEvent(op, event, arrangement, marker); });
}

void CGeneralProgramListenerAccu::ApplicationStateEvent(int op, TProgramEvent event, intptr_t value) {
    if (op < 0 || op > 3)
        return;
    Dispatch(m_appState, [&](IApplicationStateListener* l) { l->OnApplicationStateEvent(op, event, value); });
}

size_t CGeneralProgramListenerAccu::ListenerCount() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_object.listeners.size() + m_project.listeners.size() + m_playState.listeners.size() +
           m_marker.listeners.size() + m_appState.listeners.size();
}

bool CGeneralProgramListenerAccu::HasObjectListeners() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return !m_object.listeners.empty();
}

CGeneralProgramListenerAccu* GetProgramListenerAccu() { return g_accu.load(); }
void SetProgramListenerAccu(CGeneralProgramListenerAccu* accu) { g_accu.store(accu); }
void SetArrangementOfObjectResolver(ArrangementOfObjectFn fn) { g_arrangementOf.store(fn); }

void NotifyObjectListeners(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
        accu->ObjectEvent(event, arrangement, object, 0);
}

void NotifyObjectListenersEx(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event, int parameter) {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    // Finding the arrangement of an object walks the model: only do it when someone listens.
    if (!accu || !accu->HasObjectListeners() || ObjectListenerOperation(event) < 0)
        return;
    if (!arrangement && object)
        if (ArrangementOfObjectFn fn = g_arrangementOf.load())
            arrangement = fn(object);
    accu->ObjectEvent(event, arrangement, object, parameter);
}

void NotifyProjectListeners(ProjektInfo* project, void* other, TProgramEvent event, int) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
        accu->ProjectEvent(event, project, other);
}

void NotifyMarkerListeners(ProjektInfo* arrangement, MarkerListEntry* marker, TProgramEvent event) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
        accu->MarkerEvent(event, arrangement, marker);
}
