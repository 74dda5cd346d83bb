// The arrangement commands on curves of selected objects, and curves read while they change.
#include "ArrangementFixture.h"

#include "model/EffectParams.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/UndoHistory.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class RubberCurveArrangementTest : public arrangementtest::ArrangementTest {
protected:
    void TearDown() override {
        // The stand-in samples are not the project's: the objects let go of them first.
        for (PlayListEntry* o : placed)
            o->ple_Sample = nullptr;
        ArrangementTest::TearDown();
    }
    PlayListEntry* Place(ProjektInfo* p, int track, int32_t start, SampleInfo* sample, bool selected) {
        PlayListEntry* o = AddObject(p, track, start, start + 1000);
        o->ple_StartSample = 0;
        o->ple_EndSample = 1000;
        o->ple_Sample = sample;
        o->ple_Flags = selected ? PLE_SELECTED : 0;
        placed.push_back(o);
        return o;
    }
    // A selected object of a million samples of memory audio on a new arrangement's one track.
    PlayListEntry* LongObject() {
        audio.si_Flags = SI_MEMORY;
        ProjektInfo* p = NewArrangement(1);
        if (!p)
            return nullptr;
        PlayListEntry* o = Place(p, 0, 0, &audio, true);
        o->ple_EndSample = 1 << 20;
        o->ple_EndZeit = 1 << 20;
        return o;
    }
    SampleInfo audio{}, picture{};
    std::vector<PlayListEntry*> placed;
};

} // namespace

TEST_F(RubberCurveArrangementTest, VolumeCurvesOfSelectedAudioObjectsAreSwitchedOnWithAnUndoStep) {
    audio.si_Flags = SI_MEMORY;
    picture.si_Flags = SI_PICTURE;
    ProjektInfo* p = NewArrangement(2);
    ASSERT_NE(p, nullptr);
    PlayListEntry* chosen = Place(p, 0, 0, &audio, true);
    PlayListEntry* other = Place(p, 0, 2000, &audio, false);
    PlayListEntry* still = Place(p, 1, 0, &picture, true);
    const int32_t undo = GetUndoCount(p);
    SwitchOnCurveOfSelectedAudioObjects(p, RFX_VOLUME);
    EXPECT_EQ(IsRubberCurveActive(chosen, RFX_VOLUME, 0), 1);
    EXPECT_EQ(IsRubberCurveActive(other, RFX_VOLUME, 0), 0);
    EXPECT_EQ(IsRubberCurveActive(still, RFX_VOLUME, 0), 0);
    EXPECT_TRUE(chosen->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(GetUndoCount(p), undo + 1);
    EXPECT_EQ(GetProjektChangeCount(p), 1);

    // Without a selected audio object nothing is recorded.
    chosen->ple_Flags = 0;
    SwitchOnCurveOfSelectedAudioObjects(p, RFX_PANORAMA);
    EXPECT_EQ(GetUndoCount(p), undo + 1);
}

TEST_F(RubberCurveArrangementTest, SelectedPointsOfEditCurvesAreDeleted) {
    audio.si_Flags = SI_MEMORY;
    ProjektInfo* p = NewArrangement(1);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = Place(p, 0, 0, &audio, true);
    for (int32_t t : {100, 300, 500})
        ASSERT_TRUE(SetRubberPoint(o, RFX_PANORAMA, t, t));
    RubberCurve* c = SetCurveFlags(o, RFX_PANORAMA, RC_SHOWN | RC_EDITED);
    EXPECT_EQ(FindEditCurve(o), c);
    SelectPoint(FindPointAt(o, c, 300, 0), 1);
    EXPECT_TRUE(DeleteSelectedPointsOfSelectedObjects(p));
    EXPECT_EQ(c->rc_Points.count, 2);
    EXPECT_EQ(FindPointAt(o, c, 300, 0), nullptr);
    EXPECT_FALSE(DeleteSelectedPointsOfSelectedObjects(p));
    // A curve that is off is no edit curve.
    SetRubberCurvePassive(o, RFX_PANORAMA);
    EXPECT_EQ(FindEditCurve(o), nullptr);
}

// The same for a curve of one and then two points (walked) and then three (looked up in its
// index) while the writing thread moves its points, writes keys on them (walking the short curve
// itself) and links the next one.
TEST_F(RubberCurveArrangementTest, ReadersOfAShortCurveSeeOldOrNewValuesWhileItChanges) {
    PlayListEntry* o = LongObject();
    ASSERT_NE(o, nullptr);
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 1);
    std::vector<RubberPoint*> points{AppendRubberPoint(c, 100, 100, 0, -1.0)};
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        for (int32_t i = 0; !done.load(); i = (i + 37) % 2000) {
            const int32_t v = GetCurveValueAt(o, c, i, 1.0);
            if (v < 100 || v > 200)
                bad.fetch_add(1);
            if (!NearestPoint(c, i))
                bad.fetch_add(1);
        }
    });
    for (int round = 0; round < 30000; ++round) {
        if (round == 10000 || round == 20000)
            points.push_back(AppendRubberPoint(c, 1000 * int32_t(points.size()) + 100, 200, 0, -1.0));
        RubberPoint* q = points[size_t(round) % points.size()];
        const int32_t value = round % 3 ? 100 : 200;
        if (round % 5 == 0) {
            const int32_t t = GetPointTimelinePos(q, o);
            if (!RubberPointHolds(o, RFX_PANORAMA, t, value)) {
                EXPECT_TRUE(SetRubberPoint(o, RFX_PANORAMA, t, value));
            }
            continue;
        }
        MovePointClamped(o, c, q, LoadPointPosition(q) + (round % 2 ? 7 : -7), value);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(RubberCurveArrangementTest, ReadersSeeOldOrNewValuesWhileTheCurveChanges) {
    PlayListEntry* o = LongObject();
    ASSERT_NE(o, nullptr);
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 1);
    for (int32_t x = 0; x < 2000; x += 10)
        AppendRubberPoint(c, x, 100, 0, -1.0);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        for (int32_t i = 0; !done.load(); i = (i + 37) % 100000) {
            const int32_t a = GetPointValueAtOrAfter(o, RFX_PANORAMA, i);
            const int32_t b = GetCurveValueAt(o, c, i, 1.0);
            // Every point holds 100 or 200; interpolation stays between them.
            if (a != 100 && a != 200)
                bad.fetch_add(1);
            if (b < 100 || b > 200)
                bad.fetch_add(1);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        RubberPoint* q = NearestPoint(c, (round * 10) % 2000);
        MovePointClamped(o, c, q, LoadPointPosition(q), round % 2 ? 100 : 200);
        AppendRubberPoint(c, 2000 + round * 10, 200, 0, -1.0);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}
