// The tempo-pitch effect's control block for the grain engine: the effect fills it before every
// block, the engine reads the settings and the block from it, pulls its source frames back
// through it and writes the stretched block into `data`. The engine and its input ring are the
// engine layer's records behind native pointers; a build made away from the processing thread
// waits in `pending` and a replaced one in `retired` until the effect frees it.
#pragma once

#include <atomic>
#include <cstdint>

struct TimeStretchContext;

// One marker that travels with the source frames of a pull: a name of up to 29 characters, a
// position in frames relative to the pull, the absolute sample position (-1 when not known) and
// its flag word (0x4000: a tag marker).
struct TStretchMarker {
    char name[30];
    int32_t position;
    int32_t sample;
    uint32_t flags;
};
constexpr int32_t kStretchMarkerRoom = 64;
constexpr uint32_t kStretchMarkerTag = 0x4000;

// Brings `bytes` bytes of source frames into `buffer` (the effect's input), with the markers of
// those frames in the context's marker list; false when the source failed (buffer silent).
typedef bool (*TStretchPullFunc)(TimeStretchContext* context, void* buffer, int32_t bytes);
// The stream's sample rate (0 when not known).
typedef int32_t (*TStretchRateFunc)(TimeStretchContext* context);
// An effect parameter by index (6 "flag auto or patched", 14, 15, 16, 17, 1011 ...).
typedef float (*TStretchParameterFunc)(TimeStretchContext* context, int32_t index);

// effectFlags bits.
enum : uint32_t {
    STRETCH_FLAG_AUTO_OR_PATCHED = 1,
    STRETCH_FLAG_FORMANT = 2,
    STRETCH_FLAG_AUTOMATION = 4,
    STRETCH_FLAG_SLICE_RESAMPLING = 8,
    STRETCH_FLAG_HQ_GRAIN = 16,
};

struct TimeStretchContext {
    int32_t magic = 1000;
    int32_t size = static_cast<int32_t>(sizeof(TimeStretchContext));
    void* data = nullptr;
    int32_t byteLength = 0;
    uint32_t algorithmFlags = 0;
    float pitch = 0.0f;
    float tempo = 1.0f;
    float formant = 0.0f;
    float lastPitch = 0.0f, lastTempo = 1.0f;
    int32_t octaveFactor = 1;
    int32_t bufferMultiplier = 1;
    uint32_t effectFlags = 0;
    // The markers of the last pull (positions relative to it).
    TStretchMarker markers[kStretchMarkerRoom] = {};
    int32_t markerListCount = 0;
    int32_t markerCount = 0; // markers known for the material
    void* preroll = nullptr;
    int32_t prerollLength = 0; // bytes
    int32_t keepPreroll = 0;
    void* engine = nullptr; // stretch::TimeStretchEngine
    void* ring = nullptr;   // stretch::InputRing
    int32_t engineBuilt = 0;
    int32_t active = 0;
    int32_t neutralCalls = 0;
    int32_t sixteenBit = 0;
    int32_t bufferSize = 0;
    int32_t builtBufferSize = 0;
    int32_t calls = 0;
    // Set by the effect.
    int32_t effectBlockLength = 4096; // twice the processing block in samples
    void* owner = nullptr;
    TStretchPullFunc pull = nullptr;
    TStretchRateFunc rate = nullptr;
    TStretchParameterFunc parameter = nullptr;
    // Builds handed between the GUI thread and the processing thread (stretch::EngineBuild).
    std::atomic<void*> pending{nullptr};
    std::atomic<void*> retired{nullptr};
};
