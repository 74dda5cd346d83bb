// The virtual clip and its placements; see the header.
#include "model/VirtualClip.h"

#include "RuViCore/CoreLists.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/ArrangementServices.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/InsertModeLog.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "core/ServiceSeams.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// A marker rather than a real place when used as a position: loads into the clip pass it to
// append, PasteAtPosition replaces it with a position it looks up, and PasteInto refuses it.
constexpr int32_t kBehindLast = 2147483647;
constexpr uint32_t kEdgeMode = 16;       // moves with the single-objects tool, partners along
constexpr uint32_t kEdgeModeAlone = 20;  // the same without the partners
constexpr uint32_t kLoaderFlags = 0x45u; // no redraw, keep playing, no cursor raise
constexpr uint32_t kPlaceFlags = 0x8025u;
constexpr uint32_t kMaskVideoPicture = 0x2010u;
constexpr uint32_t kMaskAudio = 0x23u;
constexpr uint32_t kMaskAudioFamily = 0x2Bu;

// The clip names' source and counter: GUI thread only (the imports).
ClipGuidSource g_guidSource = nullptr;
uint32_t g_clipNumber = 0; // program-wide; only grows

// An object without a sample gives 0, so it matches neither the video nor the audio masks.
uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

bool IsTransition(const PlayListEntry* o) {
    return o->ple_Flags2 & PLE2_TRANSITION;
}

// Compares the file name alone, without its directory and ignoring case. Close uses it to see
// whether the clip really went away.
ProjektInfo* FindOpenArrangementNamed(const char* name) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (strcasecmp(a->pi_FileName, name) == 0)
            return a;
    return nullptr;
}

// One use of the clip for the length of a scope.
class ClipUse {
public:
    // The clip must not be null; the callers check that first.
    explicit ClipUse(CVirtClip* clip) : m_clip(clip) { m_clip->AddUse(); }
    // Dropping the last use closes the clip. Uses may nest: InsertRange holds one around
    // PasteInto, so the release at the end of PasteInto does not close the clip under its caller.
    ~ClipUse() { m_clip->Release(); }
    // A copy would release a use that it never took.
    ClipUse(const ClipUse&) = delete;
    ClipUse& operator=(const ClipUse&) = delete;

private:
    CVirtClip* m_clip;
};

bool ValidTrack(ProjektInfo* a, int32_t track) {
    return a && track >= 0 && track < a->pi_SampleInfoList.count;
}

// The object shows the source from start to end (-1: from the beginning, to the end) and keeps
// its place in the clip: the end edge is moved back, then the start edge forward, and the object
// moved back to where it began (a media shift would need room behind the media's end).
void TrimToSourceRange(ProjektInfo* clip, PlayListEntry* o, int32_t start, int32_t end) {
    // For a source of 0 to 1000 and a range of 200 to 600, the end is trimmed by 600 - 1000 = -400
    // and then the start by 200. An end of 0 or below leaves the end alone.
    if (end > 0 && end < o->ple_EndSample)
        TrimObjectEnd(clip, end - o->ple_EndSample, o, kEdgeMode);
    // Tested after the end trim, so the start is compared with the end the object has now. A start
    // outside the object is ignored.
    if (start > o->ple_StartSample && start < o->ple_EndSample) {
        const int32_t at = o->ple_StartZeit;
        TrimObjectStart(clip, start - o->ple_StartSample, o, kEdgeMode);
        if (o->ple_StartZeit != at)
            MoveObjectBy(clip, at - o->ple_StartZeit, 0, o, kEdgeMode);
    }
}

// Rounds halves away from zero: a grid step of 1920 gives 960, a step of 5 gives 3.
int32_t HalfRasterStep(ProjektInfo* a) {
    return a ? static_cast<int32_t>(std::lround(a->pi_GridStep / 2.0)) : 0;
}

// The target tracks the clip's used tracks cover from the track on, fitted into the target: S_OK,
// S_FALSE for an empty clip, E_FAIL for a clip wider than the target.
HRESULT FitClipSpan(ProjektInfo* clip, ProjektInfo* target, int32_t track, int32_t* first, int32_t* last) {
    int32_t used = 0;
    int32_t lastUsed = -1;
    if (GetUsedTrackRange(clip, &used, &lastUsed) != S_OK)
        return S_FALSE;
    // A clip that uses tracks 2 to 4, placed at target track 5, asks for 5 to 5 + 4 - 2 = 7.
    // Callers must go on with the fitted first track, not with the one they were given.
    return FitTrackRange(target, track, track + lastUsed - used, first, last);
}

// The objects of the clip, kept to fill the clip again for another replacement.
struct ClipSnapshot {
    // Pairs of track index and object copy. The copies lie on no track and belong to the snapshot,
    // which releases them, so a snapshot is handed on by pointer or reference and not copied.
    std::vector<std::pair<int32_t, PlayListEntry*>> objects;
    ~ClipSnapshot() {
        for (auto& [track, o] : objects)
            ReleasePlayListEntry(o);
    }
};

// Each copy is stored with the index of its track so that Refill can put it back on the same one.
// Objects that cannot be duplicated are left out.
void TakeSnapshot(ProjektInfo* clip, ClipSnapshot* snapshot) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(clip); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (PlayListEntry* c = DuplicatePlayListEntry(o))
                snapshot->objects.emplace_back(index, c);
}

// Empties the clip and fills it with copies of the snapshot; false when nothing could be copied.
bool Refill(ProjektInfo* clip, const ClipSnapshot& snapshot) {
    // Takes the first object again and again instead of stepping on, because a deleted object can
    // no longer lead to its successor.
    for (SampleInfo* t = modelwalk::FirstTrack(clip); t; t = modelwalk::NextTrack(t))
        while (PlayListEntry* o = modelwalk::FirstObject(t))
            DeleteObjectFromTrack(t, o);
    bool any = false;
    for (const auto& [track, o] : snapshot.objects) {
        SampleInfo* t = GetTrackByIndex(clip, track);
        // Inserts a copy of the stored copy, so the snapshot stays whole and can fill the clip
        // once more for the next object.
        PlayListEntry* c = t ? DuplicatePlayListEntry(o) : nullptr;
        if (!c)
            continue;
        InsertObjectSorted(c, t, true);
        any = true;
    }
    return any;
}

} // namespace

// --- Names and small queries ---

void SetClipGuidSource(ClipGuidSource source) {
    NoteServiceSeam("SetClipGuidSource", source != nullptr);
    g_guidSource = source;
}

// The number is written as 8 hexadecimal digits, so 10 ends in 0000000A when a GUID is given.
// Without a GUID the identifier is fixed and only the number keeps the names apart.
std::string MakeClipFileName(const GUID* g, uint32_t number) {
    char text[160];
    if (g) {
        char id[40];
        std::snprintf(id, sizeof id, "%08X-%04x-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", g->Data1, g->Data2,
                      g->Data3, g->Data4[0], g->Data4[1], g->Data4[2], g->Data4[3], g->Data4[4], g->Data4[5],
                      g->Data4[6], g->Data4[7]);
        std::snprintf(text, sizeof text, "viñt_clöp_{%s}_#%08X.prv", id, number);
    } else {
        std::snprintf(text, sizeof text, "viñt_clöp_{34192519-BBC7-4aec-AEAD-76BA5ED783C1}_#%08x.prv",
                      number);
    }
    return text;
}

// Both answers contain bit 32; files in the style location get 128 in addition. A null path counts
// as any other file.
uint32_t GetFileKindLoadFlags(const char* path) {
    return path && ClassifyFileLocation(path, false) == LOCATION_STYLE ? 160u : 32u;
}

// Storyboard modes are never chosen. If mode 0 is plain, 1 a storyboard and 2 carries the default
// bit, the answer is 2. Without a default bit it is the last plain mode, and 0 when there is no
// plain mode.
int32_t GetDefaultDrawMode() {
    int32_t lastPlain = -1;
    for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode) {
        const uint64_t properties = GetDrawModeProperties(mode);
        if (properties & DRAWMODE_STORYBOARD)
            continue;
        if (properties & DRAWMODE_DEFAULT)
            return mode;
        lastPlain = mode;
    }
    return lastPlain >= 0 ? lastPlain : 0;
}

// An object without a media project gives an empty path, which callers must not treat as a match
// between two objects.
std::string GetObjectSourcePath(const PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return {};
    char path[MAX_PATH];
    CombinePath(path, object->ple_PI->pi_DirName, object->ple_PI->pi_FileName);
    return path;
}

// To walk through the matches, pass the last one found as after: the search resumes behind it. The
// track is written only when an object is found.
PlayListEntry* FindObjectWithSourcePath(ProjektInfo* arrangement, const char* path, SampleInfo** track,
                                        const PlayListEntry* after) {
    if (!arrangement || !path || !*path)
        return nullptr;
    bool passed = after == nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // Objects up to and including after are skipped. If after is not in this arrangement
            // the flag never turns true and the answer is null.
            if (!passed) {
                passed = o == after;
                continue;
            }
            if (strcasecmp(GetObjectSourcePath(o).c_str(), path) == 0) {
                if (track)
                    *track = t;
                return o;
            }
        }
    return nullptr;
}

// --- The clip ---

bool CVirtClip::IsOwnClipOpen() const {
    // The pointer is looked up among the open arrangements before its name is read, since the clip
    // may have been closed elsewhere. The name is compared too, because another arrangement could
    // since have been created at the same address.
    return m_clip && IsOpenArrangement(m_clip) && m_name == m_clip->pi_FileName;
}

// Returns the open clip, or creates a new empty one when there is none or the old one was closed.
// Callers therefore ask here first and do not keep the pointer across a Close.
ProjektInfo* CVirtClip::GetClipArrangement() {
    if (IsOwnClipOpen())
        return m_clip;
    m_clip = nullptr;
    GUID guid{};
    // When no GUID can be made the name is built without one. The number goes up on each attempt,
    // even if the arrangement is then not created.
    const HRESULT made = (g_guidSource ? g_guidSource : CoCreateGuid)(&guid);
    const std::string name = MakeClipFileName(SUCCEEDED(made) ? &guid : nullptr, g_clipNumber++);
    ProjektInfo* clip = NewProjektLike(name.c_str(), m_model);
    if (!clip)
        return nullptr;
    clip->pi_DrawMode = GetDefaultDrawMode();
    m_clip = clip;
    // Read back from the record rather than taken from the requested name, because IsOwnClipOpen
    // compares it with what the record holds.
    m_name = clip->pi_FileName;
    return clip;
}

void CVirtClip::AddUse() {
    InterlockedIncrement(&m_useCount);
}

void CVirtClip::Release() {
    if (InterlockedDecrement(&m_useCount) <= 0)
        Close();
}

// Closes the clip whatever the count says and sets the count to 0. The object stays usable: the
// next GetClipArrangement creates a fresh clip.
void CVirtClip::Close() {
    if (IsOwnClipOpen()) {
        ProjektInfo* clip = m_clip;
        // Cleared before closing, so that anything asking this object while CloseProjekt runs
        // finds no clip instead of one that is going away.
        m_clip = nullptr;
        CloseProjekt(clip);
        // Searches by name because the record may no longer be touched after CloseProjekt.
        if (FindOpenArrangementNamed(m_name.c_str()))
            INSERT_LOG("CVirtClip::Close:  ERROR unable to close clip VIP\n");
    }
    m_clip = nullptr;
    InterlockedExchange(&m_useCount, 0);
}

// Loads a file into the clip, creating the clip if needed, and answers the placed object or null.
// kLoaderFlags are added to whatever flags the caller gives.
PlayListEntry* CVirtClip::LoadFile(const char* path, int32_t position, int32_t track, uint32_t loaderFlags) {
    ProjektInfo* clip = GetClipArrangement();
    if (!clip)
        return nullptr;
    // Taken as soon as a clip exists and kept even if the load fails. AddFiles counts on this when
    // it takes one use off after each file.
    AddUse();
    if (!path || !*path)
        return nullptr;
    return LoadFileIntoArrangement(path, path, track, position, clip, 2, 1, 0,
                                   GetFileKindLoadFlags(path) | loaderFlags | kLoaderFlags, -1);
}

HRESULT CVirtClip::AddFile(const AddFileRange& file, int32_t position, int32_t track, uint32_t loaderFlags) {
    // Checked only when both ends are given; an empty range such as 500 to 500 is refused too.
    // Doing this before the load leaves the clip untouched.
    if (file.startSample != -1 && file.endSample != -1 && file.startSample >= file.endSample)
        return E_INVALIDARG;
    PlayListEntry* o = LoadFile(file.path.c_str(), position, track, loaderFlags);
    if (!o)
        return E_FAIL;
    // The file is loaded whole and cut down afterwards; -1 leaves that end as loaded.
    TrimToSourceRange(m_clip, o, file.startSample, file.endSample);
    return S_OK;
}

// Appends the files one behind the other on the clip's track 0. However many files there are, the
// call leaves a single use on the clip.
HRESULT CVirtClip::AddFiles(const AddFileList& files) {
    if (files.empty())
        return E_INVALIDARG;
    ProjektInfo* clip = GetClipArrangement();
    if (!clip)
        return E_FAIL;
    AddUse();
    // Only logged: the files then follow what is already in the clip.
    if (CountArrangementObjects(clip) > 0)
        INSERT_LOG("CVirtClip::AddFiles:  WARNING clipboard VIP is not empty\n");
    size_t loaded = 0;
    for (const std::string& path : files) {
        // A null m_clip after this call means that LoadFile got no arrangement and took no use, so
        // nothing is taken off. The count is lowered directly because Release could close the
        // clip.
        PlayListEntry* o = LoadFile(path.c_str(), kBehindLast, 0, 0);
        // LoadFile took a use for the file; this call keeps its own.
        if (m_clip)
            InterlockedDecrement(&m_useCount);
        if (!o)
            continue;
        ++loaded;
        INSERT_LOG("CVirtClip::AddFiles:  INFO added file %s to clip at pos %ld on track %ld\n", path.c_str(),
                   o->ple_StartZeit, GetTrackIndexOfObject(m_clip, o));
    }
    // With three files, three loaded give S_OK, one or two S_FALSE and none E_FAIL.
    if (loaded == files.size())
        return S_OK;
    return loaded ? S_FALSE : E_FAIL;
}

HRESULT CVirtClip::AddArrangements(const AddArrangementList& list) {
    if (list.count <= 0 || !list.arrangements)
        return E_INVALIDARG;
    ProjektInfo* clip = GetClipArrangement();
    if (!clip)
        return E_FAIL;
    AddUse();
    // Stricter than AddFiles: a clip that already holds objects is refused instead of being added
    // to.
    if (CountArrangementObjects(clip) > 0)
        return E_FAIL;
    bool any = false;
    for (int32_t i = 0; i < list.count; ++i) {
        ProjektInfo* a = list.arrangements[i];
        // Null entries, closed arrangements and the clip itself are passed over without failing
        // the call.
        if (!a || a == clip || !IsOpenArrangement(a))
            continue;
        // The paste runs only after a successful copy; otherwise the clip would receive whatever
        // the clipboard held before.
        if (CopyMarkedRangeToClipboard(a) && PasteClipboard(clip, kBehindLast, 0))
            any = true;
    }
    DeselectObjectsInRange(clip, nullptr, 0, kBehindLast);
    return any ? S_OK : E_FAIL;
}

HRESULT CVirtClip::AddObjectSection(PlayListEntry* object, int32_t from, int32_t to) {
    if (!object)
        return E_INVALIDARG;
    ProjektInfo* clip = GetClipArrangement();
    if (!clip)
        return E_FAIL;
    AddUse();
    // Works on a duplicate in the clip, so the trimming below does not touch the caller's object.
    PlayListEntry* c = DuplicateObjectToTrack(clip, GetTrackByIndex(clip, 0), kBehindLast, object, 0);
    if (!c)
        return E_FAIL;
    // Pictures, titles and effects are taken over whole; from and to do not apply to them.
    if (IsPictureTitleOrFxObject(c))
        return S_OK;
    // from and to count from the object's start.
    const int32_t snappedFrom = SnapProjektPosToFrame(clip, from, 0.5);
    if (snappedFrom > 0)
        TrimObjectStart(clip, snappedFrom, c, kEdgeModeAlone);
    // Calculated in 64 bits so that the difference cannot overflow. For an object of 1000 with
    // from 200 and to 1500, the start trim leaves 800, 1300 are wanted, and the end moves out by
    // 500.
    const int64_t wanted = static_cast<int64_t>(to) - snappedFrom;
    const int32_t length = c->ple_EndZeit - c->ple_StartZeit;
    if (wanted > length && static_cast<int64_t>(c->ple_StartZeit) + wanted <= OBJ_POSITION_CEILING) {
        // To grow past its material the object has to repeat, so its present source range becomes
        // the loop before the end is pulled out. A loop that is already set up keeps its bounds.
        if (!(c->ple_Flags & PLE_LOOP_SET_UP)) {
            c->ple_LoopStart = c->ple_StartSample;
            c->ple_LoopEnd = c->ple_EndSample;
            c->ple_OrigLoopStart = c->ple_OrigStartSample;
            c->ple_OrigLoopEnd = c->ple_OrigEndSample;
            c->ple_Flags |= PLE_LOOP_SET_UP;
        }
        TrimObjectEnd(clip, static_cast<int32_t>(wanted - length), c, kEdgeModeAlone);
    }
    return S_OK;
}

// Counts from the first to the last used track, empty ones between them included: tracks 1 and 3
// give 3. Answers 0 without an open clip and does not create one.
int32_t CVirtClip::GetTrackSpan() {
    int32_t first = 0;
    int32_t last = -1;
    if (!IsOwnClipOpen() || GetUsedTrackRange(m_clip, &first, &last) != S_OK)
        return 0;
    return last - first + 1;
}

int32_t CVirtClip::GetLength() {
    if (!IsOwnClipOpen() || CountArrangementObjects(m_clip) == 0)
        return 0;
    // Leaves out the gap before the first object: objects lying between 1000 and 5000 give 4000.
    return GetEndOfLastObject(m_clip, 0) - GetStartOfFirstObject(m_clip);
}

HRESULT AddFilesToClip(CVirtClip* clip, const AddSourceRange& range) {
    if (!clip || !range.project)
        return E_INVALIDARG;
    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    clip->AddUse();
    if (CountArrangementObjects(c) > 0)
        INSERT_LOG(
            "CInsertFileIntoArrangementAsRange::AddFilesToClip:  WARNING clipboard VIP is not empty\n");
    // The video is placed first because its appended start is only known afterwards; the audio is
    // then placed at that same start.
    PlayListEntry* video =
        PlaceMediaProjectIntoArrangement(range.project, 0, kBehindLast, c, 0, 0, kPlaceFlags);
    PlayListEntry* audio = nullptr;
    if (video && range.audioProject) {
        audio = PlaceMediaProjectIntoArrangement(range.audioProject, 1, video->ple_StartZeit, c, 0, 0,
                                                 kPlaceFlags);
        if (audio) {
            // One new group number ties picture and sound together, and each object's former group
            // is kept in ple_PrevGroup.
            const int32_t group = GetFreeGroupNumber();
            for (PlayListEntry* o : {video, audio}) {
                o->ple_PrevGroup = o->ple_Group;
                o->ple_Group = group;
            }
            AlignSoundToVideoObjects(c, &video, 1, audio, nullptr, 0);
        }
    }
    // Comes after grouping and alignment, since kEdgeMode takes partners along and the sound
    // should follow the cut of the picture.
    if (video)
        TrimToSourceRange(c, video, range.sectionStart, range.sectionEnd);
    // Missing audio fails the call only when an audio project was given. The video already placed
    // stays in the clip in that case.
    return video && (!range.audioProject || audio) ? S_OK : E_FAIL;
}

// --- Placements ---

namespace virtclip {

// The last step of the other placements that paste: it copies the objects and leaves the clip
// filled. The position must be a real one here; kBehindLast has to be resolved beforehand.
HRESULT PasteInto(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t) {
    if (!clip || !target || !ValidTrack(target, track) || position < 0 || position == kBehindLast)
        return E_INVALIDARG;
    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    ClipUse use(clip);
    // Done before the copying, so the objects pasted into the target carry the new group numbers.
    MakeGroupNumbersUnique(c);
    int32_t first = 0;
    int32_t last = -1;
    GetUsedTrackRange(c, &first, &last);
    // The clip's first used track goes to the given track.
    SampleInfo* to = GetTrackByIndex(target, track);
    bool ok = true;
    // With used clip tracks 1 and 2 and target track 4, track 1 goes to 4 and 2 to 5. The loop
    // ends when either side runs out of tracks, so clip tracks beyond the target's last are not
    // pasted.
    for (SampleInfo* from = GetTrackByIndex(c, first); from && to;
         from = modelwalk::NextTrack(from), to = modelwalk::NextTrack(to)) {
        // The loop still advances both sides, so a locked track drops its own objects without
        // moving the others to a different row.
        if (IsTrackPasteLocked(to))
            continue;
        // A failure does not stop the remaining tracks. E_FAIL can therefore mean a partly pasted
        // clip, which is why the updates below run in either case.
        if (PasteTrackObjects(target, to, from, position) < 0)
            ok = false;
    }
    UpdateTrackCrossfades(target, false);
    UpdateArrangementLength(target, 0, 1, 1);
    IncProjektChangeCount(target);
    NotifyProjectListeners(target, c, PE_PROJECT_PASTED, 0);
    return ok ? S_OK : E_FAIL;
}

HRESULT PasteAtPosition(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                        uint32_t flags) {
    if (!clip || !ValidTrack(target, track))
        return E_INVALIDARG;
    if (position == kBehindLast) {
        // An empty clip has a span of 0, but the search needs a block of at least one track. It
        // may change the track as well as the position.
        const TPlacementBlock block{std::max(1, clip->GetTrackSpan()), 0, clip->GetLength()};
        FindAppendPositionForTracks(target, 0, &position, &track, 0, block.trackCount, &block, nullptr, 0, 0);
    }
    return PasteInto(clip, target, position, track, flags);
}

HRESULT InsertRange(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) {
    if (!clip || !ValidTrack(target, track) || position < 0)
        return E_INVALIDARG;
    if (!clip->GetClipArrangement())
        return E_FAIL;
    ClipUse use(clip);
    // The clip's length is the width of the gap, so the clip must be filled before this call. Both
    // track bounds are -1 here, whereas InsertTracks limits the gap to the fitted tracks.
    const HRESULT gap = OpenGap(target, position, clip->GetLength(), -1, -1, 0);
    if (FAILED(gap))
        return gap;
    return PasteInto(clip, target, position, track, flags);
}

HRESULT InsertTracks(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, int linked) {
    if (!clip || !ValidTrack(target, track) || position < 0)
        return E_INVALIDARG;
    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    ClipUse use(clip);
    int32_t fittedFirst = 0;
    int32_t fittedLast = 0;
    const HRESULT fit = FitClipSpan(c, target, track, &fittedFirst, &fittedLast);
    if (fit == S_FALSE)
        INSERT_LOG("CVirtClip::InsertTracks:  WARNING nothing in clip VIP to insert\n");
    // Also returns S_FALSE for an empty clip: not an error, and the target is left unchanged.
    if (fit != S_OK)
        return fit;
    const HRESULT gap = OpenGap(target, position, clip->GetLength(), fittedFirst, fittedLast, linked);
    if (FAILED(gap))
        return gap;
    // Starts at the fitted first track, where the gap was opened, which can differ from the track
    // the caller named.
    return PasteInto(clip, target, position, fittedFirst, 0);
}

HRESULT Overwrite(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) {
    if (!clip || !ValidTrack(target, track) || position < 0)
        return E_INVALIDARG;
    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    ClipUse use(clip);
    int32_t fittedFirst = 0;
    int32_t fittedLast = 0;
    const HRESULT fit = FitClipSpan(c, target, track, &fittedFirst, &fittedLast);
    if (fit == S_FALSE)
        INSERT_LOG("CVirtClip::Overwrite:  WARNING nothing in clip VIP to insert\n");
    if (fit != S_OK)
        return fit;
    // Clears just the room the clip needs: a clip of 4000 at position 10000 on two tracks clears
    // 4000 from 10000 on those two. The paste comes after it, or its own objects would be cleared.
    const HRESULT cleared = ClearRange(target, position, clip->GetLength(), fittedFirst, fittedLast);
    if (FAILED(cleared))
        return cleared;
    return PasteInto(clip, target, position, fittedFirst, flags);
}

HRESULT ReplaceAt(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) {
    if (!clip || !ValidTrack(target, track))
        return E_INVALIDARG;
    if (!clip->GetClipArrangement())
        return E_FAIL;
    ClipUse use(clip);
    PlayListEntry* object = nullptr;
    SampleInfo* objectTrack = nullptr;
    const HRESULT found = FindObjectToReplace(clip, &object, &objectTrack, target, position, track, flags);
    if (FAILED(found))
        return found;
    // S_OK means an object was found. S_FALSE means that nothing lies there, and the clip is then
    // inserted at a resolved position instead.
    if (found == S_OK)
        return Replace(clip, object, objectTrack, target, flags);
    ResolveInsertPosition(target, &position, track, flags);
    return PasteAtPosition(clip, target, position, track, flags);
}

// Puts the clip's first object, with its sound partner if there is one, in the place of an old
// object or old picture and sound pair. Everything needed from the old objects is read before they
// are deleted, and the new ones are moved out of the clip rather than copied.
HRESULT Replace(CVirtClip* clip, PlayListEntry* old, SampleInfo* oldTrack, ProjektInfo* target,
                uint32_t flags) {
    if (!clip || !old || !oldTrack || !target)
        return E_INVALIDARG;
    const int32_t oldStart = old->ple_StartZeit;
    const int32_t oldEnd = old->ple_EndZeit;

    // The old pair: the video side and the audio side below it.
    PlayListEntry* videoSide = nullptr;
    PlayListEntry* audioSide = nullptr;
    SampleInfo* videoTrack = nullptr;
    SampleInfo* audioTrack = nullptr;
    if (KindOf(old) & kMaskVideoPicture) {
        videoSide = old;
        videoTrack = oldTrack;
        audioSide = FindAudioPartnerBelow(old, oldTrack, PARTNER_ALL, oldStart);
        // A partner whose track is not in the target is refused here, while nothing has been
        // changed yet.
        if (audioSide && !(audioTrack = FindTrackOfObjectIn(target, audioSide)))
            return E_INVALIDARG;
    } else if (KindOf(old) & kMaskAudio) {
        audioSide = old;
        audioTrack = oldTrack;
        videoSide = FindVideoPartnerAbove(old, oldTrack, PARTNER_ALL, oldStart);
        if (videoSide && !(videoTrack = FindTrackOfObjectIn(target, videoSide)))
            return E_INVALIDARG;
    }
    const bool pair = videoSide && audioSide;
    // Saved now because the objects are gone by the time the new ones receive these values.
    const int32_t videoFades[2] = {videoSide ? videoSide->ple_StartOffset : 0,
                                   videoSide ? videoSide->ple_EndOffset : 0};
    const int32_t audioFades[2] = {audioSide ? audioSide->ple_StartOffset : 0,
                                   audioSide ? audioSide->ple_EndOffset : 0};
    const int32_t oldFades[2] = {old->ple_StartOffset, old->ple_EndOffset};

    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    ClipUse use(clip);
    SampleInfo* newClipTrack = nullptr;
    // Only this object and its partner are placed; further objects in the clip stay there.
    PlayListEntry* fresh = FindFirstObject(c, &newClipTrack);
    if (!fresh) {
        INSERT_LOG("CVirtClip::Replace:  WARNING nothing in clip VIP to insert\n");
        return E_FAIL;
    }
    PlayListEntry* freshPartner = nullptr;
    SampleInfo* freshPartnerTrack = nullptr;
    if (KindOf(fresh) & kMaskVideoPicture) {
        freshPartner = FindAudioPartnerBelow(fresh, newClipTrack, PARTNER_ALL, fresh->ple_StartZeit);
        freshPartnerTrack = freshPartner ? FindTrackOfObjectIn(c, freshPartner) : nullptr;
        // A partner without a known track in the clip could not be moved, so it is treated as
        // absent.
        if (!freshPartnerTrack)
            freshPartner = nullptr;
    }

    SampleInfo* destination = oldTrack;
    const int32_t* fades = oldFades;
    SampleInfo* partnerDestination = nullptr;
    const int32_t* partnerFades = nullptr;
    // The old object stood alone and only it goes. A new sound partner is put on the track below,
    // if there is one.
    if (!pair) {
        DeleteObjectFromTrack(oldTrack, old);
        if (freshPartner)
            partnerDestination = modelwalk::NextTrack(oldTrack);
    } else if (freshPartner) {
        // Pair for pair: picture and sound each go to the track of their old counterpart and take
        // over its fades.
        DeleteObjectFromTrack(videoTrack, videoSide);
        DeleteObjectFromTrack(audioTrack, audioSide);
        destination = videoTrack;
        fades = videoFades;
        partnerDestination = audioTrack;
        partnerFades = audioFades;
    } else if (KindOf(fresh) & kMaskAudioFamily) {
        // Sound alone replaces only the sound side, even if the picture was the object named; the
        // old picture stays.
        DeleteObjectFromTrack(audioTrack, audioSide);
        destination = audioTrack;
        fades = audioFades;
    } else if (old == videoSide) {
        // A picture without sound replaces the whole pair, so that the old sound does not remain
        // under a different picture.
        DeleteObjectFromTrack(videoTrack, videoSide);
        DeleteObjectFromTrack(audioTrack, audioSide);
    } else {
        DeleteObjectFromTrack(oldTrack, old);
    }
    // Must come before PlaceReplacement, which treats an object without a partner differently. A
    // partner with no track to go to stays in the clip.
    if (!partnerDestination)
        freshPartner = nullptr;

    // Position and length are settled while the objects still lie in the clip, so their edges are
    // not moved among the target's objects.
    PlaceReplacement(fresh, newClipTrack, freshPartner, clip, target, destination, oldStart, oldEnd,
                     !(flags & ADDF_SHIFT));
    // This takes the object out of the clip, so the clip has to be filled again before it can
    // replace another object.
    MoveObjectToTrack(destination, newClipTrack, fresh, 0);
    fresh->ple_StartOffset = fades[0];
    fresh->ple_EndOffset = fades[1];
    if (freshPartner) {
        MoveObjectToTrack(partnerDestination, freshPartnerTrack, freshPartner, 0);
        // New sound that had no old counterpart keeps its own fades.
        if (partnerFades) {
            freshPartner->ple_StartOffset = partnerFades[0];
            freshPartner->ple_EndOffset = partnerFades[1];
        }
    }
    UpdateTrackCrossfades(target, false);
    return S_OK;
}

} // namespace virtclip

// Answers S_OK with an object, S_FALSE when the track exists but nothing fits, and a failure code
// for unusable input. The track is reported even when no object is found.
HRESULT FindObjectToReplace(CVirtClip* clip, PlayListEntry** object, SampleInfo** track, ProjektInfo* target,
                            int32_t position, int32_t trackIndex, uint32_t flags) {
    if (!object || position < 0)
        return E_INVALIDARG;
    *object = nullptr;
    SampleInfo* t = GetTrackByIndex(target, trackIndex);
    if (!t)
        return E_FAIL;
    if (track)
        *track = t;
    // Here position is the object's place in the track's list, so the clip's length plays no part.
    if (flags & ADDF_POSITION_IS_INDEX) {
        *object = reinterpret_cast<PlayListEntry*>(
            ListGetNth(&t->si_PlayListEntryList.list, t->si_PlayListEntryList.count, position));
        return *object ? S_OK : S_FALSE;
    }
    // An empty clip covers no time, so there is nothing to compare with and the search fails.
    const int32_t length = clip ? clip->GetLength() : 0;
    if (length <= 0)
        return E_FAIL;
    PlayListEntry* best = nullptr;
    if (flags & ADDF_NEAREST_START) {
        int64_t bestDistance = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (IsTransition(o))
                continue;
            // Widened to 64 bits so that the subtraction cannot overflow. From position 1000,
            // starts at 800 and 1200 are both 200 away and the object listed later wins.
            const int64_t d = std::llabs(static_cast<int64_t>(o->ple_StartZeit) - position);
            if (!best || d <= bestDistance) { // on equal distance the later one
                best = o;
                bestDistance = d;
            }
        }
    } else {
        const int64_t from = position;
        const int64_t to = from + length;
        int64_t bestOverlap = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (IsTransition(o) || (o->ple_Flags & PLE_GENERATED))
                continue;
            // For a clip of 500 at position 1000, an object from 200 to 1200 overlaps by 200 and
            // one from 1200 to 3000 by 300, so the second is chosen. Objects that merely touch the
            // span give 0 and do not count.
            const int64_t overlap =
                std::min<int64_t>(to, o->ple_EndZeit) - std::max<int64_t>(from, o->ple_StartZeit);
            if (overlap > bestOverlap) { // on equal overlap the earlier one
                best = o;
                bestOverlap = overlap;
            }
        }
    }
    *object = best;
    return best ? S_OK : S_FALSE;
}

void PlaceReplacement(PlayListEntry* fresh, SampleInfo*, PlayListEntry* partner, CVirtClip* clip,
                      ProjektInfo* target, SampleInfo*, int32_t oldStart, int32_t oldEnd, bool ripple) {
    ProjektInfo* c = clip ? clip->m_clip : nullptr;
    if (!fresh || !c)
        return;
    // Moved inside the clip to the old object's start, so that from here on its times can be
    // compared directly with the target's. kEdgeMode takes the partner along.
    MoveObjectBy(c, oldStart - fresh->ple_StartZeit, 0, fresh, kEdgeMode);
    if (fresh->ple_EndZeit == oldEnd)
        return;
    // A picture, title or effect without sound is stretched or cut to the old end, so nothing
    // behind it needs to move.
    if (IsPictureTitleOrFxObject(fresh) && !partner) {
        TrimObjectEnd(c, oldEnd - fresh->ple_EndZeit, fresh, kEdgeMode);
        return;
    }
    if (ripple) {
        // What followed the old object closes up (or makes room) by the difference of the ends.
        const int32_t difference = fresh->ple_EndZeit - oldEnd;
        // If the old object ended at 5000 and the new one ends at 4000, the difference is -1000
        // and what follows moves 1000 earlier. Starting half a grid step before the old end
        // includes objects that begin slightly ahead of it.
        const HRESULT shifted =
            ShiftObjectsFromPosition(target, std::max(0, oldEnd - HalfRasterStep(c)), difference, 1, -1, -1);
        if (SUCCEEDED(shifted))
            return;
    }
    // Reached without ripple or when the shift failed: a longer object is cut at the old end, a
    // shorter one leaves a gap.
    if (fresh->ple_EndZeit > oldEnd)
        TrimObjectEnd(c, oldEnd - fresh->ple_EndZeit, fresh, kEdgeMode);
}

// Replaces the first object and then either the objects with the same source (ADDF_CTRL) or the
// selected ones.
HRESULT ReplaceSelectedObjects(CVirtClip* clip, PlayListEntry* first, SampleInfo* track, ProjektInfo* target,
                               uint32_t flags) {
    if (!clip || !first || !track || !target)
        return E_INVALIDARG;
    const std::string path = GetObjectSourcePath(first);
    // An empty path would match all objects that have no source.
    if ((flags & ADDF_CTRL) && path.empty())
        return E_FAIL;
    // The further objects, by id: records freed on the way may come back as new objects.
    std::vector<int64_t> further;
    for (SampleInfo* t = modelwalk::FirstTrack(target); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o == first)
                continue;
            const bool wanted = (flags & ADDF_CTRL)
                                    ? strcasecmp(GetObjectSourcePath(o).c_str(), path.c_str()) == 0
                                    : (o->ple_Flags & PLE_SELECTED) != 0;
            if (wanted)
                further.push_back(o->ple_ID);
        }
    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    ClipUse use(clip);
    ClipSnapshot material;
    // Must happen before the first replacement, which moves the objects out of the clip. With no
    // further objects the copies are not needed.
    if (!further.empty())
        TakeSnapshot(c, &material);
    if (FAILED(virtclip::Replace(clip, first, track, target, flags | ADDF_NO_UNDO))) {
        INSERT_LOG("ReplaceSelectedObjects:  ERROR failed to replace the first object\n");
        return E_FAIL;
    }
    for (int64_t id : further) {
        // Looked up afresh in each round, because an earlier replacement may have deleted the
        // object.
        PlayListEntry* o = FindObjectById(target, id);
        SampleInfo* t = o ? FindTrackOfObjectIn(target, o) : nullptr;
        if (!t)
            continue; // went with an earlier replacement (an audio partner)
        // The clip is filled anew for each object. A failure ends the loop, yet the call still
        // answers S_OK because the first object was replaced.
        if (!Refill(c, material) || FAILED(virtclip::Replace(clip, o, t, target, flags | ADDF_NO_UNDO))) {
            INSERT_LOG("ReplaceSelectedObjects:  ERROR failed to replace object %s\n", o->ple_Name);
            break;
        }
    }
    return S_OK;
}

HRESULT ReplaceObjectWithFile(CVirtClip* clip, PlayListEntry* object, SampleInfo* track, ProjektInfo* target,
                              const AddFileRange& file, uint32_t flags) {
    if (!clip || !object || !track || !target || file.path.empty())
        return E_INVALIDARG;
    // Loaded at the old object's start on the clip's track 0. The use this leaves on the clip
    // keeps it open when Replace drops its own.
    HRESULT hr = clip->AddFile(file, object->ple_StartZeit, 0, 0);
    if (SUCCEEDED(hr)) {
        hr = virtclip::Replace(clip, object, track, target, flags);
        // The closing work on the target is done only after a successful replacement.
        if (SUCCEEDED(hr))
            FinishArrangementEdit(target, flags);
    }
    // Gives back the use left by loading the file; if nobody else holds the clip, it closes here.
    clip->Release();
    return hr;
}
