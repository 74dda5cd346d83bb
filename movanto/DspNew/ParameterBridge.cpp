/*
 * Resolves settings of up to three effects by name or number, and turns to the bridge's own fields
 * where an effect lacks the parameter. Denoiser names go through one row table, so reading and
 * writing agree on number and field; bypass is handled apart, being the effect's active state and
 * not a parameter. Setters change an effect or a fallback field, and Snapshot then carries the
 * scalars and curves over to the engine. Curves are read at the engine's curve length and
 * sanitised before they are published.
 */
#include "DspNew/ParameterBridge.h"

#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectral {

// Only a positive result of the range query counts as present; the range itself is thrown away. A
// null effect has no parameters, so callers may pass one.
bool HasParameter(IAudioEffect* e, int32_t id) {
    float lo, hi, def;
    return e && e->GetParameterRangeById(id, &lo, &hi, &def) > 0;
}

// The fallback covers two cases: the parameter is missing, or its value is NaN or infinite.
float ParameterOr(IAudioEffect* e, int32_t id, float fallback) {
    if (!HasParameter(e, id))
        return fallback;
    const float v = e->GetParameterValueById(id);
    return std::isfinite(v) ? v : fallback;
}

namespace {

// The comparison is exact and case-sensitive, which is why "mix" and "Mix" are both listed by
// callers. A null name matches nothing.
bool Is(const char* name, const char* a, const char* b = nullptr) {
    return name && (std::strcmp(name, a) == 0 || (b && std::strcmp(name, b) == 0));
}

// A missing effect counts as switched off.
bool SwitchedOff(IAudioEffect* e) {
    return !e || !e->IsActive(true);
}

// Only exactly 1 bypasses; any other value, 0.5 included, clears the bypass.
void SetSwitch(IAudioEffect* e, float value) {
    if (e)
        e->SetBypass(value == 1.0f);
}

// The denoiser family's rows: name(s), parameter number, fallback field.
struct DenoiserRow {
    const char* name;
    const char* alias;
    int32_t id;
    // Exactly one of f and i is set in each row. The accessors test f and otherwise go through i
    // unchecked, so a row with neither would use a null member pointer.
    float DenoiserFallback::*f;
    int32_t DenoiserFallback::*i;
};

// GetValue and SetValue both search this table and stop at the first match, so a new row makes a
// name readable and writable at once.
const DenoiserRow kDenoiserRows[] = {
    {"ampfaktor", nullptr, 0, &DenoiserFallback::ampfaktor, nullptr},
    {"mix", "Mix", 1, &DenoiserFallback::mix, nullptr},
    {"SubBassFilterFlag", nullptr, 2, nullptr, &DenoiserFallback::subBass},
    {"Length", nullptr, 3, nullptr, &DenoiserFallback::length},
    {"AutoLengthFlag", nullptr, 4, nullptr, &DenoiserFallback::autoLength},
    {"SpektrMinBackup", nullptr, 24, &DenoiserFallback::spektrMinBackup, nullptr},
    {"SpektrMaxBackup", nullptr, 25, &DenoiserFallback::spektrMaxBackup, nullptr},
    {"SpektrMin", nullptr, 50, &DenoiserFallback::spektrMin, nullptr},
    {"SpektrMax", nullptr, 51, &DenoiserFallback::spektrMax, nullptr},
    {"inversflag", nullptr, 12, nullptr, &DenoiserFallback::inversflag},
    {"CamcorderNoiseFlag", nullptr, 26, nullptr, &DenoiserFallback::camcorder},
    {"LanguageOptimizedFlag", nullptr, 27, nullptr, &DenoiserFallback::language},
    {"HumNoiseRatio", nullptr, 28, &DenoiserFallback::humNoiseRatio, nullptr},
};

// The one range query serves as the existence test and supplies the default, so a number the
// effect lacks is dropped without touching any fallback field.
void WriteNumbered(IAudioEffect* e, int32_t number, float value, bool useDefault) {
    float lo, hi, def;
    if (!e || number == -1 || e->GetParameterRangeById(number, &lo, &hi, &def) <= 0)
        return;
    e->SetParameterValueById(number, useDefault ? def : value, false, true);
}

// A curve fit for the processing: non-finite values and denormals give `fill`.
void Sanitise(std::vector<float>& v, float fill) {
    // Zero needs its own test because isnormal(0) is false: without it the zero gains of a filter
    // curve, read with a fill of 1, would turn into unity.
    for (float& x : v)
        if (!std::isfinite(x) || (x != 0 && !std::isnormal(x)))
            x = fill;
}

// Gives `out` exactly `length` values even on failure, all equal to `fill` then. After a short
// read the positions not delivered keep the fill as well. The length must not be negative, as it
// is cast to size_t.
bool ReadCurve(IAudioEffect* e, int32_t id, int32_t length, float fill, std::vector<float>* out) {
    out->assign(static_cast<size_t>(length), fill);
    if (!e)
        return false;
    const int32_t got = ReadEffectFloats(e, id, out->data(), length);
    if (got <= 0)
        return false;
    Sanitise(*out, fill);
    return true;
}

} // namespace

float DspParameterBridge::GetValue(const char* name) {
    // Without a denoiser every name reads 0, "bypflag" too; the fallback fields count only when a
    // denoiser is there but lacks the parameter.
    if (!denoiser || !name)
        return 0;
    if (Is(name, "bypflag", "BypDenoiseFlag"))
        return SwitchedOff(denoiser) ? 1.0f : 0.0f;
    for (const DenoiserRow& row : kDenoiserRows)
        if (Is(name, row.name, row.alias)) {
            const float fallback = row.f ? denoiserParams.*row.f : static_cast<float>(denoiserParams.*row.i);
            return ParameterOr(denoiser, row.id, fallback);
        }
    return 0;
}

void DspParameterBridge::SetValue(const char* name, float value) {
    if (!denoiser || !name)
        return;
    if (Is(name, "bypflag", "BypDenoiseFlag")) {
        SetSwitch(denoiser, value);
        return;
    }
    for (const DenoiserRow& row : kDenoiserRows)
        if (Is(name, row.name, row.alias)) {
            // The value goes to one place only, the effect or the fallback field. Integer fields
            // drop the fraction, so 2.7 is kept as 2.
            if (HasParameter(denoiser, row.id))
                denoiser->SetParameterValueById(row.id, value, false, false);
            else if (row.f)
                denoiserParams.*row.f = value;
            else
                denoiserParams.*row.i = static_cast<int32_t>(value);
            return;
        }
}

float DspParameterBridge::GetDehisserValue(const char* name) {
    if (!dehisser || !name)
        return 0;
    if (Is(name, "ampfaktor"))
        return ParameterOr(dehisser, 0, dehisserParams.ampfaktor);
    if (Is(name, "mix", "Mix"))
        return ParameterOr(dehisser, 1, dehisserParams.mix);
    // The dehisser has its own numbering: this flag is 11 here but 12 in the denoiser's table.
    if (Is(name, "inversflag"))
        return ParameterOr(dehisser, 11, dehisserParams.inversflag);
    if (Is(name, "bypflag", "BypDehissFlag"))
        return SwitchedOff(dehisser) ? 1.0f : 0.0f;
    if (Is(name, "volume"))
        return ParameterOr(dehisser, 192, dehisserParams.volume);
    return 0;
}

float DspParameterBridge::GetDenoiserNumbered(int32_t number) {
    // Number 13 means the bypass switch in the numbered access, while 13 as a buffer id in
    // Snapshot is the analysis curve.
    if (number == 13)
        return SwitchedOff(denoiser) ? 1.0f : 0.0f;
    return ParameterOr(denoiser, number, 0);
}

void DspParameterBridge::SetDenoiserNumbered(int32_t number, float value, bool useDefault) {
    if (number == 13)
        SetSwitch(denoiser, value);
    else
        WriteNumbered(denoiser, number, value, useDefault);
}

float DspParameterBridge::GetDehisserNumbered(int32_t number) {
    if (!dehisser)
        return number == 6 ? 1.0f : 0.0f;
    if (number == 6)
        return SwitchedOff(dehisser) ? 1.0f : 0.0f;
    return ParameterOr(dehisser, number, 0);
}

void DspParameterBridge::SetDehisserNumbered(int32_t number, float value, bool useDefault) {
    if (number == 6)
        SetSwitch(dehisser, value);
    else
        WriteNumbered(dehisser, number, value, useDefault);
}

// Looks in the filter first, then the dehisser, then the stored fields. Without a filter the
// dehisser is not asked at all, and number 14 gives the stored bypass instead of the live state.
float DspParameterBridge::GetFftFilterNumbered(int32_t number) {
    const FilterFallback& f = fftFilterParams;
    auto fallback = [&]() -> float {
        switch (number) {
        case 5:
            return 2048;
        case 7:
            return f.level;
        case 9:
            return f.storedGain;
        case 14:
            return static_cast<float>(f.bypass);
        case 16:
            return static_cast<float>(f.scrollx);
        case 17:
            return static_cast<float>(f.scrolly);
        case 18:
            return static_cast<float>(f.scrollyfilter);
        case 19:
            return static_cast<float>(f.zoomx);
        case 20:
            return static_cast<float>(f.histo);
        case 21:
            return static_cast<float>(f.hznote);
        case 22:
            return static_cast<float>(f.scalex);
        case 23:
            return static_cast<float>(f.scaley);
        default:
            return 0;
        }
    };
    if (!fftFilter)
        return fallback();
    if (number == 14)
        return SwitchedOff(fftFilter) ? 1.0f : 0.0f;
    if (HasParameter(fftFilter, number))
        return fftFilter->GetParameterValueById(number);
    if (HasParameter(dehisser, number))
        return dehisser->GetParameterValueById(number);
    return fallback();
}

// Unlike SetValue, this also records the value in the bridge's field when an effect has taken it,
// so the number can still be read back once no filter is set.
void DspParameterBridge::SetFftFilterNumbered(int32_t number, float value, bool useDefault) {
    FilterFallback& f = fftFilterParams;
    if (number == 14) {
        if (fftFilter) {
            // Above 0.5 bypasses and below 0.5 reactivates, the latter only if the filter is off
            // at present; exactly 0.5 leaves the effect alone.
            if (value > 0.5f)
                fftFilter->SetBypass(true);
            else if (value < 0.5f && SwitchedOff(fftFilter))
                fftFilter->SetActive(true);
        }
    } else if (HasParameter(fftFilter, number)) {
        WriteNumbered(fftFilter, number, value, useDefault);
    } else if (HasParameter(dehisser, number)) {
        // The range is asked again just for its default. WriteNumbered is not used because this
        // write passes true as the third argument where WriteNumbered passes false.
        float lo, hi, def;
        dehisser->GetParameterRangeById(number, &lo, &hi, &def);
        dehisser->SetParameterValueById(number, useDefault ? def : value, true, true);
    }
    // Truncated towards zero, so 1.9 becomes 1; levels 7 and 9 keep the unrounded value.
    const auto whole = static_cast<int32_t>(value);
    switch (number) {
    case 7:
        f.level = value;
        break;
    case 9:
        f.storedGain = value;
        break;
    case 14:
        f.bypass = whole;
        break;
    case 16:
        f.scrollx = whole;
        break;
    case 17:
        f.scrolly = whole;
        break;
    case 18:
        f.scrollyfilter = whole;
        break;
    case 19:
        f.zoomx = whole;
        break;
    case 20:
        f.histo = whole;
        break;
    case 21:
        f.hznote = whole;
        break;
    case 22:
        f.scalex = whole;
        break;
    case 23:
        f.scaley = whole;
        break;
    default:
        break;
    }
}

int32_t DspParameterBridge::BufferId(const char* name) {
    static const struct {
        const char* name;
        int32_t id;
    } rows[] = {{"NBQKanal1", 11},          {"NBQKanal2", 12},       {"Analysebuffer", 13},
                {"Drawbuffer", 30},         {"NBQKanal1Backup", 14}, {"NBQKanal2Backup", 15},
                {"AnalysebufferBackup", 16}};
    for (const auto& r : rows)
        if (Is(name, r.name))
            return r.id;
    return -1;
}

// The early returns leave `out` as it was; it is resized only once ReadCurve is reached.
bool DspParameterBridge::GetBuffer(const char* name, std::vector<float>* out) {
    const int32_t id = BufferId(name);
    if (!out || id < 0 || !denoiser)
        return false;
    const int32_t bytes = denoiser->GetDataParameterSize(id);
    if (bytes <= 0)
        return false;
    // The size is in bytes and a float takes four, so 8196 bytes give 2049 values.
    return ReadCurve(denoiser, id, bytes / 4, 0.0f, out);
}

void DspParameterBridge::Snapshot() {
    // Nothing is stored until the engine has a curve length, since every curve below is sized by
    // it.
    if (!engine || engine->CurveLength() <= 0)
        return;
    EngineSettings& s = engine->settings;
    s.denoiserAmp.store(GetValue("ampfaktor"));
    // Limited before it is stored, so a mix of 55 reaches the engine as 40.
    s.denoiserMix.store(std::clamp(GetValue("mix"), 0.0f, 40.0f));
    // Asks the effect directly: GetValue("bypflag") gives 0 without a denoiser, whereas
    // SwitchedOff counts a missing one as off.
    s.denoiserOff.store(SwitchedOff(denoiser) ? 1 : 0);
    s.denoiserInvert.store(static_cast<int32_t>(GetValue("inversflag")));
    s.subBass.store(static_cast<int32_t>(GetValue("SubBassFilterFlag")));
    s.camcorder.store(static_cast<int32_t>(GetValue("CamcorderNoiseFlag")));
    s.language.store(static_cast<int32_t>(GetValue("LanguageOptimizedFlag")));
    // Numbers 33 and 34 have no named row, so they are read by number and give 0 when absent.
    s.denoiserCamcorderProfile.store(static_cast<int32_t>(GetDenoiserNumbered(33)));
    s.voiceProtection.store(static_cast<int32_t>(GetDenoiserNumbered(34)));
    s.dehisserAmp.store(GetDehisserValue("ampfaktor"));
    s.dehisserMix.store(std::clamp(GetDehisserValue("mix"), 0.0f, 40.0f));
    s.dehisserInvert.store(static_cast<int32_t>(GetDehisserValue("inversflag")));
    s.dehisserOff.store(SwitchedOff(dehisser) ? 1 : 0);
    s.learnedFloor.store(static_cast<int32_t>(GetDehisserNumbered(33)));
    s.filterOff.store(SwitchedOff(fftFilter) ? 1 : 0);

    const int32_t length = engine->CurveLength();
    std::vector<float> curve;
    // The filter curve at the filter's level ("vol2", -40..+20 dB).
    if (ReadCurve(fftFilter, 10, length, 1.0f, &curve)) {
        // Without the parameter the level is 0 dB, a gain of 1. A level of -40 gives 0.01, 6 gives
        // about 2 and 20 gives 10.
        const float level = std::clamp(ParameterOr(fftFilter, 7, 0.0f), -40.0f, 20.0f);
        const float gain = std::pow(10.0f, level / 20.0f);
        for (float& v : curve)
            v *= gain;
        engine->PublishCurve(CURVE_FILTER, curve.data(), length, 1.0f);
    } else {
        // The absence is published too, with a fill of 1, instead of making no call and leaving an
        // earlier filter curve standing.
        engine->PublishCurve(CURVE_FILTER, nullptr, 0, 1.0f);
    }
    // `curve` has to keep the first print until the second channel is settled, since it may be
    // published for both; hence the separate vector for the second print and the analysis read
    // coming last.
    const bool first = ReadCurve(denoiser, 11, length, 0.0f, &curve);
    engine->PublishCurve(CURVE_PRINT1, first ? curve.data() : nullptr, first ? length : 0, 0.0f);
    std::vector<float> second;
    // A second print that is readable but all zero counts as missing.
    const bool hasSecond = ReadCurve(denoiser, 12, length, 0.0f, &second) &&
                           std::any_of(second.begin(), second.end(), [](float v) { return v != 0; });
    // A mono print serves both channels.
    if (hasSecond)
        engine->PublishCurve(CURVE_PRINT2, second.data(), length, 0.0f);
    else
        engine->PublishCurve(CURVE_PRINT2, first ? curve.data() : nullptr, first ? length : 0, 0.0f);
    // Unlike the prints, an unreadable analysis curve is not published as empty; no call is made
    // for it.
    if (ReadCurve(denoiser, 13, length, 0.0f, &curve))
        engine->PublishCurve(CURVE_ANALYSIS, curve.data(), length, 0.0f);
}

} // namespace spectral
