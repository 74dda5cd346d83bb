// The cleaning channels of the video cleaning dialogs: each adjustable value (an effect parameter
// of the object, or one of the arrangement's four TV-crop margins) on a 0..100 slider scale, its
// rule for when the effect is on, the conversions to and from the stored effect value, the preset
// table, the bypass record, the copy of all cleaning settings from one object to another, the
// colour wheel's tint, the mapping of preview picks back into source pixels, and the film's
// TV-crop switches. Plain functions over the model; the dialogs hold the state. GUI thread.
#pragma once

#include "model/EffectParams.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

namespace cleaning {

// Channels that are not effect parameters of the object: the arrangement's margins.
enum : int32_t { kMarginTop = 6, kMarginLeft = 7, kMarginRight = 9, kMarginBottom = 10 };

// The controls of a channel on the page that shows it; 0 where the page has none.
struct ChannelControls {
    int32_t channel, slider, combo, check, edit;
};
// Null for a channel without controls.
const ChannelControls* FindChannelControls(int32_t channel);
// The page tab and channel a value slider stands for; false for a slider that is none of them.
bool ChannelOfSlider(int32_t sliderId, int32_t* page, int32_t* channel);

// The object dialog's tabs.
enum Page : int32_t { kPageBrightness = 0, kPageColours = 1, kPageSharpness = 2, kPageTvPicture = 3, kPageTvCrop = 3 };

// How a value was set: by the program (every control follows), typed (the edit stays), chosen
// from a preset (the combo stays), moved on the slider (the slider stays).
enum SetMode : int32_t { kByProgram = 0, kTyped = 1, kPreset = 2, kSlider = 3 };

// (v - x0) * (y1 - y0) / (x1 - x0) + 0.5 + y0 truncated; -1 when v is outside [x0, x1] or x0 == x1.
int32_t MapRangeLinear(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t v);

// Slider value 0..100 to the stored effect value and back. The sharpness threshold (74) depends
// on which sharpening direction is on in the object, else on the dialog's direction (19 or 26).
// SliderToEffectValue is -1 without an object.
int32_t SliderToEffectValue(const PlayListEntry* object, int32_t channel, int32_t slider, int32_t direction);
int32_t EffectValueToSlider(const PlayListEntry* object, int32_t channel, int32_t value);

// The slider value is not neutral: not 50 for centred channels, not 0 for the margins and 75.
bool IsChannelValueActive(int32_t channel, int32_t slider);

bool IsEffectOn(const PlayListEntry* object, EffectParamId id);
void SetEffectOn(PlayListEntry* object, EffectParamId id, bool on);

// What the dialogs remember while all effects are switched off for a moment.
struct BypassRecord {
    bool active[12] = {};
    bool autoExposure = false, autoColour = false, whiteBalance = false, redEye = false;
};
// The parameters of the record's active[] in order.
extern const EffectParamId kBypassParams[12];
void RememberActiveEffects(BypassRecord* record, const PlayListEntry* object);
// Every remembered effect on again (the others are left as they are).
void RestoreActiveEffects(const BypassRecord& record, PlayListEntry* object);
// Remembers, then switches every cleaning effect of the object off.
void BypassCleaning(BypassRecord* record, PlayListEntry* object);

// The state one cleaning dialog keeps over its current object.
struct ChannelState {
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* object = nullptr;
    int32_t direction = RFX_BLUR; // the sharpening direction: 19 (soften) or 26 (sharpen)
    BypassRecord record;
    bool bypass = false;
};
// Stores a slider value of a channel into the object (or the arrangement's margin) with the
// channel's rules; the active flag the controls show. Nothing without an object (margins: without
// an arrangement).
bool StoreChannelValue(ChannelState& s, int32_t channel, int32_t slider);
// Switches the bypass on (remember, all off) or off (remembered state back).
void SetBypass(ChannelState& s, bool on);
// A change while bypassed first gives the object its remembered effects back.
void LeaveBypass(ChannelState& s);

// ---- Presets ----
struct PresetRow {
    int32_t combo, index, stringId;
    int32_t value; // channel values in bits 0-7, 8-15 and 16-23; -1: "Utilisateur"
};
const PresetRow* PresetTable(int32_t* count);
// -1 for a row that is not there.
int32_t LookUpPresetValue(int32_t combo, int32_t index);
// The row of the combo whose value is packed; 0 when none matches.
int32_t PresetIndexForValue(int32_t combo, int32_t packed);
// The channels a preset combo sets (0 where it sets fewer); false for another combo.
bool PresetChannels(int32_t combo, int32_t channels[3]);
// The gamma preset row that a tone range code means.
int32_t GammaPresetFromRange(int32_t range);

// ---- Value edits ----
// The edit's leading decimal digits (0 when it does not start with one).
int32_t ParseLeadingNumber(const char* text);
enum class EditResult { Unchanged, Restore, Set };
// Over 100: the last value goes back into the edit; a new value becomes the last one.
EditResult JudgeEdit(const char* text, int32_t* last, int32_t* value);

// ---- Copies ----
// The source's cleaning settings onto the destination (red-eye regions and the YUV computing
// stay); nothing when either is missing.
void CopyCleaningSettings(PlayListEntry* destination, const PlayListEntry* source);
// A record of the object's cleaning settings alone (every other value at its default), to give
// them back with CopyCleaningSettings; it shares nothing with the object.
void SnapshotCleaningSettings(PlayListEntry* into, const PlayListEntry* from);
// The source's settings onto every other video or picture object of the arrangement, each
// marked changed; the number of objects.
int32_t ApplyCleaningToAllObjects(const PlayListEntry* source, ProjektInfo* arrangement);

// ---- Tint ----
struct Tint {
    int32_t angle, amount; // parameters 78 and 79
    bool on;
};
// The wheel's point in percent of its radius.
Tint TintFromWheel(double a, double b);
void WheelFromTint(int32_t angle, int32_t amount, int32_t* a, int32_t* b);

// ---- Preview picks ----
// R's corners turned about (cx, cy) by the angle; the bounding box of them.
RECT RotateRectBounds(const RECT& r, double cx, double cy, double angle);
POINT RotatePoint(POINT p, double cx, double cy, double angle);
// The red-eye region (fractions of the source size) of the tracker rectangle t over the picture
// placed at r; false when they do not overlap or the placement is empty.
bool RedEyeRegionFromRect(const RECT& t, const RECT& r, int32_t mw, int32_t mh, double region[4]);
// The source pixel under the point; false outside the placement or for an empty placement.
bool PipettePixel(POINT p, const RECT& r, int32_t mw, int32_t mh, int32_t* px, int32_t* py);
// The row length of a bitmap (uncompressed RGB and the packed YUV layouts; 0 for others).
int32_t BitmapStride(const BITMAPINFOHEADER* header);
// The colour at column px of the py-th row from the top (red in the low byte); 0xFFFFFF outside.
COLORREF ReadPixelColour(const BITMAPINFOHEADER* header, const BYTE* bits, int32_t px, int32_t py);

// ---- Film ----
// The main transport position of the film's position slider: clamped to 0 .. length - 1.
int32_t FilmPositionFromSlider(int32_t value, int32_t min, int32_t max, int32_t length);
// The anti-cropping (84) of every object of the kind (si_Flags bits) switched to on, each object
// that changes marked changed; the arrangement's apply-to-all bit follows.
void SetAntiCroppingForKind(ProjektInfo* arrangement, uint32_t kind, bool on);
// Which apply-to-all switches show mixed: for photos, videos and titles, -1 mixed, else 0 or 1.
void SurveyAntiCropping(const ProjektInfo* arrangement, int32_t states[3]);
// The arrangement bit of a kind (photos, videos, titles).
uint32_t AntiCropBitOfKind(uint32_t kind);
extern const uint32_t kAntiCropKinds[3];
// The margins typed on the TV-crop page (left, top, right, bottom texts) and its switches into the
// film and the program-wide settings.
void StoreTvCrop(ProjektInfo* film, const char* const margins[4], bool crop, bool showFrame);

} // namespace cleaning
