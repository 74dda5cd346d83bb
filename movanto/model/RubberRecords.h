// The records of rubber-band curves: RubberCurve (one per effect parameter and object, in
// ple_CurveList, memory type 24) and RubberPoint (its points, from the rubber-entry pool 27).
#pragma once

#include "model/records/CountedList.h"

#include <windows.h>

#include <cstdint>

#define MEMTYPE_RUBBERCURVE 24

// rc_Flags
#define RC_RELATIVE 0x1u
#define RC_FOLLOWS_TRANSITION 0x2u
#define RC_SPLINE 0x4u
#define RC_SHOWN 0x20u
#define RC_EDITED 0x40u
// What FindEditCurve looks for: shown and being edited.
#define RC_EDIT_CURVE (RC_SHOWN | RC_EDITED)

// The search index over a curve's points, made by CreateRubberCurve and freed by FreeRubberCurve.
// It belongs to the curve at rc_IndexOwner only: a record copied byte for byte (or made
// elsewhere) has another address and is searched point by point. Never stored.
struct RubberCurveIndex;

struct RubberCurve {
    TListNode rc_Node;                // link in ple_CurveList
    TCountedList rc_Points;           // RubberPoint records sorted by position
    int32_t rc_EffectId;              // the EffectParamId the curve drives
    int32_t rc_RangeLow;              // display range of the values; -32768 when created
    int32_t rc_RangeHigh;             // 32767 when created
    uint32_t rc_Flags;                // RC_...
    RubberCurveIndex* rc_Index;       // see above
    const RubberCurve* rc_IndexOwner; // the curve the index belongs to
};

// rp_Flags
#define RP_SELECTED 0x1u
#define RP_SELECTION_SHOWN 0x2u
#define RP_MARKED 0x4u
#define RP_MARK_SHOWN 0x8u

#define RUBBER_POINT_DEFAULT_VALUE 30000
#define RUBBER_POINT_NO_RELPOS (-1.0)

struct RubberPoint {
    TListNode rp_Node;   // link in the curve's point list
    int32_t rp_Position; // source position times the object's time-stretch factor
    int32_t rp_Value;    // parameter value at this point; 30000 when new
    uint32_t rp_Flags;   // RP_...; 0 when new
    double rp_Factor;    // as given when the point is added
    RECT rp_Handle;      // handle rectangle of the last drawing
    int32_t rp_Reserved[2];
    double rp_RelPosition; // relative position in the source span; -1.0 when not set
};
