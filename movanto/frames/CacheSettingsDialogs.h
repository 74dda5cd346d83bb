// The developer dialogs of the frame cache: "Dynamic Frame Cache Settings" (every cache, drawing
// and marking setting, with an estimate of the memory the caches need) and "Threading Settings"
// (which work the cache reader threads take over, at which priority). Both are modal; the
// settings change only on OK.
#pragma once

#include <afxdialog.h>

#include <cstdint>
#include <string>

#define IDD_CACHE_SETTINGS 3749
#define IDD_THREADING_SETTINGS 6064

// Controls of the cache settings dialog.
#define IDC_CACHE_OUT_ENABLE 3744
#define IDC_CACHE_MAX_FRAMES 3742
#define IDC_CACHE_PRELOAD 3743
#define IDC_CACHE_RELOAD 3854
#define IDC_CACHE_IN_ENABLE 3746
#define IDC_CACHE_BLOCK_SIZE 3745
#define IDC_CACHE_DVB_MAX 3747
#define IDC_CACHE_DVB_PRELOAD 3748
#define IDC_CACHE_GPU_MAX 3755
#define IDC_CACHE_MODE_STANDARD 234
#define IDC_CACHE_MODE_FRAME_TIME 235
#define IDC_CACHE_MODE_VBI_SYNC 236
#define IDC_CACHE_NO_MEMORY_MANAGEMENT 3956
#define IDC_CACHE_NO_CURSOR 3957
#define IDC_CACHE_BEEP 3959
#define IDC_CACHE_TIMER_PERIOD 6552
#define IDC_CACHE_COPY_FUNCTION 3958
#define IDC_CACHE_CURSOR_DRAW_MODE 3857
#define IDC_CACHE_TIME_DISPLAY 5002
#define IDC_CACHE_MARK_OUT_FRAMES 3856
#define IDC_CACHE_MARK_COLOURED_BARS 3865
#define IDC_CACHE_MARK_ASPECT_BORDERS 3943
#define IDC_CACHE_MARK_EXPORT_TIMESTAMP 5026
#define IDC_CACHE_MARK_OPTIMISATION_MODE 5027
#define IDC_CACHE_MARK_THREAD_BITMAPS 5028
#define IDC_CACHE_STATUS_TEXT 3855

// Controls of the threading dialog.
#define IDC_THREAD_USE 6508
#define IDC_THREAD_OBJECT_HANDLING 6067
#define IDC_THREAD_OBJECT_DRAWING 6069
#define IDC_THREAD_CACHE_PRIORITY 6065
#define IDC_THREAD_CURSOR 6066
#define IDC_THREAD_ARRANGER_PRIORITY 6068
#define IDC_THREAD_PRELOAD_BITMAPS 6070
#define IDC_THREAD_PRELOAD_PRIORITY 6071

// Bits of "TimeWindowFlags" the time display list sets.
#define TIME_WINDOW_SHOW 0x1
#define TIME_WINDOW_TOP 0x4
#define TIME_WINDOW_MIDDLE 0x8
#define TIME_WINDOW_BOTTOM 0x10

// The values the cache settings dialog shows and writes back.
struct TCacheSettingsValues {
    int32_t useOutCache = 0; // "UseDynamicFrameCache", also "UseMultiMediaTimerForVideoPlayback"
    int32_t maxFrames = 0;   // "MaxFrameCaches"
    int32_t preload = 0;     // "NumberOfPreLoadFrames"
    int32_t reload = 0;      // "NumberOfReLoadFrames"
    int32_t useInCache = 0;  // "UseDynamicInFrameCache"
    int32_t blockSize = 0;   // "InFrameBlockSize"
    int32_t dvbMax = 0;      // "DVBMaxFrameCaches"
    int32_t dvbPreload = 0;  // "DVBNumberOfPreLoadFrames"
    int32_t gpuMax = 0;      // "MaxGPUFrameCaches"
    int32_t displayMode = 0; // "CacheDisplayMode"
    int32_t noMemoryManagement = 0;
    int32_t beep = 0;         // the beep on cache faults (not kept in the ini)
    int32_t timerPeriod = 2;  // ms of the video clock and the sound feeder (not kept in the ini)
    int32_t memCpyIndex = -1; // "MemCpyIndex"
    int32_t cursorDrawMode = 0;
    int32_t timeWindowFlags = 0;
    int32_t debugMarkFrames = 0;
};
void LoadCacheSettings(TCacheSettingsValues* values);
void StoreCacheSettings(const TCacheSettingsValues& values);

// What the status text tells besides the dialog's own values; the layers above register it.
struct CacheDialogServices {
    bool (*usesDirectSound)();
    int32_t (*displayModeId)(); // the active display mode's id, -1 without one
    // The output frame size of the current arrangement; false without one.
    bool (*outputFrameSize)(int32_t* width, int32_t* height);
    // Paints the current frame again (after OK while nothing plays).
    void (*redrawCurrentFrame)();
    // The video readers' resolution bits (READER_RES_...), 0 when unknown.
    uint32_t (*readerResolution)();
};
void SetCacheDialogServices(const CacheDialogServices* services); // null: none
const CacheDialogServices& GetCacheDialogServices();

// The reader resolution bits of the status text (first set wins).
#define READER_RES_FULL 0x1
#define READER_RES_HALF 0x2
#define READER_RES_QUARTER 0x4
#define READER_RES_SMALL 0x8

// Everything the status text shows.
struct TCacheStatusFacts {
    bool directSound = false;
    bool hiPrioTimer = false;
    bool aviPrio = false;
    int32_t displayModeId = -1;
    bool vbiWait = false;
    uint32_t readerResolution = 0;
    int64_t frameWidth = 0, frameHeight = 0;
    bool outCacheShown = false; // "Enable Out Cache" ticked
    int32_t maxFramesShown = 0;
    bool inCacheShown = false;
    int32_t blockSizeShown = 0;
    int64_t availableMB = 0;
};
std::string FormatCacheStatusText(const TCacheStatusFacts& facts);
// The bits of "TimeWindowFlags" for a time display list index (0 Disabled ... 3 Bottom), and the
// index the flags show.
int32_t ApplyTimeDisplayIndex(int32_t flags, int index);
int TimeDisplayIndexOf(int32_t flags);
// The priority lists' index of a stored value (-1: none) and the value of an index (none: 0).
int PriorityIndexOf(int32_t value);
int32_t PriorityOfIndex(int index);

class CDynamicFrameCacheSettings : public CDialog {
public:
    explicit CDynamicFrameCacheSettings(CWnd* parent = nullptr);
    TCacheSettingsValues m_values;

    // The status text as the dialog shows it now (also control 3855).
    std::string UpdateCacheStatusText();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnCacheChoiceChanged();
    DECLARE_MESSAGE_MAP()

private:
    int Selection(int id) const;
    bool Checked(int id) const;
};

class CThreadedRefreshSettingsDlg : public CDialog {
public:
    explicit CThreadedRefreshSettingsDlg(CWnd* parent = nullptr);
    int32_t m_flags = 0;          // "ThreadedArrangerHandlingFlags"
    int32_t m_priorities[3] = {}; // "ThreadedArrangerHandlingPriority_0" .. "_2"

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// Registers the two templates (done by the show functions too).
void RegisterCacheSettingsTemplates();
// Document command 34258: the settings dialog over the current settings; OK writes them back
// and, when nothing plays, paints the current frame again. The dialog's answer.
INT_PTR ShowCacheSettingsDialog(CWnd* parent);
// The main frame's threading command: OK stores the flags and the three priorities.
INT_PTR ShowThreadingSettingsDialog(CWnd* parent);
