// The freehand filter's preview under the real-time checker: a flat curve plays the object
// a hop late and loops it, a notch silences a tone, a curve published while playing is heard
// from the next hops on, and nothing plays without a source.
#include "DspNew/SpectralFilterPreview.h"

#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace spectral;

constexpr int32_t kN = 1024, kRate = 48000, kHop = 4096; // the filter's transform: 8 x N, hop half of it

// Interleaved samples, with the second channel at 6000 against the first one's 10000, so that
// swapped channels cannot pass.
std::vector<int16_t> Tone(double hz, int32_t frames, int32_t channels) {
    std::vector<int16_t> v(size_t(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v[size_t(i) * channels + c] =
                int16_t(std::lround((c ? 6000.0 : 10000.0) * std::sin(2 * M_PI * hz * i / kRate)));
    return v;
}

// Plays `blocks` fills of 512 frames; a curve is published before block `switchAt`.
std::vector<int16_t> Play(SpectralFilterPreview& preview, int32_t channels, int32_t blocks,
                          const std::vector<float>* later = nullptr, int32_t switchAt = -1) {
    std::vector<int16_t> out;
    std::vector<char> buffer(size_t(512) * 2 * channels);
    for (int32_t b = 0; b < blocks; ++b) {
        if (later && b == switchAt)
            preview.Publish(later->data(), int32_t(later->size()));
        int32_t got = 0;
        {
            // The section covers the fill alone. Publishing, the checks and the growth of out may
            // allocate memory and stay outside it.
            win32::RealTimeSection rt("spectral filter preview test");
            got = FillSpectralFilterPreview(nullptr, buffer.data(), int32_t(buffer.size()));
        }
        EXPECT_EQ(got, int32_t(buffer.size()));
        const auto* v = reinterpret_cast<const int16_t*>(buffer.data());
        out.insert(out.end(), v, v + got / 2);
    }
    return out;
}

// from and to count frames, not samples, and to must be greater than from, or the mean divides by
// zero.
double Rms(const std::vector<int16_t>& v, size_t from, size_t to, int32_t channels, int32_t c) {
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += double(v[i * channels + c]) * v[i * channels + c];
    return std::sqrt(s / double(to - from));
}

TEST(SpectralFilterPreview, AFlatCurvePlaysTheObjectAHopLateAndLoopsIt) {
    for (int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // One shared preview, which FillSpectralFilterPreview reaches as well. A new Prepare
        // replaces its source and starts the position at 0 again, as the second pass relies on.
        SpectralFilterPreview& preview = TheSpectralFilterPreview();
        const std::vector<float> flat(kN / 2, 1.0f);
        SpectralFilterPreviewSource s;
        s.values = Tone(440, kRate, channels); // one second; the object is its frames 1000 to 21000
        s.channels = channels;
        s.origin = 1000;
        s.rangeFrames = 20000;
        // Copied first, because Prepare is handed s by move and the comparison needs the
        // unfiltered samples.
        const std::vector<int16_t> source = s.values;
        ASSERT_TRUE(preview.Prepare(std::move(s), kN, flat.data()));
        const std::vector<int16_t> out =
            Play(preview, channels, 100); // 51200 frames: the object twice and more
        int32_t worst = 0;
        for (int32_t i = 2 * kHop; i < 51200; ++i)
            for (int32_t c = 0; c < channels; ++c) {
                // Output frame i holds the object's frame i - 4096, wrapped at 20000: i = 24095 is
                // source frame 20999, the object's last, and i = 24096 is frame 1000 again, so the
                // seam is compared too. The first two hops are left out as start-up.
                const int32_t from = 1000 + (i - kHop) % 20000;
                worst = std::max(
                    worst, std::abs(out[size_t(i) * channels + c] - source[size_t(from) * channels + c]));
            }
        EXPECT_LE(worst, 2);
        // The position counts the frames handed out and does not wrap with the object.
        EXPECT_EQ(preview.Position(), 51200);
    }
}

TEST(SpectralFilterPreview, ANotchSilencesATheToneAndAPublishedCurveIsHeardSoon) {
    SpectralFilterPreview& preview = TheSpectralFilterPreview();
    std::vector<float> flat(kN / 2, 1.0f), notch = flat;
    // Bins are 48000 / 1024 = 46.875 Hz apart, so the 1000 Hz tone lies at 21.3, inside the notch.
    for (int32_t k = 19; k <= 24; ++k) // 890 to 1125 Hz at -40 dB
        notch[size_t(k)] = 0.01f;
    // A negative level is an upper limit, 5 dB looser than the notch's -40; 0 asks for the tone
    // unchanged to 0.1 dB.
    struct Case {
        const char* what;
        const std::vector<float>* first;
        const std::vector<float>* later;
        double earlyDb, lateDb;
    };
    for (const Case& c : {Case{"the notch from the start", &notch, nullptr, -35, -35},
                          Case{"the notch published after 40 blocks", &flat, &notch, 0, -35},
                          Case{"the flat curve published after 40 blocks", &notch, &flat, -35, 0}}) {
        SCOPED_TRACE(c.what);
        SpectralFilterPreviewSource s;
        s.values = Tone(1000, kRate, 1);
        // 80 blocks are 40960 frames, fewer than the object's 48000, so no loop falls into the
        // measured stretches.
        s.rangeFrames = kRate;
        ASSERT_TRUE(preview.Prepare(std::move(s), kN, c.first->data()));
        const std::vector<int16_t> out = Play(preview, 1, 80, c.later, 40);
        const double full = 10000 / std::sqrt(2.0);
        // Measured from frame 8192 up to the switch at 20480. The floor of 1e-3 keeps the
        // logarithm finite if the output is all zero.
        const double early = 20 * std::log10(std::max(1e-3, Rms(out, 2 * kHop, 40 * 512, 1, 0)) / full);
        // Starts three hops after the switch, at frame 32768, to let output made with the old
        // curve run out.
        const double late =
            20 * std::log10(std::max(1e-3, Rms(out, 40 * 512 + 3 * kHop, 80 * 512, 1, 0)) / full);
        if (c.earlyDb < 0)
            EXPECT_LT(early, c.earlyDb);
        else
            EXPECT_NEAR(early, 0, 0.1);
        if (c.lateDb < 0)
            EXPECT_LT(late, c.lateDb);
        else
            EXPECT_NEAR(late, 0, 0.1);
    }
}

TEST(SpectralFilterPreview, ACurveOfAnotherLengthIsNotTaken) {
    SpectralFilterPreview& preview = TheSpectralFilterPreview();
    const std::vector<float> flat(kN / 2, 1.0f), shorter(kN / 4, 0.01f);
    SpectralFilterPreviewSource s;
    s.values = Tone(1000, kRate, 1);
    s.rangeFrames = kRate;
    ASSERT_TRUE(preview.Prepare(std::move(s), kN, flat.data()));
    // The 256-point curve is published before the first block. If it were taken, its gain of 0.01
    // would bring the level down to about 71; refused, the tone keeps its 7071.
    const std::vector<int16_t> out = Play(preview, 1, 40, &shorter, 0);
    EXPECT_NEAR(Rms(out, 2 * kHop, 40 * 512, 1, 0), 10000 / std::sqrt(2.0), 20);
}

TEST(SpectralFilterPreview, NothingPlaysWithoutASourceOrWithABadLength) {
    SpectralFilterPreview& preview = TheSpectralFilterPreview();
    const std::vector<float> flat(kN / 2, 1.0f);
    SpectralFilterPreviewSource empty;
    EXPECT_FALSE(preview.Prepare(empty, kN, flat.data()));
    SpectralFilterPreviewSource s;
    s.values = Tone(1000, 1000, 1);
    s.rangeFrames = 1000;
    EXPECT_FALSE(preview.Prepare(s, 1000, flat.data()));
    std::vector<char> buffer(1024);
    // An earlier test may have left a source in the shared preview. A refused Prepare must not
    // leave it playing, so the fill returns 0 bytes.
    EXPECT_EQ(FillSpectralFilterPreview(nullptr, buffer.data(), int32_t(buffer.size())), 0);
}

} // namespace
