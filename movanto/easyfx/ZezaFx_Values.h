// The value maps of the slider pages: page values 0..100 of the optimisation rows, the two-sided
// sharpness, the "apply to" range of sharpening, the brightness page's tonal ranges and the art
// filters' step selectors. Stateless except where an object is named; GUI thread.
#pragma once

#include "model/EffectParams.h"
#include "model/Forward.h"

#include <array>
#include <cstdint>

namespace easyfx {

// Optimisation rows: the page value of a stored effect value and back (50 neutral).
int32_t OptimisationPageValue(int32_t stored);
int32_t OptimisationStoredValue(int32_t pageValue);
// The sharpness row over sharpen (26) and soften (19).
int32_t SharpnessPageValue(int32_t sharpen, int32_t soften);
void SharpnessStoredValues(int32_t pageValue, int32_t* sharpen, int32_t* soften);

// The page value of an optimisation row (76, 15, 26 with 19, 13) of the object.
int32_t GetOptimisationValue(EffectParamId effect, PlayListEntry* object);
// Stores a page value; true when something changed (the caller commits).
bool SetOptimisationValue(EffectParamId effect, int32_t pageValue, PlayListEntry* object);
// The check button of a row: switches the row's effect (sharpness: the larger of its two).
void ToggleOptimisationRow(EffectParamId effect, PlayListEntry* object);

// lin(x; a..b -> c..d): c + (x - a)(d - c)/(b - a) + 0.5 truncated toward zero; -1 outside a..b.
int32_t LinearMap(double x, double a, double b, double c, double d);
// The "apply to" fader 0..50 of the sharpness page onto effect 74 and back.
int32_t ApplyRangeToValue(int32_t position);
int32_t ApplyRangeFromValue(int32_t value);

// The tonal ranges of effect 75 for the brightness page's combo box (index 0..3) and back.
constexpr std::array<int32_t, 4> kTonalRangeValues = {2, 50, 34, 18};
int TonalRangeIndex(int32_t value);

// Art filters: the effects of the move and quantise selectors (position k selects entry k - 1).
constexpr std::array<EffectParamId, 4> kMoveEffects = {33, 34, 35, 29};
constexpr std::array<EffectParamId, 3> kQuantiseEffects = {36, 31, 32};
// Switches the family off and the effect at the position (1..n) on.
template <size_t N>
void SelectStep(PlayListEntry* object, const std::array<EffectParamId, N>& family, long position);
// The fader position the object's effects show: the last one on wins; 0 when none is.
template <size_t N>
long StepPosition(const PlayListEntry* object, const std::array<EffectParamId, N>& family);

// The interlace interpolation of an object (bit 0x10 of its effect flag word), the document's
// command 36867 (its flicker filter and anti-cropping switches are the document's own): the
// object's field cache is dropped first. False without an object.
bool ToggleInterlaceInterpolation(PlayListEntry* object);
bool IsInterlaceInterpolationOn(const PlayListEntry* object);
// The same on the arrangement's current object, with the redraw of tracks and video.
bool ToggleInterlaceInterpolation(ProjektInfo* arrangement);

} // namespace easyfx
