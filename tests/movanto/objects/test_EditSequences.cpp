// Random sequences of editing operations on an arrangement of a sox-made source: after every
// step the tracks stay sorted and every object keeps a length; pasted groups never join groups
// that were there before; undo then redo and a save then a load give the same arrangement.
#include "ObjectsFixture.h"

#include "model/UndoHistory.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectVolume.h"
#include "objects/RangeOperations.h"
#include "objects/TrackEditing.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

#include <random>
#include <set>

namespace {

using objectstest::ObjectsTest;

// Runs chains of randomly chosen editing operations and checks the arrangement after each one. A
// seeded generator picks the operation, a position, a range and at times one more object to
// select; the operation then works on what earlier steps left behind, so rules that break only
// after several edits are tested too. Groups is taken before each operation for the paste check,
// and Invariants looks at the tracks after it. At the end of each seed the arrangement is saved,
// loaded and compared by its dump.
class SequenceTest : public ObjectsTest {
protected:
    // Gives the first broken rule as text and an empty string when all hold, so the assertion's
    // message says what went wrong.
    std::string Invariants(ProjektInfo* a) {
        int index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
            // Starts anew for each track at the lowest possible value, so the first object passes.
            // Equal starts are in order: 0, 0, 50 is accepted, 0, 50, 20 is not.
            int32_t last = INT32_MIN;
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (o->ple_StartZeit < last)
                    return "track " + std::to_string(index) + " out of order";
                // Equal start and end count as broken too, so a zero-length piece left by a split
                // or a range delete is caught.
                if (o->ple_EndZeit <= o->ple_StartZeit)
                    return "an object without length on track " + std::to_string(index);
                if (o->ple_Flags & OBJ_FLAG_JUST_PASTED)
                    return "an object still marked as pasted";
                last = o->ple_StartZeit;
            }
        }
        return "";
    }
    // Group 0 stands for no group and is left out.
    static std::set<int32_t> Groups(ProjektInfo* a) {
        std::set<int32_t> g;
        objects_each(a, [&](PlayListEntry* o) {
            if (o->ple_Group)
                g.insert(o->ple_Group);
        });
        return g;
    }
    // Asks for the next object after f has run, so f must not remove the object it is given.
    template <typename F> static void objects_each(ProjektInfo* a, F f) {
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                f(o);
    }
    static PlayListEntry* Pick(ProjektInfo* a, std::mt19937& rng) {
        std::vector<PlayListEntry*> all;
        objects_each(a, [&](PlayListEntry* o) { all.push_back(o); });
        // Deletes can empty the arrangement; size() - 1 would then wrap round to the largest
        // size_t and the index would point outside the vector.
        if (all.empty())
            return nullptr;
        return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
    }
};

TEST_F(SequenceTest, RandomEditsKeepTheArrangementSound) {
    const std::string src = Sox("src.wav", "-r 48000 -b 16 -c 2", "synth 4 sine 440 gain -12");
    objectstest::ShownMessagesProbe quiet;
    quiet.answer = IDOK;
    for (unsigned seed : {1u, 7u, 2024u}) {
        ProjektInfo* a = NewArrangement(3, 480000);
        ProjektInfo* w = LoadWave(src);
        ASSERT_TRUE(a && w);
        // Gives tracks 0, 1, 2 and 0 again, with starts of 20000, 170000, 320000 and 470000.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Place(a, w, i % 3, 20000 + i * 150000));
        PushUndoProjekt(a);
        // A fixed seed repeats the same draws with the same standard library, so the seed and step
        // in a failure message are enough to find the case again.
        std::mt19937 rng(seed);
        for (int step = 0; step < 80; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 11)(rng);
            // max keeps the upper bound at 1 or more if the arrangement has shrunk to nothing; the
            // min calls below then bring the range back to pi_Size.
            const int32_t x = std::uniform_int_distribution<int32_t>(0, std::max(a->pi_Size, 1))(rng);
            // Pick runs on every step, but its object joins the selection only for even
            // operations; odd ones work on what is selected already.
            if (PlayListEntry* o = Pick(a, rng); o && op % 2 == 0)
                o->ple_Flags |= PLE_SELECTED;
            a->RangeInfo.ri_Left = std::min(x, a->pi_Size);
            a->RangeInfo.ri_Right = std::min(x + 30000, a->pi_Size);
            SetSelectedTracks(a, 0, std::uniform_int_distribution<int>(0, 2)(rng));
            const std::set<int32_t> before = Groups(a);
            switch (op) {
            case 0:
                SplitObjectsAtPosition(a, x, 1);
                break;
            case 1:
                DuplicateSelectedObjects(a);
                break;
            case 2:
                BuildGroup(a);
                break;
            case 3:
                if (CopySelectedToClipboard(a) && PasteClipboardArrangement(a, 1)) {
                    // Groups pasted in are new numbers, or none.
                    objects_each(a, [&](PlayListEntry* o) {
                        // The objects selected after the paste are taken as the pasted ones. A
                        // group number that before already holds would tie them to older objects.
                        if (modelwalk::IsSelected(o) && o->ple_Group)
                            EXPECT_EQ(before.count(o->ple_Group), 0u) << "seed " << seed << " step " << step;
                    });
                }
                break;
            case 4:
                DeleteObjectsByMode(a, 1);
                break;
            case 5:
                DeleteRangeOf(a, a->RangeInfo.ri_Left, a->RangeInfo.ri_Right, 0);
                break;
            case 6:
                if (CopyRangeOf(a, a->RangeInfo.ri_Left, a->RangeInfo.ri_Right))
                    PasteRangeAt(a, x / 2, 1 + static_cast<int>(rng() % 2), 1);
                break;
            case 7:
                InsertTracksByFlags(a, INSERT_TRACKS_COPY_OBJECTS | INSERT_TRACKS_UNDO, 1);
                break;
            case 8:
                // Operation 7 adds tracks again and again; this one takes tracks away only while
                // there are more than the three the arrangement began with.
                if (a->pi_SampleInfoList.count > 3)
                    DeleteTracksOrObjects(a, true, false, true);
                break;
            case 9:
                SetVolumeDbOfSelected(a, -6.0);
                break;
            case 10:
                // Reaches up to the largest int32_t, so the selection that the even operations
                // build up is dropped from time to time.
                DeselectObjectsOfRange(a, 0, 0x7fffffff);
                break;
            default: {
                // Undo then redo gives the state back.
                const std::string now = Dump(a);
                // Runs when the history stands at index 0 and holds at least two states; at index
                // 1 the check is skipped. The push makes the present state a step of its own,
                // which redo can then return to.
                if (a->pi_UndoIndex + 1 < a->pi_UndoPIList.count && a->pi_UndoIndex == 0) {
                    PushUndoProjekt(a);
                    UndoProjekt(a);
                    RedoProjekt(a);
                    EXPECT_EQ(Dump(a), now) << "seed " << seed << " step " << step;
                }
                break;
            }
            }
            const std::string broken = Invariants(a);
            ASSERT_EQ(broken, "") << "seed " << seed << " step " << step << " operation " << op;
        }
        // The sequence did edit: objects were split, copied and pasted.
        int count = 0;
        objects_each(a, [&](PlayListEntry*) { ++count; });
        EXPECT_GT(count, 4) << "seed " << seed;
        std::printf("seed %u: %d objects on %d tracks, %d frames\n", seed, count, a->pi_SampleInfoList.count,
                    a->pi_Size);
        // Saved and read back: the same arrangement.
        const std::string file = dir.file("seq" + std::to_string(seed) + ".ovq");
        ASSERT_EQ(SaveProjektFile(a, file.c_str(), 1, 0), 1);
        // Dumped after the save, so anything that saving itself may set in the arrangement is part
        // of the text the loaded one is compared with.
        const std::string saved = Dump(a);
        ProjektInfo* again =
            LoadProjektFileByType(file.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
        ASSERT_TRUE(again);
        EXPECT_EQ(Dump(again), saved) << "seed " << seed;
        DeleteProjekt(again);
        DeleteProjekt(a);
    }
}

} // namespace
