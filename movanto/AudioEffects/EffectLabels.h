// Small services of the effects for views, dialogs and effects: the labels the arranger shows on
// an object with effects, the titles of effect windows, the kinds of beat markers, musical keys
// named, transposed and compared, a block-length scaling of the meters, and group searches.
#pragma once

#include "AudioEffects/IAudioEffect.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// Beat-marker kinds (bit values).
enum : int32_t {
    BEAT_MARKER_BEAT = 1,
    BEAT_MARKER_DATA_END = 2,
    BEAT_MARKER_LOOP_END = 4,
    BEAT_MARKER_BAR = 8,
    BEAT_MARKER_QUARTER = 16,
    BEAT_MARKER_SPECIAL = 32, // its name is the marker's own text
    BEAT_MARKER_OTHER = 0x8000,
};
// mle_Flags: a marker of the special kind.
#define MLE_SPECIAL_BEAT_MARKER 0x4000u

// The first effect of the chain (or of its sub-chains and containers, depth first) whose type
// matches the code (a type id or a group code); only switched-on ones when asked. Effects that
// modify their source (capability 0x80) are passed over. Never creates an effect.
IAudioEffect* FindEffectOfGroup(IAudioEffect* chain, int32_t code, bool switchedOnOnly);

// Appends "  <label>" for each kind of active effect of the object's chains and "  DirectX" when
// it has DirectX plug-ins; the text stays terminated within size.
void AppendEffectLabels(char* text, int32_t size, const PlayListEntry* object);

// The effect window's title: kind 2 names the object holding the effect, kinds 3 and 10 the
// track (10 adds "  Side Chain"), kind 6 takes the base title alone.
void SetEffectWindowTitle(HWND window, int32_t kind, int32_t track, IAudioEffect* effect, const char* base);
// The object of the arrangement (the current one when null) whose chains hold the effect; its
// name in double quotation marks goes to name (size bytes) when given.
PlayListEntry* FindObjectOfEffect(IAudioEffect* effect, ProjektInfo* arrangement, uint32_t flags, char* name,
                                  int32_t size);
bool IsEffectInChain(IAudioEffect* chain, IAudioEffect* effect, uint32_t flags);

int32_t BeatMarkerKindOf(const MarkerListEntry* marker);
// The name of a kind; for BEAT_MARKER_SPECIAL the marker's own text; null for other values.
const char* BeatMarkerKindName(int32_t kind, const MarkerListEntry* marker);

// Keys in German notation ("C", "#C", ..., "B", "H") in a buffer of at least 3 bytes: moved by
// whole semitones (-12..12, wrapping); a fractional shift empties the key; an unknown key stays.
void TransposeKeyName(char* key, double semitones);
// The signed semitones of the shorter way from a to b (upwards on a tie); false when either is
// empty or not a key.
bool KeyDistance(const char* a, const char* b, int32_t* semitones);

// length := max(length / factor, minimum), at most 32768 unless noLimit; nothing for a factor
// near 0. Answers the length.
int32_t ScaleBlockLength(int32_t* length, int32_t minimum, double factor, bool noLimit);

bool EffectExists(IAudioEffect* effect);
