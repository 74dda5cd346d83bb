// The operations on the highlighted objects take the clip the mouse rests on as they take the
// selection: switching off and the volume steps.
#include "ObjectsFixture.h"

#include "model/HoverMarks.h"
#include "model/UndoHistory.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectVolume.h"

namespace {

using objectstest::ObjectsTest;

TEST_F(ObjectsTest, SwitchingOffAndVolumeStepsActOnTheHoveredClip) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* w = MemoryWave(1000, 2);
    PlayListEntry* hovered = Place(a, w, 0, 0);
    PlayListEntry* other = Place(a, w, 1, 0);
    ASSERT_TRUE(hovered && other);
    hovered->ple_Flags &= ~PLE_SELECTED;
    other->ple_Flags &= ~PLE_SELECTED;
    const int32_t volume = other->ple_Volume;

    // Nothing highlighted: nothing changes.
    const int32_t changes = GetProjektChangeCount(a);
    EXPECT_FALSE(ToggleOffOfSelectedObjects(a));
    EXPECT_EQ(SetVolumeStepOfSelected(a, 32809), 0);
    EXPECT_EQ(GetProjektChangeCount(a), changes);

    hovered->ple_DisplayMarks |= PLE_MARK_HOVER;
    EXPECT_TRUE(ToggleOffOfSelectedObjects(a));
    EXPECT_TRUE(hovered->ple_Flags & OBJ_FLAG_OFF);
    EXPECT_FALSE(other->ple_Flags & OBJ_FLAG_OFF);
    EXPECT_EQ(SetVolumeStepOfSelected(a, 32809), 1); // +6 dB
    EXPECT_EQ(hovered->ple_Volume, 130760);
    EXPECT_EQ(other->ple_Volume, volume);
    EXPECT_GT(GetProjektChangeCount(a), changes);

    // With the mark gone, the selection alone counts again.
    ClearTrackHoverMarks(a);
    other->ple_Flags |= PLE_SELECTED;
    EXPECT_TRUE(ToggleOffOfSelectedObjects(a));
    EXPECT_TRUE(hovered->ple_Flags & OBJ_FLAG_OFF);
    EXPECT_TRUE(other->ple_Flags & OBJ_FLAG_OFF);
    DeleteProjekt(a);
    DeleteProjekt(w);
}

} // namespace
