// The apply command of the style wizard: one production run of the current style over the
// arrangement's range, each run after the first starting from the state before the previous one.
// CStyleApplyState is what the command keeps between its runs; the automatic run of the movie
// properties uses it once.
#pragma once

#include "wizards/StyleProduction.h"

#include <cstdint>

#define STYLE_APPLY_FIRST 0x01u
#define STYLE_APPLY_SLIDER 0x02u
#define STYLE_APPLY_RESULT 0x04u

#define IDS_STYLE_SELECT_EFFECT 3585

struct CStyleApplyState {
    uint32_t flags = STYLE_APPLY_FIRST;
    ProjektInfo* undoCopy = nullptr;          // the copy taken before the last run
    int32_t openingStart = 0, openingEnd = 0; // the range markers at opening
    bool busy = false;
};

// Entry flags from the intensity value.
void EvaluateStyleIntensity(VideoStyleListEntry* style, int32_t intensity);
void ComputeRunRange(StyleRunContext& run, const CStyleApplyState& state);
void MarkMaterial(StyleRunContext& run);
// One run; false when nothing was produced (run flag 0x40) or the user declined.
bool ApplyVideoStyle(StyleRunContext& run, CStyleApplyState& state);

// The movie properties' automatic run: the named style over [start, end) of the movie without
// questions, the style's music as the audio files. False when the style is unknown or nothing
// was produced.
bool RunVideoStyleOverRange(ProjektInfo* movie, const char* style, int32_t start, int32_t end);
// The names of the styles of the style folder (scanned first) in display order.
void CollectVideoStyleNames(ProjektInfo* movie, std::vector<std::string>& out);
