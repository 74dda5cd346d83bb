// How an object's frame is laid over what lies below it: the mix type and mode name derived from
// the object's mix words (ple_PictureFlags, ple_PictureFlags3; see model/EffectPointsText.h), and
// the mode kernels: colour keys, luma key, the ghost and water remaps, the relief and transition
// plug-ins. Pixels are 24-bit (blue, green, red), rows bottom-up.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The key parameters of an object: 32-bit signed words of ple_VideoWords in this order.
enum VideoKeyWord : int32_t {
    VKW_BLUE_UPPER = 0, // blue box: thresholds in percent
    VKW_BLUE_LOWER,
    VKW_GREEN_UPPER,
    VKW_GREEN_LOWER,
    VKW_WHITE_UPPER,
    VKW_WHITE_LOWER,
    VKW_BLACK_UPPER,
    VKW_BLACK_LOWER,
    VKW_TRANSPARENT_RED_MIN, // transparent colour box, 0..255
    VKW_TRANSPARENT_RED_MAX,
    VKW_TRANSPARENT_GREEN_MIN,
    VKW_TRANSPARENT_GREEN_MAX,
    VKW_TRANSPARENT_BLUE_MIN,
    VKW_TRANSPARENT_BLUE_MAX,
    VKW_LUMA_LOWER, // luma key: thresholds in percent
    VKW_LUMA_UPPER,
    VKW_RELIEF_THRESHOLD,
    VKW_RELIEF_SOURCE_SHIFT,
    VKW_COUNT
};
int32_t GetVideoKeyWord(const PlayListEntry* object, VideoKeyWord word); // 0 without object

// Mix types.
#define VIDEO_MIX_ALPHA 1
#define VIDEO_MIX_COLOUR_KEY 2
#define VIDEO_MIX_ADD 3
#define VIDEO_MIX_GHOST 4
#define VIDEO_MIX_WATER 5
#define VIDEO_MIX_RELIEF 6

int32_t GetObjectMixType(const PlayListEntry* object);
// The string number of the mode name the arranger shows on the object; -1 for none.
int32_t GetMixModeNameId(const PlayListEntry* object);
bool IsPlainMixObject(const PlayListEntry* object);

// The colour keys over width × height pixels from the given first bytes, both pictures stepping
// by rowLength. Thresholds in percent; volume 0..256 (0 does nothing).
void BlueKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
               int32_t upper, int32_t lower, uint32_t volume);
void GreenKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume);
void WhiteKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume);
void BlackKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume);
void TransparentKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                      int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax, int32_t blueMin,
                      int32_t blueMax, uint32_t volume);
// The key the object's mode selects over the region; both pictures 24-bit BI_RGB of one size,
// else nothing.
void ColourKeyMix24(const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, const BITMAPINFOHEADER* srcHeader,
                    const uint8_t* srcBits, const RECT& region, uint32_t volume, const PlayListEntry* object);
// Mixes the source through the brightness of a 24-bit mask picture with the object's luma-key
// thresholds. All three 24-bit BI_RGB of one size, else nothing (with a trace line).
void LumaKeyMix24(const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, const BITMAPINFOHEADER* srcHeader,
                  const uint8_t* srcBits, const BITMAPINFOHEADER* maskHeader, const uint8_t* maskBits,
                  const PlayListEntry* object);

// The relief: a displacement by the source's brightness gradient, lit along the gradient. Apply
// writes into the source, so callers hand it a private one.
class CReliefEff {
public:
    CReliefEff(int32_t threshold, int32_t darkenShift, int32_t brightenShift, int32_t sourceShift);
    void Apply(uint8_t* dst, int32_t dstRowLength, uint8_t* src, int32_t srcRowLength, int32_t width,
               int32_t height) const;

private:
    int32_t m_Threshold;
    int32_t m_DarkenShift;
    int32_t m_BrightenShift;
    int32_t m_SourceShift;
};

// The ghost (second mix word GRAPHIC2_GHOST) or water (GRAPHIC2_WATER) remap of the destination
// by the brightness gradient of the source (both width × height 24-bit pixels, rows aligned to
// 32 bits, bottom row first). Other words leave the destination as it is.
void RemapMix24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, uint32_t secondMixWord);

// --- Transition plug-ins ---
// The part of a descriptor block the mix fills: the image's rectangle and layout. The block the
// plug-in loader allocates is TRANSITION_DESCRIPTOR_BLOCK bytes (memory type 22); the fields keep
// their order, the pixel pointer has the program's pointer width.
struct TransitionImageDescriptor {
    int32_t left, top, right, bottom;
    int32_t width;
    int32_t height;
    int32_t rowLength; // width × 3 rounded up to a multiple of 4
    int32_t bitsPerPixel;
    int32_t reserved; // 0
    BYTE* pixels;
};
#define TRANSITION_DESCRIPTOR_BLOCK 168
static_assert(offsetof(TransitionImageDescriptor, reserved) == 32);
static_assert(offsetof(TransitionImageDescriptor, pixels) == (sizeof(void*) == 8 ? 40 : 36));
static_assert(sizeof(TransitionImageDescriptor) <= TRANSITION_DESCRIPTOR_BLOCK);

// The three program-wide descriptor pointers (first input, second input, output). The plug-in
// loader makes each block while its pointer is null and frees them at clean-up.
TransitionImageDescriptor** TransitionImageDescriptorSlot(int32_t index); // null outside 0..2
bool AllocTransitionImageDescriptors();
void FreeTransitionImageDescriptors();

struct TransitionParameterBlock {
    TransitionImageDescriptor** images[3]; // first input, second input, output
    uint8_t order;                         // 1: destination first; 2: source first
};
// Called with 0 and the address of the record's parameter-block pointer; answers 16 bits.
typedef uint16_t (*TransitionEntryFunction)(int32_t command, TransitionParameterBlock** parameters);

// Told about the two frames before the plug-in runs.
struct ITransitionProgress {
    virtual void SetFrames(IWOXVideoFrame* destination, IWOXVideoFrame* source) = 0;

protected:
    ~ITransitionProgress() = default;
};

struct TransitionPlugInRecord {
    char fileName[MAX_PATH];
    TransitionParameterBlock* parameters;
    TransitionEntryFunction entry;
    int32_t order; // 1: destination first
    RECT rect;
    ITransitionProgress* progress; // may be null
};

// Message posted to the main frame with (1, answer) when a plug-in other than ".VFX" fails.
#define WM_TRANSITION_PLUGIN_FAILED 0x419

// Runs the plug-in over destination and source (the source described by region unless the
// region is empty or covers it); answers the plug-in's answer (0 for ".VFX" plug-ins).
int32_t RunVfxTransitionPlugIn(IWOXVideoFrame* destination, IWOXVideoFrame* source,
                               TransitionPlugInRecord* plugIn, const RECT& region);
