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
#include <atomic>
#include <cmath>
#include <vector>

namespace {

std::atomic<const TCompatGeometry*> g_Compat{nullptr};

// The registered geometry when the object uses it.
const TCompatGeometry* CompatOf(const PlayListEntry* o) {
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

double FXValueToFactor(int32_t value) {
    return std::max(0.0, (double(value) + 32768.0) / 32768.0);
}

double GetFXFactor(const PlayListEntry* object, int32_t id) {
    return object ? FXValueToFactor(SFXGetValue(object, id, nullptr)) : 1.0;
}

int32_t ToSigned16Offset(double factor) {
    return RoundToInt(factor * 32768.0, 0.5) - 32768;
}

int32_t OffsetToFXValue(double offset) {
    return RoundToInt(offset * 32767.0, 0.5);
}

double GetFXFactorAt(PlayListEntry* o, const ProjektInfo*, int32_t position, int32_t id, uint32_t bypass,
                     bool* animated) {
    if (animated)
        *animated = false;
    if (!o)
        return 1.0;
    double f = Active(o, id, bypass) ? FXValueToFactor(LoadEffectValue(o, id)) : 1.0;
    if (CurveOn(o, id, bypass)) {
        f *= FXValueToFactor(GetRubberValueAt(o, position, id));
        if (animated)
            *animated = true;
    }
    return f;
}

int32_t GetFXValueAt(PlayListEntry* o, const ProjektInfo*, int32_t position, int32_t id, uint32_t bypass,
                     bool* animated) {
    if (animated)
        *animated = false;
    if (!o)
        return 0;
    int64_t v = Active(o, id, bypass) ? LoadEffectValue(o, id) : 0;
    if (CurveOn(o, id, bypass)) {
        v += GetRubberValueAt(o, position, id);
        if (animated)
            *animated = true;
    }
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

double GetFXOffsetAt(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position, int32_t id,
                     uint32_t bypass, bool* animated) {
    return GetFXValueAt(o, arrangement, position, id, bypass, animated) / 32767.0;
}

int32_t GetFXStaticOrCurveValue(int32_t id, PlayListEntry* o, int32_t position) {
    if (o && CurveOn(o, id, 0))
        return GetRubberValueAt(o, position, id);
    return GetSFXDefaultValue(id, 0);
}

void SetCompatGeometryServices(const TCompatGeometry* geometry) {
    NoteServiceSeam("SetCompatGeometryServices", geometry != nullptr);
    g_Compat.store(geometry);
}

bool UsesCompatibilityGeometry(const PlayListEntry* object) {
    return CompatOf(object) != nullptr;
}

void CPosSizeValues::InitFromPLE(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position,
                                 uint32_t bypass, uint32_t flags) {
    if (!(flags & POSRECT_CURRENT_ENCODING) && ((flags & POSRECT_COMPAT) || UsesCompatibilityGeometry(o))) {
        InitFromCompat(o, arrangement, position, bypass);
        return;
    }
    *this = CPosSizeValues{};
    for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_X_POSITION, RFX_Y_POSITION})
        m_animated |= ReadPlainValue(o, arrangement, position, id, bypass);
}

uint32_t CPosSizeValues::ReadPlainValue(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position,
                                        int32_t id, uint32_t bypass) {
    double* field = nullptr;
    uint32_t bits = 0;
    switch (id) {
    case RFX_WIDTH: field = &m_width, bits = 4u; break;
    case RFX_HEIGHT: field = &m_height, bits = 8u; break;
    case RFX_Z_POSITION: field = &m_depth, bits = 12u; break;
    case RFX_X_POSITION: field = &m_x, bits = 1u; break;
    case RFX_Y_POSITION: field = &m_y, bits = 2u; break;
    default: return 0u;
    }
    bool a = false;
    *field = (id == RFX_X_POSITION || id == RFX_Y_POSITION)
                 ? GetFXOffsetAt(o, arrangement, position, id, bypass, &a)
                 : GetFXFactorAt(o, arrangement, position, id, bypass, &a);
    return a ? bits : 0u;
}

void CPosSizeValues::InitFromCompat(PlayListEntry* o, const ProjektInfo* arrangement, int32_t position,
                                    uint32_t bypass) {
    *this = CPosSizeValues{};
    m_x = m_y = 0.5;
    if (const TCompatGeometry* g = g_Compat.load(); g && o)
        g->values(this, o, arrangement, position, bypass);
    m_animated |= 16;
}

namespace {

void RoundUnlessAnimated(double* left, double* top, double* width, double* height, uint32_t animated,
                         uint32_t flags) {
    if (flags & POSRECT_KEEP_FRACTIONS)
        return;
    const bool keep = IsVideoEngineFlagSet(VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS);
    auto r = [](double v) { return double(RoundToInt64(v, 0.5)); };
    if (!keep || !(animated & (1 | 4)))
        *left = r(*left);
    if (!keep || !(animated & (2 | 8)))
        *top = r(*top);
    if (!keep || !(animated & 4))
        *width = r(*width);
    if (!keep || !(animated & 8))
        *height = r(*height);
}

} // namespace

void CPosSizeValues::Apply(double* left, double* top, double* width, double* height, double fl, double ft,
                           double fw, double fh, uint32_t flags) const {
    const double w = std::max(0.0, m_width * m_depth * *width);
    const double h = std::max(0.0, m_height * *height * m_depth);
    const double cx = fl + fw / 2.0 + fw * m_x;
    const double cy = ft + fh / 2.0 - fh * m_y;
    *width = w, *height = h;
    *left = cx - w / 2.0, *top = cy - h / 2.0;
    RoundUnlessAnimated(left, top, width, height, m_animated, flags);
}

void CPosSizeValues::ApplyCompat(double* left, double* top, double* width, double* height, double fl,
                                 double ft, double fw, double fh, uint32_t flags) const {
    const double w = std::max(0.0, m_width * m_depth * *width);
    const double h = std::max(0.0, m_height * *height * m_depth);
    *width = w, *height = h;
    *left = fl + (fw + w) * m_x - w;
    *top = ft + fh - (fh + h) * m_y;
    RoundUnlessAnimated(left, top, width, height, m_animated, flags);
}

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

// What an object's rectangle is placed in: the frame after anti-cropping and, for a video object,
// its default placement inside it, with the caller's flags as the object's quadrangle leaves them.
// None of it depends on the object's size and position values.
struct PosRectBasis {
    RECT frame{};
    double l = 0.0, t = 0.0, w = 0.0, h = 0.0;
    uint32_t flags = 0;
    bool placed = false; // a video object in a non-empty frame: its values apply
};

PosRectBasis ReadPosRectBasis(PlayListEntry* o, ProjektInfo* arrangement, SIZE frameSize, double aspect,
                              uint32_t flags, uint32_t bypass) {
    PosRectBasis b;
    GetAntiCroppingFrameRect(&b.frame, o, arrangement, frameSize, bypass);
    b.l = b.frame.left, b.t = b.frame.top, b.w = double(b.frame.right) - b.frame.left,
    b.h = double(b.frame.bottom) - b.frame.top;
    if (o && frameSize.cx > 0 && frameSize.cy > 0) {
        if (IsQuadInUse(o, nullptr, bypass))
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
    b.flags = flags;
    return b;
}

// The rectangle from the basis and the object's values at the position.
// The values are read here unless the caller has them.
void ApplyPosRectValues(const PosRectBasis& b, PlayListEntry* o, ProjektInfo* arrangement, int32_t position,
                        uint32_t bypass, double* left, double* top, double* width, double* height,
                        uint32_t* animated, const CPosSizeValues* known = nullptr) {
    double l = b.l, t = b.t, w = b.w, h = b.h;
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
    const TCompatGeometry* g = CompatOf(o);
    if (!g) {
        CalcPLEPosRect(o, arrangement, position, frame, aspect, left, top, width, height, animated,
                       flags | POSRECT_CURRENT_ENCODING, bypass);
        return;
    }
    flags |= POSRECT_COMPAT;
    uint32_t mask = 0;
    double l, t, w, h;
    CalcPLEPosRect(o, arrangement, position, frame, aspect, &l, &t, &w, &h, &mask, flags, bypass);
    // Between the keyframes of its curves the object moves as the compatibility geometry says.
    if ((mask & POSRECT_ANIMATED_MASK) && !(flags & POSRECT_PLACEMENT_ONLY) && frame.cx > 0 && frame.cy > 0 &&
        position >= o->ple_StartZeit && position <= o->ple_EndZeit) {
        g->between(o, arrangement, position, frame, aspect, &l, &t, &w, &h, flags, bypass);
        const uint32_t moving = ((mask & POSRECT_ANIMATED_X) ? 1u : 0u) |
                                ((mask & POSRECT_ANIMATED_Y) ? 2u : 0u) |
                                ((mask & POSRECT_ANIMATED_SIZE) ? 12u : 0u);
        RoundUnlessAnimated(&l, &t, &w, &h, moving, flags);
    }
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
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (int32_t t : at) {
        RECT r;
        GetPLEPosRect(&r, o, arrangement, t, frame, aspect);
        out->cx = std::max<LONG>(out->cx, r.right - r.left);
        out->cy = std::max<LONG>(out->cy, r.bottom - r.top);
    }
}

namespace {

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
    if (std::fabs(q - wanted) < 0.001)
        return q;
    double r = size(POSRECT_KEEP_FRACTIONS);
    if (std::fabs(r) < 1e-6) {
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

namespace {

// Reads of one object's rectangle at one position and frame while only its size and position values
// change, as the setters below make them: the frame and the default placement are read once, and
// each value again only after a setter has written it.
class PosRectReader {
public:
    PosRectReader(PlayListEntry* o, ProjektInfo* arrangement, int32_t position, SIZE frame, double aspect)
        : m_o(o), m_arrangement(arrangement), m_position(position), m_frame(frame), m_aspect(aspect) {}
    PlayListEntry* Object() const { return m_o; }
    // As GetPLEPosRectD with these flags (0 or POSRECT_KEEP_FRACTIONS) and nothing bypassed.
    DRECT Read(uint32_t flags) {
        DRECT r;
        if (CompatOf(m_o)) {
            m_stale = kAllValues; // the compatibility setters write without telling
            GetPLEPosRectD(&r, m_o, m_arrangement, m_position, m_frame, m_aspect, nullptr, flags, 0);
            return r;
        }
        PosRectBasis b = Basis();
        b.flags |= flags;
        double l, t, w, h;
        uint32_t animated = 0;
        ApplyPosRectValues(b, m_o, m_arrangement, m_position, 0, &l, &t, &w, &h, &animated, &Values());
        return DRECT{l, t, l + w, t + h};
    }
    // A setter has written this value: it is read again, the others are kept.
    void Changed(int32_t id) {
        for (int i = 0; i < 5; ++i)
            if (kValueIds[i] == id)
                m_stale |= 1u << i;
    }
    RECT Frame() {
        if (m_have)
            return m_basis.frame;
        RECT f;
        GetAntiCroppingFrameRect(&f, m_o, m_arrangement, m_frame, 0);
        return f;
    }
    double XOffsetForLeft(double x) {
        const DRECT r = Read(0);
        const RECT f = Frame();
        const double fw = double(f.right) - f.left;
        if (fw == 0.0)
            return 0.0;
        return ((r.left + r.right) / 2.0 + (x - r.left) - (double(f.left) + f.right) / 2.0) / fw;
    }
    double YOffsetForTop(double y) {
        const DRECT r = Read(0);
        const RECT f = Frame();
        const double fh = double(f.bottom) - f.top;
        if (fh == 0.0)
            return 0.0;
        return ((double(f.top) + f.bottom) / 2.0 - ((r.top + r.bottom) / 2.0 + (y - r.top))) / fh;
    }

    ProjektInfo* Arrangement() const { return m_arrangement; }
    int32_t Position() const { return m_position; }

private:
    static constexpr uint32_t kAllValues = 0x1F;
    static constexpr int32_t kValueIds[5] = {RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_X_POSITION,
                                             RFX_Y_POSITION};

    const CPosSizeValues& Values() {
        if (m_stale) {
            m_values.m_animated = 0;
            for (int i = 0; i < 5; ++i) {
                if (m_stale & (1u << i))
                    m_bits[i] = m_values.ReadPlainValue(m_o, m_arrangement, m_position, kValueIds[i], 0);
                m_values.m_animated |= m_bits[i];
            }
            m_stale = 0;
        }
        return m_values;
    }
    const PosRectBasis& Basis() {
        if (!m_have) {
            m_basis = ReadPosRectBasis(m_o, m_arrangement, m_frame, m_aspect, POSRECT_CURRENT_ENCODING, 0);
            m_have = true;
        }
        return m_basis;
    }

    PlayListEntry* m_o;
    ProjektInfo* m_arrangement;
    int32_t m_position;
    SIZE m_frame;
    double m_aspect;
    PosRectBasis m_basis;
    bool m_have = false;
    CPosSizeValues m_values;
    uint32_t m_bits[5] = {};
    uint32_t m_stale = kAllValues;
};

} // namespace

double CalcPLEXOffsetForLeft(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                             double x) {
    return PosRectReader(o, arr, position, frame, aspect).XOffsetForLeft(x);
}

double CalcPLEYOffsetForTop(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                            double y) {
    return PosRectReader(o, arr, position, frame, aspect).YOffsetForTop(y);
}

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
    if (!o || frame.cx <= 0 || frame.cy <= 0 || !(width > 0.0) || !(height > 0.0))
        return;
    SetPLEWidthPixels(o, arr, position, frame, aspect, width);
    SetPLEHeightPixels(o, arr, position, frame, aspect, height);
    SetPLELeftPixels(o, arr, position, frame, aspect, left);
    SetPLETopPixels(o, arr, position, frame, aspect, top);
}

void ResetPLEPosSize(PlayListEntry* o) {
    if (!o)
        return;
    for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_X_POSITION, RFX_Y_POSITION, RFX_Z_POSITION}) {
        SFXSetPassive(o, id);
        SFXSetValue(o, id, 0, 0);
    }
}

bool ScaleFXValueAt(int32_t id, PlayListEntry* o, int32_t position, double factor) {
    if (!o || !std::isfinite(factor))
        return false;
    const double f = FXValueToFactor(GetFXStaticOrCurveValue(id, o, position)) * factor;
    return SetRubberPoint(o, id, position, std::clamp(ToSigned16Offset(f), -32768, 32767));
}

bool SetFXOffsetAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, int32_t id, double offset) {
    if (!o || !std::isfinite(offset))
        return false;
    const int64_t v = int64_t{GetFXStaticOrCurveValue(id, o, position)} + OffsetToFXValue(offset) -
                      GetFXValueAt(o, arr, position, id, 0, nullptr);
    return SetRubberPoint(o, id, position, int32_t(std::clamp<int64_t>(v, -32768, 32767)));
}

namespace {

// The keyframe form of the width or height setter. The rectangle is read again after the write
// only when the caller wants the result: the rectangle setter below throws it away.
double SetSizePixelsAt(PosRectReader& reader, double wanted, int32_t id, bool result) {
    PlayListEntry* o = reader.Object();
    const int32_t position = reader.Position();
    auto size = [&](uint32_t flags) {
        const DRECT r = reader.Read(flags);
        return id == RFX_WIDTH ? Width(r) : Height(r);
    };
    if (!o || !std::isfinite(wanted))
        return 0.0;
    double r = size(POSRECT_KEEP_FRACTIONS);
    bool switchedOff = false;
    if (std::fabs(r) < 1e-6 && CurveOn(o, id, 0) && GetRubberValueAt(o, position, id) == -32768) {
        SetRubberCurvePassive(o, id);
        reader.Changed(id);
        switchedOff = true;
        r = size(POSRECT_KEEP_FRACTIONS);
    }
    if (std::fabs(r) < 1e-6)
        return result ? size(0) : 0.0;
    ScaleFXValueAt(id, o, position, wanted / r);
    if (switchedOff && !CurveOn(o, id, 0))
        SetRubberCurveActive(o, id);
    reader.Changed(id);
    return result ? size(0) : 0.0;
}

// The keyframe form of the left or top setter; the edge read again only when wanted.
double SetEdgePixelsAt(PosRectReader& reader, double pixels, bool horizontal, bool result) {
    PlayListEntry* o = reader.Object();
    const int32_t id = horizontal ? RFX_X_POSITION : RFX_Y_POSITION;
    SetFXOffsetAt(o, reader.Arrangement(), reader.Position(), id,
                  horizontal ? reader.XOffsetForLeft(pixels) : reader.YOffsetForTop(pixels));
    reader.Changed(id);
    if (!result)
        return 0.0;
    const DRECT r = reader.Read(0);
    return horizontal ? r.left : r.top;
}

} // namespace

double SetPLEWidthPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                           double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setWidthAt(o, arr, position, frame, aspect, pixels);
    PosRectReader reader(o, arr, position, frame, aspect);
    return SetSizePixelsAt(reader, pixels, RFX_WIDTH, true);
}

double SetPLEHeightPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                            double pixels) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setHeightAt(o, arr, position, frame, aspect, pixels);
    PosRectReader reader(o, arr, position, frame, aspect);
    return SetSizePixelsAt(reader, pixels, RFX_HEIGHT, true);
}

double SetPLELeftPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                          double x) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setLeftAt(o, arr, position, frame, aspect, x);
    PosRectReader reader(o, arr, position, frame, aspect);
    return SetEdgePixelsAt(reader, x, true, true);
}

double SetPLETopPixelsAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                         double y) {
    if (const TCompatGeometry* g = CompatOf(o))
        return g->setTopAt(o, arr, position, frame, aspect, y);
    PosRectReader reader(o, arr, position, frame, aspect);
    return SetEdgePixelsAt(reader, y, false, true);
}

// Width, height, left and top in this order: left and top come from the rectangle after the
// resize. The setters' own results are not needed here, so the rectangle is read once per write,
// and the frame and default placement once for all four.
void SetPLEPosRectAt(PlayListEntry* o, ProjektInfo* arr, int32_t position, SIZE frame, double aspect,
                     const DRECT& rect) {
    if (!o || frame.cx <= 0 || frame.cy <= 0 || !(Width(rect) > 0.0) || !(Height(rect) > 0.0))
        return;
    PosRectReader reader(o, arr, position, frame, aspect);
    const TCompatGeometry* g = CompatOf(o);
    if (g)
        g->setWidthAt(o, arr, position, frame, aspect, Width(rect));
    else
        SetSizePixelsAt(reader, Width(rect), RFX_WIDTH, false);
    if ((g = CompatOf(o)))
        g->setHeightAt(o, arr, position, frame, aspect, Height(rect));
    else
        SetSizePixelsAt(reader, Height(rect), RFX_HEIGHT, false);
    if ((g = CompatOf(o)))
        g->setLeftAt(o, arr, position, frame, aspect, rect.left);
    else
        SetEdgePixelsAt(reader, rect.left, true, false);
    if ((g = CompatOf(o)))
        g->setTopAt(o, arr, position, frame, aspect, rect.top);
    else
        SetEdgePixelsAt(reader, rect.top, false, false);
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
