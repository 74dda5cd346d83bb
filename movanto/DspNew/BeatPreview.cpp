#include "DspNew/BeatPreview.h"

#include "DspNew/BlockTransfer.h"
#include "DspNew/BpmTools.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace bpm {

namespace {

constexpr int32_t kRingFrames = 1 << 18; // about 6 s at 44100 Hz
constexpr int32_t kReadBlock = 16000;

struct Tables {
    float high[2 * kClickFrames];
    float low[2 * kClickFrames];
    Tables() {
        for (int i = 0; i < 2 * kClickFrames; ++i) {
            high[i] = static_cast<float>(std::sin(i * 0.14247586223131323));
            low[i] = static_cast<float>(std::sin(i * 0.07123793111565661));
        }
    }
};
const Tables kTables; // set at start-up

// The ring and its source. The GUI thread writes the frames and then `written`; the fill reads up
// to `written` and then moves `played`: the two indices order the ring between them.
struct Ring {
    std::vector<int16_t> values; // kRingFrames x channels, made by PrepareBeatPreview (GUI thread)
    int32_t channels = 1;        // set before the start, GUI thread
    int32_t rate = 44100;        // set before the start, GUI thread
    int64_t total = 0;           // frames of the range, set before the start
    std::atomic<int64_t> written{0};
    std::atomic<int64_t> played{0};
    // GUI thread only: where the reading goes on.
    spectral::FrameSource source;
    int32_t start = 0;
    std::vector<float> block;
};
Ring g_ring; // ordered by its two atomic indices; the rest is the GUI thread's before the start

// values x g / 32768: the buffers never overlap, so the loop runs in vector registers.
// Runs of 16 have a trip count the compiler's cheap vectoriser takes.
void ScaleValues(int16_t* __restrict to, const int16_t* __restrict from, int32_t values, int32_t g) {
    int32_t i = 0;
    for (; i + 16 <= values; i += 16)
        for (int32_t k = 0; k < 16; ++k)
            to[i + k] = static_cast<int16_t>((static_cast<int32_t>(from[i + k]) * g) >> 15);
    for (; i < values; ++i)
        to[i] = static_cast<int16_t>((static_cast<int32_t>(from[i]) * g) >> 15);
}

// The clicks of the beats that reach into [from, from + n) over the frames, as the choices say.
void WriteClicks(int16_t* out, int64_t from, int32_t n, int32_t channels, int32_t rate,
                 const PreviewChoices& c) {
    if (c.clicksMuted || !(c.tempo > 0.0) || c.phase == kEmpty)
        return;
    const double period = rate * 60.0 / c.tempo;
    if (period < kClickFrames)
        return;
    const int64_t firstBeat = static_cast<int64_t>(std::floor((from - kClickFrames - c.phase) / period)) + 1;
    for (int64_t k = std::max<int64_t>(firstBeat, static_cast<int64_t>(std::ceil(-c.phase / period)));; ++k) {
        const int64_t at = static_cast<int64_t>(std::llround(c.phase + k * period));
        if (at >= from + n)
            break;
        const bool downbeat = ((k - c.barStartBeat) % 4 + 4) % 4 == 0;
        const float* table = downbeat && !c.lowClick ? kTables.high : kTables.low;
        float level = c.clickGain * (downbeat ? 32767.0f : 25800.787f);
        if (downbeat && c.lowClick)
            level *= 100.0f / 127.0f;
        for (int32_t i = 0; i < kClickFrames; ++i) {
            const int64_t f = at + i - from;
            if (f < 0)
                continue;
            if (f >= n)
                break;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const float v = table[channels == 2 ? 2 * i + ch : 2 * i] * level;
                out[f * channels + ch] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
            }
        }
    }
}

} // namespace

const float* HighClickTable() {
    return kTables.high;
}

const float* LowClickTable() {
    return kTables.low;
}

bool PrepareBeatPreview(ProjektInfo* project, int32_t start, int32_t end) {
    SampleInfo* s = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
    if (!s || s->si_Bits != 16 || s->si_Channels < 1 || s->si_Channels > 2 || end <= start || start < 0)
        return false;
    Ring& r = g_ring;
    r.channels = s->si_Channels;
    r.rate = std::max(1, project->pi_Periods);
    r.total = end - start;
    r.start = start;
    r.source = spectral::FrameSource{};
    r.source.first = s;
    r.source.length = static_cast<int64_t>(start) + r.total;
    r.values.assign(static_cast<size_t>(kRingFrames) * r.channels, 0);
    r.block.assign(static_cast<size_t>(kReadBlock) * 2, 0.0f);
    r.written.store(0, std::memory_order_relaxed);
    r.played.store(0, std::memory_order_relaxed);
    FeedBeatPreview();
    return true;
}

bool FeedBeatPreview() {
    Ring& r = g_ring;
    if (r.values.empty())
        return false;
    const bool mono = r.channels == 1;
    int64_t written = r.written.load(std::memory_order_relaxed);
    while (written < r.total) {
        const int64_t room = kRingFrames - (written - r.played.load(std::memory_order_acquire));
        const int32_t n = static_cast<int32_t>(std::min<int64_t>({room, kReadBlock, r.total - written}));
        if (n <= 0)
            break;
        spectral::ReadFrameBlock(r.block.data(), r.source, 0, n, r.start + written, mono, true);
        for (int32_t f = 0; f < n; ++f)
            for (int32_t ch = 0; ch < r.channels; ++ch) {
                const float v = r.block[static_cast<size_t>(f) * (mono ? 1 : 2) + ch];
                const size_t at = static_cast<size_t>((written + f) % kRingFrames) * r.channels + ch;
                r.values[at] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
            }
        written += n;
        r.written.store(written, std::memory_order_release);
    }
    return written < r.total;
}

int32_t FillBeatPreview(PlayUnit*, char* buffer, int32_t bytes) {
    Ring& r = g_ring;
    if (!buffer || bytes <= 0 || r.values.empty())
        return 0;
    PreviewChoices c;
    Bpm().published.Read(&c);
    const int32_t ch = r.channels;
    auto* out = reinterpret_cast<int16_t*>(buffer);
    const int32_t frames = bytes / (2 * ch);
    const int64_t from = r.played.load(std::memory_order_relaxed);
    const int64_t ready = r.written.load(std::memory_order_acquire) - from;
    if (from >= r.total)
        return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, ready));
    const bool scale = std::fabs(c.musicGain - 1.0f) > 1e-6f;
    // At most two spans of the ring: up to its end, then from its start.
    const int32_t first = static_cast<int32_t>(from % kRingFrames);
    const int32_t spans[2][2] = {{first, std::min(n, kRingFrames - first)},
                                 {0, n - std::min(n, kRingFrames - first)}};
    int16_t* to = out;
    for (const auto& [at, count] : spans) {
        const int16_t* src = r.values.data() + static_cast<size_t>(at) * ch;
        const int32_t values = count * ch;
        if (!scale) {
            std::memcpy(to, src, static_cast<size_t>(values) * 2);
        } else if (c.musicGain >= 0.0f && c.musicGain < 1.0f) {
            // A gain below 1 as a 15-bit fraction: an integer loop the compiler vectorises.
            ScaleValues(to, src, values, static_cast<int32_t>(c.musicGain * 32768.0f));
        } else {
            const float g = c.musicGain;
            for (int32_t i = 0; i < values; ++i)
                to[i] = static_cast<int16_t>(std::clamp(src[i] * g, -32768.0f, 32767.0f));
        }
        to += values;
    }
    // What the GUI has not read yet plays as silence; the play goes on.
    std::memset(out + static_cast<size_t>(n) * ch, 0, static_cast<size_t>(frames - n) * ch * 2);
    WriteClicks(out, from, n, ch, r.rate, c);
    r.played.store(from + n, std::memory_order_release);
    if (from + n >= r.total)
        return n * ch * 2;
    return frames * ch * 2;
}

bool StartBeatPreview(ProjektInfo* project, int32_t start, int32_t end, HWND window) {
    if (!PrepareBeatPreview(project, start, end))
        return false;
    PublishChoices();
    const Ring& r = g_ring;
    StartWavePreview(nullptr, window, kBeatPreviewKind, r.channels, 16, nullptr, 0, r.rate,
                     static_cast<int32_t>(std::min<int64_t>(r.total * r.channels * 2, INT32_MAX)), nullptr,
                     nullptr);
    return IsBeatPreviewPlaying();
}

void StopBeatPreview() {
    if (IsBeatPreviewPlaying())
        AbortPlayback();
}

bool IsBeatPreviewPlaying() {
    return PlayUnits[0].pu_Kind == kBeatPreviewKind && IsPlayingFlagSet();
}

int32_t BeatPreviewPosition() {
    return static_cast<int32_t>(g_ring.played.load(std::memory_order_acquire));
}

void RegisterBeatPreview() {
    SetPreviewSource(kBeatPreviewKind, &FillBeatPreview);
}

} // namespace bpm
