/*
 * Carries program events to listener objects registered with the current accumulator and then to
 * plain functions, the reactions, kept in a list here. A Notify function loads the accumulator
 * and, if there is one, calls its event method. For object, project, play-state and marker events
 * that method looks up an operation number in a fixed table, then walks the matching slot under
 * the accumulator's lock. Reactions have a lock of their own and also get codes that the tables
 * lack. Video-mode events go to listeners only.
 */
#include "core/ProgramListeners.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <span>

namespace {

std::atomic<CGeneralProgramListenerAccu*> g_accu{nullptr};
std::atomic<ArrangementOfObjectFn> g_arrangementOf{nullptr};
std::atomic<OpenProjectTestFn> g_openProjectTest{nullptr};

struct Reaction {
    int id;
    TProgramEventKind kind;
    ProgramEventReaction fn;
};
std::mutex g_reactionLock;
// Guarded by g_reactionLock.
std::vector<Reaction> g_reactions;
// Starts at 1, so that 0 can stand for a refused registration; raised only under g_reactionLock.
int g_nextReactionId = 1;
// Mirrors how many entries of each kind g_reactions holds, so an event without reactions costs one
// atomic load and no lock.
std::atomic<int> g_reactionCount[PEK_COUNT];

bool HasReactions(TProgramEventKind kind) {
    return g_reactionCount[kind].load() > 0;
}

// Runs a snapshot: a reaction may add or remove reactions.
void RunReactions(TProgramEventKind kind, TProgramEvent event, ProjektInfo* project, void* subject,
                  intptr_t value) {
    if (!HasReactions(kind))
        return;
    // The reactions of this kind, on the stack unless there are many: value changes come here on
    // every step of a drag.
    constexpr size_t kOnStack = 16;
    ProgramEventReaction onStack[kOnStack];
    std::vector<ProgramEventReaction> onHeap;
    size_t count = 0;
    {
        // The lock covers only the copying. It is not recursive, so a reaction that adds or
        // removes one would deadlock if it were called under it.
        std::lock_guard<std::mutex> g(g_reactionLock);
        for (const Reaction& r : g_reactions) {
            if (r.kind != kind)
                continue;
            if (count < kOnStack) {
                onStack[count++] = r.fn;
                continue;
            }
            // The 17th match moves the 16 pointers from the stack to the heap and is then
            // appended; later ones are only appended. With 18 matches, onHeap and count both end
            // at 18, in registration order.
            if (onHeap.empty())
                onHeap.assign(onStack, onStack + kOnStack);
            onHeap.push_back(r.fn);
            ++count;
        }
    }
    const ProgramEventReaction* snapshot = onHeap.empty() ? onStack : onHeap.data();
    for (ProgramEventReaction fn : std::span<const ProgramEventReaction>(snapshot, count))
        fn(event, project, subject, value);
}
// The project the innermost CObjectOwnerScope names on this thread.
thread_local ProjektInfo* t_objectOwner = nullptr;

// The position in the table is the operation number, so moving an entry renumbers operations for
// the listeners.
int IndexIn(const TProgramEvent* codes, int n, TProgramEvent event) {
    for (int i = 0; i < n; ++i)
        if (codes[i] == event)
            return i;
    return -1;
}

} // namespace

// Code 3 (PE_OBJECT_CHANGED) stands at index 12 and so reaches operation 12, while 0
// (PE_OBJECT_NEW) is not in the table and gives -1.
int ObjectListenerOperation(TProgramEvent event) {
    // Operation 0 is reached by no event.
    static const TProgramEvent codes[] = {INT32_MIN, 1,  19, 10, 11, 9,  30, 31, 32, 34,
                                          33,        35, 3,  40, 42, 46, 47, 53, 54};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

int ProjectListenerOperation(TProgramEvent event) {
    static const TProgramEvent codes[] = {25, 1, 24, 23, 39, 41};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

int PlayStateListenerOperation(TProgramEvent event) {
    // Three state operations, then the three position operations.
    static const TProgramEvent codes[] = {5, 6, 28, 43, 44, 45};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

// Marker code 1 gives operation 2 here, but the same number gives 1 in the object and project
// tables, so a code has to go to the function of its own kind.
int MarkerListenerOperation(TProgramEvent event) {
    static const TProgramEvent codes[] = {17, 0, 1, 3, 18, 4, 2};
    return IndexIn(codes, static_cast<int>(std::size(codes)), event);
}

// Null and duplicates are ignored: a listener added twice is notified once per event, and one
// Remove takes it out. The slot stores bare pointers, so a listener has to be removed before it is
// destroyed.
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

// Holds the lock through all the calls: a Remove from another thread waits until the walk ends,
// while a listener on this thread can re-enter because the mutex is recursive.
template <typename L, typename F> void CGeneralProgramListenerAccu::Dispatch(Slot<L>& s, F&& call) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Listeners may add or remove listeners while they are notified: walk a snapshot and skip
    // those that were removed meanwhile. A value change notifies on every step of a drag: the
    // snapshot lies on the stack unless there are many listeners.
    constexpr size_t kOnStack = 32;
    L* onStack[kOnStack];
    std::vector<L*> onHeap;
    const size_t count = s.listeners.size();
    L** snapshot = onStack;
    if (count > kOnStack) {
        onHeap = s.listeners;
        snapshot = onHeap.data();
    } else {
        std::copy(s.listeners.begin(), s.listeners.end(), onStack);
    }
    const unsigned generation = s.generation;
    for (L* l : std::span<L*>(snapshot, count)) {
        // The linear search is needed only once the list has changed. If the first of three
        // listeners removes the second, the generation differs, the second is not found and is
        // skipped, and the third is still called. A listener added during the walk waits for the
        // next event.
        if (s.generation != generation &&
            std::find(s.listeners.begin(), s.listeners.end(), l) == s.listeners.end())
            continue;
        call(l);
    }
}

void CGeneralProgramListenerAccu::AddObjectListener(IObjectListener* l) {
    // Taken here as well as in Add, so that the list and m_objectCount change as one step;
    // otherwise two threads could store their counts in the wrong order.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Add(m_object, l);
    m_objectCount.store(m_object.listeners.size());
}
void CGeneralProgramListenerAccu::RemoveObjectListener(IObjectListener* l) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Remove(m_object, l);
    m_objectCount.store(m_object.listeners.size());
}
void CGeneralProgramListenerAccu::AddProjectListener(IProjectListener* l) {
    Add(m_project, l);
}
void CGeneralProgramListenerAccu::RemoveProjectListener(IProjectListener* l) {
    Remove(m_project, l);
}
void CGeneralProgramListenerAccu::AddPlayStateListener(IPlayStateListener* l) {
    Add(m_playState, l);
}
void CGeneralProgramListenerAccu::RemovePlayStateListener(IPlayStateListener* l) {
    Remove(m_playState, l);
}
void CGeneralProgramListenerAccu::AddMarkerListener(IMarkerListener* l) {
    Add(m_marker, l);
}
void CGeneralProgramListenerAccu::RemoveMarkerListener(IMarkerListener* l) {
    Remove(m_marker, l);
}
void CGeneralProgramListenerAccu::AddApplicationStateListener(IApplicationStateListener* l) {
    Add(m_appState, l);
}
void CGeneralProgramListenerAccu::RemoveApplicationStateListener(IApplicationStateListener* l) {
    Remove(m_appState, l);
}

void CGeneralProgramListenerAccu::ObjectEvent(TProgramEvent event, ProjektInfo* arrangement,
                                              PlayListEntry* object, intptr_t parameter) {
    int op = ObjectListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_object,
             [&](IObjectListener* l) { l->OnObjectEvent(op, event, arrangement, object, parameter); });
}

void CGeneralProgramListenerAccu::ProjectEvent(TProgramEvent event, ProjektInfo* project, void* other) {
    int op = ProjectListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_project, [&](IProjectListener* l) { l->OnProjectEvent(op, event, project, other); });
}

void CGeneralProgramListenerAccu::PlayStateEvent(TProgramEvent event, ProjektInfo* arrangement,
                                                 int64_t value) {
    int op = PlayStateListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_playState, [&](IPlayStateListener* l) { l->OnPlayStateEvent(op, event, arrangement, value); });
}

void CGeneralProgramListenerAccu::MarkerEvent(TProgramEvent event, ProjektInfo* arrangement,
                                              MarkerListEntry* marker) {
    int op = MarkerListenerOperation(event);
    if (op < 0)
        return;
    Dispatch(m_marker, [&](IMarkerListener* l) { l->OnMarkerEvent(op, event, arrangement, marker); });
}

// This kind has no table: the caller gives the operation itself. One outside 0 to 3 reaches no
// listener, though NotifyApplicationStateListeners still runs the reactions.
void CGeneralProgramListenerAccu::ApplicationStateEvent(int op, TProgramEvent event, intptr_t value) {
    if (op < 0 || op > 3)
        return;
    Dispatch(m_appState, [&](IApplicationStateListener* l) { l->OnApplicationStateEvent(op, event, value); });
}

void CGeneralProgramListenerAccu::AddVideoModeListener(IVideoModeListener* l) {
    Add(m_videoMode, l);
}
void CGeneralProgramListenerAccu::RemoveVideoModeListener(IVideoModeListener* l) {
    Remove(m_videoMode, l);
}

void CGeneralProgramListenerAccu::VideoModeEvent(TProgramEvent event, IWoxVideoMode* mode) {
    Dispatch(m_videoMode, [&](IVideoModeListener* l) { l->OnVideoModeEvent(event, mode); });
}

size_t CGeneralProgramListenerAccu::ListenerCount() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_object.listeners.size() + m_project.listeners.size() + m_playState.listeners.size() +
           m_marker.listeners.size() + m_appState.listeners.size() + m_videoMode.listeners.size();
}

// Reads without the lock, so the answer can be out of date when it is used; Dispatch works from
// the list itself.
bool CGeneralProgramListenerAccu::HasObjectListeners() const {
    return m_objectCount.load() != 0;
}

CGeneralProgramListenerAccu* GetProgramListenerAccu() {
    return g_accu.load();
}
void SetProgramListenerAccu(CGeneralProgramListenerAccu* accu) {
    g_accu.store(accu);
}
void SetArrangementOfObjectResolver(ArrangementOfObjectFn fn) {
    g_arrangementOf.store(fn);
}

// Keeping the outer project lets scopes nest, as long as they end in reverse order, as local
// variables do. A scope made with null hides the outer one.
CObjectOwnerScope::CObjectOwnerScope(ProjektInfo* owner) : m_previous(t_objectOwner) {
    t_objectOwner = owner;
}
CObjectOwnerScope::~CObjectOwnerScope() {
    t_objectOwner = m_previous;
}
ProjektInfo* CObjectOwnerScope::Current() {
    return t_objectOwner;
}

void SetOpenProjectTest(OpenProjectTestFn fn) {
    g_openProjectTest.store(fn);
}

int AddProgramEventReaction(TProgramEventKind kind, ProgramEventReaction reaction) {
    // The range check also guards the index into g_reactionCount. A function registered twice gets
    // two ids and runs twice.
    if (!reaction || kind < 0 || kind >= PEK_COUNT)
        return 0;
    std::lock_guard<std::mutex> g(g_reactionLock);
    const int id = g_nextReactionId++;
    g_reactions.push_back({id, kind, reaction});
    ++g_reactionCount[kind];
    return id;
}

void RemoveProgramEventReaction(int id) {
    std::lock_guard<std::mutex> g(g_reactionLock);
    for (auto it = g_reactions.begin(); it != g_reactions.end(); ++it) {
        if (it->id == id) {
            // The kind is read before erase invalidates the iterator; for the same reason the loop
            // ends right after. An unknown id changes nothing.
            --g_reactionCount[it->kind];
            g_reactions.erase(it);
            return;
        }
    }
}

void NotifyObjectListeners(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->ObjectEvent(event, arrangement, object, 0);
        RunReactions(PEK_OBJECT, event, arrangement, object, 0);
    }
}

void NotifyObjectListenersEx(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event,
                             int parameter) {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    // Finding the arrangement of an object walks the model: only do it when someone listens.
    if (!accu)
        return;
    // Listeners matter only if the code has an operation: 12 (PE_OBJECT_START_EDGE) has none, so
    // without object reactions the function ends before the search.
    const bool listeners = accu->HasObjectListeners() && ObjectListenerOperation(event) >= 0;
    if (!listeners && !HasReactions(PEK_OBJECT))
        return;
    // The thread's owner scope is asked first, as it costs no search, then the resolver. If
    // neither gives an arrangement, the event goes out with null.
    if (!arrangement && object)
        arrangement = CObjectOwnerScope::Current();
    if (!arrangement && object)
        if (ArrangementOfObjectFn fn = g_arrangementOf.load())
            arrangement = fn(object);
    accu->ObjectEvent(event, arrangement, object, parameter);
    RunReactions(PEK_OBJECT, event, arrangement, object, parameter);
}

void NotifyProjectListeners(ProjektInfo* project, void* other, TProgramEvent event, int value) {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    if (!accu)
        return;
    // A null project skips the test and is announced, and while no test is set every project
    // passes. One that fails reaches neither listeners nor reactions.
    if (project)
        if (OpenProjectTestFn isOpen = g_openProjectTest.load(); isOpen && !isOpen(project))
            return;
    accu->ProjectEvent(event, project, other);
    RunReactions(PEK_PROJECT, event, project, other, value);
}

void NotifyMarkerListeners(ProjektInfo* arrangement, MarkerListEntry* marker, TProgramEvent event) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->MarkerEvent(event, arrangement, marker);
        RunReactions(PEK_MARKER, event, arrangement, marker, 0);
    }
}

void NotifyPlayStateListeners(ProjektInfo* project, TProgramEvent event, int64_t value) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->PlayStateEvent(event, project, value);
        RunReactions(PEK_PLAY_STATE, event, project, nullptr, static_cast<intptr_t>(value));
    }
}

void NotifyApplicationStateListeners(int op, TProgramEvent event, intptr_t value) {
    // Reactions of this kind get null for both project and subject, and are not told the
    // operation.
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->ApplicationStateEvent(op, event, value);
        RunReactions(PEK_APPLICATION_STATE, event, nullptr, nullptr, value);
    }
}

void NotifyVideoModeListeners(TProgramEvent event, IWoxVideoMode* mode) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
        accu->VideoModeEvent(event, mode);
}
