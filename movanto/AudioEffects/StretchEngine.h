// The time-stretch engine behind the tempo-pitch effect: one job per effect says what the next
// block is to be (tempo, pitch, formant, mode, option bits, formats); the engine pulls the input
// through the effect and writes the block. The stretch is Rubber Band's real-time stretcher; each
// engine mode chooses its engine (R2 or R3) and its transient, window, phase and detector options,
// and the formant correction bit and the formant shift are the library's formant handling.
#pragma once

#include <cmath>
#include <cstdint>

class CAudioEffect;
class CStretchEngine;

// Option bits of a job.
enum : uint32_t {
    STRETCH_OPT_AUTO_OR_PATCHED = 0x1,
    STRETCH_OPT_FORMANT = 0x2,
    STRETCH_OPT_AUTOMATION = 0x4,
    STRETCH_OPT_SLICE_RESAMPLING = 0x8,
    STRETCH_OPT_HQ_GRAIN = 0x10,
};

struct TStretchJob {
    void* output = nullptr;   // the block to fill
    int32_t byteLength = 0;   // of the block (and of each input block pulled)
    int32_t sampleFormat = 1; // 1 16-bit stereo, 2 float stereo
    int32_t inputFormat = 0;  // the producer's format code, kept for the engine
    int32_t mode = 2;         // engine mode (2, 4, 8, ... 4096)
    double tempo = 1.0;       // speed ratio
    double pitch = 0.0;       // semitones
    double formant = 0.0;     // semitones
    uint32_t options = 0;
    uint32_t runFlags = 0;
    uint32_t stateFlags = 0;
    bool active = false; // the engine holds working memory
    CStretchEngine* engine = nullptr;
};

// Computes one block into job->output; 0, or -2 when input or memory failed (the block is then
// silent). The effect's input pull supplies blocks of job->byteLength bytes.
int32_t RunStretchJob(TStretchJob* job, CAudioEffect* effect);
// Makes the engine, its memory and its stretcher for blocks of up to `frames` frames at `rate`
// with the job's mode, options and format, so that the blocks after it allocate nothing: at the
// play start, away from the audio thread. While playing, the stretcher follows the job's
// transient, detector, phase, formant and pitch options; another engine or window waits for the
// next prepare. False when memory fails.
bool PrepareStretchJob(TStretchJob* job, int32_t frames, int32_t rate);
// Starts the stretcher afresh for the next block, keeping its memory; allocates nothing.
void RestartStretchEngine(TStretchJob* job);
// Frees what the engine holds and clears the job's active flag.
void FreeStretchEngine(TStretchJob* job);
// The engine's look-ahead in frames: the input the stretcher holds before output starts, at
// 44,100 Hz in the default mode.
int32_t StretchEngineLookAhead();
// The stretcher options a job's mode and option bits ask for (Rubber Band option bits); every
// mode is real-time, keeps the two channels together and runs on the caller's thread.
uint32_t StretchOptionsOfJob(const TStretchJob& job);

// The linear interpolator of float stereo frames shared by the resample effect and the engine.
// A factor is the number of input frames consumed per output frame; the state carries the
// fractional position and the held frame between calls. Source: `const float* Next()` gives the
// frame at the read pointer (null when no input can be had) and `void Advance()` moves past it.
struct LinearStereoState {
    float position = 1.0f;
    float held[2] = {0.0f, 0.0f};
    void Start() {
        position = 1.0f;
        held[0] = held[1] = 0.0f;
    }
};

template <typename Source>
bool ResampleLinearStereo(float* out, int32_t frames, float factor, LinearStereoState& s, Source& src) {
    for (int32_t k = 0; k < frames; ++k) {
        s.position += factor;
        while (s.position >= 1.0f) {
            const float* f = src.Next();
            if (!f)
                return false;
            s.held[0] = f[0];
            s.held[1] = f[1];
            src.Advance();
            s.position -= 1.0f;
        }
        const float* next = src.Next();
        if (!next)
            return false;
        out[2 * k] = s.held[0] + s.position * (next[0] - s.held[0]);
        out[2 * k + 1] = s.held[1] + s.position * (next[1] - s.held[1]);
    }
    return true;
}
