// The least behaviour of the neighbouring services the search, view and snapping code calls;
// see the header. Each goes when its subsystem brings the real one.
#include "model/ObjectList.h"
#include "model/SearchServices.h"

#include "core/ServiceSeams.h"

#include "RuViCore/CoreLists.h"
#include "core/AppServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

constexpr double kDefaultFrameRate = 25.0;

// Guards the first load of both settings. Each accessor passes through it, so the values are read
// on first use even when ReadSnapSettings has not run yet.
std::once_flag g_snapSettingsRead;
std::atomic<int32_t> g_alwaysSnapToFrames{0};
std::atomic<uint32_t> g_gridFlags{0};

std::atomic<TDefaultVideoStandardSource> g_videoStandardSource{nullptr};
std::atomic<void*> g_findBpmWindow{nullptr};
std::atomic<void*> g_beatEditor{nullptr};
std::atomic<const ProjektInfo*> g_smartPreview{nullptr};

// Handed out by pointer while no dialog record is registered, so what one caller writes into it
// stays for the next. It starts zeroed.
SystemPropertiesRecord g_defaultProperties{};
std::atomic<SystemPropertiesRecord*> g_openProperties{nullptr};

std::atomic<ObjectDeletion> g_objectDeletion{nullptr};

ArrangerViewPainter g_painter{}; // set at start-up
bool g_hasPainter = false;       // set at start-up

// The two values are stored one after the other, each atomic by itself. A reader on another thread
// can meet the new first value together with the old second one.
void LoadSnapSettings() {
    g_alwaysSnapToFrames = CAppServices::ReadSettingInt("Special", "AlwaysSnapToFrames", 0);
    g_gridFlags = static_cast<uint32_t>(CAppServices::ReadSettingInt("Special", "GridFlags", 0));
}

void EnsureSnapSettings() {
    std::call_once(g_snapSettingsRead, LoadSnapSettings);
}

} // namespace

// Uses up the once flag before loading, so that a later accessor cannot start a first load of its
// own. The very first call therefore reads the settings twice; later calls read them again and
// replace whatever SetSnapSettings stored.
void ReadSnapSettings() {
    EnsureSnapSettings();
    LoadSnapSettings();
}

int32_t GetAlwaysSnapToFrames() {
    EnsureSnapSettings();
    return g_alwaysSnapToFrames;
}

uint32_t GetGridFlags() {
    EnsureSnapSettings();
    return g_gridFlags;
}

// The first load has to happen before the stores. Otherwise the next getter would run it and
// overwrite the new values. Only the values in memory change here; nothing is written to the
// settings.
void SetSnapSettings(int32_t alwaysSnapToFrames, uint32_t gridFlags) {
    EnsureSnapSettings();
    g_alwaysSnapToFrames = alwaysSnapToFrames;
    g_gridFlags = gridFlags;
}

// The video standard counts only when there is no current arrangement. An arrangement without a
// positive pi_FrameRate gets 25.0 even where the default standard is 1 (about 29.97).
double GetCurrentFrameRate() {
    const ProjektInfo* current = GetCurrentArrangement();
    if (current)
        return GetSampleFrameRate(current);
    // Without an arrangement, the rate of the default video standard.
    return GetDefaultVideoStandard() == 1 ? 30000.0 / 1001.0 : kDefaultFrameRate;
}

int32_t GetCurrentSampleRate() {
    const ProjektInfo* current = GetCurrentArrangement();
    return current && current->pi_Periods > 0 ? current->pi_Periods : GetDefaultSampleRate();
}

double GetSampleFrameRate(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_FrameRate > 0.0 ? arrangement->pi_FrameRate : kDefaultFrameRate;
}

int32_t GetDefaultVideoStandard() {
    // Loaded once into a local, so the pointer that is tested is the one that is called, even if
    // another thread changes the registration in between.
    const TDefaultVideoStandardSource source = g_videoStandardSource.load();
    return source ? source() : 0;
}
void SetDefaultVideoStandardSource(TDefaultVideoStandardSource source) {
    NoteServiceSeam("SetDefaultVideoStandardSource", source != nullptr);
    g_videoStandardSource = source;
}

void* GetFindBpmWindow() {
    return g_findBpmWindow;
}
void* IsBeatEditorBusy() {
    return g_beatEditor;
}
void SetFindBpmWindow(void* window) {
    g_findBpmWindow = window;
}
void SetBeatEditorWindow(void* window) {
    g_beatEditor = window;
}

bool IsSmartPreviewProjekt(const ProjektInfo* arrangement) {
    return arrangement && arrangement == g_smartPreview.load();
}

void SetSmartPreviewProjekt(const ProjektInfo* arrangement) {
    g_smartPreview = arrangement;
}

// Returns null only for a null buffer. A null object gives an empty string.
char* GetObjectMediaPath(char* text, const PlayListEntry* object) {
    if (!text)
        return nullptr;
    text[0] = '\0';
    if (object) {
        // strncpy writes no terminator when the name fills the range, hence the explicit zero
        // behind it. It also pads short names with zeros up to the limit, so the buffer must
        // really hold MAX_PATH bytes whatever the length of the name.
        std::strncpy(text, object->ple_SourceFileName, MAX_PATH - 1);
        text[MAX_PATH - 1] = '\0';
    }
    return text;
}

void SetObjectDeletion(ObjectDeletion deletion) {
    g_objectDeletion = deletion;
}

// The registered deletion replaces DeleteObjectFromTrack completely; its result is returned as it
// is, with no second attempt through the track.
bool DeleteObjectFromKnownTrack(SampleInfo* track, PlayListEntry* object) {
    if (!track || !object)
        return false;
    const ObjectDeletion deletion = g_objectDeletion;
    return deletion ? deletion(track, object) : DeleteObjectFromTrack(track, object);
}

// Finds the owning track by comparing addresses, so the object is not read before it is found. If
// no track lists it, the second walk offers it to each track until one reports that it deleted it.
bool DeleteObjectFromProject(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return false;
    const ObjectDeletion deletion = g_objectDeletion;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o == object)
                return deletion ? deletion(t, object) : DeleteObjectFromTrack(t, object);
    // Parked objects are the track's own to delete.
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        if (DeleteObjectFromTrack(t, object))
            return true;
    return false;
}

// Visits the objects linked in the tracks' lists.
void ClearEditFlagOnAllObjects(ProjektInfo* arrangement, uint32_t bits, bool markChanged) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // Must be tested before the bits are cleared below. With bits 0x6, an object holding
            // 0x5 is marked changed and keeps 0x1; one holding 0x1 is left unmarked.
            if (markChanged && (o->ple_EditFlags & bits))
                o->ple_Flags |= PLE_CHANGED;
            o->ple_EditFlags &= ~bits;
        }
    }
}

// Never null. The registered record still belongs to whoever registered it and has to be
// unregistered with null before it goes away.
SystemPropertiesRecord* GetSystemPropertiesRecord() {
    SystemPropertiesRecord* open = g_openProperties;
    return open ? open : &g_defaultProperties;
}

void SetOpenSystemPropertiesRecord(SystemPropertiesRecord* record) {
    g_openProperties = record;
}

// Copies the table, so the caller's structure need not outlive the call. Single entries may be
// null: each drawing function tests its own entry and does nothing without it. The copy is not
// locked, so it must be in place before drawing starts.
void SetArrangerViewPainter(const ArrangerViewPainter* painter) {
    g_hasPainter = painter != nullptr;
    g_painter = painter ? *painter : ArrangerViewPainter{};
}

HDC GetViewDC(ProjektInfo* arrangement, int32_t view) {
    if (!arrangement || !g_hasPainter || !g_painter.getViewDC)
        return nullptr;
    return g_painter.getViewDC(arrangement, view);
}

// Accepts the null that GetViewDC returns without a painter, so the two calls can be paired
// without a test in between.
void ReleaseViewDC(ProjektInfo* arrangement, int32_t view, HDC dc) {
    if (dc && g_hasPainter && g_painter.releaseViewDC)
        g_painter.releaseViewDC(arrangement, view, dc);
}

void DrawOneCompleteView(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                         int firstRow, int32_t mode) {
    if (g_hasPainter && g_painter.drawOneCompleteView)
        g_painter.drawOneCompleteView(dc, arrangement, track, row, firstRow, mode);
}

void DrawCursorLine(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                    int32_t position, int erase, MarkerListEntry* markerState) {
    if (g_hasPainter && g_painter.drawCursorLine)
        g_painter.drawCursorLine(dc, arrangement, track, row, position, erase, markerState);
}

void DrawViewScrollThumb(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                         int32_t gadget) {
    if (g_hasPainter && g_painter.drawViewScrollThumb)
        g_painter.drawViewScrollThumb(dc, arrangement, track, row, gadget);
}

void RedrawArrangementWindow(ProjektInfo* arrangement) {
    if (arrangement && g_hasPainter && g_painter.redrawWindow)
        g_painter.redrawWindow(arrangement);
}
