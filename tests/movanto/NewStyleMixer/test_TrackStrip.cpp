// The track's slot for the mixer's strip record: made on first use, the same afterwards, freed
// with the track through the hook the mixer gave the model; a new track's slot is empty.
#include "NewStyleMixer/sctrl.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"

#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

class ProbeWindow : public CWnd {
public:
    explicit ProbeWindow(bool* gone) : m_gone(gone) {}
    ~ProbeWindow() override { *m_gone = true; }

private:
    bool* m_gone;
};

SampleInfo* NewTrack() {
    SampleDescription d{};
    d.sd_Bits = 16;
    d.sd_Flags = SI_CONTAINER | SI_STEREO;
    return CreateSample(nullptr, &d, nullptr, 0);
}

} // namespace

TEST(TrackStrip, MadeOnceAndFreedWithTheTrack) {
    SampleInfo* track = NewTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->si_MixerChannelRecord.tmc_Strip, nullptr);
    EXPECT_EQ(GetTrackStrip(nullptr), nullptr);
    SCtrl* strip = GetTrackStrip(track);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(GetTrackStrip(track), strip);
    EXPECT_EQ(track->si_MixerChannel, &track->si_MixerChannelRecord);

    // The strip is built on a window's surface; what it holds goes with the track.
    auto* root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
    SCtrlInit(root, SCTRL_ROOT, 0, 0, 100, 100);
    strip->surface = root;
    bool gone = false;
    auto* w = static_cast<SCtrlWindow*>(SCtrlCreate(strip, SCTRL_WINDOW, 0, 0, 10, 10));
    w->ownership = 1;
    w->window = new ProbeWindow(&gone);
    SCtrlSetIds(w, 301, 0, 0);
    EXPECT_EQ(SCtrlFindInStrip(track, 301, -1, -1, -1), w);
    EXPECT_EQ(SCtrlFindInStrip(track, 301, -1, -1, 0), nullptr);
    // The program sets a track's controls from outside by their ids.
    auto* volume = SCtrlAsFader(SCtrlCreate(strip, SCTRL_VFADER, 0, 20, 30, 100));
    SCtrlSetIds(volume, 200, 0, 0);
    SCtrlSetValueByIds(track, 200, -1, -1, 0.25, 0);
    EXPECT_EQ(volume->value, 0.25);
    SCtrlSetValueByIds(track, 201, -1, -1, 0.75, 0);
    EXPECT_EQ(volume->value, 0.25);
    DeleteSample(nullptr, track);
    EXPECT_TRUE(gone);
    SCtrlFree(root);

    // A track whose strip was never asked for is deleted as before.
    SampleInfo* plain = NewTrack();
    ASSERT_NE(plain, nullptr);
    DeleteSample(nullptr, plain);
}
