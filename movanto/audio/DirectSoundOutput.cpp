// Play unit 0 through DirectSound. The secondary buffer holds one play buffer and loops; the
// feeder, a 2 ms multimedia timer, writes a quarter of it behind the play cursor whenever a
// quarter has played, and counts the cursor's progress as the output clock. Every step holds the
// audio engine lock, so that a stop on the GUI thread waits for a running tick.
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
#include "win32/sysinfo.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <msacm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD kSecondaryFlags = 0x41E8u; // software, frequency, pan, volume, notify, sticky focus
constexpr UINT kFeederMs = 2;

HMODULE g_library = nullptr;
LPDIRECTSOUNDCREATE g_create = nullptr;
LPDIRECTSOUNDENUMERATEA g_enumerate = nullptr;

DirectSoundDevice g_devices[DS_MAX_DEVICES];
int32_t g_deviceCount = 0;
DirectSoundDevice g_selected{};

std::atomic<bool> g_directSoundChosen{false};
std::atomic<bool> g_timerVideo{false};

// The feeder.
std::mutex g_feederLock; // the timer's id and period; never held while waiting for a tick
UINT g_feederId = 0;
UINT g_feederPeriod = 0;
std::atomic<DWORD> g_feederThread{0};
std::atomic<LONG> g_feeding{0};
std::atomic<DWORD> g_lastFeed{0};
std::atomic<bool> g_firstTick{false};

std::atomic<uint32_t> g_drawDurations[2];
// The feeder's last update of the frame cache monitor.
constexpr DWORD kCacheDisplayMs = 40;
DWORD g_lastCacheDisplay = 0;

int64_t g_lastQueuedPosition = 0;

// What the feeder mix asks of the GUI thread: posted by the tick after the mix.
std::atomic<ProjektInfo*> g_endedProject{nullptr};
std::atomic<bool> g_endedPending{false};
std::atomic<bool> g_stopPending{false};

// A file preview's next quarter, read by the feeder before its mix takes it region by region.
struct PreviewStage {
    std::vector<char> bytes; // sized with the secondary buffer
    int32_t filled = 0;      // bytes read ahead for this feed
    int32_t valid = 0;       // of them, the ones before the file's end or a failed read
    int32_t taken = 0;       // handed to the mix so far
    bool ends = false;       // the preview ends within the filled bytes
    bool active = false;
};
PreviewStage g_preview;
int64_t g_lastEstimate = 0;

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
        RestartDirectSoundFeedClock();
    }
    StartDirectSoundFeeder();
    return 1;
}

int32_t StopDirectSoundPlayback(PlayUnit* unit) {
    // The feeder is stopped before the lock is taken: its end waits for a running tick, which
    // may be waiting for the lock.
    StopDirectSoundFeeder();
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

// Writes the quarter at the last write position into the ring. Returns whether the regions' counts
// were off the surround frame, for the log after the mix.
bool MixQuarter(PlayUnit* unit, int32_t quarter) {
    win32::RealTimeSection realTime("feeder mix");
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (unit->pu_pDSBSecondary->Lock(static_cast<DWORD>(unit->pu_LastWritePosition),
                                     static_cast<DWORD>(quarter), &p1, &n1, &p2, &n2, 0) != DS_OK)
        return false;
    unit->pu_pDSBSecondary->Unlock(p1, n1, p2, n2);
    const bool mismatch = unit->pu_Channels > 2 && n1 % 12;
    // The mixer writes into the play buffer, so each region is filled and copied on its own.
    FillDirectSoundBlock(unit, static_cast<int32_t>(n1));
    if (unit->pu_pDSBSecondary->Lock(static_cast<DWORD>(unit->pu_LastWritePosition),
                                     static_cast<DWORD>(quarter), &p1, &n1, &p2, &n2, 0) == DS_OK) {
        std::memcpy(p1, unit->pu_PlayBuffers[0], n1);
        if (n2 > 0 && p2) {
            FillDirectSoundBlock(unit, static_cast<int32_t>(n2));
            std::memcpy(p2, unit->pu_PlayBuffers[0], n2);
        }
        unit->pu_pDSBSecondary->Unlock(p1, n1, p2, n2);
    }
    unit->pu_LastWritePosition = (unit->pu_LastWritePosition + quarter) % unit->pu_DSBufferSize;
    const int64_t end = GetEndOutputSample();
    if (SampleBase && end >= 0 && SampleBase->sb_DeviceSamples[0] > end) {
        g_stopPending.store(true, std::memory_order_release);
        SetEndOutputSample(-1);
    }
    return mismatch;
}

// The messages the mix left for the GUI thread.
void PostFeederMessages() {
    if (g_endedPending.exchange(false, std::memory_order_acquire))
        PostMessageA(FrameWindow(), WM_PLAY_ENDED,
                     reinterpret_cast<WPARAM>(g_endedProject.load(std::memory_order_relaxed)), 0);
    if (g_stopPending.exchange(false, std::memory_order_acquire))
        PostStop();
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
    int32_t result = 1;
    DWORD status = 0;
    if (unit->pu_State != PU_STATE_RUNNING || !unit->pu_pDSBSecondary ||
        unit->pu_pDSBSecondary->GetStatus(&status) != DS_OK || !(status & DSBSTATUS_PLAYING))
        return 1;
    DWORD play = 0, write = 0;
    if (unit->pu_pDSBSecondary->GetCurrentPosition(&play, &write) != DS_OK)
        return 1;
    char line[200];
    if (unit->pu_LastWritePosition < 0 || unit->pu_LastWritePosition > unit->pu_DSBufferSize) {
        std::snprintf(line, sizeof line, "PlayUnit->pu_LastWritePosition%ld\n",
                      static_cast<long>(unit->pu_LastWritePosition));
        Log(line);
        unit->pu_LastWritePosition = 0;
    }
    const int32_t free =
        FreeRingBytes(unit->pu_LastWritePosition, static_cast<int32_t>(play), unit->pu_DSBufferSize);
    if (free > unit->pu_PlayBufferBytes / 2)
        result = 0;
    const int32_t quarter = unit->pu_PlayBufferBytes / 4;
    if (quarter > unit->pu_DSBufferSize) {
        std::snprintf(line, sizeof line,
                      "2\twPlayedLength %ld dwPlay %ld PlayUnit->pu_DSBufferSize %ld "
                      "PlayUnit->pu_LastWritePosition%ld \n",
                      static_cast<long>(free), static_cast<long>(play),
                      static_cast<long>(unit->pu_DSBufferSize),
                      static_cast<long>(unit->pu_LastWritePosition));
        Log(line);
        return result;
    }
    if (free < quarter || quarter <= 0)
        return result;
    // The reads this quarter needs happen here, on the feeder's side; the mix takes only memory.
    if (unit->pu_Kind == PU_KIND_FILE_PREVIEW || GetPreviewSourceFill(unit->pu_Kind))
        ReadPreviewAhead(unit, quarter);
    else if (unit->pu_Kind == PU_KIND_PROJECT) {
        // A jump or a loop to the range's start is taken here, where the effects' reset may wait
        // for their locks, and the reads below follow it.
        if (!GetPlayStopRequest())
            CheckPlaySpan(unit);
        ReadWaveSourcesAhead(unit, quarter / FrameBytes(unit));
        // The mix writes the quarter in two blocks where it wraps round the end of the ring.
        const int32_t first = std::min(quarter, unit->pu_DSBufferSize - unit->pu_LastWritePosition);
        ReadArrangementSourcesAhead(unit, quarter / FrameBytes(unit), first / FrameBytes(unit));
    }
    unit->pu_MixWithoutWaiting = 1;
    SetMixWithoutWaiting(true);
    const bool mismatch = MixQuarter(unit, quarter);
    SetMixWithoutWaiting(false);
    unit->pu_MixWithoutWaiting = 0;
    DeliverMixedMidiJobs();
    LogMissingSampleData();
    FlushDeferredLogLines();
    g_preview.active = false;
    if (mismatch)
        Log("surround len mismatch\n");
    return result;
}

void UpdateDirectSoundClock(PlayUnit* unit) {
    DWORD status = 0;
    if (!unit->pu_pDSBSecondary || unit->pu_pDSBSecondary->GetStatus(&status) != DS_OK) {
        Log("NOT if(PU->pu_pDSBSecondary && PU->pu_pDSBSecondary->GetStatus(&dwStatus) == DS_OK)\n");
        return;
    }
    if (!(status & DSBSTATUS_PLAYING)) {
        Log("NOT if(dwStatus & DSBSTATUS_PLAYING )\n");
        return;
    }
    DWORD play = 0;
    if (unit->pu_pDSBSecondary->GetCurrentPosition(&play, nullptr) != DS_OK || !SampleBase)
        return;
    int64_t delta = static_cast<int64_t>(play) - unit->pu_DSPreviousCursor;
    if (delta < 0)
        delta += unit->pu_DSBufferSize;
    unit->pu_DSPreviousCursor = play;
    unit->pu_DSPlayCursor = play;
    SbGlobals& g = *SampleBase;
    std::lock_guard<std::mutex> clock(PlaybackClockLock());
    g.sb_OutputRate = unit->pu_SampleRate;
    g.sb_DeviceSamples[0] += delta / 4;
    g.sb_PlayedMillis = static_cast<DWORD>(g.sb_DeviceSamples[0] * 1000 / std::max(unit->pu_SampleRate, 1));
    g.sb_PlayStartTime = g.sb_LastUpdateTime = timeGetTime();
    g.sb_DeviceSamples[1] = g.sb_DeviceSamples[0];
}

int32_t GetQueuedPlayPosition() {
    const int64_t now = GetEstimatedOutputPosition();
    char line[160];
    if (now < g_lastEstimate && g_lastEstimate - now < 44100) {
        std::snprintf(line, sizeof line, "SampleCountLow %8ld LastSampleCount %8ld Dif %8ld\n",
                      static_cast<long>(now), static_cast<long>(g_lastEstimate),
                      static_cast<long>(g_lastEstimate - now));
        Log(line);
    }
    g_lastEstimate = now;
    const int64_t end = GetEndOutputSample();
    if (end >= 0 && end < now) {
        std::snprintf(line, sizeof line, "queued play position: the output at %ld is past its last sample %ld\n",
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
    if (position != 0 && position < g_lastQueuedPosition && g_lastQueuedPosition - position < 44100) {
        std::snprintf(line, sizeof line, "Position %8ld LastPosition %8ld Dif %8ld\n",
                      static_cast<long>(position), static_cast<long>(g_lastQueuedPosition),
                      static_cast<long>(g_lastQueuedPosition - position));
        Log(line);
    }
    g_lastQueuedPosition = position;
    return position;
}

// ---- the feeder ----------------------------------------------------------------------------------

void RestartDirectSoundFeedClock() {
    g_lastFeed = timeGetTime();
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
    }
}

void StopDirectSoundFeeder() {
    UINT id = 0, period = 0;
    {
        std::lock_guard<std::mutex> guard(g_feederLock);
        id = g_feederId;
        period = g_feederPeriod;
        g_feederId = g_feederPeriod = 0;
    }
    if (id)
        timeKillEvent(id); // waits for a tick on another thread; a tick stopping itself is not waited for
    if (period)
        timeEndPeriod(period);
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
    if (GetPlayStopRequest())
        return;
    ENGINE_LOCK();
    if (!IsDirectSoundOutputChosen() || !IsPlayingFlagSet())
        return;
    PlayUnit* unit = &PlayUnits[0];
    // Asked once per thread: the tick runs 500 times a second.
    static thread_local const DWORD thread = GetCurrentThreadId();
    g_feederThread = thread;
    bool freeze = false;
    uint32_t elapsed = 0;
    LONG expected = 0;
    if (g_feeding.compare_exchange_strong(expected, 1)) {
        UpdateDirectSoundClock(unit);
        const int32_t frame = std::max(1, unit->pu_Channels * 2);
        const uint32_t quarterMs = SamplesToMs(unit->pu_SampleRate, unit->pu_DSBufferSize / frame / 4);
        const DWORD now = timeGetTime();
        if (quarterMs >= now - g_lastFeed || g_firstTick) {
            g_firstTick = false;
        } else if (FeedDirectSoundBuffer(unit)) {
            g_lastFeed = now;
        }
        PostFeederMessages();
        elapsed = timeGetTime() - now;
        g_feeding = 0;
        freeze = IsFeedFrozen(elapsed, quarterMs);
    }
    if (freeze || EscapeHeldInForeground() || GetPlayStopRequest()) {
        SetPlayStopRequest(1);
        unit->pu_FreezeFlags = freeze ? 18 : 2;
        StopDirectSoundPlayback(unit);
        ReleaseDirectSoundObjects(unit);
        PostStop();
        RequestCurrentFrameRedraw(CurrentVIPIfItIs(unit->pu_Project));
        return;
    }
    if (!IsTimerVideoFlagSet() || GetPlayStopRequest() || !SampleBase || PositionQueueCount() >= 2000)
        return;
    // The unit's project, alive until the feeder has ended, when it is the current one: this thread
    // walks no project list.
    ProjektInfo* vip = CurrentVIPIfItIs(unit->pu_Project);
    if (!vip)
        return;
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
        if (now - g_lastCacheDisplay >= kCacheDisplayMs) {
            g_lastCacheDisplay = now;
            RequestCacheMonitorFrame(VipSamplesToFrames(vip, c));
        }
    }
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
