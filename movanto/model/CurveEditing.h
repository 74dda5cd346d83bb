// Curves drawn over their objects in the arranger and edited with the mouse: value and pixel
// rows, the line with its point handles, hit tests on handles and on the line, selection marks,
// the colour rules and key-frame groups of several curves of one object. GUI thread only.
#pragma once

#include "model/Forward.h"
#include "model/RubberRecords.h"

#include <windows.h>
#include "com/guid.h"

#include <cstdint>

// The curve of this id is never drawn over an object.
#define CURVE_ID_NOT_DRAWN 109
// Two pixels count as on the line when they lie less than this apart.
#define CURVE_LINE_CATCH_PIXELS 4
// Key points of a group closer than this (in timeline positions) are one key.
#define KEY_CATCH_DISTANCE 50
// Brightness of the shadow and saturation of curves not being edited, in percent.
#define CURVE_SHADOW_BRIGHTNESS 35
#define CURVE_DIMMED_SATURATION 21

// --- Values and pixel rows within the object's drawing rectangle of the view ---
int32_t CurveValueToViewY(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                          const PlayListEntry* object, const RubberCurve* curve, int32_t value);
int32_t CurveViewYToValue(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                          const PlayListEntry* object, const RubberCurve* curve, int32_t y);

// --- Colours (red in the low byte) ---
// The skin's colour for curves (its common colour entry 60), stored by the skin loader; -1: none.
void SetRubberObjectSkinColour(int32_t colour);
int32_t GetRubberObjectSkinColour();
COLORREF GetCurveLineColour(int32_t id, const GUID* plugin, const GUID* param);
// Scales the components by the brightness (below 100) and the HLS saturation by the percent.
COLORREF AdjustColour(COLORREF colour, int32_t brightnessPercent, int32_t saturationPercent);

// --- Drawing ---
void DrawCurveSegment(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, HPEN linePen, HPEN shadowPen);
// The point's handle around (x, y), kept in rp_Handle relative to the view's left and top edges.
void DrawPointHandle(ProjektInfo* arrangement, HDC dc, const PlayListEntry* object, RubberPoint* point,
                     const TrackViewState* tvs, int32_t x, int32_t y, COLORREF lineColour,
                     COLORREF shadowColour);
void DrawCurve(PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement, RubberCurve* curve, HDC dc,
               const TrackViewState* tvs, int32_t id, const GUID* plugin, const GUID* param);
// Every curve but CURVE_ID_NOT_DRAWN, over an arrangement's row wider and higher than 2 pixels.
void DrawObjectCurves(PlayListEntry* object, HDC dc, const TrackViewState* tvs, ProjektInfo* arrangement);
// The handle size of the arrangement's display mode and the pick radius around a handle.
SIZE GetCurveHandleSize(const ProjektInfo* arrangement);
int32_t GetCurvePickRadius(const ProjektInfo* arrangement);

// --- Hit tests ---
RubberPoint* NearestHandleInView(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                                 PlayListEntry* object, int32_t x, int32_t y);
// In a view spanning the object's source positions; keyCurve: the positions are timeline ones.
RubberPoint* NearestPointByX(ProjektInfo* arrangement, const TrackViewState* tvs, const PlayListEntry* object,
                             int32_t x, const RubberCurve* curve, bool keyCurve);
bool HitTestEditCurve(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                      PlayListEntry* object, int32_t x, int32_t y);
// A point added at the click, or the point within reach deleted (null then); null while no curve
// is chosen for clicks (GetEditCurveId).
RubberPoint* AddPointByClick(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                             PlayListEntry* object, int32_t x, int32_t y);
// The curve's point at the position under x (added when none lies there) with the value of row
// y; null without a view, object or curve, or when the point cannot be made.
RubberPoint* InsertPointAtMouse(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                                PlayListEntry* object, RubberCurve* curve, int32_t x, int32_t y);
// One mouse step of a point drag: the point goes to the position under x and the value of row y,
// kept between its neighbours and within the parameter's range; the object is redrawn and the
// point shown in the info line. True when the point's position or value changed.
bool DragCurvePoint(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                    PlayListEntry* object, RubberCurve* curve, RubberPoint* point, int32_t x, int32_t y);

// --- Selection marks ---
bool SyncPointMarks(ProjektInfo* arrangement, PlayListEntry* object, const TrackViewState* tvs,
                    RubberCurve* curve);
void SyncObjectPointMarks(ProjektInfo* arrangement, PlayListEntry* object, const TrackViewState* tvs);
void RedrawObject(PlayListEntry* object, ProjektInfo* arrangement);
void ShowPointInfo(const RubberPoint* point);

// --- Key-frame groups: several curves of one object edited together ---
struct CurveKeyGroup {
    PlayListEntry* ckg_Object;
    void* ckg_Owner; // not used here
    int32_t ckg_Count;
    const int32_t* ckg_Ids;    // EffectParamId values
    RubberCurve* ckg_KeyCurve; // id -1; the union of the curves' points in timeline positions
};
struct KeyPosition {
    int32_t kp_Position; // -1 when none
    uint32_t kp_Flags;
};
// A new key curve (the old one freed); null when no point results.
RubberCurve* BuildKeyCurve(CurveKeyGroup* group, PlayListEntry* object, void* owner, int32_t count,
                           const int32_t* ids);
void FreeKeyCurve(CurveKeyGroup* group);
void SetGroupCurvesActive(CurveKeyGroup* group, bool on);
void SetGroupCurveFlags(CurveKeyGroup* group, uint32_t bits);
void ClearGroupCurveFlags(CurveKeyGroup* group, uint32_t bits);
uint32_t GetGroupCurveFlags(CurveKeyGroup* group);
KeyPosition NextKey(const CurveKeyGroup* group, int32_t position);
KeyPosition PrevKey(const CurveKeyGroup* group, int32_t position);
KeyPosition FirstKey(const CurveKeyGroup* group);
KeyPosition LastKey(const CurveKeyGroup* group);
KeyPosition KeyAtX(ProjektInfo* arrangement, const CurveKeyGroup* group, const TrackViewState* tvs,
                   int32_t x);
bool MoveKey(CurveKeyGroup* group, int32_t from, int32_t to);
void DeleteKeyAt(CurveKeyGroup* group, int32_t position);
void DeleteGroupCurves(CurveKeyGroup* group);
void UpdateGroupRelativePositions(CurveKeyGroup* group);
void ClearKeySelection(CurveKeyGroup* group);
void SelectKeyAt(CurveKeyGroup* group, int32_t position);
bool GetSelectedKey(const CurveKeyGroup* group, int32_t* position);
bool NextSelectedKeyAfter(const CurveKeyGroup* group, int32_t after, int32_t* position);
