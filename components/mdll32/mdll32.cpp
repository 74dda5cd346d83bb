/*
 * Plays timed MIDI messages through a FluidSynth synthesizer, to a sound device or into a WAV
 * file. Callers put jobs on one heap ordered by due time; a timer thread takes each off when its
 * time comes, renders the WAV file up to that moment and then sends the message. The entry points
 * share one Engine and its lock. initMidiDevice must have loaded the synthesizer before
 * startMidiTimer can start the clock. stopMidi and resetMidiSynch both end the thread and empty
 * the queue, but only stopMidi closes the WAV file and the log.
 */
#include "mdll32.h"

#include "imaging/WaveWriter.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define MDLL32_API extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
const char kDefaultFont[] = "/usr/share/sounds/sf2/default-GM.sf2";

struct Queued {
    int64_t due; // ms
    uint64_t order;
    Mdll32Job job;
    // The standard heap functions keep the largest element in front, so the comparison is reversed
    // to bring the earliest job there. Jobs due in the same millisecond leave in the order they
    // were queued.
    bool operator<(const Queued& o) const { // a min-heap on (due, order)
        return due != o.due ? due > o.due : order > o.order;
    }
};

struct Engine {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Queued> heap; // reserved to the capacity once
    uint64_t order = 0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::thread timer;
    bool running = false;
    bool stopping = false;
    Clock::time_point start;
    std::FILE* log = nullptr;
    // The WAV render: frames written so far, up to the engine time of the last delivery.
    CWaveFileWriter wav;
    int64_t frames = 0;
    std::vector<int16_t> block;
    std::vector<uint8_t> sysex;
    bool inSysex = false;
};

Engine& E() {
    static Engine e;
    return e;
}

// Engine time stands at 0 until startMidiTimer has set running, and again after a stop or reset.
int64_t NowMs(const Engine& e) {
    return e.running ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - e.start).count()
                     : 0;
}

// Renders the synthesizer's output up to engine time `ms` into the WAV file.
void RenderTo(Engine& e, int64_t ms) {
    if (!e.wav.IsOpen() || !e.synth)
        return;
    // 10 ms make 441 frames. When the file already reaches the target, nothing is rendered.
    const int64_t target = ms * kRate / 1000;
    while (e.frames < target) {
        const int n = int(std::min<int64_t>(target - e.frames, 1024));
        e.block.resize(size_t(n) * 2);
        // Both channels go into one interleaved block: left from index 0, right from index 1, each
        // in steps of 2.
        fluid_synth_write_s16(e.synth, n, e.block.data(), 0, 2, e.block.data(), 1, 2);
        e.wav.Write(e.block.data(), e.block.size() * sizeof(int16_t));
        e.frames += n;
    }
}

void Send(Engine& e, const Mdll32Job& j) {
    fluid_synth_t* s = e.synth;
    if (!s)
        return;
    const int ch = j.status & 0x0F;
    // A system exclusive message arrives one byte per job, in data1. F0 starts the collection and
    // F7 sends it; neither is stored, as FluidSynth wants the message without them. Six jobs F0 7E
    // 7F 09 01 F7 thus pass on four bytes. Bytes outside such a pair are ignored.
    if (j.status == 0xF0) {
        if (j.data1 == 0xF0) {
            e.sysex.clear();
            e.inSysex = true;
        } else if (j.data1 == 0xF7) {
            if (e.inSysex && !e.sysex.empty())
                fluid_synth_sysex(s, reinterpret_cast<const char*>(e.sysex.data()), int(e.sysex.size()),
                                  nullptr, nullptr, nullptr, 0);
            e.inSysex = false;
        } else if (e.inSysex && e.sysex.size() < 65536) {
            e.sysex.push_back(j.data1);
        }
        return;
    }
    switch (j.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(s, ch, j.data1);
        break;
    case 0x90:
        // In MIDI a note-on with velocity 0 means note-off.
        if (j.data2)
            fluid_synth_noteon(s, ch, j.data1, j.data2);
        else
            fluid_synth_noteoff(s, ch, j.data1);
        break;
    case 0xA0:
        fluid_synth_key_pressure(s, ch, j.data1, j.data2);
        break;
    case 0xB0:
        fluid_synth_cc(s, ch, j.data1, j.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(s, ch, j.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(s, ch, j.data1);
        break;
    case 0xE0:
        // Two 7-bit halves, the low one first: data1 0 and data2 0x40 give 8192, the centre
        // position.
        fluid_synth_pitch_bend(s, ch, (j.data1 & 0x7F) | ((j.data2 & 0x7F) << 7));
        break;
    default:
        break;
    }
}

// Delivers every job due at `now` (all of them with `all`); the lock is held.
void DeliverDue(Engine& e, int64_t now, bool all) {
    while (!e.heap.empty() && (all || e.heap.front().due <= now)) {
        std::pop_heap(e.heap.begin(), e.heap.end());
        const Queued q = e.heap.back();
        e.heap.pop_back();
        // A job due at 500 ms but reached at 503 is still placed at 500 ms in the WAV file, so the
        // thread's lateness is not heard there. A flush puts all jobs at the present time instead.
        const int64_t at = all ? now : q.due; // rendered audio places the job at its own time
        // Rendering has to come before Send, or the message would already sound in the stretch
        // before it. The maximum keeps the target from falling behind what is written.
        RenderTo(e, std::max(at, e.frames * 1000 / kRate));
        Send(e, q.job);
        if (e.log)
            std::fprintf(e.log, "%llu %u %u %u %lld %lld\n", static_cast<unsigned long long>(q.order),
                         q.job.status, q.job.data1, q.job.data2, static_cast<long long>(q.due),
                         static_cast<long long>(NowMs(e)));
    }
}

void TimerLoop() {
    Engine& e = E();
    std::unique_lock<std::mutex> l(e.lock);
    while (!e.stopping) {
        const int64_t now = NowMs(e);
        DeliverDue(e, now, false);
        // Both waits release the lock, so callers can queue jobs meanwhile. startMidiJob wakes the
        // thread because a new job may be due before the one it is waiting for.
        if (e.heap.empty())
            e.wake.wait_for(l, std::chrono::milliseconds(5));
        else
            e.wake.wait_until(l, e.start + std::chrono::milliseconds(e.heap.front().due));
    }
}

void CloseOutputs(Engine& e) {
    if (e.wav.IsOpen()) {
        // Adds one second beyond what is written: 44100 frames become 88200.
        RenderTo(e, e.frames * 1000 / kRate + 1000); // the release tails
        e.wav.Close();
    }
    if (e.log) {
        std::fclose(e.log);
        e.log = nullptr;
    }
}

// Must be called without the lock: the thread needs it to leave its wait and see stopping, so
// joining while holding it would never end. The flag is cleared after the join for the next
// thread.
void StopTimer(Engine& e) {
    {
        std::lock_guard<std::mutex> g(e.lock);
        if (!e.timer.joinable())
            return;
        e.stopping = true;
    }
    e.wake.notify_all();
    e.timer.join();
    e.stopping = false;
}

bool Headless() {
    const char* h = std::getenv("MOVANTO_HEADLESS");
    return h && *h && std::strcmp(h, "0") != 0;
}

} // namespace

MDLL32_API int32_t InitMidiEngine(int32_t) {
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    if (e.heap.capacity() < MDLL32_QUEUE_CAPACITY)
        e.heap.reserve(MDLL32_QUEUE_CAPACITY);
    return 0;
}

MDLL32_API int32_t initMidiDevice(int32_t device, int32_t) {
    if (device != 0)
        return -1; // the synthesizer is the only device
    // Called before the lock is taken, because InitMidiEngine takes the same non-recursive mutex.
    InitMidiEngine(0);
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    // A second call keeps the loaded synthesizer and its sound font.
    if (e.synth)
        return 0;
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    e.settings = new_fluid_settings();
    if (!e.settings)
        return -1;
    fluid_settings_setnum(e.settings, "synth.sample-rate", kRate);
    e.synth = new_fluid_synth(e.settings);
    const char* font = std::getenv("MOVANTO_MIDI_SOUNDFONT");
    if (!e.synth || fluid_synth_sfload(e.synth, font && *font ? font : kDefaultFont, 1) == FLUID_FAILED) {
        // The synthesizer is deleted before the settings it was made from, and both pointers
        // return to null so that a later call can try again.
        if (e.synth)
            delete_fluid_synth(e.synth);
        delete_fluid_settings(e.settings);
        e.synth = nullptr;
        e.settings = nullptr;
        return -1;
    }
    if (!Headless() && !std::getenv("MOVANTO_MIDI_RENDER")) {
        fluid_settings_setstr(e.settings, "audio.driver", "sdl2");
        e.driver = new_fluid_audio_driver(e.settings, e.synth);
        // SDL2 is tried first, then ALSA. If neither opens, the call still succeeds and messages
        // reach the synthesizer without a sound device.
        if (!e.driver) {
            fluid_settings_setstr(e.settings, "audio.driver", "alsa");
            e.driver = new_fluid_audio_driver(e.settings, e.synth);
        }
    }
    return 0;
}

// Drops the waiting jobs unsent and stops the clock; the synthesizer, WAV file and log stay open.
MDLL32_API int32_t resetMidiSynch() {
    Engine& e = E();
    StopTimer(e);
    std::lock_guard<std::mutex> g(e.lock);
    e.heap.clear();
    e.running = false;
    e.order = 0;
    return 0;
}

MDLL32_API int32_t startMidiTimer(const Mdll32TimerRecord*) {
    Engine& e = E();
    StopTimer(e);
    std::lock_guard<std::mutex> g(e.lock);
    if (!e.synth)
        return -1;
    e.start = Clock::now();
    e.running = true;
    // Frames are counted from the new start of the clock. A WAV file left open by resetMidiSynch
    // is carried on rather than opened again.
    e.frames = 0;
    if (const char* path = std::getenv("MOVANTO_MIDI_LOG"); path && *path && !e.log)
        e.log = std::fopen(path, "a");
    const char* render = std::getenv("MOVANTO_MIDI_RENDER");
    if (!e.driver && render && *render && !e.wav.IsOpen()) {
        e.wav.Open(render, TWaveSpec{TWaveSpec::kPcm, 2, uint32_t(kRate), 16});
    }
    e.timer = std::thread(TimerLoop);
    return 0;
}

MDLL32_API int32_t startMidiJob(int32_t count, int32_t, const Mdll32Job* jobs, int32_t device) {
    // A count of 0 is accepted as nothing to do, even with null jobs.
    if (count <= 0 || count > MDLL32_MAX_JOBS_PER_CALL || !jobs || device != 0)
        return count == 0 ? 0 : -2;
    Engine& e = E();
    {
        std::lock_guard<std::mutex> g(e.lock);
        if (e.heap.capacity() < MDLL32_QUEUE_CAPACITY)
            e.heap.reserve(MDLL32_QUEUE_CAPACITY);
        // Checked for the whole batch before the first push, so a batch is queued entirely or not
        // at all.
        if (e.heap.size() + size_t(count) > MDLL32_QUEUE_CAPACITY)
            return -1;
        for (int32_t i = 0; i < count; ++i) {
            // Milliseconds are capped below a full second: 2 s and 1500 ms become 2999.
            const int64_t due =
                int64_t(jobs[i].seconds) * 1000 + std::min<uint16_t>(jobs[i].milliseconds, 999);
            e.heap.push_back({due, e.order++, jobs[i]});
            std::push_heap(e.heap.begin(), e.heap.end());
        }
    }
    e.wake.notify_all();
    return count;
}

MDLL32_API int32_t getMidiTime(Mdll32Time* time) {
    if (!time)
        return -1;
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    const int64_t now = NowMs(e);
    // 61234 ms is given as 61 and 234. The seconds stop at 65535, the most the field holds.
    time->seconds = uint16_t(std::min<int64_t>(now / 1000, 65535));
    time->unused = 0;
    time->milliseconds = uint16_t(now % 1000);
    return 0;
}

MDLL32_API int32_t flushAllJobs() {
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    // Sends what is waiting, future jobs included, at once and in due order.
    DeliverDue(e, NowMs(e), true);
    return 0;
}

MDLL32_API int32_t stopMidi() {
    Engine& e = E();
    StopTimer(e);
    std::lock_guard<std::mutex> g(e.lock);
    e.heap.clear();
    if (e.synth) {
        // Has to run while running is still set, since NowMs would otherwise give 0. The notes are
        // then released, and CloseOutputs renders their fading into the file before closing it.
        RenderTo(e, NowMs(e));
        fluid_synth_all_notes_off(e.synth, -1);
    }
    CloseOutputs(e);
    e.running = false;
    return 0;
}
