// The program-wide playback state: starting, stopping and toggling playback through play unit 0,
// the current arrangement, the play position and the estimate of what the device has played.
#include "audio/Playback.h"
#include "audio/VideoClock.h"
#include "core/LoggerDeferred.h"

#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportCommands.h"
#include "audio/PlugInSlots.h"

#include "audio/DirectSoundOutput.h"
#include "audio/MidiPlayback.h"
#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/PlaybackCapture.h"
#include "audio/WaveTempoChange.h"
#include "audio/Riffsupp.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreLists.h"
#include "core/Logger.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

PlayUnit PlayUnits[PLAY_UNIT_COUNT];

namespace {

// The playback state words: written on the GUI thread, read by the output's threads as well.
std::atomic<bool> g_playing{false};
std::atomic<bool> g_prefill{false};
std::atomic<int32_t> g_stopRequest{0};
std::atomic<bool> g_busy{false};
// The frame shown last: the feeder, the video clock and the GUI thread's play step all draw.
std::atomic<int32_t> g_lastFrame{-1};

// The play-mode words of the projects that played; a project not found has mode 0.
struct PlayModeEntry {
    const ProjektInfo* project;
    uint32_t mode;
};
PlayModeEntry g_playModes[16];

constexpr int32_t kMaxBufferFrames = 1 << 20;

int32_t CheckedSetting(const char* key, int32_t fallback) {
    const int32_t v = CAppServices::ReadSettingInt("Factors", key, fallback);
    if (v > 0 && v <= kMaxBufferFrames)
        return v;
    char line[160];
    std::snprintf(line, sizeof line, "Playback: setting \"%s\" = %d out of range, %d used\n", key, v,
                  fallback);
    OutputDebugStringA(line);
    return fallback;
}

} // namespace

uint32_t GetPlayModeWord(const ProjektInfo* project) {
    for (const auto& e : g_playModes)
        if (project && e.project == project)
            return e.mode;
    return 0;
}

void SetPlayModeWord(const ProjektInfo* project, uint32_t mode) {
    if (!project)
        return;
    PlayModeEntry* free = nullptr;
    for (auto& e : g_playModes) {
        if (e.project == project) {
            e.mode = mode;
            return;
        }
        if (!free && (!e.project || !IsValidProjekt(e.project)))
            free = &e;
    }
    if (!free)
        free = &g_playModes[0];
    *free = {project, mode};
}

const PlayBufferSettings& ReadPlayBufferSettings() {
    static PlayBufferSettings s;
    s.studioBuffer = CheckedSetting("StudioBuffer", 32768);
    s.testBuffer1 = CheckedSetting("TestBuffer1", 4096);
    s.studioBufferDirectSound = CheckedSetting("StudioBufferDirectSound", 8192);
    s.testBuffer2 = CheckedSetting("TestBuffer2", 4096);
    // waveOut queues four buffers; DirectSound plays one ring buffer.
    s.slotCount = PlayUnits[0].pu_UsesDirectSound ? 1 : 4;
    s.previewBuffer = 8192;
    return s;
}

int32_t GetPlayDevice() {
    // -1 would mean "no output device" to the play unit, so the default is the first device.
    return CAppServices::ReadSettingInt("Special", "PlayDevice", 0);
}

bool IsPlayingFlagSet() {
    return g_playing;
}
bool IsPrefilling() {
    return g_prefill;
}
void SetPrefilling(bool on) {
    g_prefill = on;
}
void SetPlayingFlag(bool on) {
    g_playing = on;
}
bool IsPlaybackBusy() {
    return g_busy;
}

int32_t GetPlayStopRequest() {
    return g_stopRequest;
}
void SetPlayStopRequest(int32_t value) {
    g_stopRequest = value;
}

int32_t GetLastFrameNumber() {
    return g_lastFrame;
}
void SetLastFrameNumber(int32_t frame, int32_t quiet) {
    if (frame < 0 && !quiet)
        OutputDebugStringA("SetLastFrameNumber -1\n");
    g_lastFrame = frame;
}

ProjektInfo* ClearCurrentVIP() {
    ProjektInfo* previous = GetCurrentVIP();
    SetCurrentVIP(nullptr);
    return previous;
}

int32_t GetVIPSampleRate(const ProjektInfo* vip) {
    return vip ? vip->pi_Periods : 1;
}
void SetVIPSampleRate(ProjektInfo* vip, int32_t rate) {
    if (vip)
        vip->pi_Periods = rate;
}
PlayUnit* GetPlayUnitOfProject(const ProjektInfo* vip) {
    return vip ? &PlayUnits[0] : nullptr;
}
double GetPlaySpeedFactor() {
    return 1.0;
}
void* GetTrackBuffer(PlayUnit* unit, int32_t n) {
    return unit && (n == 0 || n == 1) ? unit->pu_TrackBuffers[n] : nullptr;
}

void ClearPositionQueues() {
    if (!SampleBase)
        return;
    std::lock_guard<std::mutex> lock(OutputPositionLock());
    for (TCountedList* q : {&SampleBase->sb_PositionQueue, &SampleBase->sb_MeterQueue})
        while (TListNode* n = ListRemHead(&q->list, &q->count, -1))
            FreeStamp(n);
}

void ReleaseAllPlayUnits() {
    for (auto& u : PlayUnits)
        ReleasePlayUnit(&u);
}

void ReleaseFinishedPlayUnits() {
    if (g_playing)
        return;
    for (auto& u : PlayUnits)
        if (u.pu_State == PU_STATE_STOPPED && u.pu_OutstandingBuffers == 0)
            ReleasePlayUnit(&u);
}

namespace {

// Every master chain starts its run in the mix format with the master block format (the chains
// after the first with the second form of the record): the output stage processes a chain only
// while it plays, and the master tempo over chain 0 answers nothing before.
void StartMasterChains(ProjektInfo* project) {
    if (!project->pi_MasterAudioFXChains)
        return;
    const int32_t width = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    bool first = true;
    for (int32_t i = 0; i < project->pi_MasterAudioFXChainCount; ++i) {
        IAudioEffect* chain = project->pi_MasterAudioFXChains[i];
        if (!chain)
            continue;
        TAudioEffectSettings settings;
        FillMasterEffectFormat(&settings, project);
        if (!first)
            settings.playScheme = 32;
        first = false;
        chain->Lock(0);
        chain->SetProperty(4, width);
        chain->SetProperty(5, width);
        if (!(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING) && chain->GlobalPlayStart(&settings) < 0)
            TraceLog("PrepareEffectsForPlayback: master chain %ld does not start\n", i);
        chain->Unlock(0);
    }
}

// The chains the feeder found not starting during the run: it tries them again with every block
// and logs each one once.
std::mutex g_unstartedLock;
std::vector<const IAudioEffect*> g_unstartedChains;

} // namespace

bool FirstStartFailureOf(const IAudioEffect* chain) {
    std::lock_guard<std::mutex> lock(g_unstartedLock);
    if (std::find(g_unstartedChains.begin(), g_unstartedChains.end(), chain) != g_unstartedChains.end())
        return false;
    try {
        g_unstartedChains.push_back(chain);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

void ForgetUnstartedChains() {
    std::lock_guard<std::mutex> lock(g_unstartedLock);
    g_unstartedChains.clear();
}

void StartChain(IAudioEffect* chain, TAudioEffectSettings* settings, int32_t in, int32_t out, bool quiet) {
    if (chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING)
        return;
    chain->Lock(0);
    if (!(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING)) {
        chain->SetProperty(4, in);
        chain->SetProperty(5, out);
        if (chain->GlobalPlayStart(settings) < 0) {
            if (!quiet)
                TraceLog("PrepareEffectsForPlayback: an object chain does not start\n");
            else if (FirstStartFailureOf(chain))
                TraceLog("The feeder: an object chain added while playing does not start; it is tried "
                         "again with every block\n");
        }
    }
    chain->Unlock(0);
}

// Every object chain starts its run before the first buffer, so that no buffer fill allocates an
// effect's buffers.
void StartObjectChains(ProjektInfo* project) {
    if (project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            StartObjectChainsForPlay(o, project, false);
}

// After the run every chain drops what it kept of the played positions and gives back its
// buffers. Its settings stay: the interface's full reset would put every parameter back to its
// default, so each playback would lose the user's effect settings (the master tempo among them).
void StopChain(IAudioEffect* chain) {
    if (!chain)
        return;
    chain->Lock(0);
    chain->ResetPositions(0);
    chain->GlobalPlayStop();
    chain->Unlock(0);
}

void StopEffectChains(ProjektInfo* project) {
    if (!project)
        return;
    for (int32_t i = 0; project->pi_MasterAudioFXChains && i < project->pi_MasterAudioFXChainCount; ++i)
        StopChain(project->pi_MasterAudioFXChains[i]);
    if (project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            for (int32_t i = 0; i < GetObjectChainCount(o); ++i)
                StopChain(GetObjectChain(o, i));
}

} // namespace

// The object's chains start with the settings the output stage plays them with: the track block
// format; chain 0 in its own input format, driven by its fill; the chains after it processing in
// place in the mix format. A chain already playing is left as it is.
void StartObjectChainsForPlay(PlayListEntry* object, ProjektInfo* project, bool quiet) {
    if (!object || !project)
        return;
    const int32_t mix = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    for (int32_t i = 0; i < GetObjectChainCount(object); ++i) {
        IAudioEffect* chain = GetObjectChain(object, i);
        if (!chain || (chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING))
            continue;
        TAudioEffectSettings settings;
        FillEffectSettingsForPlay(&settings, project);
        if (i == 0) {
            int32_t in = FORMAT_STEREO16, out = FORMAT_STEREO16;
            ObjectTempoFormats(object, &in, &out);
            StartChain(chain, &settings, in, out, quiet);
        } else {
            settings.playScheme = SCHEME_SYNCH;
            settings.scheme = mix;
            StartChain(chain, &settings, mix, mix, quiet);
        }
    }
}

// The plug-in graphs and the master chains start with playback and a mixdown, and stop with them.
bool PrepareEffectsForPlayback(ProjektInfo* project, PlayUnit*, uint32_t mode) {
    StartAM(project);
    if (!project)
        return true;
    ReleaseStretchRings(); // nothing stretched for an earlier run plays in this one
    ForgetUnstartedChains();
    StartMasterChains(project);
    StartObjectChains(project);
    // Playback (not a mixdown) of an arrangement with MIDI objects starts the MIDI clock; the mix
    // moves its window to the play position with the first block. The MIDI engine refuses when
    // the arrangement would play nothing but MIDI on a device that cannot be opened.
    if (mode == 1 && ArrangementHasMidiObjects(project, false) && !IsMidiPlaying() &&
        !StartMidiPlayback(project, 0)) {
        TraceLog("Playback refused: the MIDI device cannot play the arrangement\n");
        StopAM(project);
        StopEffectChains(project);
        return false;
    }
    if (mode == 1 && IsMidiPlaying() && !IsMidiClockRunning() && !StartMidiClock())
        TraceLog("The MIDI clock does not run: MIDI objects stay silent\n");
    return true;
}

void ReleaseEffectsAfterPlayback(ProjektInfo* project, uint32_t) {
    ReleaseStretchRings();
    ForgetUnstartedChains();
    StopAM(project);
    StopEffectChains(project);
    if (IsMidiPlaying())
        StopMidiOutput(project);
    if (auto cb = PlayUnits[0].pu_ReleaseCallback) {
        PlayUnits[0].pu_ReleaseCallback = nullptr;
        cb(project);
    }
}

namespace {

// The capability an effect answers when it keeps a state that a jump of the play position must
// drop.
constexpr uint32_t kResetOnReposition = 512;

// Resets the effect when it asks for it, and so every effect below it.
void ResetForReposition(IAudioEffect* effect) {
    if (!effect)
        return;
    if (effect->TestCapabilities(kResetOnReposition))
        effect->Reset();
    for (int32_t i = 0, n = effect->GetEffectCount(); i < n; ++i)
        ResetForReposition(effect->GetEffectAt(i));
}

void ResetChainsForReposition(IAudioEffect* const* chains, int32_t count) {
    for (int32_t i = 0; chains && i < count; ++i) {
        if (IAudioEffect* chain = chains[i]) {
            chain->Lock(0);
            ResetForReposition(chain);
            chain->Unlock(0);
        }
    }
}

} // namespace

void ResetTrackEffects(SampleInfo* track) {
    if (!track)
        return;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        ResetChainsForReposition(GetObjectChains(o), GetObjectChainCount(o));
}

void ResetAllEffects(PlayUnit* unit) {
    ProjektInfo* project = unit ? unit->pu_Project : nullptr;
    if (!project)
        return;
    ResetChainsForReposition(project->pi_MasterAudioFXChains, project->pi_MasterAudioFXChainCount);
    if (project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        ResetTrackEffects(t);
}

int32_t StartPlayback(ProjektInfo* vip, int32_t prepareOnly, int32_t, int32_t startPosition) {
    if (g_playing)
        return 1;
    NotifyPlayStateListeners(vip, PE_PLAY_ABOUT_TO_START);
    if (!vip)
        return 0;
    ReleaseAllPlayUnits();
    ClearPositionQueues();
    if (SampleBase)
        SetEndOutputSample(-1);
    HWND window = GetMainFrameHwnd();
    if (!window)
        window = GetPlayHostWindow();
    if (!PreparePlayUnit(&PlayUnits[0], vip, GetPlayDevice(), window))
        return 0;
    if (StartCaptureFile(vip, &PlayUnits[0]) < 0) {
        ReleasePlayUnit(&PlayUnits[0]);
        return 0;
    }
    if (!FillPlayUnit(&PlayUnits[0], startPosition))
        return 0;
    if (prepareOnly)
        return prepareOnly;
    // The started event is raised by StartPlayUnit alone, which previews reach too.
    return StartPlayUnit(&PlayUnits[0], 1);
}

int32_t StartPlaybackAt(ProjektInfo* vip, int32_t position) {
    if (g_playing || !vip) {
        StopPlaybackAndSetMarker(vip, 0);
        return 0;
    }
    SetPlayModeWord(vip, GetPlayModeWord(vip) & ~(PLAYMODE_STOP_AT_END | PLAYMODE_RANGE_ONCE));
    if (position >= 0)
        vip->RangeInfo.ri_Left = position;
    return StartPlayback(vip, 0, 0, vip->RangeInfo.ri_Left);
}

int32_t StartRangePlayback(ProjektInfo* vip) {
    if (g_playing || !vip) {
        StopPlayback();
        return 0;
    }
    SetPlayModeWord(vip, (GetPlayModeWord(vip) | PLAYMODE_STOP_AT_END) & ~PLAYMODE_RANGE_ONCE);
    return StartPlayback(vip, 0, 0, 0);
}

int32_t ToggleRangePlayback(ProjektInfo* vip, int32_t setRange) {
    if (g_playing) {
        StopPlayback();
        return 0;
    }
    if (vip && setRange) {
        vip->RangeInfo.ri_Left = 0;
        vip->RangeInfo.ri_Right = vip->pi_Size;
    }
    if (!vip)
        return 0;
    SetPlayModeWord(vip, PLAYMODE_STOP_AT_END);
    SetCurrentVIP(vip);
    return StartPlayback(vip, 0, 0, 0);
}

int32_t TogglePlayback(ProjektInfo* vip, int32_t) {
    if (g_playing || !vip) {
        StopPlayback();
        return 0;
    }
    SetPlayModeWord(vip, GetPlayModeWord(vip) & ~PLAYMODE_RANGE_ONCE);
    return StartPlayback(vip, 0, 0, vip->RangeInfo.ri_Left);
}

void EndPlayback(ProjektInfo* vip) {
    StopPlayUnit(&PlayUnits[0]);
    FlushDeferredLogLines(); // what the last blocks counted
    g_playing = false;
    NotifyPlayStateListeners(vip, PE_PLAY_STOPPED);
}

void StopPlayUnit(PlayUnit* unit) {
    if (!unit)
        return;
    if (g_playing) {
        ClearPositionQueues();
        // The feeder's and the video clock's ticks read the unit's project and state: they have
        // ended (their kills wait for a running tick) before either changes.
        if (unit->pu_UsesDirectSound)
            StopDirectSoundPlayback(unit);
        else
            StopVideoClock();
        if (unit->pu_Project && !IsValidProjekt(unit->pu_Project))
            unit->pu_Project = nullptr;
        g_stopRequest = 1;
        unit->pu_PlayPosition = -1;
        // The refill thread ends first: the records below are this thread's alone.
        if (!unit->pu_UsesDirectSound)
            EndWaveOutRefill(unit);
        // Buffers still with the device are freed when they come back.
        for (int i = 0; i < PLAY_UNIT_MAX_SLOTS; ++i) {
            if (unit->pu_Instances[i]) {
                if (unit->pu_Instances[i]->wi_WithDevice)
                    unit->pu_Instances[i]->wi_FreeOnDone = 1;
                else
                    FreePlaySlotRecords(unit->pu_Headers[i], unit->pu_Instances[i]);
                unit->pu_Instances[i] = nullptr;
                unit->pu_Headers[i] = nullptr;
            }
        }
        if (unit->pu_WaveOut)
            waveOutReset(unit->pu_WaveOut);
        ReleaseEffectsAfterPlayback(unit->pu_Project, 0);
        UpdatePlayCursor(unit);
        if (unit->pu_Project)
            SetPlayModeWord(unit->pu_Project, GetPlayModeWord(unit->pu_Project) & ~PLAYMODE_ACTIVE);
        unit->pu_State = PU_STATE_STOPPED;
        if (unit->pu_IsProjectUnit)
            EndCaptureFile(unit);
    }
    if (unit->pu_PreviewUserPtr) {
        if (unit->pu_Kind == PU_KIND_CD_GRAB && unit->pu_PreviewUserDestroy)
            unit->pu_PreviewUserDestroy(unit->pu_PreviewUserPtr);
        unit->pu_PreviewUserPtr = nullptr;
        unit->pu_PreviewUserDestroy = nullptr;
    }
}

int32_t StopPlaybackNow() {
    if (g_playing) {
        g_busy = true;
        g_stopRequest = 1;
        PlayUnits[0].pu_PlayPosition = -1;
        UpdatePlayCursor(&PlayUnits[0]);
        EndPlayback(GetCurrentVIP());
        g_busy = false;
    }
    return IsPlaying(nullptr, 0) ? 1 : 0;
}

int32_t StopPlaybackAndSetMarkerNow(ProjektInfo* vip, int32_t keepMarker) {
    if (!vip) {
        if (!g_playing)
            return 0;
        vip = PlayUnits[0].pu_Project;
        if (!vip)
            return g_playing;
    }
    const int32_t position = PlayUnits[0].pu_PlayPosition;
    StopPlaybackNow();
    if (!keepMarker && vip->pi_View && position >= 0)
        vip->RangeInfo.ri_Left = SnapPositionToGrid(vip, position, 0.5, 22);
    BroadcastPlayPosition(vip, vip->RangeInfo.ri_Left, 1);
    if (PlayUnits[0].pu_FreezeFlags & 0x10) {
        PlayUnits[0].pu_FreezeFlags &= ~0x10;
        return ShowDirectSoundFreezeWarning();
    }
    return 0;
}

int32_t StopPlaybackAndMoveRange(ProjektInfo* vip) {
    if (!vip) {
        if (!g_playing || !PlayUnits[0].pu_Project)
            return 0;
        vip = PlayUnits[0].pu_Project;
    }
    const int32_t position = PlayUnits[0].pu_PlayPosition;
    StopPlaybackNow();
    if (position < 0)
        BroadcastPlayPosition(vip, vip->RangeInfo.ri_Left, 1);
    else
        vip->RangeInfo.ri_Left = SnapPositionToGrid(vip, position, 0.5, 22);
    return 0;
}

namespace {
std::atomic<bool> gAbortingPlayback{false};
}
bool PlaybackAbortFlag() {
    return gAbortingPlayback.load();
}
void SetPlaybackAbortFlag(bool on) {
    gAbortingPlayback.store(on);
}

int32_t AbortPlaybackNow() {
    if (!g_playing)
        return 0;
    SetPlaybackAbortFlag(true);
    struct Clear {
        ~Clear() { SetPlaybackAbortFlag(false); }
    } clear;
    g_stopRequest = 1;
    PlayUnits[0].pu_PlayPosition = -1;
    StopPlayUnit(&PlayUnits[0]);
    g_playing = false;
    NotifyPlayStateListeners(GetCurrentVIP(), PE_PLAY_STOPPED);
    return 0;
}

void CountWaveDevices() {
    if (!SampleBase)
        return;
    SampleBase->sb_WaveOutDevices = static_cast<int32_t>(waveOutGetNumDevs());
    SampleBase->sb_WaveInDevices = static_cast<int32_t>(waveInGetNumDevs());
}

std::mutex& PlaybackClockLock() {
    static std::mutex lock;
    return lock;
}

// One word that nothing else is published with: relaxed loads and stores suffice.
int64_t GetEndOutputSample() {
    return SampleBase
               ? std::atomic_ref<int64_t>(SampleBase->sb_EndOutputSample).load(std::memory_order_relaxed)
               : -1;
}

void SetEndOutputSample(int64_t frame) {
    if (SampleBase)
        std::atomic_ref<int64_t>(SampleBase->sb_EndOutputSample).store(frame, std::memory_order_relaxed);
}

int64_t GetEstimatedOutputPosition() {
    if (!SampleBase)
        return 0;
    SbGlobals& g = *SampleBase;
    std::lock_guard<std::mutex> clock(PlaybackClockLock());
    const int64_t ms = static_cast<int64_t>(timeGetTime()) + g.sb_PlayedMillis - g.sb_PlayStartTime;
    const int64_t frames = static_cast<int64_t>(g.sb_OutputRate * static_cast<double>(ms) * 0.001);
    if (g.sb_LastEstimate > 0 && g.sb_LastEstimate > frames)
        return g.sb_LastEstimate;
    g.sb_LastEstimate = frames;
    return frames;
}

namespace {

bool HookIsPlaying(ProjektInfo* vip, uint32_t flags) {
    const bool active = g_playing || ((flags & 1) && g_prefill);
    return active && (!vip || vip == GetCurrentVIP());
}
int32_t HookPlayPosition(ProjektInfo* vip) {
    return vip ? PlayUnits[0].pu_PlayPosition : 0;
}
int32_t HookMixPosition(ProjektInfo* vip) {
    return HookIsPlaying(vip, 0) ? NextMixPosition() : -1;
}
void HookAbort() {
    AbortPlaybackNow();
}
void HookStop() {
    StopPlaybackNow();
}
void HookStopAndSetMarker(ProjektInfo* vip, int32_t keep) {
    StopPlaybackAndSetMarkerNow(vip, keep);
}

} // namespace

void RegisterPlaybackHooks() {
    static const TPlaybackHooks hooks{HookIsPlaying,        HookPlayPosition, HookAbort, HookStop,
                                      HookStopAndSetMarker, nullptr,          nullptr,   HookMixPosition};
    SetPlaybackHooks(&hooks);
    // The play position reaches every display through the transport's broadcast.
    RegisterPlayPositionBroadcast();
    RegisterTransportMenus();
    // The project files' tempo changes come with the engine too.
    RegisterWaveTempoHooks();
    // So do the texts, markers and loops of wave files.
    RegisterWaveChunkHooks();
}

namespace {
// The model asks playback through the hooks from the moment the engine is linked in.
const bool g_hooksRegistered = (RegisterPlaybackHooks(), true);
} // namespace
