// An object's position and size in the output frame from its effect values (RFX_X_POSITION,
// RFX_Y_POSITION, RFX_Z_POSITION, RFX_WIDTH, RFX_HEIGHT, each a static value plus an optional
// rubber curve), and the setters that give it a width, height, left or top in pixels.
#pragma once

#include "model/Forward.h"
#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>

// Caller flags of the rectangle functions.
#define POSRECT_KEEP_FRACTIONS 0x1u
#define POSRECT_PLACEMENT_ONLY 0x2u
#define POSRECT_COMPAT 0x4u
// The caller has found that the object's values are not in the older releases' encodings.
#define POSRECT_CURRENT_ENCODING 0x8u
// Animated flags handed back (bits 0x3e).
#define POSRECT_ANIMATED_SIZE 0x2u
#define POSRECT_ANIMATED_X 0x4u
#define POSRECT_ANIMATED_Y 0x8u
#define POSRECT_ANIMATED_MASK 0x3eu

double FXValueToFactor(int32_t value);
double GetFXFactor(const PlayListEntry* object, int32_t effectId);
int32_t ToSigned16Offset(double factor);
int32_t OffsetToFXValue(double offset);
double GetFXFactorAt(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                     int32_t effectId, uint32_t bypass, bool* animated);
int32_t GetFXValueAt(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                     int32_t effectId, uint32_t bypass, bool* animated);
double GetFXOffsetAt(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                     int32_t effectId, uint32_t bypass, bool* animated);
int32_t GetFXStaticOrCurveValue(int32_t effectId, PlayListEntry* object, int32_t position);

// An effect value at a position as its two parts: the static value (when active) and the rubber
// curve's value there (when the curve is on).
struct FXValueParts {
    bool active = false;
    int32_t stat = 0;
    bool curve = false;
    int32_t curveValue = 0;

    // What GetFXFactorAt, GetFXValueAt and GetFXStaticOrCurveValue give for these parts.
    double Factor() const;
    int32_t Value() const;
    int32_t CurveOrDefault(int32_t effectId) const;
};
FXValueParts ReadFXValueParts(PlayListEntry* object, int32_t position, int32_t effectId, uint32_t bypass);

class CPosSizeValues {
public:
    double m_x = 0.0, m_y = 0.0, m_width = 1.0, m_height = 1.0, m_depth = 1.0;
    uint32_t m_animated = 0; // 1 x, 2 y, 4 width, 8 height, 16 compatibility geometry

    void InitFromPLE(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position, uint32_t bypass,
                     uint32_t flags);
    // One of the five values (RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_X_POSITION, RFX_Y_POSITION) as
    // InitFromPLE reads it in the current encoding; the animated bits it adds back.
    uint32_t ReadPlainValue(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                            int32_t effectId, uint32_t bypass);
    // The same from a value's parts already read (ReadFXValueParts).
    uint32_t SetPlainValue(int32_t effectId, const FXValueParts& parts);
    void InitFromCompat(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                        uint32_t bypass = 0);
    void Apply(double* left, double* top, double* width, double* height, double frameLeft, double frameTop,
               double frameWidth, double frameHeight, uint32_t flags) const;
    void ApplyCompat(double* left, double* top, double* width, double* height, double frameLeft,
                     double frameTop, double frameWidth, double frameHeight, uint32_t flags) const;
    void GetAnimatedMask(uint32_t* flags) const;
};

// The compatibility geometry: objects whose size and position values keep the encodings of older
// releases (positions as fractions from just outside one frame edge to just outside the other,
// scales of up to ten) are placed, sized and set by the object editing, which registers these
// answers; until it does, no object uses it.
struct TCompatGeometry {
    bool (*uses)(const PlayListEntry* object);
    // The five values at a position: x and y as edge fractions (0.5 centred), the three scales.
    void (*values)(CPosSizeValues* out, PlayListEntry* object, const ProjektInfo* arrangement,
                   int32_t position, uint32_t bypass);
    // The unrounded rectangle between the keyframes of the object's size and position curves.
    void (*between)(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                    double frameAspect, double* left, double* top, double* width, double* height,
                    uint32_t flags, uint32_t bypass);
    // Static and keyframe setters of width, height, left and top (the new value in pixels back).
    using Setter = double (*)(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                              double frameAspect, double pixels);
    Setter setWidth, setHeight, setLeft, setTop;
    Setter setWidthAt, setHeightAt, setLeftAt, setTopAt;
};
// Null takes the geometry away again.
void SetCompatGeometryServices(const TCompatGeometry* geometry);
const TCompatGeometry* GetCompatGeometryServices();
bool UsesCompatibilityGeometry(const PlayListEntry* object);

void CalcPLEPosRect(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                    double frameAspect, double* left, double* top, double* width, double* height,
                    uint32_t* animated, uint32_t flags, uint32_t bypass);
void CalcPLEPosRectAnyMode(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                           double frameAspect, double* left, double* top, double* width, double* height,
                           uint32_t* animated, uint32_t flags, uint32_t bypass);
void GetPLEPosRectD(DRECT* out, PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                    double frameAspect, uint32_t* animated = nullptr, uint32_t flags = 0,
                    uint32_t bypass = 0);
// The same with the project's pi_Res as the frame and its picture aspect.
void GetPLEPosRectForPI(DRECT* out, PlayListEntry* object, ProjektInfo* arrangement, ProjektInfo* project,
                        int32_t position);
void SetPLEPosRectForPI(PlayListEntry* object, ProjektInfo* arrangement, ProjektInfo* project,
                        int32_t position, const DRECT& rect);
double GetPosRoundingOffset(uint32_t animated);
void GetPLEPosRect(RECT* out, PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                   double frameAspect);
void GetPLEMaxPosSize(SIZE* out, PlayListEntry* object, ProjektInfo* arrangement, SIZE frame,
                      double frameAspect);

double SetPLEWidthPixels(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                         double frameAspect, double pixels);
double SetPLEHeightPixels(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                          double frameAspect, double pixels);
double CalcPLEXOffsetForLeft(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                             double frameAspect, double pixels);
double CalcPLEYOffsetForTop(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                            double frameAspect, double pixels);
void AddFXValueDelta(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, int32_t effectId,
                     double offset);
double SetPLELeftPixels(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                        double frameAspect, double pixels);
double SetPLETopPixels(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                       double frameAspect, double pixels);
void SetPLEPosRect(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                   double frameAspect, double left, double top, double width, double height);
void ResetPLEPosSize(PlayListEntry* object);

// Keyframe forms: the values become rubber points at the position.
bool ScaleFXValueAt(int32_t effectId, PlayListEntry* object, int32_t position, double factor);
bool SetFXOffsetAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, int32_t effectId,
                   double offset);
double SetPLEWidthPixelsAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                           double frameAspect, double pixels);
double SetPLEHeightPixelsAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                            double frameAspect, double pixels);
double SetPLELeftPixelsAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                          double frameAspect, double pixels);
double SetPLETopPixelsAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                         double frameAspect, double pixels);
void SetPLEPosRectAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                     double frameAspect, const DRECT& rect);

// What an object's rectangle is placed in: the frame after anti-cropping and, for a video object,
// its default placement inside it, with the caller's flags as the object's quadrangle leaves them.
// None of it depends on the object's size and position values.
struct PosRectBasis {
    RECT frame{};
    double l = 0.0, t = 0.0, w = 0.0, h = 0.0;
    uint32_t flags = 0;
    bool placed = false; // a video object in a non-empty frame: its values apply
};

// Reads of one object's rectangle at one position and frame while only its size and position values
// change: the frame and the default placement are read once, and each of the five values again
// only after it was written. Whoever writes anything else of the object (its crop, quadrangle,
// placement, other values, the encoding its values are in) says so before the next read. Objects
// on the compatibility geometry are read in full every time; an object found on the current
// geometry is taken to stay there until the reading is told otherwise (the setters here keep the
// encoding as they find it).
class CPosRectReading {
public:
    CPosRectReading(PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frame, double aspect)
        : m_o(o), m_arrangement(arrangement), m_position(position), m_frame(frame), m_aspect(aspect) {}
    bool IsFor(const PlayListEntry* o, const ProjektInfo* arrangement, int32_t position, SIZE frame,
               double aspect) const {
        return o == m_o && arrangement == m_arrangement && position == m_position && frame.cx == m_frame.cx &&
               frame.cy == m_frame.cy && aspect == m_aspect;
    }
    PlayListEntry* Object() const { return m_o; }
    ProjektInfo* Arrangement() const { return m_arrangement; }
    int32_t Position() const { return m_position; }
    SIZE FrameSize() const { return m_frame; }
    double Aspect() const { return m_aspect; }

    // As GetPLEPosRectD with these flags (0 or POSRECT_KEEP_FRACTIONS) and nothing bypassed.
    DRECT Read(uint32_t flags);
    // This value was written: it is read again, the others are kept.
    void Changed(int32_t effectId);
    // This value's curve was written at the reading's position and its value there is known
    // (RUBBER_NO_VALUE: not known, as Changed). The value's other parts are read again, unless
    // the reading had them since its last read with the curve on: a point write keeps them.
    void Stored(int32_t effectId, int32_t curveValue);
    // Something the frame or default placement depends on was written: read again.
    void PlacementChanged() {
        m_have = false;
        m_current = false;
    }
    // Anything may have been written: everything is read again.
    void Forget() {
        m_have = false;
        m_current = false;
        m_stale = kAllValues;
    }
    // The object is on the compatibility geometry (asked again until it is found not to be).
    bool Compat() { return !m_current && AskCompat(); }
    // One of the five values' parts as last read (read first when it was written since).
    const FXValueParts& Parts(int32_t effectId);
    RECT Frame();
    double XOffsetForLeft(double x);
    double YOffsetForTop(double y);

private:
    static constexpr uint32_t kAllValues = 0x1F;
    // The values, those written since read again first.
    const CPosSizeValues& Values() {
        if (m_stale)
            ReadStaleValues();
        return m_values;
    }
    void ReadStaleValues();
    const PosRectBasis& Basis() {
        if (!m_have)
            ReadBasis();
        return m_basis;
    }
    void ReadBasis();
    bool AskCompat();

    PlayListEntry* m_o;
    ProjektInfo* m_arrangement;
    int32_t m_position;
    SIZE m_frame;
    double m_aspect;
    PosRectBasis m_basis;
    bool m_have = false;
    CPosSizeValues m_values;
    FXValueParts m_parts[5];
    uint32_t m_animatedBits[5] = {}; // what SetPlainValue gave for each value's parts
    uint32_t m_stale = kAllValues;
    bool m_current = false; // found on the current geometry
};

// SetPLEPosRectAt through a reading of the object at that position and frame, which follows the
// writes; the reading comes back ready for the rectangle's next read.
void SetPLEPosRectAt(CPosRectReading& reading, const DRECT& rect);
