// Placeholder descriptions of template objects: read from a section of a template's ini file,
// numbered uniquely, shared by the objects that use them and counted by references.
#pragma once

#include "core/Forward.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// The longest texts a description takes (the buffers hold one byte more).
#define PH_DESCRIPTION_CHARS (PH_DESCRIPTION_SIZE - 1)
#define PH_AUDIO_CHARS (PH_AUDIO_SIZE - 1)
#define PH_FIT_CHARS 255

// A new description with its defaults (times -1, aspect 0/1, no number) and one reference, or
// null when memory is out.
PlaceholderInfo* NewPlaceholderInfo();
// One reference more / less; the last release frees the description. A pointer that is no
// description made here is ignored.
void AddPlaceholderRef(void* placeholder);
void ReleasePlaceholderRef(void* placeholder);
// Gives the object the description (one reference taken), releasing the one it had.
void SetObjectPlaceholder(PlayListEntry* object, PlaceholderInfo* placeholder);

// PH_FIT_MATERIAL_TO_PLACEHOLDER for "MATERIAL_TO_PLACE_HOLDER", PH_FIT_PLACEHOLDER_TO_MATERIAL
// for "PLACE_HOLDER_TO_MATERIAL" (either case), 0 for anything else or null.
int32_t PlaceholderFitKind(const char* text);
// From the program-wide counter on, the first number that no live description carries (so none
// of the placeholder objects of any arrangement, their placeholder lists included) and that is
// not -1. The counter stays at the returned number.
int32_t NextPlaceholderNumber();

// The description of the section, or null when "Description" is missing or empty or "Fit" is
// missing or neither fit text. An "AspectRatio" outside 0.1..10 (or unreadable) is traced and
// leaves 0/1. The times stay -1. The caller owns the one reference.
PlaceholderInfo* ReadPlaceholderDescription(const char* iniFile, const char* section);
// The same from an ini document already loaded; iniFile names it in the trace.
PlaceholderInfo* ReadPlaceholderDescription(CWOXIniFileReader& ini, const char* iniFile, const char* section);

// Replace the text: S_OK; E_INVALIDARG for a null description or text, or a text longer than the
// description takes (PH_DESCRIPTION_CHARS, PH_AUDIO_CHARS); the old text is kept then.
HRESULT SetPlaceholderDescription(PlaceholderInfo* description, const char* text);
HRESULT SetPlaceholderAudio(PlaceholderInfo* description, const char* text);
