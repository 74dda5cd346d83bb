/*
 * Turns an object's width, height, depth, x and y effect values into its pixel rectangle in a
 * frame, and turns wanted pixels back into effect values. Reading goes from the frame and default
 * placement (ReadPosRectBasis) through the values (CPosSizeValues) to the rounded rectangle. The
 * plain setters write the static value, those ending in At write a keyframe at the position.
 * CPosRectReading caches placement and values across several writes, so each write has to be
 * reported to it. Objects that use the registered compatibility geometry are sent to its table
 * instead.
 */
#include "video/CPosSizeValues.h"

#include "RuViCore/NumericHelpers.h"
#include "core/ServiceSeams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/VideoEngineFlags.h"
#include "frames/PreviewGeometry.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace {

std::atomic<const TCompatGeometry*> g_Compat{nullptr};

// The registered geometry when the object uses it.
const TCompatGeometry* CompatOf(const PlayListEntry* o) {
    // The pointer is loaded once, so the check and the call use the same table even if another is
    // registered meanwhile.
    const TCompatGeometry* g = g_Compat.load();
    return g && o && g->uses(o) ? g : nullptr;
}

bool Active(const PlayListEntry* o, int32_t id, uint32_t bypass) {
    return IsObjectEffectActive(o, id, bypass) != 0;
}

bool CurveOn(const PlayListEntry* o, int32_t id, uint32_t bypass) {
    return IsRubberCurveActive(o, id, int32_t(bypass)) != 0;
}

} // namespace

namespace {

// The public conversions below, for the calls from this file (which the compiler may then inline).
double Factor16(int32_t value) {
    // -32768 gives 0, 0 gives 1.0 and 32767 almost 2.0. Anything below -32768 is held at 0, so a
    // size cannot turn negative.
    return std::max(0.0, (double(value) + 32768.0) / 32768.0);
}

// The inverse of Factor16: 1.5 gives 49152 - 32768 = 16384. It does not limit the result, and a
// factor of 2.0 gives 32768, one beyond the 16-bit range, so the setters here clamp it.
int32_t Signed16(double factor) {
    return RoundHalfToInt(factor * 32768.0) - 32768;
}

// Offsets scale by 32767, not by the 32768 of the factors: 0.25 gives 8192. The readings divide by
// the same number.
int32_t OffsetValue(double offset) {
    return RoundHalfToInt(offset * 32767.0);
}

// Static value and curve multiply for sizes: a static 16384 (1.5) with a curve value of -16384
// (0.5) gives 0.75. A part that is off counts as 1.0.
double PartsFactor(const FXValueParts& p) {
    double f = p.active ? Factor16(p.stat) : 1.0;
    if (p.curve)
        f *= Factor16(p.curveValue);
    return f;
}

// For positions the two parts add up: static 8000 and curve -3000 give 5000. The sum may leave the
// 16-bit range and is limited only to 32 bits.
int32_t PartsValue(const FXValueParts& p) {
    int64_t v = p.active ? p.stat : 0;
    if (p.curve)
        v += p.curveValue;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t PartsCurveOrDefault(const FXValueParts& p, int32_t id) {
    return p.curve ? p.curveValue : GetSFXDefaultValue(id, 0);
}

} // namespace

double FXValueToFactor(int32_t value) {
    return Factor16(value);
}

// Looks at the stored static value alone, whether or not the effect is active, and ignores curves.
// Callers that care check the effect first.
double GetFXFactor(const PlayListEntry* object, int32_t id) {
    return object ? Factor16(SFXGetValue(object, id, nullptr)) : 1.0;
}

int32_t ToSigned16Offset(double factor) {
    return Signed16(factor);
}

int32_t OffsetToFXValue(double offset) {
    return OffsetValue(offset);
}

// Each part is fetched only when it is switched on. The two switches are kept with the numbers, so
// that later code can tell "off" from "on with value 0" and can write one part without touching
// the other.
FXValueParts ReadFXValueParts(PlayListEntry* o, int32_t position, int32_t id, uint32_t bypass) {
    FXValueParts p;
    if (!o)
        return p;
    p.active = Active(o, id, bypass);
    if (p.active)
        p.stat = LoadEffectValue(o, id);
    p.curve = CurveOn(o, id, bypass);
    if (p.curve)
        p.curveValue = GetRubberValueAt(o, position, id);
    return p;
}

double FXValueParts::Factor() const {
    return PartsFactor(*this);
}

int32_t FXValueParts::Value() const {
    return PartsValue(*this);
}

int32_t FXValueParts::CurveOrDefault(int32_t id) const {
    return PartsCurveOrDefault(*this, id);
}

// animated reports whether a curve took part, not whether its value really changes. It is set to
// false first, so it is defined for a null object too.
double GetFXFactorAt(PlayListEntry* o, const ProjektInfo*, int32_t position, int32_t id, uint32_t bypass,
                     bool* animated) {
    if (animated)
        *animated = false;
    if (!o)
        return 1.0;
    const FXValueParts p = ReadFXValueParts(o, position, id, bypass);
    if (animated)
        *animated = p.curve;
    return PartsFactor(p);
}

int32_t GetFXValueAt(PlayListEntry* o, const ProjektInfo*, int32_t position, int32_t id, uint32_t bypass,
                     bool* animated) {
    if (animated)
        *animated = false;
    if (!o)
        return 0;
    const FXValueParts p = ReadFXValueParts(o, position, id, bypass);
    if (animated)
        *animated = p.curve;
    return PartsValue(p);
}

double GetFXOffsetAt(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position, int32_t id,
                     uint32_t bypass, bool* animated) {
    return GetFXValueAt(o, arrangement, position, id, bypass, animated) / 32767.0;
}

// Despite the name, the object's static value is not consulted: the result is the curve's value at
// the position, or the effect's default when no curve is on. That is the starting point for the
// keyframe writes.
int32_t GetFXStaticOrCurveValue(int32_t id, PlayListEntry* o, int32_t position) {
    if (o && CurveOn(o, id, 0))
        return GetRubberValueAt(o, position, id);
    return GetSFXDefaultValue(id, 0);
}

// Only the pointer is kept, so the table has to live as long as it is registered. Null takes the
// compatibility geometry away.
void SetCompatGeometryServices(const TCompatGeometry* geometry) {
    NoteServiceSeam("SetCompatGeometryServices", geometry != nullptr);
    g_Compat.store(geometry);
    NoteServiceTableSource("SetCompatGeometryServices", [] { return g_Compat.load(); });
}

const TCompatGeometry* GetCompatGeometryServices() {
    return g_Compat.load();
}

bool UsesCompatibilityGeometry(const PlayListEntry* object) {
    return CompatOf(object) != nullptr;
}

void CPosSizeValues::InitFromPLE(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position,
                                 uint32_t bypass, uint32_t flags) {
    // POSRECT_CURRENT_ENCODING overrules everything, then POSRECT_COMPAT forces the compatibility
    // values, and only without either flag is the object itself asked.
    if (!(flags & POSRECT_CURRENT_ENCODING) && ((flags & POSRECT_COMPAT) || UsesCompatibilityGeometry(o))) {
        InitFromCompat(o, arrangement, position, bypass);
        return;
    }
    *this = CPosSizeValues{};
    for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_X_POSITION, RFX_Y_POSITION})
        m_animated |= ReadPlainValue(o, arrangement, position, id, bypass);
}

uint32_t CPosSizeValues::ReadPlainValue(PlayListEntry* o, const ProjektInfo*, int32_t position, int32_t id,
                                        uint32_t bypass) {
    return SetPlainValue(id, ReadFXValueParts(o, position, id, bypass));
}

namespace {

// The five values in the order the readings keep them, with their fields and animated bits.
constexpr int32_t kValueIds[5] = {RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_X_POSITION, RFX_Y_POSITION};
constexpr double CPosSizeValues::* kValueFields[5] = {&CPosSizeValues::m_width, &CPosSizeValues::m_height,
                                                      &CPosSizeValues::m_depth, &CPosSizeValues::m_x,
                                                      &CPosSizeValues::m_y};
// The bits say what moves: 1 for x, 2 for y, 4 for width, 8 for height. Depth scales both sides
// and therefore carries 4 and 8 together.
constexpr uint32_t kValueBits[5] = {4u, 8u, 12u, 1u, 2u};

// The slot of each id from the lowest of the five on (they are neighbours), -1 for none.
constexpr int32_t kFirstValueId = RFX_X_POSITION;
// Built at compile time, so an id that falls outside the five neighbours would stop the build
// instead of writing past the array.
constexpr auto kSlotOfId = [] {
    std::array<int8_t, 5> slots{-1, -1, -1, -1, -1};
    for (int i = 0; i < 5; ++i)
        slots[size_t(kValueIds[i] - kFirstValueId)] = int8_t(i);
    return slots;
}();

int ValueSlot(int32_t id) {
    // An id below the first one wraps to a huge unsigned number, so the single comparison rejects
    // both ends.
    const uint32_t k = uint32_t(id - kFirstValueId);
    return k < kSlotOfId.size() ? kSlotOfId[k] : -1;
}

// SetPlainValue for the value in that slot.
uint32_t SetSlotValue(CPosSizeValues& v, int slot, const FXValueParts& parts) {
    // Slots 3 and 4 are the x and y offsets, whose parts add up; the first three are factors,
    // whose parts multiply. The order of kValueIds must keep this split.
    v.*kValueFields[slot] = slot >= 3 ? PartsValue(parts) / 32767.0 : PartsFactor(parts);
    return parts.curve ? kValueBits[slot] : 0u;
}

} // namespace

uint32_t CPosSizeValues::SetPlainValue(int32_t id, const FXValueParts& parts) {
    const int slot = ValueSlot(id);
    return slot < 0 ? 0u : SetSlotValue(*this, slot, parts);
}

void CPosSizeValues::InitFromCompat(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position,
                                    uint32_t bypass) {
    *this = CPosSizeValues{};
    // In this geometry 0.5 is the centre, where the current one uses 0. These defaults stand when
    // there is no table or no object.
    m_x = m_y = 0.5;
    if (const TCompatGeometry* g = g_Compat.load(); g && o)
        g->values(this, o, arrangement, position, bypass);
    // Set after the table has filled the values, so its animated bits stay. Bit 16 is what later
    // selects ApplyCompat.
    m_animated |= 16;
}

namespace {

// Inlined wherever it is called, so that the edges stay in registers.
[[gnu::always_inline]] inline void RoundUnlessAnimated(double* left, double* top, double* width, double* height,
                                                       uint32_t animated, uint32_t flags) {
    if (flags & POSRECT_KEEP_FRACTIONS)
        return;
    // With the engine flag set, an edge keeps its fractions while something that moves it is
    // animated; without the flag everything is rounded. The left edge depends on x and on the
    // width, the top on y and on the height, so either bit spares it. With only bit 1 set, just
    // the left edge stays fractional; with the 12 of an animated depth all four do.
    const bool keep = IsVideoEngineFlagSet(VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS);
    auto r = [](double v) { return double(RoundHalfToInt64(v)); };
    if (!keep || !(animated & (1 | 4)))
        *left = r(*left);
    if (!keep || !(animated & (2 | 8)))
        *top = r(*top);
    if (!keep || !(animated & 4))
        *width = r(*width);
    if (!keep || !(animated & 8))
        *height = r(*height);
}

// CPosSizeValues::Apply, inlined into the reading's calls.
[[gnu::always_inline]] inline void ApplyValues(const CPosSizeValues& v, double* left, double* top, double* width,
                                               double* height, double fl, double ft, double fw, double fh,
                                               uint32_t flags) {
    // Scales the placement's size and puts its centre relative to the frame; the incoming left and
    // top are not read. In a frame 1920 wide, a full-width placement with m_width 0.5 and m_x 0.25
    // becomes 960 wide with its centre at 960 + 480 = 1440, so left is 960. A positive m_y moves
    // the object up.
    const double w = std::max(0.0, v.m_width * v.m_depth * *width);
    const double h = std::max(0.0, v.m_height * *height * v.m_depth);
    const double cx = fl + fw / 2.0 + fw * v.m_x;
    const double cy = ft + fh / 2.0 - fh * v.m_y;
    *width = w, *height = h;
    *left = cx - w / 2.0, *top = cy - h / 2.0;
    RoundUnlessAnimated(left, top, width, height, v.m_animated, flags);
}

} // namespace

void CPosSizeValues::Apply(double* left, double* top, double* width, double* height, double fl, double ft,
                           double fw, double fh, uint32_t flags) const {
    ApplyValues(*this, left, top, width, height, fl, ft, fw, fh, flags);
}

void CPosSizeValues::ApplyCompat(double* left, double* top, double* width, double* height, double fl,
                                 double ft, double fw, double fh, uint32_t flags) const {
    // Here the position runs over the frame plus the object: m_x = 0 puts the object just outside
    // the left edge, 1 just outside the right one, and 0.5 centres it. Vertically 0 is just below
    // the frame and 1 just above it.
    const double w = std::max(0.0, m_width * m_depth * *width);
    const double h = std::max(0.0, m_height * *height * m_depth);
    *width = w, *height = h;
    *left = fl + (fw + w) * m_x - w;
    *top = ft + fh - (fh + h) * m_y;
    RoundUnlessAnimated(left, top, width, height, m_animated, flags);
}

// Replaces the animated bits and leaves the caller's other flags alone. Width and height share one
// bit in this form, so the way back has to assume both.
void CPosSizeValues::GetAnimatedMask(uint32_t* flags) const {
    if (!flags)
        return;
    *flags &= ~POSRECT_ANIMATED_MASK;
    if (m_animated & 1)
        *flags |= POSRECT_ANIMATED_X;
    if (m_animated & 2)
        *flags |= POSRECT_ANIMATED_Y;
    if (m_animated & (4 | 8))
        *flags |= POSRECT_ANIMATED_SIZE;
}

namespace {

// Collects what does not depend on the position in time or on the five values, so one basis can
// serve several reads and writes. Without an object, a usable frame size or a video kind, the
// basis stays the frame itself and placed is left alone, and no values are applied to it.
PosRectBasis ReadPosRectBasis(PlayListEntry* o, ProjektInfo* arrangement, SIZE frameSize, double aspect,
                              uint32_t flags, uint32_t bypass) {
    PosRectBasis b;
    GetAntiCroppingFrameRect(&b.frame, o, arrangement, frameSize, bypass);
    b.l = b.frame.left, b.t = b.frame.top, b.w = double(b.frame.right) - b.frame.left,
    b.h = double(b.frame.bottom) - b.frame.top;
    if (o && frameSize.cx > 0 && frameSize.cy > 0) {
        // The quadrangle only keeps the fractions of a rectangle that would be rounded: the
        // default placement alone is never rounded here.
        if (!(flags & (POSRECT_KEEP_FRACTIONS | POSRECT_PLACEMENT_ONLY)) && IsQuadInUse(o, nullptr, bypass))
            flags |= POSRECT_KEEP_FRACTIONS;
        const uint32_t kind = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
        if (kind & SFX_KINDS_VIDEO) {
            const double p = CalcPixelAspect(frameSize, aspect);
            RECT place;
            GetPLEPlacementRectForMode(&place, o, flags, bypass, b.frame, p);
            b.l = place.left, b.t = place.top, b.w = double(place.right) - place.left,
            b.h = double(place.bottom) - place.top;
            b.placed = true;
        }
    }
    // Handed back because POSRECT_KEEP_FRACTIONS may have been added above; the rounding has to
    // follow these flags, not those of the caller.
    b.flags = flags;
    return b;
}

// The rectangle from the basis and the object's values at the position.
// The values are read here unless the caller has them.
void ApplyPosRectValues(const PosRectBasis& b, PlayListEntry* o, ProjektInfo* arrangement, int32_t position,
                        uint32_t bypass, double* left, double* top, double* width, double* height,
                        uint32_t* animated, const CPosSizeValues* known = nullptr) {
    double l = b.l, t = b.t, w = b.w, h = b.h;
    // An object that was not placed gets the frame rectangle as it is. In that case animated is
    // not written either, which is why CalcPLEPosRect clears its bits beforehand.
    if (b.placed && !(b.flags & POSRECT_PLACEMENT_ONLY)) {
        CPosSizeValues v;
        if (known)
            v = *known;
        else
            v.InitFromPLE(o, arrangement, position, bypass, b.flags);
        const double fw = double(b.frame.right) - b.frame.left, fh = double(b.frame.bottom) - b.frame.top;
        if (v.m_animated & 16)
            v.ApplyCompat(&l, &t, &w, &h, b.frame.left, b.frame.top, fw, fh, b.flags);
        else
            v.Apply(&l, &t, &w, &h, b.frame.left, b.frame.top, fw, fh, b.flags);
        v.GetAnimatedMask(animated);
    }
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

} // namespace

void CalcPLEPosRect(PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frameSize,
                    double aspect, double* left, double* top, double* width, double* height,
                    uint32_t* animated, uint32_t flags, uint32_t bypass) {
    uint32_t dummy = 0;
    if (!animated)
        animated = &dummy;
    *animated &= ~POSRECT_ANIMATED_MASK;
    ApplyPosRectValues(ReadPosRectBasis(o, arrangement, frameSize, aspect, flags, bypass), o, arrangement,
                       position, bypass, left, top, width, height, animated);
}

void CalcPLEPosRectAnyMode(PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frame,
                           double aspect, double* left, double* top, double* width, double* height,
                           uint32_t* animated, uint32_t flags, uint32_t bypass) {
    // The default placement alone reads none of the values: both geometries give it alike.
    const TCompatGeometry* g = (flags & POSRECT_PLACEMENT_ONLY) ? nullptr : CompatOf(o);
    // The object has just been asked, so POSRECT_CURRENT_ENCODING keeps InitFromPLE from asking
    // again.
    if (!g) {
        CalcPLEPosRect(o, arrangement, position, frame, aspect, left, top, width, height, animated,
                       flags | POSRECT_CURRENT_ENCODING, bypass);
        return;
    }
    flags |= POSRECT_COMPAT;
    // The mask is local, because the bits decide below whether the object is animated, even when
    // the caller passes no animated pointer.
    uint32_t mask = 0;
    double l, t, w, h;
    CalcPLEPosRect(o, arrangement, position, frame, aspect, &l, &t, &w, &h, &mask, flags, bypass);
    // Between the keyframes of its curves the object moves as the compatibility geometry says.
    if ((mask & POSRECT_ANIMATED_MASK) && !(flags & POSRECT_PLACEMENT_ONLY) && frame.cx > 0 && frame.cy > 0 &&
        position >= o->ple_StartZeit && position <= o->ple_EndZeit) {
        g->between(o, arrangement, position, frame, aspect, &l, &t, &w, &h, flags, bypass);
        // The rectangle from between has not gone through the rounding here, so it is rounded now.
        // The shared size bit is spread to width and height, giving 12.
        const uint32_t moving = ((mask & POSRECT_ANIMATED_X) ? 1u : 0u) |
                                ((mask & POSRECT_ANIMATED_Y) ? 2u : 0u) |
                                ((mask & POSRECT_ANIMATED_SIZE) ? 12u : 0u);
        RoundUnlessAnimated(&l, &t, &w, &h, moving, flags);
    }
    // Only the animated bits are exchanged; whatever else the caller keeps in the variable
    // survives.
    if (animated)
        *animated = (*animated & ~POSRECT_ANIMATED_MASK) | (mask & POSRECT_ANIMATED_MASK);
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void GetPLEPosRectD(DRECT* out, PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frame,
                    double aspect, uint32_t* animated, uint32_t flags, uint32_t bypass) {
    double l, t, w, h;
    CalcPLEPosRectAnyMode(o, arrangement, position, frame, aspect, &l, &t, &w, &h, animated, flags, bypass);
    if (out)
        *out = DRECT{l, t, l + w, t + h};
}

// The rounding argument for RoundRectToPixels: 0.5 for a rectangle at rest, and 0.0 or 1.0 once
// something is animated, depending on which bits are set.
double GetPosRoundingOffset(uint32_t animated) {
    if (!(animated & POSRECT_ANIMATED_MASK))
        return 0.5;
    return ((animated >> 8) & 7) == 1 ? 0.0 : 1.0;
}

void GetPLEPosRect(RECT* out, PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frame,
                   double aspect) {
    double l, t, w, h;
    uint32_t animated = 0;
    CalcPLEPosRectAnyMode(o, arrangement, position, frame, aspect, &l, &t, &w, &h, &animated, 0, 0);
    RoundRectToPixels(l, t, w, h, out, GetPosRoundingOffset(animated));
}

// Samples the object where its size curves have keyframes, and at its two ends, instead of at
// every position. Width and height are maximised separately, so the result may combine two
// different moments. A null object gives 0 by 0.
void GetPLEMaxPosSize(SIZE* out, PlayListEntry* o, ProjektInfo* arrangement, SIZE frame, double aspect) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!o)
        return;
    // The object's start, every keyframe of its size curves inside it (once each, ascending) and
    // its end.
    std::vector<int32_t> at{o->ple_StartZeit, o->ple_EndZeit};
    for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION}) {
        const RubberCurve* curve = FindRubberCurve(o, id, 0);
        if (!curve)
            continue;
        for (const RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p;
             p = CountedListNext(p)) {
            const int32_t t = GetPointTimelinePos(p, o);
            if (t >= o->ple_StartZeit && t <= o->ple_EndZeit)
                at.push_back(t);
        }
    }
    std::sort(at.begin(), at.end());
    // unique removes only neighbouring duplicates and so relies on the sort. It saves a full
    // rectangle calculation where several curves share a keyframe.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (int32_t t : at) {
        RECT r;
        GetPLEPosRect(&r, o, arrangement, t, frame, aspect);
        out->cx = std::max<LONG>(out->cx, r.right - r.left);
        out->cy = std::max<LONG>(out->cy, r.bottom - r.top);
    }
}

namespace {

// Finds the static value by proportion: the current size with fractions, r, already contains the
// static factor f, so f * wanted / r is the factor needed. With f = 1.0, r = 200 and wanted = 300
// this is 1.5, stored as 16384. Curve and depth stay in r and are thereby respected. Returns the
// size reached, which can differ from the wanted one after clamping or rounding.
double SetSizePixels(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                     double wanted, int32_t id) {
    auto size = [&](uint32_t flags) {
        DRECT r;
        GetPLEPosRectD(&r, o, arr, position, frame, aspect, nullptr, flags, 0);
        return id == RFX_WIDTH ? Width(r) : Height(r);
    };
    if (!o || !std::isfinite(wanted))
        return 0.0;
    double q = size(0);
    // Compared with the rounded size: an object of 299.7 pixels that shows as 300 is left as it is
    // when 300 is wanted.
    if (std::fabs(q - wanted) < 0.001)
        return q;
    double r = size(POSRECT_KEEP_FRACTIONS);
    if (std::fabs(r) < 1e-6) {
        // A static value of -32768 is the factor 0 and gives nothing to scale from. Switching the
        // effect off brings back the size without it; if that is zero too, something else makes it
        // zero and no value is written.
        if (Active(o, id, 0) && LoadEffectValue(o, id) == -32768) {
            SFXSetPassive(o, id);
            q = size(0);
            r = size(POSRECT_KEEP_FRACTIONS);
        }
        if (std::fabs(r) < 1e-6)
            return q;
    }
    const double f = Active(o, id, 0) ? GetFXFactor(o, id) : 1.0;
    const int32_t value = std::clamp(ToSigned16Offset(f * wanted / r), -32768, 32767);
    // An inactive effect is written even when the number would be the same, as its stored value
    // has no influence yet.
    if (!Active(o, id, 0) || value != LoadEffectValue(o, id)) {
        SFXSetValue(o, id, value, 1);
        q = size(0);
    }
    return q;
}

} // namespace

double SetPLEWidthPixels(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                         double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setWidth(o, arr, position, frame, aspect, pixels);
    return SetSizePixels(o, arr, position, frame, aspect, pixels, RFX_WIDTH);
}

double SetPLEHeightPixels(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                          double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setHeight(o, arr, position, frame, aspect, pixels);
    return SetSizePixels(o, arr, position, frame, aspect, pixels, RFX_HEIGHT);
}

bool CPosRectReading::AskCompat() {
    if (CompatOf(m_o))
        return true;
    // Only the answer "no" is remembered. An object on the compatibility geometry is asked again,
    // because a setter may take it off.
    m_current = true;
    return false;
}

DRECT CPosRectReading::Read(uint32_t flags) {
    DRECT r;
    if (Compat()) {
        m_stale = kAllValues; // the compatibility setters write without telling
        m_have = false;
        GetPLEPosRectD(&r, m_o, m_arrangement, m_position, m_frame, m_aspect, nullptr, flags, 0);
        return r;
    }
    // As ApplyPosRectValues with the values known, which are never the compatibility geometry's.
    const PosRectBasis& b = Basis();
    // Adds the flags found with the basis, so an object with a quadrangle keeps its fractions here
    // as well.
    flags |= b.flags;
    double l = b.l, t = b.t, w = b.w, h = b.h;
    if (b.placed && !(flags & POSRECT_PLACEMENT_ONLY)) {
        const RECT& f = b.frame;
        ApplyValues(Values(), &l, &t, &w, &h, f.left, f.top, double(f.right) - f.left, double(f.bottom) - f.top,
                    flags);
    }
    return DRECT{l, t, l + w, t + h};
}

// For writes whose outcome the caller cannot tell: the value is read again with the next stale
// read. Ids other than the five are ignored.
void CPosRectReading::Changed(int32_t id) {
    if (const int i = ValueSlot(id); i >= 0)
        m_stale |= 1u << i;
}

void CPosRectReading::Stored(int32_t id, int32_t curveValue) {
    const int i = ValueSlot(id);
    if (i < 0)
        return;
    // Without a known curve value the cache cannot be corrected, so the value is marked for
    // reading again.
    if (curveValue == RUBBER_NO_VALUE) {
        m_stale |= 1u << i;
        return;
    }
    // As ReadFXValueParts, the curve's value at the position being the one given. A point write
    // leaves the static value as it is and an active curve on: parts read since keep the rest,
    // and the value's animated bit stays.
    if (!(m_stale & (1u << i)) && m_parts[i].curve) {
        m_parts[i].curveValue = curveValue;
        SetSlotValue(m_values, i, m_parts[i]);
        return;
    }
    // Reached when the cached parts are stale or had no curve, as after the first keyframe of a
    // value. Both switches are asked again, and only the curve lookup is saved.
    FXValueParts p;
    p.active = Active(m_o, id, 0);
    if (p.active)
        p.stat = LoadEffectValue(m_o, id);
    p.curve = CurveOn(m_o, id, 0);
    if (p.curve)
        p.curveValue = curveValue;
    m_parts[i] = p;
    m_animatedBits[i] = SetSlotValue(m_values, i, p);
    m_stale &= ~(1u << i);
    // Rebuilt from the bits of each value, since they overlap: clearing the 12 of the depth in the
    // sum would also lose the 4 of an animated width.
    m_values.m_animated = m_animatedBits[0] | m_animatedBits[1] | m_animatedBits[2] | m_animatedBits[3] |
                          m_animatedBits[4];
}

const FXValueParts& CPosRectReading::Parts(int32_t id) {
    const int i = ValueSlot(id);
    static const FXValueParts kNone{};
    if (i < 0)
        return kNone;
    // Brings stale values up to date before the reference is handed out. The reference points into
    // this reading, so a later write reported to it can change what the caller sees.
    Values();
    return m_parts[i];
}

RECT CPosRectReading::Frame() {
    // Once the basis is read it holds the frame. Before that, and after a compatibility read has
    // dropped it, the frame alone is calculated without the placement.
    if (m_have)
        return m_basis.frame;
    RECT f;
    GetAntiCroppingFrameRect(&f, m_o, m_arrangement, m_frame, 0);
    return f;
}

namespace {

// The x (horizontal) or y offset that puts the rectangle's left or top edge at the pixels.
double OffsetForEdge(const DRECT& r, const RECT& f, double pixels, bool horizontal) {
    // Moves the rectangle's centre by the distance its edge has to go and expresses the result as
    // a share of the frame, measured from the frame's centre. In a frame from 0 to 1000, a
    // rectangle from 100 to 300 wanted at 400 has its centre at 500, so the offset is 0. This is
    // the whole offset, static and curve together. An empty frame gives 0.
    if (horizontal) {
        const double fw = double(f.right) - f.left;
        if (fw == 0.0)
            return 0.0;
        return ((r.left + r.right) / 2.0 + (pixels - r.left) - (double(f.left) + f.right) / 2.0) / fw;
    }
    const double fh = double(f.bottom) - f.top;
    if (fh == 0.0)
        return 0.0;
    // The sign is turned, as positive offsets point up: in a frame from 0 to 1000, a rectangle
    // from 400 to 600 wanted at 0 gives (500 - 100) / 1000 = 0.4.
    return ((double(f.top) + f.bottom) / 2.0 - ((r.top + r.bottom) / 2.0 + (pixels - r.top))) / fh;
}

} // namespace

double CPosRectReading::XOffsetForLeft(double x) {
    const DRECT r = Read(0);
    return OffsetForEdge(r, Frame(), x, true);
}

double CPosRectReading::YOffsetForTop(double y) {
    const DRECT r = Read(0);
    return OffsetForEdge(r, Frame(), y, false);
}

void CPosRectReading::ReadStaleValues() {
    // Only the values written since are read and set again; the others keep their fields and
    // animated bits.
    m_values.m_animated = 0;
    // Bit i of m_stale belongs to slot i of the parts, the fields and the animated bits.
    for (int i = 0; i < 5; ++i) {
        if (m_stale & (1u << i)) {
            m_parts[i] = ReadFXValueParts(m_o, m_position, kValueIds[i], 0);
            m_animatedBits[i] = SetSlotValue(m_values, i, m_parts[i]);
        }
        m_values.m_animated |= m_animatedBits[i];
    }
    m_stale = 0;
}

void CPosRectReading::ReadBasis() {
    // No position goes in, so the basis stays usable while the values at the position are written.
    m_basis = ReadPosRectBasis(m_o, m_arrangement, m_frame, m_aspect, POSRECT_CURRENT_ENCODING, 0);
    m_have = true;
}

double CalcPLEXOffsetForLeft(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                             double x) {
    return CPosRectReading(o, arr, position, frame, aspect).XOffsetForLeft(x);
}

double CalcPLEYOffsetForTop(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                            double y) {
    return CPosRectReading(o, arr, position, frame, aspect).YOffsetForTop(y);
}

// offset is the whole offset wanted, not a difference. The static value takes what the curve does
// not supply: static 1000 and curve 500 make 1500 now, and a target of 4000 gives 1000 + 4000 -
// 1500 = 3500. An inactive effect counts as 0, matching what GetFXValueAt adds for it.
void AddFXValueDelta(PlayListEntry* o, ProjektInfo* arr, int32_t position, int32_t id, double offset) {
    if (!o || !std::isfinite(offset))
        return;
    const int64_t stat = Active(o, id, 0) ? LoadEffectValue(o, id) : 0;
    const int64_t current = GetFXValueAt(o, arr, position, id, 0, nullptr);
    const int64_t value = stat + OffsetToFXValue(offset) - current;
    SFXSetValue(o, id, int32_t(std::clamp<int64_t>(value, -32768, 32767)), 1);
}

double SetPLELeftPixels(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                        double x) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setLeft(o, arr, position, frame, aspect, x);
    AddFXValueDelta(o, arr, position, RFX_X_POSITION,
                    CalcPLEXOffsetForLeft(o, arr, position, frame, aspect, x));
    // Read again, because clamping and rounding may put the edge elsewhere than asked.
    DRECT r;
    GetPLEPosRectD(&r, o, arr, position, frame, aspect);
    return r.left;
}

double SetPLETopPixels(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                       double y) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setTop(o, arr, position, frame, aspect, y);
    AddFXValueDelta(o, arr, position, RFX_Y_POSITION,
                    CalcPLEYOffsetForTop(o, arr, position, frame, aspect, y));
    DRECT r;
    GetPLEPosRectD(&r, o, arr, position, frame, aspect);
    return r.top;
}

void SetPLEPosRect(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                   double left, double top, double width, double height) {
    // Written as negated comparisons so that a NaN size is refused as well.
    if (!o || frame.cx <= 0 || frame.cy <= 0 || !(width > 0.0) || !(height > 0.0))
        return;
    // The sizes go first: the rectangle grows around its centre, so a later resize would move
    // edges already set.
    SetPLEWidthPixels(o, arr, position, frame, aspect, width);
    SetPLEHeightPixels(o, arr, position, frame, aspect, height);
    SetPLELeftPixels(o, arr, position, frame, aspect, left);
    SetPLETopPixels(o, arr, position, frame, aspect, top);
}

void ResetPLEPosSize(PlayListEntry* o) {
    if (!o)
        return;
    // 0 is the neutral value for all five: factor 1.0 for the sizes and the depth, no offset for x
    // and y.
    for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_X_POSITION, RFX_Y_POSITION, RFX_Z_POSITION}) {
        SFXSetPassive(o, id);
        SFXSetValue(o, id, 0, 0);
    }
}

namespace {

// The keyframe writes from the value's curve value (or default) and whole value at the position;
// valueAt (may be null) as SetRubberPointKnown tells it.
bool ScaleCurveValueAt(int32_t id, PlayListEntry* o, int32_t position, int32_t curveOrDefault, double factor,
                       int32_t* valueAt = nullptr) {
    // Only the curve's own factor is multiplied, and the static one stays out of it: a curve value
    // of 0 scaled by 1.5 becomes 16384, whatever the static value is.
    const double f = Factor16(curveOrDefault) * factor;
    const int32_t v = std::clamp(Signed16(f), -32768, 32767);
    return valueAt ? SetRubberPointKnown(o, id, position, v, valueAt) : SetRubberPoint(o, id, position, v);
}

bool SetCurveOffsetAt(PlayListEntry* o, int32_t position, int32_t id, int32_t curveOrDefault, int32_t whole,
                      double offset, int32_t* valueAt = nullptr) {
    // Subtracting the whole value and adding the curve's share leaves the target minus the static
    // part: static 1000, curve 500 and a target of 4000 give 500 + 4000 - 1500 = 3000.
    const int64_t sum = int64_t{curveOrDefault} + OffsetValue(offset) - whole;
    const int32_t v = int32_t(std::clamp<int64_t>(sum, -32768, 32767));
    return valueAt ? SetRubberPointKnown(o, id, position, v, valueAt) : SetRubberPoint(o, id, position, v);
}

} // namespace

bool ScaleFXValueAt(int32_t id, PlayListEntry* o, int32_t position, double factor) {
    if (!o || !std::isfinite(factor))
        return false;
    // Without an active curve the scaling starts from the effect's default value.
    return ScaleCurveValueAt(id, o, position, GetFXStaticOrCurveValue(id, o, position), factor);
}

bool SetFXOffsetAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, int32_t id, double offset) {
    if (!o || !std::isfinite(offset))
        return false;
    const int32_t curve = GetFXStaticOrCurveValue(id, o, position);
    return SetCurveOffsetAt(o, position, id, curve, GetFXValueAt(o, arr, position, id, 0, nullptr), offset);
}

namespace {

// The keyframe form of the width or height setter. The rectangle is read again after the write
// only when the caller wants the result: the rectangle setter below throws it away. known (may be
// null) is the rectangle with its fractions as a read now would give it, as far as this value's
// side goes; read (may be null) gets the last such rectangle read before the write.
double SetSizePixelsAt(CPosRectReading& reader, double wanted, int32_t id, bool result,
                       const DRECT* known = nullptr, std::optional<DRECT>* read = nullptr) {
    PlayListEntry* o = reader.Object();
    const int32_t position = reader.Position();
    auto size = [&](uint32_t flags) {
        const DRECT r = reader.Read(flags);
        if (read && flags == POSRECT_KEEP_FRACTIONS)
            *read = r;
        return id == RFX_WIDTH ? Width(r) : Height(r);
    };
    if (!o || !std::isfinite(wanted))
        return 0.0;
    // A rectangle handed in by the caller saves a read. It has to carry fractions, as a rounded
    // size would distort the proportion below.
    double r = known ? (id == RFX_WIDTH ? Width(*known) : Height(*known)) : size(POSRECT_KEEP_FRACTIONS);
    bool switchedOff = false;
    // A curve value of -32768 makes the size 0 and leaves nothing to scale. The curve is switched
    // off to measure the object without it, and the parts read then supply the default as the
    // starting value.
    if (std::fabs(r) < 1e-6 && reader.Parts(id).curve && reader.Parts(id).curveValue == -32768) {
        SetRubberCurvePassive(o, id);
        reader.Changed(id);
        switchedOff = true;
        r = size(POSRECT_KEEP_FRACTIONS);
    }
    if (std::fabs(r) < 1e-6)
        return result ? size(0) : 0.0;
    // The value's parts are those of the read above.
    int32_t valueAt = RUBBER_NO_VALUE;
    if (std::isfinite(wanted / r))
        ScaleCurveValueAt(id, o, position, PartsCurveOrDefault(reader.Parts(id), id), wanted / r, &valueAt);
    // Turned on again unless the keyframe write already did it. This has to happen before Stored,
    // which asks whether the curve is active.
    if (switchedOff && !CurveOn(o, id, 0))
        SetRubberCurveActive(o, id);
    reader.Stored(id, valueAt);
    return result ? size(0) : 0.0;
}

// The keyframe form of the left or top setter; the edge read again only when wanted. known and
// read as for the size, of the rounded rectangle.
double SetEdgePixelsAt(CPosRectReading& reader, double pixels, bool horizontal, bool result,
                       const DRECT* known = nullptr, std::optional<DRECT>* read = nullptr) {
    PlayListEntry* o = reader.Object();
    const int32_t id = horizontal ? RFX_X_POSITION : RFX_Y_POSITION;
    // The rectangle read here leaves the value's parts current.
    const DRECT r = known ? *known : reader.Read(0);
    if (read)
        *read = r;
    // Measured from the rounded rectangle, the one the user of the left and top values sees. Parts
    // below then gives the same values this rectangle was made from.
    const double offset = OffsetForEdge(r, reader.Frame(), pixels, horizontal);
    int32_t valueAt = RUBBER_NO_VALUE;
    if (o && std::isfinite(offset)) {
        const FXValueParts& parts = reader.Parts(id);
        SetCurveOffsetAt(o, reader.Position(), id, PartsCurveOrDefault(parts, id), PartsValue(parts), offset, &valueAt);
    }
    // Also reached when nothing was written; valueAt is then still RUBBER_NO_VALUE and the value
    // is simply marked for reading again.
    reader.Stored(id, valueAt);
    if (!result)
        return 0.0;
    const DRECT after = reader.Read(0);
    return horizontal ? after.left : after.top;
}

} // namespace

double SetPLEWidthPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                           double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setWidthAt(o, arr, position, frame, aspect, pixels);
    CPosRectReading reader(o, arr, position, frame, aspect);
    return SetSizePixelsAt(reader, pixels, RFX_WIDTH, true);
}

double SetPLEHeightPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                            double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setHeightAt(o, arr, position, frame, aspect, pixels);
    CPosRectReading reader(o, arr, position, frame, aspect);
    return SetSizePixelsAt(reader, pixels, RFX_HEIGHT, true);
}

double SetPLELeftPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                          double x) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setLeftAt(o, arr, position, frame, aspect, x);
    CPosRectReading reader(o, arr, position, frame, aspect);
    return SetEdgePixelsAt(reader, x, true, true);
}

double SetPLETopPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                         double y) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setTopAt(o, arr, position, frame, aspect, y);
    CPosRectReading reader(o, arr, position, frame, aspect);
    return SetEdgePixelsAt(reader, y, false, true);
}

// Width, height, left and top in this order: left and top come from the rectangle after the
// resize. The setters' own results are not needed here, and a write changes only its own side of
// the rectangle: the width's write leaves the height and the vertical place as they were, the
// left's the top and the height, and their roundings. So the rectangle read for the width serves
// the height, the one read for the left serves the top, and the frame and default placement are
// read once for all four.
void SetPLEPosRectAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                     const DRECT& rect) {
    // One reading spans all four writes, so the placement is not worked out anew for each side.
    CPosRectReading reading(o, arr, position, frame, aspect);
    SetPLEPosRectAt(reading, rect);
}

void SetPLEPosRectAt(CPosRectReading& reader, const DRECT& rect) {
    PlayListEntry* o = reader.Object();
    ProjektInfo* arr = reader.Arrangement();
    const int32_t position = reader.Position();
    const SIZE frame = reader.FrameSize();
    const double aspect = reader.Aspect();
    if (!o || frame.cx <= 0 || frame.cy <= 0 || !(Width(rect) > 0.0) || !(Height(rect) > 0.0))
        return;
    // A compatibility setter writes without telling the reading, and may take the object off the
    // older encodings: the geometry is asked again after it.
    const auto compat = [&](TCompatGeometry::Setter TCompatGeometry::*setter, double pixels) {
        // Asked before each of the four writes. A false result means nothing was written and the
        // caller has to use the ordinary setter.
        const TCompatGeometry* g = reader.Compat() ? CompatOf(o) : nullptr;
        if (!g)
            return false;
        (g->*setter)(o, arr, position, frame, aspect, pixels);
        reader.Forget();
        return true;
    };
    // Rectangles passed from one setter to the next: fractions from width to height, rounded from
    // left to top. They stay empty after a compatibility write or when the setter left before
    // reading, and the next setter then reads for itself.
    std::optional<DRECT> fractions, rounded;
    if (!compat(&TCompatGeometry::setWidthAt, Width(rect)))
        SetSizePixelsAt(reader, Width(rect), RFX_WIDTH, false, nullptr, &fractions);
    else
        fractions.reset();
    if (!compat(&TCompatGeometry::setHeightAt, Height(rect)))
        SetSizePixelsAt(reader, Height(rect), RFX_HEIGHT, false, fractions ? &*fractions : nullptr);
    // No rectangle is handed over from the sizes, since both resizes have moved the left and top
    // edges.
    if (!compat(&TCompatGeometry::setLeftAt, rect.left))
        SetEdgePixelsAt(reader, rect.left, true, false, nullptr, &rounded);
    else
        rounded.reset();
    if (!compat(&TCompatGeometry::setTopAt, rect.top))
        SetEdgePixelsAt(reader, rect.top, false, false, rounded ? &*rounded : nullptr);
}

namespace {

bool ProjectFrame(ProjektInfo* project, SIZE* frame, double* aspect) {
    if (!project)
        return false;
    *frame = SIZE{project->pi_Res[0], project->pi_Res[1]};
    const double a = GetSampleAspectRatio(project);
    *aspect = a > 0.0 ? a : (frame->cy > 0 ? double(frame->cx) / frame->cy : 1.0);
    return true;
}

} // namespace

void GetPLEPosRectForPI(DRECT* out, PlayListEntry* o, ProjektInfo* arr, ProjektInfo* project,
                        int32_t position) {
    SIZE frame{0, 0};
    double aspect = 1.0;
    // For a null project the frame stays 0 by 0, so the object is not placed, but out is still
    // filled. The setter below writes nothing in that case.
    ProjectFrame(project, &frame, &aspect);
    GetPLEPosRectD(out, o, arr, position, frame, aspect);
}

void SetPLEPosRectForPI(PlayListEntry* o, ProjektInfo* arr, ProjektInfo* project, int32_t position,
                        const DRECT& r) {
    SIZE frame{0, 0};
    double aspect = 1.0;
    if (ProjectFrame(project, &frame, &aspect))
        SetPLEPosRect(o, arr, position, frame, aspect, r.left, r.top, Width(r), Height(r));
}
