// Snapping of timeline positions to the cursor, object edges, the grid, video frames and bars,
// and the frame and bar rasters themselves. Every edit that places a position passes it through
// here. GUI thread only.
#pragma once

#include "model/records/SampleInfo.h"
#include "model/Forward.h"

#include <cstdint>

// Snap target mask.
#define SNAP_CURSOR 0x01u
#define SNAP_RESERVED 0x02u    // carried by the masks, never searched
#define SNAP_ALL_OBJECTS 0x04u // with SNAP_EDGES: also selected objects and those left out of snapping
#define SNAP_EDGES 0x08u
#define SNAP_GRID_NEAR 0x10u
#define SNAP_GRID_ALWAYS 0x20u
#define SNAP_FRAMES 0x40u

// Requests in use.
#define SNAP_REQ_GRID_OR_FRAMES 6
#define SNAP_REQ_DEFAULT 0
#define SNAP_REQ_ALL_OBJECTS 34

// Rounding modes (RoundToInt).
#define SNAP_ROUND_DOWN 0.0
#define SNAP_ROUND_UP 1.0
#define SNAP_ROUND_NEAREST 0.5

// "GridFlags" bits.
#define GRIDFLAG_NO_CURSOR 0x2u
#define GRIDFLAG_NO_EDGES 0x4u
#define GRIDFLAG_ALWAYS 0x10u
#define GRIDFLAG_NO_RESERVED 0x20u

// The snapped position and in hit (optional) the targets that caught it.
double SnapPosition(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs, double position,
                    double rounding, uint32_t mask, uint32_t* hit);
int32_t SnapPositionInt(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                        int32_t position, double rounding, uint32_t mask, uint32_t* hit);
int32_t SnapPositionMask(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                         double rounding, uint32_t mask);
// The mask a request gives with the user's "GridFlags".
uint32_t SnapMaskFromRequest(const ProjektInfo* arrangement, uint32_t request);
double SnapPositionReq(ProjektInfo* arrangement, const TrackViewState* tvs, double position, double rounding,
                       uint32_t request);
int32_t SnapPositionInView(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                           double rounding, uint32_t request);
int32_t SnapPositionToGrid(ProjektInfo* arrangement, int32_t position, double rounding, uint32_t request);
// Limited to 0..pi_Size first, request 6; -1 for a null arrangement.
int32_t SnapPositionClamped(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                            double rounding);
// The grid step of SnapPosition: the hit bits, position moved when caught.
uint32_t SnapToGrid(double* position, ProjektInfo* arrangement, const TrackViewState* tvs, double rounding,
                    uint32_t mask);

// Frame rasters.
int32_t SnapSamplePosToFrame(int32_t sampleRate, double position, double framesPerSecond, double rounding);
int32_t SnapProjektPosToFrame(ProjektInfo* arrangement, double position, double rounding);
int32_t NextFrameBoundary(ProjektInfo* arrangement, int32_t position);
int32_t SnapToFieldRaster(ProjektInfo* arrangement, int32_t position, double rounding);
double SnapMsToFrame(double milliseconds, double framesPerSecond, double rounding);
int32_t GetFrameLength(ProjektInfo* arrangement);

// Bars.
double SamplesPerBar(ProjektInfo* arrangement);
double SnapToBarAtTempo(double position, int32_t sampleRate, double tempo, int32_t beats, double rounding);
int32_t SnapToBar(double position, ProjektInfo* arrangement, double rounding);
int32_t RasterUnitLength(ProjektInfo* arrangement, int32_t division);

// The x offset of the grid marker area from the skin, read once per run.
int32_t GridMarkerAreaOffset(int32_t defaultOffset);

namespace snapindex {
struct Session;
}

// While a session is open for an arrangement, the edge searches of SnapPosition use an index of
// the object edges instead of walking every object (a drag snaps on every mouse move). The index
// is checked against each track's object list on every call and rebuilt when it changed; code
// that moves unselected objects during a session calls Refresh.
class CSnapSession {
public:
    explicit CSnapSession(ProjektInfo* arrangement);
    ~CSnapSession();
    CSnapSession(const CSnapSession&) = delete;
    CSnapSession& operator=(const CSnapSession&) = delete;
    void Refresh();
    // Builds the track's index now (a drag builds the clicked track's at the press) rather than
    // at its first search.
    void Prepare(SampleInfo* track);

private:
    snapindex::Session* m_session;
};
