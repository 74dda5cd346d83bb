// The mixer's font table: zoomed slots made again for every zoom, fixed ones once, the faces by
// size; and the window helpers (child rectangle, image-list release).
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_state.h"

#include <afxcmn.h>

#include <gtest/gtest.h>

#include <string>

namespace {

LOGFONTA FontOf(int slot) {
    LOGFONTA lf{};
    GetObjectA(NSMFont(slot), sizeof lf, &lf);
    return lf;
}

} // namespace

TEST(NSMFonts, ZoomedSlotsFollowTheZoomFixedOnesAreMadeOnce) {
    NSMInitFontTable();
    EXPECT_EQ(NSMState().fontZoom, -1);
    EXPECT_EQ(NSMBuildFonts(1.0), 1000);
    HFONT first[kNSMFontSlots];
    for (int i = 0; i < kNSMFontSlots; ++i)
        first[i] = NSMFont(i);
    for (int i : {0, 1, 2, 3, 12, 13, 14})
        EXPECT_NE(first[i], nullptr) << i;
    for (int i = 4; i <= 11; ++i)
        EXPECT_EQ(first[i], nullptr) << i;
    EXPECT_EQ(FontOf(0).lfHeight, 10);
    EXPECT_EQ(std::string(FontOf(0).lfFaceName), "SMALL FONTS");
    EXPECT_EQ(std::string(FontOf(12).lfFaceName), "IMPACT");
    EXPECT_EQ(FontOf(14).lfWeight, FW_BOLD);
    EXPECT_EQ(FontOf(2).lfHeight, -16);
    EXPECT_EQ(FontOf(2).lfWeight, FW_BOLD);

    EXPECT_EQ(NSMBuildFonts(1.0), 1000);
    for (int i : {2, 3, 13})
        EXPECT_EQ(NSMFont(i), first[i]) << "fixed slot " << i << " made once";
    for (int i : {0, 1, 12, 14})
        EXPECT_NE(GetObjectType(first[i]), DWORD(OBJ_FONT))
            << "zoomed slot " << i << " deleted and made again";

    // 1.25: slot 0 gets 12 and the face "ARIAL"; slot 12 -18 x 1.25 = 22.
    EXPECT_EQ(NSMBuildFonts(1.25), 1250);
    EXPECT_EQ(FontOf(0).lfHeight, 12);
    EXPECT_EQ(std::string(FontOf(0).lfFaceName), "ARIAL");
    EXPECT_EQ(FontOf(12).lfHeight, 22);
    EXPECT_EQ(FontOf(3).lfHeight, 13);
    EXPECT_EQ(NSMBuildFonts(std::numeric_limits<double>::infinity()), 1000)
        << "a zoom that is no number counts as 1";
    NSMDeleteFonts();
    EXPECT_EQ(NSMFont(0), nullptr);
}

TEST(NSMWindowHelpers, ImageListReleaseAndMissingChildren) {
    auto* list = new CImageList;
    ASSERT_TRUE(list->Create(16, 16, ILC_COLOR24, 2, 2));
    CImageList* held = list;
    ReleaseImageList(&held);
    EXPECT_EQ(held, nullptr);
    NSMDeleteImageList(nullptr, &held); // nothing held: nothing happens
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(NSMGetChildRect(nullptr, 5, &r), 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(NSMListHitTest(nullptr, 5, nullptr), -1);
    EXPECT_EQ(ListViewRowAtMessagePos(nullptr, 5, nullptr), -1);
}
