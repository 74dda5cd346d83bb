// The geometry of objects whose size and position values keep the encodings of older releases:
// the position fractions of X_POS and Y_POS (0 just left of / below the frame, 1 just right of /
// above it) and the scales of zoom, WIDTH and HEIGHT, in the first encoding until an object's
// values were brought to the current one. The video engine places such objects through the
// answers registered here (RegisterSizePositionGeometry), between keyframes with the rectangle of
// KeyframeRects. The setters give an object a wanted edge or extent in pixels.
#pragma once

#include "model/Forward.h"
#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>

// Curve flag of the size family: the curve holds values of the current encoding.
#define RC_RESIZE_POS_V2 0x10u
// ple_Flags2: the object's size and position values are in the current encoding of older releases
// (kept by objects read from files of other writers and saved with them).
#define PLE2_RESIZE_POS_V2 0x1000000u

// Any curve of parameters 9, 10, 8, 82, 83 or 84 carries the current-encoding flag.
bool HasV2ResizeCurves(const PlayListEntry* object);
// The curves above or the object's mark: the scales read in the current encoding.
bool UsesV2ResizePos(const PlayListEntry* object);

// The static value (when on, else 0) plus the curve value at the position (when its curve is on).
int32_t GetEffectValueAt(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                         int32_t parameter, uint32_t bypass = 0);
double GetPositionFraction(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                           int32_t parameter, uint32_t bypass = 0);
// (static scale when on, else 1) x (curve scale at the position when the curve is on, else 1).
double GetEffectiveScale(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                         int32_t parameter, bool* curveOn = nullptr, uint32_t bypass = 0);
// The scale of a value and back in the object's encoding (static values; curve values of the
// first encoding are static values too).
double ScaleOfValue(const PlayListEntry* object, int32_t value, bool curve);
int32_t ValueOfScale(const PlayListEntry* object, double scale, bool curve);

// The object's rectangle at a position in this geometry (flags of the engine's rectangle
// functions; the compatibility flag is always added).
DRECT GetObjectDestRectAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                          double frameAspect, uint32_t flags = 0);

// Setters: each returns the resulting extent or edge.
double SetWidthForTarget(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                         double frameAspect, double width);
double SetHeightForTarget(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                          double frameAspect, double height);
double SetXForLeft(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                   double frameAspect, double left);
double SetYForTop(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                  double frameAspect, double top);
// Width, height, left and top in this order; nothing unless the frame and the wanted size are
// positive.
void SetObjectRect(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                   double frameAspect, double left, double top, double width, double height);
double SetWidthCurvePointForTarget(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                   SIZE frame, double frameAspect, double width);
double SetHeightCurvePointForTarget(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                    SIZE frame, double frameAspect, double height);
double SetXCurvePointForLeft(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                             double frameAspect, double left);
double SetYCurvePointForTop(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                            double frameAspect, double top);

// Hands the geometry to the video engine; the objects it takes are those of UsesV2ResizePos.
void RegisterSizePositionGeometry();
void UnregisterSizePositionGeometry();
