// The movie's volume popup that the selector opens: decibels to slider positions and back, the
// slider at its top giving every audio object +20 dB (655350) and leaving other objects alone,
// the "Off" box, and no popup without an arrangement or without any audio object.
#include "ObjectsFixture.h"

#include "model/PlayListEntry.h"
#include "objects/ObjectVolume.h"
#include "objects/ObjectVolumeDlg.h"

#include <cmath>

using namespace objectstest;
using namespace objectvolume;

TEST(VolumePopupScale, DecibelsToSliderAndBack) {
    const struct {
        int32_t volume;
        long slider;
    } volumes[] = {
        {0xFFFF, 400},  // 0 dB
        {655, 0},       // -40.0 dB
        {655350, 600},  // +20 dB
        {6553500, 600}, // +40 dB clamped
        {1, 0},         // below -40 dB shown as -40 dB
        {0, 400},       // a stored 0 counts as 0 dB
        {32768, 340},   // -6.02 dB
        {46395, 370},   // -3.0 dB
        {130760, 460},  // +6.0 dB
    };
    for (const auto& v : volumes)
        EXPECT_EQ(SliderFromVolume(v.volume), v.slider) << v.volume;
    const struct {
        double dB;
        long slider;
    } levels[] = {{-40.0, 0}, {20.0, 600}, {0.0, 400}, {-0.049, 400}, {0.051, 401}, {-0.06, 399},
                  {-4.56, 354}, {-100.0, 0}, {100.0, 600}, {std::nan(""), 400}};
    for (const auto& l : levels)
        EXPECT_EQ(SliderFromDb(l.dB), l.slider) << l.dB;
    EXPECT_DOUBLE_EQ(DbFromSlider(0), -40.0);
    EXPECT_DOUBLE_EQ(DbFromSlider(400), 0.0);
    EXPECT_DOUBLE_EQ(DbFromSlider(600), 20.0);
    EXPECT_NEAR(DbFromSlider(355), -4.5, 1e-9);
}

TEST_F(ObjectsTest, TheSliderAtItsTopGivesEveryAudioObjectTwentyDecibels) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* w = MemoryWave(1000, 2);
    PlayListEntry* first = Place(a, w, 0, 0);
    PlayListEntry* second = Place(a, w, 1, 2000);
    PlayListEntry* picture = AddObject(a, 0, 5000, 6000); // no audio sample
    ASSERT_TRUE(first && second && picture);
    second->ple_Volume = 655; // -40 dB

    CObjectVolumeDlg* popup = OpenObjectVolumePopup(a, nullptr, nullptr, 10, 10, true);
    ASSERT_NE(popup, nullptr) << "the popup or its skin was not made";
    ASSERT_NE(popup->GetFader(), nullptr);
    EXPECT_TRUE(popup->IsAllObjects());
    EXPECT_EQ(popup->GetObject(), first) << "the first audio object's volume is shown";
    EXPECT_EQ(popup->GetFader()->GetPos(), 400);

    popup->GetFader()->SetPos(600, false, true); // as the user's move reports it
    EXPECT_EQ(first->ple_Volume, 655350);
    EXPECT_EQ(second->ple_Volume, 655350);
    EXPECT_EQ(picture->ple_Volume, PLE_DEFAULT_VOLUME);

    popup->ApplyOff(true);
    EXPECT_TRUE(first->ple_Flags & kObjectOff);
    EXPECT_TRUE(second->ple_Flags & kObjectNeedsRedraw);
    EXPECT_FALSE(picture->ple_Flags & kObjectOff);
    popup->ApplyOff(false);
    EXPECT_FALSE(second->ple_Flags & kObjectOff);
    popup->DestroyWindow(); // the popup deletes itself

    // One object: only that one changes; it opens at its own level.
    popup = OpenObjectVolumePopup(a, second, nullptr, 0, 0, false);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsAllObjects());
    second->ple_Volume = 655;
    popup->DestroyWindow();
    popup = OpenObjectVolumePopup(a, second, nullptr, 0, 0, false);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetFader()->GetPos(), 0);
    popup->ApplySliderPosition(400);
    EXPECT_EQ(second->ple_Volume, 0xFFFF);
    EXPECT_EQ(first->ple_Volume, 655350);
    popup->DestroyWindow();
}

TEST_F(ObjectsTest, NoPopupWithoutArrangementOrAudioObject) {
    EXPECT_EQ(ShowObjectVolumePopup(nullptr, nullptr, nullptr, 0, 0, true), 0);
    ProjektInfo* a = NewArrangement(1);
    AddObject(a, 0, 0, 1000); // no audio
    EXPECT_EQ(ShowObjectVolumePopup(a, nullptr, nullptr, 0, 0, true), 0);
    EXPECT_EQ(OpenObjectVolumePopup(a, nullptr, nullptr, 0, 0, true), nullptr);
}

TEST_F(ObjectsTest, ThePopupClosesItselfWhenAnotherWindowIsActivated) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* w = MemoryWave(1000, 2);
    PlayListEntry* o = Place(a, w, 0, 0);
    ASSERT_TRUE(o);
    CObjectVolumeDlg* popup = OpenObjectVolumePopup(a, o, nullptr, 0, 0, true);
    ASSERT_NE(popup, nullptr);
    HWND shown = popup->GetSafeHwnd();
    ::SetActiveWindow(shown);
    popup->ApplySliderPosition(500); // +10 dB, applied at once
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50, nullptr, nullptr));
    ::SetActiveWindow(other.m_hWnd);
    MSG msg;
    for (int i = 0; i < 50 && ::IsWindow(shown); ++i)
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    EXPECT_FALSE(::IsWindow(shown)) << "the popup stayed open after losing the activation";
    EXPECT_EQ(o->ple_Volume, 207240) << "10^(10/20) x 65535; leaving changes nothing";
    other.DestroyWindow();
}
