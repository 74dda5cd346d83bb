/*
 * Turns wheel, key and slider values into view and playback actions, and computes the ranges that
 * zooming and scrolling lead to. Nothing is remembered between calls: held keys, playback state
 * and times come in as parameters. The range functions change the ViewRange passed in and leave it
 * alone when they refuse; a Grows result means that it now ends beyond the given size.
 * FaderSpansFor prepares the limits from which FaderSpan reads a slider position.
 */
#include "views/ArrangerInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace views {

namespace {
// A bit of the wheel message's key flags, not to be confused with kControl, which is a virtual key
// code.
constexpr uint32_t kCtrl = 0x8;
constexpr uint32_t kShift = 16, kControl = 17, kLeft = 37, kRight = 39;
constexpr uint32_t kSpace = 0x20, kUp = 0x26, kDown = 0x28, kInsert = 0x2D, kPad0 = 0x60;
constexpr double kQuarterTurn = 1.57079632675;
} // namespace

WheelAction WheelActionFor(int32_t delta, uint32_t keyFlags) {
    if (delta == 0)
        return WheelAction::None;
    if (keyFlags & kCtrl)
        return delta > 0 ? WheelAction::ZoomIn : WheelAction::ZoomOut;
    return delta > 0 ? WheelAction::ScrollBack : WheelAction::ScrollOn;
}

int32_t WheelScrollPercent(WheelAction action) {
    return action == WheelAction::ScrollBack ? -50 : action == WheelAction::ScrollOn ? 50 : 0;
}

// Pressing Shift or Control while an arrow is held counts as that arrow again; left wins when both
// are held.
uint32_t ArrowKeyFor(uint32_t key, bool leftHeld, bool rightHeld) {
    if (key == kShift || key == kControl)
        return leftHeld ? kLeft : rightHeld ? kRight : 0;
    return key == kLeft || key == kRight ? key : 0;
}

PlaybackKey PlaybackKeyDown(uint32_t key, const PlaybackKeyState& s) {
    if (key == kSpace || (key == kUp && !s.modifiers)) {
        if (s.repeating)
            return PlaybackKey::Handled;
        if (s.spaceStopsAtCursor && key == kSpace && s.playing)
            return PlaybackKey::StopAndSetMarker;
        return PlaybackKey::TogglePlayback;
    }
    // Insert without the extended flag is the numeric pad's 0 with Num Lock off, so it acts like
    // kPad0.
    if ((key == kDown && !s.modifiers) || key == kPad0 || (key == kInsert && !s.extended)) {
        // During playback the first press stops; if the key stays down, its repeats start the
        // frame preview, and once that runs they are merely swallowed.
        if (!s.playing || (key == kDown && s.framePreviewRuns) || s.repeating)
            return s.framePreviewRuns ? PlaybackKey::Handled : PlaybackKey::StartFramePreview;
        return PlaybackKey::StopAndSetMarker;
    }
    return PlaybackKey::NotHandled;
}

int32_t KeyRepeatInterval(const char* text) {
    if (!text || !*text)
        return 35;
    char* tail = nullptr;
    errno = 0;
    const long s = std::strtol(text, &tail, 10);
    // Text after the number is tolerated. errno was cleared above because strtol sets it only on
    // failure.
    if (errno || tail == text || s < 0 || s > 31)
        return 35;
    // Maps 0..31 linearly to 2..30 repeats per second: 0 gives 500 ms, 31 gives 33 ms.
    return static_cast<int32_t>(1000.0 / (2.0 + s * 28.0 / 31.0) + 0.5);
}

// A negative `last` means no earlier step. 100 ms at an interval of 35 gives 2 steps, and less
// than one interval still gives 1.
int32_t RepeatStepCount(int64_t now, int64_t last, int32_t interval) {
    if (last < 0 || interval <= 0)
        return 1;
    const int64_t steps = (now - last) / interval;
    return steps >= 1 ? static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX)) : 1;
}

bool ZoomInRange(ViewRange& r, int32_t width, int64_t c, int64_t e, int64_t size) {
    const int64_t span = r.end - r.start;
    // Refuses once fewer than a third of a unit falls on each pixel: at width 900, any span below
    // 300.
    if (span <= 7 || span * 3 < width)
        return false;
    const int64_t q = span / 4, h = span / 2;
    const bool cInside = r.start < c && c < r.end;
    const bool cLeft = c <= r.start, cRight = c >= r.end;
    ViewRange n;
    // The new range is about half as long. For 0..800 with c and e both 500 it becomes 300..700.
    if (c == e)
        n = cInside ? ViewRange{c - q, c + q} : ViewRange{r.start + q, r.end - q};
    else if (r.start < e && e < r.end)
        n = cLeft ? ViewRange{e - q, e + q} : cRight ? ViewRange{c, c + h} : ViewRange{c - q, c + q};
    else
        n = cInside ? ViewRange{c - q, c + q} : ViewRange{c, c + h};
    if (n.start < 0)
        n = {0, h};
    else if (n.end > size)
        n = {std::max<int64_t>(0, size - h), size};
    r = n;
    return true;
}

ZoomOut ZoomOutRange(ViewRange& r, int64_t size, bool wave) {
    const int64_t span = r.end - r.start;
    if (r.end + span / 2 > VIEW_POSITION_LIMIT)
        return ZoomOut::Refused;
    const int64_t half = span / 2;
    int64_t start = r.start - half, end = r.end + half;
    // What would lie before 0 is added at the end: 100..500 becomes -100..700, then 0..800.
    if (start < 0) {
        end -= start;
        start = 0;
    }
    r = {start, end};
    if (end <= size)
        return ZoomOut::Done;
    if (wave) {
        r.end = size;
        return ZoomOut::Done;
    }
    return ZoomOut::Grows;
}

ScrollResult ScrollRangeTo(ViewRange& r, int64_t position, int32_t alignment, int64_t size, bool mayGrow,
                           bool wave) {
    const int64_t span = r.end - r.start;
    int64_t start = r.start;
    // Puts the position at the left edge, the middle, the right edge or an eighth into the view;
    // other values keep the start.
    switch (alignment) {
    case 0: start = position; break;
    case 1: start = position - span / 2; break;
    case 2: start = position - span; break;
    case 3: start = position - span / 8; break;
    default: break;
    }
    start = std::max<int64_t>(start, 0);
    const ViewRange next{start, start + span};
    if (next.end <= size) {
        r = next;
        return ScrollResult::Done;
    }
    if (!wave && mayGrow) {
        if (span + position > VIEW_POSITION_LIMIT)
            return ScrollResult::Refused;
        r = next;
        return ScrollResult::Grows;
    }
    // Without growth the view is pushed back: size 1000, span 400 and start 900 give 600..1000.
    r = {std::max<int64_t>(0, size - span), size};
    return ScrollResult::Done;
}

FaderSpans FaderSpansFor(int64_t startSpan, bool hasTracks) {
    FaderSpans s{VIEW_POSITION_LIMIT, 1000, 0};
    if (!hasTracks)
        return s;
    s.start = startSpan;
    s.maximum = std::min<int64_t>(16 * startSpan, VIEW_POSITION_LIMIT);
    if (s.maximum == 0)
        s.maximum = VIEW_POSITION_LIMIT;
    s.minimum = std::max<int64_t>(startSpan / 16, 1000);
    if (s.maximum == VIEW_POSITION_LIMIT)
        s.minimum = VIEW_POSITION_LIMIT / 32;
    if (s.minimum == 0)
        s.minimum = 1000;
    return s;
}

int64_t FaderSpan(int32_t position, int32_t range, const FaderSpans& in) {
    FaderSpans s = in;
    // With start equal to maximum, the slider's first half would have no effect.
    if (s.maximum == VIEW_POSITION_LIMIT && s.start == VIEW_POSITION_LIMIT)
        s.start = s.maximum / 16;
    const int32_t half = static_cast<int32_t>(range * 0.5);
    if (half <= 0)
        return s.start;
    double g;
    // Position 0 gives the maximum, the middle gives start and the far end the minimum. For range
    // 100, start 1600 and maximum 25600, position 25 gives 1600 + 0.707 * 24000, about 18570.
    if (position < half)
        g = s.start + std::sin(double(half - position) / half * kQuarterTurn) * double(s.maximum - s.start);
    else
        g = s.start - std::sin(double(position - half) / half * kQuarterTurn) * double(s.start - s.minimum);
    int64_t span = static_cast<int64_t>(g);
    if (span == 0)
        span = s.start;
    span = std::min<int64_t>(span, VIEW_POSITION_LIMIT);
    return std::clamp<int64_t>(span, std::min(s.minimum, s.maximum), s.maximum);
}

} // namespace views
