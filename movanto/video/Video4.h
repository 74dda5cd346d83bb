// The built-in effect chain of a render entry and its pixel steps: the key that gives an object's
// frame its alpha plane, the effect-strength blend, the object's video level and the anti-flicker
// filter (the sub-pixel moves are in SmoothMoves.h). Frames are bottom-up 24-bit BI_RGB
// bitmaps (rows padded to 4 bytes) with optional 8-bit alpha planes of the same size; rectangles
// are picture coordinates (y grows downwards).
#pragma once

#include "model/Forward.h"
#include "model/records/EffFlags.h"

#include <windows.h>

#include <cstdint>

struct IWOXVideoFrame;
struct ColorCorrectionTable;

// --- Keys ----------------------------------------------------------------------------------------

// ple_PictureFlags key bits.
#define KEY_OPAQUE 0x400u
#define KEY_BLUE 0x800u
#define KEY_COLOUR_RANGE 0x1000u
#define KEY_DARK 0x2000u
#define KEY_BRIGHT 0x4000u
#define KEY_OWN_ALPHA 0x10000000u
#define KEY_GREEN 0x20000000u
#define KEY_ALL_BITS 0x62007C00u
#define KEY_MODE_BITS 0x3000u // ple_PictureFlags3

// A title, or a picture with its own alpha channel that is told to use it.
bool IsOwnAlphaObject(const PlayListEntry* object);
// A luminance or screen key (bright, dark, blue, green) on an object without own alpha.
bool HasKey(const PlayListEntry* object);
// Whether the key must be cut before the geometric effects move the pixels.
bool KeyBeforeGeometry(const PlayListEntry* object, const SampleInfo* track, uint32_t mode,
                       bool alphaStateBit1);

// The alpha plane of the frame by the object's key inside the rectangle (null: the whole frame);
// outside a rectangle that does not cover the frame the plane is cleared. A null object counts as
// opaque. Nothing happens when the sizes differ or a plane is missing.
void GenAlpha(const BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits, const BITMAPINFOHEADER* header,
              const BYTE* bits, const PlayListEntry* object, const RECT* rect);
// The same on a frame's own alpha plane within the frame's rectangle.
void GenAlphaForFrame(IWOXVideoFrame* frame, const PlayListEntry* object);

// --- The chain -----------------------------------------------------------------------------------

// Alpha-state bits of DoBuiltInFX.
#define FX_ALPHA_INVALID 0x1u // the alpha plane must be generated from the key
#define FX_ALPHA_COVERS 0x2u  // the object covers the frame: the key waits for the colours

// Runs the object's built-in effects in their fixed order on the frame, in place; rect (may be
// null) is the object's place in the frame and becomes the whole frame once the geometric
// effects ran. Unsupported frames (not 24-bit uncompressed, empty) are left as they are.
void DoBuiltInFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                 BYTE* alphaBits, RECT* rect, PlayListEntry* object, SampleInfo* track, int32_t position,
                 uint32_t alphaState, CEffFlags skip, uint32_t runFlags, uint32_t mode);

// The effect strength 0..32768 of the RFX_BLEND curve at the position; 32768 without the curve.
// An effect's value at an engine position: the static value while the effect is switched on, plus
// its rubber-curve value while the curve is on, limited to -32768..32767.
int32_t EffectValueWithCurve(PlayListEntry* object, int32_t id, int32_t position, uint32_t mode);
// The gamma step's table for a value; bits 0x70 of the "FX_GAMMA_TYPE" word pick the tonal curve.
void BuildGammaTable(ColorCorrectionTable* table, int32_t value, int32_t gammaType);
int32_t GetBlendLevel(const SampleInfo* track, PlayListEntry* object, int32_t position, uint32_t mode = 0);
// processed = (unprocessed × (32768 − level) + processed × level) >> 15 over the picture bytes.
void MixWithUnprocessed(const BITMAPINFOHEADER* header, BYTE* processed, const BYTE* unprocessed,
                        int32_t level);
// Every byte b of the picture (stride × height) becomes (level × b + r) >> 8, r = 128 with
// roundUp, else 127; nothing for a level of 256 or more. 24- and 8-bit pictures only.
void ScaleImageLevels(const BITMAPINFOHEADER* header, BYTE* bits, int32_t level, bool roundUp);
// The object's video level (volume, arrangement level, RFX_VIDEO_LEVEL, fades) on the pixels.
void ApplyObjectFade(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object,
                     const SampleInfo* track, int32_t position, uint32_t runFlags, uint32_t mode);
// Softens the difference of each pair of lines (0 and 1, 2 and 3, ...) by its size.
void DoAntiFlimmer(const BITMAPINFOHEADER* header, BYTE* bits);

// The effect groups of the chain that other units compute. Each checks its own ids and returns
// at once when none is to be computed here.
void DoGeometryFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                  BYTE* alphaBits, PlayListEntry* object, SampleInfo* track, int32_t position,
                  const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoMaskedColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                     int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoPixelColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                    int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoMotionDetectFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                      int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);

// --- Colour and tone (Video4Tone.cpp) ------------------------------------------------------------

// ple_PictureFlags: black and white; ple_PictureFlags2: the RGB shift keeps luminance by ratio.
#define GRAPHIC_GRAY 0x8000u
#define GRAPHIC1_RGB_MODE2 0x2000u

// The colour group of the chain: RGB shift, the image-library colours, colour correction and
// tones, limited to the colours of ple_Block768 (the colour mask) when RFX_COLOR_MASK is on.
void DoRGBShift(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// Shifts of -1.0..1.0 per channel; a channel with shift 0 keeps its bytes before the luminance is
// restored.
void ApplyRGBShift(float redShift, float greenShift, float blueShift, const BITMAPINFOHEADER* header, BYTE* bits,
                   const PlayListEntry* object, uint32_t runFlags = 0);
void DoColorCorrectionFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                         int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoToneFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
              int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoPaletteFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                 int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoColorShiftFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                    int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
void DoColorQuantizeFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                       int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// The grey stripes (100, 150, 200 by column) that show the mask's colours while none of the
// effects it limits is on.
void ShowColorMaskArea(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object,
                       const CEffFlags& skip, uint32_t mode);
// mask = 255 - min(red, green, blue membership) of each unprocessed pixel; 1, or 0 when an
// argument is missing or the sizes differ.
int BuildColorMaskAlpha(const BITMAPINFOHEADER* maskHeader, BYTE* maskBits, const BITMAPINFOHEADER* header,
                        const BYTE* unprocessedBits, const PlayListEntry* object);

// Automatic levels measured on a render thread are stored at once and announced (event and cache
// release) on the GUI thread: InitToneEffects makes the GUI thread's message window (call it
// there at start-up), DeliverMeasuredLevels hands the waiting notices out (GUI thread; the window
// calls it), ExitToneEffects drops the window and what waits.
void InitToneEffects();
void DeliverMeasuredLevels();
void ExitToneEffects();

// --- Blur and sharpen (Video4Blur.cpp) -----------------------------------------------------------

struct IplImage;

// RFX_BLUR and RFX_SHARPEN, plain (box blur and 3 × 3 sharpen on frame and alpha plane) or, with
// FX_SEL_BLUR on, selective (edge-preserving blur and contrast-gated sharpen on the colours).
void DoBlurSharpenFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                     BYTE* alphaBits, PlayListEntry* object, SampleInfo* track, int32_t position,
                     const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// The n × n box-blur kernel of a value (n = 3, 5 or 7 by (value + 32768) / 25000), weights
// summing to 1; kernel holds kBoxBlurKernelMax² floats.
inline constexpr int kBoxBlurKernelMax = 7;
void BuildBoxBlurKernel(int32_t value, float* kernel, int* size);
// Blurs an 8-bit image of 1, 3 or 4 channels in place: the interior with the kernel, the pixels
// near the edges with the part of it inside the image scaled to 1 (caller holds the effect lock).
void BoxBlurImage(IplImage* image, int32_t value);
// Edge-preserving blur of 24-bit pictures of one size: threshold 1..255, radius 1..16.
void SelectiveBlur(const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const BITMAPINFOHEADER* dstHeader,
                   BYTE* dstBits, int32_t threshold, int32_t radius);
// Sharpen of the channels whose 3 × 3 contrast reaches 8 × threshold, by strength ≥ 1.
void SelectiveSharpen(const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const BITMAPINFOHEADER* dstHeader,
                      BYTE* dstBits, int32_t threshold, int32_t strength);

// --- Image-library effects (Video4Image.cpp), echo and motion (Video4Echo.cpp) --------------------

// The image library's geometric effects (dilate, erode, sand, lens, fisheye, whirlpool) on the
// frame and its alpha plane, under the effect lock.
void DoIntelGeomFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                   BYTE* alphaBits, PlayListEntry* object, SampleInfo* track, int32_t position,
                   const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// The colour-effect library's mosaic on the frame (and an own-alpha object's plane).
void DoLeadGeomFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                  BYTE* alphaBits, PlayListEntry* object, SampleInfo* track, int32_t position,
                  const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// Its saturation, hue, emboss, solarize and posterize on the colour pixels.
void DoLeadColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                   int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// The image library's contour filters (Laplacian 3 x 3 and 5 x 5, Sobel horizontal and
// vertical) on the colour pixels, under the effect lock.
void DoIntelColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                    int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
// The echo: each output frame fed back into the next one (Video4Echo.h keeps the buffers).
void DoEchoFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
              int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
