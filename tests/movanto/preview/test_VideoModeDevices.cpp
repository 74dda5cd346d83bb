/*
 * Exercises the list of output devices through its single entry point, DoDeviceAction, which takes
 * a record and an action code. The record serves both ways: adding writes the new id into it, and
 * the get actions fill it from the list. The list keeps one device active as long as it holds any,
 * and the tests follow that through adding, activating and removing.
 */
#include "preview/VideoModeDevices.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

// The id and the view window stay zero: the list gives the id on adding and replaces the empty
// view by a whole one.
VideoOutputDeviceInfo Device(LONG width, uint32_t primary = 1) {
    VideoOutputDeviceInfo d{};
    d.cbSize = sizeof d;
    d.windowRect = RECT{0, 0, width, 288};
    d.sourceRect = RECT{0, 0, 720, 576};
    d.aspectRatio = 4.0 / 3.0;
    d.primary = primary;
    return d;
}

TEST(VideoModeDevices, ActionsAddFindUpdateActivateAndRemove) {
    VideoModeDeviceList list;
    VideoOutputDeviceInfo none{};
    // An empty list has no active device to report.
    EXPECT_EQ(list.DoDeviceAction(&none, VMD_GET_ACTIVE), E_FAIL);

    VideoOutputDeviceInfo a = Device(400), b = Device(360);
    ASSERT_EQ(list.DoDeviceAction(&a, VMD_ADD), S_OK);
    ASSERT_EQ(list.DoDeviceAction(&b, VMD_ADD), S_OK);
    EXPECT_FALSE(IsEqualGUID(a.deviceId, b.deviceId));
    EXPECT_FALSE(IsEqualGUID(a.deviceId, GUID_NULL));
    // The first device is active; the newer primary took the flag from the older.
    EXPECT_TRUE(IsEqualGUID(list.Active()->deviceId, a.deviceId));
    EXPECT_EQ(list.Find(a.deviceId)->primary, 0u);
    EXPECT_EQ(list.Find(b.deviceId)->viewWindow[3], 1.0); // a whole view when none was given

    // The id alone picks the device; the other fields are filled in by the call.
    VideoOutputDeviceInfo got{};
    got.deviceId = b.deviceId;
    ASSERT_EQ(list.DoDeviceAction(&got, VMD_GET), S_OK);
    EXPECT_EQ(got.windowRect.right, 360);
    got.windowRect.right = 500;
    // Half the view's width halves the aspect: 4/3 * 0.5 / 1 = 2/3.
    got.viewWindow[2] = 0.5;
    ASSERT_EQ(list.DoDeviceAction(&got, VMD_UPDATE), S_OK);
    EXPECT_EQ(list.Find(b.deviceId)->windowRect.right, 500);
    EXPECT_DOUBLE_EQ(VideoModeDeviceList::EffectiveAspect(*list.Find(b.deviceId)), 4.0 / 3.0 * 0.5);

    VideoOutputDeviceInfo act{};
    act.deviceId = b.deviceId;
    ASSERT_EQ(list.DoDeviceAction(&act, VMD_ACTIVATE), S_OK);
    ASSERT_EQ(list.DoDeviceAction(&got, VMD_GET_ACTIVE), S_OK);
    EXPECT_TRUE(IsEqualGUID(got.deviceId, b.deviceId));

    // Removing the active device leaves the first remaining active; the last leaves none.
    ASSERT_EQ(list.DoDeviceAction(&act, VMD_REMOVE), S_OK);
    EXPECT_TRUE(IsEqualGUID(list.Active()->deviceId, a.deviceId));
    VideoOutputDeviceInfo last{};
    last.deviceId = a.deviceId;
    ASSERT_EQ(list.DoDeviceAction(&last, VMD_REMOVE), S_OK);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.DoDeviceAction(&got, VMD_GET_ACTIVE), E_FAIL);
}

TEST(VideoModeDevices, UnknownDevicesAndActionsAreRefused) {
    VideoModeDeviceList list;
    VideoOutputDeviceInfo a = Device(400);
    ASSERT_EQ(list.DoDeviceAction(&a, VMD_ADD), S_OK);
    VideoOutputDeviceInfo unknown = Device(10);
    unknown.deviceId = GUID{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    for (int action : {VMD_UPDATE, VMD_REMOVE, VMD_GET, VMD_ACTIVATE})
        EXPECT_EQ(list.DoDeviceAction(&unknown, action), E_INVALIDARG) << action;
    // The record names a device the list knows, so the refusal is due to the action code alone.
    for (int action : {6, 7, 8, 9, 10, 11, -1})
        EXPECT_EQ(list.DoDeviceAction(&a, action), E_NOTIMPL) << action;
    EXPECT_EQ(list.DoDeviceAction(nullptr, VMD_ADD), E_POINTER);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_TRUE(IsEqualGUID(list.Active()->deviceId, a.deviceId)); // nothing changed
    VideoOutputDeviceInfo flat = Device(400);
    // The view's height is still 0 here; taken as 1, it gives 4/3 * 1 / 1 rather than a division
    // by zero.
    flat.viewWindow[2] = 1.0; // a zero height counts as 1
    EXPECT_DOUBLE_EQ(VideoModeDeviceList::EffectiveAspect(flat), 4.0 / 3.0);
}

} // namespace
