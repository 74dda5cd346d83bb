/*
 * Tests copying a set of video effects from one object to others: through the clipboard, by
 * spreading the current object's set, and by dropping an effect file. The fixture replaces the set
 * services with fakes that tag a set with the number of the object it was read from, so Added
 * shows which object received whose set. Every set passes through make, copy, add and destroy, and
 * LiveSets has to be back at 0 after each test. A file service that records its targets and a hook
 * that answers questions keep the file tests free of real effects and dialogs.
 */
#include "model/VideoEffectClipboard.h"

#include "ArrangementFixture.h"

#include "model/ModelFileServices.h"
#include "model/ObjectList.h"
#include "model/RequesterServices.h"
#include "model/Tracks.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stand-in set: the tag it was read from, and the objects given a copy.
struct FakeSet {
    int tag;
};
// Raised when a set is read or copied and lowered when one is destroyed, so what remains is the
// number of sets still owned by someone.
int LiveSets = 0;
std::map<const PlayListEntry*, std::vector<int>> Added;
std::vector<PlayListEntry*> PresetTargets;

// The pointer is only passed around and handed back to the services below. It must be cast back
// before use, as no real CVideoEffects lies behind it.
CVideoEffects* AsSet(FakeSet* s) {
    return reinterpret_cast<CVideoEffects*>(s);
}
const FakeSet* AsFake(const CVideoEffects* s) {
    return reinterpret_cast<const FakeSet*>(s);
}

// In order: read a set from an object, copy a set, add a set to an object, destroy a set. Adding
// records only the tag and leaves ownership with the caller.
const VideoEffectSetServices kFakeServices{
    [](const PlayListEntry* o) -> CVideoEffects* {
        ++LiveSets;
        return AsSet(new FakeSet{o->ple_Number});
    },
    [](const CVideoEffects* s) -> CVideoEffects* {
        ++LiveSets;
        return AsSet(new FakeSet{AsFake(s)->tag});
    },
    [](const CVideoEffects* s, PlayListEntry* o) { Added[o].push_back(AsFake(s)->tag); },
    [](CVideoEffects* s) {
        --LiveSets;
        delete reinterpret_cast<FakeSet*>(s);
    }};

class VideoEffectClipboardTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        LiveSets = 0;
        Added.clear();
        PresetTargets.clear();
        SetVideoEffectSetServices(&kFakeServices);
        // The order gives the kind numbers used by Object(): index 0 is video and index 3,
        // SI_MEMORY, is audio.
        for (uint32_t kind : {SI_VIDEO, SI_PICTURE, SI_TITLE, SI_MEMORY}) {
            media.push_back(std::make_unique<SampleInfo>());
            media.back()->si_Flags = kind;
        }
        a = NewArrangement(3);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        // Keep the services in force so that TearDown can put them back; only the loader for
        // object effects is replaced.
        kept = ModelFileServices();
        TModelFileServices services = kept;
        services.loadObjectEffectsFromFile = [](PlayListEntry* o, HMMIO) {
            PresetTargets.push_back(o);
            return 1;
        };
        SetModelFileServices(&services);
        // The hook captures this, so TearDown has to remove it before the fixture is destroyed.
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        SetModelFileServices(&kept);
        // Empty the clipboard while the fake services are still installed: its set has to be
        // destroyed by them, and the count is checked right after.
        FreeVideoEffectClipboard();
        EXPECT_EQ(LiveSets, 0) << "every set made is destroyed";
        SetVideoEffectSetServices(nullptr);
        ArrangementTest::TearDown();
    }
    // An object of the media kind (0 video, 1 picture, 2 title, 3 audio), numbered for the sets.
    PlayListEntry* Object(int track, int32_t start, int32_t end, int kind, bool selected = false) {
        PlayListEntry* o = AddObject(a, track, start, end);
        o->ple_Sample = LockSample(media[kind].get());
        // Numbers start at 1 and differ for each object, so a tag identifies its source.
        o->ple_Number = ++number;
        if (selected)
            o->ple_Flags |= PLE_SELECTED;
        return o;
    }

    std::vector<std::unique_ptr<SampleInfo>> media;
    ProjektInfo* a = nullptr;
    int number = 0;
    TModelFileServices kept{};
    std::vector<win32::Question> questions;
    int answer = 1; // the first button: every selected object
};

TEST_F(VideoEffectClipboardTest, OnlyVideosAndPicturesCopyAndTakeThePastedSet) {
    PlayListEntry* video = Object(0, 0, 1000, 0, true);
    PlayListEntry* picture = Object(0, 2000, 3000, 1, true);
    PlayListEntry* title = Object(1, 0, 1000, 2, true);
    PlayListEntry* sound = Object(2, 0, 1000, 3, true);
    PlayListEntry* unselected = Object(1, 2000, 3000, 0);

    // Has to run before the first successful copy, while the clipboard is still empty.
    EXPECT_EQ(PasteVideoEffects(a), 0) << "an empty clipboard pastes nothing";
    EXPECT_FALSE(CopyVideoEffects(sound));
    EXPECT_FALSE(CopyVideoEffects(title));
    EXPECT_FALSE(HasVideoEffectClipboard());
    ASSERT_TRUE(CopyVideoEffects(video));
    ASSERT_TRUE(CopyVideoEffects(picture)); // the previous set goes
    EXPECT_EQ(LiveSets, 1);
    EXPECT_FALSE(CopyVideoEffects(sound)) << "an audio object leaves the clipboard";
    // Four objects are selected, but the title and the sound are passed over, which leaves the
    // video and the picture.
    EXPECT_EQ(PasteVideoEffects(a), 2);
    EXPECT_EQ(Added[video], std::vector<int>{picture->ple_Number});
    // The source is a target as well when it is selected: the picture receives its own set again.
    EXPECT_EQ(Added[picture], std::vector<int>{picture->ple_Number});
    EXPECT_TRUE(Added[title].empty());
    EXPECT_TRUE(Added[sound].empty());
    EXPECT_TRUE(Added[unselected].empty());
    EXPECT_TRUE(video->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(LiveSets, 1) << "the copies are destroyed, the clipboard keeps its set";
    EXPECT_EQ(PasteVideoEffects(nullptr), 0);
}

TEST_F(VideoEffectClipboardTest, TheCurrentObjectsSetSpreadsWithOneUndoStep) {
    PlayListEntry* first = Object(0, 0, 1000, 1);
    PlayListEntry* current = Object(0, 2000, 3000, 0);
    PlayListEntry* behind = Object(0, 4000, 5000, 2);
    PlayListEntry* sound = Object(0, 6000, 7000, 3);
    PlayListEntry* other = Object(1, 0, 1000, 0);
    EXPECT_EQ(ApplyVideoEffectsToAll(a), -1) << "no current object";
    SetActiveObject(a, current, false);
    const int32_t undo = a->pi_UndoPIList.count;
    // Only what lies behind the current object on its own track counts. The title takes the set,
    // though it could not be pasted to, and the sound does not, so the result is 1.
    EXPECT_EQ(ApplyVideoEffectsToFollowing(a), 1);
    EXPECT_EQ(Added[behind], std::vector<int>{current->ple_Number});
    EXPECT_TRUE(Added[first].empty());
    EXPECT_TRUE(Added[other].empty());
    EXPECT_EQ(a->pi_UndoPIList.count, undo + 1);
    // first, current, behind and other make four; the sound is left out. The title now receives
    // the set a second time.
    EXPECT_EQ(ApplyVideoEffectsToAll(a), 4);
    EXPECT_TRUE(Added[sound].empty());
    EXPECT_EQ(Added[other].size(), 1u);
    // One entry, from this call alone: spreading to the following objects does not add to the
    // current object.
    EXPECT_EQ(Added[current].size(), 1u);
    SetActiveObject(a, sound, false);
    EXPECT_EQ(ApplyVideoEffectsToAll(a), -1) << "an audio object has no video effects";
}

// The spreading is offered exactly where it reaches another object.
TEST_F(VideoEffectClipboardTest, SpreadingIsOfferedWhereItReachesAnotherObject) {
    PlayListEntry* first = Object(0, 0, 1000, 1);
    PlayListEntry* last = Object(0, 2000, 3000, 0);
    PlayListEntry* sound = Object(0, 4000, 5000, 3); // behind it, and takes no video effects
    Object(1, 0, 1000, 0);
    EXPECT_FALSE(CanSpreadVideoEffects(a, false)) << "no current object";
    // From first, the object at 2000 can be reached. Behind last there is only the sound, so
    // following is false, while all stays true because of the other objects.
    const struct {
        PlayListEntry* current;
        bool following, all;
    } cases[] = {{first, true, true}, {last, false, true}};
    for (const auto& c : cases) {
        SetActiveObject(a, c.current, false);
        EXPECT_EQ(CanSpreadVideoEffects(a, true), c.following) << c.current->ple_StartZeit;
        EXPECT_EQ(CanSpreadVideoEffects(a, false), c.all) << c.current->ple_StartZeit;
        // The offer must agree with what applying really does, so the call itself is made and its
        // count compared.
        EXPECT_EQ(ApplyVideoEffectsToFollowing(a) > 0, c.following) << c.current->ple_StartZeit;
    }
    // A sound has no video effects to spread.
    SetActiveObject(a, sound, false);
    EXPECT_FALSE(CanSpreadVideoEffects(a, true));
    EXPECT_FALSE(CanSpreadVideoEffects(a, false));
}

TEST_F(VideoEffectClipboardTest, AnEffectFileOnASelectionAsksOnceAndDropsOnEachFittingObject) {
    const std::string cfx = folder.file("look.cfx");
    testsupport::WriteFileText(cfx, "effect");
    PlayListEntry* videos[] = {Object(0, 0, 1000, 0, true), Object(0, 800, 3000, 0, true),
                               Object(1, 500, 1500, 1, true)};
    PlayListEntry* sound = Object(2, 0, 1000, 3, true);
    // The overlay of an effect takes none.
    PlayListEntry* overlay = Object(1, 2000, 2500, 0, true);
    // Selected and of the video kind, the overlay would fit by its media alone; the group, handler
    // and flag set here are what exclude it.
    overlay->ple_Group = 3;
    overlay->ple_Handler = 1;
    overlay->ple_Flags2 |= 0x80000u;

    EXPECT_FALSE(DropEffectFileOnObject(cfx.c_str(), 4000, 2)) << "nothing under the drop";
    EXPECT_FALSE(DropEffectFileOnObject(cfx.c_str(), 500, 2)) << "an audio object for a picture effect";
    // Drops without a fitting object are turned down before the user is asked anything.
    EXPECT_TRUE(questions.empty());
    // Position 200 on the first track hits the first video, which belongs to the selection. The
    // answer 1 then extends the drop to all three fitting objects, in order of track and start.
    ASSERT_TRUE(DropEffectFileOnObject(cfx.c_str(), 200, 0));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(PresetTargets, std::vector<PlayListEntry*>(std::begin(videos), std::end(videos)));
    EXPECT_EQ(std::count(PresetTargets.begin(), PresetTargets.end(), sound), 0);

    // The current object only: nothing here.
    PresetTargets.clear();
    // The second button means the current object only. None has been made current in this test, so
    // no object is changed.
    answer = 2;
    EXPECT_FALSE(ApplyEffectFileToSelection(cfx.c_str(), true));
    EXPECT_TRUE(PresetTargets.empty());
    // One fitting object, another kind of file, a missing file: false.
    for (PlayListEntry* o : {videos[1], videos[2], overlay})
        o->ple_Flags &= ~PLE_SELECTED;
    EXPECT_FALSE(ApplyEffectFileToSelection(cfx.c_str(), false));
    const std::string afx = folder.file("sound.afx");
    testsupport::WriteFileText(afx, "effect");
    EXPECT_FALSE(ApplyEffectFileToSelection(afx.c_str(), false)) << "one audio object";
    EXPECT_FALSE(ApplyEffectFileToSelection(folder.file("gone.cfx").c_str(), false));
    EXPECT_FALSE(ApplyEffectFileToSelection(nullptr, false));
    EXPECT_TRUE(PresetTargets.empty());
}

} // namespace
