// Points of rubber-band curves: adding, moving, deleting and finding them. Positions called
// "point position" are source positions times the object's stretch factor.
#pragma once

#include "com/guid.h"
#include "model/RubberRecords.h"
#include "model/Forward.h"

#include <cstdint>

// Sets the value of the curve of the id at a timeline position (the point within 50 is moved,
// else one is added); false for no object, an empty source span, the missing value or no curve.
bool SetRubberPoint(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value,
                    const GUID* plugin = nullptr, const GUID* param = nullptr);
// SetRubberPoint that also tells the curve's value at the position now when the point it wrote
// settles it (the point lies there, no other point does, and the stretch factor keeps the order
// of positions), else RUBBER_NO_VALUE: a caller that wrote the key need not read it back.
bool SetRubberPointKnown(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value, int32_t* valueAt);
// The curve of the id already holds the value at the timeline position as SetRubberPoint would leave
// it: the point it would move lies there with the value, and the curve is on or the value its
// default. SetRubberPoint then changes nothing (but for its event). Like SetRubberPoint, asked on the
// thread that writes the curve.
bool RubberPointHolds(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value);
// scale set: position is a source position (multiplied by f). relPosition < 0: computed.
RubberPoint* AddCurvePoint(PlayListEntry* object, RubberCurve* curve, int32_t position, int32_t value,
                           uint32_t flags, double factor, int32_t reserved0, int32_t reserved1,
                           double relPosition, int scale);
RubberPoint* AddCurvePointById(PlayListEntry* object, int32_t id, int32_t position, int32_t value,
                               uint32_t flags, double factor, int32_t reserved0, int32_t reserved1,
                               double relPosition, int scale);
// Sorted insert; at most two points share a position (a third reuses the second).
RubberPoint* InsertRubberPoint(RubberCurve* curve, int32_t position, int32_t value, uint32_t flags,
                               double factor, int32_t reserved0, int32_t reserved1, double relPosition);
RubberPoint* AppendRubberPoint(RubberCurve* curve, int32_t position, int32_t value, uint32_t flags,
                               double relPosition);
// The fields of a point to append; the others start as AppendRubberPoint leaves them.
struct RubberPointFields {
    int32_t position;
    int32_t value;
    uint32_t flags;
    double relPosition;
};
// AppendRubberPoint for count points in order: the records taken from the pool in one go and
// linked under one hold of the list lock (unlocked: a curve no other thread can reach yet). A
// point whose relative position is negative gets it from relativeTo when one is given. False,
// with nothing added, when the records cannot be taken.
bool AppendRubberPoints(RubberCurve* curve, const RubberPointFields* points, int32_t count,
                        const PlayListEntry* relativeTo, bool unlocked = false);
// Moves the point within its neighbours and the source span, clamping the value to the range;
// curve is the point's own (its lookups are told of the move; null: every curve's are).
void MovePointClamped(PlayListEntry* object, RubberCurve* curve, RubberPoint* point, int32_t position,
                      int32_t value);
void ResetPointToDefault(PlayListEntry* object, RubberCurve* curve, RubberPoint* point);
void SetPointFields(RubberPoint* point, int32_t position, int32_t value, double relPosition);
void SetPointRelativePosition(RubberPoint* point, const PlayListEntry* object);
void UpdatePointRelativePositions(const PlayListEntry* object, RubberCurve* curve);
void SetPointFlags(RubberPoint* point, uint32_t bits, int on);
void SelectPoint(RubberPoint* point, int on);
void DeleteCurvePoint(RubberPoint* point, RubberCurve* curve);
// Deletes the points whose source position lies in [from, to) (from < to) or (to, from].
void DeletePointsInRange(PlayListEntry* object, int32_t id, int32_t from, int32_t to);
void InvertCurveValues(PlayListEntry* object, int32_t id);
void AddToPointValue(PlayListEntry* object, RubberPoint* point, int32_t delta);

// --- Finding points ---

RubberPoint* NearestPoint(const RubberCurve* curve, int32_t position);
RubberPoint* FindOrCreatePointNear(RubberCurve* curve, int32_t position, int create);
RubberPoint* FindPointAt(PlayListEntry* object, RubberCurve* curve, int32_t timelinePos, int create);
RubberPoint* FindPointAtById(PlayListEntry* object, int32_t id, int32_t timelinePos, int create);
RubberPoint* FindPointAtOrBefore(PlayListEntry* object, int32_t id, int32_t position);
// The mixer's readers: no creation, no lock.
int32_t GetPointValueAtOrBefore(PlayListEntry* object, int32_t id, int32_t position);
int32_t GetPointValueAtOrAfter(PlayListEntry* object, int32_t id, int32_t position);
RubberPoint* NextPointAfter(const RubberCurve* curve, int32_t position);
RubberPoint* PrevPointBefore(const RubberCurve* curve, int32_t position);
RubberPoint* NextPointOrLast(const RubberCurve* curve, int32_t position);
RubberPoint* PrevPointOrFirst(const RubberCurve* curve, int32_t position);
void ClearPointSelection(RubberCurve* curve);
void ClearPointSelection(PlayListEntry* object, int32_t id);
void ClearPointSelection(PlayListEntry* object);
RubberPoint* NextSelectedPointAfter(const RubberCurve* curve, const RubberPoint* point);
RubberPoint* FindPointNear(PlayListEntry* object, int32_t id, int32_t position, int32_t tolerance);
RubberPoint* FirstSelectedPoint(const RubberCurve* curve);
RubberPoint* FirstSelectedPointById(PlayListEntry* object, int32_t id);
