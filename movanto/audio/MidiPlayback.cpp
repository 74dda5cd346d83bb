#include "audio/MidiPlayback.h"

#include "audio/MidiEngine.h"
#include "audio/MidiProjects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpObjectMix.h"
#include "audio/samples/SampleReadAhead.h"
#include "model/ObjectsOnTracks.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>
#include <mmmidi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

constexpr int32_t kBatch = 1024;
// Jobs a mix that may not wait made, waiting for the feeder to hand them to the engine (whose
// queue takes a lock): four full batches.
constexpr int32_t kOutbox = 4 * kBatch;
constexpr int32_t kMaxTracks = 128;
constexpr uint8_t kMaxNoteCount = 64;
const char kOverloadText[] = "MidiEngine overload !\nToo much MidiJobs.";

// What the playback keeps per track: the notes sounding (note-ons sent minus note-offs), the
// held sustain pedals, and how far events were generated.
struct MidiTrackState {
    const SampleInfo* track = nullptr;
    bool initialised = false;
    bool notesMaySound = false;
    uint16_t marks = 0;          // channels marked for silencing at the next buffer
    uint16_t sustain = 0;        // bit n: channel n
    int32_t generated = -1;
    uint8_t notes[16][128] = {};
    int16_t shifts[16][128] = {}; // ms the quantisation moved each sounding note's note-on
    bool chasePending = false;    // the chased state still has to be sent
};

// The last state of every channel of the output device, collected for the chase. Each value
// keeps the timeline position of the event that set it, so that of overlapping objects the latest
// event wins, whichever object comes first on the track.
struct MidiStatus {
    uint8_t controllers[16][128];
    uint8_t program[16];
    uint8_t pressure[16];
    uint16_t bend[16];
    double controllerAt[16][128];
    double programAt[16];
    double pressureAt[16];
    double bendAt[16];
    void Reset() {
        std::memset(controllers, 0xFF, sizeof(controllers));
        std::memset(program, 0xFF, sizeof(program));
        std::memset(pressure, 0xFF, sizeof(pressure));
        std::memset(bend, 0xFF, sizeof(bend));
        constexpr double kNever = -std::numeric_limits<double>::infinity();
        std::fill_n(&controllerAt[0][0], 16 * 128, kNever);
        std::fill_n(programAt, 16, kNever);
        std::fill_n(pressureAt, 16, kNever);
        std::fill_n(bendAt, 16, kNever);
    }
};

// Takes `v` set at `position` unless a later event set the value already.
template <typename T> void KeepLatest(T& value, double& at, T v, double position) {
    if (position >= at) {
        value = v;
        at = position;
    }
}

std::atomic<bool> gNoDevice{false};
std::atomic<int32_t> gPlayDevice{0};
std::atomic<int32_t> gErrorState{0};
constexpr UINT kNoDeviceId = 3999;

struct Playback {
    std::mutex lock;
    // A device was opened for the playback: changed under the lock, read without it by the mix.
    std::atomic<bool> playing{false};
    bool timer = false;   // the engine's clock runs
    // The window's start on the timeline: changed under the lock, except where the mix moves it
    // back to the range's start at a loop (a store that needs no lock).
    std::atomic<int32_t> playStart{0};
    double midiTime = 0; // ms
    int32_t rate = 48000;
    MidiTrackState tracks[kMaxTracks];
    MidiJob jobs[kBatch];
    int64_t jobMs[kBatch] = {};
    int32_t jobCount = 0;
    bool sortJobs = false; // quantised notes may come out of order
    MidiStatus status{};
    int64_t lastMeterMs = -1000;
    int32_t meterPeak = 0;
    int32_t bufferJobs = 0;     // jobs sent for the buffer being played
    int32_t lastBufferJobs = 0; // jobs the buffer before it sent
    // What a mix that may not wait found the lock held for: the MIDI time of its buffers and a
    // silence of the arrangement at a loop, taken up by the next holder in the mix.
    MidiJob outbox[kOutbox];
    int32_t outboxCount = 0;
    std::atomic<int32_t> pendingFrames{0};
    std::atomic<uint32_t> pendingSilence{0}; // channels to silence
    std::atomic<int32_t> pendingSilenceAt{0};
};

// The MIDI state as the mix takes it: a mix that may not wait only tries (another thread starts,
// stops or silences the playback under the lock), elsewhere it waits.
std::unique_lock<std::mutex> MixLock(Playback& p) {
    if (MixMayNotWait())
        return std::unique_lock<std::mutex>(p.lock, std::try_to_lock);
    return std::unique_lock<std::mutex>(p.lock);
}

Playback& P() {
    static Playback p;
    return p;
}

std::atomic<int32_t> gOverloads{0};
std::atomic<int32_t> gOverloadsShown{0};

// The state of a track; made on its first use (at most kMaxTracks tracks play MIDI).
MidiTrackState* StateOf(Playback& p, const SampleInfo* track) {
    MidiTrackState* free = nullptr;
    for (MidiTrackState& s : p.tracks) {
        if (s.track == track)
            return &s;
        if (!s.track && !free)
            free = &s;
    }
    if (!free)
        return nullptr;
    *free = MidiTrackState{};
    free->track = track;
    free->initialised = true;
    return free;
}

// Hands jobs to the engine; a refused batch is lost and the user hears of it on the GUI thread
// (ShowPendingMidiOverload).
void DeliverJobs(MidiJob* jobs, int32_t count) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!engine || engine->startMidiJob(count, 0, jobs, 0) < 0) {
        gOverloads.fetch_add(1);
        TraceLog("MIDI engine refused %ld jobs\n", count);
    }
}

// The jobs a mix left in the outbox go to the engine first, so they keep their order.
void DeliverOutbox(Playback& p) {
    if (p.outboxCount)
        DeliverJobs(p.outbox, p.outboxCount);
    p.outboxCount = 0;
}

// The batch goes to the engine; from a mix that may not wait it goes to the outbox, which the
// feeder empties after the mix (a full outbox loses the batch, counted as a refused one).
void SendJobs(Playback& p) {
    if (!p.jobCount)
        return;
    if (p.sortJobs)
        for (int32_t i = 1; i < p.jobCount; ++i)
            for (int32_t k = i; k > 0 && p.jobMs[k - 1] > p.jobMs[k]; --k) {
                std::swap(p.jobs[k - 1], p.jobs[k]);
                std::swap(p.jobMs[k - 1], p.jobMs[k]);
            }
    p.bufferJobs += p.jobCount;
    if (MixMayNotWait()) {
        if (p.outboxCount + p.jobCount <= kOutbox) {
            std::copy_n(p.jobs, p.jobCount, p.outbox + p.outboxCount);
            p.outboxCount += p.jobCount;
        } else {
            gOverloads.fetch_add(1);
        }
    } else {
        DeliverOutbox(p);
        DeliverJobs(p.jobs, p.jobCount);
    }
    p.jobCount = 0;
}

void AddJob(Playback& p, int64_t ms, uint16_t track, uint8_t status, uint8_t d1, uint8_t d2) {
    if (ms < 0)
        ms = 0;
    ms = std::min<int64_t>(ms, 65535999);
    p.jobMs[p.jobCount] = ms;
    MidiJob& j = p.jobs[p.jobCount++];
    j = MidiJob{};
    j.seconds = uint16_t(ms / 1000);
    j.milliseconds = uint16_t(ms % 1000);
    j.track = track;
    j.status = status;
    j.data1 = d1;
    j.data2 = d2;
    if (p.jobCount == kBatch)
        SendJobs(p);
}

// Note-offs for every counted note and the sustain pedals released, at `ms`.
void Silence(Playback& p, MidiTrackState& s, int64_t ms, uint16_t channels = 0xFFFF) {
    if (!s.notesMaySound && !s.sustain)
        return;
    for (int ch = 0; ch < 16; ++ch) {
        if (!(channels & (1u << ch)))
            continue;
        for (int note = 0; note < 128; ++note)
            for (; s.notes[ch][note] > 0; --s.notes[ch][note])
                AddJob(p, ms, 0, uint8_t(0x80 | ch), uint8_t(note), 0);
    }
    for (int ch = 0; ch < 16; ++ch)
        if ((channels & s.sustain) & (1u << ch))
            AddJob(p, ms, 0, uint8_t(0xB0 | ch), 64, 0);
    s.sustain &= uint16_t(~channels);
    if (channels == 0xFFFF)
        s.notesMaySound = false;
}

int64_t MsAt(const Playback& p, int32_t position) {
    return std::llround(p.midiTime) + int64_t(std::max(position - p.playStart, 0)) * 1000 / p.rate + 1;
}

// A silence of the arrangement a mix left while another thread held the lock (held by the caller).
void TakePendingSilence(Playback& p) {
    const auto channels = static_cast<uint16_t>(p.pendingSilence.exchange(0, std::memory_order_acquire));
    if (!channels || !p.playing)
        return;
    const int64_t ms = MsAt(p, p.pendingSilenceAt.load(std::memory_order_relaxed));
    for (MidiTrackState& s : p.tracks)
        if (s.track)
            Silence(p, s, ms, channels);
    SendJobs(p);
}

// The first event at or after `seconds`.
int32_t FindMidiEventAfter(const MidiEvent* e, int32_t count, double seconds) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (e[mid].timeSeconds < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

int32_t MidiOverloadCount() {
    return gOverloads.load();
}

void ShowPendingMidiOverload() {
    if (!IsGuiThread())
        return;
    const int32_t now = gOverloads.load();
    if (gOverloadsShown.exchange(now) != now)
        MessageBoxA(nullptr, kOverloadText, nullptr, MB_OK);
}

namespace {

// The GUI thread's step while the MIDI clock runs: a thread timer of the thread that started the
// clock. It runs outside the mix, so the box never stops a buffer half mixed.
constexpr UINT kPlayStepMs = 20;
UINT_PTR gPlayStepTimer = 0;

void CALLBACK MidiPlayStepTimer(HWND, UINT, UINT_PTR, DWORD) {
    MidiPlayStep();
}

void StartMidiPlayStep() {
    if (IsGuiThread())
        gPlayStepTimer = SetTimer(nullptr, gPlayStepTimer, kPlayStepMs, MidiPlayStepTimer);
}

void StopMidiPlayStep() {
    if (gPlayStepTimer && IsGuiThread()) {
        KillTimer(nullptr, gPlayStepTimer);
        gPlayStepTimer = 0;
    }
}

} // namespace

void MidiPlayStep() {
    ShowPendingMidiOverload();
}

int32_t MidiPlayStartPosition() {
    return P().playStart;
}

int64_t MidiTimeMs() {
    return std::llround(P().midiTime);
}

namespace {

// A device that cannot be opened for MIDI alone: the user is told and the playback refused.
bool RefuseForDevice(int32_t device) {
    gErrorState = 100;
    ReportMidiDeviceError(uint32_t(device));
    gErrorState = 1;
    if (const MidiEngineFunctions* engine = GetMidiEngine())
        engine->stopMidi();
    return false;
}

// The window starts at `position` with no track state and no chased values.
// What a mix left for the next holder of the lock, dropped when the playback stops or starts.
void ForgetMixLeftovers(Playback& p) {
    p.outboxCount = 0;
    p.pendingFrames.store(0, std::memory_order_relaxed);
    p.pendingSilence.store(0, std::memory_order_relaxed);
}

void ResetPlayWindow(Playback& p, const ProjektInfo* project, int32_t position) {
    ForgetMixLeftovers(p);
    for (MidiTrackState& s : p.tracks)
        s = MidiTrackState{};
    p.playStart = position;
    p.midiTime = 0;
    p.rate = project->pi_Periods > 0 ? project->pi_Periods : 48000;
    p.status.Reset();
    p.bufferJobs = p.lastBufferJobs = 0;
    p.lastMeterMs = -1000;
    p.meterPeak = 0;
}

// A MIDI project played alone (not through an arrangement) opens the configured device.
bool StartMidiProjectPlayback(ProjektInfo* project, int32_t position, int32_t quiet) {
    const SampleInfo* sample = modelwalk::FirstTrack(project);
    const int32_t device = gPlayDevice;
    if (!sample || !(sample->si_Flags & SI_MIDI) || quiet || device == -2 || midiOutGetNumDevs() == 0)
        return true;
    if (gNoDevice) {
        ShowMessageByID(kNoDeviceId, MB_OK);
        return false;
    }
    const bool opened = device >= 0 && PrepareMidiDevice(project, device, 1, 0);
    Playback& p = P();
    {
        std::lock_guard<std::mutex> g(p.lock);
        ResetPlayWindow(p, project, position);
        p.playing = opened;
    }
    return opened || RefuseForDevice(device);
}

} // namespace

bool StartMidiPlayback(ProjektInfo* arrangement, int32_t position, int32_t quiet) {
    if (!arrangement)
        return false;
    Playback& p = P();
    {
        std::lock_guard<std::mutex> g(p.lock);
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            t->si_MidiBlocked = 0;
        for (MidiTrackState& s : p.tracks)
            s.marks = 0;
        if (p.playing && !quiet)
            return true;
    }
    if (!modelwalk::IsArrangement(arrangement))
        return StartMidiProjectPlayback(arrangement, position, quiet);
    // Every MIDI object starts with its chase to send and its events to be searched.
    bool midi = false, audio = false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        t->si_MidiGenerated = -1;
        midi = midi || t->si_MidiSend;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!MidiEventCount(o->ple_PI)) {
                audio = true;
                continue;
            }
            midi = true;
            if (MidiObjectSettings* set = GetMidiSettings(o, 1))
                set->mos_Flags = uint8_t((set->mos_Flags | MOS_BEFORE_FIRST_EVENT | MOS_SEND_CHASE) & ~MOS_NOTES_SOUNDING);
            o->ple_MidiEventIndex = -1;
        }
    }
    if (quiet || !midi || midiOutGetNumDevs() == 0)
        return true;
    if (gNoDevice && !audio) {
        ShowMessageByID(kNoDeviceId, MB_OK);
        return false;
    }
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.playing = false;
    }
    if (gNoDevice)
        return true;
    // Every track plays on the configured device; the audio plays on when it cannot be opened.
    const int32_t device = gPlayDevice;
    bool ready = false, first = true;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        const bool opened = device >= 0 && PrepareMidiDevice(arrangement, device, first, 0);
        first = false;
        if (!opened && !audio)
            return RefuseForDevice(device);
        t->si_MidiDeviceReady = opened;
        ready = ready || opened;
    }
    if (!ready || !GetMidiEngine()) {
        TraceLog("Midi-Device not available !");
        gErrorState = 21;
        return true;
    }
    std::lock_guard<std::mutex> g(p.lock);
    ResetPlayWindow(p, arrangement, position);
    p.playing = true;
    return true;
}

bool StartMidiClock() {
    const MidiEngineFunctions* engine = GetMidiEngine();
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    p.timer = false;
    if (!engine)
        return false;
    engine->resetMidiSynch();
    const MidiEngineTimer timer{1000, 1000, 1};
    p.timer = engine->startMidiTimer(&timer) == 0;
    if (p.timer)
        StartMidiPlayStep();
    return p.timer;
}

bool IsMidiClockRunning() {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    return p.timer;
}

void DeliverMixedMidiJobs() {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    DeliverOutbox(p);
}

void AdvanceMidiTime(ProjektInfo*, int32_t frames) {
    Playback& p = P();
    p.playStart += frames;
    std::unique_lock<std::mutex> g = MixLock(p);
    if (!g.owns_lock()) {
        p.pendingFrames.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    frames += p.pendingFrames.exchange(0, std::memory_order_relaxed);
    TakePendingSilence(p);
    const double speed = std::fabs(GetPlaySpeedFactor());
    p.midiTime += double(frames) * 1000.0 / p.rate / (speed > 0 ? speed : 1.0);
    p.lastBufferJobs = p.bufferJobs;
    p.bufferJobs = 0;
}

void StopMidiOutput(ProjektInfo* arrangement) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!engine)
        return;
    Playback& p = P();
    std::unique_lock<std::mutex> g(p.lock);
    if (p.playing) {
        // Every sounding note ends a little after now; the flush returns once the engine has
        // delivered every job it holds, these included, so the stop that follows cuts nothing.
        SendJobs(p);
        const int64_t at = MidiEngineNowMs() + 8;
        for (MidiTrackState& s : p.tracks)
            if (s.track && s.initialised)
                Silence(p, s, at);
        SendJobs(p);
        engine->flushAllJobs();
    }
    engine->stopMidi();
    for (MidiTrackState& s : p.tracks)
        s = MidiTrackState{};
    p.playing = false;
    p.timer = false;
    p.bufferJobs = p.lastBufferJobs = 0;
    ForgetMixLeftovers(p);
    g.unlock();
    if (gErrorState != 0)
        gErrorState = 1;
    if (arrangement)
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            t->si_MidiDeviceReady = 0;
    // Batches refused up to the stop, the stop's own note-offs included, are told of now.
    StopMidiPlayStep();
    ShowPendingMidiOverload();
}

void SilenceMidiTrackNow(SampleInfo* track) {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (!p.playing)
        return;
    if (MidiTrackState* s = StateOf(p, track)) {
        Silence(p, *s, std::llround(p.midiTime));
        SendJobs(p);
    }
}

void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, bool markOnly,
                            SampleInfo* skipTrack) {
    SilenceMidiArrangement(arrangement, position, 0xFFFF, markOnly, skipTrack);
}

void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, uint16_t channels, bool markOnly,
                            SampleInfo* skipTrack) {
    if (!arrangement || !channels)
        return;
    Playback& p = P();
    // Without MIDI playing (the mix calls this at every loop of the range) the lock is not taken.
    if (!p.playing.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> g = MixLock(p);
    if (!g.owns_lock()) {
        if (!markOnly && !skipTrack) {
            p.pendingSilenceAt.store(position, std::memory_order_relaxed);
            p.pendingSilence.fetch_or(channels, std::memory_order_release);
        }
        return;
    }
    if (!p.playing)
        return;
    for (MidiTrackState& s : p.tracks) {
        if (!s.track || s.track == skipTrack)
            continue;
        if (markOnly)
            s.marks |= channels;
        else
            Silence(p, s, MsAt(p, position), channels);
    }
    SendJobs(p);
}

bool IsMidiPlaying() {
    return P().playing.load(std::memory_order_acquire);
}

void SetMidiPlayStartPosition(int32_t position) {
    P().playStart.store(position, std::memory_order_release);
}


namespace {

// One piece of an object played in one go: a loop pass, or the whole object.
struct ObjectPass {
    int32_t start;      // timeline position where the piece begins
    double sourceStart; // object time (seconds, event time / speed) at `start`
    double sourceEnd;   // object time where the piece ends
    bool continuation;  // a loop pass after the first
};

int32_t TrackIndexOf(const ProjektInfo* arrangement, const SampleInfo* track) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index)
        if (t == track)
            return index;
    return 0;
}

double SpeedOf(const PlayListEntry* o) {
    return o->ple_MidiSpeed > 0 ? o->ple_MidiSpeed : 1.0;
}

double SongRate(const ProjektInfo* song, const Playback& p) {
    return song && song->pi_Periods > 0 ? song->pi_Periods : p.rate;
}

bool IsChannelMessage(uint8_t status) {
    return status >= 0x80 && status < 0xF0;
}

uint8_t TargetChannel(const SampleInfo* track, const MidiObjectSettings* set, uint8_t ch) {
    if (track->si_MidiChannel < 16)
        return track->si_MidiChannel;
    if (set->mos_Flags & MOS_UNMAPPED)
        return ch;
    return set->mos_Channel[ch] & 0x0F;
}

bool Plays(const MidiObjectSettings* set, uint8_t ch) {
    return (set->mos_Flags & MOS_UNMAPPED) || (set->mos_ChannelMask & (1u << ch));
}

void Sustain(MidiTrackState& s, uint8_t channel, uint8_t value) {
    if (value >= 64)
        s.sustain |= uint16_t(1u << channel);
    else
        s.sustain &= uint16_t(~(1u << channel));
}

// The controllers, programs, channel pressures and pitch bends of `object`'s events that lie
// before `position` (timeline), mapped to their target channels; of the values collected since
// the last reset, the one of the latest event wins.
void CollectMidiObjectState(Playback& p, const SampleInfo* track, PlayListEntry* object, int32_t position) {
    ProjektInfo* song = object->ple_PI;
    const int32_t count = MidiEventCount(song);
    MidiObjectSettings* set = GetMidiSettings(object, 0);
    if (!count || !set)
        return;
    const MidiEvent* e = static_cast<const MidiEvent*>(song->pi_MidiArray);
    const double rate = SongRate(song, p), speed = SpeedOf(object);
    const double sourceStart = object->ple_StartSample / rate;
    const double sourceEnd = object->ple_EndSample > object->ple_StartSample ? object->ple_EndSample / rate : 1e30;
    for (int32_t i = 0; i < count; ++i) {
        const MidiEvent& ev = e[i];
        const double t = ev.timeSeconds / speed;
        if (t >= sourceEnd)
            break;
        const double pos = object->ple_StartZeit + (t - sourceStart) * p.rate;
        if (pos >= position)
            break;
        if (t < sourceStart || !IsChannelMessage(ev.status) || !Plays(set, ev.status & 0x0F))
            continue;
        const uint8_t ch = TargetChannel(track, set, ev.status & 0x0F);
        MidiStatus& st = p.status;
        const uint8_t d1 = ev.data1 & 0x7F, d2 = ev.data2 & 0x7F;
        switch (ev.status & 0xF0) {
        case 0xB0: KeepLatest(st.controllers[ch][d1], st.controllerAt[ch][d1], d2, pos); break;
        case 0xC0: KeepLatest(st.program[ch], st.programAt[ch], d1, pos); break;
        case 0xD0: KeepLatest(st.pressure[ch], st.pressureAt[ch], d1, pos); break;
        case 0xE0: KeepLatest(st.bend[ch], st.bendAt[ch], uint16_t(d1 | d2 << 7), pos); break;
        default: break;
        }
    }
}

// A fresh chase of the track: the state of its MIDI objects before `position`.
void PrepareMidiTrackState(Playback& p, MidiTrackState& s, const SampleInfo* track, int32_t position) {
    s.chasePending = true;
    p.status.Reset();
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit < position && MidiEventCount(o->ple_PI))
            CollectMidiObjectState(p, track, o, position);
}

void SendChasedControllers(Playback& p, MidiTrackState& s, int64_t ms, uint8_t from, uint8_t to, bool mapped) {
    MidiStatus& st = p.status;
    if (st.bend[from] != 0xFFFF) {
        AddJob(p, ms, 0, uint8_t(0xE0 | to), uint8_t(st.bend[from] & 0x7F), uint8_t(st.bend[from] >> 7));
        st.bend[from] = 0xFFFF;
    }
    if (st.pressure[from] != 0xFF) {
        AddJob(p, ms, 0, uint8_t(0xD0 | to), st.pressure[from], 0);
        st.pressure[from] = 0xFF;
    }
    for (int cc = 1; cc < 128; ++cc) {
        if (cc == 32 || (mapped && (cc == 6 || cc == 38 || (cc >= 98 && cc <= 101))))
            continue;
        uint8_t& v = st.controllers[from][cc];
        if (v == 0xFF)
            continue;
        AddJob(p, ms, 0, uint8_t(0xB0 | to), uint8_t(cc), v);
        if (cc == 64)
            Sustain(s, to, v);
        v = 0xFF;
    }
}

// The chased state sent at the current MIDI time, through the object's channel settings and
// the track's overrides.
void SendChase(Playback& p, MidiTrackState& s, const SampleInfo* track, MidiObjectSettings* set) {
    const int64_t ms = std::llround(p.midiTime);
    MidiStatus& st = p.status;
    const bool noChased = set->mos_Flags & MOS_NO_CHASED_VALUES;
    if (set->mos_Flags & MOS_UNMAPPED) {
        for (uint8_t ch = 0; ch < 16; ++ch) {
            const uint8_t to = track->si_MidiChannel < 16 ? track->si_MidiChannel : ch;
            if (st.program[ch] != 0xFF) {
                for (const uint8_t cc : {uint8_t(0), uint8_t(32)})
                    if (st.controllers[ch][cc] != 0xFF) {
                        AddJob(p, ms, 0, uint8_t(0xB0 | to), cc, st.controllers[ch][cc]);
                        st.controllers[ch][cc] = 0xFF;
                    }
                AddJob(p, ms, 0, uint8_t(0xC0 | to), st.program[ch], 0);
                st.program[ch] = 0xFF;
            }
            SendChasedControllers(p, s, ms, ch, to, false);
        }
    } else {
        uint16_t done = 0;
        const bool trackOverride = track->si_MidiChannel < 16 && track->si_MidiProgram >= 0 && s.chasePending;
        const bool trackBank = trackOverride && (track->si_MidiBankMsb >= 0 || track->si_MidiBankLsb >= 0);
        for (uint8_t ch = 0; ch < 16; ++ch) {
            if (!(set->mos_ChannelMask & (1u << ch)))
                continue;
            const uint8_t to = TargetChannel(track, set, ch);
            if (done & (1u << to))
                continue;
            done |= uint16_t(1u << to);
            int program = -1;
            if (trackOverride)
                program = track->si_MidiProgram & 0x7F;
            else if (set->mos_Program[ch] != MOS_NONE)
                program = set->mos_Program[ch] & 0x7F;
            else if (!noChased && st.program[to] != 0xFF) {
                program = st.program[to];
                st.program[to] = 0xFF;
            }
            if (program >= 0) {
                const int16_t overrides[2] = {track->si_MidiBankMsb, track->si_MidiBankLsb};
                for (int b = 0; b < 2; ++b) {
                    const uint8_t cc = b ? 32 : 0;
                    int value = -1;
                    if (trackBank)
                        value = overrides[b] >= 0 ? overrides[b] & 0x7F : -1;
                    else if (set->mos_Bank[ch][b] != MOS_NONE)
                        value = set->mos_Bank[ch][b] & 0x7F;
                    else if (!noChased && !trackOverride && st.controllers[to][cc] != 0xFF) {
                        value = st.controllers[to][cc];
                        st.controllers[to][cc] = 0xFF;
                    }
                    if (value >= 0)
                        AddJob(p, ms, 0, uint8_t(0xB0 | to), cc, uint8_t(value));
                }
                AddJob(p, ms, 0, uint8_t(0xC0 | to), uint8_t(program), 0);
            }
            if (set->mos_Volume[ch] != MOS_NONE)
                AddJob(p, ms, 0, uint8_t(0xB0 | to), 7, set->mos_Volume[ch] & 0x7F);
            if (!noChased && s.chasePending)
                SendChasedControllers(p, s, ms, to, to, true);
        }
    }
    set->mos_Flags &= uint8_t(~(MOS_NO_CHASED_VALUES | MOS_SEND_CHASE));
    s.chasePending = false;
}

} // namespace

double QuantiseGridMs(const ProjektInfo* arrangement, const ProjektInfo* output, uint8_t notesPerBar) {
    const ProjektInfo* tempoOf = output && modelwalk::IsArrangement(output) ? output : arrangement;
    const double bpm = tempoOf->pi_BPM > 0 ? tempoOf->pi_BPM : 120.0;
    const int32_t beats = tempoOf->pi_BarMeasures[0] < 1 ? 4 : tempoOf->pi_BarMeasures[0];
    return beats * 60000.0 / (bpm * notesPerBar);
}

namespace {

void GenerateMidiJobs(Playback& p, MidiTrackState& s, SampleInfo* track, ProjektInfo* arrangement,
                      ProjektInfo* output, PlayListEntry* object, MidiObjectSettings* set,
                      const ObjectPass& pass, int32_t start, int32_t end, int32_t objectEnd) {
    ProjektInfo* song = object->ple_PI;
    const int32_t count = MidiEventCount(song);
    if (track->si_MidiBlocked || !count)
        return;
    if (set->mos_Flags & MOS_SEND_CHASE)
        SendChase(p, s, track, set);
    if (set->mos_PendingSilence) {
        Silence(p, s, MsAt(p, start), set->mos_PendingSilence);
        set->mos_PendingSilence = 0;
    }
    if (IsObjectSilenced(object))
        return;
    const MidiEvent* e = static_cast<const MidiEvent*>(song->pi_MidiArray);
    const double speed = SpeedOf(object);
    const double playSpeed = std::fabs(GetPlaySpeedFactor()) > 0 ? std::fabs(GetPlaySpeedFactor()) : 1.0;
    const bool unmapped = set->mos_Flags & MOS_UNMAPPED;
    const bool quantise = !unmapped && set->mos_Quantise > 0;
    const double grid = quantise ? QuantiseGridMs(arrangement, output, set->mos_Quantise) : 0;

    bool beforeFirst = set->mos_Flags & MOS_BEFORE_FIRST_EVENT;
    double from = start;
    if (beforeFirst)
        from -= 2.5;
    else if (start - pass.start >= 0 && start - pass.start <= 2 && !pass.continuation) {
        from -= 1.1;
        beforeFirst = true;
    }

    // The buffer after the last goes on at the event index saved with the object, when the event
    // before it lies before the window: the events are in time order, so every earlier one would
    // be skipped too. Otherwise (a start, a jump back, a loop pass) the object's part of the
    // project is searched from its beginning.
    int32_t i = object->ple_MidiEventIndex;
    const auto before = [&](int32_t k) {
        return pass.start + (e[k].timeSeconds / speed - pass.sourceStart) * p.rate < from;
    };
    if (i <= 0 || i >= count || !before(i - 1))
        i = FindMidiEventAfter(e, count, pass.sourceStart * speed - 0.002);

    const uint16_t trackVolume = uint16_t(track->si_MidiVolume);
    int32_t meterChannel = -1;
    for (; i < count; ++i) {
        const MidiEvent& ev = e[i];
        const double t = ev.timeSeconds / speed;
        const double pos = pass.start + (t - pass.sourceStart) * p.rate;
        if (t >= pass.sourceEnd || pos >= end || pos >= objectEnd)
            break;
        if (pos < from || t < pass.sourceStart || ev.status == 0 || ev.status == 0xFF)
            continue;
        uint8_t status = ev.status, d1 = ev.data1, d2 = ev.data2;
        double ms = p.midiTime + (pos - start) * 1000.0 / p.rate / playSpeed;
        if (IsChannelMessage(status)) {
            const uint8_t ch = status & 0x0F;
            if (!Plays(set, ch))
                continue;
            const uint8_t to = TargetChannel(track, set, ch);
            const uint8_t kind = status & 0xF0;
            status = uint8_t(kind | to);
            if (kind == 0x90 && d2 > 0) {
                if (t > pass.sourceEnd - 0.001)
                    continue;
                double v = d2;
                if (!unmapped && object->ple_MidiVolume != 0xFFFF)
                    v = v * object->ple_MidiVolume / 65535.0;
                if (track->si_MidiVolume != 0x7FFF)
                    v = v * (int32_t(int16_t(trackVolume)) + 32768) / 65535.0;
                const int32_t fadeIn = object->ple_TempStartOffset, fadeOut = object->ple_TempEndOffset;
                if (fadeIn > 0 && pos - object->ple_StartZeit < fadeIn)
                    v = v * (pos - object->ple_StartZeit) / fadeIn;
                if (fadeOut > 0 && objectEnd - pos < fadeOut)
                    v = v * (objectEnd - pos) / fadeOut;
                d2 = uint8_t(std::clamp(int32_t(v + 0.499), 1, 127));
                d1 = uint8_t(std::clamp(int32_t(d1) + set->mos_Transpose[ch], 0, 127));
                uint8_t& n = s.notes[to][d1];
                if (n < kMaxNoteCount)
                    ++n;
                s.notesMaySound = true;
                set->mos_Flags |= MOS_NOTES_SOUNDING;
                p.meterPeak = std::max(p.meterPeak, int32_t(d2));
                if (quantise) {
                    const double at = (set->mos_Flags & MOS_QUANTISE_FROM_OBJECT)
                                          ? (pos - object->ple_StartZeit) * 1000.0 / p.rate
                                          : pos * 1000.0 / p.rate;
                    const double shift = std::floor(at / grid + 0.5) * grid - at;
                    s.shifts[to][d1] = int16_t(std::clamp(std::llround(shift), -32768LL, 32767LL));
                    ms += s.shifts[to][d1];
                    p.sortJobs = true;
                }
            } else if (kind == 0x80 || kind == 0x90) {
                if (beforeFirst && pos < start)
                    continue;
                d1 = uint8_t(std::clamp(int32_t(d1) + set->mos_Transpose[ch], 0, 127));
                uint8_t& n = s.notes[to][d1];
                if (n)
                    --n;
                if (quantise)
                    ms += s.shifts[to][d1];
            } else if (kind == 0xB0) {
                if (!unmapped && (set->mos_Flags & MOS_DROP_CONTROLLERS))
                    continue;
                if ((d1 == 0 || d1 == 32) &&
                    (track->si_MidiBankMsb >= 0 || track->si_MidiBankLsb >= 0 ||
                     (!unmapped && (set->mos_Bank[ch][0] != MOS_NONE || set->mos_Bank[ch][1] != MOS_NONE))))
                    continue;
                if (d1 == 64)
                    Sustain(s, to, d2);
            } else if (kind == 0xC0) {
                if (track->si_MidiProgram >= 0 || (!unmapped && set->mos_Program[ch] != MOS_NONE))
                    continue;
            }
        }
        AddJob(p, std::llround(ms), ev.track, status, d1, d2);
        // The mixer's meters show the loudest note of every 100 ms, where it sounds.
        if (output && ms - p.lastMeterMs >= 100) {
            if (meterChannel < 0)
                meterChannel = TrackIndexOf(arrangement, track);
            if (p.meterPeak > 0 && !IsExportModeActive())
                AddMeterStampAt(std::max(int32_t(pos - start), 0), meterChannel, p.meterPeak * 256, p.meterPeak * 256);
            p.lastMeterMs = int64_t(ms);
            p.meterPeak = 0;
        }
    }
    object->ple_MidiEventIndex = i < count ? i : -1;
    SendJobs(p);
    p.sortJobs = false;
    set->mos_Flags &= uint8_t(~MOS_BEFORE_FIRST_EVENT);
}

} // namespace

int32_t PlayMidiObject(ProjektInfo* arrangement, ProjektInfo* output, PlayListEntry* object,
                       SampleInfo* track, int32_t length, uint32_t) {
    if (!arrangement)
        return 0;
    if (PlaybackAbortFlag()) {
        TraceLog("No MidiOutput (AbortPlayback)!!!\n");
        return 0;
    }
    if (!object || !track || length <= 0)
        return 0;
    if ((arrangement->pi_PlayObjectFlags & PI_PLAY_NAMED_OBJECTS) && object != arrangement->pi_PlayObjects[0] &&
        object != arrangement->pi_PlayObjects[1])
        return 0;
    ProjektInfo* song = object->ple_PI;
    if (!MidiEventCount(song))
        return 0;
    Playback& p = P();
    // Held by another thread, the object's events of this buffer are left out.
    std::unique_lock<std::mutex> g = MixLock(p);
    if (!g.owns_lock() || !p.playing)
        return 0;
    TakePendingSilence(p);
    MidiObjectSettings* set = GetMidiSettings(object, 0);
    if (!set) // made at the start of playback; an object added since gets its settings now
        set = GetMidiSettings(object, 1);
    MidiTrackState* s = set ? StateOf(p, track) : nullptr;
    if (!s)
        return 0;
    const int32_t start = p.playStart;
    const int32_t end = start + length;
    const bool firstBuffer = s->generated < 0;
    if (firstBuffer) {
        PrepareMidiTrackState(p, *s, track, start);
        s->generated = start;
    }
    if (s->marks) {
        Silence(p, *s, std::llround(p.midiTime), s->marks);
        s->marks = 0;
    }

    // The object ends at its own end or where the next object on the track starts.
    int32_t objectEnd = object->ple_EndZeit;
    if (const PlayListEntry* next = modelwalk::NextObject(object))
        if (next->ple_StartZeit > object->ple_StartZeit && !(next->ple_Flags & PLE_MAY_OVERLAP))
            objectEnd = std::min(objectEnd, next->ple_StartZeit);
    if (output && output->pi_Size > 0)
        objectEnd = std::min(objectEnd, output->pi_Size - 1);
    if (objectEnd <= start || object->ple_StartZeit >= end) {
        if ((set->mos_Flags & MOS_NOTES_SOUNDING) || s->sustain) {
            Silence(p, *s, std::llround(p.midiTime));
            SendJobs(p);
            set->mos_Flags &= uint8_t(~MOS_NOTES_SOUNDING);
        }
        s->generated = track->si_MidiGenerated = start;
        return length;
    }
    if (firstBuffer && object->ple_StartZeit > start - length) {
        p.status.Reset();
        CollectMidiObjectState(p, track, object, start);
        set->mos_Flags |= MOS_BEFORE_FIRST_EVENT | MOS_SEND_CHASE;
    } else if (!firstBuffer && start < s->generated) {
        PrepareMidiTrackState(p, *s, track, start);
        set->mos_Flags |= MOS_BEFORE_FIRST_EVENT | MOS_SEND_CHASE;
        object->ple_MidiEventIndex = -1;
    }

    const double rate = SongRate(song, p);
    const double sourceStart = object->ple_StartSample / rate;
    const double sourceEnd = object->ple_EndSample > object->ple_StartSample ? object->ple_EndSample / rate : 1e30;
    const bool looped = (object->ple_Flags & PLE_LOOP_SET_UP) && object->ple_LoopEnd > object->ple_LoopStart &&
                        (object->ple_LoopEnd - object->ple_LoopStart) / rate * p.rate >= 1.0 &&
                        object->ple_LoopEnd / rate > sourceStart;
    if (!looped) {
        GenerateMidiJobs(p, *s, track, arrangement, output, object, set, {object->ple_StartZeit, sourceStart, sourceEnd, false},
                         start, end, objectEnd);
    } else {
        // Pass by pass: the source from its start to the loop end, then the loop again and again;
        // the track falls silent where a pass reaches the loop end.
        const double loopStart = object->ple_LoopStart / rate, loopEnd = object->ple_LoopEnd / rate;
        ObjectPass pass{object->ple_StartZeit, sourceStart, loopEnd, false};
        while (pass.start < objectEnd && pass.start < end) {
            const double passEnd = pass.start + (pass.sourceEnd - pass.sourceStart) * p.rate;
            if (passEnd > start)
                GenerateMidiJobs(p, *s, track, arrangement, output, object, set, pass, start, end, objectEnd);
            if (passEnd >= start && passEnd < end && passEnd < objectEnd) {
                Silence(p, *s, MsAt(p, int32_t(std::llround(passEnd))));
                SendJobs(p);
            }
            object->ple_MidiEventIndex = -1;
            pass = {int32_t(std::llround(passEnd)), loopStart, loopEnd, true};
        }
    }
    // The object ends inside this buffer: its notes end with it.
    if (objectEnd >= start && objectEnd < end) {
        Silence(p, *s, MsAt(p, objectEnd));
        set->mos_Flags &= uint8_t(~MOS_NOTES_SOUNDING);
    }
    SendJobs(p);
    set->mos_Flags &= uint8_t(~MOS_BEFORE_FIRST_EVENT);
    s->generated = track->si_MidiGenerated = start;
    return length;
}

int32_t PrepareMidiDevice(ProjektInfo* arrangement, int32_t device, int32_t first, int32_t mode) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (first || mode) {
        Playback& p = P();
        std::lock_guard<std::mutex> g(p.lock);
        if (arrangement)
            p.playStart = GetCursorPosition(arrangement);
        if (mode != 2)
            p.midiTime = 0;
        if (mode)
            return 1;
    }
    if (!engine)
        return 0;
    // The first use in a program run opens and runs the engine once.
    static std::once_flag warmed;
    std::call_once(warmed, [&] {
        engine->initMidiDevice(device, 0);
        engine->resetMidiSynch();
        const MidiEngineTimer timer{1000, 1000, 1};
        engine->startMidiTimer(&timer);
        engine->stopMidi();
    });
    return engine->initMidiDevice(device, 0) == 0 ? 1 : 0;
}

void PreviewMidiProject(ProjektInfo* project, int32_t position, int32_t device) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (device == -1)
        device = gPlayDevice; // the configured device; none configured (-2) plays nothing
    if (!engine || device < 0 || UINT(device) >= midiOutGetNumDevs())
        return;
    StopMidiOutput(project);
    if (engine->initMidiDevice(device, 0) != 0)
        return;
    const int32_t count = MidiEventCount(project);
    const MidiEvent* e = count ? static_cast<const MidiEvent*>(project->pi_MidiArray) : nullptr;
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    const double rate = SongRate(project, p);
    const double from = position > 0 ? position / rate : 0.0;
    int32_t i = 0;
    if (position > 0 && e) {
        // The controllers and programs before the position, sent first.
        p.status.Reset();
        for (; i < count && e[i].timeSeconds < from; ++i) {
            const uint8_t kind = e[i].status & 0xF0, ch = e[i].status & 0x0F;
            if (kind == 0xB0)
                p.status.controllers[ch][e[i].data1 & 0x7F] = e[i].data2 & 0x7F;
            else if (kind == 0xC0)
                p.status.program[ch] = e[i].data1 & 0x7F;
        }
        for (uint8_t ch = 0; ch < 16; ++ch) {
            for (uint8_t cc = 0; cc < 128; ++cc)
                if (p.status.controllers[ch][cc] != 0xFF)
                    AddJob(p, 0, 0, uint8_t(0xB0 | ch), cc, p.status.controllers[ch][cc]);
            if (p.status.program[ch] != 0xFF)
                AddJob(p, 0, 0, uint8_t(0xC0 | ch), p.status.program[ch], 0);
        }
        p.status.Reset();
    }
    for (; e && i < count; ++i)
        if (e[i].status != 0 && e[i].status != 0xFF)
            AddJob(p, std::llround((e[i].timeSeconds - from) * 1000.0), e[i].track, e[i].status, e[i].data1, e[i].data2);
    SendJobs(p);
    p.playing = true;
    const MidiEngineTimer timer{1000, 1000, 1};
    engine->startMidiTimer(&timer);
}

namespace {

// Workstations that open the MIDI devices themselves; with more than one of their windows open
// the engine shares the devices.
const char* const kWorkstations[] = {"Ardour", "Rosegarden"};
constexpr UINT kDeviceErrorId = 3997;

std::atomic<int32_t> gOutputDevices{0};
BOOL CALLBACK CountWorkstationWindow(HWND window, LPARAM param) {
    char title[256] = "";
    if (GetWindowTextA(window, title, sizeof title) > 0)
        for (const char* name : kWorkstations)
            if (strncasecmp(title, name, std::strlen(name)) == 0) {
                ++*reinterpret_cast<int32_t*>(param);
                break;
            }
    return TRUE;
}

} // namespace

int32_t CountAudioWorkstationWindows() {
    int32_t count = 0;
    EnumWindows(CountWorkstationWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

int32_t InitMidiAtStartup() {
    const int32_t instances = CountAudioWorkstationWindows();
    TraceLog("%ld %s Instances currently running !\n", instances,
             static_cast<const char*>(GetProductNameString()));
    if (const MidiEngineFunctions* engine = GetMidiEngine())
        engine->InitMidiEngine(instances > 1 ? 1 : 0);
    const UINT outputs = midiOutGetNumDevs();
    gOutputDevices = int32_t(outputs);
    gNoDevice = outputs == 0 && midiInGetNumDevs() == 0;
    return 1;
}

int32_t MidiOutputDeviceCount() {
    return gOutputDevices;
}

bool IsMidiDeviceMissing() {
    return gNoDevice;
}

void SetMidiPlayDevice(int32_t device) {
    gPlayDevice = device;
}

int32_t GetMidiPlayDevice() {
    return gPlayDevice;
}

int32_t MidiErrorState() {
    return gErrorState;
}

void ReportMidiDeviceError(uint32_t device) {
    char name[MAXPNAMELEN + 1] = "";
    if (device & 0x80000000u) {
        MIDIINCAPSA caps{};
        if (midiInGetDevCapsA(device & 0x7FFFFFFFu, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return;
        std::memcpy(name, caps.szPname, sizeof caps.szPname);
    } else {
        MIDIOUTCAPSA caps{};
        if (midiOutGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return;
        std::memcpy(name, caps.szPname, sizeof caps.szPname);
    }
    // The resource text holds one %s for the name; any other conversion is not trusted.
    const std::string format = LoadResString(kDeviceErrorId);
    std::string text;
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        text = format.substr(0, at) + name + format.substr(at + 2);
    else
        text = format + " " + name;
    RequesterMessage(text.c_str());
}

void MarkMidiChannels(SampleInfo* track, int32_t channel) {
    if (!track || channel < -1 || channel > 15)
        return;
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    for (MidiTrackState& st : p.tracks)
        if (st.track == track && st.initialised)
            st.marks |= channel < 0 ? uint16_t(0xFFFF) : uint16_t(1u << channel);
}

bool ArrangementHasMidiObjects(const ProjektInfo* arrangement, bool inRange) {
    if (!arrangement || !modelwalk::IsArrangement(arrangement))
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!MidiEventCount(o->ple_PI))
                continue;
            if (!inRange ||
                (o->ple_StartZeit < arrangement->pi_LoopEnd && o->ple_EndZeit > arrangement->pi_LoopStart))
                return true;
        }
    return false;
}
