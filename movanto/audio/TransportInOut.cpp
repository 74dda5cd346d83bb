// In and out points of the previewed file, the take and the range taken into the arrangement.
#include "audio/TransportInOut.h"

#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "audio/Playback.h"
#include "core/TextHelpers.h"
#include "model/AddFileToArrangement.h"
#include "model/CursorStepping.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/TakeFiles.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

std::optional<_tInOutPointCacheZavirData> g_cache; // never more than one record

// A null arrangement means that no target is set. The pointer is not owned, so
// TakePreviewToReplaceTarget puts it through IsValidProjekt before it uses it.
struct ReplaceTarget {
    ProjektInfo* arrangement = nullptr;
    int32_t position = 0;
    int32_t track = 0;
} g_replace;

long ModelReplaceStrategy(IAddFileToArrangement** strategy) {
    return CreateAddFileObject(CLSID_ReplaceFileInArrangement, strategy);
}
// Never null: SetReplaceStrategyFactory swaps null for the model's factory, so the call through it
// needs no check.
long (*g_replaceFactory)(IAddFileToArrangement**) = ModelReplaceStrategy;

// Taking the array by reference keeps sizeof at 260; with a plain pointer parameter it would be
// the size of a pointer and cut names after a few characters. A null name becomes an empty one.
void CutInto(char (&out)[260], const char* name) {
    CopyStringTerminated(out, name ? name : "", sizeof out);
}

// The asked name is cut just as the stored one was, otherwise a path longer than 259 characters
// would not match its own record. Case is ignored, and two long paths that differ only after
// character 259 count as the same file.
bool SameName(const char* name) {
    if (!g_cache || !name)
        return false;
    char cut[260];
    CutInto(cut, name);
    return _stricmp(cut, g_cache->name) == 0;
}

// The gate in front of the point and take functions. The pending preview is resolved first, so
// that the activity test and the project pointer describe the state after it. When this answers
// true, *preview is not null.
bool UsablePreview(ProjektInfo** preview) {
    ResolvePendingPreview();
    if (!IsPreviewActive())
        return false;
    *preview = TransportNeighbours().getPreviewVIP();
    return *preview != nullptr;
}

bool PlaysNow(PreviewState s) {
    return s == PREVIEW_STATE_ARRANGER_PLAYBACK || s == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING ||
           PreviewStateClass(s) == PREVIEW_STATECLASS_RUN;
}

// Marks the play position while the preview runs and the cursor position otherwise, then puts the
// points in order and remembers them for the file.
bool SetPoint(bool in) {
    ProjektInfo* preview = nullptr;
    if (!UsablePreview(&preview))
        return false;
    const int32_t position =
        PlaysNow(GetPreviewState()) ? GetPlayPosition(preview) : GetCursorPosition(preview);
    TTransportNeighbours& n = TransportNeighbours();
    if (in)
        n.setPreviewInPosition(preview, position);
    else
        n.setPreviewOutPosition(preview, position);
    // Keeps in <= out, whichever point was just set: with an out point at 300, setting the in
    // point at 500 gives in 300 and out 500.
    const int32_t a = n.getPreviewInPosition(preview);
    const int32_t b = n.getPreviewOutPosition(preview);
    if (b < a) {
        n.setPreviewInPosition(preview, b);
        n.setPreviewOutPosition(preview, a);
    }
    // Read back after the possible swap, so the cache gets the ordered points as the preview now
    // reports them.
    const int32_t inPoint = n.getPreviewInPosition(preview);
    const int32_t outPoint = n.getPreviewOutPosition(preview);
    const int32_t extra = 0;
    InOutCacheStore(GetPreviewFile(), &inPoint, &outPoint, &extra);
    return true;
}

// Moves the preview to the point and shows the picture there. An arrangement gets its cursor set
// and is redrawn; another project type has a single frame drawn, slightly past the point.
bool GoToPoint(bool in) {
    ProjektInfo* preview = nullptr;
    if (!UsablePreview(&preview))
        return false;
    TTransportNeighbours& n = TransportNeighbours();
    const int32_t position = in ? n.getPreviewInPosition(preview) : n.getPreviewOutPosition(preview);
    n.setPreviewCurrentPosition(preview, position);
    if (preview->pi_Type == PI_TYPE_ARRANGEMENT) {
        SetCursorEntry(preview, nullptr, 1, position, 0);
        DrawRealTimeBMPandAvi(preview, position, 0);
    } else {
        // One millisecond and one sample on, unless that reaches the end of the play range.
        int32_t next = position + 1 + preview->pi_Periods / 1000;
        // At 44100 periods, position 1000 gives 1000 + 1 + 44 = 1045. If the play range ends at
        // 1045 or earlier, the frame at 1000 itself is drawn.
        if (next >= preview->RangeInfo.ri_Right)
            next = position;
        n.drawPreviewFrame(preview, next, 0);
    }
    return true;
}

// The preview reopens at the place the shuttle showed.
void ReopenAt(bool available, double position) {
    // The request only names the pending state; the resolve call that follows carries it out
    // before the shuttle is touched. This happens even when no shuttle was available, in which
    // case the position is not restored.
    RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATE_PREVIEW_PENDING, false);
    ResolvePendingPreview();
    if (!available)
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    shuttle.EndShuttleAction();
    shuttle.ClearShiftHeld();
    if (shuttle.Start(nullptr, 0)) {
        // The speed is read before it is zeroed, so that it can be put back once the position is
        // in place. Offset and position are thus set at speed 0, and Stop ends the start made just
        // for this.
        const double speed = shuttle.GetSpeed();
        shuttle.SetSpeed(0.0);
        shuttle.SetOffset(0.0);
        shuttle.SetPosition(position);
        shuttle.SetSpeed(speed);
        shuttle.Stop();
    }
}

// GetKeyState is negative while a key is down. The bits add up: Ctrl and Alt held together give 2
// + 4 = 6.
uint32_t ModifierBits() {
    uint32_t bits = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        bits |= 1;
    if (GetKeyState(VK_CONTROL) < 0)
        bits |= 2;
    if (GetKeyState(VK_MENU) < 0)
        bits |= 4;
    return bits;
}

} // namespace

// On false the outputs are left untouched, so callers must not read them without having set them
// first.
bool InOutCacheLookup(const char* fileName, int32_t* in, int32_t* out, int32_t* extra) {
    if (!SameName(fileName))
        return false;
    if (in)
        *in = g_cache->inPoint;
    if (out)
        *out = g_cache->outPoint;
    if (extra)
        *extra = g_cache->extra;
    return true;
}

// A null value keeps what the record held if the name matches, and is 0 for a new name. Storing
// only an out point for another file therefore drops the old record and leaves the new in point at
// 0.
void InOutCacheStore(const char* fileName, const int32_t* in, const int32_t* out, const int32_t* extra) {
    _tInOutPointCacheZavirData record{};
    if (SameName(fileName))
        record = *g_cache;
    CutInto(record.name, fileName);
    if (in)
        record.inPoint = *in;
    if (out)
        record.outPoint = *out;
    if (extra)
        record.extra = *extra;
    g_cache = record;
}

void InOutCacheClear() {
    g_cache.reset();
}

bool InOutCacheIsEmpty() {
    return !g_cache.has_value();
}

bool SetPreviewInPoint() {
    return SetPoint(true);
}
bool SetPreviewOutPoint() {
    return SetPoint(false);
}
bool GoToPreviewInPoint() {
    return GoToPoint(true);
}
bool GoToPreviewOutPoint() {
    return GoToPoint(false);
}

// Works for arrangements only. The range must be written before StartRangePlayback is called, and
// it stays changed even when playback does not start and the answer is false.
bool PlayPreviewInOut() {
    ProjektInfo* preview = nullptr;
    if (!UsablePreview(&preview) || preview->pi_Type != PI_TYPE_ARRANGEMENT)
        return false;
    TTransportNeighbours& n = TransportNeighbours();
    const int32_t in = n.getPreviewInPosition(preview);
    const int32_t out = n.getPreviewOutPosition(preview);
    SetCursorEntry(preview, nullptr, 1, in, 0);
    SetCursorEntry(preview, nullptr, 2, out, 0);
    preview->RangeInfo.ri_Left = in;
    preview->RangeInfo.ri_Right = out;
    return StartRangePlayback(preview) != 0;
}

// A null record is ignored. With a null project the lengths and the range end stay 0 from the
// clearing, and the name and the two colour-like values are still set.
void InitTakeRecord(PreviewRangeRecord* record, ProjektInfo* project) {
    if (!record)
        return;
    *record = PreviewRangeRecord{};
    CopyStringTerminated(record->name, "Take", sizeof record->name);
    record->colour = 0x323232u;
    record->takeValue = 0x6E0000u;
    if (project) {
        record->sourceLength = project->pi_Size;
        record->length = project->pi_Size;
        record->rangeEnd = project->pi_Size;
    }
}

// Starts from a whole-project take and narrows it to the in and out points. On a false answer for
// a missing video object or sample the record is already partly filled and must not be used.
bool FillPreviewRangeRecord(PreviewRangeRecord* record, ProjektInfo* previewProject) {
    if (!record || !previewProject)
        return false;
    InitTakeRecord(record, previewProject);
    TTransportNeighbours& n = TransportNeighbours();
    record->sourceProject = previewProject;
    record->rangeStart = n.getPreviewInPosition(previewProject);
    record->rangeEnd = n.getPreviewOutPosition(previewProject);
    CopyStringTerminated(record->folder, previewProject->pi_DirName, sizeof record->folder);
    CopyStringTerminated(record->fileName, previewProject->pi_FileName, sizeof record->fileName);
    if (previewProject->pi_Type == PI_TYPE_ARRANGEMENT) {
        PlayListEntry* video = FindFirstVideoObject(previewProject);
        if (!video || !video->ple_Sample)
            return false;
        record->sourceSample = video->ple_Sample;
        // si_Size is compared as 64 bits and capped, because a longer sample would not fit the
        // 32-bit length field.
        record->sourceLength = static_cast<int32_t>(std::min<int64_t>(video->ple_Sample->si_Size, INT32_MAX));
        // Turns arrangement positions into positions in the source sample. An object that starts
        // at 1000 and plays its sample from 5000 has a shift of 4000, so an in point of 1200
        // becomes 5200.
        const int32_t shift = video->ple_StartSample - video->ple_StartZeit;
        record->rangeStart += shift;
        record->rangeEnd += shift;
    }
    return true;
}

bool SavePreviewTake() {
    // The shuttle position is read before the preview is resolved or reopened, since ReopenAt
    // needs the place shown when the command came. The same order holds in
    // TakePreviewIntoArrangement.
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    const bool available = shuttle.IsAvailable();
    const double position = available ? shuttle.GetCurrentPosition() : 0.0;
    ProjektInfo* preview = nullptr;
    if (!UsablePreview(&preview))
        return false;
    // Here the record serves as a test: a video arrangement without a usable video object ends
    // before SaveTakeFile is called.
    PreviewRangeRecord record;
    if (!FillPreviewRangeRecord(&record, preview))
        return false;
    SaveTakeFile(preview, nullptr);
    ReopenAt(available, position);
    return true;
}

bool TakePreviewIntoArrangement() {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    const bool available = shuttle.IsAvailable();
    const double position = available ? shuttle.GetCurrentPosition() : 0.0;
    ProjektInfo* preview = nullptr;
    if (!UsablePreview(&preview))
        return false;
    PreviewRangeRecord record;
    if (!FillPreviewRangeRecord(&record, preview))
        return false;
    if (record.sourceProject || record.sourceSample) {
        const CString path = CombinePathString(record.folder, record.fileName);
        // The prepared slot goes first. Only when it does not take the range does the current
        // insert mode get it, with the modifier keys held at this moment.
        if (!TakePreviewToReplaceTarget(path.GetString(), record.rangeStart, record.rangeEnd))
            TransportNeighbours().insertFileRange(path.GetString(), record.rangeStart, record.rangeEnd,
                                                  ModifierBits());
    }
    ReopenAt(available, position);
    return true;
}

// Fills the slot from g_replace.position on, so that several takes can follow one another in it.
// An invalid arrangement clears the target, whereas a missing strategy or object leaves it set for
// a later try.
bool TakePreviewToReplaceTarget(const char* path, int32_t rangeStart, int32_t rangeEnd) {
    ProjektInfo* target = g_replace.arrangement;
    if (!target || !IsValidProjekt(target)) {
        ClearReplaceTarget();
        return false;
    }
    IAddFileToArrangement* strategy = nullptr;
    // Without a strategy the take goes the insert-mode way rather than being dropped.
    if (FAILED(g_replaceFactory(&strategy)) || !strategy)
        return false;
    const uint32_t flags = ModifierBits() | 0x400u;
    int behind = 0;
    PlayListEntry* object =
        FindTargetObject(target, g_replace.position, g_replace.track, &behind, flags | 0x100u);
    // Both ends are null for an object without a group, so such an object is not replaced here and
    // the take goes the insert-mode way. The strategy is released on this path too.
    PlayListEntry* first = object ? FirstObjectOfGroup(object) : nullptr;
    PlayListEntry* last = object ? LastObjectOfGroup(object) : nullptr;
    if (!first || !last) {
        strategy->Release();
        return false;
    }
    // Calculated in 64 bits so that the differences cannot overflow. With a group from 1000 to
    // 5000 the span is 4000, and a range 0..6000 is cut to 0..4000.
    const int64_t span = static_cast<int64_t>(last->ple_EndZeit) - first->ple_StartZeit;
    int64_t length = static_cast<int64_t>(rangeEnd) - rangeStart;
    if (length > span) {
        length = span;
        rangeEnd = static_cast<int32_t>(rangeStart + span);
    }
    AddFileRange range;
    range.path = path ? path : "";
    range.startSample = rangeStart;
    range.endSample = rangeEnd;
    strategy->Add(range, target, g_replace.position, g_replace.track, flags);
    strategy->Release();
    // The next take starts where this one ended: a range of 1500 moves a target at 1000 to 2500. A
    // reversed range does not move it back, and the sum is capped at INT32_MAX.
    g_replace.position =
        static_cast<int32_t>(std::min<int64_t>(g_replace.position + std::max<int64_t>(length, 0), INT32_MAX));
    // A range as long as the group, or cut to it, has used up the slot; a shorter one keeps the
    // target.
    if (length == span)
        ClearReplaceTarget();
    return true;
}

// Walks back only while the neighbours share the number, so a group means an unbroken run: in 3,
// 3, 5, 3 the last object is its own first.
PlayListEntry* FirstObjectOfGroup(PlayListEntry* object) {
    if (!object || object->ple_Group == 0)
        return nullptr;
    PlayListEntry* first = object;
    while (PlayListEntry* prev = modelwalk::PrevObject(first)) {
        if (prev->ple_Group != object->ple_Group)
            break;
        first = prev;
    }
    return first;
}

PlayListEntry* LastObjectOfGroup(PlayListEntry* object) {
    if (!object || object->ple_Group == 0)
        return nullptr;
    PlayListEntry* last = object;
    while (PlayListEntry* next = modelwalk::NextObject(last)) {
        if (next->ple_Group != object->ple_Group)
            break;
        last = next;
    }
    return last;
}

// Overwrites an earlier target without the message that ClearReplaceTarget posts.
void SetReplaceTarget(ProjektInfo* arrangement, int32_t position, int32_t track) {
    g_replace = ReplaceTarget{arrangement, position, track};
}

// Hands out the pointer as stored, without the validity test that TakePreviewToReplaceTarget
// makes.
bool GetReplaceTarget(ProjektInfo** arrangement, int32_t* position, int32_t* track) {
    if (arrangement)
        *arrangement = g_replace.arrangement;
    if (position)
        *position = g_replace.position;
    if (track)
        *track = g_replace.track;
    return g_replace.arrangement != nullptr;
}

void ClearReplaceTarget() {
    // Must be read before the reset, or the message would never be posted. Since it is posted and
    // not sent, its handler finds the target already empty, and clearing twice posts once.
    const bool wasSet = g_replace.arrangement != nullptr;
    g_replace = ReplaceTarget{};
    if (HWND monitor = TransportNeighbours().getGraphicsWindow(); monitor && wasSet)
        PostMessageA(monitor, WM_COMMAND, ID_MONITOR_REPLACE_TARGET_CLEARED, 0);
}

void SetReplaceStrategyFactory(long (*factory)(IAddFileToArrangement** strategy)) {
    g_replaceFactory = factory ? factory : ModelReplaceStrategy;
}
