/*
 * Shrinks a rectangle by the arrangement's four margins and gives the matching position and size
 * factors. ApplyAntiCropping decides per object whether the shrink applies and then hands over to
 * ApplyAntiCroppingMargins; either way a non-null out is filled. Margins count in half percents of
 * the rectangle's side, so 200 would be the whole side.
 */
#include "video/AntiCropping.h"

#include "RuViCore/NumericHelpers.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace {

enum { kLeft, kTop, kRight, kBottom };

int32_t R(double x) {
    return RoundToInt(x, 0.5);
}

} // namespace

void ApplyAntiCroppingMargins(RECT* out, const ProjektInfo* arrangement, const RECT& rect) {
    if (!out)
        return;
    *out = rect;
    if (!arrangement || !arrangement->pi_AntiCropOn)
        return;
    const double L = arrangement->pi_AntiCropMargins[kLeft], T = arrangement->pi_AntiCropMargins[kTop];
    const double Rm = arrangement->pi_AntiCropMargins[kRight], B = arrangement->pi_AntiCropMargins[kBottom];
    // Margins that leave nothing (or divide by zero) keep the rectangle.
    if (400.0 - L - Rm == 0.0 || 400.0 - T - B == 0.0)
        return;
    // 64-bit widths: a rectangle across the whole 32-bit range stays finite.
    const double W = double(int64_t{rect.right} - rect.left), H = double(int64_t{rect.bottom} - rect.top);
    // Left 20 and right 0 on a width of 1000 give w1 = 180 * 1000 * 0.005 = 900 and dx = 200 / 380
    // * 1900 - 900 = 100, so the result runs from 100 to 1000.
    const double w1 = R((200.0 - L - Rm) * W * 0.005);
    const double h2 = (200.0 - T - B) * H * 0.005;
    const double h1 = R(h2);
    const double dx = (200.0 - Rm) / (400.0 - L - Rm) * (W + w1) - w1;
    const double dy = H - (200.0 - T) / (400.0 - T - B) * (H + h1);
    *out = RECT{rect.left + R(dx), rect.top + R(dy), rect.left + R(w1 + dx), rect.top + R(dy + h1)};
}

void ApplyAntiCropping(RECT* out, PlayListEntry* object, const ProjektInfo* arrangement, const RECT& rect,
                       uint32_t effectMode) {
    if (!out)
        return;
    // Titles keep the full rectangle even when the effect is active on them.
    const bool title = object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_TITLE);
    if (object && !title && IsObjectEffectActive(object, RFX_ANTI_CROPPING, effectMode))
        ApplyAntiCroppingMargins(out, arrangement, rect);
    else
        *out = rect;
}

double GetAntiCroppingPosFactor(int32_t effectId, const ProjektInfo* arrangement) {
    if (!arrangement)
        return 0.5;
    const int32_t* m = arrangement->pi_AntiCropMargins;
    // The vertical factor has the top margin in its numerator, the horizontal one the right
    // margin: the same quotients as in dy and dx above. 0.5 means centred.
    if (effectId == RFX_Y_POSITION && (m[kTop] || m[kBottom]) && 400 - m[kTop] - m[kBottom] != 0)
        return (200.0 - m[kTop]) / (400.0 - m[kTop] - m[kBottom]);
    if (effectId == RFX_X_POSITION && (m[kLeft] || m[kRight]) && 400 - m[kLeft] - m[kRight] != 0)
        return (200.0 - m[kRight]) / (400.0 - m[kLeft] - m[kRight]);
    return 0.5;
}

double GetAntiCroppingSizeFactor(int32_t effectId, const ProjektInfo* arrangement) {
    if (!arrangement)
        return 1.0;
    const int32_t* m = arrangement->pi_AntiCropMargins;
    if (effectId == RFX_WIDTH && (m[kLeft] || m[kRight]))
        return (200.0 - m[kLeft] - m[kRight]) * 0.005;
    // Margins of 10 and 10 give 180 * 0.005 = 0.9 of the height.
    if (effectId == RFX_HEIGHT && (m[kTop] || m[kBottom]))
        return (200.0 - m[kTop] - m[kBottom]) * 0.005;
    return 1.0;
}
