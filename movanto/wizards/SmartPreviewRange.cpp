// The smart preview's range keys and the deferred move of the range start.
#include "wizards/SmartPreviewRange.h"

#include "audio/samples/PlaybackState.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"

#include "win32/user.h"

#include <cmath>
#include <new>

namespace {

// Turns Ctrl with keypad 1 to 9 into moves of an arrangement's start and end markers, computed on
// bar lines. HandleSmartRangeKey hands the key to the one g_range object, whose OnKey works out
// the number of bars and calls MoveStart and then MoveEnd. A start that cannot move at once during
// playback waits in m_pendingStart until UpdateSmartPreviewRange brings a play position beyond it.
// CreateSmartPreviewRange has to run first; without the object the key and update functions do
// nothing.
CSmartPreviewRange* g_range = nullptr; // GUI thread only

bool RealPlaying() {
    return IsPlaying(nullptr, 0);
}
bool RealControlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}
bool (*g_playing)() = RealPlaying;         // set at start-up
bool (*g_controlDown)() = RealControlDown; // set at start-up

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double v) {
    return int32_t(std::lround(v));
}

// Markers moved with -1 (no view margin) and no flags.
constexpr int32_t kNoMargin = -1;
// The range end: keep playback, grow the project, leave the START link alone; with the end flag
// when the arrangement is empty.
constexpr uint32_t kEndMoveWithObjects = 99;
constexpr uint32_t kEndMoveEmpty = 103;

} // namespace

void SetSmartRangeProbesForTesting(bool (*playing)(), bool (*controlDown)()) {
    g_playing = playing ? playing : RealPlaying;
    g_controlDown = controlDown ? controlDown : RealControlDown;
}

CSmartPreviewRange::CSmartPreviewRange() {
    InitializeCriticalSection(&m_lock);
    Reset();
}

CSmartPreviewRange::~CSmartPreviewRange() {
    DeleteCriticalSection(&m_lock);
}

void CSmartPreviewRange::Reset() {
    EnterCriticalSection(&m_lock);
    m_arrangement = nullptr;
    m_pendingStart = -1;
    LeaveCriticalSection(&m_lock);
}

ProjektInfo* CSmartPreviewRange::Target() const {
    return m_arrangement ? m_arrangement : GetCurrentArrangement();
}

// A waiting start above 0 counts as the present one, so the bars are added to it and not to the
// marker. If start and end snap to the same position, the start is snapped again from 100 samples
// earlier to part the two. Without a start marker the result is -1.
int32_t CSmartPreviewRange::SnappedStart(MarkerListEntry* start, int32_t bars) {
    ProjektInfo* a = Target();
    if (!start)
        start = FindCursorEntry(a, MT_START, nullptr);
    if (!start)
        return -1;
    const int32_t from = m_pendingStart > 0 ? m_pendingStart : start->mle_StartSample;
    int32_t result = SnapToBar(from + bars * SamplesPerBar(a), a, 0.5);
    if (result == SnappedEnd(nullptr, 0))
        result = SnapToBar(result - 100, a, 0.0);
    return result < 0 ? 0 : result;
}

int32_t CSmartPreviewRange::SnappedEnd(MarkerListEntry* end, int32_t bars) {
    ProjektInfo* a = Target();
    if (!end)
        end = FindCursorEntry(a, MT_END, nullptr);
    if (!end)
        return -1;
    int32_t result = SnapToBar(end->mle_StartSample + bars * SamplesPerBar(a), a, 0.5);
    if (result == 0)
        result = SnapToBar(100, a, 1.0);
    return result;
}

void CSmartPreviewRange::MoveStart(int32_t bars) {
    ProjektInfo* a = Target();
    MarkerListEntry* start = a ? FindCursorEntry(a, MT_START, nullptr) : nullptr;
    if (!start)
        return;
    const int32_t b = SnappedStart(start, bars);
    // Asking for the place the marker already has cancels a waiting move.
    if (b == start->mle_StartSample) {
        m_pendingStart = -1;
        return;
    }
    if (!g_playing()) {
        MoveCursorEntry(a, start, b, kNoMargin, 0, nullptr);
        return;
    }
    EnterCriticalSection(&m_lock);
    // During playback an earlier start is set at once while none is waiting; a later one, or a
    // change to a waiting one, is left to ApplyPending.
    if (b < start->mle_StartSample && m_pendingStart < 0)
        MoveCursorEntry(a, start, b, kNoMargin, 0, nullptr);
    else
        m_pendingStart = b;
    LeaveCriticalSection(&m_lock);
}

void CSmartPreviewRange::MoveEnd(int32_t bars) {
    ProjektInfo* a = Target();
    MarkerListEntry* end = a ? FindCursorEntry(a, MT_END, nullptr) : nullptr;
    if (!end)
        return;
    const int32_t b = SnappedEnd(end, bars);
    if (b == end->mle_StartSample || b == -1)
        return;
    // The new end is checked against the marker's real position, which a waiting start has not
    // changed yet.
    MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    if (!start || start->mle_StartSample >= b)
        return;
    // Asked once, so that entering and leaving the lock match even if playback stops in between.
    const bool playing = g_playing();
    if (playing)
        EnterCriticalSection(&m_lock);
    SetEndMarker(end, b);
    if (playing)
        LeaveCriticalSection(&m_lock);
}

void CSmartPreviewRange::SetEndMarker(MarkerListEntry* marker, int32_t position) {
    ProjektInfo* a = Target();
    MoveCursorEntry(a, marker, position, 0,
                    CountArrangementObjects(a) > 0 ? kEndMoveWithObjects : kEndMoveEmpty, nullptr);
}

bool CSmartPreviewRange::OnKey(UINT key, WPARAM, LPARAM, ProjektInfo* arrangement) {
    m_arrangement = arrangement ? arrangement : GetCurrentArrangement();
    if (!m_arrangement)
        return false;
    if (!g_controlDown() || key < VK_NUMPAD1 || key > VK_NUMPAD9) {
        m_arrangement = nullptr;
        return false;
    }
    const int32_t n = int32_t(key - VK_NUMPAD1) + 1;
    const double bar = SamplesPerBar(m_arrangement);
    MarkerListEntry* start = FindCursorEntry(m_arrangement, MT_START, nullptr);
    MarkerListEntry* end = FindCursorEntry(m_arrangement, MT_END, nullptr);
    // Written as !(bar > 0) the test also catches NaN, and it keeps a zero bar out of the
    // divisions below. The key still counts as handled.
    if (!start || !end || !(bar > 0))
        return true;
    const int32_t s = SnappedStart(start, 0);
    const int32_t f = RoundHalfAway((end->mle_StartSample - s) / bar);
    // With the start at 0, the end 4 bars later and key 2, f is 4 and g lands on bar 2, so g2 is 2
    // and the end moves by 2 - 4 + 2 - 2 = -2 bars. If snapping leaves g a bar off, n - g2 makes
    // up for it.
    const int32_t g = SnappedEnd(end, n - f);
    const int32_t g2 = RoundHalfAway((g - s) / bar);
    MoveStart(0);
    MoveEnd(n - f + n - g2);
    LinkMarkers(start, end);
    return true;
}

void CSmartPreviewRange::ApplyPending(int32_t playPosition) {
    if (!m_arrangement)
        return;
    ProjektInfo* current = GetCurrentArrangement();
    // A waiting start belongs to the arrangement it was asked for, so a change of arrangement
    // drops it.
    if (current != m_arrangement) {
        Reset();
        return;
    }
    EnterCriticalSection(&m_lock);
    if (m_pendingStart >= 0 && m_pendingStart < playPosition) {
        if (MarkerListEntry* start = FindCursorEntry(current, MT_START, nullptr))
            MoveCursorEntry(current, start, m_pendingStart, kNoMargin, 0, nullptr);
        m_pendingStart = -1;
    }
    LeaveCriticalSection(&m_lock);
}

CSmartPreviewRange* CreateSmartPreviewRange() {
    if (!g_range)
        g_range = new (std::nothrow) CSmartPreviewRange();
    return g_range;
}

void DeleteSmartPreviewRange() {
    delete g_range;
    g_range = nullptr;
}

CSmartPreviewRange* GetSmartPreviewRange() {
    return g_range;
}

void UpdateSmartPreviewRange(int32_t playPosition) {
    if (g_range)
        g_range->ApplyPending(playPosition);
}

bool HandleSmartRangeKey(UINT key, WPARAM a, LPARAM b, ProjektInfo* arrangement) {
    return g_range && g_range->OnKey(key, a, b, arrangement);
}
