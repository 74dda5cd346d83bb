/*
 * Processes interleaved audio blocks in place, either with its own arithmetic for the stereo
 * enhancer or by running LADSPA plug-ins. The factory at the end picks the class and the plug-in
 * description from the type number. UserSynchronCalc receives a block, converts 16-bit samples to
 * float chunk by chunk and calls the virtual Process. The LADSPA version of Process opens the
 * plug-ins if needed, copies the parameters into the control array and has RunChunk split the
 * channels, run the plug-in and interleave the result. Scratch, channel and control buffers belong
 * to the effect object, so one object can't process two blocks at once.
 */
#include "DspEffects.h"

#include "AudioEffects/AudioEffectFactory.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr uint32_t kCapabilities = CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT;

// swh "sc4", "gverb" and tap "tap_tubewarmth" controls as the plug-ins declare them.
constexpr LadspaControl kSc4Controls[] = {
    {"RMS/peak", 0.0f, 1.0f, 0.0f},
    {"Attack time (ms)", 1.5f, 400.0f, 101.125f},
    {"Release time (ms)", 2.0f, 800.0f, 401.0f},
    {"Threshold level (dB)", -30.0f, 0.0f, 0.0f},
    {"Ratio (1:n)", 1.0f, 20.0f, 1.0f},
    {"Knee radius (dB)", 1.0f, 10.0f, 3.25f},
    {"Makeup gain (dB)", 0.0f, 24.0f, 0.0f},
};
// Row order matters in these tables: row i becomes parameter id i and is handed to the plug-in as
// control i.
constexpr LadspaControl kGverbControls[] = {
    {"Roomsize (m)", 1.0f, 300.0f, 75.75f},
    {"Reverb time (s)", 0.1f, 30.0f, 7.575f},
    {"Damping", 0.0f, 1.0f, 0.5f},
    {"Input bandwidth", 0.0f, 1.0f, 0.75f},
    {"Dry signal level (dB)", -70.0f, 0.0f, -70.0f},
    {"Early reflection level (dB)", -70.0f, 0.0f, 0.0f},
    {"Tail level (dB)", -70.0f, 0.0f, -17.5f},
};
constexpr LadspaControl kTubeControls[] = {
    {"Drive", 0.1f, 10.0f, 2.575f},
    {"Tape--Tube Blend", -10.0f, 10.0f, 10.0f},
};
// swh "vocoder": the voice (formant) signal and the carrier it is imposed on, 1 to 16 bands with
// a level each, and the balance of the two outputs.
constexpr LadspaControl kVocoderControls[] = {
    {"Number of bands", 1.0f, 16.0f, 16.0f}, {"Left/Right", -100.0f, 100.0f, 0.0f},
    {"Band 1 Level", 0.0f, 1.0f, 1.0f},      {"Band 2 Level", 0.0f, 1.0f, 1.0f},
    {"Band 3 Level", 0.0f, 1.0f, 1.0f},      {"Band 4 Level", 0.0f, 1.0f, 1.0f},
    {"Band 5 Level", 0.0f, 1.0f, 1.0f},      {"Band 6 Level", 0.0f, 1.0f, 1.0f},
    {"Band 7 Level", 0.0f, 1.0f, 1.0f},      {"Band 8 Level", 0.0f, 1.0f, 1.0f},
    {"Band 9 Level", 0.0f, 1.0f, 1.0f},      {"Band 10 Level", 0.0f, 1.0f, 1.0f},
    {"Band 11 Level", 0.0f, 1.0f, 1.0f},     {"Band 12 Level", 0.0f, 1.0f, 1.0f},
    {"Band 13 Level", 0.0f, 1.0f, 1.0f},     {"Band 14 Level", 0.0f, 1.0f, 1.0f},
    {"Band 15 Level", 0.0f, 1.0f, 1.0f},     {"Band 16 Level", 0.0f, 1.0f, 1.0f},
};
// The last number must match the length of the control table, since the constructor reads that
// many rows; for the vocoder it is 2 + 16 = 18.
constexpr LadspaEffectDescription kSc4{"sc4_1882.so", 1882, LadspaLayout::Stereo, kSc4Controls, 7};
constexpr LadspaEffectDescription kGverb{"gverb_1216.so", 1216, LadspaLayout::MonoToStereo, kGverbControls,
                                         7};
constexpr LadspaEffectDescription kTube{"tap_tubewarmth.so", 2158, LadspaLayout::PerChannel, kTubeControls,
                                        2};
constexpr LadspaEffectDescription kVocoder{"vocoder_1337.so", 1337, LadspaLayout::TwoSignals,
                                           kVocoderControls, 18};

float Clamp16(float v) {
    return v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
}

} // namespace

// The scratch buffer holds one chunk of two channels, the widest layout UserSynchronCalc lets
// through.
CDspLibraryEffect::CDspLibraryEffect(int32_t type, const TAudioEffectSettings* settings)
    : CAudioEffect(0, kCapabilities, settings), effectType(type),
      scratch(static_cast<size_t>(kChunkFrames) * 2, 0.0f) {
    typeId = type;
}

const char* CDspLibraryEffect::GetName() {
    return GetEffectTypeName(effectType, false);
}

// Returns 0 when the block was processed and -2 for a bad buffer, an unsupported format or a
// failed Process.
int32_t CDspLibraryEffect::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return -2;
    // Stereo float is assumed where GetProperty leaves a value untouched.
    int32_t type = 2, channels = 2;
    GetProperty(3, &type);
    GetProperty(2, &channels);
    if (channels != 1 && channels != 2)
        return -2;
    // Nothing an effect throws leaves the library: the block fails instead.
    try {
        // Type 2 is float and goes to Process in the caller's own buffer with its full length, so
        // a Process that needs bounded chunks has to split the block itself.
        if (type == 2) {
            const int32_t frames = bytes / (channels * 4);
            return Process(static_cast<float*>(buffer), frames, channels) < 0 ? -2 : 0;
        }
        if (type != 1)
            return -2;
        // Type 1 is 16-bit: 4096 stereo bytes make 4096 / (2 * 2) = 1024 frames. Bytes beyond the
        // last whole frame stay as they are.
        const int32_t frames = bytes / (channels * 2);
        auto* s = static_cast<int16_t*>(buffer);
        for (int32_t at = 0; at < frames; at += kChunkFrames) {
            const int32_t chunk = std::min(kChunkFrames, frames - at);
            const size_t n = static_cast<size_t>(chunk) * static_cast<size_t>(channels);
            int16_t* p = s + static_cast<size_t>(at) * static_cast<size_t>(channels);
            for (size_t i = 0; i < n; ++i)
                scratch[i] = p[i] / 32768.0f;
            if (Process(scratch.data(), chunk, channels) < 0)
                return -2;
            // Scaling by the same 32768 both ways means a sample that Process leaves alone returns
            // exactly as it came.
            for (size_t i = 0; i < n; ++i)
                p[i] = static_cast<int16_t>(std::lround(Clamp16(scratch[i] * 32768.0f)));
        }
        return 0;
    } catch (const std::exception&) {
        return -2;
    } catch (...) {
        return -2;
    }
}

CDspStereoEnhancer::CDspStereoEnhancer(const TAudioEffectSettings* settings)
    : CDspLibraryEffect(235, settings) {
    AddParameter(7, "low band", 0.0f, 1.0f, 0.0f, 0);
    AddParameter(9, "high band", 0.0f, 1.0f, 0.0f, 0);
    AddParameter(13, "enhance", 0.0f, 200.0f, 100.0f, 0);
    AddParameter(27, "left vol", -100.0f, 6.0f, 0.0f, 0);
    AddParameter(30, "right volume", -100.0f, 6.0f, 0.0f, 0);
    AddParameter(33, "left invert", 0.0f, 1.0f, 0.0f, 0);
    AddParameter(36, "right invert", 0.0f, 1.0f, 0.0f, 0);
    AddParameter(39, "LRcopy", 0.0f, 3.0f, 0.0f, 0);
}

int32_t CDspStereoEnhancer::Process(float* f, int32_t frames, int32_t channels) {
    if (channels != 2)
        return 0; // a mono signal has no image to widen
    // Turns decibels into a factor, with the bottom of the range as true silence: 0 gives 1, -20
    // gives 0.1, -100 gives 0. An invert switch above 0.5 flips the sign.
    auto gain = [&](int32_t level, int32_t invert) {
        const float v = GetParameterValueById(level);
        float g = v > -100.0f ? std::pow(10.0f, v * 0.05f) : 0.0f;
        return GetParameterValueById(invert) > 0.5f ? -g : g;
    };
    const float lg = gain(27, 33), rg = gain(30, 36);
    // Maps 0..200 to -1..1, with the default 100 at 0. At 100 the image is unchanged (a = 0, k =
    // 1); at 200 each side has the other subtracted (a = -1, k = 1.333); at 0 both sides become
    // the same sum (a = 1, k = 0.667).
    const float w = 2.0f * GetParameterValueById(13) / 200.0f - 1.0f;
    // Rounded to the nearest mode: 0 leaves the sides as they are, 1 puts left on both, 2 puts
    // right on both, 3 swaps them.
    const int32_t copy = static_cast<int32_t>(GetParameterValueById(39) + 0.5f);
    const float a = -w;
    const float k = 1.0f - a * 0.33333334f;
    for (int32_t i = 0; i < frames; ++i) {
        // Both inputs are read before either output is stored, since each output needs both and
        // they share the same memory.
        const float L = f[2 * i], R = f[2 * i + 1];
        const float l = lg * ((copy & 2) ? R : L);
        const float r = rg * ((copy == 1 || copy == 3) ? L : R);
        f[2 * i] = k * (l + a * r);
        f[2 * i + 1] = k * (r + a * l);
    }
    return 0;
}

// Looks the plug-ins up but doesn't open them; that waits for play start or the first block. The
// factory must check IsReady before handing the effect out.
CDspLadspaEffect::CDspLadspaEffect(int32_t type, const TAudioEffectSettings* settings,
                                   const LadspaEffectDescription& d)
    : CDspLibraryEffect(type, settings), description(d), controls(static_cast<size_t>(d.controlCount), 0.0f) {
    // Four one-chunk buffers: left in, right in, left out, right out.
    for (auto& c : channel)
        c.assign(static_cast<size_t>(kChunkFrames), 0.0f);
    for (int32_t i = 0; i < d.controlCount; ++i)
        AddParameter(i, d.controls[i].name, d.controls[i].minimum, d.controls[i].maximum, d.controls[i].def,
                     0);
    // PerChannel needs two instances with one input and one output each. The other layouts use a
    // single instance with two outputs, and with two inputs except for MonoToStereo. Find gets
    // these port counts along with the control count.
    const int32_t instances = d.layout == LadspaLayout::PerChannel ? 2 : 1;
    const size_t ins = d.layout == LadspaLayout::Stereo || d.layout == LadspaLayout::TwoSignals ? 2 : 1;
    const size_t outs = d.layout == LadspaLayout::PerChannel ? 1 : 2;
    ready = true;
    for (int32_t i = 0; i < instances; ++i) {
        plugins[i] = std::make_unique<CLadspaPlugin>();
        // One failed lookup makes the whole effect not ready, and the && then skips later lookups.
        ready = ready && plugins[i]->Find(d.file, d.id, ins, outs, static_cast<size_t>(d.controlCount));
    }
}

bool CDspLadspaEffect::OpenInstances() {
    // 44100 Hz stands in while no sample rate has been set.
    const unsigned long rate = static_cast<unsigned long>(sampleRate > 0 ? sampleRate : 44100);
    for (auto& p : plugins)
        if (p && !p->Open(rate))
            return false;
    return ready;
}

int32_t CDspLadspaEffect::UserGlobalPlayStart() {
    return OpenInstances() ? 0 : -2;
}

// Closes the instances but keeps the lookups, so a later start or block can open them again.
int32_t CDspLadspaEffect::UserGlobalPlayStop() {
    for (auto& p : plugins)
        if (p)
            p->Close();
    return 0;
}

// Does nothing while the plug-ins are closed, because the next opening starts with fresh instances
// anyway.
void CDspLadspaEffect::UserReset() {
    // A fresh instance forgets the plug-in's envelopes and tails.
    if (plugins[0] && plugins[0]->IsOpen())
        OpenInstances();
}

int32_t CDspLadspaEffect::Process(float* f, int32_t frames, int32_t channels) {
    if (!ready)
        return -1;
    // Covers a host that sends blocks without a play start, or after a stop.
    if (!plugins[0]->IsOpen() && !OpenInstances())
        return -1;
    // Two signals need two channels: a mono block has no carrier and fails unchanged.
    if (description.layout == LadspaLayout::TwoSignals && channels != 2)
        return -1;
    // Read once per block, so all chunks of a block run with the same settings and a parameter
    // change is heard from the next block on.
    for (int32_t i = 0; i < description.controlCount; ++i)
        controls[static_cast<size_t>(i)] = GetParameterValueById(i);
    // The channel buffers hold kChunkFrames frames, so longer blocks are cut up here; the plug-in
    // instance carries its state from one chunk to the next.
    for (int32_t at = 0; at < frames; at += kChunkFrames)
        RunChunk(f + static_cast<size_t>(at) * static_cast<size_t>(channels),
                 std::min(kChunkFrames, frames - at), channels);
    return 0;
}

// Needs frames no larger than kChunkFrames and one or two channels; Process and UserSynchronCalc
// see to both.
void CDspLadspaEffect::RunChunk(float* f, int32_t frames, int32_t channels) {
    const size_t n = static_cast<size_t>(frames);
    float* inL = channel[0].data();
    float* inR = channel[1].data();
    float* outL = channel[2].data();
    float* outR = channel[3].data();
    for (size_t i = 0; i < n; ++i) {
        inL[i] = f[i * static_cast<size_t>(channels)];
        // Mono is copied to both inputs, so a plug-in with two inputs still gets a full pair.
        inR[i] = channels == 2 ? f[2 * i + 1] : inL[i];
    }
    const unsigned long count = static_cast<unsigned long>(frames);
    switch (description.layout) {
    case LadspaLayout::Stereo:
    case LadspaLayout::TwoSignals: {
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        plugins[0]->Run(controls.data(), in, out, count);
        break;
    }
    case LadspaLayout::MonoToStereo: {
        // The average reuses the left buffer. For mono both inputs are equal, so 0.5 * (x + x)
        // gives x back and the level holds.
        for (size_t i = 0; i < n; ++i)
            inL[i] = 0.5f * (inL[i] + inR[i]);
        float* in[1] = {inL};
        float* out[2] = {outL, outR};
        plugins[0]->Run(controls.data(), in, out, count);
        break;
    }
    case LadspaLayout::PerChannel: {
        float* in0[1] = {inL};
        float* out0[1] = {outL};
        plugins[0]->Run(controls.data(), in0, out0, count);
        // Each side has its own instance so that their internal states don't mix. Mono runs just
        // the first, which leaves outR without a result for this chunk.
        if (channels == 2) {
            float* in1[1] = {inR};
            float* out1[1] = {outR};
            plugins[1]->Run(controls.data(), in1, out1, count);
        }
        break;
    }
    }
    for (size_t i = 0; i < n; ++i) {
        if (channels == 2) {
            f[2 * i] = outL[i];
            f[2 * i + 1] = outR[i];
        } else {
            // For mono, PerChannel takes outL alone because outR wasn't written; the other layouts
            // average their two outputs into one.
            f[i] = description.layout == LadspaLayout::PerChannel ? outL[i] : 0.5f * (outL[i] + outR[i]);
        }
    }
}

// The caller owns the returned effect. error must not be null: it is written whenever null is
// returned and left alone on success. An exception from a constructor passes through to
// DspDllMain, which reports it as not created.
IAudioEffect* CreateDspLibraryTypeEffect(int32_t type, const TAudioEffectSettings* settings, int32_t* error) {
    CDspLadspaEffect* ladspa = nullptr;
    switch (type) {
    case 235:
        return new CDspStereoEnhancer(settings);
    case 151: // tempo-pitch multi
    case 194: // declicker and decrackler
    case 234: // multiband dynamics
    case 238: // multiband dynamics (MM)
    case 239: // brilliance enhancer
        // No installed library does these effects' work: they are not available, and the host
        // reports them so rather than play the audio through unchanged.
        *error = DSPDLL_ERROR_NOT_AVAILABLE;
        return nullptr;
    case 242:
        ladspa = new CDspLadspaEffect(type, settings, kVocoder);
        break;
    case 236:
        ladspa = new CDspLadspaEffect(type, settings, kSc4);
        break;
    case 237:
    case 400:
    case 401:
        ladspa = new CDspLadspaEffect(type, settings, kSc4);
        // Id 31 lies clear of ids 0 to 6, which Process copies to the plug-in's controls.
        ladspa->AddParameter(31, "model", 0.0f, 100000.0f, 0.0f, 0);
        break;
    case 240:
        ladspa = new CDspLadspaEffect(type, settings, kGverb);
        break;
    case 241:
        ladspa = new CDspLadspaEffect(type, settings, kTube);
        // These two ids likewise stay outside the plug-in's own controls, 0 and 1.
        ladspa->AddParameter(1017, "mode", 0.0f, 1.0f, 1.0f, 0);
        ladspa->AddParameter(1019, "block size", 64.0f, 8192.0f, 1024.0f, 0);
        break;
    default:
        *error = DSPDLL_ERROR_USE_HOST_CLASS;
        return nullptr;
    }
    if (!ladspa->IsReady()) {
        // The effect is reference counted, so it is given up with Release rather than delete.
        ladspa->Release();
        *error = DSPDLL_ERROR_NOT_CREATED;
        return nullptr;
    }
    return ladspa;
}
