// The disc-maker component's preview: a range of a movie played in a window of the program placed
// inside the component's own window ("DiscMaker Video Window"), the component told when the play
// state changes, when a chapter marker is passed and when the play ends.
#pragma once

#include "model/records/ProjektInfo.h"
#include "preview/VideoModeOwner.h"

#include "discwright.h"

#include <windows.h>

#include <cstdint>

// The one monitor play: the request's window place and device context, its notification, the
// range in samples, the play mode at the start and the range markers as they were (-1: none).
struct MonitorPlaybackRecord {
    ProjektInfo* arrangement; // the movie played
    RECT rect;
    HDC dc;
    PFN_MonitorNotify notify;
    void* user;
    int64_t start, end;
    uint32_t playMode;
    int32_t savedStart, savedEnd;
    bool madeStart, madeEnd; // the range markers the play had to make
};

// The display-mode owner of the preview window; at most one exists.
class CDiscMakerVideoModeOwner : public CWoxVideoModeOwner {
public:
    explicit CDiscMakerVideoModeOwner(ProjektInfo* arrangement);
    ~CDiscMakerVideoModeOwner() override;

    HRESULT GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra, int modeType) override;
    IWoxVideoMode** GetVideoModeHolder() override;
    int GetOwnerKind() override { return VMO_KIND_PLAYBACK; }
    // Paints the frame to show through the display object into the window: E_POINTER without
    // one, E_FAIL without window; on success the 12-byte buffer (when given) is zeroed.
    HRESULT PaintRequest(IWoxVideoMode* display, void* buffer, int mode);
    // The arrangement whose frame the window shows: the component's answer, else the owner's.
    ProjektInfo* ShownArrangement();
    // Draws that frame into the device context with GDI, stretched to the client; false when
    // no frame could be made.
    bool PaintWithGdi(HDC dc);

    HWND Window() const { return m_window; }
    void SetWindow(HWND window) { m_window = window; }
    ProjektInfo* Arrangement() const { return m_arrangement; }
    void SetArrangement(ProjektInfo* arrangement) { m_arrangement = arrangement; }
    IWoxVideoMode* Mode() const { return m_mode; }

private:
    ProjektInfo* m_arrangement;
    HWND m_window = nullptr;
    IWoxVideoMode* m_mode = nullptr;
};

// Shows the preview window in parent at rect for the arrangement (made on the first call, only
// shown afterwards); true when the window exists afterwards.
bool ShowDiscPreviewWindow(HWND parent, const RECT* rect, ProjektInfo* arrangement);
void HideDiscPreviewWindow();
void DestroyDiscPreviewWindow();
HWND GetDiscPreviewWindow();
CDiscMakerVideoModeOwner* GetDiscPreviewOwner();

// Callback 7: 1 started (also for an arrangement that is not open), 0 when the request could not
// be set up.
int32_t CBStartRangePreview(void* arrangement, TMonitorPlayRequest* request);
// Callback 8: ends an active monitor play (the notification told 0); 0.
int32_t CBStopPreview();
// The component's own start of a monitor play for the current arrangement.
bool StartDiscMonitorPlay();
// A play-state event (5 about to start, 6 stopped, others) for a monitor play: 0 without one.
int32_t OnDiscMonitorPlayState(ProjektInfo* project, int32_t event);
// Once per played block: each chapter marker between previous and position (backwards in
// chapter-step mode 2) is told to the component as (1, 3, chapter number).
void ReportPreviewChapterCrossing(ProjektInfo* arrangement, int64_t position, int64_t previous);
// The active monitor play, or null.
const MonitorPlaybackRecord* GetActiveMonitorPlay();

// The program's play-state events reach the monitor play and the chapter crossings.
void ConnectDiscToMonitorPlay(bool on);
