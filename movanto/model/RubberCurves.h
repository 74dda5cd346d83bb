// Rubber-band curves: the curve of one effect parameter of one object (RubberCurve) and its
// points (RubberPoint). Curves are found, created, switched, copied and evaluated here; the
// point operations are in RubberCurvesPoints.h, the re-placing after object changes in
// RubberCurvesAdapt.h.
//
// The render code and the mixer read curves without a lock: every change of a point's position
// or value, of a curve's flags and of a switch bit is one 32-bit store or one atomic bit
// operation; list changes take the core list lock (mode 0).
#pragma once

#include "com/guid.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberRecords.h"
#include "model/Forward.h"

#include <atomic>
#include <cstdint>

// The effect parameter that never has a curve (video plug-in parameters).
#define RUBBER_NO_CURVE_ID 109
// A point lies "at" a position when it is less than this far away.
#define RUBBER_POINT_CATCH_DISTANCE 50
// The missing value.
#define RUBBER_NO_VALUE static_cast<int32_t>(0x80000000u)

// --- Curve lists (an object's ple_CurveList or a stored effect set) ---

// A new empty curve (range -32768..32767, flags 0), memory type 24; null when memory is out.
RubberCurve* CreateRubberCurve(int32_t id);
// Frees the points and the curve; *curve becomes null. The curve must not be in a list.
void FreeRubberCurve(RubberCurve** curve);
// The curve of the id; created and appended when missing and create is set.
RubberCurve* FindCurveInList(TCountedList* list, int32_t id, int create);
// Removes (and frees) the list's curve of the same id, then appends the curve.
void AddCurveToList(TCountedList* list, RubberCurve* curve);
void RemoveCurveFromList(TCountedList* list, int32_t id);
void FreeAllCurvesInList(TCountedList* list);
// Range, flags and every point (position, value, flags, relative position) appended to the
// target; false when a point record cannot be had.
bool CopyCurvePoints(RubberCurve* target, const RubberCurve* source);
// Replaces the list's curve of the source's id by a copy; false (nothing of the copy left) on
// failure.
bool AddCurveCopyToList(TCountedList* list, const RubberCurve* source);
// Removes the list's curve of the id and copies the source's one when it exists (true when the
// source has none).
bool CopyCurveByIdToList(TCountedList* list, const TCountedList* source, int32_t id);
// Frees the list's curves and copies every source curve in order; stops at the first failure.
// The list must be initialised (an object copied field by field needs CountedListInit first).
bool CopyAllCurvesToList(TCountedList* list, const TCountedList* source);
// The same into a list that is not set up yet and that no other thread can see (a record just
// copied byte for byte): the list is initialised, the copies are built without the list lock.
bool CopyAllCurvesToNewList(TCountedList* list, const TCountedList* source);

// --- Curves of an object (id = EffectParamId 0..118; the GUIDs matter only for id 109) ---

inline RubberCurve* FindRubberCurve(PlayListEntry* object, int32_t id, int create) {
    if (!object || id < 0 || id >= PLE_FX_COUNT)
        return nullptr;
    return FindCurveInList(&object->ple_CurveList, id, create);
}
inline RubberCurve* FindRubberCurveChecked(PlayListEntry* object, int32_t id, const GUID* plugin,
                                           const GUID* param, int create) {
    (void)plugin, (void)param; // plug-in parameters never have a curve
    if (id == RUBBER_NO_CURVE_ID)
        return nullptr;
    return FindRubberCurve(object, id, create);
}
// 0 or 1: the switch bit of the id (0 when bypassed under the query mode's bit 0x1), for an object
// with curves.
inline int32_t IsRubberCurveActive(const PlayListEntry* object, int32_t id, int32_t mode,
                                   const GUID* plugin = nullptr, const GUID* param = nullptr) {
    (void)plugin, (void)param;
    // The switch bit first: most parameters of an object have no curve switched on.
    if (!object || id < 0 || id >= PLE_FX_COUNT || id == RUBBER_NO_CURVE_ID ||
        !object->ple_CurveActive.AtomicIsSet(id) || object->ple_CurveList.count <= 0 ||
        !CountedListFirst<RubberCurve>(object->ple_CurveList))
        return 0;
    const uint32_t query = static_cast<uint32_t>(mode);
    return (query & SFX_MODE_BYPASS) && IsEffectBypassed(object, id, query) ? 0 : 1;
}
void SetRubberCurveActive(PlayListEntry* object, int32_t id, const GUID* plugin = nullptr,
                          const GUID* param = nullptr);
void SetRubberCurvePassive(PlayListEntry* object, int32_t id, const GUID* plugin = nullptr,
                           const GUID* param = nullptr);
void DeleteRubberCurve(PlayListEntry* object, int32_t id, const GUID* plugin = nullptr,
                       const GUID* param = nullptr);
void DeleteAndSwitchOffCurve(PlayListEntry* object, int32_t id, const GUID* plugin = nullptr,
                             const GUID* param = nullptr);
void DeleteInactiveCurves(PlayListEntry* object);
void RemoveAllCurves(PlayListEntry* object);
// Frees every curve and point of the object, no events (used when the object is freed).
void FreeAllObjectCurves(PlayListEntry* object);
// Replaces the target's curves by copies of the source's (switch bits follow the source).
bool CopyObjectCurves(PlayListEntry* target, PlayListEntry* source, int activeOnly);
// Replaces the object's curve of the curve's parameter by a copy (switch bit untouched); false
// and no curve left when the copy fails.
bool CopyCurveToObject(PlayListEntry* object, const RubberCurve* curve);
void AttachRubberCurve(PlayListEntry* object, RubberCurve* curve);
RubberCurve* CreateRubberCurveOnObject(PlayListEntry* object, int32_t id);
RubberCurve* RecreateRubberCurve(PlayListEntry* object, int32_t id);
bool IsCurveNeutral(PlayListEntry* object, int32_t id, int32_t mode, const GUID* plugin = nullptr,
                    const GUID* param = nullptr);
bool CurveHasNonDefaultPoint(PlayListEntry* object, int32_t id);
uint32_t GetCurveFlags(PlayListEntry* object, int32_t id, const GUID* plugin = nullptr,
                       const GUID* param = nullptr);
RubberCurve* SetCurveFlags(PlayListEntry* object, int32_t id, uint32_t bits, const GUID* plugin = nullptr,
                           const GUID* param = nullptr);
RubberCurve* ClearCurveFlags(PlayListEntry* object, int32_t id, uint32_t bits, const GUID* plugin = nullptr,
                             const GUID* param = nullptr);
RubberCurve* FindCurveWithFlags(PlayListEntry* object, uint32_t bits);
RubberCurve* FindEditCurve(PlayListEntry* object);
int32_t GetEditCurveId(PlayListEntry* object);

// --- Values ---

// The curve's value at the timeline position when the object has a curve of the id with a
// point (switched on or not); else the parameter's default (0 without one).
int32_t GetRubberValueAt(PlayListEntry* object, int32_t timelinePos, int32_t id, const GUID* plugin = nullptr,
                         const GUID* param = nullptr);
int32_t GetCurveValueAt(const PlayListEntry* object, const RubberCurve* curve, int32_t timelinePos,
                        double factor);
int32_t GetPointValue(const RubberPoint* point, int32_t id);
int32_t GetCurveDefaultValue(const RubberCurve* curve);
void UpdateCurveValueRange(RubberCurve* curve);

// --- Positions (point positions are source positions times the stretch factor f) ---

// The object's stretch factor for curve positions.
double GetCurveStretchFactor(const PlayListEntry* object);
int32_t SourcePosToPointPos(int32_t sourcePos, double factor);
int32_t SourcePosToPointPos(const PlayListEntry* object, int32_t sourcePos);
int32_t PointPosToSourcePos(int32_t pointPos, double factor);
int32_t PointPosToSourcePos(const PlayListEntry* object, int32_t pointPos);
int32_t GetPointSourcePos(const RubberPoint* point, double factor);
int32_t GetPointSourcePos(const RubberPoint* point, const PlayListEntry* object);
int32_t TimelinePosToPointPos(const PlayListEntry* object, int32_t timelinePos, double factor);
int32_t TimelinePosToPointPos(const PlayListEntry* object, int32_t timelinePos);
int32_t PointPosToTimelinePos(const PlayListEntry* object, int32_t pointPos, double factor);
int32_t GetPointTimelinePos(const RubberPoint* point, const PlayListEntry* object, double factor);
int32_t GetPointTimelinePos(const RubberPoint* point, const PlayListEntry* object);

// --- Arrangement commands ---

// Switches on the curve of the id of every selected audio object (undo step when any).
void SwitchOnCurveOfSelectedAudioObjects(ProjektInfo* arrangement, int32_t id);
// Deletes the selected points of the edit curve of every selected object; true when any.
bool DeleteSelectedPointsOfSelectedObjects(ProjektInfo* arrangement);

// --- Lock-free field access for readers on other threads and for the writers ---
// Lookups search a copy of the positions and values that is current while no point of its curve
// changed: code outside these units writes rp_Position and rp_Value through the stores, which
// also tell the copies (a point linked or unlinked by hand is noticed by the count). A store
// given the point's curve makes only that curve's copy stale; one without it (or given a curve
// without an index of its own) makes every curve's copy stale.

inline int32_t LoadPointPosition(const RubberPoint* point) {
    return std::atomic_ref<int32_t>(const_cast<RubberPoint*>(point)->rp_Position)
        .load(std::memory_order_acquire);
}
inline int32_t LoadPointValue(const RubberPoint* point) {
    return std::atomic_ref<int32_t>(const_cast<RubberPoint*>(point)->rp_Value)
        .load(std::memory_order_acquire);
}
// Points linked into, unlinked from or moved within a curve's list so far, on any curve (a count
// that only grows; the list code reports each change of links).
uint64_t RubberPointLinkChanges();
void StorePointPosition(RubberPoint* point, int32_t position);
void StorePointValue(RubberPoint* point, int32_t value);
void StorePointPosition(RubberCurve* curve, RubberPoint* point, int32_t position);
void StorePointValue(RubberCurve* curve, RubberPoint* point, int32_t value);
inline uint32_t LoadCurveFlags(const RubberCurve* curve) {
    return std::atomic_ref<uint32_t>(const_cast<RubberCurve*>(curve)->rc_Flags)
        .load(std::memory_order_acquire);
}
