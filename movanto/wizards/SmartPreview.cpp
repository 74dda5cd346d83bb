// The one smart preview of the process: preparing a file for a preview, placing it as temporary
// objects in the playing arrangement, and taking it over as a real object.
#include "wizards/SmartPreview.h"

#include "model/ArrangementEditing.h"
#include "win32/user.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/Markers.h"
#include "model/SearchServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MediaTypeDetection.h"
#include "wizards/FileInfo.h"
#include "wizards/HarmonyFiles.h"
#include "wizards/ObjectHarmony.h"
#include "wizards/SmartPreviewFunctions.h"

#include <cstring>

using namespace modelwalk;

namespace {

// Previews a file in two steps. PreparePreview checks the file, chooses position, track and
// harmony variant and stores them with a pending mark; StartPreview uses that mark up and places
// the file, as a flagged temporary object when playing or as a real one when taking over.
// CommitPreview sets the mark again for the file already previewed, and InsertFile picks between
// that and a fresh preparation. Stopping goes through StopSmartPreview, which resets the preview
// object and removes the flagged objects.
const char kSource[] = "SmartPreviewObject";
constexpr int32_t kEnd = 0x7FFFFFFF;
// Objects placed by a preview: temporary and to be redrawn.
constexpr uint32_t kPreviewObjectFlags = PLE_SMART_PREVIEW | PLE_CHANGED;

int32_t TrackCount(ProjektInfo* a) {
    int32_t n = 0;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        ++n;
    return n;
}

// True when an object of the track other than a preview object overlaps [from, to).
bool TrackBusy(SampleInfo* track, int32_t from, int32_t to) {
    // The range is half open: an object that ends at 100 leaves a range from 100 free. Preview
    // objects do not count, since StartPreview removes them before it places the next one.
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (!(o->ple_Flags & PLE_SMART_PREVIEW) && o->ple_StartZeit < to && from < o->ple_EndZeit)
            return true;
    return false;
}

} // namespace

CSmartPreviewObject::CSmartPreviewObject() {
    // Must come before Reset, which enters the section.
    InitializeCriticalSection(&m_lock);
    Reset();
}

CSmartPreviewObject::~CSmartPreviewObject() {
    DeleteCriticalSection(&m_lock);
}

// Leaves the taken file and its time alone: StartPreview resets after a take-over, and the click
// that ends the double click must still be recognised then. The started mark also stays;
// StopSmartPreview clears it separately.
void CSmartPreviewObject::Reset() {
    EnterCriticalSection(&m_lock);
    m_previewFile[0] = 0;
    m_clickedFile[0] = 0;
    m_lastInserted = nullptr;
    m_fileType = 0;
    m_target = nullptr;
    m_track = -1;
    m_position = 0;
    m_pending = false;
    m_colourToggle = true;
    LeaveCriticalSection(&m_lock);
}

bool CSmartPreviewObject::FindPreviewPosition(int32_t* position, int32_t* track, ProjektInfo* target,
                                              const char* file) {
    if (!target || !position || !track)
        return false;
    // A file without a usable length is treated as one bar long, so the search for a free track
    // still has a range to test.
    int32_t length = GetFileLengthInArrangement(target, file);
    if (length <= 0)
        length = int32_t(SamplesPerBar(target));
    int32_t start;
    if (SmartPreviewTargetPlaying(target)) {
        // The next bar line after the play position (and after what the engine mixed ahead).
        start = SnapToBar(SmartPreviewPlayPosition(target), target, 1.0);
    } else {
        start = std::max(0, GetRangeStartPos(target));
    }
    // The model's track for the file first, then the tracks below it, then a new one.
    const int32_t tracks = TrackCount(target);
    const int32_t first = std::max(0, GetDefaultTrackForFile(target, file));
    for (int32_t i = 0; i < tracks; ++i) {
        // Wraps round: with 4 tracks and first = 2 the order is 2, 3, 0, 1. With no tracks the
        // loop does not run, so there is no division by zero.
        const int32_t index = (first + i) % tracks;
        SampleInfo* t = GetTrackByIndex(target, index);
        if (t && !TrackBusy(t, start, start + length)) {
            *position = start;
            *track = index;
            return true;
        }
    }
    *position = start;
    *track = tracks;
    return true;
}

// True does not mean that something was prepared: a click that stops the preview, a missing file
// or a missing target also answer true. Callers that need a prepared file must look at m_pending
// as well, as InsertFile does.
bool CSmartPreviewObject::PreparePreview(ProjektInfo*, const char* file, bool fitHarmony, bool forPlaying) {
    if (!file || !*file || IsStreamUrl(file))
        return false;
    const int32_t type = GetIFITypeOfFile(file, kSource, 1666);
    if (!IsPreviewableType(file, type)) {
        StopSmartPreview();
        return false;
    }
    const bool arrangementMode = IsArrangementPreviewMode();
    if (arrangementMode && !IsArrangementPreviewType(file, type)) {
        StopSmartPreview();
        return true;
    }
    ProjektInfo* target = GetPreviewTarget();
    if (!target) {
        StopSmartPreview();
        return true;
    }
    char path[260];
    std::strncpy(path, file, sizeof path - 1);
    path[sizeof path - 1] = 0;
    int32_t position = 0, track = 0;
    // In arrangement mode the position is needed before the harmony fit, which looks up the
    // harmony there. Otherwise the fit uses position 0 and the place is searched later with the
    // final path.
    if (arrangementMode)
        FindPreviewPosition(&position, &track, target, path);
    // With a double-click time of 500 ms the click is swallowed for up to 1000 ms after the
    // take-over. The unsigned difference stays right when the tick count wraps.
    if (forPlaying && m_takenFile[0] && strcasecmp(file, m_takenFile) == 0 &&
        GetTickCount() - m_takenAt < GetDoubleClickTime() * 2) {
        // Forgotten at once, so only one click is swallowed.
        m_takenFile[0] = 0;
        return true;
    }
    // A second click on the file that plays stops it (also when it plays as another variant).
    if (forPlaying && (m_lastInserted || m_started) && m_previewFile[0] &&
        (strcasecmp(path, m_clickedFile) == 0 || strcasecmp(path, m_previewFile) == 0)) {
        StopSmartPreview();
        return true;
    }
    const bool harmonyFile = IsHarmonyFile(path);
    if (fitHarmony && harmonyFile)
        AdaptToHarmony(target, position, path);
    // Tested after the harmony fit, because the path may now name another file than the one
    // clicked.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        StopSmartPreview(); // deleted since it was listed: nothing is placed
        return true;
    }
    if (!arrangementMode)
        FindPreviewPosition(&position, &track, target, path);
    EnterCriticalSection(&m_lock);
    // At most 259 characters are copied, so the zero that the buffer was initialised with stays as
    // terminator.
    std::strncpy(m_previewFile, path, sizeof m_previewFile - 1);
    std::strncpy(m_clickedFile, file, sizeof m_clickedFile - 1);
    m_fileType = type;
    m_target = target;
    m_track = track;
    m_position = position;
    m_harmonyFile = harmonyFile;
    m_pending = true;
    LeaveCriticalSection(&m_lock);
    return true;
}

// With play set, a temporary object is placed; without it, a permanent one. The other two
// parameters have no effect. Null means that nothing was pending or the file did not load.
PlayListEntry* CSmartPreviewObject::StartPreview(bool play, bool, int) {
    EnterCriticalSection(&m_lock);
    PlayListEntry* placed = nullptr;
    if (m_target && m_pending && m_previewFile[0]) {
        // One preparation serves one placement: a second call without a new PreparePreview places
        // nothing.
        m_pending = false;
        RemovePreviewObjects(m_target, nullptr);
        m_lastInserted = nullptr;
        if (play) {
            // Reset sets the toggle to true, so the first preview after a stop takes pair 0, the
            // next pair 1, then 0 again.
            const uint32_t* colours = SMART_PREVIEW_COLOURS[m_colourToggle ? 0 : 1];
            m_colourToggle = !m_colourToggle;
            placed = LoadFileIntoArrangement(m_previewFile, nullptr, m_track, m_position, m_target, 2, 1,
                                             m_harmonyFile ? PLE2_HARMONY_LOOP : 0u, 0x1000u, -1);
            if (placed) {
                // RemovePreviewObjects finds its objects by this flag alone; without it the
                // preview would stay in the arrangement.
                placed->ple_Flags |= kPreviewObjectFlags;
                placed->ple_TextColour = colours[0];
                placed->ple_Colour = colours[1];
                if (m_harmonyFile)
                    placed->ple_Flags2 |= PLE2_HARMONY_LOOP;
                m_lastInserted = placed;
                m_started = true;
                RedrawArrangementWindow(m_target);
            }
        } else {
            // In-place mode keeps the prepared track and position; otherwise the file's default
            // track is used with kEnd as position.
            const int32_t track = m_inPlace ? m_track : GetDefaultTrackForFile(m_target, m_previewFile);
            const int32_t position = m_inPlace ? m_position : kEnd;
            placed = LoadFileIntoArrangement(m_previewFile, nullptr, std::max(0, track), position, m_target,
                                             2, 1, m_harmonyFile ? PLE2_HARMONY_LOOP : 0u, 0x1000u, -1);
            if (placed && m_harmonyFile) {
                placed->ple_Flags2 |= PLE2_HARMONY_LOOP;
                LoadHarmonyTableForObject(placed);
            }
            if (placed)
                RedrawArrangementWindow(m_target);
        }
    }
    LeaveCriticalSection(&m_lock);
    // After a take-over the object is no longer a preview, so the state is forgotten; the placed
    // object itself is untouched.
    if (!play && placed)
        Reset();
    return placed;
}

PlayListEntry* CSmartPreviewObject::CommitPreview() {
    if (!m_previewFile[0])
        return nullptr;
    const int32_t track = m_track, position = m_position;
    ProjektInfo* target = m_target;
    char file[260];
    std::strncpy(file, m_previewFile, sizeof file);
    if (m_lastInserted) {
        // StopSmartPreview would not do here: its Reset would empty m_previewFile, which
        // StartPreview still has to load.
        RemovePreviewObjects(target, nullptr);
        m_lastInserted = nullptr;
    }
    // The file as it played (the harmony variant chosen) is taken over.
    EnterCriticalSection(&m_lock);
    m_target = target ? target : GetPreviewTarget();
    m_track = track;
    m_position = position;
    // The mark was used up when the preview started, so it is set again for the second placement.
    m_pending = m_target != nullptr;
    LeaveCriticalSection(&m_lock);
    (void)file;
    return StartPreview(false, true, 1);
}

PlayListEntry* CSmartPreviewObject::InsertFile(const char* file, bool fitHarmony) {
    if (!file || !*file)
        return nullptr;
    // Noted before anything is placed, so that PreparePreview can recognise the click that still
    // belongs to this double click.
    std::strncpy(m_takenFile, file, sizeof m_takenFile - 1);
    m_takenAt = GetTickCount();
    if (m_previewFile[0] && m_lastInserted) {
        // The previewed loop or the variant it was swapped for.
        CString base1, base2;
        ParseLoopFileName(file, &base1, nullptr, nullptr);
        ParseLoopFileName(m_previewFile, &base2, nullptr, nullptr);
        if (strcasecmp(file, m_previewFile) == 0 || strcasecmp(file, m_clickedFile) == 0 ||
            (m_harmonyFile && !base1.IsEmpty() && base1 == base2 && IsHarmonyFile(file)))
            return CommitPreview();
    }
    if (IsStreamUrl(file))
        return nullptr;
    // Passing false for forPlaying matters: with true, the file noted a few lines above would
    // count as just taken, and nothing would be inserted.
    if (!PreparePreview(nullptr, file, fitHarmony, false) || !m_pending)
        return nullptr;
    return StartPreview(false, true, 1);
}

// Takes Backspace only, and only while a target is set; any other key is left to the caller.
bool CSmartPreviewObject::HandleKey(UINT key, WPARAM, LPARAM) {
    if (m_target && key == VK_BACK) {
        StopSmartPreview();
        return true;
    }
    return false;
}

bool CSmartPreviewObject::Open(const char* fileName, ProjektInfo*, int, int) {
    if (!IsArrangementPreviewMode())
        return false;
    return PreparePreview(nullptr, fileName, true, true);
}

// With play false this does not pause or stop: it places the prepared file as a permanent object.
void CSmartPreviewObject::Start(bool play, bool) {
    StartPreview(play, true, 0);
}

// Needs both: the started mark alone outlives a Reset, while the object pointer does not.
bool CSmartPreviewObject::IsPlaying() {
    return m_started && m_lastInserted;
}

bool CSmartPreviewObject::IsPlayingTrack() {
    return m_lastInserted != nullptr;
}

int CSmartPreviewObject::CdTrackNumber(const char*) {
    return -1;
}
