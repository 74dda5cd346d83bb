/*
 * Turns 0..100 slider positions into stored effect values with their on/off states, and back
 * again. Tables lead from a control or preset to a channel, and StoreChannelValue writes that
 * channel to the object or to the arrangement's margins. ChannelState carries the sharpening
 * direction and the bypass record from one call to the next, so the order of calls matters, above
 * all for bypass and for the sharpness threshold. The remaining functions copy settings between
 * objects, map preview points to source pixels and keep the TV-crop switches in step with the
 * objects.
 */
#include "vfx/VideoCleaningChannels.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/samples/SaveSampleBase.h"
#include "shell/AppObject.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace cleaning {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Columns are channel, slider, combo, check and edit. Ids repeat between rows: 1097 and 1107 serve
// both RFX_RED and FX_SEL_BLUR, so a check or edit id names a channel only together with its page.
const ChannelControls kChannels[] = {
    {kMarginTop, 0, 0, 1194, 2186},
    {kMarginLeft, 0, 0, 1194, 2187},
    {kMarginRight, 2197, 0, 0, 2183},
    {kMarginBottom, 2198, 0, 0, 2184},
    {RFX_BRIGHTNESS, 1374, 1091, 1122, 1104},
    {RFX_SATURATION, 1375, 1093, 1096, 1106},
    {RFX_CONTRAST, 1376, 1092, 1123, 1105},
    {RFX_BLUR, 1192, 1195, 1194, 1193},
    {RFX_RED, 1377, 1094, 1097, 1107},
    {RFX_GREEN, 1378, 1094, 1098, 1108},
    {RFX_BLUE, 1379, 1094, 1099, 1109},
    {FX_SEL_BLUR, 1191, 1195, 1097, 1107},
    {FX_BRIGHT_GAMMA, 1238, 1239, 1241, 1240},
};

struct SliderChannel {
    int32_t slider, page, channel;
};
// Slider ids occur once each, unlike the check and edit ids, so the slider alone is enough to find
// page and channel.
const SliderChannel kSliders[] = {
    {1191, kPageSharpness, FX_SEL_BLUR},       {1192, kPageSharpness, RFX_BLUR},
    {1238, kPageBrightness, FX_BRIGHT_GAMMA},  {1374, kPageBrightness, RFX_BRIGHTNESS},
    {1375, kPageColours, RFX_SATURATION},      {1376, kPageBrightness, RFX_CONTRAST},
    {1377, kPageColours, RFX_RED},             {1378, kPageColours, RFX_GREEN},
    {1379, kPageColours, RFX_BLUE},            {2197, kPageTvCrop, kMarginRight},
    {2198, kPageTvCrop, kMarginBottom},
};

// Each value packs one slider position per byte, in the order PresetChannels lists the channels.
// Combo 1094, index 1 holds 70, 50, 50: red 70 with green and blue neutral. In combo 1239 the
// second byte is the tone range that GammaPresetFromRange turns back into the row index, for
// example 18 into row 3.
const PresetRow kPresets[] = {
    {1091, 0, 2945, -1},
    {1091, 1, 2112, 30},
    {1091, 2, 2111, 45},
    {1091, 3, 2110, 55},
    {1091, 4, 2109, 70},
    {1239, 0, 3272, 55 | 2 << 8},
    {1239, 1, 3273, 55 | 50 << 8},
    {1239, 2, 3274, 55 | 34 << 8},
    {1239, 3, 3275, 55 | 18 << 8},
    {1092, 0, 2945, -1},
    {1092, 1, 2097, 30},
    {1092, 2, 2098, 45},
    {1092, 3, 2099, 55},
    {1092, 4, 2113, 70},
    {1093, 0, 2945, -1},
    {1093, 1, 2100, 0},
    {1093, 2, 2101, 45},
    {1093, 3, 2102, 55},
    {1093, 4, 2116, 70},
    {1094, 0, 2945, -1},
    {1094, 1, 2103, 70 | 50 << 8 | 50 << 16},
    {1094, 2, 2104, 40 | 50 << 8 | 50 << 16},
    {1094, 3, 2105, 50 | 70 << 8 | 50 << 16},
    {1094, 4, 2114, 50 | 40 << 8 | 50 << 16},
    {1094, 5, 2115, 50 | 50 << 8 | 70 << 16},
    {1094, 6, 2768, 50 | 50 << 8 | 40 << 16},
    {1195, 0, 2945, -1},
    {1195, 1, 2106, 40 | 10 << 8},
    {1195, 2, 2108, 40 | 50 << 8},
    {1195, 3, 2119, 30 | 10 << 8},
    {1195, 4, 2769, 30 | 50 << 8},
    {1195, 5, 2107, 70 | 50 << 8},
    {1195, 6, 2117, 70 | 60 << 8},
    {1195, 7, 2120, 90 | 50 << 8},
    {1195, 8, 2121, 90 | 60 << 8},
};

constexpr int32_t kAutoOn = 0x10002;
// The first character lands in the low byte, so 'YUY2' becomes 0x32595559, the form biCompression
// holds. The BYTE casts keep a negative char from spreading into the higher bytes.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
constexpr DWORD kYUY2 = FourCC('Y', 'U', 'Y', '2'), kUYVY = FourCC('U', 'Y', 'V', 'Y');
// Stands in when white balance is switched on while its stored value is still 0.
constexpr COLORREF kWhiteReference = 0xF0F0F0;

bool IsMargin(int32_t channel) {
    return channel == kMarginTop || channel == kMarginLeft || channel == kMarginRight || channel == kMarginBottom;
}

// Needs a non-null arrangement and a channel that passes IsMargin; any other channel would land on
// the bottom margin.
int32_t* MarginOf(ProjektInfo* a, int32_t channel) {
    // The arrangement keeps left, top, right, bottom.
    switch (channel) {
    case kMarginLeft:
        return &a->pi_AntiCropMargins[0];
    case kMarginTop:
        return &a->pi_AntiCropMargins[1];
    case kMarginRight:
        return &a->pi_AntiCropMargins[2];
    default:
        return &a->pi_AntiCropMargins[3];
    }
}

void SetValue(PlayListEntry* o, EffectParamId id, int32_t value) {
    SFXSetValue(o, id, value, 0);
}

} // namespace

// The position in this array is the index into BypassRecord::active, so remembering and restoring
// must both walk it in this order. The length 12 is also written out in their loops and in the
// record.
const EffectParamId kBypassParams[12] = {RFX_BRIGHTNESS, RFX_CONTRAST,   RFX_SATURATION,  RFX_RED,
                                         RFX_GREEN,      RFX_BLUE,       RFX_BLUR,        RFX_SHARPEN,
                                         FX_SEL_BLUR,    FX_BRIGHT_GAMMA, RFX_CLRCORR_ANGLE, RFX_CLRCORR_LEVEL};

// The order is also the order of the states SurveyAntiCropping returns.
const uint32_t kAntiCropKinds[3] = {SI_PICTURE, SI_VIDEO, SI_TITLE};

const ChannelControls* FindChannelControls(int32_t channel) {
    for (const ChannelControls& c : kChannels)
        if (c.channel == channel)
            return &c;
    return nullptr;
}

// Page and channel are left untouched when the slider is not found.
bool ChannelOfSlider(int32_t sliderId, int32_t* page, int32_t* channel) {
    for (const SliderChannel& s : kSliders)
        if (s.slider == sliderId) {
            *page = s.page;
            *channel = s.channel;
            return true;
        }
    return false;
}

int32_t MapRangeLinear(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t v) {
    if (x0 == x1 || v < std::min(x0, x1) || v > std::max(x0, x1))
        return -1;
    // The cast truncates toward zero after 0.5 is added, so an exact negative result comes out one
    // higher: slider 40 mapped from 0..40 onto -32768..-7068 gives -7067.5 and is stored as -7067.
    return static_cast<int32_t>(double(v - x0) * (y1 - y0) / (x1 - x0) + 0.5 + y0);
}

bool IsEffectOn(const PlayListEntry* object, EffectParamId id) {
    return IsObjectEffectActive(object, id, 0) != 0;
}

void SetEffectOn(PlayListEntry* object, EffectParamId id, bool on) {
    if (!object)
        return;
    if (on)
        SFXSetActive(object, id);
    else
        SFXSetPassive(object, id);
}

// For the threshold channel the answer depends on which of RFX_BLUR and RFX_SHARPEN is on in the
// object at this moment, so the direction has to be stored before its threshold is converted.
int32_t SliderToEffectValue(const PlayListEntry* object, int32_t channel, int32_t s, int32_t direction) {
    if (!object)
        return -1;
    // Exact rational forms of s * 655.35 - 32768 and (50 - s) * 1310.7 - 32767.5: C's division
    // truncates toward zero as the scale asks.
    switch (channel) {
    case RFX_BLUR:
        // Softening grows to the left of 50 and sharpening to the right, both from -32767 at 50 to
        // 32767 at the end. Slider 30 as blur and slider 70 as sharpen both give -6553.
        return ((50 - s) * 13107 - 327675) / 10;
    case RFX_SHARPEN:
        return ((s - 50) * 13107 - 327675) / 10;
    case FX_GAMMA_TYPE:
        return s;
    case FX_SEL_BLUR:
        // While softening, the threshold uses slider 0..50, and while sharpening 50..100. The
        // scale has a knee at -7068: the first 40 steps cover the lower part of the range and the
        // last 10 the much larger rest.
        if (IsEffectOn(object, RFX_BLUR)) {
            if (s <= 40)
                return MapRangeLinear(0, 40, -32768, -7068, s);
            if (s <= 50)
                return MapRangeLinear(40, 50, -7068, 32767, s);
            return 32767;
        }
        if (IsEffectOn(object, RFX_SHARPEN)) {
            if (s <= 50)
                return -32768;
            if (s <= 90)
                return MapRangeLinear(50, 90, -32768, -7068, s);
            return MapRangeLinear(90, 100, -7068, 32767, s);
        }
        // With neither direction on, the slider position is ignored and the threshold goes to the
        // end that suits the dialog's direction.
        return direction == RFX_BLUR ? 32767 : -32767;
    default:
        // Slider 0 gives -32768, 50 gives 0 and 100 gives 32767.
        return (s * 65535 - 3276800) / 100;
    }
}

int32_t EffectValueToSlider(const PlayListEntry* object, int32_t channel, int32_t v) {
    // Shifts the value to 0..65535; 64 bits keep the products below from overflowing for any
    // stored value.
    const int64_t u = int64_t{v} + 32768;
    switch (channel) {
    case RFX_BLUR:
        // 6619035 is 50.5 times 131070, so the extra half step makes the truncating division round
        // to the nearest position. A stored -6553 gives 30 here and 70 for sharpening.
        return static_cast<int32_t>((6619035 - u * 100) / 131070);
    case RFX_SHARPEN:
        return static_cast<int32_t>((u * 100 + 6619035) / 131070);
    case FX_SEL_BLUR:
        // The upper piece starts at -7067 because slider 40 is stored as that value, and it reads
        // back as 40.
        if (IsEffectOn(object, RFX_BLUR))
            return v >= -7067 ? MapRangeLinear(-7068, 32767, 40, 50, v) : MapRangeLinear(-32768, -7068, 0, 40, v);
        if (IsEffectOn(object, RFX_SHARPEN))
            return v >= -7067 ? MapRangeLinear(-7068, 32767, 90, 100, v) : MapRangeLinear(-32768, -7068, 50, 90, v);
        return 50;
    default:
        // The scale back divides by 653.35, so 32767 reads as 100.
        return static_cast<int32_t>(u * 100 / 65335);
    }
}

bool IsChannelValueActive(int32_t channel, int32_t slider) {
    if (IsMargin(channel) || channel == FX_GAMMA_TYPE)
        return slider != 0;
    return slider != 50;
}

void RememberActiveEffects(BypassRecord* r, const PlayListEntry* o) {
    for (int i = 0; i < 12; ++i)
        r->active[i] = IsEffectOn(o, kBypassParams[i]);
    // The three automatic effects are read as one setting: red alone means auto exposure, all
    // three together mean auto colour. The two flags can therefore not both be true.
    const bool a = IsEffectOn(o, FX_COLOR_RED_AUTO_EXPOSURE), b = IsEffectOn(o, FX_COLOR_GREEN_AUTO_COLOR),
               c = IsEffectOn(o, FX_COLOR_BLUE_AUTO_COLOR);
    r->autoExposure = a && !b && !c;
    r->autoColour = a && b && c;
    r->whiteBalance = IsEffectOn(o, FX_WHITE_BALANCE);
    r->redEye = IsEffectOn(o, FX_RED_EYE_FILTER);
}

void RestoreActiveEffects(const BypassRecord& r, PlayListEntry* o) {
    if (!o)
        return;
    for (int i = 0; i < 12; ++i)
        if (r.active[i])
            SFXSetActive(o, kBypassParams[i]);
    // Auto exposure is defined by red being on alone, so green and blue are switched off
    // explicitly; elsewhere this function only switches effects on.
    if (r.autoExposure) {
        SFXSetActive(o, FX_COLOR_RED_AUTO_EXPOSURE);
        SFXSetPassive(o, FX_COLOR_GREEN_AUTO_COLOR);
        SFXSetPassive(o, FX_COLOR_BLUE_AUTO_COLOR);
    }
    if (r.autoColour)
        for (EffectParamId id : {FX_COLOR_RED_AUTO_EXPOSURE, FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR})
            SFXSetActive(o, id);
    if (r.whiteBalance)
        SFXSetActive(o, FX_WHITE_BALANCE);
    if (r.redEye)
        SFXSetActive(o, FX_RED_EYE_FILTER);
}

// Only on/off states are recorded, not values, so restoring relies on the values staying in the
// object meanwhile.
void BypassCleaning(BypassRecord* r, PlayListEntry* o) {
    if (!o)
        return;
    RememberActiveEffects(r, o);
    for (EffectParamId id : kBypassParams)
        SFXSetPassive(o, id);
    for (EffectParamId id : {FX_COLOR_RED_AUTO_EXPOSURE, FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR,
                             FX_RED_EYE_FILTER, FX_WHITE_BALANCE})
        SFXSetPassive(o, id);
}

// Switch it on only from the normal state: a second call would record the effects as already
// switched off and lose the states to go back to.
void SetBypass(ChannelState& s, bool on) {
    if (!s.object)
        return;
    if (on)
        BypassCleaning(&s.record, s.object);
    else
        RestoreActiveEffects(s.record, s.object);
    s.bypass = on;
}

void LeaveBypass(ChannelState& s) {
    if (!s.bypass)
        return;
    s.bypass = false;
    RestoreActiveEffects(s.record, s.object);
}

// Call LeaveBypass first when a bypass is on. The channels that reach the end of this function
// take a new record from the object, which would otherwise replace the remembered states with the
// switched-off ones.
bool StoreChannelValue(ChannelState& s, int32_t channel, int32_t slider) {
    const bool active = IsChannelValueActive(channel, slider);
    if (IsMargin(channel)) {
        if (s.arrangement)
            *MarginOf(s.arrangement, channel) = slider;
        return active;
    }
    PlayListEntry* o = s.object;
    if (!o)
        return active;
    switch (channel) {
    case RFX_BLUR: {
        // A slider at exactly 50 keeps the previous direction, so the neutral position does not
        // count as a change.
        const int32_t old = s.direction;
        if (slider < 50)
            s.direction = RFX_BLUR;
        else if (slider > 50)
            s.direction = RFX_SHARPEN;
        const bool changed = old != s.direction;
        // The threshold keeps its slider position across a change of direction.
        const int32_t threshold =
            changed ? EffectValueToSlider(o, FX_SEL_BLUR, LoadEffectValue(o, FX_SEL_BLUR)) : 0;
        SFXSetPassive(o, RFX_BLUR);
        SFXSetPassive(o, RFX_SHARPEN);
        SetEffectOn(o, s.direction, active);
        const int32_t v = SliderToEffectValue(o, s.direction, slider, s.direction);
        // A result above 32767 comes from a slider past its range, such as 33422 for 101 on a
        // centred channel, and leaves the stored value alone.
        if (v <= 32767)
            SetValue(o, s.direction, v);
        if (changed) {
            // Converted again because the same stored number means another position in the new
            // direction; the new direction is already set in the object by now.
            const int32_t t = SliderToEffectValue(o, FX_SEL_BLUR, threshold, s.direction);
            if (t <= 32767)
                SetValue(o, FX_SEL_BLUR, t);
        }
        break;
    }
    case FX_COLOR_COMPRESSION:
    case FX_RED_EYE_FILTER:
        SetEffectOn(o, channel, slider != 0);
        return slider != 0;
    case FX_COLOR_RED_AUTO_EXPOSURE:
    case FX_COLOR_GREEN_AUTO_COLOR:
    case FX_COLOR_BLUE_AUTO_COLOR:
        SetEffectOn(o, channel, slider != 0);
        SetValue(o, channel, slider ? kAutoOn : 0);
        return slider != 0;
    case FX_WHITE_BALANCE:
        SetEffectOn(o, channel, slider != 0);
        // A reference colour picked earlier is kept; only a value of 0 is replaced by the default.
        if (slider && LoadEffectValue(o, FX_WHITE_BALANCE) == 0)
            SetValue(o, FX_WHITE_BALANCE, static_cast<int32_t>(kWhiteReference));
        return slider != 0;
    case FX_GAMMA_TYPE:
        SetEffectOn(o, channel, active);
        SetValue(o, channel, slider);
        return active;
    default: {
        SetEffectOn(o, channel, active);
        const int32_t v = SliderToEffectValue(o, channel, slider, s.direction);
        if (v <= 32767)
            SetValue(o, channel, v);
        break;
    }
    }
    // A neutral bright gamma takes the gamma type down with it. Moving away from 50 does not
    // switch the type on again; that needs its own store.
    if (channel == FX_BRIGHT_GAMMA && slider == 50)
        SFXSetPassive(o, FX_GAMMA_TYPE);
    RememberActiveEffects(&s.record, o);
    return active;
}

// ---- Presets ----

const PresetRow* PresetTable(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kPresets));
    return kPresets;
}

// The user row also holds -1, so a caller cannot tell it from a missing row. Compare with -1 and
// not with 0, which is a real value in combo 1093, index 1.
int32_t LookUpPresetValue(int32_t combo, int32_t index) {
    for (const PresetRow& r : kPresets)
        if (r.combo == combo && r.index == index)
            return r.value;
    return -1;
}

// Without a match the answer is row 0: the user row in most combos, but the first tone range in
// 1239, which has no user row.
int32_t PresetIndexForValue(int32_t combo, int32_t packed) {
    for (const PresetRow& r : kPresets)
        if (r.combo == combo && r.value != -1 && r.value == packed)
            return r.index;
    return 0;
}

// Entry i belongs to byte i of the packed preset value. For 1195 the blur channel comes before the
// threshold, and the values should be stored in that order because the threshold's conversion
// depends on the direction the blur slider sets.
bool PresetChannels(int32_t combo, int32_t c[3]) {
    c[0] = c[1] = c[2] = 0;
    switch (combo) {
    case 1091:
        c[0] = RFX_BRIGHTNESS, c[1] = FX_GAMMA_TYPE;
        return true;
    case 1092:
        c[0] = RFX_CONTRAST;
        return true;
    case 1093:
        c[0] = RFX_SATURATION;
        return true;
    case 1094:
        c[0] = RFX_RED, c[1] = RFX_GREEN, c[2] = RFX_BLUE;
        return true;
    case 1195:
        c[0] = RFX_BLUR, c[1] = FX_SEL_BLUR;
        return true;
    case 1239:
        c[0] = FX_BRIGHT_GAMMA, c[1] = FX_GAMMA_TYPE;
        return true;
    default:
        return false;
    }
}

int32_t GammaPresetFromRange(int32_t range) {
    switch (range) {
    case 18:
        return 3;
    case 34:
        return 2;
    case 50:
        return 1;
    default:
        return 0;
    }
}

// ---- Value edits ----

int32_t ParseLeadingNumber(const char* text) {
    int64_t v = 0;
    for (const char* p = text ? text : ""; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Stops long before the 64-bit sum could overflow, however many digits follow.
        if (v > 1000000)
            return 1000000; // far above every range
    }
    return static_cast<int32_t>(v);
}

// With a last value of 40, "405" restores 40, "40" is unchanged and "7" sets 7. An empty text
// counts as 0 and is therefore a real change.
EditResult JudgeEdit(const char* text, int32_t* last, int32_t* value) {
    const int32_t v = ParseLeadingNumber(text);
    if (v > 100) {
        *value = *last;
        return EditResult::Restore;
    }
    *value = v;
    if (v == *last)
        return EditResult::Unchanged;
    *last = v;
    return EditResult::Set;
}

// ---- Copies ----

void CopyCleaningSettings(PlayListEntry* d, const PlayListEntry* s) {
    if (!d || !s)
        return;
    static const EffectParamId kValues[] = {RFX_SATURATION, RFX_BRIGHTNESS, FX_GAMMA_TYPE, FX_BRIGHT_GAMMA,
                                            RFX_CONTRAST,   RFX_RED,        RFX_GREEN,     RFX_BLUE,
                                            RFX_BLUR,       RFX_SHARPEN,    FX_SEL_BLUR};
    for (EffectParamId id : kValues)
        SetValue(d, id, SFXGetValue(s, id, nullptr));
    // The states are written after all the values, so the source's on/off state has the last word
    // for these channels.
    for (EffectParamId id : kValues)
        SetEffectOn(d, id, IsEffectOn(s, id));
    SetEffectOn(d, FX_ANTIFLIMMER, IsEffectOn(s, FX_ANTIFLIMMER));
    SetEffectOn(d, RFX_ANTI_CROPPING, IsEffectOn(s, RFX_ANTI_CROPPING));
    for (EffectParamId id : {FX_COLOR_RED_AUTO_EXPOSURE, FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR}) {
        const bool on = IsEffectOn(s, id);
        SetEffectOn(d, id, on);
        // The value is rebuilt from the state instead of being copied, the same pair
        // StoreChannelValue writes.
        SetValue(d, id, on ? kAutoOn : 0);
    }
    if (IsEffectOn(s, FX_WHITE_BALANCE)) {
        SFXSetActive(d, FX_WHITE_BALANCE);
        SetValue(d, FX_WHITE_BALANCE, LoadEffectValue(s, FX_WHITE_BALANCE));
    } else {
        SFXSetPassive(d, FX_WHITE_BALANCE);
        // Clearing the value makes a later switch-on in StoreChannelValue start from the default
        // white reference.
        SetValue(d, FX_WHITE_BALANCE, 0);
    }
    SetValue(d, RFX_CLRCORR_LEVEL, SFXGetValue(s, RFX_CLRCORR_LEVEL, nullptr));
    SetValue(d, RFX_CLRCORR_ANGLE, SFXGetValue(s, RFX_CLRCORR_ANGLE, nullptr));
    SetEffectOn(d, RFX_CLRCORR_LEVEL, IsEffectOn(s, RFX_CLRCORR_LEVEL));
    // Flags are added, never cleared; the rotation quarter stays the destination's.
    d->ple_FXFlags |= s->ple_FXFlags & ~PLE_FX_ROTATION_MASK;
}

// The target is reset before anything is read, so it must not be the source object itself. A null
// source leaves the plain defaults.
void SnapshotCleaningSettings(PlayListEntry* into, const PlayListEntry* from) {
    *into = PlayListEntry{};
    SetNewObjectEffectDefaults(into);
    CopyCleaningSettings(into, from);
}

int32_t ApplyCleaningToAllObjects(const PlayListEntry* source, ProjektInfo* arrangement) {
    if (!source || !arrangement)
        return 0;
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o == source || !modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE))
                continue;
            CopyCleaningSettings(o, source);
            // Marked for each object reached, even if its settings were already the same; the
            // count follows the same rule.
            o->ple_Flags |= PLE_CHANGED;
            ++n;
        }
    return n;
}

// ---- Tint ----

Tint TintFromWheel(double a, double b) {
    // The radius in percent is scaled so that 100 becomes 32640, which is 255 times 128. Anything
    // up to 256 counts as off: the centre is off, while a point one percent away already gives
    // 326.
    const double m = std::sqrt(a * a + b * b) * 0.01 * 32640.0;
    // The arguments put angle 0 on the positive b axis: a = 100, b = 0 is a quarter turn and is
    // stored as 16384, with 32768 standing for half a turn.
    const double phi = std::atan2(a, b);
    return Tint{static_cast<int32_t>(phi * 32768.0 / kPi), static_cast<int32_t>(m), m > 256.0};
}

// Both steps truncate toward zero, so a point can come back slightly nearer the centre: a = 50 is
// stored as amount 16320, becomes 127 and returns as 49.
void WheelFromTint(int32_t angle, int32_t amount, int32_t* a, int32_t* b) {
    const double phi = angle * kPi / 32768.0;
    *a = static_cast<int32_t>(amount * std::sin(phi) / 128.0) * 100 / 255;
    *b = static_cast<int32_t>(amount * std::cos(phi) / 128.0) * 100 / 255;
}

// ---- Preview picks ----

POINT RotatePoint(POINT p, double cx, double cy, double angle) {
    // With y pointing down, as in window coordinates, a positive angle turns clockwise on the
    // screen.
    const double c = std::cos(angle), s = std::sin(angle), x = p.x - cx, y = p.y - cy;
    return POINT{RoundToInt(cx + x * c - y * s, 0.5), RoundToInt(cy + x * s + y * c, 0.5)};
}

RECT RotateRectBounds(const RECT& r, double cx, double cy, double angle) {
    const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // Starts inside out, so the first corner replaces all four sides.
    RECT out{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (POINT c : corners) {
        const POINT q = RotatePoint(c, cx, cy, angle);
        out.left = std::min(out.left, q.x);
        out.top = std::min(out.top, q.y);
        out.right = std::max(out.right, q.x);
        out.bottom = std::max(out.bottom, q.y);
    }
    return out;
}

bool RedEyeRegionFromRect(const RECT& t, const RECT& r, int32_t mw, int32_t mh, double region[4]) {
    const int64_t rw = int64_t{r.right} - r.left, rh = int64_t{r.bottom} - r.top;
    // An empty placement shows nothing to pick from.
    if (rw <= 0 || rh <= 0 || mw <= 0 || mh <= 0)
        return false;
    if (!(t.left < r.right && t.right > r.left && t.top < r.bottom && t.bottom > r.top))
        return false;
    // Scales from the placement to source pixels in 64 bits. With a 200 by 100 placement at the
    // origin and a 400 by 200 source, the tracker 50, 20, 100, 60 covers pixels 100, 40 to 200,
    // 120 and gives 0.25, 0.2, 0.5, 0.6.
    int64_t x0 = (t.left - r.left) * int64_t{mw} / rw, x1 = (t.right - r.left) * int64_t{mw} / rw;
    int64_t y0 = (t.top - r.top) * int64_t{mh} / rh, y1 = (t.bottom - r.top) * int64_t{mh} / rh;
    // The far edges are limited first because they are the upper bounds of the clamps below. The
    // overlap test keeps them from being negative, so each clamp has a valid range. The far edge
    // ends at the last pixel, so a region never reaches 1.0.
    y1 = std::min<int64_t>(std::max(y1, y0), mh - 1);
    x1 = std::min<int64_t>(std::max(x1, x0), mw - 1);
    x0 = std::clamp<int64_t>(x0, 0, x1);
    y0 = std::clamp<int64_t>(y0, 0, y1);
    region[0] = double(x0) / mw;
    region[1] = double(y0) / mh;
    region[2] = double(x1) / mw;
    region[3] = double(y1) / mh;
    return true;
}

bool PipettePixel(POINT p, const RECT& r, int32_t mw, int32_t mh, int32_t* px, int32_t* py) {
    const int64_t rw = int64_t{r.right} - r.left, rh = int64_t{r.bottom} - r.top;
    if (rw <= 0 || rh <= 0 || mw <= 0 || mh <= 0)
        return false;
    // The right and bottom edges lie outside the placement, as they do for a window rectangle:
    // a point there would read past the last column or row.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return false;
    *px = static_cast<int32_t>((p.x - r.left) * int64_t{mw} / rw);
    *py = static_cast<int32_t>((p.y - r.top) * int64_t{mh} / rh);
    return true;
}

int32_t BitmapStride(const BITMAPINFOHEADER* h) {
    if (!h)
        return 0;
    switch (h->biCompression) {
    case BI_RGB:
    case kYUY2:
    case kUYVY:
        // Rounds the row up to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and
        // take 16.
        return static_cast<int32_t>((int64_t{h->biWidth} * h->biBitCount + 31) / 8 & ~int64_t{3});
    default:
        return 0;
    }
}

COLORREF ReadPixelColour(const BITMAPINFOHEADER* h, const BYTE* bits, int32_t px, int32_t py) {
    const int32_t stride = BitmapStride(h);
    const int32_t height = h ? std::abs(h->biHeight) : 0;
    // A null header gives stride 0, so the test stops before the header is read. The packed YUV
    // layouts have a stride but are turned away here, since the bytes below are taken as blue,
    // green, red.
    if (!bits || !stride || h->biCompression != BI_RGB || h->biBitCount < 24 || px < 0 || px >= h->biWidth ||
        py < 0 || py >= height)
        return 0xFFFFFF;
    // Rows count from the bottom unless the height is negative; the top row is height - 1.
    const int32_t row = h->biHeight > 0 ? height - 1 - py : py;
    const BYTE* p = bits + int64_t{row} * stride + int64_t{px} * (h->biBitCount / 8);
    return RGB(p[2], p[1], p[0]);
}

// ---- Film ----

int32_t FilmPositionFromSlider(int32_t value, int32_t min, int32_t max, int32_t length) {
    // The length test also keeps the clamp below from getting an upper bound under 0.
    if (max == min || length <= 0)
        return 0;
    // Slider 500 of 0..1000 over a length of 5001 gives position 2500.
    const int32_t p = RoundToInt(double(value - min) * (length - 1) / double(max - min), 0.5);
    return std::clamp(p, 0, length - 1);
}

// Takes exactly one kind; a combination of kinds gives 0 and so changes no bit in
// SetAntiCroppingForKind.
uint32_t AntiCropBitOfKind(uint32_t kind) {
    switch (kind) {
    case SI_PICTURE:
        return PI2_ANTICROP_BMPS;
    case SI_VIDEO:
        return PI2_ANTICROP_VIDEOS;
    case SI_TITLE:
        return PI2_ANTICROP_TITLES;
    default:
        return 0;
    }
}

void SetAntiCroppingForKind(ProjektInfo* a, uint32_t kind, bool on) {
    if (!a)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // Objects already in the wanted state are passed over, so they are not marked changed.
            if (!modelwalk::IsKind(o, kind) || IsEffectOn(o, RFX_ANTI_CROPPING) == on)
                continue;
            SetEffectOn(o, RFX_ANTI_CROPPING, on);
            o->ple_Flags |= PLE_CHANGED;
        }
    if (on)
        a->pi_Flags2 |= AntiCropBitOfKind(kind);
    else
        a->pi_Flags2 &= ~AntiCropBitOfKind(kind);
}

void SurveyAntiCropping(const ProjektInfo* a, int32_t states[3]) {
    for (int k = 0; k < 3; ++k) {
        bool someOn = false, someOff = false;
        for (SampleInfo* t = a ? modelwalk::FirstTrack(a) : nullptr; t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsKind(o, kAntiCropKinds[k]))
                    (IsEffectOn(o, RFX_ANTI_CROPPING) ? someOn : someOff) = true;
        const bool bit = a && (a->pi_Flags2 & AntiCropBitOfKind(kAntiCropKinds[k]));
        // Mixed also covers objects that agree with each other but not with the arrangement's bit:
        // all videos on with the bit clear gives -1. Without objects of the kind the bit alone
        // decides.
        const bool mixed = (someOn && someOff) || (someOn && !bit) || (someOff && bit);
        states[k] = mixed ? -1 : bit ? 1 : 0;
    }
}

void StoreTvCrop(ProjektInfo* film, const char* const margins[4], bool crop, bool showFrame) {
    // This switch belongs to the program and not to the film, so it is stored even when there is
    // no film.
    SaveSampleBase.ssb_AntiCroppingShowFrame = showFrame ? 1 : 0;
    if (!film)
        return;
    for (int i = 0; i < 4; ++i)
        film->pi_AntiCropMargins[i] = ParseLeadingNumber(margins[i]);
    film->pi_AntiCropOn = crop ? 1 : 0;
    // The program keeps top, bottom, left, right.
    const int32_t* m = film->pi_AntiCropMargins;
    int32_t* last = SaveSampleBase.ssb_AntiCroppingPercent;
    // Typed margins left 1, top 2, right 3, bottom 4 are kept here as 2, 4, 1, 3.
    last[0] = m[1], last[1] = m[3], last[2] = m[0], last[3] = m[2];
    // The three switches are taken from the film's flags, so SetAntiCroppingForKind has to run
    // before this for a new choice to be saved.
    CNelk4App::WriteSettingInt("Project", "AntiCroppingBmps", (film->pi_Flags2 & PI2_ANTICROP_BMPS) ? 1 : 0);
    CNelk4App::WriteSettingInt("Project", "AntiCroppingVideos", (film->pi_Flags2 & PI2_ANTICROP_VIDEOS) ? 1 : 0);
    CNelk4App::WriteSettingInt("Project", "AntiCroppingTitles", (film->pi_Flags2 & PI2_ANTICROP_TITLES) ? 1 : 0);
}

} // namespace cleaning
