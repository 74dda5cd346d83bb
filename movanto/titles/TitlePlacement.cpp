/*
 * Turns pixel rectangles of titles into relative positions and back, and applies that to moving
 * titles back into their area and to placing tickers. A TitlePlacement measures its object on
 * construction and again after each successful set, so its getters answer from cached edges.
 * Ticker placing runs in two stages: FitTickerText shrinks the edit's text and derives limits and
 * a narrowed placement, then PlaceTickerX and PlaceTickerY turn these into one relative value per
 * axis. The second stage relies on the values the first has changed, so fitting comes first.
 */
#include "titles/TitlePlacement.h"

#include "frames/PreviewGeometry.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "titles/TitleRecord.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"
#include "video/AntiCropping.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectSizes.h"

#include <win32/richedit.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The index here is the bit number in m_curvesOn, so both switching loops must walk the same
// order.
constexpr int32_t kPlacementCurves[5] = {RFX_X_POSITION, RFX_Y_POSITION, RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION};

// Means "leave this axis alone". NaN compares unequal even to itself, so callers must test it with
// std::isnan.
constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();

// NaN fails both comparisons and so counts as out of range.
bool AspectInRange(double a) {
    return a >= 0.1 && a <= 10.0;
}

// The result is always positive, so callers may divide by it. The arrangement's ratio wins, then
// the frame's (720 x 576 gives 1.25), then 4:3.
double PictureAspectOf(ProjektInfo* arrangement, SIZE frame) {
    const double a = arrangement ? GetSampleAspectRatio(arrangement) : 0.0;
    if (AspectInRange(a))
        return a;
    return frame.cx > 0 && frame.cy > 0 ? double(frame.cx) / frame.cy : 4.0 / 3.0;
}

// Width / height of the object's media, -1 when either is not positive.
double MediaAspect(PlayListEntry* object) {
    SIZE s{};
    if (object)
        GetPLEMediaSize(&s, object);
    return s.cx > 0 && s.cy > 0 ? double(s.cx) / s.cy : -1.0;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
LONG Round(double v) {
    return static_cast<LONG>(std::lround(v));
}

// With lo above hi the result is hi, a case std::clamp does not allow. It arises for text wider
// than the edit rectangle: limits 0.6 and 0.4 turn 0.5 into 0.4. NaN passes through unchanged.
double ClampBetween(double v, double lo, double hi) {
    return std::min(std::max(v, lo), hi);
}

} // namespace

void GetTitleSafeRect(RECT* out, const ProjektInfo* arrangement, const RECT& rect) {
    if (out)
        ApplyAntiCroppingMargins(out, arrangement, rect);
}

TitlePlacement::TitlePlacement(PlayListEntry* object, SIZE frame, double aspect, ProjektInfo* arrangement)
    : m_object(object) {
    if (!object)
        return;
    m_arrangement = arrangement ? arrangement : FindArrangementOfObject(object);
    m_position = object->ple_StartZeit;
    // The frame is settled before the aspect and the area because both are derived from it.
    // Without a usable frame or an arrangement it stays 0 x 0, and Measure then leaves an empty
    // rectangle and no room to move.
    if (frame.cx <= 0 || frame.cy <= 0)
        frame = m_arrangement ? SIZE{m_arrangement->pi_Res[0], m_arrangement->pi_Res[1]} : SIZE{0, 0};
    m_frame = frame;
    m_aspect = AspectInRange(aspect) ? aspect : PictureAspectOf(m_arrangement, frame);
    const RECT whole{0, 0, frame.cx, frame.cy};
    if (IsObjectEffectActive(object, RFX_ANTI_CROPPING, 0))
        GetTitleSafeRect(&m_area, m_arrangement, whole);
    else
        m_area = whole;
    Measure();
}

TitlePlacement::~TitlePlacement() = default;

// Remembers which curves were on; X position and width, for example, give bits 0 and 2, a mask of
// 5. Each call must be followed by SwitchCurvesBack before the next one: a second call would reset
// the mask while the curves are already passive, and they would stay off.
void TitlePlacement::SwitchCurvesOff() {
    m_curvesOn = 0;
    for (int i = 0; i < 5; ++i)
        if (IsRubberCurveActive(m_object, kPlacementCurves[i], 0)) {
            m_curvesOn |= 1u << i;
            SetRubberCurvePassive(m_object, kPlacementCurves[i]);
        }
}

void TitlePlacement::SwitchCurvesBack() {
    for (int i = 0; i < 5; ++i)
        if (m_curvesOn & (1u << i))
            SetRubberCurveActive(m_object, kPlacementCurves[i]);
    m_curvesOn = 0;
}

// Finds the range the left and top edges can take. In an area from 0 to 720 a title 200 wide can
// have its left edge at 0 to 520. A title larger than the area gets a maximum below the minimum,
// which getters and setters treat as no room. The unrounded edges are kept beside the rounded
// rectangle so that relative values lose no precision.
void TitlePlacement::Measure() {
    m_rect = RECT{};
    if (!m_object || m_frame.cx <= 0 || m_frame.cy <= 0)
        return;
    SwitchCurvesOff();
    DRECT d{};
    GetPLEPosRectD(&d, m_object, m_arrangement, m_position, m_frame, m_aspect);
    SwitchCurvesBack();
    m_rect = RECT{Round(d.left), Round(d.top), Round(d.right), Round(d.bottom)};
    m_left = d.left;
    m_top = d.top;
    m_xmin = m_area.left;
    m_xmax = double(m_area.right) - (d.right - d.left);
    m_ymin = m_area.top;
    m_ymax = double(m_area.bottom) - (d.bottom - d.top);
}

// With a range of 0 to 520, a left edge at 130 gives 1 - 0.25 = 0.75. A title beyond the left
// limit gives more than 1, which KeepTitleInArea depends on.
double TitlePlacement::RelativeX() const {
    if (!m_object || !IsObjectEffectActive(m_object, RFX_X_POSITION, 0) || m_xmin >= m_xmax)
        return 0.5;
    return 1.0 - (m_left - m_xmin) / (m_xmax - m_xmin);
}

double TitlePlacement::RelativeY() const {
    if (!m_object || !IsObjectEffectActive(m_object, RFX_Y_POSITION, 0) || m_ymin >= m_ymax)
        return 0.5;
    return (m_top - m_ymin) / (m_ymax - m_ymin);
}

// Inverts RelativeX: 0.75 in a range of 0 to 520 puts the left edge at 130. The finite check is
// needed because clamping would let NaN through to the object.
void TitlePlacement::SetRelativeX(double p) {
    if (!m_object || m_frame.cx <= 0 || m_xmin >= m_xmax || !std::isfinite(p))
        return;
    p = ClampBetween(p, 0.0, 1.0);
    SwitchCurvesOff();
    SetPLELeftPixels(m_object, m_arrangement, m_position, m_frame, m_aspect, (m_xmax - m_xmin) * (1.0 - p) + m_xmin);
    SwitchCurvesBack();
    // Runs after the curves are back, since Measure switches them off and on itself; the getters
    // then report where the title really ended up.
    Measure();
}

void TitlePlacement::SetRelativeY(double p) {
    if (!m_object || m_frame.cy <= 0 || m_ymin >= m_ymax || !std::isfinite(p))
        return;
    p = ClampBetween(p, 0.0, 1.0);
    SwitchCurvesOff();
    SetPLETopPixels(m_object, m_arrangement, m_position, m_frame, m_aspect, (m_ymax - m_ymin) * p + m_ymin);
    SwitchCurvesBack();
    Measure();
}

float GetTitlePosX(PlayListEntry* object) {
    return static_cast<float>(ClampBetween(TitlePlacement(object).RelativeX(), 0.0, 1.0));
}

float GetTitlePosY(PlayListEntry* object) {
    return static_cast<float>(ClampBetween(TitlePlacement(object).RelativeY(), 0.0, 1.0));
}

void SetTitlePosX(PlayListEntry* object, float p) {
    TitlePlacement(object).SetRelativeX(p);
}

void SetTitlePosY(PlayListEntry* object, float p) {
    TitlePlacement(object).SetRelativeY(p);
}

void KeepTitleInArea(PlayListEntry* object, SIZE frame, double aspect, ProjektInfo* arrangement) {
    if (!object || !IsObjectEffectActive(object, RFX_ANTI_CROPPING, 0))
        return;
    TitlePlacement placement(object, frame, aspect, arrangement);
    // The out-of-range value is passed on as it is and the setter's clamp picks the edge: 1.1
    // becomes 1, the left limit. Titles already inside are not written to. An axis whose position
    // effect is off reads 0.5 and so is left alone too.
    if (!(object->ple_TitleMotion & PLE_TITLE_MOVES_X)) {
        const double x = placement.RelativeX();
        if (x < 0.0 || x > 1.0)
            placement.SetRelativeX(x);
    }
    if (!(object->ple_TitleMotion & PLE_TITLE_MOVES_Y)) {
        const double y = placement.RelativeY();
        if (y < 0.0 || y > 1.0)
            placement.SetRelativeY(y);
    }
}

void GetTitleEditRect(RECT* out, HWND edit, HDC dc, ProjektInfo* arrangement) {
    if (!out)
        return;
    *out = RECT{};
    if (!edit)
        return;
    // The edit's own rectangle supplies the top left corner in every case, and remains the whole
    // answer without an arrangement or with an unusable aspect.
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(out));
    if (!arrangement)
        return;
    const double aspect = GetSampleAspectRatio(arrangement);
    if (!AspectInRange(aspect))
        return;
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    const LONG h = TitleReferenceHeight(dpi);
    out->bottom = out->top + h;
    out->right = out->left + Round(h * aspect);
}

void SetTitleEditWrapping(HWND edit, bool wrap) {
    if (!edit)
        return;
    // A line width this large keeps lines from wrapping at all.
    LONG width = 0x7FFFFFFF;
    if (wrap) {
        RECT r{};
        SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        HDC dc = GetDC(edit);
        const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
        if (dc)
            ReleaseDC(edit, dc);
        // Converts pixels to twips, 1440 to the inch: 480 pixels at 96 dpi become 7200.
        width = MulDiv(r.right - r.left, 1440, dpi > 0 ? dpi : 96);
    }
    SendMessageA(edit, EM_SETTARGETDEVICE, 0, width);
}

void SetTitleEditLayout(HWND edit, ProjektInfo* arrangement, bool wrap) {
    if (!edit)
        return;
    HDC dc = GetDC(edit);
    RECT format{};
    GetTitleEditRect(&format, edit, dc, arrangement);
    if (dc)
        ReleaseDC(edit, dc);
    if (format.right > format.left && format.bottom > format.top)
        SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // Must follow EM_SETRECT, because the wrap width is read back from the edit's formatting
    // rectangle.
    SetTitleEditWrapping(edit, wrap);
}

void GetTitleTextBounds(RECT* out, HWND edit) {
    if (!out)
        return;
    *out = RECT{};
    const LONG length = edit ? TitleEditLength(edit) : 0;
    if (length <= 0)
        return;
    LONG l = std::numeric_limits<LONG>::max(), t = l, r = std::numeric_limits<LONG>::min(), b = r;
    // Runs one past the last character, as EM_POSFROMCHAR gives a character's upper left corner;
    // the end position supplies the right edge of the last one. Vertically the bounds therefore
    // reach only to the top of the lowest line, and a single line of uniform height measures 0.
    for (LONG i = 0; i <= length; ++i) {
        POINTL p{};
        SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), i);
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    *out = RECT{l, t, r, b};
}

void FitTickerText(TickerLimits* out, HWND edit, TickerPlacement* placement, TickerTextFormat* format,
                   PlayListEntry* video, ProjektInfo* arrangement) {
    // After this check the limits are reset to the full 0 to 1 range, which callers also get when
    // the edit rectangle is empty.
    if (!out || !edit || !placement || !format)
        return;
    *out = TickerLimits{};
    HDC dc = GetDC(edit);
    RECT er{};
    GetTitleEditRect(&er, edit, dc, arrangement);
    ReleaseDC(edit, dc);
    const double W = er.right - er.left, H = er.bottom - er.top;
    if (W <= 0 || H <= 0)
        return;
    auto textWidth = [&] {
        RECT b;
        GetTitleTextBounds(&b, edit);
        return double(b.right - b.left);
    };
    if (!placement->automatic) {
        double p = (placement->right - placement->left) * 100.0;
        const double A = arrangement ? GetSampleAspectRatio(arrangement) : 0.0;
        const double a = MediaAspect(video);
        // Media narrower than the picture fills only part of its width, so the allowance shrinks
        // with it. A placement of 0.1 to 0.9 is 80 percent; 4:3 media in a 16:9 picture makes it
        // 60, or 480 pixels of an 800 pixel edit. Unknown media (-1) changes nothing.
        if (a > 0 && A > a)
            p = a / A * p;
        const double wanted = p / 100.0 * W;
        double excess = textWidth() - wanted;
        // Stops once the overhang is below one pixel, the height is down to 5 twips, or a step no
        // longer narrows the text. That last case puts the previous height back and keeps the loop
        // from running on without gain.
        while (excess >= 1.0) {
            CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_ALL);
            const LONG before = cf.yHeight;
            if (before <= 5)
                break;
            // Only the size is marked as valid, so the other character attributes stay as they
            // are.
            cf.dwMask = CFM_SIZE;
            cf.yHeight = before - 5;
            SetTitleCharFormat(edit, SCF_ALL, cf);
            const double now = textWidth() - wanted;
            if (now >= excess) {
                cf.yHeight = before;
                SetTitleCharFormat(edit, SCF_ALL, cf);
                break;
            }
            excess = now;
        }
    }
    // A full-width placement counts as centred; CalcTickerX then returns NaN and the horizontal
    // position is not set.
    if (placement->right - placement->left == 1.0)
        format->x = 0.5;
    RECT b;
    GetTitleTextBounds(&b, edit);
    // Text size as fractions of the edit rectangle. A width of 0.4 lets the horizontal centre
    // range from 0.2 to 0.8.
    const double f = (b.right - b.left) / W, g = (b.bottom - b.top) / H;
    *out = TickerLimits{f / 2, g, 1 - f / 2, 1 - g};
    if (placement->Valid()) {
        // The side touching the picture edge stays fixed, the left one if both do. Otherwise the
        // middle is kept: 0.2 to 0.8 with text 0.4 wide becomes 0.3 to 0.7. Empty text collapses
        // the rectangle, so Valid() is false from then on.
        if (placement->left != 0.0 && placement->right != 1.0) {
            const double mid = (placement->left + placement->right) / 2;
            placement->left = mid - f / 2;
            placement->right = mid + f / 2;
        } else if (placement->left == 0.0) {
            placement->right = f;
        } else {
            placement->left = 1 - f;
        }
    }
}

double CalcTickerX(uint32_t motion, double va, double A, const TickerTextFormat& format,
                   const TickerPlacement& placement, const TickerLimits& limits) {
    if ((motion & PLE_TITLE_MOVES_X) || format.x == 0.5)
        return kNothing;
    if (placement.Valid()) {
        // Right alignment is tested first and wins if both cases apply. For a placement of 0.6 to
        // 1 and 4:3 media in a 16:9 picture, c is 0.2 and va / A is 0.75, giving 1 - (0.2 + 0.75 *
        // 0.8) = 0.2.
        if (format.x == 1.0 || placement.right == 1.0) {
            const double c = (placement.right - placement.left) / 2;
            return va < A ? 1 - (c + (va / A) * (c + placement.left)) : 0.0;
        }
        if (format.x == 0.0 || placement.left == 0.0)
            return va < A ? 1 - (placement.left + (va / A) / 2) : 1.0;
    }
    double c = format.x;
    if (placement.Valid() && placement.left > c)
        c = placement.left;
    c = ClampBetween(c, limits.left, limits.right);
    // Inverted because SetTitlePosX counts 1 as the left end.
    return 1 - c;
}

double CalcTickerY(uint32_t motion, double va, double A, const TickerTextFormat& format,
                   const TickerPlacement& placement, const TickerLimits& limits) {
    if ((motion & PLE_TITLE_MOVES_Y) || format.y == 0.5)
        return kNothing;
    if (placement.Valid() && !(motion & PLE_TITLE_MOVES_X)) {
        // The height of the bar above or below media wider than the picture: 16:9 in 4:3 gives (1
        // - 0.75) / 2 = 0.125, so a placement ending at 1 yields 0.875.
        const double m = va > 0 ? (1 - A / va) / 2 : 0.0;
        if (format.y == 1.0 || placement.bottom == 1.0)
            return va > A ? placement.bottom - m : 1.0;
        if (format.y == 0.0 || placement.top == 0.0)
            return va > A ? placement.top + m : 0.0;
    }
    double c = format.y;
    if (placement.Valid() && placement.top > c)
        c = placement.top;
    return ClampBetween(c, limits.top, limits.bottom);
}

void PlaceTickerX(PlayListEntry* title, PlayListEntry* video, ProjektInfo* arrangement,
                  const TickerTextFormat& format, const TickerPlacement& placement, const TickerLimits& limits) {
    if (!title)
        return;
    const double A = PictureAspectOf(arrangement, arrangement ? SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]} : SIZE{});
    const double x = CalcTickerX(title->ple_TitleMotion, MediaAspect(video), A, format, placement, limits);
    // The setter looks up the title's own arrangement; the one passed in only supplies the picture
    // aspect.
    if (!std::isnan(x))
        SetTitlePosX(title, static_cast<float>(x));
}

void PlaceTickerY(PlayListEntry* title, PlayListEntry* video, ProjektInfo* arrangement,
                  const TickerTextFormat& format, const TickerPlacement& placement, const TickerLimits& limits) {
    if (!title)
        return;
    const double A = PictureAspectOf(arrangement, arrangement ? SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]} : SIZE{});
    const double y = CalcTickerY(title->ple_TitleMotion, MediaAspect(video), A, format, placement, limits);
    if (!std::isnan(y))
        SetTitlePosY(title, static_cast<float>(y));
}

// Either output may be null. The return value tells a stored 0.5 from the default given without a
// record.
bool GetOldTitlePosition(const PlayListEntry* object, double* horizontal, double* vertical) {
    const TitleRecord* r = GetTitleRecord(object);
    if (horizontal)
        *horizontal = r ? r->oldPosX : 0.5;
    if (vertical)
        *vertical = r ? r->oldPosY : 0.5;
    return r != nullptr;
}

void SetOldTitlePosition(PlayListEntry* object, double horizontal, double vertical) {
    if (TitleRecord* r = GetTitleRecord(object)) {
        r->oldPosX = static_cast<float>(horizontal);
        r->oldPosY = static_cast<float>(vertical);
    }
}
