/*
 * Checks the services through which the model reaches the views: counted requests per project,
 * change marks on tracks, layout points, draw modes, and the hooks that release view resources or
 * close a window. Without a hook installed the calls do nothing or return false. Hooks and layout
 * points outlive a test, so each test clears what it set.
 */
#include "model/ViewServices.h"

#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewServicesTest, RequestsAreRecordedPerProject) {
    ProjektInfo a{};
    ProjektInfo b{};
    RedrawArrangement(&a, 0);
    RedrawArrangement(&a, 0);
    UpdateProjektCaption(&b);
    RedrawArrangement(nullptr, 0);
    EXPECT_EQ(GetViewRequestCount(&a, VR_REDRAW_ARRANGEMENT), 2);
    EXPECT_EQ(GetViewRequestCount(&a, VR_UPDATE_CAPTION), 0);
    EXPECT_EQ(GetViewRequestCount(&b, VR_UPDATE_CAPTION), 1);
    int32_t counts[VR_COUNT];
    // Taking hands over the counts and sets them back to zero, so a request is handled once. The
    // array needs VR_COUNT entries.
    TakeViewRequests(&a, counts);
    EXPECT_EQ(counts[VR_REDRAW_ARRANGEMENT], 2);
    EXPECT_EQ(GetViewRequestCount(&a, VR_REDRAW_ARRANGEMENT), 0);
    ForgetViewRequests(&b);
    EXPECT_EQ(GetViewRequestCount(&b, VR_UPDATE_CAPTION), 0);
}

TEST(ViewServicesTest, TrackInvalidationMarksTheRow) {
    SampleInfo t{};
    InvalidateTrackViews(&t, 1);
    EXPECT_EQ(t.si_ChangeWords[0], 2);
    EXPECT_NE(t.si_ChangeWords[1], 0);
    InvalidateTrackViews(&t, -1);
    EXPECT_NE(t.si_ChangeWords[0], 0);
    InvalidateTrackViews(nullptr, 0);
}

TEST(ViewServicesTest, LayoutPointsAndDrawModes) {
    // The last argument is the default, used while no point is set: 20 and 173 apply before
    // SetLayoutPoint and again after the points are cleared.
    EXPECT_EQ(ReadLayoutPoint("HELP_IMAGE", "TextOffset", POINT{20, 173}).y, 173);
    SetLayoutPoint("HELP_IMAGE", "TextOffset", POINT{5, 6});
    EXPECT_EQ(ReadLayoutPoint("HELP_IMAGE", "TextOffset", POINT{20, 173}).x, 5);
    ClearLayoutPoints();
    EXPECT_EQ(ReadLayoutPoint("HELP_IMAGE", "TextOffset", POINT{20, 173}).x, 20);

    // The two arranger variants, the single-line storyboard and the multi-line one.
    EXPECT_EQ(GetDrawModeProperties(0), 0x2000ull);
    EXPECT_EQ(GetDrawModeProperties(1), 0x100ull | 1ull << 34);
    EXPECT_EQ(GetDrawModeProperties(2), 0x10000ull);
    EXPECT_EQ(GetDrawModeProperties(3), 0x100ull | 1ull << 33); // not passed over
    // The search returns the lowest mode with the property, or -1 if none of the four has it.
    EXPECT_EQ(FirstDrawModeWith(DRAWMODE_STORYBOARD), 1);
    EXPECT_EQ(FirstDrawModeWith(DRAWMODE_MULTI_LINE), 3);
    EXPECT_EQ(FirstDrawModeWith(0x8), -1);
    // Modes outside 0 to 3 give no properties.
    EXPECT_EQ(GetDrawModeProperties(4), 0u);
    EXPECT_EQ(GetDrawModeProperties(-1), 0u);
}

TEST(ViewServicesTest, ResourcesGoToTheViewsReleaser) {
    // Static, so that the lambdas below can use it without a capture and still convert to plain
    // function pointers.
    static int released = 0;
    ReleaseTrackViewDCs(&released); // no releaser: nothing happens
    const ViewResourceReleaser releaser{[](void*) { ++released; }, [](void*) { released += 10; }};
    SetViewResourceReleaser(&releaser);
    ReleaseTrackViewDCs(&released);
    ReleaseObjectBitmap(&released);
    ReleaseObjectBitmap(nullptr);
    SetViewResourceReleaser(nullptr);
    // One track release adds 1 and one bitmap release adds 10; the calls without a releaser and
    // with null add nothing.
    EXPECT_EQ(released, 11);

    ProjektInfo a{};
    EXPECT_FALSE(CloseArrangementWindow(&a));
    int frame = 0;
    a.pi_FrameWnd = &frame;
    EXPECT_FALSE(CloseArrangementWindow(&a)); // no views to close it
    SetArrangementWindowCloser([](ProjektInfo*) { return true; });
    EXPECT_TRUE(CloseArrangementWindow(&a));
    SetArrangementWindowCloser(nullptr);
}

} // namespace
