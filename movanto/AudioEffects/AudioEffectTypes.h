// The records, codes and bits shared by every audio effect, its owners and its data buffer.
#pragma once

#include "RuViCore/CoreLists.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

class IAudioEffect;
class IAudioHost;

// Results of the effect operations (0 success, positive counts or ids).
enum : int32_t {
    AE_OK = 0,
    AE_ERR_NOT_SUPPORTED = -1,
    AE_ERR_FAILED = -2, // out of memory, object missing, failed
    AE_ERR_NULL = -3,
    AE_ERR_NOT_INITIALISED = -4,
    AE_ERR_STATE = -6,
    AE_ERR_NO_MATCH = -7,
    AE_ERR_FORMAT = -8,
    AE_ERR_NO_NAME = -11,
    AE_ERR_NO_VALUES = -12,
    AE_ERR_SCHEME = -14,
    AE_ERR_UNDERRUN = -15,
    AE_ERR_RANGE = -16,
    AE_ERR_RESERVED_ID = -17,
    AE_ERR_NOT_A_CHAIN = -21,
};

// State values (low byte of the state word).
enum : uint32_t {
    EFFECT_STATE_UNKNOWN = 0,
    EFFECT_CLOSED = 1,
    EFFECT_OPENED = 2,
    EFFECT_CALC = 6,
    EFFECT_CALC_ASYNCH = 7,
};

// State flags (above the low byte).
enum : uint32_t {
    EFFECT_GLOBAL_PLAYING = 0x100,
    EFFECT_LOCAL_PLAYING = 0x200,
    EFFECT_USER_GLOBAL_STARTED = 0x400,
    EFFECT_USER_LOCAL_STARTED = 0x800,
    EFFECT_WAS_RESETED = 0x1000,
    EFFECT_DEFAULT = 0x2000,
    EFFECT_HAS_ASYNCH_FILL_FUNC = 0x4000,
    EFFECT_MODIFIED = 0x8000,
    EFFECT_CONFIG_CHANGED = 0x10000,
    EFFECT_STATE_FLAG_20000 = 0x20000,
    EFFECT_NO_LATENCY_CACHE = 0x400000,
    EFFECT_CLOSING = 0x1000000,
    EFFECT_STATE_FLAG_2000000 = 0x2000000,
    EFFECT_STATE_FLAG_8000000 = 0x8000000,
    EFFECT_LOADING_PROFILE = 0x20000000,
};

// Play-mode bits.
enum : uint32_t {
    PLAYMODE_BYPASSED = 0x1,
    PLAYMODE_OFF = 0x2,
    PLAYMODE_WAS_BYPASSED = 0x4,
    PLAYMODE_WAS_OFF = 0x8,
    PLAYMODE_ACTIVE_PENDING = 0x10,
    PLAYMODE_BYPASS_PENDING = 0x20,
    PLAYMODE_COPYING = 0x40,
    // The bypass bit beside it was set by the processing of the block in progress alone: the
    // effect's own play mode (GetPlayMode) is without both.
    PLAYMODE_BLOCK_BYPASS = 0x80,
    PLAYMODE_CAPABILITY_QUERIED = 0x400,
    PLAYMODE_DROP_STEREO = 0x2000,
};

// Capability bits.
enum : uint32_t {
    CAP_ASYNCH = 0x1,
    CAP_SYNCH = 0x2,
    CAP_QUERIED = 0x4,
    CAP_STEREO = 0x8,
    CAP_FLOAT = 0x10,
    CAP_MODIFIES = 0x80,
    CAP_NO_BYPASS = 0x100,
    CAP_NO_SWITCH_OFF = 0x200,
    CAP_POSITION_RESTART = 0x400,
    CAP_REMEMBER_BYPASS = 0x800,
    CAP_REMEMBER_ACTIVE = 0x1000,
    CAP_CHANNEL_SET = 0x10000,
    CAP_SOURCE_POSITION = 0x400000,
};

// Processing schemes (bits of the settings' playScheme).
enum : uint32_t {
    SCHEME_ASYNCH = 0x10,
    SCHEME_SYNCH = 0x20,
    SCHEME_LATENCY = 0x40,
    SCHEME_OFFSET = 0x80,
    SCHEME_MASK = 0xF0,
    SCHEME_FILL_ALWAYS = 0x1000,
};

// Sample formats: bit 0x4 valid, 0x2 stereo, 0x1 float.
enum : uint8_t {
    FORMAT_MONO16 = 4,
    FORMAT_MONOFLOAT = 5,
    FORMAT_STEREO16 = 6,
    FORMAT_STEREOFLOAT = 7,
};
inline bool IsValidSampleFormat(int32_t f) {
    return f >= 4 && f <= 7;
}
inline int32_t BytesPerFrame(int32_t f) {
    switch (f) {
    case 4:
        return 2;
    case 5:
        return 4;
    case 6:
        return 4;
    case 7:
        return 8;
    default:
        return 0;
    }
}

// The settings handed to an effect at creation and at the start of play: twelve 32-bit words. The
// host travels as a 32-bit slot; on 64 bits it is kept as a handle the effect resolves (0 = its own).
struct TAudioEffectSettings {
    uint32_t playScheme;
    int32_t preferredBlock;
    int32_t minimumBlock;
    int32_t sampleRate;
    int32_t word5;
    uint32_t word6;
    int32_t word7;
    int32_t scheme;
    uint32_t word9;
    int32_t word10;
    uint32_t host; // a host handle (AudioHostHandle), 0 = the effect's host
    int32_t creationKind;
};
static_assert(sizeof(TAudioEffectSettings) == 48, "the settings record is 48 bytes");
void InitEffectSettings(TAudioEffectSettings* settings);

struct TAudioEffectInfo {
    const char* name;
    int32_t typeId;
    uint8_t asynch, synch, queried;
    uint32_t playMode;
    uint32_t state;
    int32_t sampleRate;
    int32_t channels;
    int32_t zero;
    uint8_t hasDataBuffer;
};

// A marker travelling with the data: type bits, a 64-bit byte position, 144 bytes of the producer.
struct TAEMarker {
    uint32_t type; // 0x1-0x7 range types (2 ends a range), 0x8 / 0x10 point markers, 0x20 plain
    uint32_t pad;
    int64_t position;
    union {
        uint8_t carried[144];
        struct {
            int64_t value;
            char name[31];
        } fill;
    };
};
static_assert(sizeof(TAEMarker) == 160, "a marker keeps its 160-byte layout");
static_assert(offsetof(TAEMarker, position) == 8, "the position lies at byte 8");

// The owner of a calculation. Pointers are native width, so the record is larger than its 20 bytes
// of 32-bit builds; receivers go by the fields, never by a fixed size.
struct TAEISpecificData {
    int32_t kind; // 0 master output, 4 object source fetch, 5 effect chain (data: chain, sub-effect)
    void* data;
    int32_t size;
    int32_t owned;
    void (*releaseFunction)(void* data);
};

// An object the processing path may attach to a fill record; the record owns it, closes it when it
// is prepared again and deletes it when it is released.
class CFillWorker {
public:
    virtual ~CFillWorker() = default;
    virtual void Close() = 0;
};

struct TAsynchFillRecord;
typedef int32_t (*TAsynchFillFunc)(TAsynchFillRecord* record);
typedef int32_t (*TBufferFramesFunc)();

// The fill record between an effect and its producer. recordSize holds this build's size; every
// receiver checks it before it reads further.
struct TAsynchFillRecord {
    int32_t version; // 1000
    int32_t recordSize;
    TAEISpecificData* ownerRecord;
    IAudioHost* host;
    int32_t inputFormat;
    TAsynchFillFunc ownerCallback;
    int32_t bufferMode;
    double releaseValue1; // released back to mode 0 when these are 0.0 and 1.0
    double releaseValue2;
    TListHeader items; // TFillMarkerItem records, positions in frames
    int32_t itemCount;
    int32_t position;
    BYTE* exchangeBuffer;
    int32_t exchangeBytes;
    BYTE* exchangeEnd;
    CFillWorker* worker;
    TBufferFramesFunc bufferFramesFunction;
    int32_t cleared;
    void* fillSource;
    int32_t fillSourceBytes;
    uint32_t flags;
    int32_t sharedValue;
    // The processing path's part.
    void* destination;
    int32_t byteCount;
    int32_t format;
    int32_t isInt16;
    int32_t isFloat;
    int32_t lookAheadFrames; // markers wanted beyond the request, in frames after its end (0: none)
    int64_t startPosition;
    int32_t counters[2];
    BYTE reserved[160];
};

// One marker of a fill record's list (allocated with memory type 31).
struct TFillMarkerItem {
    TListNode node;
    TAEMarker marker;
    TFillMarkerItem* poolNext; // the spare-item pool's own link, touched only by the pool
    TFillMarkerItem* madeNext; // every item ever made, newest first: the pool keeps them all
};
inline bool IsFillRecord(const TAsynchFillRecord* r) {
    return r && r->version == 1000 && r->recordSize == static_cast<int32_t>(sizeof(TAsynchFillRecord));
}

// Several channel buffers handed to one calculation.
struct TChannelBufferSet {
    void* channels[32];
    int32_t channelCount;
    int32_t channelBytes;
    int32_t reserved1;
    uint32_t channelFlags[32];
    struct {
        void* pointer;
        int32_t bytes;
    } ownedBuffers[32];
    void* extra;
    int32_t reserved2;
};

struct TAEBlockLayout {
    uint8_t hasOffsetScheme;
    int32_t minimumBlock;
    int32_t preferredBlock;
    int32_t schemeWord;
};
