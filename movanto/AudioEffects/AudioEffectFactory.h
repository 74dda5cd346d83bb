// Every effect is created from its type id here: one table says, per id, which class is built,
// which preset it gets and whether a DSP library is asked first or alone. The classes themselves
// register their builders into the table as they come (the chain, the elementary effects, the
// built-in effects); the DSP libraries register their creator and their failure report.
#pragma once

#include "AudioEffects/IAudioEffect.h"

#include <cstdint>

// Flags of CreateAudioEffect.
enum : uint32_t {
    FACTORY_ALLOW_VIRTUAL = 0x1, // virtual effects (parts of a compound) may be created
    FACTORY_DSP_PASS = 0x2,      // handed on to the DSP library
    FACTORY_LIBRARY_ONLY = 0x8,  // no built-in class when the library gives nothing
};

// Report codes of the factory (the report itself belongs to the DSP library code).
enum : int32_t {
    FACTORY_REPORT_UNKNOWN_TYPE = 12,
    FACTORY_REPORT_NOTHING_BUILT = 13,
    FACTORY_REPORT_LIBRARY_ONLY_FAILED = 14,
};

// Builds the class of a type (the type the table builds, which for 40 is 46) with the settings
// record (null when the caller gave none). One reference for the caller, or null.
typedef IAudioEffect* (*AudioEffectBuilder)(int32_t type, const TAudioEffectSettings* settings);

// Registers the class of a type id; false for an id whose table row builds no class of its own
// (unknown ids, library-only ids, 300). A later registration replaces an earlier one; null removes.
bool RegisterAudioEffectClass(int32_t type, AudioEffectBuilder builder);
bool HasAudioEffectClass(int32_t type);
// As RegisterAudioEffectClass, but a class registered for the type before stays: the built-in
// effects register this way, so that a class a caller put in place earlier is kept.
bool RegisterAudioEffectClassIfAbsent(int32_t type, AudioEffectBuilder builder);
// Registers the classes of the effect base itself (the chain and the elementary effects); the
// factory does so before its first creation.
void RegisterBuiltInEffectClasses();

// What the factory asks of the DSP libraries. Without them registered no library supplies an
// effect and a report is written to the trace.
struct DspLibraryServices {
    IAudioEffect* (*createEffect)(int32_t type, TAudioEffectSettings* settings, uint32_t flags);
    // code, library name (null from the factory), type, error record (null from the factory)
    void (*report)(int32_t code, const char* libraryName, int32_t type, const void* record);
    // true once creation through the type's library has failed and been reported
    bool (*isEntryFailed)(int32_t type);
};
void SetDspLibraryServices(const DspLibraryServices* services); // null: none

// A new effect with one reference for the caller, or null. settings may be null (nothing is
// written then); otherwise its host word and, for some types, its creation kind are written.
IAudioEffect* CreateAudioEffect(int32_t type, TAudioEffectSettings* settings, uint32_t flags,
                                IAudioHost* host);
// A new chain holding an effect of each non-zero listed type that could be made (virtual ones
// left out), or null for an empty list or when no chain can be made.
IAudioEffect* CreateEffectChainOfTypes(const int32_t* types, int32_t count, TAudioEffectSettings* settings,
                                       IAudioHost* host);
// The display name of a type id (never null); numbered names tell the generations apart.
const char* GetEffectTypeName(int32_t type, bool numbered);

// The virtual ids (parts of a compound effect): 200-202, 350-352, 360-362.
bool IsVirtualEffectType(int32_t type);
