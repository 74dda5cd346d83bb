// The one way to a frame of a photo object: the caller names the stages it wants as a mask
// (BMPCACHE_* of PhotoCache.h), the pipeline starts from the most advanced cached entry that
// fits, computes the missing stages in a fixed order, stores what the object's cache level
// allows, and hands out a new reference with the mask of what the frame has passed.
//
// What the pipeline asks of the video engine's render entry of the object (its predicates and its
// picture operations) goes through IPhotoRenderEntry, which the engine implements;
// CPlainPhotoRenderEntry is the plain entry: no effects, no limits, fit yes, positioning scales
// to the entry's rectangle, corrections and single effects copy.
#pragma once

#include "frames/PhotoCache.h"
#include "frames/VideoFrame.h"

#include <windows.h>

#include <cstdint>

// Caller masks.
#define BMPREQ_SOURCE 0x1u
#define BMPREQ_RENDER 0x455u
#define BMPREQ_THUMBNAIL 0x946u
#define BMPREQ_PREVIEW 0xDu

// Request options.
#define BMPREQ_KEEP_BUDGET 0x1u     // do not suspend the bitmap budget during the request
#define BMPREQ_CLEAR_PRELOADED 0x2u // (without 0x1) clear the object's preloaded flag first

// Bits of the effect state word that switch single effects off.
#define DISABLE_SINGLEFX_GROUP 0x1u
#define DISABLE_SINGLEFX_FORMAT 0x2u
#define DISABLE_SINGLEFX_77 0x4u
#define DISABLE_SINGLEFX_IGNORE 0x8u

// Render entry flags the pipeline reads.
#define PHOTOENTRY_GEOMETRY 0x1E0u
#define PHOTOENTRY_ALPHA_MIX 0x20u
#define PHOTOENTRY_ALPHA_FIT 0x40u
#define PHOTOENTRY_ALPHA_REQUIRED 0x400u
#define PHOTOENTRY_EFFECTS 0x100u
#define PHOTOENTRY_EFFECT_PARAMS 0x1000u
#define PHOTOENTRY_SECOND_GROUP_DONE 0x2000u
// The entry's effect stage only keys: it writes every byte of the alpha plane, 0 outside
// Rectangle() and from the picture inside it, changes the picture pixel by pixel at most, and its
// frame is only mixed through that alpha plane. So the stage's frame needs the picture only inside
// the rectangle and no alpha at all.
#define PHOTOENTRY_KEYED_INSIDE 0x2000000u

// The stages whose effect can be active (their answers go into BMPCACHE_ACTIVE of an entry).
enum PhotoStage { PHOTOSTAGE_CORRECTIONS = 0, PHOTOSTAGE_GEOMETRY = 1, PHOTOSTAGE_SINGLEFX = 2, PHOTOSTAGE_GROUP2 = 3 };

class IPhotoRenderEntry {
public:
    virtual ~IPhotoRenderEntry() = default;
    // State flags (PHOTOENTRY_*), the output the entry renders for, its placement.
    virtual DWORD Flags() = 0;
    virtual void AddFlags(DWORD flags) = 0;
    virtual SIZE OutputSize() = 0;
    virtual double OutputAspect() = 0;
    virtual int32_t OutputFormatId() = 0;
    virtual RECT Rectangle() = 0;
    virtual bool IsActive() = 0;
    // Quarter turns clockwise of the object (0 to 3).
    virtual int QuarterTurns() = 0;
    // Pixel limit of pictures (0: none) and whether the picture may be enlarged.
    virtual int64_t PixelLimit() = 0;

    // Predicates.
    virtual bool NeedsEffects(uint32_t state) = 0;
    virtual bool SecondGroupApplies(uint32_t state) = 0;
    // 256: nothing to do, above 255: error, else apply.
    virtual int SecondGroupResult(uint32_t state) = 0;
    virtual bool Level3Limit() = 0;
    virtual bool Level4Limit(uint32_t state) = 0;
    virtual bool Fits() = 0;
    virtual bool StageActive(PhotoStage stage) = 0;
    // The object's effect for the output format, and effect 77, are active.
    virtual bool FormatEffectActive() = 0;
    virtual bool Effect77Active() = 0;

    // Picture operations: each a new frame (one reference) or null on failure.
    virtual IWOXVideoFrame* ApplyCorrections(IWOXVideoFrame* frame) = 0;
    virtual IWOXVideoFrame* ResizePosRotate(IWOXVideoFrame* frame, bool withAlpha) = 0;
    virtual IWOXVideoFrame* DoSingleFX(IWOXVideoFrame* frame) = 0;
    virtual IWOXVideoFrame* ApplySecondGroup(IWOXVideoFrame* frame, uint32_t state) = 0;
};

// The plain render entry: output size and rectangle as given, nothing active.
class CPlainPhotoRenderEntry : public IPhotoRenderEntry {
public:
    CPlainPhotoRenderEntry(LONG outputWidth, LONG outputHeight, const RECT& rectangle, int quarterTurns = 0);

    DWORD Flags() override { return m_flags; }
    void AddFlags(DWORD flags) override { m_flags |= flags; }
    SIZE OutputSize() override { return m_output; }
    double OutputAspect() override { return m_aspect; }
    int32_t OutputFormatId() override { return m_formatId; }
    RECT Rectangle() override { return m_rect; }
    bool IsActive() override { return true; }
    int QuarterTurns() override { return m_quarterTurns; }
    int64_t PixelLimit() override { return 0; }
    bool NeedsEffects(uint32_t) override { return false; }
    bool SecondGroupApplies(uint32_t) override { return false; }
    int SecondGroupResult(uint32_t) override { return 256; }
    bool Level3Limit() override { return false; }
    bool Level4Limit(uint32_t) override { return false; }
    bool Fits() override { return true; }
    bool StageActive(PhotoStage) override { return false; }
    bool FormatEffectActive() override { return false; }
    bool Effect77Active() override { return false; }
    IWOXVideoFrame* ApplyCorrections(IWOXVideoFrame* frame) override;
    IWOXVideoFrame* ResizePosRotate(IWOXVideoFrame* frame, bool withAlpha) override;
    IWOXVideoFrame* DoSingleFX(IWOXVideoFrame* frame) override;
    IWOXVideoFrame* ApplySecondGroup(IWOXVideoFrame* frame, uint32_t) override;

    void SetFlags(DWORD flags) { m_flags = flags; }
    void SetOutputFormatId(int32_t id) { m_formatId = id; }

private:
    SIZE m_output;
    RECT m_rect;
    int m_quarterTurns;
    DWORD m_flags = 0;
    double m_aspect = -1.0;
    int32_t m_formatId = 0;
};

// A frame of the object. mask: in the stages wanted, out those passed. 0 with frame and mask set;
// E_INVALIDARG for mask 0; E_POINTER without out pointers, or for a mask with 0x4, 0x10 or 0x40
// without render entry; E_FAIL when a stage fails (frame null, mask 0).
HRESULT GetBitmapFrame(BMPObject* object, IWOXVideoFrame** frame, DWORD* mask, IPhotoRenderEntry* entry,
                       uint32_t effectState, LONG width, LONG height, DWORD options);

// The maker of generated pictures (the title renderer, registered by the titles): the picture at
// the output size and display aspect with one reference for the caller, or null. Without it a
// generated picture has no source (traced).
typedef IWOXVideoFrame* (*GeneratedPictureSource)(BMPObject* object, LONG outputWidth, LONG outputHeight,
                                                  double outputAspect);
void SetGeneratedPictureSource(GeneratedPictureSource source);

// The stage operations.
IWOXVideoFrame* LoadSourceEntry(BMPObject* object, bool store, LONG outputWidth, LONG outputHeight,
                                double outputAspect);
IWOXVideoFrame* LoadThumbnailEntry(BMPObject* object);
HRESULT ScaleFrameToSize(IWOXVideoFrame** frame, IWOXVideoFrame* source, LONG width, LONG height, bool withAlpha);
IWOXVideoFrame* ResizeRotateFrame(IWOXVideoFrame* frame, LONG width, LONG height, int quarterTurns, bool withAlpha);
IWOXVideoFrame* CreateScaledFrame(IWOXVideoFrame* frame, LONG width, LONG height, bool withAlpha,
                                  const char* sourceFile, int sourceLine);
// A copy of the frame with an alpha plane when wanted and missing (opaque over the picture).
// Such copies come from frames the effect stage keeps and takes again once released.
IWOXVideoFrame* PrepareAlphaFrame(IWOXVideoFrame* frame, bool alphaWanted);
// The same copy for an effect stage that writes the whole alpha plane and reads the picture only
// inside keyedArea (clipped to the frame): for a frame without alpha plane, only the picture
// inside the area is copied and the alpha plane is left as the kept frame held it; the frame's
// record is the one PrepareAlphaFrame gives. Any other frame gets PrepareAlphaFrame's copy.
IWOXVideoFrame* PrepareAlphaFrame(IWOXVideoFrame* frame, bool alphaWanted, const RECT& keyedArea);
// Lets go of the frames the effect stage keeps (those still held elsewhere go with their holders).
void FreePhotoScratchFrames();
// The size the picture needs for the entry's output, or (0, 0).
SIZE NeededBitmapSize(BMPObject* object, IPhotoRenderEntry* entry);
bool IsSingleFXDisabled(IPhotoRenderEntry* entry, uint32_t effectState, bool ignoreLow);
bool NeedsAlpha(BMPObject* object, DWORD mask, IPhotoRenderEntry* entry);

// Portrait after the rotation: (quarter turns odd) equals (width * 8 / 7 > height).
bool IsPortraitAfterRotation(LONG width, LONG height, int quarterTurns);

// What BitmapToJPEG needs of a photo object on the timeline: its quarter turns, its cache (dropped
// before rendering) and the engine's render of the object alone at a position (a new frame or
// null). Null object: the picture alone.
struct PhotoObjectRender {
    int quarterTurns = 0;
    BMPObject* cache = nullptr;
    IWOXVideoFrame* (*render)(void* context, int64_t position, LONG width, LONG height) = nullptr;
    void* context = nullptr;
};
// Writes the picture (or the object rendered at position, when >= 0) as a JPEG file of the
// target size: byteLimit 0 means none. True when written.
bool BitmapToJPEG(const char* picturePath, const char* jpegPath, int64_t byteLimit, LONG targetWidth,
                  LONG targetHeight, const PhotoObjectRender* object, int64_t position);
