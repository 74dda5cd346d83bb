// The program-wide event distribution: listeners register with the accumulator, and the
// notify functions hand every model event to them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <atomic>
#include <mutex>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;
struct MarkerListEntry;

// Event codes of the program (object, project, marker, play-state and application events).
// Object, project and marker codes overlap: the notify function says which kind is meant.
typedef int32_t TProgramEvent;

enum : TProgramEvent {
    // object events
    PE_OBJECT_NEW = 0, // no listener operation takes it
    PE_OBJECT_FREED = 1,
    PE_OBJECT_CHANGED = 3, // changed or dragged; transition length set
    PE_OBJECT_EVENT_9 = 9,
    PE_OBJECT_DRAG_START_STRETCH = 10,
    PE_OBJECT_TEMPO_CHANGED = 11,
    PE_OBJECT_START_EDGE = 12, // 12, 13, 16: no listener operation takes them
    PE_OBJECT_END_EDGE = 13,
    PE_OBJECT_CLICKED = 16,
    PE_OBJECT_PRESSED = 19, // this object became the one to show (pressed, split, selected by the pages)
    PE_EFFECT_ON = 30,
    PE_EFFECT_VALUE = 31,
    PE_EFFECT_OFF = 32,
    PE_CURVE_ON = 33,
    PE_CURVE_POINTS = 34, // curve changed, also when its last point was deleted
    PE_CURVE_OFF = 35,
    PE_OBJECT_EVENT_40 = 40,
    PE_OBJECT_EVENT_42 = 42,
    PE_OBJECTS_UNGROUPED = 46,
    PE_OBJECTS_GROUPED = 47,
    PE_OBJECT_ABOUT_TO_BE_DELETED = 53,
    PE_OBJECT_EVENT_54 = 54,
    // project events
    PE_PROJECT_CLOSING = 1,
    PE_PROJECT_COPIED = 20,
    PE_PROJECT_CUT = 21,
    PE_PROJECT_PASTED = 22,
    PE_PROJECT_FORMAT_CHANGED = 23,  // video format or project properties
    PE_PROJECT_CONTENT_ARRIVED = 24, // loaded, or objects inserted
    PE_PROJECT_NEW_FINISHED = 25,
    PE_PROJECT_MASTER_VOLUME =
        29, // also after a conversion arrangement was filled; value 2: no fader refresh
    PE_PROJECT_RASTER_CHANGED = 36,
    PE_PROJECT_NEW_ABOUT = 37,
    PE_PROJECT_EVENT_39 = 39,
    PE_PROJECT_RESTORED_FROM_UNDO = 41,
    // play-state events
    PE_PLAY_ABOUT_TO_START = 5,
    PE_PLAY_STOPPED = 6,
    PE_PLAY_STARTED = 7, // 7 and 8: no listener operation takes them
    PE_PLAY_LOOPED = 8,
    PE_PLAY_OUT_ENDED = 28,
    PE_PLAY_POSITION = 43, // (arrangement, position)
    PE_PLAY_POSITION_2 = 44,
    PE_CURSOR_MOVED = 45,
    // marker events
    PE_MARKER_CREATED = 0,
    PE_MARKER_DELETED = 1,
    PE_MARKER_RENAMED_EMOTION = 2,
    PE_MARKER_MOVED = 3,
    PE_MARKER_EVENT_4 = 4,
    PE_MARKER_EVENT_17 = 17,
    PE_MARKER_HIT = 18,
    // application-state events
    PE_APP_CLEAR_HIDDEN_DIALOGS = 51,
    // video-mode events
    PE_VIDEO_MODE_ACTIVATED = 0,
    PE_VIDEO_MODE_CHANGED = 1,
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
    // op 0 about to start (5), 1 stopped (6), 2 play-out ended (28), then the position codes
    // 43, 44 and 45 as ops 3, 4 and 5; value is the position for those.
    virtual void OnPlayStateEvent(int op, TProgramEvent event, ProjektInfo* arrangement, int64_t value) = 0;
};

class IMarkerListener {
public:
    virtual ~IMarkerListener() = default;
    // op 0..5, and op 6 for a renamed emotion marker (2)
    virtual void OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                               MarkerListEntry* marker) = 0;
};

class IApplicationStateListener {
public:
    virtual ~IApplicationStateListener() = default;
    // op 0..3 (all have empty defaults in the listeners that do not care).
    virtual void OnApplicationStateEvent(int op, TProgramEvent event, intptr_t value) {
        (void)op, (void)event, (void)value;
    }
};

class IWoxVideoMode;

class IVideoModeListener {
public:
    virtual ~IVideoModeListener() = default;
    // event 0 after every successful activation of a display mode, 1 when it changed otherwise.
    virtual void OnVideoModeEvent(TProgramEvent event, IWoxVideoMode* mode) = 0;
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
    void AddVideoModeListener(IVideoModeListener* l);
    void RemoveVideoModeListener(IVideoModeListener* l);

    // Dispatch to every registered listener whose interface takes the code. A listener may
    // remove itself (or another) while being notified; removed listeners are not called again.
    void ObjectEvent(TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                     intptr_t parameter = 0);
    void ProjectEvent(TProgramEvent event, ProjektInfo* project, void* other);
    void PlayStateEvent(TProgramEvent event, ProjektInfo* arrangement, int64_t value);
    void MarkerEvent(TProgramEvent event, ProjektInfo* arrangement, MarkerListEntry* marker);
    void ApplicationStateEvent(int op, TProgramEvent event, intptr_t value);
    void VideoModeEvent(TProgramEvent event, IWoxVideoMode* mode);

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
    // How many object listeners there are, read without the lock by every value change's notice.
    std::atomic<size_t> m_objectCount{0};
    Slot<IProjectListener> m_project;
    Slot<IPlayStateListener> m_playState;
    Slot<IMarkerListener> m_marker;
    Slot<IApplicationStateListener> m_appState;
    Slot<IVideoModeListener> m_videoMode;
};

// The program-wide accumulator (held by the program's globals once they exist); null before.
CGeneralProgramListenerAccu* GetProgramListenerAccu();
void SetProgramListenerAccu(CGeneralProgramListenerAccu* accu);

// The notify functions hand the event to the listeners, then to the built-in reactions; all
// do nothing while the accumulator is absent.
void NotifyObjectListeners(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event);
// Finds the object's arrangement when none is given, through the resolver the model registers.
void NotifyObjectListenersEx(ProjektInfo* arrangement, PlayListEntry* object, TProgramEvent event,
                             int parameter);
// Nothing for a project that the open-project test (when registered) does not know.
void NotifyProjectListeners(ProjektInfo* project, void* other, TProgramEvent event, int value = 0);
void NotifyMarkerListeners(ProjektInfo* arrangement, MarkerListEntry* marker, TProgramEvent event);
void NotifyPlayStateListeners(ProjektInfo* project, TProgramEvent event, int64_t value = 0);
void NotifyApplicationStateListeners(int op, TProgramEvent event, intptr_t value = 0);
void NotifyVideoModeListeners(TProgramEvent event, IWoxVideoMode* mode);

// Built-in reactions: the program's own answers to events, run after the listeners in the order
// they were registered. subject is the object, other project or marker of the event; value the
// parameter, position or value. Later subsystems register theirs at start-up.
enum TProgramEventKind {
    PEK_OBJECT,
    PEK_PROJECT,
    PEK_PLAY_STATE,
    PEK_MARKER,
    PEK_APPLICATION_STATE,
    PEK_COUNT
};
using ProgramEventReaction = void (*)(TProgramEvent event, ProjektInfo* project, void* subject,
                                      intptr_t value);
// An id for RemoveProgramEventReaction; 0 when refused (null function or bad kind).
int AddProgramEventReaction(TProgramEventKind kind, ProgramEventReaction reaction);
void RemoveProgramEventReaction(int id);

using OpenProjectTestFn = bool (*)(ProjektInfo* project);
void SetOpenProjectTest(OpenProjectTestFn fn);

using ArrangementOfObjectFn = ProjektInfo* (*)(PlayListEntry* object);
void SetArrangementOfObjectResolver(ArrangementOfObjectFn fn);

// Code that frees every object of one project (a whole arrangement, a track's list, an undo
// copy) names that project for its lifetime: object events without an arrangement then carry it
// and the model is not searched once per object. Scopes nest (the innermost holds) and belong
// to the thread that made them.
class CObjectOwnerScope {
public:
    explicit CObjectOwnerScope(ProjektInfo* owner);
    ~CObjectOwnerScope();
    CObjectOwnerScope(const CObjectOwnerScope&) = delete;
    CObjectOwnerScope& operator=(const CObjectOwnerScope&) = delete;

    // The innermost scope's project on this thread, or null.
    static ProjektInfo* Current();

private:
    ProjektInfo* m_previous;
};
