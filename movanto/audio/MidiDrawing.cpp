/*
 * Walks the event array of the object's project once, in array order, and pairs note-ons with
 * later note-offs of the same channel and key; each pair becomes one filled rectangle. Time is
 * mapped to x through the object's speed, its visible part and, if set, its quantisation grid,
 * while the key is mapped to y through the range that MidiVisibleNoteRange picks for the height.
 * Quantisation moves just the drawn positions; the events stay as they are.
 */
#include "audio/MidiDrawing.h"

#include "audio/MidiPlayback.h"
#include "audio/MidiProjects.h"
#include "core/SkinColors.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/MidiObjectSettings.h"

#include <algorithm>
#include <cmath>

// Each step from 73 pixels up needs one pixel more than it has keys, so neighbouring keys lie at
// least a pixel apart: 85 pixels show 84 keys, 84 pixels fall back to 72. Below 73 pixels the 60
// keys from 36 remain, however low the rectangle is.
MidiNoteRange MidiVisibleNoteRange(int32_t height) {
    if (height > 120)
        return {0, 120};
    if (height >= 109)
        return {12, 108};
    if (height >= 97)
        return {24, 96};
    if (height >= 85)
        return {24, 84};
    if (height >= 73)
        return {36, 72};
    return {36, 60};
}

// Velocity is clamped first, so 0 gets the colour of 1. Integer steps run from RGB(41, 40, 199) at
// 1 to RGB(255, 100, 30) at 127.
COLORREF MidiVelocityColor(int32_t velocity) {
    const int32_t v = std::clamp(velocity, 1, 127);
    const int32_t red = 40 + v * 215 / 127;
    const int32_t blue = 200 - v * 170 / 127;
    return RGB(red, 40 + v * 60 / 127, blue);
}

namespace {

constexpr COLORREF kMutedFallback = RGB(128, 128, 128);

struct Bar {
    bool open = false;
    int32_t x = 0;
    uint8_t velocity = 0;
};

void Fill(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
    const RECT r{left, top, right, bottom};
    // One brush per rectangle, deleted at once so that a long song does not use up GDI objects;
    // without a brush the bar is left out.
    if (HBRUSH brush = CreateSolidBrush(color)) {
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

} // namespace

void DrawMidiObject(HDC dc, const ProjektInfo* arrangement, PlayListEntry* object, const RECT& rect,
                    uint16_t channels, bool muted) {
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!dc || !object || width <= 0 || height <= 0)
        return;
    const ProjektInfo* song = object->ple_PI;
    const int32_t count = MidiEventCount(song);
    if (!count)
        return;
    const auto* e = static_cast<const MidiEvent*>(song->pi_MidiArray);
    const MidiObjectSettings* set = GetMidiSettings(object, 0);
    const bool unmapped = set && (set->mos_Flags & MOS_UNMAPPED);
    // Without settings the caller's channel mask counts alone. An unmapped object ignores both
    // masks and, below, is not quantised either.
    const uint16_t shown = unmapped ? 0xFFFF : uint16_t(channels & (set ? set->mos_ChannelMask : 0xFFFF));

    // The visible part of the object in its own samples, and the grid of its quantisation.
    const double rate = song->pi_Periods > 0 ? song->pi_Periods : 48000;
    // Speed divides the event times: at 2.0 a note at 4 s is drawn where 2 s would be.
    const double speed = object->ple_MidiSpeed > 0 ? object->ple_MidiSpeed : 1.0;
    const double visibleStart = object->ple_StartSample;
    // At least one sample, because xOf divides by it.
    const double visibleLength = std::max(object->ple_EndZeit - object->ple_StartZeit, 1);
    const double arrangementRate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : rate;
    const bool quantise = arrangement && set && !unmapped && set->mos_Quantise > 0;
    const double grid = quantise ? QuantiseGridMs(arrangement, arrangement, set->mos_Quantise) : 0;
    auto xOf = [&](double seconds) {
        double at = seconds * rate / speed; // object samples
        if (quantise && grid > 0) {
            const double origin = (set->mos_Flags & MOS_QUANTISE_FROM_OBJECT) ? 0 : object->ple_StartZeit;
            // Rounds to the nearest grid line, counted from the object's start or from the
            // arrangement's zero. With origin 0, a 125 ms grid and 48000 Hz, a note 7000 samples
            // in lies at 145.8 ms, goes to 125 ms and is drawn at sample 6000.
            const double ms = (at - visibleStart + origin) * 1000.0 / arrangementRate;
            at = (std::floor(ms / grid + 0.5) * grid) * arrangementRate / 1000.0 - origin + visibleStart;
        }
        if (at < visibleStart)
            return int32_t(rect.left);
        if (at >= visibleStart + visibleLength)
            return int32_t(rect.right - 1);
        return int32_t(rect.left + (at - visibleStart) * width / visibleLength);
    };

    const MidiNoteRange range = MidiVisibleNoteRange(height);
    const double step = double(height) / range.count;
    auto yOf = [&](int32_t note) {
        // Keys outside the range are clamped to the top or bottom edge instead of vanishing. At
        // 120 pixels the range is 108 keys from 12, so key 60 lies int(48 * 1.11) = 53 pixels
        // above the lowest bar.
        const int32_t y = rect.bottom - int32_t((note - range.lowest) * step) - 2;
        return std::clamp(y, int32_t(rect.top), int32_t(rect.bottom - 2));
    };
    int32_t mutedColor = muted ? GetCommonSkinColor(COMMON_COLOR_MUTED_MIDI_NOTES) : -1;
    const COLORREF muteFill = mutedColor >= 0 ? COLORREF(mutedColor) : kMutedFallback;
    auto draw = [&](int32_t note, const Bar& bar, int32_t x) {
        const int32_t y = yOf(note);
        // At least two pixels wide, so very short notes stay visible, but cut at the rectangle's
        // right edge.
        const int32_t right = std::max(x, bar.x + 2);
        Fill(dc, bar.x, y, std::min(right, int32_t(rect.right)), y + 2, muted ? muteFill : MidiVelocityColor(bar.velocity));
    };

    // An open bar per key and channel, and one more held back when the key sounds twice.
    static thread_local Bar open[16][128], reserve[16][128];
    // The tables outlive the call, so bars of the previous drawing on this thread are cleared
    // first.
    for (int ch = 0; ch < 16; ++ch)
        for (int n = 0; n < 128; ++n)
            open[ch][n] = reserve[ch][n] = Bar{};
    for (int32_t i = 0; i < count; ++i) {
        const MidiEvent& ev = e[i];
        const uint8_t kind = ev.status & 0xF0, ch = ev.status & 0x0F;
        if (ev.status == 0xFF || (kind != 0x80 && kind != 0x90) || !(shown & (1u << ch)))
            continue;
        const uint8_t note = ev.data1 & 0x7F;
        const int32_t x = xOf(ev.timeSeconds);
        // A note-on with velocity 0 counts as a note-off and falls through to the closing part.
        if (kind == 0x90 && ev.data2 > 0) {
            // With a third note-on before any note-off, the middle bar replaces the oldest in
            // reserve.
            if (open[ch][note].open)
                reserve[ch][note] = open[ch][note];
            open[ch][note] = Bar{true, x, ev.data2};
            continue;
        }
        if (!open[ch][note].open)
            continue;
        // The note-off closes the newest bar; the one in reserve becomes the open bar and waits
        // for the next note-off.
        draw(note, open[ch][note], x);
        if (reserve[ch][note].open) {
            const int32_t y = yOf(note);
            Fill(dc, open[ch][note].x, y, open[ch][note].x + 1, y + 2, RGB(0, 0, 0));
            open[ch][note] = reserve[ch][note];
            reserve[ch][note] = Bar{};
        } else {
            open[ch][note] = Bar{};
        }
    }
    for (int ch = 0; ch < 16; ++ch)
        for (int n = 0; n < 128; ++n) {
            // Notes without a note-off reach to the right edge.
            if (open[ch][n].open)
                draw(n, open[ch][n], rect.right);
            if (reserve[ch][n].open)
                draw(n, reserve[ch][n], rect.right);
        }
}
