// The composer engine over fake bridges with a seeded generator: the preparation (segments,
// tracks, the analysis into patterns, its refusals and questions), the pattern arranger's free
// and sequence modes, the variant chooser, the carry between segments, the placement that
// makes the pieces join, and the progress reports.
#include "FakeBridge.h"

#include "ShownMessages.h"
#include "wizards/composer/PatternArranger.h"
#include "wizards/composer/TrackChooser.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

using composertest::EngineTest;

// One emotion "Calme" of four 8-beat patterns (groups 1-4) on a piano and a drum track, then an
// emotion "Vif" with the sequence AB: A patterns of 8 and 16 beats, a B pattern of 8 beats.
class ComposerEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        style.tracks = {"SO_Piano", "D_Drums", "Voix", "SO_Piano"};
        style.Marker("e{Calme,4,4000}", 0);
        style.Marker("b1", Beats(8));
        style.Marker("b2", Beats(16));
        style.Marker("b3", Beats(24));
        style.Marker("e{Calme}", Beats(32));
        style.Marker("e{Vif,AB,4,4000} A", Beats(40));
        style.Marker("B", Beats(48));
        style.Marker("A", Beats(56));
        style.Marker("e{Vif}", Beats(72));
        for (int g = 1; g <= 4; ++g) {
            style.objects.push_back({g, Beats(8 * (g - 1)), Beats(8 * g), 0});
            style.objects.push_back({g, Beats(8 * (g - 1)), Beats(8 * g), 1});
        }
        style.objects.push_back({5, Beats(40), Beats(48), 0});
        style.objects.push_back({6, Beats(48), Beats(56), 0});
        style.objects.push_back({7, Beats(56), Beats(72), 0});
        Select("Ambiances", 120, {"Calme", "Vif"});
    }
    SECAEmotion* Emotion(int i) {
        return engine->Style().emotions.GetAt(engine->Style().emotions.FindIndex(i));
    }
    // Arranges one whole-range segment of the emotion for length beats; the groups chosen.
    std::vector<int> Arranged(int emotion, int length, bool first = false, bool last = false) {
        SECAMarkedEmotion segment;
        segment.begin.emotion = Emotion(emotion);
        segment.begin.isFirst = first;
        segment.end.isLast = last;
        EXPECT_TRUE(GetPatternArranger()->Arrange(&segment, length));
        std::vector<int> groups;
        for (POSITION pos = GetPatternArranger()->Result().GetHeadPosition(); pos;)
            groups.push_back(GetPatternArranger()->Result().GetNext(pos)->group);
        return groups;
    }
    float Total() {
        float sum = 0;
        for (POSITION pos = GetPatternArranger()->Result().GetHeadPosition(); pos;)
            sum += GetPatternArranger()->Result().GetNext(pos)->beats;
        return sum;
    }
};

TEST_F(ComposerEngineTest, PrepareAnalysesTheEmotionsOfTheSegments) {
    user.markers = {{0, 0}, {Beats(40), 1}, {Beats(60), 0}, {Beats(80), -1}};
    ASSERT_TRUE(engine->Prepare());
    EXPECT_EQ(engine->Segments().GetCount(), 3); // the fourth marker only closes the third segment
    EXPECT_EQ(engine->Style().sampleRate, 48000);
    // Tracks with a prefix only; one instrument for both piano tracks.
    EXPECT_EQ(engine->Style().tracks.GetCount(), 3);
    EXPECT_EQ(engine->Style().instruments.GetCount(), 1);
    SECAEmotion* calme = Emotion(0);
    ASSERT_EQ(calme->patterns.GetCount(), 4);
    std::vector<int> groups;
    for (POSITION pos = calme->patterns.GetHeadPosition(); pos;) {
        SECAPattern* p = calme->patterns.GetNext(pos);
        groups.push_back(p->group);
        EXPECT_FLOAT_EQ(p->beats, 8.0f);
        EXPECT_EQ(p->loops.GetCount(), 2);
    }
    EXPECT_EQ(groups, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(calme->endMarker.position, Beats(32));
    EXPECT_EQ(calme->minBeats, 4);
    SECAEmotion* vif = Emotion(1);
    EXPECT_STREQ(vif->sequence, "AB");
    std::string letters;
    for (POSITION pos = vif->patterns.GetHeadPosition(); pos;)
        letters += vif->patterns.GetNext(pos)->classLetter;
    EXPECT_EQ(letters, "ABA");
    // A second run keeps the analysis and loads nothing again.
    ASSERT_TRUE(engine->Prepare());
    EXPECT_EQ(style.loadCount, 1);
    EXPECT_EQ(calme->patterns.GetCount(), 4);
}

TEST_F(ComposerEngineTest, PrepareRefusals) {
    testsupport::ShownMessages shown;
    user.markers = {{0, 0}};
    EXPECT_FALSE(engine->Prepare());
    EXPECT_TRUE(shown.Contains("Aucun marqueur d'ambiance défini."));

    style.loads = false;
    user.markers = {{0, 0}, {Beats(40), -1}};
    shown.texts.clear();
    EXPECT_FALSE(engine->Prepare());
    EXPECT_TRUE(shown.texts.empty());
    style.loads = true;

    // Twelve minutes for a recommended maximum of ten: asked; "Non" refuses the run, and the
    // next run loads the style again without listing its tracks twice.
    style.markers[0] = {};
    CopyField(style.markers[0].name, "e{Calme,4,1200}");
    user.markers = {{0, 0}, {Beats(1440), -1}};
    shown.answer = 2;
    EXPECT_FALSE(engine->Prepare());
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("l'ambiance Calme via 12.0 minutes"), std::string::npos) << shown.texts[0];
    EXPECT_NE(shown.texts[0].find("entre 2 secondes et 10.0 minutes"), std::string::npos) << shown.texts[0];
    EXPECT_TRUE(engine->StyleChanged());
    shown.answer = 1;
    EXPECT_TRUE(engine->Prepare());
    EXPECT_EQ(style.loadCount, 4);
    EXPECT_EQ(engine->Style().tracks.GetCount(), 3);

    // Without a style given to the bridge.
    user.style = nullptr;
    shown.texts.clear();
    EXPECT_FALSE(engine->Prepare());
    EXPECT_TRUE(shown.Contains("Ne sélectionnez qu'un style"));
}

TEST_F(ComposerEngineTest, FreeModeRepeatsDropsAndFrames) {
    user.markers = {{0, 0}, {Beats(40), -1}};
    ASSERT_TRUE(engine->Prepare());
    // As long as the material: every pattern once, in order.
    EXPECT_EQ(Arranged(0, 32), (std::vector<int>{1, 2, 3, 4}));
    // Half as long: every second pattern is dropped.
    EXPECT_EQ(Arranged(0, 16), (std::vector<int>{1, 3}));
    // Twice as long: eight patterns filling the length, every one of the four played.
    std::vector<int> twice = Arranged(0, 64);
    EXPECT_EQ(twice.size(), 8u);
    EXPECT_FLOAT_EQ(Total(), 64.0f);
    for (int g = 1; g <= 4; ++g)
        EXPECT_NE(std::find(twice.begin(), twice.end(), g), twice.end()) << g;
}

TEST_F(ComposerEngineTest, FreeModeIntroOutroAndNoMiddlePatterns) {
    style.markers[1] = {};
    CopyField(style.markers[1].name, "e{x} intro"); // not a boundary: ends the emotion
    CopyField(style.markers[0].name, "e{Calme,4,4000} intro");
    style.markers[1].position = Beats(8);
    user.markers = {{0, 0}, {Beats(40), -1}};
    ASSERT_TRUE(engine->Prepare());
    SECAEmotion* calme = Emotion(0);
    ASSERT_EQ(calme->patterns.GetCount(), 1); // the intro only
    SECAMarkedEmotion segment;
    segment.begin.emotion = calme;
    segment.begin.isFirst = true;
    EXPECT_FALSE(GetPatternArranger()->Arrange(&segment, 32)); // no middle pattern: no music
}

TEST_F(ComposerEngineTest, SequenceModeFillsWholePasses) {
    user.markers = {{0, 1}, {Beats(60), -1}};
    ASSERT_TRUE(engine->Prepare());
    std::vector<int> groups = Arranged(1, 48);
    EXPECT_FLOAT_EQ(Total(), 48.0f);
    ASSERT_EQ(groups.size() % 2, 0u);
    for (size_t i = 0; i < groups.size(); i += 2) {
        EXPECT_NE(groups[i], 6) << i;     // A positions
        EXPECT_EQ(groups[i + 1], 6) << i; // B position
    }
    // A letter that no pattern carries: no music.
    CopyField(Emotion(1)->sequence, "AC");
    SECAMarkedEmotion segment;
    segment.begin.emotion = Emotion(1);
    EXPECT_FALSE(GetPatternArranger()->Arrange(&segment, 48));
    EXPECT_TRUE(GetPatternArranger()->Result().IsEmpty());
}

TEST_F(ComposerEngineTest, VariantsRotateBetweenTheTracksOfOneInstrument) {
    style.objects.clear();
    for (int g = 1; g <= 4; ++g) {
        style.objects.push_back({g, Beats(8 * (g - 1)), Beats(8 * g), 0});
        style.objects.push_back({g, Beats(8 * (g - 1)) + 4410, Beats(8 * g) + 4410, 3});
    }
    user.markers = {{0, 0}, {Beats(40), -1}};
    ASSERT_TRUE(engine->Prepare());
    std::set<int> heard;
    for (int run = 0; run < 12; ++run) {
        style.rendered.clear();
        SECARenderRecord record;
        Arranged(0, 32);
        ASSERT_TRUE(GetPatternArranger()->Render(&record));
        ASSERT_EQ(style.rendered.size(), 4u);
        for (const auto& [group, tracks] : style.rendered) {
            ASSERT_EQ(tracks.size(), 1u) << group; // one variant of the piano heard
            heard.insert(tracks[0]);
        }
    }
    EXPECT_EQ(heard, (std::set<int>{0, 3})); // both variants come to play
    EXPECT_GE(GetTrackChooser()->Variants().Size(), 1);
}

TEST_F(ComposerEngineTest, CarryOffsets) {
    style.markers = {};
    style.Marker("e{Calme,4,4000}", 0);
    style.Marker("e{Calme}", 40000);
    style.objects = {{1, 0, 40000, 0}};
    user.markers = {{0, 0}, {Beats(40), -1}};
    ASSERT_TRUE(engine->Prepare());
    struct Case {
        int carry, want;
    } cases[] = {{3000, 7000}, {15000, 25000}, {50000, 30000}, {0, 0}, {-2000, 12000}, {10000, 30000}};
    for (const Case& c : cases)
        EXPECT_EQ(engine->CarryOffset(c.carry, Emotion(0)), c.want) << c.carry;
    // An emotion without patterns asks for nothing more.
    EXPECT_EQ(engine->CarryOffset(5000, Emotion(1)), 0);
}

TEST_F(ComposerEngineTest, ComposedPiecesJoinAndReportProgress) {
    static std::vector<std::array<int, 4>> reports;
    reports.clear();
    SetComposerProgressSink([](int a, int b, int c, int d) {
        reports.push_back({a, b, c, d});
        return 0;
    });
    user.markers = {{0, 0}, {Beats(20), 0}, {Beats(44), -1}};
    ASSERT_TRUE(engine->Compose());
    SetComposerProgressSink(nullptr);
    ASSERT_EQ(user.placed.size(), 2u);
    const composertest::Placed& a = user.placed[0];
    const composertest::Placed& b = user.placed[1];
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(b.start, a.end);                    // no gap, no overlap without a cut tail
    EXPECT_EQ(b.sourceStart % (Beats(8) / 4), 0); // the front cut in quarter patterns
    EXPECT_GE(b.end, Beats(44));
    EXPECT_LE(b.end - Beats(44), Beats(8) / 4);
    EXPECT_EQ(user.finished, 1);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), (std::array<int, 4>{-3, -3, -3, -3}));
    EXPECT_EQ(reports[1], (std::array<int, 4>{-1, 2, -1, -1}));
    EXPECT_EQ(reports[2], (std::array<int, 4>{0, 2, -1, -1}));
    EXPECT_EQ(reports[3], (std::array<int, 4>{-1, -1, 0, 3}));
    EXPECT_EQ(reports.back(), (std::array<int, 4>{-2, -2, -2, -2}));

    // A failed emotion render leaves the segment without music and places nothing for it.
    user.placed.clear();
    style.emotionRenders = false;
    ASSERT_TRUE(engine->Compose());
    EXPECT_TRUE(user.placed.empty());
    for (POSITION pos = engine->Segments().GetHeadPosition(); pos;)
        EXPECT_EQ(engine->Segments().GetNext(pos)->result, nullptr);
}

TEST(ComposerProgress, Levels) {
    struct Case {
        int a, b, c, d;
        double want;
    } run[] = {
        {-3, -3, -3, -3, 10}, {-1, 2, -1, -1, 10}, {0, 2, -1, -1, 10},   {-1, -1, 0, 4, 10},
        {-1, -1, 2, 4, 32.5}, {1, 2, -1, -1, 10},  {-1, -1, 1, 2, 77.5}, {-2, -2, -2, -2, 0},
    };
    CComposerProgress progress;
    for (const Case& c : run)
        EXPECT_DOUBLE_EQ(progress.Update(c.a, c.b, c.c, c.d), c.want)
            << c.a << "," << c.b << "," << c.c << "," << c.d;
}

} // namespace
