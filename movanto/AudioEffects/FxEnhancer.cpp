/*
 * Turns the user's settings into a width, two signed gains and a copy mode, and applies them to
 * stereo blocks. UpdateParameter derives these members; the calculation copies them once per
 * block, routes and scales the input, mixes the two channels and then feeds the scope picture and
 * the two meters. The display methods convert between settings and display coordinates, and the
 * draw method plots the output pairs as an X/Y figure. While all members are neutral a block
 * passes untouched, and neither picture nor meters are renewed.
 */
#include "AudioEffects/FxEnhancer.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

struct EnhancerPreset {
    const char* name;
    float values[6];
};

// The values follow the order enhance, left level, right level, left invert, right invert, copy
// mode.
constexpr EnhancerPreset kPresets[] = {
    {"None", {100, 0, 0, 0, 0, 0}},       {"Wide", {140, 0, 0, 0, 0, 0}},      {"Narrow", {50, 0, 0, 0, 0, 0}},
    {"Left loud", {100, 6, 0, 0, 0, 0}},  {"Right loud", {100, 0, 6, 0, 0, 0}}, {"Left quiet", {100, -6, 0, 0, 0, 0}},
    {"Right quiet", {100, 0, -6, 0, 0, 0}}, {"Mono", {0, 0, 0, 0, 0, 0}},       {"__Karaoke", {200, 0, 0, 0, 0, 0}},
};

constexpr int32_t kScopeKey = 0;
constexpr float kLimit16 = 32735.0f;

} // namespace

CEnhancer::CEnhancer(bool withParameters)
    : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO, nullptr) {
    if (withParameters) {
        AddParameter(0, "enhance", 0, 200, 100, 0);
        AddParameter(1, "left vol", -100, 6, 0, 0);
        AddParameter(2, "right volume", -100, 6, 0, 0);
        AddParameter(3, "left invert", 0, 1, 0, 0);
        AddParameter(4, "right invert", 0, 1, 0, 0);
        AddParameter(5, "LRcopy", 0, 3, 0, 0);
        // Id 6 is skipped, so an id is not a position in the list; SetParameterValueByIndex
        // translates its index before it passes an id on.
        AddParameter(7, "VolMeterOutL", -100, 10, -100, 0x1);
        AddParameter(8, "VolMeterOutR", -100, 10, -100, 0x1);
    }
    Reset();
    for (const EnhancerPreset& p : kPresets)
        AddPresetAllParameters(p.name, p.values, 6, 0);
}

// The base adds no parameters here, which leaves ids 0 to 2 free to be declared with other ranges
// and defaults. Without id 5, copyMode stays 0.
CKaraoke::CKaraoke() : CEnhancer(false) {
    AddParameter(0, "enhance", 0, 200, 200, 0);
    AddParameter(1, "left vol", -50, 6, 0, 0);
    AddParameter(2, "right volume", -50, 6, 0, 0);
}

// Recomputes all members whichever parameter changed, so the id is ignored. The result is 1 only
// if ids 0, 1, 2 and 5 all have a range; the karaoke effect gets 0 although its gains and width
// are set.
int32_t CEnhancer::UpdateParameter(int32_t) {
    float lo = 0, hi = 0, def = 0;
    const bool has1 = GetParameterRangeById(1, &lo, &hi, &def) > 0;
    // The next query overwrites lo, so each minimum is saved first.
    const float min1 = lo;
    const bool has2 = GetParameterRangeById(2, &lo, &hi, &def) > 0;
    const float min2 = lo;
    float min0 = 0, max0 = 0;
    const bool has0 = GetParameterRangeById(0, &min0, &max0, &def) > 0;
    const bool has5 = GetParameterRangeById(5, &lo, &hi, &def) > 0;
    auto gainOf = [this](int32_t level, int32_t invert, float minimum) {
        const float v = GetParameterValueById(level);
        // The minimum means silence, not a tiny gain: with a range from -100, the value -100 gives
        // 0, while 6 dB gives about 2.0. Inversion only flips the sign.
        float g = v > minimum ? std::pow(10.0f, v * 0.05f) : 0.0f;
        if (GetParameterValueById(invert) > 0.5f)
            g = -g;
        return g;
    };
    if (has1)
        leftGain = gainOf(1, 3, min1);
    if (has1 && has2)
        rightGain = gainOf(2, 4, min2);
    float w = 0.0f;
    // Maps the range to -1..1: for 0..200, the value 0 gives -1 (mono), 100 gives 0 (unchanged)
    // and 200 gives 1 (difference only). A missing or empty range leaves 0.
    if (has1 && has2 && has0 && max0 > min0)
        w = 2.0f * GetParameterValueById(0) / (max0 - min0) - 1.0f;
    width = w;
    // Rounds to the nearest mode, so 1.6 selects 2.
    if (has1 && has2 && has0 && has5)
        copyMode = std::clamp(static_cast<int32_t>(std::trunc(GetParameterValueById(5) + 0.5f)), 0, 3);
    return (has1 && has2 && has0 && has5) ? 1 : 0;
}

void CEnhancer::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    // Must be read before the base class stores the value, because the state before the change
    // decides whether the members are recomputed here.
    const bool wasOn = IsSwitchedOn();
    CAudioEffect::SetParameterValueByIndex(index, value, notify, clamp);
    if (notify && !wasOn && index >= 0 && index < GetParameterCount())
        UpdateParameter(GetParameterIdAt(index));
}

// Exact comparison is enough, since the default settings give exact values: 2 * 100 / 200 - 1 is 0
// and a level of 0 dB is a gain of 1.
bool CEnhancer::IsSwitchedOn() {
    if (width == 0.0f && leftGain == 1.0f && rightGain == 1.0f && copyMode == 0)
        return false;
    return !(playMode & (PLAYMODE_OFF | PLAYMODE_BYPASSED));
}

// Intersects both level ranges with -12..6 dB, so that one handle can serve two channels. An empty
// intersection also returns false, which keeps hi - lo usable as a divisor.
bool CEnhancer::LevelRange(float* lo, float* hi) {
    float min1 = 0, max1 = 0, min2 = 0, max2 = 0, def = 0;
    if (GetParameterRangeById(1, &min1, &max1, &def) <= 0 || GetParameterRangeById(2, &min2, &max2, &def) <= 0)
        return false;
    *hi = std::min({max1, 6.0f, max2});
    *lo = std::max({min1, -12.0f, min2});
    return *hi > *lo;
}

// Writes a dragged position into the parameters. The result is null on every path; the parameter
// change is the whole effect.
int32_t* CEnhancer::NewDisplayHandle(int32_t index, float u) {
    float dmin = 0, dmax = 0;
    if (!GetDisplayBounds(index, &dmin, &dmax, nullptr) || !(dmax > dmin))
        return nullptr;
    const float share = (u - dmin) / (dmax - dmin);
    if (index == 0) {
        float lo = 0, hi = 0, def = 0;
        if (GetParameterRangeById(0, &lo, &hi, &def) > 0)
            SetParameterValueById(0, lo + (hi - lo) * share, true, false);
    } else if (index == 1) {
        float lo = 0, hi = 0;
        if (LevelRange(&lo, &hi)) {
            const float h = lo + (hi - lo) * share;
            const float lv = GetParameterValueById(1), rv = GetParameterValueById(2);
            float left, right;
            // The louder channel takes the new level and the other keeps its distance in dB: left
            // 0, right -4 and h = 3 give 3 and -1. Equal levels both become h.
            if (lv > rv) {
                left = h;
                right = rv + (h - lv);
            } else {
                right = h;
                left = lv + (h - rv);
            }
            SetParameterValueById(1, left, true, false);
            SetParameterValueById(2, right, true, false);
        }
    }
    return nullptr;
}

// The inverse of NewDisplayHandle, cut to whole display steps: on a display of 0..100 an enhance
// value of 140 gives 140 * 100 / 200 = 70.
float CEnhancer::GetDisplayValue(int32_t index) {
    float dmin = 0, dmax = 0;
    if (!GetDisplayBounds(index, &dmin, &dmax, nullptr))
        return 0.0f;
    if (index == 0) {
        float lo = 0, hi = 0, def = 0;
        if (GetParameterRangeById(0, &lo, &hi, &def) <= 0 || !(hi > lo))
            return dmin;
        return dmin + std::trunc((GetParameterValueById(0) - lo) * (dmax - dmin) / (hi - lo));
    }
    if (index == 1) {
        float lo = 0, hi = 0;
        if (!LevelRange(&lo, &hi))
            return dmin;
        // The louder channel sets the handle; a level below the shared range rests at the lower
        // edge.
        const float c = std::clamp(std::max(GetParameterValueById(1), GetParameterValueById(2)), lo, hi);
        return dmin + std::trunc((c - lo) * (dmax - dmin) / (hi - lo));
    }
    return 0.0f;
}

int32_t CEnhancer::InitInterface(int32_t) {
    // The 2048 bytes hold 512 left/right pairs of 16-bit samples, the count the draw method reads.
    RegisterGraphicContext(kScopeKey, 0x1, kScopeBytes);
    return 0;
}

namespace {

// Host switch 1 stops the frames of a block when it is switched off while the block runs. Nothing
// in this program switches it on, so a switch that is off when the block starts stops nothing:
// otherwise the effect would never process at all.
struct FrameGate {
    explicit FrameGate(IAudioHost* host) : host(host), watched(host && host->GetHostSwitch(1) != 0) {}
    // Asked before each frame; once it refuses, the remaining frames keep their input.
    bool MayRun() const { return !watched || host->GetHostSwitch(1) != 0; }
    IAudioHost* host;
    bool watched;
};

// The gains belong to the output side, not to the source: in mode 2 both outputs carry R, the left
// one scaled by gl and the right one by gr.
template <typename T> inline void Products(int32_t mode, float gl, float gr, T L, T R, float* l, float* r) {
    switch (mode) {
    case 1:
        *l = gl * L;
        *r = gr * L;
        break;
    case 2:
        *l = gl * R;
        *r = gr * R;
        break;
    case 3:
        *l = gl * R;
        *r = gr * L;
        break;
    default:
        *l = gl * L;
        *r = gr * R;
        break;
    }
}

} // namespace

int32_t CEnhancer::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return AE_ERR_FAILED;
    int32_t type = 0, channels = 2;
    GetProperty(3, &type);
    int32_t result = GetProperty(2, &channels);
    if (result == 0 && channels != 2)
        result = AE_ERR_FAILED;
    // An effect that is off leaves before the sample type is looked at, so an unknown type is an
    // error only while it is on.
    if (result != 0 || !IsSwitchedOn())
        return result;
    if (type != 1 && type != 2)
        return AE_ERR_FAILED;
    const int32_t frames = bytes / (channels * (type == 2 ? 4 : 2));
    // These copies hold for the whole block; a later change waits for the next one. Width 0.4
    // gives a = -0.4 and k = 1.133, so L = 1000, R = 0 at unit gains becomes 1133 and -453.
    const float a = -width;
    const float k = 1.0f - a * 0.33333334f;
    const float gl = leftGain, gr = rightGain;
    const int32_t mode = copyMode;
    const FrameGate gate(GetHost());

    if (type == 1) {
        int16_t* s = static_cast<int16_t*>(buffer);
        for (int32_t n = 0; n < frames && gate.MayRun(); ++n) {
            float l = 0, r = 0;
            Products(mode, gl, gr, s[2 * n], s[2 * n + 1], &l, &r);
            l = std::trunc(l);
            r = std::trunc(r);
            // The clamp has to precede the cast: at full width L = 30000 and R = -30000 give
            // 80000, which 16 bits cannot hold.
            const float outL = std::clamp(k * (l + a * r), -kLimit16, kLimit16);
            const float outR = std::clamp(k * (r + a * l), -kLimit16, kLimit16);
            s[2 * n] = static_cast<int16_t>(outL);
            s[2 * n + 1] = static_cast<int16_t>(outR);
        }
        if (IsGraphicContextReady(kScopeKey)) {
            int32_t size = 0;
            // Copied after the loop, so the picture shows the output. A block shorter than the
            // picture fills only its beginning.
            if (void* block = GetGraphicContextBuffer(kScopeKey, 0, &size); block && size > 0)
                std::memcpy(block, buffer, static_cast<size_t>(std::min(size, bytes)));
        }
    } else {
        float* f = static_cast<float*>(buffer);
        int32_t size = 0;
        int16_t* scope = nullptr;
        if (IsGraphicContextReady(kScopeKey)) {
            scope = static_cast<int16_t*>(GetGraphicContextBuffer(kScopeKey, 0, &size));
            if (size <= 0)
                scope = nullptr;
        }
        // Outputs beyond full scale are pinned to the 16-bit range in the picture.
        auto pictured = [](float v) {
            return static_cast<int16_t>(std::clamp(std::trunc(v * 32768.0f), -32768.0f, 32767.0f));
        };
        int32_t n = 0;
        for (; n < frames && gate.MayRun(); ++n) {
            float l = 0, r = 0;
            Products(mode, gl, gr, f[2 * n], f[2 * n + 1], &l, &r);
            const float outL = k * (l + a * r);
            const float outR = k * (r + a * l);
            f[2 * n] = outL;
            f[2 * n + 1] = outR;
            // A frame takes 8 bytes in the float buffer but 4 in the picture, hence the offset 4 *
            // n. The audio itself is not clamped.
            if (scope && 4 * n < size) {
                scope[2 * n] = pictured(outL);
                scope[2 * n + 1] = pictured(outR);
            }
        }
        // Zeroes what the block did not reach: 128 frames fill 512 of 2048 bytes, and the other
        // pairs are drawn at the centre.
        if (scope && 4 * n < size)
            std::memset(reinterpret_cast<uint8_t*>(scope) + 4 * n, 0, static_cast<size_t>(size - 4 * n));
    }
    PublishMeters(buffer, bytes);
    return result;
}

void CEnhancer::PublishMeters(const void* buffer, int32_t bytes) {
    int32_t type = 0, channels = 2;
    GetProperty(3, &type);
    GetProperty(2, &channels);
    if (channels < 1)
        channels = 1;
    float peak[2] = {0, 0};
    if (type == 1) {
        const int16_t* s = static_cast<const int16_t*>(buffer);
        const int32_t count = bytes / 2;
        for (int32_t i = 0; i < count; ++i) {
            const float v = std::fabs(static_cast<float>(s[i]));
            // Even channels count for the left meter, odd ones for the right.
            float& p = peak[(i % channels) & 1];
            p = std::max(p, v);
        }
    } else if (type == 2) {
        const float* f = static_cast<const float*>(buffer);
        const int32_t count = bytes / 4;
        float top[2] = {0, 0};
        for (int32_t i = 0; i < count; ++i) {
            const float v = std::fabs(f[i]);
            float& p = top[(i % channels) & 1];
            if (v > p) // a NaN sample is not a peak
                p = v;
        }
        // Float peaks are brought to the 16-bit scale, 0.5 becoming 16383; peaks close to 1 share
        // one fixed value.
        for (int32_t c = 0; c < 2; ++c)
            peak[c] = (top[c] > 0.999f && top[c] < 1.001f) ? 32763.0f : std::trunc(top[c] * 32767.0f);
    }
    // Adding 1 keeps the logarithm finite: silence reads about -90.3 dB, and a peak of 32767 reads
    // 0 dB.
    SetParameterValueById(7, 20.0f * std::log10((peak[0] + 1.0f) / 32768.0f), true, false);
    SetParameterValueById(8, 20.0f * std::log10((peak[1] + 1.0f) / 32768.0f), true, false);
}

// Reads a fixed 512 pairs whatever size is passed, so data must hold at least kScopeBytes bytes.
int32_t CEnhancer::OnDrawGraphicContext(int32_t, void* target, const RECT* rc, void* data, int32_t) {
    if (!target || !rc || !data)
        return -3;
    int32_t sx = 1, sy = 1, cx = 0, cy = 0;
    if (rc->bottom > rc->top && rc->right > rc->left) {
        const int32_t hh = (rc->bottom - rc->top) / 2;
        const int32_t hw = (rc->right - rc->left) / 2;
        // A picture a few pixels across shows nothing readable: nothing is drawn.
        if (hh < 3 || hw < 3)
            return -2;
        // R - L and L + R span about 65536 to either side, so this divisor fits them into half the
        // picture: hh = 100 gives 655.
        sy = 65536 / hh;
        sx = 65536 / hw;
        cx = rc->left + hw;
        cy = rc->top + hh;
    }
    HDC dc = static_cast<HDC>(target);
    HPEN pen = CreatePen(PS_SOLID, 1, scopeColour);
    if (!pen)
        return -2;
    HGDIOBJ previous = SelectObject(dc, pen);
    const int16_t* pairs = static_cast<const int16_t*>(data);
    for (int32_t i = 0; i < kScopeBytes / 4; ++i) {
        const int32_t L = pairs[2 * i], R = pairs[2 * i + 1];
        // Equal channels fall on the vertical centre line and opposite ones on the horizontal; a
        // louder right channel leans right while both are positive.
        SetPixel(dc, (R - L) / sx + cx, cy - (L + R) / sy, scopeColour);
    }
    // The old pen goes back first, because GDI does not delete an object that is still selected.
    SelectObject(dc, previous);
    DeleteObject(pen);
    return -2;
}

namespace {
// Returns null when memory runs out, as does the karaoke builder; the settings are not used.
IAudioEffect* BuildEnhancer(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CEnhancer(true);
}
IAudioEffect* BuildKaraoke(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CKaraoke();
}
} // namespace

void RegisterEnhancerEffectClasses() {
    RegisterAudioEffectClassIfAbsent(171, BuildEnhancer);
    RegisterAudioEffectClassIfAbsent(172, BuildKaraoke);
}
