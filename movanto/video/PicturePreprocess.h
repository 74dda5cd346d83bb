// What happens to an object's source frame before the resize and effect steps (field restore of
// interlaced material, JPEG 2000 rendering, red-eye removal, deinterlacing of pictures), and the
// object commands that change effect settings: red-eye regions, the exclusive choice among the
// mirror and symmetry effects and among the false colours, turning pictures by quarter turns, the
// zoom that hides a rotated picture's corners.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "model/records/EffFlags.h"
#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>

// Picture-format bits of an object.
#define GRAPHIC_ROTATION_90_DEGREES 1u
#define GRAPHIC_ROTATION_180_DEGREES 2u
#define GRAPHIC_ROTATION_270_DEGREES 3u
#define GRAPHIC_DEINTERLACE 0x10u
#define GRAPHIC_CROP 0x1000u
// Bypass group of the deinterlacing.
#define PREPROCESS_BYPASS_DEINTERLACE 0x10u

// The picture format the pre-processing goes by: the object's word for pictures, else 0.
uint32_t GetPreprocessFormat(const PlayListEntry* object);
bool NeedsYUY2Restore(const PlayListEntry* object);
bool NeedsPictureProcessing(const PlayListEntry* object, const CEffFlags& effects, uint32_t pictureFormat,
                            uint32_t mode);
bool NeedsPreprocessing(const PlayListEntry* object, const CEffFlags& effects, uint32_t pictureFormat,
                        uint32_t mode);
bool ObjectNeedsPreprocessing(const PlayListEntry* object, uint32_t mode);

// The frame to go on with: the same frame with one more reference, or a new one. Null only for a
// null frame.
IWOXVideoFrame* PreprocessSourceFrame(IWOXVideoFrame* frame, const CEffFlags& effects, uint32_t pictureFormat,
                                      uint32_t mode, PlayListEntry* object, SampleInfo* track,
                                      int32_t position);

// The object's field handling (ple_InterlaceMode): both nibbles set ask for the restore of its
// interlaced frames, which runs during an export or with the engine's field-restore option.
#define INTERLACE_FIELD_NIBBLE 0x0Fu
#define INTERLACE_METHOD_NIBBLE 0xF0u

// The rebuild of the fields is the frame cache's deinterlacer (RestoreYUY2Fields), in place from
// the start; another may replace it, and with none (null) no frame is restored. It gets the
// object's setting, the frame, the field flag (1 in the first half of the frame period, else 0)
// and the program's setting "DoYUY2Restore", and returns a new packed bitmap of memory type 18 or
// null.
typedef BITMAPINFOHEADER* (*YUY2FieldRestorer)(uint32_t interlaceMode, const BITMAPINFOHEADER* header,
                                               const BYTE* bits, int field, int32_t setting);
void SetYUY2FieldRestorer(YUY2FieldRestorer restorer);
// The restored frame (read-only, the source's pixel aspect, the old frame's alpha copied along), or
// null when nothing was restored: no frame, project, reader or stream information, a source
// rectangle other than the displayed one, no method in the setting, or the restorer declined.
IWOXVideoFrame* DoYUY2Restore(IWOXVideoFrame* frame, ProjektInfo* project, PlayListEntry* object,
                              int64_t milliseconds);

// Parity 0 keeps the picture's lines 0, 2, 4 ... (from the top) and replaces the others by the
// byte-wise mean of their neighbours (the only neighbour at an edge); parity 1 keeps the odd lines.
// 24-bit pictures only.
void DeinterlacePicture(const BITMAPINFOHEADER* header, BYTE* bits, int parity);

// Draws the colours of the ellipse in x0 <= x < x1, y0 <= y < y1 (top-down) towards their minimum;
// false (nothing changed) unless 0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height on a 24-bit
// picture.
bool CorrectRedEye(const BITMAPINFOHEADER* header, BYTE* bits, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1);
// The regions (left, top, right, bottom relative to the size) corrected one by one.
void ApplyRedEyeRegionList(const BITMAPINFOHEADER* header, BYTE* bits, const double (*regions)[4],
                           int32_t count);
void ApplyRedEyeRegions(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object);
void RectToRelative(double out[4], int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
void RelativeToRect(RECT* out, int32_t width, int32_t height, const double region[4]);

// The store of the objects' red-eye region lists. The program's own (GetObjectRedEyeRegionList)
// is in place from the start; another may replace it, and without any (null) no region can be
// added (AddRedEyeRegion is false) and none is applied. copy, when given, is what the
// pre-processing reads through: up to capacity regions into out, the object's count returned.
typedef double RedEyeRegion[4];
struct RedEyeRegionList {
    bool (*add)(PlayListEntry* object, const double region[4]);
    void (*clear)(PlayListEntry* object);
    int32_t (*count)(const PlayListEntry* object);
    const RedEyeRegion* (*regions)(const PlayListEntry* object);
    int32_t (*copy)(const PlayListEntry* object, RedEyeRegion* out, int32_t capacity);
};
void SetRedEyeRegionList(const RedEyeRegionList* list);
// The program's store: in memory, one list per object record, freed when the object is freed
// (the program's listeners hear it) and not carried into copies of the object or into project
// files. regions is not offered (a list may change under another thread): use copy.
const RedEyeRegionList* GetObjectRedEyeRegionList();
bool AddRedEyeRegion(PlayListEntry* object, const double region[4]);
void ClearRedEyeRegions(PlayListEntry* object);

// Commands 33444..33448 toggle ids 42..46, 33449..33451 ids 33..35, each group like radio
// buttons that can also be cleared. False when the command or the object does not qualify.
bool ToggleSymmetryCommand(PlayListEntry* object, ProjektInfo* arrangement, int32_t command);
bool ToggleFalseColourCommand(PlayListEntry* object, ProjektInfo* arrangement, int32_t command);
// Adds q quarter turns to a video or picture object (an explicitly sized one turns its rectangle
// about the frame's centre too), redraws and pushes an undo step.
bool RotatePictureObject(PlayListEntry* object, ProjektInfo* arrangement, int32_t quarterTurns);
// The extra zoom (a fraction, with 8 % margin) that keeps a picture turned by the angle covering
// its frame of w x h.
double RotationCoverZoom(double angleDegrees, double width, double height);

// Every effect of a video, picture or title object back to its default (but the effect plug-in),
// keys too unless keepKeys, volume and tempo reset; the listeners hear event 31. False for other
// objects. When the tempo reset changes the object's end (only with an arrangement), the end of
// its audio partner on the track below moves by the same amount, stretched as the object was,
// and the partner is marked for redrawing.
bool ResetObjectEffects(PlayListEntry* object, bool keepKeys, ProjektInfo* arrangement = nullptr);
// The object editing carries a change of an object over to the objects grouped with it; it
// registers that here (until then nothing is carried over).
typedef void (*GroupedObjectsUpdater)(ProjektInfo* arrangement, PlayListEntry* object);
void SetGroupedObjectsUpdater(GroupedObjectsUpdater updater);
// Updates the objects grouped with the object first, then resets all its effects, keys included.
// Nothing for a null object.
void ResetGroupedObjectEffects(PlayListEntry* object, ProjektInfo* arrangement);
// ResetObjectEffects for every selected object of the arrangement, one undo step, the changed
// tracks and the frame at START drawn again. False without arrangement.
bool ResetSelectedObjectsEffects(ProjektInfo* arrangement, bool keepKeys);
