// The least behaviour of the neighbouring services the object list and time-stretch code calls;
// see the header. Each goes when its subsystem brings the real one.
#include "model/ObjectListServices.h"

#include "RuViCore/NumericHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"
#include "model/ViewServices.h"
#include "core/ServiceSeams.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>

namespace {

std::atomic<uint32_t> g_editTool{0x2u}; // the single-objects tool
std::atomic<uint32_t> g_editOptions{0};
std::atomic<int32_t> g_releasedTransitions{0};

} // namespace

// Starts with null members, and each caller tests just the member it needs, so a table that fills
// in only some of them works and the rest fall back to the plain behaviour below.
static ObjectTempoServices g_tempo{};
static std::atomic<ObjectPitchService> g_pitch{nullptr};

// A registered getFactor answers for every mode, and its result is passed on without the range
// check of the fallback. The cast drops const only because the service's signature takes a plain
// ProjektInfo pointer.
float GetPLETSPSFactor(const PlayListEntry* object, int32_t mode, const ProjektInfo* arrangement) {
    if (!object)
        return 1.0f;
    if (g_tempo.getFactor)
        return static_cast<float>(
            g_tempo.getFactor(object, static_cast<uint32_t>(mode), const_cast<ProjektInfo*>(arrangement)));
    if (mode == TSPS_FACTOR_PITCH)
        return 1.0f;
    const float f = object->ple_TimeFactor;
    // A record that never had its parameters set (zero-filled) plays unchanged.
    return std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

// The arguments are checked before anything is dispatched, so a registered setParams does not get
// a null object, a factor of zero or less, or a NaN from here. The fallback writes the object's
// fields last, so the refusals above them leave those fields as they were.
bool SetPlayListEntryTSPSResParams(PlayListEntry* object, float factor, float pitch, int32_t mode,
                                   ProjektInfo* arrangement) {
    if (!object || !std::isfinite(factor) || factor <= 0.0f || !std::isfinite(pitch)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (g_tempo.setParams)
        return g_tempo.setParams(object, factor, pitch, static_cast<uint32_t>(mode), arrangement);
    if (pitch != 0.0f) {
        // Loaded once into a local, so the pointer tested is also the one called even if another
        // service is registered in between.
        const ObjectPitchService service = g_pitch.load();
        if (!service || !service(object, pitch)) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        // Example: mode 515 is 0x203 and has the bit, so it ends here with the pitch taken and
        // ple_TimeFactor untouched; mode 513 is 0x201 and goes on to store the factor too.
        if (mode & 0x2) // the tempo is kept
            return true;
    }
    object->ple_TimeFactor = factor;
    object->ple_TimeStretchMode = static_cast<uint32_t>(mode);
    return true;
}

// PLE_CHANGED is set after the service has run and also when none is registered;
// RedrawDirtyTrackViews finds the rows to draw by this flag.
void ResetObjectRealtimeEffects(PlayListEntry* object) {
    if (!object)
        return;
    if (g_tempo.resetRealtimeEffects)
        g_tempo.resetRealtimeEffects(object);
    object->ple_Flags |= PLE_CHANGED;
}

void RefreshObjectEffectData(PlayListEntry* object) {
    if (!object)
        return;
    if (g_tempo.refreshEffectData)
        g_tempo.refreshEffectData(object);
    object->ple_Flags |= PLE_CHANGED;
}

void SetObjectTempoServices(const ObjectTempoServices* services) {
    NoteServiceSeam("SetObjectTempoServices", services != nullptr);
    // The table is copied, so the caller's struct need not outlive the call. Null puts back an
    // all-null table and with it the fallbacks.
    g_tempo = services ? *services : ObjectTempoServices{};
    NoteServiceTable("SetObjectTempoServices", &g_tempo);
}

void SetObjectPitchService(ObjectPitchService service) {
    NoteServiceSeam("SetObjectPitchService", service != nullptr);
    g_pitch = service;
}

uint32_t GetEditToolWord() {
    return g_editTool;
}

void SetEditToolWord(uint32_t word) {
    g_editTool = word;
}

// A null arrangement answers 0, the same as one whose layout was not set, so IsEditToolBit puts no
// limit on either.
int32_t GetTrackLayoutKind(const ProjektInfo* arrangement) {
    return arrangement ? arrangement->pi_TrackLayoutKind : 0;
}

void SetTrackLayoutKind(ProjektInfo* arrangement, int32_t kind) {
    if (arrangement)
        arrangement->pi_TrackLayoutKind = kind;
}

bool IsEditToolBit(uint32_t bits, const ProjektInfo* arrangement) {
    if (arrangement) {
        // The bit is taken out of the question, not out of the stored word. Example: asking for
        // 0x4400 with layout 2 tests 0x4000 only, and asking for 0x400 alone becomes 0 and answers
        // false.
        const int32_t layout = GetTrackLayoutKind(arrangement);
        if (layout == 2 || layout == 4)
            bits &= ~EDIT_TOOL_SMART;
    }
    return (g_editTool.load() & bits) != 0;
}

// -1.0 means no value. The pi_BPM fallback serves kind 0 alone, so kinds 1 and 2 without a valid
// record end at -1.0.
double GetBeatInfoValue(const ProjektInfo* waveProject, int32_t kind) {
    if (!waveProject || kind < 0 || kind > 2)
        return -1.0;
    if (IsBeatInfoValueValid(&waveProject->pi_BeatInfo, kind))
        return GetBeatInfoRecordValue(&waveProject->pi_BeatInfo, kind);
    // Projects whose files carried no beat information keep their tempo in pi_BPM.
    return kind == 0 && IsValidBpm(waveProject->pi_BPM) ? waveProject->pi_BPM : -1.0;
}

uint32_t GetEditOptions() {
    return g_editOptions;
}

void SetEditOptions(uint32_t options) {
    g_editOptions = options;
}

// Only counts; the clip itself is not touched, and a null clip is not counted.
void ReleaseTransitionOf(PlayListEntry* clip) {
    if (clip)
        ++g_releasedTransitions;
}

int32_t GetReleasedTransitionCount() {
    return g_releasedTransitions;
}

int32_t RedrawDirtyTrackViews(ProjektInfo* arrangement) {
    int32_t marked = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // One changed object is enough, so the walk leaves the track at the first. Example:
            // tracks with three, none and one changed objects give 2. The flag is not cleared
            // here, so a second call marks the same tracks again until something else clears it.
            if (o->ple_Flags & PLE_CHANGED) {
                InvalidateTrackViews(t, -1);
                ++marked;
                break;
            }
        }
    }
    if (marked)
        RedrawArrangementWindow(arrangement);
    return marked;
}

namespace {
std::atomic<ProjektInfo*> g_mediaEditorProjekt{nullptr};
} // namespace

void SetMediaEditorProjekt(ProjektInfo* project) {
    g_mediaEditorProjekt = project;
}

ProjektInfo* GetMediaEditorProjekt() {
    // Only while the project is still open.
    ProjektInfo* shown = g_mediaEditorProjekt;
    if (!SampleBase)
        return nullptr;
    // The stored pointer is only compared with the projects in the two open lists and never
    // followed, so it may outlive its project. A null one matches nothing and gives null.
    for (TCountedList* list : {&SampleBase->sb_ProjektList, &SampleBase->sb_PLProjektList})
        for (auto* p = CountedListFirst<ProjektInfo>(*list); p; p = modelwalk::NextProjekt(p))
            if (p == shown)
                return p;
    return nullptr;
}
