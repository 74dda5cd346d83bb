// 3D transition series: their text files, the lengthened objects and the numbered transitions on
// the cuts; the cuts of the first track moved onto beat and bar markers.
#include "TransitionsFixture.h"

#include "model/DspMarker.h"
#include "model/ListEntries.h"

#include <win32/messagebox.h>

#include <cmath>

using namespace transitionstest;
using namespace transitions;

namespace {

TEST_F(TransitionsTest, SeriesFilesGiveTheirKeysOrTheDefaults) {
    const std::string full = Write(dir.file("full.S3D"), "[x]\n DefaultLength = 2500\nStaticLength=1500\r\n"
                                                         " PreviewFile = prev.avi\n");
    Write(dir.file("prev.avi"));
    EXPECT_EQ(ReadDefaultLength(full), 2500);
    EXPECT_EQ(ReadStaticLength(full), 1500);
    EXPECT_EQ(ReadPreviewFile(full), dir.file("prev.avi"));
    EXPECT_EQ(GetDefaultLengthSamples(full, kRate), kRate * 5 / 2);

    const std::string empty = Write(dir.file("empty.S3D"), "nothing here\n");
    EXPECT_EQ(ReadDefaultLength(empty), 3000);
    EXPECT_EQ(ReadStaticLength(empty), 2000);
    EXPECT_EQ(ReadPreviewFile(empty), "");
    EXPECT_EQ(ReadDefaultLength(dir.file("missing.S3D")), 3000);
    EXPECT_EQ(ReadDefaultLength(""), 3000);

    // A line over the limit is no key line, not even its tail; the line after it still counts.
    const std::string longLine = Write(dir.file("long.S3D"), std::string(5000, 'x') + " DefaultLength = 10\n" +
                                                                 " StaticLength = 20\n");
    EXPECT_EQ(ReadDefaultLength(longLine), 3000);
    EXPECT_EQ(ReadStaticLength(longLine), 20);
    const std::string bad = Write(dir.file("bad.S3D"), " DefaultLength = soon\n PreviewFile = ../../etc/x\n");
    EXPECT_EQ(ReadDefaultLength(bad), 3000);
    EXPECT_EQ(ReadPreviewFile(bad), "");

    std::string name;
    EXPECT_TRUE(GetSeriesName("/a/Cube.s3d", &name));
    EXPECT_EQ(name, "Cube");
    EXPECT_FALSE(GetSeriesName("/a/Cube.t3d", &name));
}

TEST_F(TransitionsTest, ASeriesPutsItsNumberedTransitionsOnTheCutsAndSkipsMissingNumbers) {
    Write(Series() + "Cube.S3D", " DefaultLength = 1000\n StaticLength = 2000\n");
    Write(Series() + "Cube/Cube01.T3D");
    Write(Series() + "Cube/Cube03.M3D"); // number 2 is missing
    EXPECT_EQ(Count3DFilesInFolder(Series() + "Cube/"), 2);
    ProjektInfo* a = NewArrangement();
    SetCurrentArrangement(a);
    auto clips = Row(a, {1, 5, 5, 5});
    ASSERT_TRUE(Apply3DTransitionSeries(clips[0], clips[3], 1, "Cube", 1000, 2000, 0));
    // The short first photo was lengthened to its still time and one transition.
    EXPECT_EQ(clips[0]->ple_EndZeit - clips[0]->ple_StartZeit, 3 * kRate);
    // The first cut has transition 1; the next ones wait for number 2, which is missing.
    EXPECT_EQ(clips[0]->ple_EndZeit - clips[1]->ple_StartZeit, kRate);
    EXPECT_LE(clips[1]->ple_EndZeit - clips[2]->ple_StartZeit, 0);
    EXPECT_LE(clips[2]->ple_EndZeit - clips[3]->ple_StartZeit, 0);

    // Refusals: no name, no lengths, no folder, the same start and end.
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[3], 1, "", 1000, 2000, 0));
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[3], 1, "Cube", 0, 2000, 0));
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[3], 0, "Cube", 1000, 2000, 0));
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[3], 1, "None", 1000, 2000, 0));
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[3], 1, "../Series/Cube", 1000, 2000, 0));
    EXPECT_FALSE(Apply3DTransitionSeries(clips[0], clips[0], 1, "Cube", 1000, 2000, 0));
    // Without an end the series question decides; Cancel applies nothing.
    win32::SetAnswerHook([](const win32::Question&) { return IDCANCEL; });
    EXPECT_FALSE(Apply3DTransitionSeries(clips[1], nullptr, 1, "Cube", 1000, 2000, 1));
    win32::SetAnswerHook({});
}

TEST(CutsToBeatsChoice, BarsWinThenTheNearerMarkerThenTheEarlierOne) {
    const std::vector<BeatMarker> markers{{0x01, 100}, {0x01, 190}, {0x01, 210}, {0x20, 300}, {0x01, 400}};
    const struct {
        int32_t lower, upper, mid, chosen;
    } rows[] = {
        {0, 1000, 200, 3},  // the bar, though farther
        {0, 250, 200, 1},   // 190 and 210 are as near: the earlier stays
        {0, 250, 205, 2},   // 210 is nearer
        {150, 180, 170, -1}, // nothing in reach
        {400, 400, 0, 4},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ChooseBeatMarker(markers, r.lower, r.upper, r.mid), r.chosen) << r.lower << "-" << r.upper;
}

TEST_F(TransitionsTest, CutsMoveOntoTheirMarkersAndTheLastClipKeepsItsEnd) {
    ProjektInfo* a = NewArrangement(2);
    auto clips = Row(a, {2, 2, 2, 2});
    // The audio with its markers on the second track, beats every half second, a bar every two.
    ProjektInfo* source = NewArrangement();
    PlayListEntry* music = Clip(a, 1, 0, 8 * kRate, &audio);
    music->ple_PI = source;
    for (int i = 0; i < 16; ++i) {
        DspMarkerEntry* m = CreateDspMarkerEntry(__FILE__, __LINE__);
        ASSERT_NE(m, nullptr);
        m->dme_Status = i % 4 == 0 ? 0x21u : 0x01u;
        m->dme_Position = static_cast<uint32_t>(i * kRate / 2 + 1000); // a little after each cut
        ListAddTail(&source->pi_DspMarkerList.list, &m->dme_Node, &source->pi_DspMarkerList.count, 0);
    }
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    EXPECT_EQ(AdaptCutsToBeats(a), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(clips[static_cast<size_t>(i)]->ple_EndZeit, (i + 1) * 2 * kRate + 1000) << i;
    EXPECT_EQ(clips[1]->ple_StartZeit, clips[0]->ple_EndZeit);
    EXPECT_EQ(clips[3]->ple_EndZeit, 8 * kRate) << "the clip under the last marker ends where it did";
    // Once on the markers, nothing more moves.
    EXPECT_EQ(AdaptCutsToBeats(a), 3983);
    music->ple_PI = nullptr;
    music->ple_Sample = nullptr;
    win32::SetAnswerHook({});
}

// A cut moved onto its marker takes the clips after it along: the pictures stay joined, a cut
// that stood on a beat comes back onto it, and the picture under the last beat keeps its end.
// (A move of the next clip alone left 10 s at 9.3 s and a hole at 20 s.)
TEST_F(TransitionsTest, CutsGoOntoBeatsAndTheCutsOnBeatsStayThere) {
    // Beats every half second from 0, a bar on every fourth (the composer's music).
    const auto beats = [](double until, bool bars) {
        std::vector<BeatMarker> out;
        for (int i = 0; i * 0.5 <= until + 1e-9; ++i)
            out.push_back({bars && i % 4 == 0 ? 0x21u : 0x01u, i * kRate / 2});
        return out;
    };
    const struct {
        const char* name;
        std::vector<double> lengths;
        std::vector<BeatMarker> markers;
        std::vector<double> cuts; // the clips' starts after the first, in seconds
        int32_t message;
    } rows[] = {
        {"a cut between beats goes to the bar, the cuts on bars stay",
         {3.3, 6.7, 10, 10},
         beats(29.5, true),
         {4.0, 10, 20},
         0},
        {"all cuts on bars", {2, 2, 2, 2}, beats(29.5, true), {2, 4, 6}, 3983},
        {"beats only: the nearer one", {1.2, 1.2, 1.2}, beats(3.5, false), {1.0, 2.5}, 0},
        {"the cut after the last beat's picture stays", {2, 2, 2}, beats(3.0, false), {2, 4}, 3983},
    };
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    for (const auto& r : rows) {
        ProjektInfo* a = NewArrangement();
        std::vector<PlayListEntry*> clips;
        int32_t at = 0;
        for (double s : r.lengths) {
            const int32_t len = static_cast<int32_t>(std::lround(s * kRate));
            clips.push_back(Clip(a, 0, at, at + len));
            at += len;
        }
        EXPECT_EQ(AdaptCutsToBeatsWith(a, r.markers), r.message) << r.name;
        ASSERT_EQ(clips.size(), r.cuts.size() + 1) << r.name;
        for (size_t i = 0; i < r.cuts.size(); ++i) {
            EXPECT_EQ(clips[i + 1]->ple_StartZeit, std::lround(r.cuts[i] * kRate)) << r.name << ", cut " << i;
            EXPECT_EQ(clips[i]->ple_EndZeit, clips[i + 1]->ple_StartZeit)
                << r.name << ": no gap, no overlap " << i;
        }
        EXPECT_EQ(clips.back()->ple_EndZeit, at) << r.name << ": the movie keeps its length";
    }
    win32::SetAnswerHook({});
}

TEST_F(TransitionsTest, CutsToBeatsWithoutCutsOrMarkersSaySo) {
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    ProjektInfo* a = NewArrangement();
    Row(a, {2, 2});
    EXPECT_EQ(AdaptCutsToBeats(a), 3968) << "no markers";
    ProjektInfo* lone = NewArrangement();
    Row(lone, {2});
    EXPECT_EQ(AdaptCutsToBeatsWith(lone, {{0x01, 100}}), 5124) << "no cut";
    EXPECT_EQ(AdaptCutsToBeatsWith(a, {{0x01, 100 * kRate}}), 3973) << "no marker in reach";
    win32::SetAnswerHook({});
}

} // namespace
