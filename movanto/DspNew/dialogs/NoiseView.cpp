/*
 * Draws the denoiser's input and output spectra as curves or bars into a device context.
 * PaintNoiseView is the way in: it first derives the axes from the parameter block, then asks the
 * two NoiseViewShows functions which curves belong to the mode and selection, and hands those to
 * DrawNoiseCurve. DrawNoiseCurve walks the visible bins from left to right and relies on axes that
 * are already set up.
 */
#include "DspNew/dialogs/NoiseView.h"

#include <algorithm>
#include <cmath>

namespace spectral {

// Selection 1 shows the input in any mode. With selection 2, mode 1 shows neither curve, mode 2
// the output alone and mode 3 both.
bool NoiseViewShowsInput(int16_t mode, int16_t selection) {
    return selection == 1 || (selection == 3 && mode >= 2) || (selection == 2 && mode == 3);
}

bool NoiseViewShowsOutput(int16_t mode, int16_t selection) {
    return (selection == 3) || (selection == 2 && mode >= 2);
}

void DrawNoiseCurve(HDC dc, const float* buffer, int32_t count, int32_t clipLeft, int32_t clipRight,
                    const SpectralParamBlock& block, const SpectrumAxes& a, const SpectrumRect& view) {
    // A segment joins two neighbouring values, so a single value has nothing to draw.
    if (!dc || !buffer || count < 2)
        return;
    const double first = a.firstVisibleBin == 0.0f ? 1.0 : a.firstVisibleBin;
    const double last = a.lastVisibleBin;
    const double span = last - first;
    const int32_t w = view.Width();
    // Half the FFT length, at which the unzoomed logarithmic axis reaches the full width. For h of
    // 1 the logarithm is 0, so s stays 0 instead of dividing by it.
    const double h = (block.fftLength > 0 ? block.fftLength : 1) / 2;
    const double s = h > 1 ? w / std::log(h) : 0.0;
    const bool lines = block.drawMode != 2;
    // A level of exactly 0 is drawn as 1; the analysis buffer is the engine's and is only read.
    const auto value = [&](int32_t index) {
        return NoiseLevelToRow(a, view, buffer[index] == 0.0f ? 1.0f : buffer[index]);
    };
    double c = 0;
    // i is the bin, k the number of steps from the left edge, which the linear axis uses for its
    // x.
    for (int32_t i = static_cast<int32_t>(std::trunc(first)), k = 0;
         i < static_cast<int32_t>(std::trunc(last)) && k <= span; ++i, ++k) {
        const int32_t j = std::max(i - 1, 0);
        if (j + 1 >= count)
            break; // nothing past the buffer
        const float from = value(j), to = value(j + 1);
        // c still holds the previous bin's x here. The margins of 25 and 5 pixels let a segment
        // that enters the clip range begin at its true start outside it.
        if (lines && c > clipLeft - 25 && c < clipRight + 5)
            MoveToEx(dc, static_cast<int>(std::trunc(view.left + c)), static_cast<int>(std::trunc(from)),
                     nullptr);
        if (block.frequencyAxis == 2) {
            c = std::max(0.0, s * std::log(std::max(1, i)) * a.logZoom -
                                  (double(a.logFirst) * a.logZoom - a.logOne));
            if (lines && (c > w || i > std::trunc(last + 1)))
                c = w;
        } else {
            // With a width of 300 and a span of 100 bins, step 50 lands at x = 150.
            c = span > 0 ? w * double(k) / span : 0.0;
            if (lines && i + 1 >= static_cast<int32_t>(std::trunc(last)))
                c = w;
        }
        const double x = view.left + c;
        if (x >= clipLeft && x <= clipRight) {
            if (!lines)
                MoveToEx(dc, static_cast<int>(std::trunc(x)), view.bottom, nullptr);
            LineTo(dc, static_cast<int>(std::trunc(c + view.left)), static_cast<int>(std::trunc(to)));
        }
    }
}

void PaintNoiseView(HDC dc, const SpectrumRect& view, int32_t clipLeft, int32_t clipRight,
                    const SpectralParamBlock& block, NoiseViewCurves& curves, SpectrumAxes* axes) {
    if (!dc || !axes)
        return;
    HPEN input = CreatePen(PS_SOLID, 1, kNoiseViewInput);
    HPEN output = CreatePen(PS_SOLID, 1, kNoiseViewOutput);
    HPEN frame = CreatePen(PS_SOLID, 1, kNoiseViewFrame);
    HBRUSH frameBrush = CreateSolidBrush(kNoiseViewFrame);
    HGDIOBJ oldBrush = frameBrush ? SelectObject(dc, frameBrush) : nullptr;
    HGDIOBJ oldPen = frame ? SelectObject(dc, frame) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Has to come before both curves, which read the scales from the axes.
    SetupNoiseAxes(block, view, curves.smin, curves.smax, axes);
    if (NoiseViewShowsInput(block.displayMode, block.curveSelection)) {
        if (input)
            SelectObject(dc, input);
        DrawNoiseCurve(dc, curves.input, curves.count, clipLeft, clipRight, block, *axes, view);
    }
    if (curves.levelFactor < 1.0f && NoiseViewShowsOutput(block.displayMode, block.curveSelection)) {
        if (output)
            SelectObject(dc, output);
        DrawNoiseCurve(dc, curves.output, curves.count, clipLeft, clipRight, block, *axes, view);
    }
    // The context gets its old objects back first, because a pen or brush must not be deleted
    // while it is selected.
    if (oldPen)
        SelectObject(dc, oldPen);
    if (oldBrush)
        SelectObject(dc, oldBrush);
    for (HGDIOBJ o : {HGDIOBJ(input), HGDIOBJ(output), HGDIOBJ(frame), HGDIOBJ(frameBrush)})
        if (o)
            DeleteObject(o);
}

} // namespace spectral
