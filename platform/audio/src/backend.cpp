// Backend choice (MOVANTO_AUDIO), the null device's clock, SDL2 streams and the capture file.
#include "backend.h"

#include "audio/testing.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveWriter.h"
#include "win32/realtime.h"
#include "win32/timeapi.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace win32::audio {
namespace {

// Chooses one audio backend from the environment on first use and opens output and input streams
// on it. Null and capture streams register with a shared clock, which turns elapsed time into a
// count of frames due; its own thread does this in real time, AdvanceClock in virtual time. An
// output stream then pulls those frames from its source and may record them, while an input stream
// pushes file samples or silence to its sink. SDL streams are driven by SDL's callbacks instead.
// Formats have to pass AcceptFormat first, because the streams divide by the block size and pick
// sample types by elimination.
constexpr const char* kNullOutputName = "Movanto null output";
constexpr const char* kCaptureOutputName = "Movanto capture";
constexpr const char* kNullInputName = "Movanto null input";

struct Choice {
    std::mutex lock;
    bool chosen = false;
    Backend backend = Backend::Null;
    std::string capturePath;
    // Set only when StartSdlAudio succeeded, so that ResetBackendForTesting knows whether there is
    // an SDL_InitSubSystem to balance.
    bool sdlStarted = false;
};

Choice& TheChoice() {
    // Allocated and not freed, so the reference stays valid even while static objects are being
    // destroyed at exit.
    static auto* c = new Choice;
    return *c;
}

bool StartSdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Only output devices are counted. SDL may answer -1 when it cannot tell, which is treated
    // like 0; the subsystem is then shut down again to keep SDL's reference count balanced.
    if (SDL_GetNumAudioDevices(0) <= 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

Choice& Chosen() {
    Choice& c = TheChoice();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.chosen)
        return c;
    // The decision sticks, including a fallback to the null device, until ResetBackendForTesting
    // clears this flag; later changes to the environment have no effect before that.
    c.chosen = true;
    const char* env = getenv("MOVANTO_AUDIO");
    std::string what = env ? env : "";
    // An empty variable counts as unset. MOVANTO_HEADLESS needs only to exist, whatever its value,
    // to select the null device.
    if (what.empty())
        what = getenv("MOVANTO_HEADLESS") ? "null" : "sdl";
    // The prefix is 8 characters long, so "capture:/tmp/a.wav" records to "/tmp/a.wav". A bare
    // "capture:" has no path and ends up at the null device, as does an unknown word.
    if (what.rfind("capture:", 0) == 0 && what.size() > 8) {
        c.backend = Backend::Capture;
        c.capturePath = what.substr(8);
    } else if (what == "sdl" && StartSdlAudio()) {
        c.backend = Backend::Sdl;
        c.sdlStarted = true;
    } else {
        c.backend = Backend::Null; // also when SDL has no device
    }
    return c;
}

// ---- the clock of the null devices ------------------------------------------------------------

// One null stream: every tick it is asked for the frames that came due since it started.
struct Clocked {
    virtual ~Clocked() = default;
    // Called from RunDue with the clock lock held and frames above 0; done already includes these
    // frames.
    virtual void Due(uint64_t frames) = 0; // frames more to consume or produce now
    // Frames per second; the derived constructors set it before the stream can reach AddClocked.
    DWORD rate = 0;
    // Measured on whichever clock is in force, so it has to be rebased when UseVirtualClock
    // switches clocks.
    uint64_t startNs = 0;
    uint64_t done = 0; // frames handled since start
};

struct Clock {
    std::recursive_mutex lock; // held while streams run; a callback may start or stop another
    // Not owned. A stream leaves the list through Stop, which the destructors of the clocked
    // streams call.
    std::vector<Clocked*> streams;
    // The _any variant is needed because std::condition_variable waits only on a std::mutex.
    std::condition_variable_any wake;
    bool threadStarted = false;
    // Atomic, as is virtualNs, because ClockNs and VirtualTimeGetTime read them without taking the
    // lock.
    std::atomic<bool> virtualOn{false};
    std::atomic<uint64_t> virtualNs{0};
};

Clock& TheClock() {
    static auto* c = new Clock; // the clock thread outlives main
    return *c;
}

uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t ClockNs() {
    Clock& c = TheClock();
    return c.virtualOn.load() ? c.virtualNs.load() : MonotonicNs();
}

DWORD VirtualTimeGetTime() {
    // Milliseconds cut to 32 bits, so the value wraps to 0 after about 49.7 days, as timeGetTime's
    // does.
    return static_cast<DWORD>(TheClock().virtualNs.load() / 1000000ull);
}

// Runs every stream up to now; the caller holds the clock lock.
void RunDue(Clock& c) {
    // Read once, so that every stream in this pass is brought up to the same moment.
    const uint64_t now = ClockNs();
    // A copy: a stream's callback may stop streams (its own included) meanwhile.
    std::vector<Clocked*> list = c.streams;
    for (Clocked* s : list) {
        // Compares the pointer before using it: an earlier callback in this pass may have stopped
        // and destroyed the stream. Streams added meanwhile are not in the copy and wait for the
        // next pass.
        if (std::find(c.streams.begin(), c.streams.end(), s) == c.streams.end())
            continue;
        // A stream restarted by a callback during this pass can have a start later than now; it
        // gets 0 rather than a huge unsigned difference.
        const uint64_t elapsed = now > s->startNs ? now - s->startNs : 0;
        // Computed from the start and not per tick, so rounding does not add up: at 44100 Hz, 5 ms
        // gives 220 frames and 10 ms gives 441, so the second tick asks for 221. The product needs
        // 128 bits, since at 192000 Hz it would overflow 64 bits after about 27 hours.
        const uint64_t target =
            static_cast<uint64_t>((static_cast<unsigned __int128>(elapsed) * s->rate) / 1000000000ull);
        if (target > s->done) {
            const uint64_t frames = target - s->done;
            // Stored before the call, because the callback may stop and restart this stream, and
            // the 0 that AddClocked then writes must not be overwritten.
            s->done = target;
            s->Due(frames);
        }
    }
}

void ClockThread() {
    Clock& c = TheClock();
    // Held for the thread's whole life except inside the waits. A wait releases a single level of
    // the recursive mutex, so the lock must be held just once here.
    std::unique_lock<std::recursive_mutex> g(c.lock);
    for (;;) {
        // With no streams, or with AdvanceClock in charge, there is nothing to time, so the thread
        // sleeps until notified. The loop tests again after waking, which makes spurious wakeups
        // harmless.
        if (c.virtualOn.load() || c.streams.empty()) {
            c.wake.wait(g);
            continue;
        }
        RunDue(c);
        // Other threads can add or remove streams during this wait. The 5 ms need not be exact: a
        // late tick simply finds more frames due.
        c.wake.wait_for(g, std::chrono::milliseconds(5));
    }
}

void AddClocked(Clocked* s) {
    Clock& c = TheClock();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    // Counting begins afresh at each start, so time spent stopped does not come due later.
    s->startNs = ClockNs();
    s->done = 0;
    c.streams.push_back(s);
    if (!c.threadStarted) {
        c.threadStarted = true;
        std::thread(ClockThread).detach();
    }
    // Needed when the thread sits in its untimed wait because the list was empty.
    c.wake.notify_all();
}

// Taking the lock waits for a pass running on another thread, so no Due is in progress there once
// this returns. From within a callback the recursive lock lets the call through, and the Due that
// led to it is still on the stack.
void RemoveClocked(Clocked* s) {
    Clock& c = TheClock();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    c.streams.erase(std::remove(c.streams.begin(), c.streams.end(), s), c.streams.end());
}

// ---- the capture file -----------------------------------------------------------------------

// The capture file (imaging/WaveWriter.h): its sizes are brought up to date after every write, so
// that it can be read at any time; float data get the 18-byte format record and a "fact" chunk.
TWaveSpec CaptureSpec(const Format& f) {
    return TWaveSpec{f.tag, f.channels, f.rate, f.bits, f.block};
}

// Taken in OpenOutput and held until the recording stream is destroyed; merely stopping that
// stream does not free the capture device.
std::atomic<bool> g_captureBusy{false};
std::atomic<bool> g_positionInBytes{false};

// ---- null and capture output ----------------------------------------------------------------

class NullOutput final : public Stream, private Clocked {
public:
    NullOutput(UINT device, const Format& f, OutputSource* src) : device_(device), format_(f), source_(src) {
        rate = f.rate;
        // Room for 1024 frames, the most a source is asked for in one call; 4096 bytes for 16-bit
        // stereo.
        buffer_.resize(size_t(1024) * f.block);
    }
    ~NullOutput() override {
        // Stops first, so that the clock thread cannot be writing to the file while it is closed.
        Stop();
        // Set only if StartCapture succeeded. After a failed one, OpenOutput gives the busy flag
        // back itself.
        if (capture_) {
            capture_->Close();
            g_captureBusy = false;
        }
    }
    bool StartCapture(const std::string& path) {
        auto w = std::make_unique<CWaveFileWriter>();
        if (!w->Open(path, CaptureSpec(format_)))
            return false;
        capture_ = std::move(w);
        return true;
    }
    void Start() override {
        // Without this test a second Start would list the stream twice and reset its frame count.
        if (!running_) {
            running_ = true;
            AddClocked(this);
        }
    }
    void Stop() override {
        if (running_) {
            // Cleared before RemoveClocked waits for the lock, so a Due running on the clock
            // thread leaves after its current chunk instead of working through the whole backlog.
            running_ = false;
            RemoveClocked(this);
        }
    }

private:
    void Due(uint64_t frames) override {
        // Splits a long backlog into buffer-sized periods: 2500 frames become 1024, 1024 and 452.
        const size_t chunk = buffer_.size() / format_.block;
        while (frames > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, chunk));
            const size_t bytes = n * format_.block;
            size_t data = 0;
            {
                win32::RealTimeSection realTime("audio callback"); // the capture file is the device's
                data = RunOutputPeriod(source_, device_, format_, buffer_.data(), bytes);
            }
            // Records only the bytes the source reported as audio. The silence of a starved period
            // is left out, so the file can be shorter than the time played.
            if (capture_ && data > 0 && capture_->Write(buffer_.data(), data))
                capture_->PatchSizes();
            frames -= n;
            if (!running_)
                break; // the source stopped us from its callback
        }
    }
    UINT device_;
    Format format_;
    OutputSource* source_;
    std::vector<uint8_t> buffer_;
    std::unique_ptr<CWaveFileWriter> capture_;
    std::atomic<bool> running_{false};
};

// ---- null input: silence, or a WAV file's samples (MOVANTO_AUDIO_IN) ------------------------

// The format and samples of a PCM or float WAV file; false for anything else. A file cut short
// keeps the whole frames it holds.
bool ReadWav(const char* path, Format* f, std::vector<uint8_t>* data) {
    CWaveDecoder wave;
    if (!wave.Open(path, false) || wave.DataBeforeFormat())
        return false;
    const TWaveFormat& stored = wave.Format();
    // Rebuilt as a WAVEFORMATEX so that the file passes the same test as a program's format; this
    // also guarantees a non-zero block below.
    WAVEFORMATEX w{};
    w.wFormatTag = stored.tag;
    w.nChannels = stored.channels;
    w.nSamplesPerSec = stored.sampleRate;
    w.nAvgBytesPerSec = stored.avgBytesPerSec;
    w.nBlockAlign = stored.blockAlign;
    w.wBitsPerSample = stored.bitsPerSample;
    if (!AcceptFormat(&w, f))
        return false;
    data->resize(static_cast<size_t>(wave.Frames()) * f->block);
    const int64_t frames = wave.ReadFrames(0, wave.Frames(), data->data());
    if (frames < 0)
        return false;
    // Trims the buffer to the frames actually read, so its size stays a whole number of blocks.
    data->resize(static_cast<size_t>(frames) * f->block);
    return true;
}

class NullInput final : public Stream, private Clocked {
public:
    NullInput(const Format& f, InputSink* sink, std::vector<uint8_t> data)
        : format_(f), sink_(sink), data_(std::move(data)) {
        rate = f.rate;
        buffer_.resize(size_t(1024) * f.block);
    }
    ~NullInput() override { Stop(); }
    void Start() override {
        if (!running_) {
            running_ = true;
            AddClocked(this);
        }
    }
    void Stop() override {
        if (running_) {
            running_ = false;
            RemoveClocked(this);
        }
    }

private:
    void Due(uint64_t frames) override {
        const size_t chunk = buffer_.size() / format_.block;
        // Tested before each chunk because the sink may stop the stream from within Deliver.
        while (frames > 0 && running_) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, chunk));
            const size_t bytes = n * format_.block;
            // The file plays once and silence follows. With 1000 bytes left and a 4096-byte
            // period, 1000 come from the file and 3096 are silence; with no file the whole period
            // is silence.
            const size_t fromFile = std::min(bytes, data_.size() - read_);
            if (fromFile > 0)
                memcpy(buffer_.data(), data_.data() + read_, fromFile);
            FillSilence(format_, buffer_.data() + fromFile, bytes - fromFile);
            read_ += fromFile;
            sink_->Deliver(buffer_.data(), bytes);
            frames -= n;
        }
    }
    Format format_;
    InputSink* sink_;
    std::vector<uint8_t> data_;
    // Byte offset into data_. Start does not reset it, so a restarted recording goes on where the
    // file left off.
    size_t read_ = 0;
    std::vector<uint8_t> buffer_;
    std::atomic<bool> running_{false};
};

// ---- SDL2 -----------------------------------------------------------------------------------

SDL_AudioFormat SdlFormat(const Format& f) {
    if (f.tag == WAVE_FORMAT_IEEE_FLOAT)
        return AUDIO_F32SYS;
    // AcceptFormat lets through only 8 and 16 bits for PCM, so anything else here is 16-bit, in
    // the machine's byte order.
    return f.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
}

SDL_AudioSpec Spec(const Format& f, SDL_AudioCallback callback, void* user) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(f.rate);
    want.format = SdlFormat(f);
    want.channels = static_cast<Uint8>(f.channels);
    // About 10 ms a period, a power of two.
    Uint16 samples = 256;
    // Doubles until a period lasts at least 10 ms: 44100 Hz gives 512 frames (11.6 ms) and 192000
    // Hz gives 2048 (10.7 ms). Low rates keep 256, which is 32 ms at 8000 Hz.
    while (samples < 4096 && samples * 100u < f.rate)
        samples = static_cast<Uint16>(samples * 2);
    want.samples = samples;
    want.callback = callback;
    want.userdata = user;
    return want;
}

// SDL converts between our format and the device's; the stream opens paused.
class SdlOutput final : public Stream {
public:
    SdlOutput(UINT device, const Format& f, OutputSource* src) : device_(device), format_(f), source_(src) {}
    ~SdlOutput() override {
        if (id_)
            SDL_CloseAudioDevice(id_); // waits for a callback in progress
    }
    bool Open(const char* name) {
        SDL_AudioSpec want = Spec(format_, &SdlOutput::Callback, this), have{};
        // The last 0 allows no changes to the format, so SDL converts and the callback sees
        // exactly format_. A null name opens SDL's default device.
        id_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        return id_ != 0;
    }
    void Start() override { SDL_PauseAudioDevice(id_, 0); }
    void Stop() override {
        SDL_PauseAudioDevice(id_, 1);
        SDL_LockAudioDevice(id_); // a callback in progress ends first
        SDL_UnlockAudioDevice(id_);
    }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int len) {
        win32::RealTimeSection realTime("audio callback");
        auto* self = static_cast<SdlOutput*>(user);
        // SDL plays all len bytes, so the count of real audio is not needed here.
        RunOutputPeriod(self->source_, self->device_, self->format_, stream, static_cast<size_t>(len));
    }
    UINT device_;
    Format format_;
    OutputSource* source_;
    SDL_AudioDeviceID id_ = 0;
};

class SdlInput final : public Stream {
public:
    SdlInput(std::string name, const Format& f, InputSink* sink)
        : name_(std::move(name)), format_(f), sink_(sink) {}
    ~SdlInput() override { Stop(); }
    // SDL's capture drops what arrives while paused, so the device opens at the start.
    void Start() override {
        if (id_)
            return;
        SDL_AudioSpec want = Spec(format_, &SdlInput::Callback, this), have{};
        // An empty name, which SdlNames gives a device SDL cannot name, opens the default device.
        id_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 1, &want, &have, 0);
        // If opening failed, id_ stays 0: Stop then does nothing and a later Start tries again.
        if (id_)
            SDL_PauseAudioDevice(id_, 0);
    }
    void Stop() override {
        // Closing waits for a callback in progress, so the sink gets no call after this. Clearing
        // id_ makes a second Stop harmless and lets Start reopen the device.
        if (id_)
            SDL_CloseAudioDevice(id_);
        id_ = 0;
    }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlInput*>(user);
        self->sink_->Deliver(stream, static_cast<size_t>(len));
    }
    std::string name_;
    Format format_;
    InputSink* sink_;
    SDL_AudioDeviceID id_ = 0;
};

std::vector<std::string> SdlNames(int capture) {
    std::vector<std::string> names;
    const int n = SDL_GetNumAudioDevices(capture);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture);
        // The position in the list is the device id, so a nameless device keeps its place as an
        // empty string instead of being skipped.
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool Resolve(UINT deviceId, size_t count, size_t* index) {
    // Tested first, since WAVE_MAPPER is the largest UINT and would otherwise fail the range
    // check.
    if (deviceId == WAVE_MAPPER) {
        if (count == 0)
            return false;
        *index = 0;
        return true;
    }
    if (deviceId >= count)
        return false;
    *index = deviceId;
    return true;
}

} // namespace

Backend CurrentBackend() {
    return Chosen().backend;
}

size_t RunOutputPeriod(OutputSource* source, UINT deviceId, const Format& format, uint8_t* out,
                       size_t bytes) {
    // Limited to the buffer size in case the source reports more. The gain covers only these
    // bytes, as the silence after them needs no scaling.
    const size_t data = std::min(source->Render(out, bytes), bytes);
    ApplyGain(format, out, data, OutputGain(deviceId));
    return data;
}

bool AcceptFormat(const WAVEFORMATEX* w, Format* out) {
    if (!w)
        return false;
    const bool pcm = w->wFormatTag == WAVE_FORMAT_PCM && (w->wBitsPerSample == 8 || w->wBitsPerSample == 16);
    const bool flt = w->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && w->wBitsPerSample == 32;
    if (!pcm && !flt)
        return false;
    if (w->nChannels < 1 || w->nChannels > 8 || w->nSamplesPerSec < 1000 || w->nSamplesPerSec > 192000)
        return false;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes, and at 44100 Hz a byte rate of 176400. The largest
    // block, 8 channels of 32 bits, is 32 bytes, so neither value can overflow.
    const WORD block = static_cast<WORD>(w->nChannels * w->wBitsPerSample / 8);
    if (w->nBlockAlign != block || w->nAvgBytesPerSec != w->nSamplesPerSec * block)
        return false;
    // A null out makes this a pure check; a refused format leaves out untouched.
    if (out) {
        out->tag = w->wFormatTag;
        out->channels = w->nChannels;
        out->rate = w->nSamplesPerSec;
        out->bits = w->wBitsPerSample;
        out->block = block;
    }
    return true;
}

std::vector<std::string> OutputDeviceNames() {
    switch (CurrentBackend()) {
    case Backend::Sdl:
        return SdlNames(0);
    case Backend::Capture:
        return {kCaptureOutputName};
    default:
        return {kNullOutputName};
    }
}

std::vector<std::string> InputDeviceNames() {
    if (CurrentBackend() == Backend::Sdl)
        return SdlNames(1);
    return {kNullInputName};
}

MMRESULT OpenOutput(UINT deviceId, const Format& format, OutputSource* source, std::unique_ptr<Stream>* out) {
    // Taken once, so that the index and the name used below come from the same list.
    const std::vector<std::string> names = OutputDeviceNames();
    size_t index = 0;
    if (!Resolve(deviceId, names.size(), &index))
        return MMSYSERR_BADDEVICEID;
    Choice& c = Chosen();
    if (c.backend == Backend::Sdl) {
        auto s = std::make_unique<SdlOutput>(static_cast<UINT>(index), format, source);
        // For WAVE_MAPPER SDL picks its own default device, while the output gain is looked up
        // under index 0.
        if (!s->Open(deviceId == WAVE_MAPPER ? nullptr : names[index].c_str()))
            return MMSYSERR_NOTENABLED;
        *out = std::move(s);
        return MMSYSERR_NOERROR;
    }
    auto s = std::make_unique<NullOutput>(static_cast<UINT>(index), format, source);
    if (c.backend == Backend::Capture) {
        bool expected = false;
        // Claims the file in one atomic step, so of two streams opened at once only one gets it
        // and the other is told the device is allocated.
        if (!g_captureBusy.compare_exchange_strong(expected, true))
            return MMSYSERR_ALLOCATED;
        if (!s->StartCapture(c.capturePath)) {
            g_captureBusy = false;
            return MMSYSERR_NOTENABLED;
        }
    }
    *out = std::move(s);
    return MMSYSERR_NOERROR;
}

MMRESULT QueryInput(UINT deviceId, const Format& format) {
    size_t index = 0;
    if (!Resolve(deviceId, InputDeviceNames().size(), &index))
        return MMSYSERR_BADDEVICEID;
    if (CurrentBackend() != Backend::Sdl) {
        // A file given as the input plays in its own format only.
        if (const char* path = getenv("MOVANTO_AUDIO_IN"); path && *path) {
            Format f;
            std::vector<uint8_t> data;
            // Loads the whole file just to learn its format. SDL devices skip this, as SDL
            // converts formats itself.
            if (!ReadWav(path, &f, &data))
                return MMSYSERR_NOTENABLED;
            // The block size needs no comparison: AcceptFormat ties it to channels and bits.
            if (f.tag != format.tag || f.channels != format.channels || f.rate != format.rate ||
                f.bits != format.bits)
                return WAVERR_BADFORMAT;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT OpenInput(UINT deviceId, const Format& format, InputSink* sink, std::unique_ptr<Stream>* out) {
    if (MMRESULT r = QueryInput(deviceId, format))
        return r;
    const std::vector<std::string> names = InputDeviceNames();
    // The mapped index comes from the mixer and may lie beyond the present list, so it is limited
    // to the last device.
    if (deviceId == WAVE_MAPPER)
        deviceId = std::min<UINT>(MappedInputDevice(), static_cast<UINT>(names.size() - 1));
    if (CurrentBackend() == Backend::Sdl) {
        *out = std::make_unique<SdlInput>(names[deviceId], format, sink);
        return MMSYSERR_NOERROR;
    }
    // Stays empty when no file is given, which makes NullInput deliver silence only.
    std::vector<uint8_t> data;
    if (const char* path = getenv("MOVANTO_AUDIO_IN"); path && *path) {
        Format f;
        ReadWav(path, &f, &data);
    }
    *out = std::make_unique<NullInput>(format, sink, std::move(data));
    return MMSYSERR_NOERROR;
}

void FillSilence(const Format& format, uint8_t* out, size_t bytes) {
    // 8-bit samples are unsigned with their midpoint at 128. Zero bytes are silence for both
    // 16-bit and float samples, since all-zero bits are 0.0f.
    memset(out, format.bits == 8 ? 0x80 : 0, bytes);
}

void ApplyGain(const Format& format, uint8_t* data, size_t bytes, float gain) {
    // Full gain leaves the samples bit for bit as they were, and a larger gain does not amplify.
    // Below 1 the scaled integers always fit their type, so no clipping is needed.
    if (gain >= 1.0f || bytes == 0)
        return;
    gain = std::max(gain, 0.0f);
    if (format.tag == WAVE_FORMAT_IEEE_FLOAT) {
        // Copies through memcpy because the byte buffer need not be aligned for float; an
        // incomplete sample at the end is left alone.
        for (size_t i = 0; i + 4 <= bytes; i += 4) {
            float v;
            memcpy(&v, data + i, 4);
            v *= gain;
            memcpy(data + i, &v, 4);
        }
    } else if (format.bits == 16) {
        // Rounded half away from zero, as lround does, in a form the compiler vectorises.
        for (size_t i = 0; i + 2 <= bytes; i += 2) {
            int16_t v;
            memcpy(&v, data + i, 2);
            const float x = v * gain;
            // The cast cuts toward zero, so half is added away from zero first: -3 at gain 0.5
            // gives -1.5, then -2.0, and is stored as -2.
            v = static_cast<int16_t>(x + (x < 0.0f ? -0.5f : 0.5f));
            memcpy(data + i, &v, 2);
        }
    } else {
        for (size_t i = 0; i < bytes; ++i) {
            // Scaled as a distance from 128: 131 at gain 0.5 is 3 * 0.5 = 1.5, rounded to 2 and
            // stored as 130.
            const float x = (int(data[i]) - 128) * gain;
            data[i] = static_cast<uint8_t>(128 + static_cast<int>(x + (x < 0.0f ? -0.5f : 0.5f)));
        }
    }
}

bool NullPositionInBytes() {
    return g_positionInBytes.load() && CurrentBackend() != Backend::Sdl;
}

// ---- testing controls -----------------------------------------------------------------------

void UseVirtualClock(bool on) {
    Clock& c = TheClock();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    // Asking for the clock already in force changes nothing, so virtual time is not set back to 0.
    if (on == c.virtualOn.load())
        return;
    // Streams keep their place: their start moves to the new clock's now minus what they did.
    const uint64_t before = ClockNs();
    c.virtualNs = 0;
    c.virtualOn = on;
    const uint64_t after = ClockNs();
    for (Clocked* s : c.streams)
        s->startNs = after - std::min(after, before - std::min(before, s->startNs));
    SetTimeGetTimeSource(on ? &VirtualTimeGetTime : nullptr);
    // The clock thread may be in its untimed wait from virtual mode and has to wake to resume
    // real-time ticks.
    c.wake.notify_all();
}

// Runs the due callbacks on the calling thread; 25 ms is done as steps of 10, 10 and 5. Does
// nothing while the real clock is in force.
void AdvanceClock(DWORD milliseconds) {
    Clock& c = TheClock();
    // Step by at most 10 ms so that callbacks interleave as they would in real time; the played
    // buffers' callbacks are told after each step, outside the clock's lock.
    uint64_t left = uint64_t(milliseconds) * 1000000ull;
    while (left > 0) {
        {
            std::lock_guard<std::recursive_mutex> g(c.lock);
            // Tested at each step, because a callback or another thread may have switched the
            // virtual clock off in between.
            if (!c.virtualOn.load())
                return;
            const uint64_t step = std::min<uint64_t>(left, 10000000ull);
            c.virtualNs += step;
            left -= step;
            RunDue(c);
        }
        DeliverOutputNotifications();
    }
}

DWORD VirtualClockTime() {
    // Reads 0 while the real clock is in force, since each switch clears the virtual time.
    return VirtualTimeGetTime();
}

void SetNullPositionInBytes(bool on) {
    g_positionInBytes = on;
}

const char* BackendName() {
    switch (CurrentBackend()) {
    case Backend::Sdl:
        return "sdl";
    case Backend::Capture:
        return "capture";
    default:
        return "null";
    }
}

// The next use reads the environment again. Open streams are not closed here, and SDL's lose their
// devices with the subsystem, so destroy them first.
void ResetBackendForTesting() {
    Choice& c = TheChoice();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    c.sdlStarted = false;
    c.chosen = false;
}

} // namespace win32::audio
