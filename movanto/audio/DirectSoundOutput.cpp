// Play unit 0 through DirectSound. The secondary buffer holds one play buffer and loops; the
// feeder, a 2 ms multimedia timer, copies a quarter of it behind the play cursor whenever a
// quarter has played, and counts the cursor's progress as the output clock. The feeder's tick is
// a real-time section as a whole: it takes no lock and only copies quarters that the mixer thread
// mixed ahead into a ring sized at the play's start. The mixer thread reads ahead and mixes under
// the audio engine lock (it waits for the GUI thread there, the tick never does), posts what the
// GUI thread is to hear and follows the picture.
#include "audio/DirectSoundOutput.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/MidiPlayback.h"
#include "audio/OfflineEditing.h"

#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/LoggerDeferred.h"
#include "core/GlobalLocks.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "frames/CacheMonitorMarks.h"
#include "frames/FrameCache.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "win32/dialog.h"
#include "win32/messagebox.h"
#include "win32/realtime.h"
#include "win32/section_wait.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <msacm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kSecondaryFlags = 0x41E8u; // software, frequency, pan, volume, notify, sticky focus
constexpr UINT kFeederMs = 2;

// The library and the device list: loaded, enumerated and chosen on the GUI thread only.
HMODULE g_library = nullptr;
LPDIRECTSOUNDCREATE g_create = nullptr;
LPDIRECTSOUNDENUMERATEA g_enumerate = nullptr;

// GUI thread only, as the library above.
DirectSoundDevice g_devices[DS_MAX_DEVICES];
int32_t g_deviceCount = 0;
DirectSoundDevice g_selected{};

std::atomic<bool> g_directSoundChosen{false};
std::atomic<bool> g_timerVideo{false};

// The feeder.
std::mutex g_feederLock; // the timer's id and period; never held while waiting for a tick
UINT g_feederId = 0;     // guarded by g_feederLock
UINT g_feederPeriod = 0; // guarded by g_feederLock
std::atomic<DWORD> g_feederThread{0};
std::atomic<LONG> g_feeding{0};
std::atomic<bool> g_firstTick{false};

// The mixer thread, started and stopped with the feeder's timer.
std::thread g_mixer; // guarded by g_feederLock
std::atomic<bool> g_mixerQuit{false};
// Set to end the thread's wait between passes; guarded by g_feederLock (made before the thread it
// wakes).
HANDLE g_mixerStop = nullptr;
constexpr DWORD kMixerMs = 2;

// What the mixer thread mixed ahead for the tick: whole quarters in order, one producer (the
// mixer's pass) and one consumer (the tick). Sized at the play's start, while no tick runs:
// ordered by g_armed.
constexpr int64_t kMixAheadMs = 300; // longer than the GUI thread holds the engine lock
struct MixAheadRing {
    std::vector<char> bytes;
    int32_t quarter = 0; // bytes of a slot, a quarter of the play buffer
    uint32_t slots = 0;
    std::atomic<uint32_t> written{0}; // slots the mixer published
    std::atomic<uint32_t> taken{0};   // slots the tick copied into the device's ring
};
MixAheadRing g_ahead;             // ordered by g_armed
std::atomic<bool> g_armed{false}; // the ring is sized: the tick may feed
// The slot after the last one the output plays (the mix saw the stop request in the one before);
// kNoEnd while it plays on.
constexpr uint32_t kNoEnd = UINT32_MAX;
std::atomic<uint32_t> g_endSlot{kNoEnd};
// The tick's counts of the device's ring in bytes: written (the prefill included), played, and
// the written count the output ends at (-1: not known yet).
struct TickCounts {
    int64_t fed = 0;
    int64_t played = 0;
    int64_t end = -1;
    DWORD cursor = 0;
};
TickCounts g_tick; // the tick's alone once the ring is sized: ordered by g_armed

// Kept by the GUI thread (NoteEscapeKeyState): the tick asks no window.
std::atomic<bool> g_escapeHeld{false};
// The tick stopped the sound; the mixer's next pass asks the GUI thread to stop playback.
std::atomic<bool> g_stopAsked{false};
// The mixer asks the tick to stop the sound (a frozen mix).
std::atomic<bool> g_stopNow{false};
// What the tick saw, logged by the mixer's pass.
std::atomic<bool> g_badWritePosition{false};
std::atomic<uint32_t> g_silentQuarters{0};

std::atomic<uint32_t> g_drawDurations[2];
// The feeder's last update of the frame cache monitor.
constexpr DWORD kCacheDisplayMs = 40;
// Kept by the mixer's pass; atomic, as a pass of a test or of a new mixer thread may come from
// another thread than the last one.
std::atomic<DWORD> g_lastCacheDisplay{0};

// The last answers of GetQueuedPlayPosition (the mixer thread and the video clock ask it).
std::atomic<int64_t> g_lastQueuedPosition{0};

// What the feeder mix asks of the GUI thread: posted by the tick after the mix.
std::atomic<ProjektInfo*> g_endedProject{nullptr};
std::atomic<bool> g_endedPending{false};

// A file preview's next quarter, read by the feeder before its mix takes it region by region.
// Every reader and writer holds the engine lock (the mixer's pass, the prefill, the secondary
// buffer's making); the tick never touches it: guarded by ENGINE_LOCK.
struct PreviewStage {
    std::vector<char> bytes; // sized with the secondary buffer
    int32_t filled = 0;      // bytes read ahead for this feed
    int32_t valid = 0;       // of them, the ones before the file's end or a failed read
    int32_t taken = 0;       // handed to the mix so far
    bool ends = false;       // the preview ends within the filled bytes
    bool active = false;
};
PreviewStage g_preview; // guarded by ENGINE_LOCK
std::atomic<int64_t> g_lastEstimate{0};

CRITICAL_SECTION* EngineSection() {
    return GetGlobalCriticalSection(GL_AUDIO_ENGINE);
}

#define ENGINE_LOCK() CCountedLock engineLock(EngineSection(), __FILE__, __LINE__, 0)

void Log(const char* text) {
    OutputDebugStringA(text);
}

bool IsNullGuid(const GUID& g) {
    return g == GUID{};
}

template <class T> void ReleaseCom(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

HWND FrameWindow() {
    HWND w = GetMainFrameHwnd();
    return w ? w : GetPlayHostWindow();
}

void PostStop() {
    PostMessageA(FrameWindow(), WM_COMMAND, PLAY_COMMAND_STOP, 0);
}

int32_t FrameBytes(const PlayUnit* unit) {
    return std::max(1, unit->pu_Channels * unit->pu_BytesPerSample);
}

// Escape held while one of this program's windows is in front.
bool EscapeHeldInForeground() {
    if (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000))
        return false;
    HWND front = GetForegroundWindow();
    DWORD process = 0;
    return front && GetWindowThreadProcessId(front, &process) && process == GetCurrentProcessId();
}

void CALLBACK FeederCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    DirectSoundFeederTick();
}

constinit thread_local bool t_mixerThread = false;

void MixerThread() {
    t_mixerThread = true;
    while (!g_mixerQuit.load(std::memory_order_acquire)) {
        DirectSoundMixAhead();
        WaitForSingleObject(g_mixerStop, kMixerMs);
    }
}

// The engine lock for the mixer's pass: waited for unless the feeder is being stopped, so that a
// stop that holds the lock never waits for a mixer that waits for it.
class MixerEngineLock {
public:
    MixerEngineLock() : section_(EngineSection()) {
        if (!section_) {
            held_ = true;
            return;
        }
        while (!(held_ = win32::EnterCriticalSectionWithin(section_, 20) != FALSE))
            if (t_mixerThread && g_mixerQuit.load(std::memory_order_acquire))
                return;
        owned_ = true;
    }
    ~MixerEngineLock() {
        if (owned_)
            LeaveCriticalSection(section_);
    }
    MixerEngineLock(const MixerEngineLock&) = delete;
    MixerEngineLock& operator=(const MixerEngineLock&) = delete;
    bool held() const { return held_; }

private:
    CRITICAL_SECTION* section_;
    bool held_ = false;
    bool owned_ = false;
};

} // namespace

// ---- the timers ---------------------------------------------------------------------------------

// Timer period for a callback: the device's minimum, at least 1 ms and at most its maximum.
// The texts become the frame's info line on failure; 0 then.
UINT BeginCallbackTimerPeriod() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) {
        SetMainFrameInfoText("No Timer 1");
        return 0;
    }
    const UINT period = std::min(std::max(caps.wPeriodMin, 1u), caps.wPeriodMax);
    if (timeBeginPeriod(period) != TIMERR_NOERROR) {
        SetMainFrameInfoText("No Timer 2");
        return 0;
    }
    return period;
}

// ---- loading and devices ------------------------------------------------------------------------

int32_t LoadDirectSound() {
    if (g_library)
        return 1;
    g_library = LoadLibraryExA("dsound", nullptr, 0x00000008u /* altered search path */);
    if (!g_library)
        return 0;
    g_create = reinterpret_cast<LPDIRECTSOUNDCREATE>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_library, "DirectSoundCreate")));
    g_enumerate = reinterpret_cast<LPDIRECTSOUNDENUMERATEA>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_library, "DirectSoundEnumerateA")));
    if (!g_create || !g_enumerate) {
        UnloadDirectSound();
        return 0;
    }
    return 1;
}

void UnloadDirectSound() {
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    g_create = nullptr;
    g_enumerate = nullptr;
}

BOOL CALLBACK DirectSoundEnumCallback(LPGUID guid, LPCSTR description, LPCSTR, LPVOID) {
    if (g_deviceCount >= DS_MAX_DEVICES)
        return TRUE;
    DirectSoundDevice& d = g_devices[g_deviceCount++];
    d.guid = guid ? *guid : GUID{};
    std::snprintf(d.name, sizeof d.name, "%s", description ? description : "");
    return TRUE;
}

bool EnumerateDirectSoundDevices() {
    g_deviceCount = 0;
    if (!g_enumerate)
        return false;
    if (FAILED(g_enumerate(DirectSoundEnumCallback, nullptr))) {
        MessageBoxA(nullptr, "IDS_ERROR_DS_DETERMING_DRIVER", "", MB_OK);
        return false;
    }
    return true;
}

int32_t DirectSoundDeviceCount() {
    return g_deviceCount;
}

const DirectSoundDevice* DirectSoundDeviceAt(int32_t index) {
    return index >= 0 && index < g_deviceCount ? &g_devices[index] : nullptr;
}

void SetSelectedDirectSoundDevice(const GUID& guid, const char* name) {
    g_selected.guid = guid;
    std::snprintf(g_selected.name, sizeof g_selected.name, "%s", name ? name : "");
}

const DirectSoundDevice& GetSelectedDirectSoundDevice() {
    return g_selected;
}

bool IsDirectSoundOutputChosen() {
    return g_directSoundChosen;
}
void SetDirectSoundOutputChosen(bool on) {
    g_directSoundChosen = on;
}
bool IsTimerVideoFlagSet() {
    return g_timerVideo;
}
void SetTimerVideoFlag(bool on) {
    g_timerVideo = on;
}

int32_t SelectDirectSoundOutput() {
    if (IsPlayingFlagSet())
        return 1;
    if (!EnumerateDirectSoundDevices())
        return 0;
    PlayUnits[0].pu_UsesDirectSound = 1;
    return 1;
}

int32_t SelectWaveOutOutput() {
    if (!IsPlayingFlagSet())
        PlayUnits[0].pu_UsesDirectSound = 0;
    return IsPlayingFlagSet() ? 1 : 0;
}

int32_t ToggleDirectSoundOutput() {
    if (IsDirectSoundOutputChosen()) {
        ReleaseDirectSoundObjects(&PlayUnits[0]);
        SetDirectSoundOutputChosen(false);
        return SelectWaveOutOutput();
    }
    SetDirectSoundOutputChosen(true);
    return SelectDirectSoundOutput();
}

bool IsToggleOutputCommandEnabled() {
    return !IsPlayingFlagSet();
}

bool IsToggleOutputCommandChecked() {
    return IsDirectSoundOutputChosen();
}

int32_t OnToggleOutputCommand() {
    return IsToggleOutputCommandEnabled() ? ToggleDirectSoundOutput() : -1;
}

// ---- the unit's objects -------------------------------------------------------------------------

int32_t OpenDirectSound(PlayUnit*) {
    PlayUnit* unit = &PlayUnits[0];
    unit->pu_UsesDirectSound = 1;
    unit->pu_DSGuid = GUID{};
    unit->pu_DSPrimaryDevice = 1;
    unit->pu_DSBufferSize = unit->pu_PlayBufferBytes;
    ENGINE_LOCK();
    unit->pu_DSDeviceIndex = 0;
    DWORD formatBytes = 0;
    if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &formatBytes) != MMSYSERR_NOERROR)
        return 0;
    formatBytes = std::max<DWORD>(formatBytes, sizeof(WAVEFORMATEX));
    if (unit->pu_DSFormat)
        GlobalFree(GlobalHandle(unit->pu_DSFormat));
    unit->pu_DSFormat = static_cast<WAVEFORMATEX*>(GlobalLock(GlobalAlloc(GPTR, formatBytes)));
    if (!unit->pu_DSFormat)
        return 0;
    WAVEFORMATEX& f = *unit->pu_DSFormat;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(unit->pu_Channels);
    f.nSamplesPerSec = static_cast<DWORD>(unit->pu_SampleRate);
    f.wBitsPerSample = static_cast<WORD>(unit->pu_BitsPerSample);
    f.nBlockAlign = static_cast<WORD>(unit->pu_Channels * unit->pu_BytesPerSample);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    if (unit->pu_DirectSound)
        return 1;

    const DirectSoundDevice& selected = GetSelectedDirectSoundDevice();
    unit->pu_DSGuid = selected.guid;
    std::snprintf(unit->pu_DSName, sizeof unit->pu_DSName, "%.254s",
                  selected.name[0] ? selected.name : "primary sound-driver");
    unit->pu_DSPrimaryDevice = IsNullGuid(unit->pu_DSGuid) ? 1 : 0;
    HRESULT hr = 1; // no entry point
    if (g_create) {
        hr = g_create(unit->pu_DSPrimaryDevice ? nullptr : &unit->pu_DSGuid, &unit->pu_DirectSound, nullptr);
        if (FAILED(hr) && !unit->pu_DSPrimaryDevice) {
            // The chosen device went away: the default one plays, and the choice is forgotten.
            unit->pu_DSGuid = GUID{};
            unit->pu_DSPrimaryDevice = 1;
            hr = g_create(nullptr, &unit->pu_DirectSound, nullptr);
        }
    }
    if (hr != DS_OK || !unit->pu_DirectSound) {
        unit->pu_DirectSound = nullptr;
        ReportDirectSoundError(hr);
        return 0;
    }
    unit->pu_DSCaps = DSCAPS{};
    unit->pu_DSCaps.dwSize = sizeof(DSCAPS);
    hr = unit->pu_DirectSound->GetCaps(&unit->pu_DSCaps);
    if (hr == DS_OK)
        hr = unit->pu_DirectSound->SetCooperativeLevel(FrameWindow(), DSSCL_EXCLUSIVE);
    if (hr == DS_OK) {
        DSBUFFERDESC1 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        hr = unit->pu_DirectSound->CreateSoundBuffer(reinterpret_cast<LPCDSBUFFERDESC>(&desc),
                                                     &unit->pu_pDSBPrimary, nullptr);
    }
    DWORD speakers = 0;
    if (hr == DS_OK)
        hr = unit->pu_DirectSound->GetSpeakerConfig(&speakers);
    if (hr != DS_OK) {
        ReportDirectSoundError(hr);
        return 0;
    }
    if (unit->pu_pDSBPrimary->SetFormat(unit->pu_DSFormat) != DS_OK)
        return 0;
    return CreateSecondaryBuffer(unit, nullptr);
}

int32_t CreateSecondaryBuffer(PlayUnit* unit, const WAVEFORMATEX* format) {
    if (!unit || !unit->pu_DirectSound)
        return 0;
    ENGINE_LOCK();
    DSBUFFERDESC1 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kSecondaryFlags;
    desc.dwBufferBytes = static_cast<DWORD>(std::max(0, unit->pu_DSBufferSize));
    desc.lpwfxFormat = const_cast<LPWAVEFORMATEX>(format ? format : unit->pu_DSFormat);
    IDirectSoundBuffer* b = nullptr;
    HRESULT hr =
        unit->pu_DirectSound->CreateSoundBuffer(reinterpret_cast<LPCDSBUFFERDESC>(&desc), &b, nullptr);
    if (hr == DS_OK) {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        hr = b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
        if (hr == DS_OK)
            hr = b->Unlock(p1, n1, p2, n2);
    }
    if (hr == DS_OK)
        hr = b->SetVolume(0);
    if (hr == DS_OK)
        hr = b->SetPan(0);
    if (hr == DS_OK) {
        DSBCAPS caps{};
        caps.dwSize = sizeof caps;
        hr = b->GetCaps(&caps);
    }
    if (hr != DS_OK) {
        ReleaseCom(b);
        unit->pu_pDSBSecondary = nullptr;
        return 0;
    }
    unit->pu_pDSBSecondary = b;
    g_preview.bytes.assign(static_cast<size_t>(std::max(0, unit->pu_DSBufferSize)), 0);
    g_preview.active = false;
    return 1;
}

int32_t PrefillDirectSoundBuffer(PlayUnit* unit) {
    ENGINE_LOCK();
    if (SampleBase) {
        std::lock_guard<std::mutex> clock(PlaybackClockLock());
        SampleBase->sb_DeviceSamples[1] = 0;
    }
    if (!unit->pu_pDSBSecondary || unit->pu_DSBufferSize <= 0)
        return 1;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (unit->pu_pDSBSecondary->Lock(0, static_cast<DWORD>(unit->pu_DSBufferSize), &p1, &n1, &p2, &n2, 0) ==
        DS_OK) {
        if (unit->pu_Kind == PU_KIND_FILE_PREVIEW || GetPreviewSourceFill(unit->pu_Kind))
            FillDirectSoundBlock(unit, unit->pu_DSBufferSize);
        const DWORD n = std::min<DWORD>(
            n1, static_cast<DWORD>(std::min(unit->pu_PlayBufferBytes, unit->pu_DSBufferSize)));
        if (unit->pu_PlayBuffers[0])
            std::memcpy(p1, unit->pu_PlayBuffers[0], n);
        unit->pu_pDSBSecondary->Unlock(p1, n1, p2, n2);
    }
    unit->pu_LastWritePosition = 0;
    return 1;
}

int32_t StartDirectSoundPlayback(PlayUnit* unit) {
    // A feeder still running reads the ring about to be sized: it ends first.
    StopDirectSoundFeeder();
    ResetDrawDurations();
    {
        ENGINE_LOCK();
        if (!unit->pu_pDSBPrimary || !unit->pu_pDSBSecondary)
            return 0;
        HRESULT hr = unit->pu_pDSBPrimary->Play(0, 0, DSBPLAY_LOOPING);
        if (hr == DS_OK)
            hr = unit->pu_pDSBSecondary->Play(0, 0, DSBPLAY_LOOPING);
        if (hr != DS_OK) {
            ReportDirectSoundError(hr);
            return 0;
        }
        unit->pu_DSPlayCursor = unit->pu_DSPreviousCursor = 0;
        SizeMixAheadRing(unit);
        RestartDirectSoundFeedClock();
    }
    NoteEscapeKeyState();
    StartDirectSoundFeeder();
    return 1;
}

void SizeMixAheadRing(PlayUnit* unit) {
    MixAheadRing& r = g_ahead;
    g_armed.store(false, std::memory_order_release);
    r.quarter = std::max(0, unit->pu_PlayBufferBytes / 4);
    const int64_t perSecond = static_cast<int64_t>(std::max(unit->pu_SampleRate, 1)) * FrameBytes(unit);
    const int64_t want = perSecond * kMixAheadMs / 1000;
    r.slots =
        r.quarter > 0 ? static_cast<uint32_t>(std::max<int64_t>(4, (want + r.quarter - 1) / r.quarter)) : 0;
    r.bytes.assign(static_cast<size_t>(r.slots) * static_cast<size_t>(r.quarter), 0);
    r.written.store(0, std::memory_order_relaxed);
    r.taken.store(0, std::memory_order_relaxed);
    g_endSlot.store(kNoEnd, std::memory_order_relaxed);
    g_tick = TickCounts{};
    g_tick.fed = std::max(0, unit->pu_DSBufferSize); // the prefill
    g_stopAsked = false;
    g_stopNow = false;
    g_silentQuarters = 0;
    g_armed.store(r.slots > 0, std::memory_order_release);
}

uint32_t MixedAheadQuarters() {
    return g_ahead.written.load(std::memory_order_acquire) - g_ahead.taken.load(std::memory_order_acquire);
}

uint32_t MixAheadCapacity() {
    return g_ahead.slots;
}

uint32_t SilentQuartersFed() {
    return g_silentQuarters.load(std::memory_order_relaxed);
}

void NoteEscapeKeyState() {
    g_escapeHeld.store(EscapeHeldInForeground(), std::memory_order_relaxed);
}

int32_t StopDirectSoundPlayback(PlayUnit* unit) {
    // The feeder is stopped before the lock is taken: its end waits for the mixer's pass, which
    // may be waiting for the lock.
    StopDirectSoundFeeder();
    g_armed.store(false, std::memory_order_release);
    HRESULT hr = DS_OK;
    {
        ENGINE_LOCK();
        hr = unit->pu_pDSBPrimary ? unit->pu_pDSBPrimary->Stop() : DS_OK;
        if (hr == DS_OK && unit->pu_pDSBSecondary)
            hr = unit->pu_pDSBSecondary->Stop();
        if (hr == DS_OK)
            for (auto& f : unit->pu_PreviewFiles) {
                if (f && f != INVALID_HANDLE_VALUE)
                    CloseHandle(f);
                f = nullptr;
            }
    }
    if (hr != DS_OK) {
        ReportDirectSoundError(hr);
        return 0;
    }
    ReleaseDirectSoundObjects(unit);
    return 1;
}

void ReleaseDirectSoundObjects(PlayUnit* unit) {
    if (!unit)
        return;
    // The tick takes no lock: the objects go only once no tick and no mixer's pass can run.
    StopDirectSoundFeeder();
    g_armed.store(false, std::memory_order_release);
    ENGINE_LOCK();
    ReleaseCom(unit->pu_pDSBSecondary);
    ReleaseCom(unit->pu_pDSBPrimary);
    ReleaseCom(unit->pu_DirectSound);
    if (unit->pu_DSFormat)
        GlobalFree(GlobalHandle(unit->pu_DSFormat));
    unit->pu_DSFormat = nullptr;
}

// ---- the ring ------------------------------------------------------------------------------------

int32_t FreeRingBytes(int32_t lastWrite, int32_t playCursor, int32_t bufferBytes) {
    if (bufferBytes <= 0)
        return 0;
    int32_t free = playCursor - lastWrite;
    if (free < 0)
        free += bufferBytes;
    return free & ~3;
}

bool IsFeedFrozen(uint32_t elapsedMs, uint32_t quarterMs) {
    return elapsedMs > static_cast<uint64_t>(quarterMs) * 40 && elapsedMs > 2000;
}

uint32_t SamplesToMs(int32_t rate, int64_t frames) {
    return rate > 0 && frames > 0 ? static_cast<uint32_t>(frames * 1000 / rate) : 0;
}

static void TakePreviewStage(PlayUnit* unit, char* buffer, int32_t bytes);

int32_t FillDirectSoundBlock(PlayUnit* unit, int32_t bytes) {
    if (!unit || bytes <= 0 || !unit->pu_PlayBuffers[0])
        return 0;
    ENGINE_LOCK();
    const int32_t savedBytes = unit->pu_PlayBufferBytes;
    // The play buffer holds at most its own size.
    bytes = std::min(bytes, savedBytes);
    char* buffer = unit->pu_PlayBuffers[0];
    int32_t result = 1;
    switch (unit->pu_Kind) {
    case PU_KIND_PROJECT:
        unit->pu_SamplesPerBuffer = bytes / FrameBytes(unit);
        unit->pu_BlockLength = unit->pu_SamplesPerBuffer;
        if (unit->pu_EndState == 1) {
            unit->pu_EndState = 2;
            SetPlayStopRequest(1);
            g_endedProject.store(unit->pu_Project, std::memory_order_relaxed);
            g_endedPending.store(true, std::memory_order_release);
        }
        if (GetPlayStopRequest()) {
            std::memset(buffer, 0, static_cast<size_t>(bytes));
        } else {
            unit->pu_PlayBufferBytes = bytes;
            // Slot 0 is the only one: the mixer advances to it.
            unit->pu_SlotIndex = 0;
            if (!CheckPlaySpan(unit) || !FillNextPlayBuffer(unit, 1, 0))
                SetPlayStopRequest(1);
        }
        break;
    case PU_KIND_FILE_PREVIEW:
        if (GetPlayStopRequest()) {
            std::memset(buffer, unit->pu_BitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(bytes));
            result = 0;
        } else if (g_preview.active) {
            TakePreviewStage(unit, buffer, bytes);
        } else {
            ReadPreviewBlock(unit, buffer, bytes, 0);
        }
        break;
    case PU_KIND_NOTHING:
        unit->pu_SamplesPerBuffer = bytes / FrameBytes(unit);
        break;
    case PU_KIND_OFFLINE_PREVIEW:
        unit->pu_SamplesPerBuffer = bytes / FrameBytes(unit);
        unit->pu_PlayBufferBytes = bytes;
        if (GetPlayStopRequest())
            std::memset(buffer, 0, static_cast<size_t>(bytes));
        else if (!OfflinePreviewStep(unit))
            SetPlayStopRequest(1);
        break;
    default:
        // The sources of the dialogs, streams and discs come with their subsystems; kinds
        // without a fill routine end at once.
        if (PreviewSourceFill fill = GetPreviewSourceFill(unit->pu_Kind)) {
            if (GetPlayStopRequest()) {
                std::memset(buffer, 0, static_cast<size_t>(bytes));
                result = 0;
            } else if (g_preview.active) {
                TakePreviewStage(unit, buffer, bytes);
            } else {
                ReadPreviewSource(unit, fill, buffer, bytes);
            }
            break;
        }
        std::memset(buffer, 0, static_cast<size_t>(bytes));
        SetPlayStopRequest(1);
        break;
    }
    unit->pu_PlayBufferBytes = savedBytes;
    if (GetPlayStopRequest() && SampleBase && GetEndOutputSample() < 0)
        SetEndOutputSample(SampleBase->sb_MixedSamples + bytes / FrameBytes(unit));
    return result;
}

namespace {

// The feeder's read of a file preview's next quarter, before its mix.
void ReadPreviewAhead(PlayUnit* unit, int32_t bytes) {
    PreviewStage& st = g_preview;
    st.filled = st.valid = st.taken = 0;
    st.ends = false;
    bytes = std::min(bytes, static_cast<int32_t>(st.bytes.size()));
    if (bytes <= 0 || GetPlayStopRequest())
        return;
    if (PreviewSourceFill fill = GetPreviewSourceFill(unit->pu_Kind))
        st.valid = ReadPreviewSource(unit, fill, st.bytes.data(), bytes, &st.ends);
    else
        st.valid = ReadPreviewBlock(unit, st.bytes.data(), bytes, 0, &st.ends);
    st.filled = bytes;
    st.active = true;
}

// Mixes the next quarter into a slot of the ring mixed ahead.
void MixQuarter(PlayUnit* unit, char* slot, int32_t quarter) {
    win32::RealTimeSection realTime("feeder mix");
    FillDirectSoundBlock(unit, quarter);
    std::memcpy(slot, unit->pu_PlayBuffers[0], static_cast<size_t>(quarter));
}

// Copies a quarter into the device's ring at the position (two regions where it wraps); null
// copies silence.
void CopyIntoDeviceRing(PlayUnit* unit, int32_t at, int32_t quarter, const char* from) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (unit->pu_pDSBSecondary->Lock(static_cast<DWORD>(at), static_cast<DWORD>(quarter), &p1, &n1, &p2, &n2,
                                     0) != DS_OK)
        return;
    const int silence = unit->pu_BitsPerSample == 8 ? 0x80 : 0;
    if (from)
        std::memcpy(p1, from, n1);
    else
        std::memset(p1, silence, n1);
    if (n2 > 0 && p2) {
        if (from)
            std::memcpy(p2, from + n1, n2);
        else
            std::memset(p2, silence, n2);
    }
    unit->pu_pDSBSecondary->Unlock(p1, n1, p2, n2);
}

// The messages the mix left for the GUI thread.
void PostFeederMessages() {
    if (g_endedPending.exchange(false, std::memory_order_acquire))
        PostMessageA(FrameWindow(), WM_PLAY_ENDED,
                     reinterpret_cast<WPARAM>(g_endedProject.load(std::memory_order_relaxed)), 0);
}

} // namespace

static void TakePreviewStage(PlayUnit* unit, char* buffer, int32_t bytes) {
    PreviewStage& st = g_preview;
    const int32_t n = std::max(0, std::min(bytes, st.filled - st.taken));
    if (n > 0)
        std::memcpy(buffer, st.bytes.data() + st.taken, static_cast<size_t>(n));
    if (n < bytes)
        std::memset(buffer + n, unit->pu_BitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(bytes - n));
    st.taken += n;
    if (st.ends && st.taken >= st.valid)
        SetPlayStopRequest(1);
}

int32_t FeedDirectSoundBuffer(PlayUnit* unit) {
    ENGINE_LOCK();
    MixAheadRing& r = g_ahead;
    const int32_t quarter = r.quarter;
    if (unit->pu_State != PU_STATE_RUNNING || !unit->pu_pDSBSecondary ||
        !g_armed.load(std::memory_order_acquire) || quarter <= 0 || quarter > unit->pu_DSBufferSize)
        return 0;
    int32_t mixed = 0;
    for (uint32_t written = r.written.load(std::memory_order_relaxed);
         written - r.taken.load(std::memory_order_acquire) < r.slots; ++written) {
        // The reads this quarter needs happen here, before the mix; the mix takes only memory.
        if (unit->pu_Kind == PU_KIND_FILE_PREVIEW || GetPreviewSourceFill(unit->pu_Kind))
            ReadPreviewAhead(unit, quarter);
        else if (unit->pu_Kind == PU_KIND_PROJECT) {
            // A jump or a loop to the range's start is taken here, where the effects' reset may
            // wait for their locks, and the reads below follow it.
            if (!GetPlayStopRequest())
                CheckPlaySpan(unit);
            ReadWaveSourcesAhead(unit, quarter / FrameBytes(unit));
            ReadArrangementSourcesAhead(unit, quarter / FrameBytes(unit), quarter / FrameBytes(unit));
        } else if (unit->pu_Kind == PU_KIND_OFFLINE_PREVIEW) {
            ReadOfflinePreviewAhead(unit, quarter / FrameBytes(unit));
        }
        unit->pu_MixWithoutWaiting = 1;
        SetMixWithoutWaiting(true);
        MixQuarter(unit,
                   r.bytes.data() + static_cast<size_t>(written % r.slots) * static_cast<size_t>(quarter),
                   quarter);
        SetMixWithoutWaiting(false);
        unit->pu_MixWithoutWaiting = 0;
        DeliverMixedMidiJobs();
        LogMissingSampleData();
        FlushDeferredLogLinesEvery(kDeferredLogFlushMs);
        g_preview.active = false;
        // The output ends after this quarter (the mix saw the stop request in it).
        if (GetPlayStopRequest() && g_endSlot.load(std::memory_order_relaxed) == kNoEnd)
            g_endSlot.store(written + 1, std::memory_order_relaxed);
        r.written.store(written + 1, std::memory_order_release);
        ++mixed;
    }
    if (mixed > 0 && unit->pu_Channels > 2 && quarter % 12)
        Log("surround len mismatch\n");
    return mixed;
}

bool UpdateDirectSoundClock(PlayUnit* unit) {
    DWORD status = 0;
    if (!unit->pu_pDSBSecondary || unit->pu_pDSBSecondary->GetStatus(&status) != DS_OK ||
        !(status & DSBSTATUS_PLAYING) || !SampleBase)
        return false;
    // Taken only by a try: a clock read on another thread holds it for a moment, and the cursor's
    // progress is counted at the next tick.
    std::unique_lock<std::mutex> clock(PlaybackClockLock(), std::try_to_lock);
    if (!clock.owns_lock())
        return false;
    DWORD play = 0;
    if (unit->pu_pDSBSecondary->GetCurrentPosition(&play, nullptr) != DS_OK)
        return false;
    int64_t delta = static_cast<int64_t>(play) - unit->pu_DSPreviousCursor;
    if (delta < 0)
        delta += unit->pu_DSBufferSize;
    unit->pu_DSPreviousCursor = play;
    unit->pu_DSPlayCursor = play;
    SbGlobals& g = *SampleBase;
    g.sb_OutputRate = unit->pu_SampleRate;
    g.sb_DeviceSamples[0] += delta / 4;
    g.sb_PlayedMillis = static_cast<DWORD>(g.sb_DeviceSamples[0] * 1000 / std::max(unit->pu_SampleRate, 1));
    g.sb_PlayStartTime = g.sb_LastUpdateTime = timeGetTime();
    g.sb_DeviceSamples[1] = g.sb_DeviceSamples[0];
    return true;
}

int32_t GetQueuedPlayPosition() {
    const int64_t now = GetEstimatedOutputPosition();
    char line[160];
    const int64_t lastEstimate = g_lastEstimate.exchange(now, std::memory_order_relaxed);
    if (now < lastEstimate && lastEstimate - now < 44100) {
        std::snprintf(line, sizeof line, "SampleCountLow %8ld LastSampleCount %8ld Dif %8ld\n",
                      static_cast<long>(now), static_cast<long>(lastEstimate),
                      static_cast<long>(lastEstimate - now));
        Log(line);
    }
    const int64_t end = GetEndOutputSample();
    if (end >= 0 && end < now) {
        std::snprintf(line, sizeof line,
                      "queued play position: the output at %ld is past its last sample %ld\n",
                      static_cast<long>(now), static_cast<long>(end));
        Log(line);
        return 0;
    }
    int32_t position = 0;
    if (SampleBase) {
        std::lock_guard<std::mutex> lock(OutputPositionLock());
        int64_t best = INT64_MIN;
        for (TListNode* n = ListFirst(&SampleBase->sb_PositionQueue.list); n; n = ListNext(n)) {
            const auto* s = reinterpret_cast<const PositionStamp*>(n);
            if (s->ps_OutputCount < now && s->ps_OutputCount > best) {
                best = s->ps_OutputCount;
                position = s->ps_Position;
            }
        }
    }
    const int64_t lastPosition = g_lastQueuedPosition.exchange(position, std::memory_order_relaxed);
    if (position != 0 && position < lastPosition && lastPosition - position < 44100) {
        std::snprintf(line, sizeof line, "Position %8ld LastPosition %8ld Dif %8ld\n",
                      static_cast<long>(position), static_cast<long>(lastPosition),
                      static_cast<long>(lastPosition - position));
        Log(line);
    }
    return position;
}

// ---- the feeder ----------------------------------------------------------------------------------

void RestartDirectSoundFeedClock() {
    g_firstTick = true;
}

void StartDirectSoundFeeder() {
    ENGINE_LOCK();
    std::lock_guard<std::mutex> guard(g_feederLock);
    if (g_feederId)
        return;
    const UINT period = BeginCallbackTimerPeriod();
    if (!period)
        return;
    g_feederPeriod = period;
    g_feederId = timeSetEvent(kFeederMs, period, FeederCallback, 0,
                              TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (!g_feederId) {
        timeEndPeriod(period);
        g_feederPeriod = 0;
        SetMainFrameInfoText("No Timer 3");
        return;
    }
    g_mixerQuit.store(false, std::memory_order_release);
    if (!g_mixerStop)
        g_mixerStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_mixerStop);
    g_mixer = std::thread(MixerThread);
}

void StopDirectSoundFeeder() {
    UINT id = 0, period = 0;
    std::thread mixer;
    {
        std::lock_guard<std::mutex> guard(g_feederLock);
        id = g_feederId;
        period = g_feederPeriod;
        g_feederId = g_feederPeriod = 0;
        mixer = std::move(g_mixer);
    }
    if (id)
        timeKillEvent(id); // waits for a tick on another thread
    if (period)
        timeEndPeriod(period);
    if (mixer.joinable()) {
        g_mixerQuit.store(true, std::memory_order_release);
        SetEvent(g_mixerStop);
        mixer.join(); // a pass waiting for the engine lock gives up
    }
    g_feederThread = 0;
}

BOOL IsDirectSoundFeederThread() {
    const DWORD feeder = g_feederThread.load(std::memory_order_relaxed);
    return feeder != 0 && feeder == GetCurrentThreadId() ? TRUE : FALSE;
}

void ShiftDrawDurations(uint32_t newest) {
    g_drawDurations[1] = g_drawDurations[0].load();
    g_drawDurations[0] = newest;
}

uint32_t AverageDrawDuration() {
    return (g_drawDurations[0] + g_drawDurations[1]) / 2;
}

void ResetDrawDurations() {
    g_drawDurations[0] = g_drawDurations[1] = 0;
}

void DirectSoundFeederTick() {
    win32::RealTimeSection realTime("feeder tick");
    if (!IsDirectSoundOutputChosen() || !IsPlayingFlagSet() || !g_armed.load(std::memory_order_acquire))
        return;
    PlayUnit* unit = &PlayUnits[0];
    // Asked once per thread: the tick runs 500 times a second.
    static thread_local const DWORD thread = GetCurrentThreadId();
    g_feederThread = thread;
    LONG expected = 0;
    if (!g_feeding.compare_exchange_strong(expected, 1))
        return;
    IDirectSoundBuffer* secondary = unit->pu_pDSBSecondary;
    const int32_t size = unit->pu_DSBufferSize;
    MixAheadRing& r = g_ahead;
    const int32_t quarter = r.quarter;
    if (!secondary || quarter <= 0 || quarter > size) {
        g_feeding = 0;
        return;
    }
    UpdateDirectSoundClock(unit);
    DWORD play = 0;
    if (g_firstTick.exchange(false)) {
        // The first tick only looks.
    } else if (secondary->GetCurrentPosition(&play, nullptr) == DS_OK) {
        int64_t step = static_cast<int64_t>(play) - g_tick.cursor;
        if (step < 0)
            step += size;
        g_tick.cursor = play;
        g_tick.played += step;
        int32_t last = unit->pu_LastWritePosition;
        if (last < 0 || last > size) {
            g_badWritePosition.store(true, std::memory_order_relaxed);
            last = 0;
        }
        // Every quarter played is written again, from the ring mixed ahead; one the mixer has not
        // mixed yet waits while half the device's ring is left, and is silence after that.
        for (int32_t free = FreeRingBytes(last, static_cast<int32_t>(play), size); free >= quarter;
             free -= quarter) {
            const uint32_t taken = r.taken.load(std::memory_order_relaxed);
            const bool mixed = r.written.load(std::memory_order_acquire) != taken;
            if (!mixed && free <= size / 2)
                break;
            CopyIntoDeviceRing(unit, last, quarter,
                               mixed ? r.bytes.data() +
                                           static_cast<size_t>(taken % r.slots) * static_cast<size_t>(quarter)
                                     : nullptr);
            g_tick.fed += quarter;
            if (mixed) {
                if (taken + 1 == g_endSlot.load(std::memory_order_relaxed))
                    g_tick.end = g_tick.fed;
                r.taken.store(taken + 1, std::memory_order_release);
            } else {
                g_silentQuarters.fetch_add(1, std::memory_order_relaxed);
            }
            last = (last + quarter) % size;
        }
        unit->pu_LastWritePosition = last;
    }
    // The output ends once the device has played the last quarter mixed.
    const bool played = g_tick.end >= 0 && g_tick.played >= g_tick.end;
    const bool frozen = g_stopNow.exchange(false);
    if (played || frozen || g_escapeHeld.load(std::memory_order_relaxed)) {
        // The sound stops here; the objects go with the stop the GUI thread is asked for.
        g_armed.store(false, std::memory_order_release);
        SetPlayStopRequest(1);
        if (!frozen)
            std::atomic_ref<int32_t>(unit->pu_FreezeFlags).store(2, std::memory_order_relaxed);
        secondary->Stop();
        if (unit->pu_pDSBPrimary)
            unit->pu_pDSBPrimary->Stop();
        g_stopAsked.store(true, std::memory_order_release);
    }
    g_feeding = 0;
}

int32_t DirectSoundMixAhead() {
    MixerEngineLock lock;
    if (!lock.held())
        return 0;
    PlayUnit* unit = &PlayUnits[0];
    if (g_stopAsked.exchange(false, std::memory_order_acq_rel)) {
        PostStop();
        RequestCurrentFrameRedraw(CurrentVIPIfItIs(unit->pu_Project));
        return 0;
    }
    if (!IsDirectSoundOutputChosen() || !IsPlayingFlagSet() || !g_armed.load(std::memory_order_acquire))
        return 0;
    const DWORD start = timeGetTime();
    const int32_t mixed = FeedDirectSoundBuffer(unit);
    PostFeederMessages();
    if (g_badWritePosition.exchange(false, std::memory_order_relaxed))
        Log("PlayUnit->pu_LastWritePosition was outside the buffer\n");
    const int32_t frame = std::max(1, unit->pu_Channels * 2);
    const uint32_t quarterMs = SamplesToMs(unit->pu_SampleRate, unit->pu_DSBufferSize / frame / 4);
    if (IsFeedFrozen(timeGetTime() - start, quarterMs)) {
        std::atomic_ref<int32_t>(unit->pu_FreezeFlags).store(18, std::memory_order_relaxed);
        g_stopNow.store(true, std::memory_order_release);
        return mixed;
    }
    if (!IsTimerVideoFlagSet() || GetPlayStopRequest() || !SampleBase || PositionQueueCount() >= 2000)
        return mixed;
    // The unit's project, alive until the feeder has ended, when it is the current one: this thread
    // walks no project list.
    ProjektInfo* vip = CurrentVIPIfItIs(unit->pu_Project);
    if (!vip)
        return mixed;
    int32_t position = GetQueuedPlayPosition();
    if (unit->pu_StepDirection == 1 || unit->pu_StepDirection == 2)
        RequestStartMarkerStep(vip, unit->pu_StepDirection == 1 ? 2 : -2);
    const int32_t c = SnapProjektPosToFrame(vip, position, 0.5);
    if (vip->pi_FrameRate <= 1000 && unit->pu_Kind == PU_KIND_PROJECT &&
        vip->pi_Type == PI_TYPE_ARRANGEMENT && c > 0 && vip->pi_Periods > 0) {
        const int32_t h = static_cast<int32_t>(vip->pi_FrameRate * c / vip->pi_Periods);
        const int32_t frameMs = std::max(1, static_cast<int32_t>(1000 / vip->pi_FrameRate));
        const int32_t m = GetLastFrameNumber();
        const int32_t avg = static_cast<int32_t>(AverageDrawDuration());
        // The GUI thread draws the frame and notes how long that took.
        if (!(m - 10 <= h && h <= m + avg / frameMs)) {
            SetLastFrameNumber(h, 0);
            RequestCacheFrame(vip, c);
        }
        // The cache monitor follows the picture at most every 40 ms, on the GUI thread's timer.
        const DWORD now = timeGetTime();
        if (now - g_lastCacheDisplay.load(std::memory_order_relaxed) >= kCacheDisplayMs) {
            g_lastCacheDisplay.store(now, std::memory_order_relaxed);
            RequestCacheMonitorFrame(VipSamplesToFrames(vip, c));
        }
    }
    return mixed;
}

// ---- messages -----------------------------------------------------------------------------------

void ReportDirectSoundError(HRESULT code) {
    const char* what = "DirectSound Create failed";
    switch (static_cast<uint32_t>(code)) {
    case 0x80004002u:
        what = "No interface";
        break;
    case 0x80004005u:
        what = "Generic error";
        break;
    case 0x80040110u:
        what = "No aggregation";
        break;
    case 0x8007000Eu:
        what = "Out of memory";
        break;
    case 0x80070057u:
        what = "Invalid parameter";
        break;
    case 0x8878000Au:
        ShowMessageByID(1783, MB_OK);
        return;
    case 0x8878001Eu:
        what = "Control not available";
        break;
    case 0x88780032u:
        what = "Invalid call";
        break;
    case 0x88780046u:
        what = "No priority level";
        break;
    case 0x88780078u:
        what = "No driver";
        break;
    case 0x88780096u:
        what = "Buffer lost";
        break;
    default:
        break;
    }
    char text[96];
    std::snprintf(text, sizeof text, "DirectSound Error:\n%s", what);
    RequesterMessage(text);
}

int32_t ShowDirectSoundFreezeWarning() {
    win32::Question q;
    q.kind = "CDirectSoundFreezeWarning"; // dialog 1066
    q.caption = "DirectSound";
    q.text = "DirectSound output stopped responding.\nSwitch to waveOut output?";
    q.type = MB_OKCANCEL;
    q.defaultAnswer = IDOK;
    if (win32::Ask(q) != IDOK)
        return 0;
    SetDirectSoundOutputChosen(false);
    SelectWaveOutOutput();
    return 1;
}
