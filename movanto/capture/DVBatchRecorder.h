// The DV record dialog's timed recordings: takes marked on the tape by their start and end
// positions (absolute track numbers), kept newest first, and the batch that records them one
// after the other on a thread of its own (wind to a little before the start, capture, play, wait
// for the take's end, stop). Beside it the scene collector, which gathers the scene notices of a
// take while it is recorded and hands them to the take's files afterwards.
//
// Marking, removing and finishing run on the GUI thread, the batch on its thread; the device is
// reached only through IWOXDevTransport (whose tape and graph commands the device carries out on
// its window's thread), the dialog through IWOXUserInterfaceCallback.
#pragma once

#include <qzexport/StatisticsFilter.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CWnd;
class RecordItem;
struct IWOXUserInterfaceCallback;

// Take states of a timed recording: a start mark, then complete; bit 3 once recorded.
constexpr uint32_t kTakeMarkedStart = 17;
constexpr uint32_t kTakeMarkedComplete = 18;
// The take's flag saying it is a timed recording.
constexpr uint32_t kTakeFlagTimed = 0x2;
// The take's flag asking for a separate wave file.
constexpr uint32_t kTakeFlagSound = 0x4;

namespace dvbatch {
// The tracks the batch winds back before a take's start (the device's run-up), and the position
// it seeks to: the start less that, or the tape's beginning for an early start.
constexpr uint32_t kPrerollTracks = 2160;
uint32_t PrerollPosition(uint32_t start);
// The 2240-byte capture parameter block of a take: zero but for its start and end.
std::vector<uint8_t> CaptureParameters(uint32_t start, uint32_t end);
// The first of "path" with a letter suffix "A".."X" that exists, or empty.
std::string SplitNameInUse(const std::string& path);
} // namespace dvbatch

class CDVBatchRecorder {
public:
    CDVBatchRecorder() = default;
    ~CDVBatchRecorder();
    CDVBatchRecorder(const CDVBatchRecorder&) = delete;
    CDVBatchRecorder& operator=(const CDVBatchRecorder&) = delete;

    // The device (its IWOXDevTransport and IWOXStatus are asked for) and the dialog's callback;
    // neither is held.
    void SetDevice(IUnknown* device) { m_device = device; }
    void SetCallback(IWOXUserInterfaceCallback* callback) { m_callback = callback; }
    // Where the preview comes back after each take (null: the batch leaves it to the dialog).
    void SetPreviewWindow(HWND window) { m_previewWindow = window; }

    // A start mark at the device's current position: a new take (state 17) at the head; 0 always.
    int MarkTakeStart(uint32_t flags, const std::string& path, const std::string& soundPath);
    // The end mark of the open take at the current position: 1 when the take is complete;
    // refused with 148 (no start), 125 (a split name in use) or 147 (not after the start).
    int MarkTakeEnd(uint32_t flags, const std::string& path, const std::string& soundPath,
                    const std::string& tapeLabel);
    // The start and end typed in the record time dialog, for the open take (its start shown) or a
    // new one (defaultPosition shown as both): 1 when the user confirmed, the take complete.
    int EditTakeTimes(uint32_t flags, const std::string& path, const std::string& soundPath,
                      const std::string& tapeLabel, uint32_t defaultPosition, double frameRate, CWnd* parent);
    // The take joins the list as the newest, with a reference of the list.
    void AddTake(RecordItem* take);
    // The take's files are deleted, it leaves the list; an open take's removal allows a new start.
    void RemoveTake(RecordItem* take);

    static bool IsTakeRecorded(RecordItem* take);
    static bool IsTakeRecordable(RecordItem* take);
    int CountRecordedTakes() const;
    // Whether a complete, recordable timed take waits: the record button starts the batch then.
    bool HasTakeToRecord() const;
    bool ReadyForStart() const { return m_readyForStart; }
    // The takes, newest first (no references given).
    std::vector<RecordItem*> MarkedTakes() const;

    // The batch on its own thread; false when it could not start or one runs.
    bool StartBatchThread(uint32_t recordOptions);
    // The batch loop itself (the thread's body): every recordable take, oldest first.
    void RunBatch(uint32_t recordOptions);
    // The batch is to end: a waiting take is let go, the dialog hears CloseProgress.
    void FinishBatch();
    // Waits (dispatching messages sent to this thread) until the batch thread ended, at most
    // the given time; true when no batch thread is left.
    bool WaitForBatchThread(DWORD milliseconds);
    bool BatchRunning() const { return m_thread != nullptr && m_running; }

private:
    bool ReadAtn(uint32_t* atn) const;
    bool RecordOneTake(RecordItem* take, uint32_t recordOptions);
    static DWORD WINAPI BatchThread(void* self);

    mutable std::mutex m_lock;       // guards m_takes
    std::deque<RecordItem*> m_takes; // newest first, one reference each
    IUnknown* m_device = nullptr;
    IWOXUserInterfaceCallback* m_callback = nullptr;
    HWND m_previewWindow = nullptr;
    bool m_readyForStart = true; // GUI thread only
    std::atomic<bool> m_batchStarted{false};
    std::atomic<bool> m_continue{false};
    std::atomic<bool> m_running{false};
    uint32_t m_threadOptions = 0;
    HANDLE m_thread = nullptr;
};

// Gathers a take's scene notices (on the capture's streaming thread) and hands them to the
// take's files (on the GUI thread). Not reference counted: it lives as long as its dialog.
class CSceneFinderProxy : public IDANotifyEvent {
public:
    CSceneFinderProxy() = default;
    virtual ~CSceneFinderProxy() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnSceneEvent(const DvSceneRecord* record) override;

    // The collected notices into the take's files in order: scenes (kind 0) become the file's
    // scene markers, an end of file (kind 8) moves on to the next file; what is left for want of
    // files stays for the next take.
    void DistributeSceneEvents(RecordItem* take);
    void ClearSceneEvents();

private:
    mutable std::mutex m_lock;
    std::deque<DvSceneRecord> m_scenes;
};
