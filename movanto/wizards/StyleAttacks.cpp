// The attacks of a music object's sound found from its amplitude envelope: the envelope is the
// mean magnitude of 10 ms windows of the source's samples (channels mixed); an attack is a window
// at least three times as loud as the two before it and above a floor of 1/50 of full scale, placed
// at the first sample of that window that reaches half the window's peak.
#include "wizards/StyleProduction.h"

#include "audio/samples/SampleFileIO.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSearchSeconds = 10;

// Mono magnitudes (0 .. 1) of the frames [from, from + count) of the sample; empty when the
// sample cannot be read in a format known here.
std::vector<float> ReadMagnitudes(SampleInfo* sample, int64_t from, int32_t count) {
    std::vector<float> out;
    if (!sample || count <= 0 || from < 0)
        return out;
    const int32_t channels = std::max(1, sample->si_Channels);
    const int32_t width = sample->si_FileBytesPerSample > 0 ? sample->si_FileBytesPerSample
                          : sample->si_Bits > 0             ? (sample->si_Bits + 7) / 8
                                                            : 2;
    if (width != 1 && width != 2 && width != 3)
        return out;
    const int32_t frameBytes = width * channels;
    std::vector<uint8_t> raw(static_cast<size_t>(count) * frameBytes);
    if (ReadSampleFile(sample, raw.data(), from * frameBytes, static_cast<int32_t>(raw.size()), 0) <= 0)
        return out;
    out.resize(static_cast<size_t>(count));
    const uint8_t* p = raw.data();
    for (int32_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; ++c, p += width) {
            int32_t v = 0;
            if (width == 1)
                v = (static_cast<int32_t>(p[0]) - 128) << 8;
            else if (width == 2)
                v = static_cast<int16_t>(p[0] | (p[1] << 8));
            else
                v = static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 16;
            sum += std::fabs(static_cast<float>(v)) / 32768.0f;
        }
        out[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
    }
    return out;
}

struct Envelope {
    int64_t first = 0; // source frame of window 0
    int32_t window = 441;
    std::vector<float> level, peak;
    std::vector<int32_t> onset; // frame offset of the first half-peak sample in the window
};

Envelope EnvelopeOf(PlayListEntry* music, int64_t from, int64_t to) {
    Envelope e;
    SampleInfo* sample = music ? music->ple_Sample : nullptr;
    if (!sample)
        return e;
    const int32_t rate = sample->si_SampleRate > 0 ? sample->si_SampleRate : 44100;
    e.window = std::max(16, rate / 100);
    from = std::max<int64_t>(0, from);
    e.first = from;
    const int32_t frames =
        static_cast<int32_t>(std::clamp<int64_t>(to - from, 0, int64_t{rate} * 2 * kSearchSeconds));
    std::vector<float> m = ReadMagnitudes(sample, from, frames);
    const size_t windows = m.size() / static_cast<size_t>(e.window);
    e.level.resize(windows);
    e.peak.resize(windows);
    e.onset.resize(windows);
    for (size_t w = 0; w < windows; ++w) {
        const float* s = m.data() + w * static_cast<size_t>(e.window);
        float sum = 0.0f, top = 0.0f;
        for (int32_t i = 0; i < e.window; ++i) {
            sum += s[i];
            top = std::max(top, s[i]);
        }
        e.level[w] = sum / static_cast<float>(e.window);
        e.peak[w] = top;
        int32_t at = 0;
        while (at < e.window && s[at] < 0.5f * top)
            ++at;
        e.onset[w] = at;
    }
    return e;
}

bool IsAttack(const Envelope& e, size_t w) {
    constexpr float kFloor = 1.0f / 50.0f;
    if (e.peak[w] < kFloor)
        return false;
    const float before = std::max(w >= 1 ? e.level[w - 1] : 0.0f, w >= 2 ? e.level[w - 2] : 0.0f);
    return e.level[w] >= 3.0f * before;
}

int32_t AttackPosition(const Envelope& e, size_t w) {
    return static_cast<int32_t>(e.first + static_cast<int64_t>(w) * e.window + e.onset[w]);
}

int32_t SourceRate(PlayListEntry* music) {
    SampleInfo* s = music ? music->ple_Sample : nullptr;
    return s && s->si_SampleRate > 0 ? s->si_SampleRate : 44100;
}

StyleAttackFinder g_findNext = nullptr; // set at start-up
StyleAttackFinder g_findPrev = nullptr; // set at start-up

} // namespace

void SetStyleAttackFinders(StyleAttackFinder next, StyleAttackFinder prev) {
    g_findNext = next;
    g_findPrev = prev;
}

int32_t FindNextAttack(PlayListEntry* music, int32_t position) {
    return g_findNext ? g_findNext(music, position) : FindNextEnvelopeAttack(music, position);
}

int32_t FindPrevAttack(PlayListEntry* music, int32_t position) {
    return g_findPrev ? g_findPrev(music, position) : FindPrevEnvelopeAttack(music, position);
}

int32_t FindNextEnvelopeAttack(PlayListEntry* music, int32_t position) {
    if (!music || position < 0)
        return -1;
    const int64_t span = int64_t{SourceRate(music)} * kSearchSeconds;
    // Two windows of history before the position so that its own attack is judged as heard.
    const Envelope e = EnvelopeOf(music, position - 2 * (SourceRate(music) / 100), position + span);
    for (size_t w = 0; w < e.level.size(); ++w)
        if (IsAttack(e, w) && AttackPosition(e, w) > position)
            return AttackPosition(e, w);
    return -1;
}

int32_t FindPrevEnvelopeAttack(PlayListEntry* music, int32_t position) {
    if (!music || position <= 0)
        return -1;
    const int64_t span = int64_t{SourceRate(music)} * kSearchSeconds;
    const Envelope e = EnvelopeOf(music, position - span, position);
    for (size_t w = e.level.size(); w-- > 0;)
        if (IsAttack(e, w) && AttackPosition(e, w) < position)
            return AttackPosition(e, w);
    return -1;
}
