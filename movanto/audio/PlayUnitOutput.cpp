// The waveOut side of a play unit: its buffer slots, the device, the first fill and the refill
// of every buffer the device returns. The returns go to a refill thread of the unit's own (the
// device's thread messages), never to a window: a GUI thread busy drawing or in a long handler
// does not hold up the sound. The refill mixes under the audio engine lock, as the DirectSound
// mixer's pass does, and leaves to the GUI thread by posted messages all that touches windows:
// the end of the play, the play cursor, the device's errors.
#include "audio/Playback.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/OfflineEditing.h"

#include "audio/DirectSoundOutput.h"
#include "audio/MasterTrackEffects.h"
#include "audio/MidiPlayback.h"
#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/PlaybackCapture.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/VideoClock.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/LoggerDeferred.h"
#include "core/GlobalLocks.h"
#include "core/ServiceSeams.h"
#include "core/MessageDrain.h"
#include "core/ProgramListeners.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "win32/fileapi.h"
#include "win32/realtime.h"
#include "win32/section_wait.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The end state passes between the GUI thread and the unit's refill thread (the end reached is
// told by a message, and a second last buffer may come back while the first message is handled).
int32_t EndStateOf(const PlayUnit* unit) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(unit->pu_EndState)).load(std::memory_order_acquire);
}
void SetEndState(PlayUnit* unit, int32_t state) {
    std::atomic_ref<int32_t>(unit->pu_EndState).store(state, std::memory_order_release);
}

constexpr TMemoryType kBufferMemory = 13;
constexpr TMemoryType kHeaderMemory = 14;
constexpr int32_t kSlack = 1000;
constexpr UINT_PTR kPlayStepTimer = 1;

// Written by the refill threads, read by the GUI thread's play step.
std::atomic<int32_t> g_drained{0};
std::atomic<int32_t> g_busyDepth{0};

void* AllocBuffer(int32_t bytes) {
    return CoreAlloc(bytes + kSlack, kBufferMemory);
}
// A work buffer of the mix (track, scratch, aux, mix): silence until the mix writes it, so that no
// path reads what an earlier run or another user of the memory left.
void* AllocMixBuffer(int32_t bytes) {
    void* p = AllocBuffer(bytes);
    if (p)
        std::memset(p, 0, static_cast<size_t>(bytes) + kSlack);
    return p;
}
void FreeBuffer(void*& p, int32_t bytes) {
    if (p)
        CoreFree(p, bytes + kSlack, kBufferMemory);
    p = nullptr;
}

void FreeSlotRecords(WAVEHDR* header, WaveInstance* instance) {
    if (header)
        CoreFree(header, sizeof(WAVEHDR), kHeaderMemory);
    if (instance)
        CoreFree(instance, sizeof(WaveInstance), kHeaderMemory);
}

void ShowDeviceError(UINT stringId, int32_t deviceId, MMRESULT error) {
    WAVEOUTCAPSA caps{};
    const char* name = waveOutGetDevCapsA(static_cast<UINT_PTR>(static_cast<UINT>(deviceId)), &caps,
                                          sizeof caps) == MMSYSERR_NOERROR
                           ? caps.szPname
                           : "Aucun";
    char reason[MAXERRORLENGTH];
    waveOutGetErrorTextA(error, reason, sizeof reason);
    char text[1024];
    std::snprintf(text, sizeof text, LoadResString(stringId), name, reason);
    RequesterMessage(text);
}

// ---- the refill threads -----------------------------------------------------------------------

// One thread for each unit with an open waveOut device, from the open to the stop or the release.
// Its queue gets the device's returns (MM_WOM_DONE) and the settle marks of SettleWaveOutRefill.
constexpr UINT kRefillSettle = WM_APP + 0x141;
struct RefillThread {
    PlayUnit* unit = nullptr; // the GUI thread's: set at the start, cleared after the join
    std::thread thread;
    std::atomic<DWORD> id{0};
    std::atomic<bool> quit{false};
};
// Never destroyed: a unit still open when the process ends keeps its thread until the end, where a
// destroyed table would end the process with a thread still joinable.
RefillThread (&g_refills)[PLAY_UNIT_COUNT] = *new RefillThread[1][PLAY_UNIT_COUNT];
std::mutex g_refillsLock; // the table, on the GUI thread's side only; the threads never take it

// The engine lock for one refill: waited for unless the thread is being ended, so that a stop that
// holds the lock never waits for a refill that waits for it.
bool EnterEngineForRefill(CRITICAL_SECTION* engine, const std::atomic<bool>& quit) {
    if (!engine)
        return true;
    while (!win32::EnterCriticalSectionWithin(engine, 20))
        if (quit.load(std::memory_order_acquire))
            return false;
    return true;
}

void RefillThreadMain(RefillThread* self, HANDLE ready) {
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // makes the queue
    self->id.store(GetCurrentThreadId(), std::memory_order_release);
    SetEvent(ready);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kRefillSettle) {
            SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
            continue;
        }
        if (msg.message != MM_WOM_DONE || self->quit.load(std::memory_order_acquire))
            continue; // a return left to the stop: it takes every record back after the join
        CRITICAL_SECTION* engine = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
        if (!EnterEngineForRefill(engine, self->quit))
            continue;
        OnWaveOutDone(reinterpret_cast<HWAVEOUT>(msg.wParam), reinterpret_cast<WAVEHDR*>(msg.lParam));
        if (engine)
            LeaveCriticalSection(engine);
    }
}

RefillThread* RefillOf(const PlayUnit* unit) {
    for (RefillThread& r : g_refills)
        if (r.unit == unit)
            return &r;
    return nullptr;
}

bool OnRefillThread() {
    const DWORD self = GetCurrentThreadId();
    for (const RefillThread& r : g_refills)
        if (r.id.load(std::memory_order_acquire) == self)
            return true;
    return false;
}

// The id of a new refill thread for the unit, its queue made; 0 when none could be started.
DWORD StartRefillThread(PlayUnit* unit) {
    std::lock_guard<std::mutex> guard(g_refillsLock);
    RefillThread* r = RefillOf(unit);
    if (!r)
        r = RefillOf(nullptr);
    if (!r || r->thread.joinable())
        return 0;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready)
        return 0;
    r->unit = unit;
    r->quit.store(false, std::memory_order_release);
    r->id.store(0, std::memory_order_release);
    r->thread = std::thread(RefillThreadMain, r, ready);
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    return r->id.load(std::memory_order_acquire);
}

// Reports an inconsistency: at once on the GUI thread, posted from a refill thread.
void ReportInternalError(const char* text, LONG line) {
    if (OnRefillThread())
        PostMessageA(GetPlayHostWindow(), WM_PLAY_INTERNAL_ERROR, reinterpret_cast<WPARAM>(text), line);
    else
        ShowInternalError(text, "Playback", line);
}

LRESULT CALLBACK PlayHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == PLAY_COMMAND_STOP) {
            StopPlayback();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kPlayStepTimer) {
            NoteEscapeKeyState();
            PrepCacheFrame(&PlayUnits[0]);
            ApplyPlaybackRequests(); // the cache monitor's picture among them
            return 0;
        }
        break;
    case WM_PLAY_REQUESTS:
        ApplyPlaybackRequests();
        return 0;
    case WM_PLAY_DEVICE_ERROR:
        ShowMessageByID(static_cast<UINT>(wParam), MB_OK);
        return 0;
    case WM_PLAY_ENDED:
        // The end of the mixed data came back: the unit is released at the next idle time.
        PlayHostIdle();
        return 0;
    case WM_PLAY_END_REACHED:
        EndPlayedUnit(reinterpret_cast<PlayUnit*>(lParam), reinterpret_cast<ProjektInfo*>(wParam));
        return 0;
    case WM_PLAY_CURSOR:
        // A stop since has drawn the cursor already (and may have let the project go).
        if (auto* unit = reinterpret_cast<PlayUnit*>(lParam); unit && unit->pu_Project && IsPlayingFlagSet()) {
            unit->pu_PlayPosition = -1;
            UpdatePlayCursor(unit);
        }
        return 0;
    case WM_PLAY_INTERNAL_ERROR:
        ShowInternalError(reinterpret_cast<const char*>(wParam), "Playback", static_cast<LONG>(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void EndWaveOutRefill(PlayUnit* unit) {
    if (!unit)
        return;
    std::thread thread;
    DWORD id = 0;
    {
        std::lock_guard<std::mutex> guard(g_refillsLock);
        RefillThread* r = RefillOf(unit);
        if (!r)
            return;
        r->quit.store(true, std::memory_order_release);
        id = r->id.load(std::memory_order_acquire);
        thread = std::move(r->thread);
    }
    if (id)
        PostThreadMessageA(id, WM_QUIT, 0, 0);
    if (thread.joinable())
        thread.join(); // a refill waiting for the engine lock gives up
    {
        std::lock_guard<std::mutex> guard(g_refillsLock);
        if (RefillThread* r = RefillOf(unit)) {
            r->id.store(0, std::memory_order_release);
            r->unit = nullptr;
        }
    }
    // No refill runs now: every buffer still queued comes back with the reset (to no one), and the
    // records are this thread's again.
    if (unit->pu_WaveOut)
        waveOutReset(unit->pu_WaveOut);
    for (int i = 0; i < PLAY_UNIT_MAX_SLOTS; ++i) {
        WaveInstance* w = unit->pu_Instances[i];
        if (!w || !w->wi_WithDevice)
            continue;
        if (unit->pu_WaveOut && unit->pu_Headers[i])
            waveOutUnprepareHeader(unit->pu_WaveOut, unit->pu_Headers[i], sizeof(WAVEHDR));
        w->wi_WithDevice = 0;
        if (unit->pu_OutstandingBuffers > 0)
            unit->pu_OutstandingBuffers -= 1;
    }
}

bool SettleWaveOutRefill(DWORD timeoutMs) {
    DWORD ids[PLAY_UNIT_COUNT];
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(g_refillsLock);
        for (const RefillThread& r : g_refills)
            if (const DWORD id = r.id.load(std::memory_order_acquire); id && r.thread.joinable())
                ids[count++] = id;
    }
    bool settled = true;
    for (int i = 0; i < count; ++i) {
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!done)
            return false;
        // The queue is in order: the mark comes after every return posted before it.
        if (PostThreadMessageA(ids[i], kRefillSettle, 0, reinterpret_cast<LPARAM>(done)) &&
            WaitForSingleObject(done, timeoutMs) != WAIT_OBJECT_0)
            settled = false;
        CloseHandle(done);
    }
    return settled;
}

void EndPlayedUnit(PlayUnit* unit, ProjektInfo* project) {
    // A stop or a new start since the refill saw the last buffer has ended that play already.
    if (!unit || EndStateOf(unit) != 3 || !IsPlayingFlagSet())
        return;
    EndPlayback(project);
    PostMessageA(unit->pu_CallbackWindow ? unit->pu_CallbackWindow : GetPlayHostWindow(), WM_PLAY_ENDED,
                 reinterpret_cast<WPARAM>(project), 0);
}

HWND GetPlayHostWindow() {
    static HWND window = nullptr;
    if (window)
        return window;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlayHostProc;
    wc.lpszClassName = "MovantoPlayHost";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (window) {
        SetTimer(window, kPlayStepTimer, 20, nullptr);
        SetPlaybackRequestWindow(window);
    }
    return window;
}

void PlayHostIdle() {
    ReleaseFinishedPlayUnits();
}

int32_t GetDrainedCount() {
    return g_drained;
}

void EnterPlaybackBusy() {
    g_busyDepth.fetch_add(1, std::memory_order_relaxed);
}
void LeavePlaybackBusy() {
    int32_t depth = g_busyDepth.load(std::memory_order_relaxed);
    while (depth > 0 && !g_busyDepth.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed)) {
    }
}

int32_t OpenWaveOutDevice(PlayUnit* unit) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(unit->pu_Channels);
    f.nSamplesPerSec = static_cast<DWORD>(unit->pu_SampleRate);
    f.nBlockAlign = static_cast<WORD>(unit->pu_Channels * unit->pu_BytesPerSample);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.wBitsPerSample = static_cast<WORD>(unit->pu_BitsPerSample);
    const UINT id = static_cast<UINT>(unit->pu_DeviceId);
    MMRESULT r = waveOutOpen(nullptr, id, &f, 0, 0, WAVE_FORMAT_QUERY);
    if (r != MMSYSERR_NOERROR) {
        ShowDeviceError(1491, unit->pu_DeviceId, r);
        return 0;
    }
    // The returns go to the unit's refill thread; a thread of an earlier open of the unit ends
    // first, with the records it held. The play host, where the thread posts, is made here on
    // the GUI thread.
    GetPlayHostWindow();
    EndWaveOutRefill(unit);
    const DWORD refill = StartRefillThread(unit);
    r = refill ? waveOutOpen(&unit->pu_WaveOut, id, &f, refill, 0, CALLBACK_THREAD) : MMSYSERR_NOMEM;
    if (r != MMSYSERR_NOERROR) {
        unit->pu_WaveOut = nullptr;
        EndWaveOutRefill(unit);
        ShowDeviceError(1576, unit->pu_DeviceId, r);
        return 0;
    }
    return 1;
}

int32_t AllocPlayBuffers(PlayUnit* unit) {
    const bool device = unit->pu_DeviceId != -1;
    for (int32_t i = 0; i < unit->pu_BufferCount; ++i) {
        WAVEHDR* h = nullptr;
        WaveInstance* w = nullptr;
        if (device) {
            h = static_cast<WAVEHDR*>(CoreAlloc(sizeof(WAVEHDR), kHeaderMemory));
            w = static_cast<WaveInstance*>(CoreAlloc(sizeof(WaveInstance), kHeaderMemory));
            if (!h || !w) {
                FreeSlotRecords(h, w);
                ReleasePlayUnit(unit);
                return 0;
            }
            std::memset(h, 0, sizeof *h);
            std::memset(w, 0, sizeof *w);
            w->wi_Unit = unit;
            w->wi_Header = h;
            w->wi_Index = static_cast<int16_t>(i);
            unit->pu_Instances[i] = w;
            unit->pu_Headers[i] = h;
        }
        unit->pu_PlayBuffers[i] = static_cast<char*>(AllocBuffer(unit->pu_PlayBufferBytes));
        unit->pu_SpareBuffers[i] = static_cast<char*>(AllocBuffer(unit->pu_SpareBufferBytes));
        if (!unit->pu_PlayBuffers[i] || !unit->pu_SpareBuffers[i]) {
            ReleasePlayUnit(unit);
            return 0;
        }
        std::memset(unit->pu_PlayBuffers[i], 0, unit->pu_PlayBufferBytes);
        if (device) {
            h->dwUser = reinterpret_cast<DWORD_PTR>(w);
            w->wi_WaveOut = unit->pu_WaveOut;
            w->wi_Data = unit->pu_PlayBuffers[i];
            h->lpData = unit->pu_PlayBuffers[i];
        }
    }
    return 1;
}

// Builds the block look-up of every sample a run of the project reads (the arrangement's objects'
// samples, a wave project's own), which the first fill would otherwise build.
static void IndexPlayedSamples(ProjektInfo* vip) {
    auto index = [](SampleInfo* s) {
        if (const BlockEntry* first = s ? CountedListFirst<BlockEntry>(s->si_Blocks) : nullptr)
            FindBlockEntry(s, first->be_FirstSample);
    };
    for (auto* t = CountedListFirst<SampleInfo>(vip->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (vip->pi_Type != PI_TYPE_ARRANGEMENT) {
            index(t);
            continue;
        }
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            index(o->ple_Sample);
    }
}

// The output clock starts again at 0; before the first fill the mixed-samples count does too. At
// the start after the fill the count keeps the first buffers: the stamps of the refills follow
// theirs in output time.
static void ResetUnitTiming(bool mixedToo) {
    if (!SampleBase)
        return;
    SbGlobals& g = *SampleBase;
    {
        std::lock_guard<std::mutex> clock(PlaybackClockLock());
        g.sb_PlayStartTime = g.sb_LastUpdateTime = timeGetTime();
        g.sb_PlayedMillis = 0;
        g.sb_DeviceSamples[0] = g.sb_DeviceSamples[1] = 0;
        g.sb_LastEstimate = 0;
    }
    if (mixedToo)
        g.sb_MixedSamples = 0;
}

int32_t PreparePlayUnit(PlayUnit* unit, ProjektInfo* vip, int32_t deviceId, HWND callbackWindow) {
    if (!unit || !vip || vip->pi_Size <= 0)
        return 0;
    ReleasePlayUnit(unit);
    unit->pu_Project = vip;
    SetCurrentVIP(vip);
    unit->pu_Kind = PU_KIND_PROJECT;
    unit->pu_IsProjectUnit = unit == &PlayUnits[0];
    WriteModifiedPagesOfProjekt(vip);
    ResetUnitTiming(true);
    unit->pu_OutputSamples = 0;
    unit->pu_PlayModeCopy = GetPlayModeWord(vip);
    SetEndState(unit, 0);
    unit->pu_StopState = 0;
    // No fraction of a frame read by a master tempo is carried over from an earlier run.
    unit->pu_TempoCarry = 0.0;
    unit->pu_TempoCarryPosition = -1;
    const int32_t tracks = vip->pi_SampleInfoList.count;
    unit->pu_FirstTrack = 0;
    unit->pu_EndTrack = tracks;
    unit->pu_Channels = 2;
    unit->pu_BitsPerSample = GetOutputSampleWidth();
    unit->pu_BytesPerSample = 2;
    unit->pu_SampleRate = vip->pi_Periods > 0 ? vip->pi_Periods : 44100;
    unit->pu_TrackCount = tracks;
    unit->pu_ProjectFormat = static_cast<int32_t>(vip->pi_SampleFlags);
    unit->pu_DeviceId = deviceId;
    unit->pu_CallbackWindow = callbackWindow;
    const PlayBufferSettings& settings = ReadPlayBufferSettings();
    unit->pu_BufferCount = settings.slotCount;
    unit->pu_UnitFlags &= ~(0x1u | 0x2u | 0x4u | 0x100u | PU_FLAG_REPOSITION);
    unit->pu_PlayPosition = -1;
    unit->pu_LastCursorPosition = -1;
    const SampleInfo* first = CountedListFirst<SampleInfo>(vip->pi_SampleInfoList);
    if (vip->pi_Type == PI_TYPE_WAVE)
        unit->pu_Channels =
            tracks > 1 || (first && first->si_Channels == 2) || (unit->pu_ProjectFormat & 0x80) ? 2 : 1;
    unit->pu_WaveOut = nullptr;
    const bool directSound = unit->pu_UsesDirectSound != 0;
    if (deviceId != -1) {
        if (!directSound && !OpenWaveOutDevice(unit)) {
            ReleasePlayUnit(unit);
            return 0;
        }
        unit->pu_State = PU_STATE_OPENED;
    }
    if (vip->pi_Type == PI_TYPE_ARRANGEMENT) {
        PrepareProjectReverb(vip);
        unit->pu_SamplesPerBuffer = directSound ? settings.studioBufferDirectSound : settings.studioBuffer;
    } else
        unit->pu_SamplesPerBuffer = first && (first->si_StatusFlags & 1) ? 8192
                                    : directSound                        ? settings.testBuffer2
                                                                         : settings.testBuffer1;
    unit->pu_BlockLength = unit->pu_SamplesPerBuffer;
    unit->pu_PlayBufferBytes = unit->pu_SpareBufferBytes =
        unit->pu_Channels * unit->pu_BytesPerSample * unit->pu_SamplesPerBuffer;
    if (!AllocPlayBuffers(unit))
        return 0;
    unit->pu_TrackBufferBytes = unit->pu_AuxBufferBytes = unit->pu_MixBufferBytes =
        unit->pu_SamplesPerBuffer * 8;
    for (int i = 0; i < std::min(tracks, 2); ++i)
        if (!(unit->pu_TrackBuffers[i] = AllocMixBuffer(unit->pu_TrackBufferBytes))) {
            ReleasePlayUnit(unit);
            return 0;
        }
    unit->pu_ExtraBuffer = AllocMixBuffer(unit->pu_TrackBufferBytes);
    unit->pu_AuxBuffers[0] = AllocMixBuffer(unit->pu_AuxBufferBytes);
    unit->pu_AuxBuffers[1] = AllocMixBuffer(unit->pu_AuxBufferBytes);
    if (directSound && deviceId != -1 && !OpenDirectSound(unit)) {
        ReleasePlayUnit(unit);
        return 0;
    }
    if (SampleBase && !SampleBase->sb_MixBuffer)
        SampleBase->sb_MixBuffer = AllocMixBuffer(unit->pu_TrackBufferBytes);
    unit->pu_MixBuffer = SampleBase ? SampleBase->sb_MixBuffer : nullptr;
    if (!unit->pu_ExtraBuffer || !unit->pu_AuxBuffers[0] || !unit->pu_AuxBuffers[1] || !unit->pu_MixBuffer) {
        ReleasePlayUnit(unit);
        return 0;
    }
    // The buffers of the run take their stamps and block look-ups from here. Neither output's mix
    // fills the pool (it would wait for its lock and allocate), and the stamps go back only when
    // the cursor reads them, so the reserve is what the full queues hold.
    if (unit->pu_IsProjectUnit)
        ReserveOutputStamps(tracks, POSITION_QUEUE_MAX);
    IndexPlayedSamples(vip);
    return 1;
}

int32_t PreparePreviewUnit(PlayUnit* unit, int32_t deviceId, HWND callbackWindow, int32_t channels,
                           int32_t bufferCount, int32_t samplesPerBuffer, int32_t sampleRate, int32_t kind,
                           ProjektInfo* vip, int32_t bitsPerSample, HANDLE* files, int32_t fileCount,
                           int32_t bytesToPlay) {
    if (!unit || channels < 1 || channels > 2 || samplesPerBuffer <= 0 || sampleRate <= 0 ||
        (bitsPerSample != 8 && bitsPerSample != 16))
        return 0;
    unit->pu_Project = vip;
    unit->pu_SampleRate = sampleRate;
    unit->pu_BitsPerSample = bitsPerSample;
    unit->pu_BytesPerSample = bitsPerSample / 8;
    unit->pu_CallbackWindow = callbackWindow;
    unit->pu_DeviceId = deviceId;
    unit->pu_BufferCount = std::clamp(bufferCount, 1, PLAY_UNIT_MAX_SLOTS);
    unit->pu_Channels = channels;
    unit->pu_TrackCount = 0;
    unit->pu_ProjectFormat = 0;
    unit->pu_Kind = kind;
    unit->pu_IsProjectUnit = 0;
    if (SampleBase)
        SetEndOutputSample(-1);
    for (auto& f : unit->pu_PreviewFiles) {
        if (f && f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
        f = nullptr;
    }
    unit->pu_PreviewFileCount = std::clamp(fileCount, 0, 2);
    for (int32_t i = 0; i < unit->pu_PreviewFileCount; ++i)
        unit->pu_PreviewFiles[i] = files[i];
    unit->pu_PreviewBytesLeft = bytesToPlay;
    if (vip) {
        unit->pu_FirstTrack = 0;
        unit->pu_EndTrack = vip->pi_SampleInfoList.count;
    }
    std::memset(unit->pu_Instances, 0, sizeof unit->pu_Instances);
    if (deviceId != -1) {
        if (!unit->pu_UsesDirectSound && !OpenWaveOutDevice(unit))
            return 0;
        unit->pu_State = PU_STATE_OPENED;
    }
    unit->pu_SamplesPerBuffer = unit->pu_BlockLength = samplesPerBuffer;
    unit->pu_PlayBufferBytes = unit->pu_SpareBufferBytes =
        samplesPerBuffer * channels * unit->pu_BytesPerSample;
    if (!AllocPlayBuffers(unit))
        return 0;
    if (unit->pu_UsesDirectSound && deviceId != -1)
        OpenDirectSound(unit);
    return 1;
}

namespace {

struct PreviewSourceEntry {
    std::atomic<int32_t> kind{0};
    std::atomic<PreviewSourceFill> fill{nullptr};
};
PreviewSourceEntry g_previewSources[4];

} // namespace

void SetPreviewSource(int32_t kind, PreviewSourceFill fill) {
    NoteServiceSeam("SetPreviewSource", fill != nullptr);
    for (PreviewSourceEntry& e : g_previewSources)
        if (e.kind.load() == kind) {
            e.fill.store(fill);
            return;
        }
    if (!fill)
        return;
    for (PreviewSourceEntry& e : g_previewSources)
        if (!e.fill.load()) {
            e.kind.store(kind);
            e.fill.store(fill);
            return;
        }
}

PreviewSourceFill GetPreviewSourceFill(int32_t kind) {
    for (const PreviewSourceEntry& e : g_previewSources)
        if (e.kind.load() == kind)
            return e.fill.load();
    return nullptr;
}

int32_t ReadPreviewSource(PlayUnit* unit, PreviewSourceFill fill, char* buffer, int32_t bytes, bool* ended) {
    if (!unit || !fill || !buffer || bytes <= 0)
        return 0;
    const int32_t n = std::clamp(fill(unit, buffer, bytes), 0, bytes);
    if (n < bytes) {
        std::memset(buffer + n, unit->pu_BitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(bytes - n));
        if (ended)
            *ended = true;
        else
            SetPlayStopRequest(1);
    }
    return n;
}

void StartWavePreview(ProjektInfo* vip, HWND callbackWindow, int32_t kind, int32_t channels,
                      int32_t bitsPerSample, HANDLE* files, int32_t fileCount, int32_t sampleRate,
                      int32_t bytesToPlay, void* userPtr, void (*destroyUser)(void*)) {
    PlayUnit* unit = &PlayUnits[0];
    if (unit->pu_PreviewUserPtr) {
        // The previous preview's object would be lost: stop that preview and destroy it first.
        OutputDebugStringA("PlayUnits[0].pu_PreviewUserPtr already set\n");
        StopPlaybackNow();
        if (unit->pu_PreviewUserPtr && unit->pu_PreviewUserDestroy)
            unit->pu_PreviewUserDestroy(unit->pu_PreviewUserPtr);
        unit->pu_PreviewUserPtr = nullptr;
    }
    // A unit released while it plays would send its returning buffers again.
    if (IsPlayingFlagSet())
        StopPlaybackNow();
    ReleaseAllPlayUnits();
    unit->pu_PreviewUserPtr = userPtr;
    unit->pu_PreviewUserDestroy = destroyUser;
    if (!PreparePreviewUnit(unit, GetPlayDevice(), callbackWindow ? callbackWindow : GetPlayHostWindow(),
                            channels, ReadPlayBufferSettings().slotCount,
                            ReadPlayBufferSettings().previewBuffer, sampleRate, kind, vip, bitsPerSample,
                            files, fileCount, bytesToPlay))
        return;
    if (FillPlayUnit(unit, 0))
        StartPlayUnit(unit, 1);
}

int32_t FillPlayUnit(PlayUnit* unit, int32_t startPosition) {
    if (!unit)
        return 0;
    if (!PrepareEffectsForPlayback(unit->pu_Project, unit, 1)) {
        ReleasePlayUnit(unit);
        return 0;
    }
    unit->pu_OutstandingBuffers = 0;
    unit->pu_MixPosition = unit->pu_SegmentStart = startPosition;
    PublishNextMixPosition(startPosition);
    unit->pu_SegmentCounter = 0;
    unit->pu_SentFrames = 0;
    unit->pu_StopState = 0;
    StartOutputCounter(unit);
    SetPlayStopRequest(0);
    unit->pu_SlotIndex = 100;
    GetAsyncKeyState(VK_ESCAPE);
    if (unit->pu_WaveOut)
        waveOutPause(unit->pu_WaveOut);
    SetPrefilling(true);
    StartStatusProgress(0, unit->pu_BufferCount, 1586, 0, 0, 1);
    for (int32_t i = 0; i < unit->pu_BufferCount; ++i) {
        UpdateStatusProgress(i + 1, 1);
        if (!SendOneBuffer(unit->pu_Headers[i])) {
            ReleasePlayUnit(unit);
            EndStatusProgress();
            SetPrefilling(false);
            return 0;
        }
    }
    EndStatusProgress();
    SetPrefilling(false);
    unit->pu_State = PU_STATE_FILLED;
    if (unit->pu_UsesDirectSound && unit->pu_DeviceId != -1) {
        // The ring buffer holds a copy: no play buffer is out with the device.
        unit->pu_OutstandingBuffers = 0;
        if (!PrefillDirectSoundBuffer(unit))
            return 0;
    }
    return 1;
}

int32_t StartPlayUnit(PlayUnit* unit, int32_t setPlaying) {
    if (!unit)
        return 0;
    if (unit->pu_State != PU_STATE_FILLED)
        return 1;
    NotifyPlayStateListeners(unit->pu_Project, PE_PLAY_STARTED);
    unit->pu_FreezeFlags = 0;
    GetPlayHostWindow(); // made here, on the GUI thread: the timing threads' requests go to it
    if (setPlaying)
        SetPlayingFlag(true);
    if (unit->pu_UsesDirectSound) {
        if (unit->pu_DeviceId != -1 && !StartDirectSoundPlayback(unit))
            return 0;
    } else if (unit->pu_WaveOut) {
        waveOutRestart(unit->pu_WaveOut);
    }
    {
        // The feeder already ticks: the unit's clock and state change between two of its ticks.
        CCountedLock engine(GetGlobalCriticalSection(GL_AUDIO_ENGINE), __FILE__, __LINE__, 0);
        ResetUnitTiming(false);
        if (SampleBase) {
            std::lock_guard<std::mutex> clock(PlaybackClockLock());
            SampleBase->sb_OutputRate = unit->pu_SampleRate;
        }
        unit->pu_State = PU_STATE_RUNNING;
    }
    // The video clock's ticks read the unit's state: its timer starts once that is set.
    if (!unit->pu_UsesDirectSound)
        StartVideoClock();
    return 1;
}

int32_t SendOneBuffer(WAVEHDR* header) {
    if (!header)
        return 0;
    auto* w = reinterpret_cast<WaveInstance*>(header->dwUser);
    if (!w) {
        ReportInternalError("No WaveInstance in SendOneBuffer", __LINE__);
        return 1;
    }
    PlayUnit* unit = w->wi_Unit;
    if (!unit) {
        ReportInternalError("No PU in SendOneBuffer", __LINE__);
        return 1;
    }
    w->wi_Header = header;
    w->wi_Reserved = 0;
    header->lpData = w->wi_Data;
    header->dwBufferLength = static_cast<DWORD>(unit->pu_PlayBufferBytes);
    header->dwFlags = 0;
    header->dwLoops = 0;
    if (!unit->pu_Project) {
        unit->pu_UnitFlags &= ~PU_FLAG_REPOSITION;
    } else if (!CheckPlaySpan(unit)) {
        SetPlayStopRequest(1);
        return 0;
    }
    char* buffer = w->wi_Data;
    switch (unit->pu_Kind) {
    case PU_KIND_PROJECT: {
        if (EndStateOf(unit) == 1)
            SetEndState(unit, 2);
        if (GetPlayStopRequest()) {
            // A buffer queued behind the end of a range that stops: it must not start the
            // range again.
            std::memset(buffer, 0, unit->pu_PlayBufferBytes);
            break;
        }
        // The mixer writes the slot it advances to; this header's slot is the one it fills.
        unit->pu_SlotIndex = w->wi_Index - 1;
        const int32_t mixedFrom = unit->pu_MixPosition;
        // The reads this buffer needs happen here, before the mix; the mix (and the effects
        // that pull their source inside it) takes only memory.
        ReadWaveSourcesAhead(unit, unit->pu_SamplesPerBuffer);
        ReadArrangementSourcesAhead(unit, unit->pu_SamplesPerBuffer);
        unit->pu_MixWithoutWaiting = 1;
        SetMixWithoutWaiting(true);
        const bool filled = win32::RunRealTime("wave output mix",
                                               [&] { return FillNextPlayBuffer(unit, 1, w->wi_Index) != 0; });
        SetMixWithoutWaiting(false);
        unit->pu_MixWithoutWaiting = 0;
        DeliverMixedMidiJobs();
        LogMissingSampleData();
        FlushDeferredLogLinesEvery(kDeferredLogFlushMs);
        if (!filled) {
            SetPlayStopRequest(1);
            return 0;
        }
        if (unit->pu_IsProjectUnit)
            AppendMixedToCaptureFile(unit, buffer, mixedFrom);
        // The arrangement mix keeps its own counter (in output time, wrapping with the range).
        if (!unit->pu_Project || unit->pu_Project->pi_Type != PI_TYPE_ARRANGEMENT)
            unit->pu_OutputSamples = static_cast<int32_t>(unit->pu_OutputSamples) + unit->pu_SamplesPerBuffer;
        break;
    }
    case PU_KIND_FILE_PREVIEW: {
        if (unit->pu_UsesDirectSound)
            break; // the ring buffer's prefill reads the files
        ReadPreviewBlock(unit, buffer, unit->pu_PlayBufferBytes, w->wi_Index);
        break;
    }
    case PU_KIND_NOTHING:
        break;
    case PU_KIND_OFFLINE_PREVIEW:
        // The step advances to the slot it fills: this header's.
        unit->pu_SlotIndex = w->wi_Index - 1;
        ReadOfflinePreviewAhead(unit, unit->pu_SamplesPerBuffer);
        if (!win32::RunRealTime("wave output mix", [&] { return OfflinePreviewStep(unit) != 0; })) {
            SetPlayStopRequest(1);
            return 0;
        }
        break;
    default:
        // The sources of the dialogs, streams and discs come with their subsystems; the previews
        // of kinds without a fill routine are refused.
        if (PreviewSourceFill fill = GetPreviewSourceFill(unit->pu_Kind)) {
            if (unit->pu_UsesDirectSound)
                break; // the ring buffer's prefill reads the source
            if (GetPlayStopRequest())
                std::memset(buffer, 0, unit->pu_PlayBufferBytes);
            else
                ReadPreviewSource(unit, fill, buffer, unit->pu_PlayBufferBytes);
            break;
        }
        SetPlayStopRequest(1);
        return 0;
    }
    w->wi_LastBuffer = GetPlayStopRequest() || EndStateOf(unit) == 2 ? 1u : 0u;
    if (unit->pu_WaveOut) {
        // A box here would hold up the refill that called: the play host shows it afterwards.
        if (waveOutPrepareHeader(unit->pu_WaveOut, header, sizeof *header) != MMSYSERR_NOERROR) {
            PostMessageA(GetPlayHostWindow(), WM_PLAY_DEVICE_ERROR, 1494, 0);
            return 0;
        }
        if (waveOutWrite(unit->pu_WaveOut, header, sizeof *header) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(unit->pu_WaveOut, header, sizeof *header);
            PostMessageA(GetPlayHostWindow(), WM_PLAY_DEVICE_ERROR, 1597, 0);
            return 0;
        }
        unit->pu_SentFrames += unit->pu_PlayBufferBytes / 4;
        w->wi_WithDevice = 1;
    }
    unit->pu_OutstandingBuffers += 1;
    return 1;
}

void OnWaveOutDone(HWAVEOUT device, WAVEHDR* header) {
    auto* w = header ? reinterpret_cast<WaveInstance*>(header->dwUser) : nullptr;
    if (!w) {
        ReportInternalError("No WaveInstance while WomData", __LINE__);
        return;
    }
    if (w->wi_FreeOnDone) {
        waveOutUnprepareHeader(device, header, sizeof *header);
        if (w->wi_Unit && w->wi_Unit->pu_OutstandingBuffers > 0)
            w->wi_Unit->pu_OutstandingBuffers -= 1;
        FreeSlotRecords(header, w);
        return;
    }
    waveOutUnprepareHeader(device, header, sizeof *header);
    PlayUnit* unit = w->wi_Unit;
    // The record counts as with the device until this handler is done with it, so that a stop
    // from inside it leaves the record to it.
    if (!IsPlayingFlagSet() || !unit) {
        w->wi_WithDevice = 0;
        return;
    }
    EnterPlaybackBusy();
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    int64_t position = 0;
    if (unit->pu_WaveOut && waveOutGetPosition(unit->pu_WaveOut, &t, sizeof t) == MMSYSERR_NOERROR)
        position = t.wType == TIME_BYTES ? t.u.cb / 4 : t.u.sample;
    if (SampleBase) {
        SbGlobals& g = *SampleBase;
        const DWORD now = timeGetTime();
        std::lock_guard<std::mutex> clock(PlaybackClockLock());
        if (g.sb_DeviceSamples[1] > 120) {
            // A device that restarted counting goes on from where it was.
            if (position < g.sb_DeviceSamples[1])
                position = g.sb_DeviceSamples[1] + unit->pu_SamplesPerBuffer;
            g.sb_OutputRate = unit->pu_SampleRate;
            g.sb_DeviceSamples[0] = position;
            g.sb_PlayedMillis = static_cast<DWORD>(position * 1000 / std::max(unit->pu_SampleRate, 1));
            g.sb_PlayStartTime = now;
        }
        g.sb_DeviceSamples[1] = position;
        g.sb_LastUpdateTime = now;
    }
    if (unit->pu_OutstandingBuffers > 0)
        unit->pu_OutstandingBuffers -= 1;
    ProjektInfo* project = unit->pu_Project;
    bool ended = false;
    if (w->wi_LastBuffer) {
        // The GUI thread ends the play (the listeners, the cursor, the effects are its own); the
        // stop takes the records back.
        SetEndState(unit, 3);
        SetPlayStopRequest(1);
        ended = true;
        PostMessageA(GetPlayHostWindow(), WM_PLAY_END_REACHED, reinterpret_cast<WPARAM>(project),
                     reinterpret_cast<LPARAM>(unit));
    }
    if (GetPlayStopRequest()) {
        // The play position is the GUI thread's: the message hides the cursor there (a stop or the
        // end of the play, which come to that thread too, hide it themselves).
        if (project && !ended)
            PostMessageA(GetPlayHostWindow(), WM_PLAY_CURSOR, 0, reinterpret_cast<LPARAM>(unit));
        w->wi_WithDevice = 0;
    } else {
        if (unit->pu_UnitFlags & PU_FLAG_REPOSITION)
            waveOutReset(unit->pu_WaveOut);
        w->wi_WithDevice = 0;
        SendOneBuffer(header);
        int32_t done = 0;
        for (auto* h : unit->pu_Headers)
            if (h && win32::IsWaveHeaderDone(*h))
                ++done;
        g_drained.store(1 + done, std::memory_order_relaxed);
    }
    LeavePlaybackBusy();
}

void FreePlaySlotRecords(WAVEHDR* header, WaveInstance* instance) {
    FreeSlotRecords(header, instance);
}

void ReleasePlayUnit(PlayUnit* unit) {
    if (!unit)
        return;
    if (unit->pu_UsesDirectSound) {
        if (unit->pu_DeviceId != -1)
            ReleaseDirectSoundObjects(unit);
        else
            StopVideoClock();
    } else {
        StopVideoClock();
    }
    // The refill thread ends before the records and buffers go; the reset gives every buffer back.
    EndWaveOutRefill(unit);
    if (unit->pu_DeviceId != -1 && unit->pu_WaveOut && !unit->pu_UsesDirectSound) {
        const MMRESULT r = waveOutClose(unit->pu_WaveOut);
        if (r != MMSYSERR_NOERROR) {
            char reason[MAXERRORLENGTH], text[512];
            waveOutGetErrorTextA(r, reason, sizeof reason);
            std::snprintf(text, sizeof text, LoadResString(1575), reason);
            RequesterMessage(text);
            return;
        }
        unit->pu_WaveOut = nullptr;
    }
    for (int i = 0; i < PLAY_UNIT_MAX_SLOTS; ++i) {
        if (unit->pu_Instances[i]) {
            if (unit->pu_Instances[i]->wi_WithDevice)
                unit->pu_Instances[i]->wi_FreeOnDone = 1;
            else
                FreeSlotRecords(unit->pu_Headers[i], unit->pu_Instances[i]);
            unit->pu_Instances[i] = nullptr;
            unit->pu_Headers[i] = nullptr;
        }
        void* p = unit->pu_PlayBuffers[i];
        FreeBuffer(p, unit->pu_PlayBufferBytes);
        unit->pu_PlayBuffers[i] = nullptr;
        p = unit->pu_SpareBuffers[i];
        FreeBuffer(p, unit->pu_SpareBufferBytes);
        unit->pu_SpareBuffers[i] = nullptr;
    }
    FreeBuffer(unit->pu_TrackBuffers[0], unit->pu_TrackBufferBytes);
    FreeBuffer(unit->pu_TrackBuffers[1], unit->pu_TrackBufferBytes);
    FreeBuffer(unit->pu_ExtraBuffer, unit->pu_TrackBufferBytes);
    FreeBuffer(unit->pu_AuxBuffers[0], unit->pu_AuxBufferBytes);
    FreeBuffer(unit->pu_AuxBuffers[1], unit->pu_AuxBufferBytes);
    if (SampleBase && SampleBase->sb_MixBuffer && unit->pu_MixBuffer == SampleBase->sb_MixBuffer) {
        FreeBuffer(SampleBase->sb_MixBuffer, unit->pu_MixBufferBytes);
    }
    unit->pu_MixBuffer = nullptr;
    unit->pu_State = PU_STATE_RELEASED;
}

int32_t ReadPreviewBlock(PlayUnit* unit, char* buffer, int32_t bytes, int32_t spareIndex, bool* ended) {
    const auto stop = [ended] {
        if (ended)
            *ended = true;
        else
            SetPlayStopRequest(1);
    };
    std::memset(buffer, unit->pu_BitsPerSample == 8 ? 0x80 : 0, bytes);
    DWORD got = 0;
    DWORD valid = 0;
    const DWORD want = static_cast<DWORD>(std::max(0, std::min(bytes, unit->pu_PreviewBytesLeft)));
    if (unit->pu_PreviewFileCount == 1) {
        if (!ReadFile(unit->pu_PreviewFiles[0], buffer, want, &got, nullptr) || got < want)
            stop();
        valid = got;
        if (unit->pu_BitsPerSample == 16)
            AttenuatePreview16(reinterpret_cast<int16_t*>(buffer), bytes / 2);
        else
            AttenuatePreview8(reinterpret_cast<uint8_t*>(buffer), bytes);
    } else {
        // Left and right files: read the halves and interleave.
        const DWORD half = std::min<DWORD>(want, static_cast<DWORD>(bytes / 2));
        auto* l = reinterpret_cast<int16_t*>(unit->pu_SpareBuffers[spareIndex]);
        auto* r = reinterpret_cast<int16_t*>(unit->pu_ExtraBuffer ? unit->pu_ExtraBuffer : nullptr);
        DWORD gl = 0, gr = 0;
        if (!r || !ReadFile(unit->pu_PreviewFiles[0], l, half / 2, &gl, nullptr) ||
            !ReadFile(unit->pu_PreviewFiles[1], r, half / 2, &gr, nullptr) || gl < half / 2 || gr < half / 2)
            stop();
        auto* out = reinterpret_cast<int16_t*>(buffer);
        for (DWORD i = 0; i < std::min(gl, gr) / 2; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        AttenuatePreview16(out, bytes / 2);
        valid = 2 * std::min(gl, gr);
        got = half;
    }
    unit->pu_PreviewBytesLeft -= static_cast<int32_t>(got);
    if (unit->pu_PreviewBytesLeft <= 0) {
        unit->pu_PreviewBytesLeft = 0;
        stop();
    }
    return static_cast<int32_t>(valid);
}

void AttenuatePreview16(int16_t* buffer, int32_t count) {
    const int32_t shift = GetVolumeShift();
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<int16_t>(buffer[i] >> shift);
}

void AttenuatePreview8(uint8_t* buffer, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<uint8_t>(128 + (static_cast<int32_t>(buffer[i]) - 128) / 2);
}
