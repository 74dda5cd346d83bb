// Runs the tempo path's effects and the spline on files, for the outside checks beside it:
//   fx_render resample <factor> <in.f32> <out.f32> [block frames]
//   fx_render tempo <tempo> <semitones> <in.f32> <out.f32> [block frames] [algorithm]
//             [formant correction 0/1] [formant semitones]
//   fx_render spline <points.txt> <positions.txt> <values.txt>
//   fx_render polyphase <ratio> <in.f32> <out.f32>     (the engine's converter, quality 24)
//   fx_render window <type> <n> <periodic 0/1> <values.txt>
// Audio is raw interleaved float stereo; the output is as long as the input at the new speed. The
// tempo mode marks the source's end with a "Data end" marker and writes exactly
// round(N / tempo) frames.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FillRecords.h"
#include "DspNew/StretchEngine.h"
#include "DspNew/StretchWindows.h"
#include "model/RubberCurvesSpline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The read position that Fill carries from one call to the next. The samples are borrowed, so the
// vector must outlive every fill. `next` counts stereo frames, and each frame takes two floats.
struct Source {
    const std::vector<float>* samples;
    size_t next = 0; // frames
    // Armed for one marker only: Fill clears it once the end has been announced.
    bool markEnd = false;
};

// Pull callback that Render hands to the effect. It copies the next frames from the Source and
// pads with silence past its end, still returning 1, so an effect can go on asking while it
// empties its own buffers. It returns 0 only for an invalid record or one without an owner.
int32_t Fill(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord)
        return 0;
    Source* src = nullptr;
    // The owner's data is the address of a pointer to the Source, not the Source itself, so the
    // pointer is copied out and advancing `next` changes the caller's object.
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    auto* out = static_cast<float*>(record->destination);
    // Eight bytes make one frame of two floats.
    const size_t frames = static_cast<size_t>(record->byteCount) / 8;
    const size_t total = src->samples->size() / 2;
    // The comparison includes equality, so a source ending exactly on a block boundary is marked
    // in that block and not in the following one.
    if (src->markEnd && src->next + frames >= total) {
        TAEMarker m{};
        m.type = 0x8;
        // The position is relative to the block being filled. With 2500 frames read in blocks of
        // 1000, the third call has next = 2000 and marks position 500.
        m.position = static_cast<int64_t>(total) - static_cast<int64_t>(src->next);
        // The marker was zeroed above and one byte is held back, so the name stays terminated.
        std::strncpy(m.fill.name, "Data end", sizeof m.fill.name - 1);
        AddFillMarker(record, m);
        src->markEnd = false;
    }
    for (size_t i = 0; i < frames; ++i, ++src->next) {
        const bool in = src->next < total;
        out[2 * i] = in ? (*src->samples)[2 * src->next] : 0.0f;
        out[2 * i + 1] = in ? (*src->samples)[2 * src->next + 1] : 0.0f;
    }
    return 1;
}

// Loads a whole file of interleaved stereo floats. An empty file succeeds with no samples.
bool ReadRaw(const char* path, std::vector<float>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(f.tellg());
    f.seekg(0);
    // The two integer steps drop a partial float and then an unpaired one: 28 bytes hold 7 floats,
    // of which 6 are kept.
    out.resize(bytes / sizeof(float) / 2 * 2);
    f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    return static_cast<bool>(f);
}

// Settings that Render passes on for type 148 only. The zeros equal what main uses for arguments
// left out.
struct TempoSettings {
    double algorithm = 0.0, formantCorrection = 0.0, formant = 0.0;
};

// Drives one effect block by block, with the effect pulling its input through Fill, and writes the
// result. Returns 2 when a file, the effect or its start fails, and 3 when a block fails.
int Render(int32_t type, double tempo, double pitch, const char* in, const char* out, int32_t block,
           const TempoSettings& extra = {}) {
    std::vector<float> input;
    if (!ReadRaw(in, input)) {
        std::fprintf(stderr, "cannot read %s\n", in);
        return 2;
    }
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = 0x10;
    s.sampleRate = 44100;
    IAudioEffect* e = CreateAudioEffect(type, &s, 0, nullptr);
    if (!e) {
        std::fprintf(stderr, "no effect of type %d\n", type);
        return 2;
    }
    e->SetActive(true);
    // Both effect types take the tempo in parameter 0; the other ids are set for type 148 alone.
    e->SetParameterValueById(0, static_cast<float>(tempo), true, false);
    if (type == 148) {
        e->SetParameterValueById(1, static_cast<float>(pitch), true, false);
        e->SetParameterValueById(3, static_cast<float>(extra.algorithm), true, false);
        e->SetParameterValueById(9, static_cast<float>(extra.formantCorrection), true, false);
        e->SetParameterValueById(8, static_cast<float>(extra.formant), true, false);
    }
    Source src{&input};
    src.markEnd = type == 148;
    // Fill expects this extra level of indirection. `src`, `holder` and `owner` are locals that
    // must stay alive until the last block has been made.
    Source* holder = &src;
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    if (e->GlobalPlayStart(&s) != 0) {
        std::fprintf(stderr, "cannot start\n");
        return 2;
    }
    // Type 148 rounds to the nearest frame, the other type rounds up: 1000 frames at tempo 3 give
    // 333 and 334.
    const auto frames = type == 148
                            ? static_cast<size_t>(std::llround(static_cast<double>(input.size() / 2) / tempo))
                            : static_cast<size_t>(std::ceil(static_cast<double>(input.size() / 2) / tempo));
    // The last call still asks for a full block, so it can run past `frames`. For 2500 frames in
    // blocks of 1000 it covers 2000 to 3000, which the spare block has room for.
    std::vector<float> output((frames + static_cast<size_t>(block)) * 2, 0.0f);
    size_t done = 0;
    while (done < frames) {
        const int32_t r = e->FillAudioBufferAsynchron(&output[2 * done], block * 8, &owner, 0, 0, 7, 7, Fill);
        if (r < 0) {
            std::fprintf(stderr, "block failed: %d\n", r);
            return 3;
        }
        done += static_cast<size_t>(block);
    }
    e->LocalPlayStop();
    e->GlobalPlayStop();
    e->Release();
    std::ofstream f(out, std::ios::binary);
    // Only the computed length is written; the overshoot of the last block is left out.
    f.write(reinterpret_cast<const char*>(output.data()),
            static_cast<std::streamsize>(frames * 2 * sizeof(float)));
    return f ? 0 : 2;
}

// Reads x y pairs and positions until the first text that is not a number, then writes one value
// per position. Returns 2 when the spline refuses the points or the output cannot be opened.
int Spline(const char* pointsPath, const char* positionsPath, const char* valuesPath) {
    std::ifstream pf(pointsPath), qf(positionsPath);
    std::vector<SplinePoint> points;
    double x, y;
    while (pf >> x >> y)
        points.push_back({x, y});
    CSpline spline;
    if (!spline.SetPoints(static_cast<int32_t>(points.size()), points.data()))
        return 2;
    std::FILE* out = std::fopen(valuesPath, "w");
    if (!out)
        return 2;
    double t;
    while (qf >> t) {
        // The interval holding t (the last one past the end).
        int32_t lo = 0;
        // The points must be in ascending x. With x = 0, 1, 2, 3, t = 1 gives lo = 1, since a
        // point belongs to the interval on its right; t = 5 stops at lo = 2. A t before the first
        // point uses interval 0.
        while (lo + 2 < static_cast<int32_t>(points.size()) && points[lo + 1].x <= t)
            ++lo;
        // Seventeen significant digits let a double be read back unchanged.
        std::fprintf(out, "%.17g\n", spline.Evaluate(t, lo, lo + 1));
    }
    std::fclose(out);
    return 0;
}

// The stretch engine's polyphase converter over a whole file, its delay dropped.
int Polyphase(double ratio, const char* in, const char* out) {
    std::vector<float> input;
    if (!ReadRaw(in, input))
        return 2;
    stretch::PolyphaseConfig c;
    stretch::ResampleBuffers b;
    const int32_t block = 4096;
    // Room for four output frames per input frame; `part` and the limit given to PolyphaseRun use
    // the same bound.
    if (!stretch::AllocResampleBuffers(&b, 4 * block) ||
        stretch::SetupPolyphaseResampler(block, ratio, stretch::kTapsPerPhase, &c, &b) == 0) {
        std::fprintf(stderr, "ratio refused\n");
        return 3;
    }
    std::vector<float> output, part(8 * static_cast<size_t>(block) + 16);
    const size_t frames = input.size() / 2;
    std::vector<float> padded(input);
    padded.resize(padded.size() + 2 * 4096, 0.0f); // the tail through the filter
    for (size_t at = 0; at < padded.size() / 2; at += block) {
        const auto n = static_cast<int32_t>(std::min<size_t>(block, padded.size() / 2 - at));
        const int32_t made = stretch::PolyphaseRun(&c, &b, &padded[2 * at], n, part.data(), 4 * block);
        // `made` counts frames, hence the factor of two for floats.
        output.insert(output.end(), part.begin(), part.begin() + 2 * made);
    }
    // Half the filter length in input frames, scaled to the output rate. For example, 24 taps with
    // up 3 and down 2 give 1.5 * 12 = 18 frames to skip.
    const auto delay = static_cast<size_t>(static_cast<double>(c.up) / c.down * (c.tapsPerPhase * 0.5));
    // The length follows the ratio held in the configuration after setup, not the argument.
    const auto wanted = static_cast<size_t>(std::llround(frames * c.ratio));
    stretch::FreeResampleBuffers(&b);
    std::ofstream f(out, std::ios::binary);
    // Guards the write below, which reads `wanted` frames starting after the delay.
    if (output.size() / 2 < delay + wanted)
        return 3;
    f.write(reinterpret_cast<const char*>(output.data() + 2 * delay),
            static_cast<std::streamsize>(wanted * 2 * sizeof(float)));
    return f ? 0 : 2;
}

// Entries that MakeWindow leaves untouched show up in the file as -7. The vector keeps at least
// one element even when n is zero or negative, while n itself is passed on unchanged.
int Window(int32_t type, int32_t n, bool periodic, const char* path) {
    std::vector<float> w(static_cast<size_t>(std::max(n, 1)), -7.0f);
    stretch::MakeWindow(w.data(), n, type, periodic);
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return 2;
    for (float v : w)
        std::fprintf(out, "%.9g\n", v);
    std::fclose(out);
    return 0;
}

} // namespace

// Registers the stretch services before any mode runs, then picks the mode by name and argument
// count. A mismatch in either falls through to the usage text and exit code 1.
int main(int argc, char** argv) {
    stretch::RegisterStretchEngineServices();
    if (argc >= 5 && std::strcmp(argv[1], "resample") == 0)
        return Render(149, std::atof(argv[2]), 0.0, argv[3], argv[4], argc > 5 ? std::atoi(argv[5]) : 1000);
    // The optional arguments are positional: giving the formant semitones means also giving block
    // size, algorithm and correction.
    if (argc >= 6 && std::strcmp(argv[1], "tempo") == 0) {
        TempoSettings extra;
        extra.algorithm = argc > 7 ? std::atof(argv[7]) : 0.0;
        extra.formantCorrection = argc > 8 ? std::atof(argv[8]) : 0.0;
        extra.formant = argc > 9 ? std::atof(argv[9]) : 0.0;
        return Render(148, std::atof(argv[2]), std::atof(argv[3]), argv[4], argv[5],
                      argc > 6 ? std::atoi(argv[6]) : 1000, extra);
    }
    if (argc == 5 && std::strcmp(argv[1], "polyphase") == 0)
        return Polyphase(std::atof(argv[2]), argv[3], argv[4]);
    if (argc == 6 && std::strcmp(argv[1], "window") == 0)
        return Window(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]) != 0, argv[5]);
    if (argc == 5 && std::strcmp(argv[1], "spline") == 0)
        return Spline(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: fx_render resample|tempo|spline ...\n");
    return 1;
}
