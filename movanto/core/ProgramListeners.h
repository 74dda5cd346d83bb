// The program-wide event distribution: listeners register with the accumulator, and the
// notify functions hand every model event to them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;
struct MarkerListEntry;

// Event codes of the program (object, project, marker, play-state and application events).
typedef int32_t TProgramEvent;

enum : TProgramEvent {
    PE_OBJECT_NEW = 0,
    PE_OBJECT_FREED = 1,
    PE_OBJECT_CHANGED = 3,
    PE_OBJECT_DRAG_START_STRETCH = 10,
    PE_OBJECT_START_EDGE = 12,
    PE_OBJECT_END_EDGE = 13,
    PE_OBJECT_CLICKED = 16,
    PE_OBJECT_PRESSED = 19,
    PE_EFFECT_ON = 30,
    PE_EFFECT_VALUE = 31,
    PE_EFFECT_OFF = 32,
    PE_CURVE_ON = 33,
    PE_CURVE_POINTS = 34,
    PE_CURVE_OFF = 35,
    PE_PLAY_POSITION = 43,
    PE_CURSOR_MOVED = 45,
};

// Each listener has numbered operations; an event reaches the operation that its code maps to
// (see the *Operation functions), with the code itself so that the listener can tell them apart.
class IObjectListener {
public:
    virtual ~IObjectListener() = default;
    // op 0..18; parameter is the effect parameter id for the effect and curve events, else 0.
    virtual void OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                               intptr_t parameter) = 0;
};

class IProjectListener {
public:
    virtual ~IProjectListener() = default;
    // op 0..5; other is the other project or object the event names (or null).
    virtual void OnProjectEvent(int op, TProgramEvent event, ProjektInfo* project, void* other) = 0;
};

class IPlayStateListener {
public:
    virtual ~IPlayStateListener() = default;
    // op 0..2; value is the position for position events.
    virtual void OnPlayStateEvent(int op, TProgramEvent event, ProjektInfo* arrangement, int64_t value) = 0;
};

class IMarkerListener {
public:
    virtual ~IMarkerListener() = default;
    // op 0..5
    virtual void OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement, MarkerListEntry* marker) = 0;
};

class IApplicationStateListener {
public:
    virtual ~IApplicationStateListener() = default;
    // op 0..3 (all have empty defaults in the listeners that do not care).
    virtual void OnApplicationStateEvent(int op, TProgramEvent event, intptr_t value) { (void)op, (void)event, (void)value; }
};

// The operation an event code reaches, or -1 when the interface does not take that code.
int ObjectListenerOperation(TProgramEvent event);
int ProjectListenerOperation(TProgramEvent event);
int PlayStateListenerOperation(TProgramEvent event);
int MarkerListenerOperation(TProgramEvent event);

class CGeneralProgramListenerAccu {
public:
    void AddObjectListener(IObjectListener* l);
    void RemoveObjectListener(IObjectListener* l);
    void AddProjectListener(IProjectListener* l);
    void RemoveProjectListener(IProjectListener* l);
    void AddPlayStateListener(IPlayStateListener* l);
    void RemovePlayStateListener(IPlayStateListener* l);
    void AddMarkerListener(IMarkerListener* l);
    void RemoveMarkerListener(IMarkerListener* l);
    void AddApplicationStateListener(IApplicationStateListener* l);
    void RemoveApplicationStateListener(IApplicationStateListener* l);

    // Dispatch to every registered listener whose interface takes the code. A listener may
    // remove itself (or another) while being notified; removed listeners are not called again.
    void ObjectEvent(TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object, intptr_t parameter = 0);
    void ProjectEvent(TProgramEvent event, ProjektInfo* project, void* other);
    void PlayStateEvent(TProgramEvent event, ProjektInfo* arrangement, int64_t value);
    void MarkerEvent(TProgramEvent event, ProjektInfo* arrangement, MarkerListEntry* marker);
    void ApplicationStateEvent(int op, TProgramEvent event, intptr_t value);

    size_t ListenerCount() const;
    bool HasObjectListeners() const;

private:
    template <typename L> struct Slot {
        std::vector<L*> listeners;
        unsigned generation = 0;
    };
    template <typename L> void Add(Slot<L>& s, L* l);
    template <typename L> void Remove(Slot<L>& s, L* l);
    template <typename L, typename F> void Dispatch(Slot<L>& s, F&& call);

    mutable std::recursive_mutex m_lock;
    Slot<IObjectListener> m_object;
    Slot<IProjectListener> m_project;
    Slot<IPlayStateListener> m_playState;
    Slot<IMarkerListener> m_marker;
    Slot<IApplicationStateListener> m_appState;
};

// The program-wide accumulator (held by the program's globals once they exist); null before.
CGeneralProgramListenerAccu* GetProgramListenerAccu();
void SetProgramListenerAccu(CGeneralProgramListenerAccu* accu);

void NotifyObjectListeners(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event);
// Finds the object's arrangement when none is given, through the resolver the model registers.
void NotifyObjectListenersEx(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event, int parameter);
void NotifyProjectListeners(ProjektInfo* project, void* other, TProgramEvent event, int reserved = 0);
void NotifyMarkerListeners(ProjektInfo* arrangement, MarkerListEntry* marker, TProgramEvent event);

using ArrangementOfObjectFn = ProjektInfo* (*)(PlayListEntry* object);
void SetArrangementOfObjectResolver(ArrangementOfObjectFn fn);
