#include "audio/MidiPlayback.h"

#include "audio/MidiEngine.h"
#include "audio/MidiProjects.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int32_t kBatch = 1024;
constexpr int32_t kMaxTracks = 128;
constexpr uint8_t kMaxNoteCount = 64;
const char kOverloadText[] = "MidiEngine overload !\nToo much MidiJobs.";

// What the playback keeps per track: the notes sounding (note-ons sent minus note-offs), the
// held sustain pedals, and how far events were generated.
struct MidiTrackState {
    const SampleInfo* track = nullptr;
    bool initialised = false;
    bool notesMaySound = false;
    bool silencePending = false; // marked by SilenceMidiArrangement
    uint16_t sustain = 0;        // bit n: channel n
    int32_t generated = -1;
    uint8_t notes[16][128] = {};
};

struct Playback {
    std::mutex lock;
    bool playing = false;
    int32_t playStart = 0;
    int64_t midiTime = 0;
    int32_t rate = 48000;
    MidiTrackState tracks[kMaxTracks];
    MidiJob jobs[kBatch];
    int32_t jobCount = 0;
};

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

void SendJobs(Playback& p) {
    if (!p.jobCount)
        return;
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!engine || engine->startMidiJob(p.jobCount, 0, p.jobs, 0) < 0) {
        // The batch is lost; the user hears of it on the GUI thread (ShowPendingMidiOverload).
        gOverloads.fetch_add(1);
        TraceLog("MIDI engine refused %ld jobs\n", p.jobCount);
    }
    p.jobCount = 0;
}

void AddJob(Playback& p, int64_t ms, uint16_t track, uint8_t status, uint8_t d1, uint8_t d2) {
    if (ms < 0)
        ms = 0;
    ms = std::min<int64_t>(ms, 65535999);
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
void Silence(Playback& p, MidiTrackState& s, int64_t ms) {
    if (!s.notesMaySound && !s.sustain)
        return;
    for (int ch = 0; ch < 16; ++ch)
        for (int note = 0; note < 128; ++note)
            for (; s.notes[ch][note] > 0; --s.notes[ch][note])
                AddJob(p, ms, 0, uint8_t(0x80 | ch), uint8_t(note), 0);
    for (int ch = 0; ch < 16; ++ch)
        if (s.sustain & (1u << ch))
            AddJob(p, ms, 0, uint8_t(0xB0 | ch), 64, 0);
    s.sustain = 0;
    s.notesMaySound = false;
}

int64_t MsAt(const Playback& p, int32_t position) {
    return p.midiTime + int64_t(std::max(position - p.playStart, 0)) * 1000 / p.rate + 1;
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

int32_t MidiPlayStartPosition() {
    return P().playStart;
}

int64_t MidiTimeMs() {
    return P().midiTime;
}

bool StartMidiPlayback(ProjektInfo* arrangement, int32_t position) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!arrangement || !engine)
        return false;
    if (engine->initMidiDevice(0, 0) != 0) {
        TraceLog("Midi-Device not available !");
        return false;
    }
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    for (MidiTrackState& s : p.tracks)
        s = MidiTrackState{};
    p.playStart = position;
    p.midiTime = 0;
    p.rate = arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 48000;
    engine->resetMidiSynch();
    const MidiEngineTimer timer{1000, 1000, 1};
    p.playing = engine->startMidiTimer(&timer) == 0;
    return p.playing;
}

void AdvanceMidiTime(ProjektInfo*, int32_t frames) {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    p.playStart += frames;
    p.midiTime += int64_t(frames) * 1000 / p.rate;
}

void StopMidiOutput(ProjektInfo*) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!engine)
        return;
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.playing) {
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
}

void SilenceMidiTrackNow(SampleInfo* track) {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (!p.playing)
        return;
    if (MidiTrackState* s = StateOf(p, track)) {
        Silence(p, *s, p.midiTime);
        SendJobs(p);
    }
}

void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, bool markOnly,
                            SampleInfo* skipTrack) {
    if (!arrangement)
        return;
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (!p.playing)
        return;
    for (MidiTrackState& s : p.tracks) {
        if (!s.track || s.track == skipTrack)
            continue;
        if (markOnly)
            s.silencePending = true;
        else
            Silence(p, s, MsAt(p, position));
    }
    SendJobs(p);
}

bool IsMidiPlaying() {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    return p.playing;
}

void SetMidiPlayStartPosition(int32_t position) {
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    p.playStart = position;
}

int32_t PlayMidiObject(ProjektInfo* arrangement, ProjektInfo* output, PlayListEntry* object,
                       SampleInfo* track, int32_t length, uint32_t) {
    if (!arrangement || !object || !track || length <= 0)
        return 0;
    ProjektInfo* song = object->ple_PI;
    const int32_t count = MidiEventCount(song);
    if (!count)
        return 0;
    Playback& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (!p.playing)
        return 0;
    MidiTrackState* s = StateOf(p, track);
    if (!s)
        return 0;
    const int32_t start = p.playStart;
    const int32_t end = start + length;
    s->generated = start;
    if (s->silencePending) {
        s->silencePending = false;
        Silence(p, *s, p.midiTime);
    }

    // The object ends at its own end or where the next object on the track starts.
    int32_t objectEnd = object->ple_EndZeit;
    if (const PlayListEntry* next = modelwalk::NextObject(object))
        if (next->ple_StartZeit > object->ple_StartZeit)
            objectEnd = std::min(objectEnd, next->ple_StartZeit);
    if (output && output->pi_Size > 0)
        objectEnd = std::min(objectEnd, output->pi_Size - 1);
    if (objectEnd <= start || object->ple_StartZeit >= end) {
        if (s->notesMaySound || s->sustain) {
            Silence(p, *s, p.midiTime);
            SendJobs(p);
        }
        return length;
    }

    const double rate = song->pi_Periods > 0 ? song->pi_Periods : p.rate;
    const MidiEvent* e = static_cast<const MidiEvent*>(song->pi_MidiArray);
    const double sourceOffset = object->ple_StartSample / rate; // seconds into the project
    const double sourceEnd =
        object->ple_EndSample > object->ple_StartSample ? object->ple_EndSample / rate : 1e30;
    // Window start in the object's time (seconds into the project).
    const double windowStart = (start - object->ple_StartZeit) / double(p.rate) + sourceOffset;
    const double windowEnd = (end - object->ple_StartZeit) / double(p.rate) + sourceOffset;
    for (int32_t i = FindMidiEventAfter(e, count, std::max(windowStart, sourceOffset) - 0.002); i < count;
         ++i) {
        const MidiEvent& ev = e[i];
        const double t = ev.timeSeconds;
        if (t >= sourceEnd || t >= windowEnd)
            break;
        if (t < windowStart || t < sourceOffset)
            continue;
        const int64_t ms = p.midiTime + std::llround((t - windowStart) * 1000.0);
        const uint8_t kind = ev.status & 0xF0, ch = ev.status & 0x0F;
        if (ev.status == 0 || ev.status == 0xFF)
            continue;
        if (kind == 0x90 && ev.data2 > 0) {
            if (t > sourceEnd - 0.001)
                continue;
            uint8_t& n = s->notes[ch][ev.data1 & 0x7F];
            if (n < kMaxNoteCount)
                ++n;
            s->notesMaySound = true;
        } else if (kind == 0x80 || kind == 0x90) {
            uint8_t& n = s->notes[ch][ev.data1 & 0x7F];
            if (n)
                --n;
        } else if (kind == 0xB0 && ev.data1 == 64) {
            if (ev.data2 >= 64)
                s->sustain |= uint16_t(1u << ch);
            else
                s->sustain &= uint16_t(~(1u << ch));
        }
        AddJob(p, ms, ev.track, ev.status, ev.data1, ev.data2);
    }
    // The object ends inside this buffer: its notes end with it.
    if (objectEnd >= start && objectEnd < end)
        Silence(p, *s, MsAt(p, objectEnd));
    SendJobs(p);
    return length;
}
