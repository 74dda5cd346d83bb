// The image of what an object's geometry is read from: every difference that can change a reading
// is one, the view caches and the mix's figures are not.
#include "vfx/ObjectStateImage.h"

#include "../objects/GeometryFixture.h"
#include "model/EffectParams.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectRects.h"

#include <gtest/gtest.h>

namespace {

using geometrytest::Item;

// Each row changes one thing on a new Item after its image was taken, then states whether the
// image must stop matching. A new field that readings depend on needs a row here.
TEST(ObjectStateImage, EveryChangeAReadingCouldSeeIsADifference) {
    const struct {
        const char* what;
        bool differs;
        // A plain function pointer, so the lambdas capture nothing and reach what they change
        // through the Item. Returning void also lets them use ASSERT macros.
        void (*change)(Item& item);
        bool elsewhere = false; // asked for in another arrangement
    } cases[] = {
        {"nothing", false, [](Item&) {}},
        {"the view's cached bitmap", false,
         [](Item& i) { i.o.ple_PreviewBitmap = &i.o; }},
        {"the mix's state and a fade", false,
         [](Item& i) {
             // Toggling the bit changes the value whatever it was before.
             i.o.ple_MixState ^= 4;
             i.o.ple_TempStartOffset += 10;
         }},
        {"a static value", true, [](Item& i) { i.Static(RFX_WIDTH, 1234); }},
        {"a switch", true, [](Item& i) { i.o.ple_FXActive.AtomicSetBit(RFX_X_POSITION); }},
        {"the crop", true, [](Item& i) { SetPLECropRect(&i.o, RECT{10, 10, 700, 560}); }},
        {"a quarter turn", true, [](Item& i) { i.o.ple_FXFlags ^= 1u; }},
        {"the stretch", true, [](Item& i) { i.o.ple_TimeFactor = 2.0f; }},
        {"a point's value", true,
         [](Item& i) { ASSERT_TRUE(SetRubberPoint(&i.o, RFX_WIDTH, 48000, 5000)); }},
        {"a point's place", true,
         [](Item& i) {
             // Finds the curve that the loop made with Keys. The row for one curve more passes 1
             // as the last argument and gets a curve the object did not have.
             RubberCurve* c = FindRubberCurve(&i.o, RFX_WIDTH, 0);
             ASSERT_NE(c, nullptr);
             StorePointPosition(c, CountedListLast<RubberPoint>(c->rc_Points), 60000);
         }},
        {"a point's share of the span", true,
         [](Item& i) {
             RubberCurve* c = FindRubberCurve(&i.o, RFX_WIDTH, 0);
             ASSERT_NE(c, nullptr);
             // Changes only the relative position and leaves the point's value and place alone, so
             // the image has to compare this field by itself.
             CountedListFirst<RubberPoint>(c->rc_Points)->rp_RelPosition = 0.25;
         }},
        {"a point more", true,
         [](Item& i) { ASSERT_TRUE(SetRubberPoint(&i.o, RFX_WIDTH, 72000, 100)); }},
        {"a curve more", true,
         [](Item& i) { ASSERT_NE(FindRubberCurve(&i.o, FX_3D_VIDEO_LEFT, 1), nullptr); }},
        {"the curve's switch", true, [](Item& i) { SetRubberCurvePassive(&i.o, RFX_WIDTH); }},
        {"the sample's kind", true, [](Item& i) { i.sample.si_Flags = SI_PICTURE; }},
        {"the media's size", true, [](Item& i) { i.source.pi_Res[0] = 1440; }},
        {"the media's aspect", true, [](Item& i) { i.source.pi_AspectRatio = 16.0 / 9.0; }},
        {"the frame", true, [](Item& i) { i.arrangement.pi_Res[1] = 480; }},
        {"the frame's margins", true, [](Item& i) { i.arrangement.pi_AntiCropMargins[2] = 3; }},
        {"another arrangement", true, [](Item&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Item item;
        // Gives the point rows something to work on: setting 48000 again changes the value of an
        // existing point, while 72000 adds a third one.
        item.Keys(RFX_WIDTH, {{0, 2000}, {48000, 3000}});
        ProjektInfo other{};
        ObjectStateImage image;
        // An image that has taken nothing matches no object, so a first comparison always leads to
        // a new reading.
        EXPECT_FALSE(image.Matches(&item.o, &item.arrangement)); // nothing taken
        image.Take(&item.o, &item.arrangement);
        // Without this check before the change, an image that never matches would pass the rows
        // that expect a difference.
        EXPECT_TRUE(image.Matches(&item.o, &item.arrangement));
        c.change(item);
        EXPECT_EQ(image.Matches(&item.o, c.elsewhere ? &other : &item.arrangement), !c.differs);
        // Taken again it matches what the object is now.
        image.Take(&item.o, &item.arrangement);
        EXPECT_TRUE(image.Matches(&item.o, &item.arrangement));
        // Puts the image back to having taken nothing: the object is unchanged since the last
        // Take, yet it no longer matches.
        image.Clear();
        EXPECT_FALSE(image.Matches(&item.o, &item.arrangement));
    }
}

} // namespace
