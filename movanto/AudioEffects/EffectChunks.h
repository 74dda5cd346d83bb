// The chunk form of an effect: LIST "AFXE" holding the header "FXHD" and LIST "AFXD" with one
// "AFXP" per scalar parameter, one LIST "FXUL" ("FXUH" + "FXUD") per data parameter and user
// block, and for a chain its sub-effects. All numbers little-endian, written field by field.
#pragma once

#include "AudioEffects/IAudioEffect.h"

#include <windows.h>

#include <cstdint>

// The version every writer here passes (and a chain passes to its sub-effects).
constexpr uint32_t EFFECT_CHUNK_VERSION = 0x0D250000u;
// From this stored version on the header's capability word must be set.
constexpr uint32_t EFFECT_CHUNK_CAPS_VERSION = 0x07160501u;

constexpr FOURCC FOURCC_AFXE = mmioFOURCC('A', 'F', 'X', 'E');
constexpr FOURCC FOURCC_AFXD = mmioFOURCC('A', 'F', 'X', 'D');
constexpr FOURCC FOURCC_FXHD = mmioFOURCC('F', 'X', 'H', 'D');
constexpr FOURCC FOURCC_AFXP = mmioFOURCC('A', 'F', 'X', 'P');
constexpr FOURCC FOURCC_FXUL = mmioFOURCC('F', 'X', 'U', 'L');
constexpr FOURCC FOURCC_FXUH = mmioFOURCC('F', 'X', 'U', 'H');
constexpr FOURCC FOURCC_FXUD = mmioFOURCC('F', 'X', 'U', 'D');

constexpr int32_t EFFECT_HEADER_BYTES = 32;
constexpr int32_t EFFECT_PARAMETER_BYTES = 44;
constexpr int32_t EFFECT_USER_HEADER_BYTES = 12;

// Header word positions.
enum : int32_t {
    FXHD_VERSION = 0,
    FXHD_COUNT = 2,
    FXHD_TYPE = 3,
    FXHD_PLAYMODE = 4,
    FXHD_CAPABILITIES = 5,
    FXHD_WORDS = 8,
};

// Capability bits the chunk form reads.
enum : uint32_t {
    CAP_NEVER_WRITTEN = 0x2000,
    CAP_NOT_RECREATED = 0x40000,
};

// Reads the LIST "AFXE" `list` (already descended; its data starts at the file position) and
// makes the effect, or finds it in a compound `parent`. `format` is the settings record handed to
// the factory (may be null). One reference for the caller, or null; `list` is ascended.
IAudioEffect* LoadEffectFromRiff(HMMIO file, MMCKINFO* list, IAudioEffect* parent, void* format);

class CAudioEffect;
// Writes `chain` (its header and own data) holding `subs` in place of its own sub-effects.
bool SaveChainWithEffects(HMMIO file, CAudioEffect* chain, IAudioEffect* const* subs, int32_t count,
                          int32_t mode, int32_t version);

// Writes one chunk of `bytes` bytes (false on a short write or a failed ascend).
bool WriteEffectChunk(HMMIO file, FOURCC id, const void* data, int32_t bytes);
