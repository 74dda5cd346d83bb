// The range keys of the smart preview: Ctrl + keypad 1 to 9 make the play range of the current
// arrangement that many whole bars long, starting on a bar line. A later range start asked for
// during playback waits until the play position has passed it.
#pragma once

#include <windows.h>

#include <cstdint>

struct MarkerListEntry;
struct ProjektInfo;

class CSmartPreviewRange {
public:
    CSmartPreviewRange();
    virtual ~CSmartPreviewRange();
    CSmartPreviewRange(const CSmartPreviewRange&) = delete;
    CSmartPreviewRange& operator=(const CSmartPreviewRange&) = delete;

    void Reset();
    int32_t SnappedStart(MarkerListEntry* start, int32_t bars);
    int32_t SnappedEnd(MarkerListEntry* end, int32_t bars);
    void MoveStart(int32_t bars);
    void MoveEnd(int32_t bars);
    void SetEndMarker(MarkerListEntry* marker, int32_t position);
    bool OnKey(UINT key, WPARAM a, LPARAM b, ProjektInfo* arrangement);
    void ApplyPending(int32_t playPosition);

    ProjektInfo* Arrangement() const { return m_arrangement; }
    int32_t PendingStart() const { return m_pendingStart; }

private:
    ProjektInfo* Target() const;
    CRITICAL_SECTION m_lock;
    ProjektInfo* m_arrangement = nullptr;
    int32_t m_pendingStart = -1;
};

CSmartPreviewRange* CreateSmartPreviewRange();
void DeleteSmartPreviewRange();
CSmartPreviewRange* GetSmartPreviewRange();
void UpdateSmartPreviewRange(int32_t playPosition);
bool HandleSmartRangeKey(UINT key, WPARAM a, LPARAM b, ProjektInfo* arrangement);

// Tests: whether playback runs and whether Ctrl is down, in place of the engine and the keyboard.
void SetSmartRangeProbesForTesting(bool (*playing)(), bool (*controlDown)());
