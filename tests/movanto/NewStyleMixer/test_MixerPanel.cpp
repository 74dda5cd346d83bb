// The arrangement mixer panel on a real arrangement read with the shipped "mixer.ini": strips per
// track placed by the skin, what the strip and master controls write into the model, the visible
// count and scrolling, the link tables kept across a rebuild, the state record, and the value
// editor's rule for typed numbers.
#include "NewStyleMixer/nsm_edit.h"
#include "NewStyleMixer/nsm_layout.h"
#include "NewStyleMixer/nsm_links.h"
#include "NewStyleMixer/nsm_master.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/Ruler.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MixerChunk.h"

#include "PumpUntil.h"
#include "TestSupport.h"

#include <WOXEdit.h>
#include <WOXToolTip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts with its own sample base, window registry, resources and flag services, and
// makes its arrangements through the helpers here. TearDown withdraws the services first, then
// removes each mixer before its project, and frees the resources and the sample base last.
class MixerPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        const std::string folder = std::string(MOVANTO_SOURCE_DIR) + "/resources/Bitmaps/";
        NSMInitWindowRegistry();
        NSMInitResources(folder.c_str(), 1);
        NSMRegisterArrangementMixer();
        // The entry of kind 1 can be found only after the registry is set up and the arrangement
        // mixer registered, so these calls keep their order.
        NSMWindowEntry* e = NSMFindWindowEntryByKind(1);
        ASSERT_NE(e, nullptr);
        NSMInitBitmapCache(&e->bitmaps, folder.c_str());
        // Panels start from this remembered count, and the expected widths and scroll positions in
        // the tests rest on it.
        NSMSetRememberedVisibleTracks(8);
        // The table is passed by address and used after SetUp returns, so it has to be static.
        static const TrackMixerFlagServices flags = {&NSMSetTrackFlag, &NSMGetLinkGroup};
        SetTrackMixerFlagServices(&flags);
    }
    void TearDown() override {
        // Only a test that went through OpenWindow has replaced the engine services, and only then
        // does m_keptServices hold something to put back.
        if (m_windowOpened) {
            NSMFreeNumericEdit();
            SetNSMEngineServices(m_keptServices);
        }
        SetTrackMixerFlagServices(nullptr);
        // The first project is taken again and again until the list is empty, so DeleteProjekt has
        // to unlink it or this would not end. The mixer goes first, while its project still
        // exists.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList)) {
            NSMDestroyMixer(p, 1);
            DeleteProjekt(p);
        }
        NSMFreeResources(1);
        FreeSampleBase();
    }
    // Makes a project with the given number of tracks and, unless show is false, its mixer panel.
    // Without showing, the project has no strips yet, which lets a test load data before they are
    // built.
    ProjektInfo* Arrangement(int32_t tracks, bool show = true) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 48000;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p && show)
            NSMShowProject(p);
        return p;
    }
    static SampleInfo* Track(ProjektInfo* p, int i) { return GetSubProject(p, i); }
    // Looks a control up in a track's strip. The column tells apart controls that share an id,
    // such as the aux sends under 202. The result is null while the strip does not exist, and
    // tests use that to see a panel taken down.
    static SCtrl* Control(ProjektInfo* p, int track, int32_t id, int32_t column = 0) {
        return SCtrlFindInStrip(Track(p, track), id, -1, column, -1);
    }
    // The mixer window as the tool bar's button opens it after start-up: its classes registered
    // and the pointer reaching the strips through the panel's track list.
    HWND OpenWindow(ProjektInfo* p) {
        NSMRegisterWindowClass(0);
        NSMRegisterEditClass();
        // The services are saved on the first call only; a second save would keep the changed
        // table and TearDown would put that back.
        if (!m_windowOpened)
            m_keptServices = NSMServices();
        m_windowOpened = true;
        NSMEngineServices services = m_keptServices;
        services.mixerTracks = NSMPanelTracks;
        SetNSMEngineServices(services);
        // This is a toggle: called with the window already open it closes it, and the result is
        // then null.
        NSMToggleMixer(p);
        return NSMIsMixerOpen() ? NSMGetMixerWindow(nullptr) : nullptr;
    }
    testsupport::ScopedTempDir folder;
    bool m_windowOpened = false;
    NSMEngineServices m_keptServices;
};

} // namespace

TEST_F(MixerPanel, StripsAreBuiltAndPlacedByTheSkin) {
    ProjektInfo* p = Arrangement(4);
    ASSERT_NE(p, nullptr);
    SCtrlSurface* s = NSMGetPanel(p, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->totalStrips, 4);
    // Pairs of tracks: the 8 visible places shrink by whole columns to the 4 tracks.
    EXPECT_EQ(s->visibleStrips, 4);
    // Two tracks share a column of 132 and the master group takes 107, so 4 tracks give 107 + 264
    // = 371.
    EXPECT_EQ(s->width, 107 + 2 * 132);
    for (int t = 0; t < 4; ++t) {
        SCtrl* fader = Control(p, t, 200);
        ASSERT_NE(fader, nullptr) << t;
        EXPECT_EQ(fader->index, t);
        EXPECT_EQ(fader->height, 200) << "the skin's bbox";
        // Odd tracks take the right half of their column.
        EXPECT_EQ(fader->relX, (t & 1) ? 66 + 8 : 8) << t;
        EXPECT_NE(Control(p, t, 220, 1), nullptr);
        EXPECT_NE(Control(p, t, 301), nullptr);
    }
    // Track 2 is the first of the second pair, one column of 132 plus the inset of 8 from the
    // group's left edge.
    EXPECT_EQ(Control(p, 2, 200)->left - NSMGetGroup(s, 701)->left, 132 + 8) << "the second column";
    EXPECT_NE(SCtrlFind(s, 210, -1, 1), nullptr);
}

TEST_F(MixerPanel, ControlsWriteTheModel) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    SampleInfo* t = Track(p, 0);
    // The callback flag is what makes the control write into the track; the tests pass it wherever
    // the model has to follow.
    SCtrlSetValue(Control(p, 0, 200), 0.78, SCV_CALLBACK);
    EXPECT_EQ(t->si_MixerBlock.tf_Volume, NSMVolumeWord(0.78));
    // The line before uses the panel's own conversion on both sides, so this fixed number guards
    // the conversion itself.
    EXPECT_NEAR(t->si_MixerBlock.tf_Volume, 32222, 1);
    SCtrlSetValue(Control(p, 0, 201), 0.25, SCV_CALLBACK);
    // 0.25 x 65535 - 32768 = -16384.25, and the cast cuts it to -16384. The middle of the control
    // lies near 0.
    EXPECT_EQ(t->si_MixerBlock.tf_Pan, static_cast<int32_t>(0.25 * 65535.0 - 32768.0));
    SCtrlSetValue(Control(p, 0, 202, 1), 0.5, SCV_CALLBACK);
    // Column 1 of the send controls writes index 1 of the levels, and half way is 16384.
    EXPECT_EQ(t->si_AuxSendLevel[1], 16384);
    EXPECT_GT(p->pi_MixerChanges, 0);
    SCtrlSurface* s = NSMGetPanel(p, 1);
    SCtrlSetValue(SCtrlFind(s, 210, -1, 1), NSMDBToPos(-12.0), SCV_CALLBACK);
    // The fader takes a position, so -12 dB is turned into one first; the stored gain is linear,
    // about 0.251, and is turned back into dB to compare.
    EXPECT_NEAR(20.0 * std::log10(p->pi_MasterFX.mf_GainRight), -12.0, 0.01);
    // The model's values come back into the controls.
    t->si_MixerBlock.tf_Volume = -32768;
    NSMUpdateAll(p);
    EXPECT_DOUBLE_EQ(SCtrlAsFader(Control(p, 0, 200))->value, 0.0);
}

TEST_F(MixerPanel, MuteSoloFollowTheModelAndLinkGroups) {
    ProjektInfo* p = Arrangement(4);
    ASSERT_NE(p, nullptr);
    SetTrackMute(p, 2, 0, 1, 0, 0);
    // The button was not touched: it follows because SetUp connected the model's flag calls to the
    // mixer.
    EXPECT_EQ(SCtrlAsButton(Control(p, 2, 301))->buttonState, 1);
    // Tracks whose mute buttons share a link group change together.
    Control(p, 0, 301)->linkGroup = 7;
    Control(p, 3, 301)->linkGroup = 7;
    SetTrackMute(p, 0, 0, 1, 0, 0);
    EXPECT_TRUE(Track(p, 3)->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE);
    EXPECT_FALSE(Track(p, 1)->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE);
    // Exclusive: the others are cleared first.
    SetTrackMute(p, 1, 1, 1, 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((Track(p, i)->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE) != 0, i == 1) << i;
    EXPECT_EQ(SCtrlAsButton(Control(p, 3, 301))->buttonState, 0);
}

TEST_F(MixerPanel, VisibleCountFitsTheTracks) {
    // The count is cut to whole pairs that the tracks fill: 3 tracks give 2 places and 7 give 6,
    // also when that means growing from 4. With 12 tracks the 8 places stay.
    const struct {
        int tracks, visibleBefore, visibleAfter;
    } cases[] = {{3, 8, 2}, {6, 8, 6}, {7, 4, 6}, {12, 8, 8}};
    for (const auto& c : cases) {
        ProjektInfo* p = Arrangement(c.tracks);
        ASSERT_NE(p, nullptr);
        SCtrlSurface* s = NSMGetPanel(p, 1);
        // The panel is as wide as its columns and the master group.
        EXPECT_EQ(s->width, 107 + (s->visibleStrips + 1) / 2 * 132) << c.tracks << " tracks";
        const int widthBefore = s->width, before = s->visibleStrips;
        // Only the count is set by hand and the width is left alone, so the change measured below
        // is the fit's own. For 3 tracks, 8 to 2 places is -3 columns, -396.
        s->visibleStrips = c.visibleBefore;
        NSMFitVisible(p);
        EXPECT_EQ(s->visibleStrips, c.visibleAfter) << c.tracks << " tracks";
        // The width follows the columns the fit added or took away.
        EXPECT_EQ(s->width - widthBefore, (c.visibleAfter - c.visibleBefore) / 2 * 132) << c.tracks;
        (void)before;
        // The mixer and project are removed in each round, so the next case starts with a panel
        // built for its own track count.
        NSMDestroyMixer(p, 1);
        DeleteProjekt(p);
    }
}

TEST_F(MixerPanel, ScrollingKeepsTheLastColumnFilled) {
    ProjektInfo* p = Arrangement(9);
    ASSERT_NE(p, nullptr);
    SCtrlSurface* s = NSMGetPanel(p, 1);
    ASSERT_EQ(s->visibleStrips, 8);
    NSMScrollTo(p, 7, 0);
    // Nine strips need 5 columns and 4 are visible, so the furthest start is the second column,
    // strip 2, and the request for 7 is cut back to it.
    EXPECT_EQ(s->firstStrip, 2) << "9 strips, 8 visible: the first visible pair is the second";
    // The layout with a first strip past the end: pairs start on even strips.
    s->visibleStrips = 4;
    s->firstStrip = 7;
    NSMLayoutStrips(p, 132, 0);
    EXPECT_EQ(s->firstStrip, 6);
    int shown = 0;
    for (int i = 0; i < 9; ++i)
        shown += (NSMGetStrip(Track(p, i), -1)->state & SCF_VISIBLE) != 0;
    // The four places from 6 would reach strip 9, which does not exist, so only three strips are
    // visible.
    EXPECT_EQ(shown, 3) << "strips 6, 7, 8";
    EXPECT_TRUE(NSMGetStrip(Track(p, 6), -1)->state & SCF_VISIBLE);
    // Both strips of a pair start at the same left edge; their controls are what is moved into the
    // right or left half.
    EXPECT_EQ(NSMGetStrip(Track(p, 6), -1)->left, NSMGetStrip(Track(p, 7), -1)->left);
}

TEST_F(MixerPanel, LinkGroupsSurviveARebuild) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    Control(p, 1, 201)->linkGroup = 5;
    SCtrlSurface* s = NSMGetPanel(p, 1);
    // Pressing the master link button puts the master faders into group 64000, a second link that
    // the saved table has to carry.
    SCtrlSetValue(SCtrlFind(s, 310, -1, 0), 1.0, SCV_CALLBACK);
    ASSERT_EQ(SCtrlFind(s, 210, -1, 0)->linkGroup, 64000);
    // The groups are saved from the live controls, so this must come before NSMOnTracksChanging
    // takes the strips away, as the null check below shows.
    NSMSavePILinkGroups(p);
    NSMOnTracksChanging(p);
    EXPECT_EQ(Control(p, 1, 201), nullptr);
    NSMOnTracksChanged(p);
    ASSERT_NE(Control(p, 1, 201), nullptr);
    EXPECT_EQ(Control(p, 1, 201)->linkGroup, 5);
    // The project table: 32-byte entries, one per master control, ended by id -1.
    const auto* table = static_cast<const NSMLinkEntry*>(p->pi_Block9600);
    ASSERT_NE(table, nullptr);
    int n = 0;
    // The limit is tested before the entry is read, so a table without its end mark does not lead
    // past the block.
    while (n < kNSMProjectLinks && table[n].id != -1)
        ++n;
    EXPECT_GT(n, 10);
    EXPECT_LT(n, kNSMProjectLinks);
    bool masterLinked = false;
    for (int i = 0; i < n; ++i)
        masterLinked |= table[i].id == 210 && table[i].group == 64000;
    EXPECT_TRUE(masterLinked);
    // A table that begins with the end mark changes nothing.
    NSMLinkEntry empty[2] = {};
    empty[0].id = -1;
    empty[1].id = 201;
    empty[1].group = 9;
    NSMRestoreLinks(NSMGetStrip(Track(p, 1), -1), empty, 2);
    EXPECT_EQ(Control(p, 1, 201)->linkGroup, 5);
    // Damaged tables stop at their limit; ids 0 are skipped.
    NSMLinkEntry damaged[3] = {};
    damaged[1].id = 201;
    damaged[1].extra = 0;
    damaged[1].group = 11;
    damaged[2].id = 201;
    damaged[2].group = 12;
    NSMRestoreLinks(NSMGetStrip(Track(p, 1), -1), damaged, 2);
    EXPECT_EQ(Control(p, 1, 201)->linkGroup, 11);
}

TEST_F(MixerPanel, MasterLinkMovesBothFaders) {
    ProjektInfo* p = Arrangement(1);
    ASSERT_NE(p, nullptr);
    SCtrlSurface* s = NSMGetPanel(p, 1);
    SCtrlSetValue(SCtrlFind(s, 310, -1, 0), 1.0, SCV_CALLBACK);
    // The link is kept in the project as bit 0 of the master flags, not only in the button.
    EXPECT_TRUE(p->pi_MasterFX.mf_Flags & 1u);
    SCtrl* left = SCtrlFind(s, 210, -1, 0);
    SCtrl* right = SCtrlFind(s, 210, -1, 1);
    const double before = SCtrlAsFader(right)->value;
    // The propagate flag carries the move on to the linked fader, and the callback flag writes the
    // gains. The right fader moves by the same -0.1 rather than being set to the left one's value.
    SCtrlSetValue(left, SCtrlAsFader(left)->value - 0.1, SCV_CALLBACK | SCV_PROPAGATE);
    EXPECT_NEAR(SCtrlAsFader(right)->value, before - 0.1, 1e-6);
    EXPECT_FLOAT_EQ(p->pi_MasterFX.mf_GainLeft, p->pi_MasterFX.mf_GainRight);
}

TEST_F(MixerPanel, ResetLeavesTracksAtZeroAndAuxSendsOff) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    SampleInfo* t = Track(p, 1);
    // These values go straight into the model, so the reset has to change the model and then bring
    // the controls into line, as the last check confirms.
    t->si_MixerBlock.tf_Volume = 1000;
    t->si_AuxSendLevel[0] = 9000;
    t->si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
    NSMResetMixer(p);
    EXPECT_EQ(t->si_MixerBlock.tf_Volume, 32767);
    EXPECT_EQ(t->si_AuxSendLevel[0], 0);
    EXPECT_FALSE(t->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE);
    // Tracks go to the highest 16-bit volume, but the masters are left at -6 dB, a gain of about
    // 0.501, with their link switched on.
    EXPECT_NEAR(20.0 * std::log10(p->pi_MasterFX.mf_GainLeft), -6.0, 0.01);
    EXPECT_TRUE(p->pi_MasterFX.mf_Flags & 1u);
    EXPECT_DOUBLE_EQ(SCtrlAsFader(Control(p, 1, 202))->value, 0.0) << "the knob shows what plays";
}

TEST_F(MixerPanel, StateRecordFieldByField) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    NSMStateRecord r{};
    r.flags = 1;
    r.firstVisible = 2;
    r.visiblePlusOne = 5;
    r.collapsed = 0x4000;
    r.mixerHeight = 435;
    r.zoomY = 1.0f;
    r.placement.length = kNSMPlacementBytes;
    r.placement.showCmd = 1;
    r.placement.rcNormalPosition = {100, 200, 735, 656};
    NSMWriteStateRecord(p, r);
    const uint8_t* area = p->pi_MasterFX.mf_MixerArea;
    int32_t word = 0;
    // The area is plain bytes, so words are copied out instead of being read through a cast
    // pointer. The placement starts at byte 28 with its length, 44.
    std::memcpy(&word, area + 28, 4);
    EXPECT_EQ(word, 44);
    // The normal rectangle begins 28 bytes into the placement, after the length, flags, show
    // command and two points; byte 56 is its left edge.
    std::memcpy(&word, area + 28 + 28, 4);
    EXPECT_EQ(word, 100) << "the normal rectangle's left";
    // The bottom edge is 40 bytes into the placement, 28 + 40 = 68, and those four bytes end the
    // record at 72.
    std::memcpy(&word, area + 68, 4);
    EXPECT_EQ(word, 656) << "the last word of the 72 bytes";
    NSMStateRecord back{};
    ASSERT_TRUE(NSMReadStateRecord(p, &back));
    EXPECT_EQ(back.placement.rcNormalPosition.right, 735);
    EXPECT_EQ(back.collapsed, 0x4000);
    // A placement of another size is not taken.
    word = 40;
    // Only the length word is damaged and the rest of the record is still good, so the refusal
    // comes from the length check alone.
    std::memcpy(p->pi_MasterFX.mf_MixerArea + 28, &word, 4);
    EXPECT_FALSE(NSMReadStateRecord(p, &back));
}

TEST_F(MixerPanel, TypedValuesOutsideTheRangeAreDropped) {
    ProjektInfo* p = Arrangement(1);
    ASSERT_NE(p, nullptr);
    SCtrl* fader = Control(p, 0, 200);
    auto* raw = SCtrlAsFader(fader);
    // Without its map from user units, the fader takes the typed number as its own position, so
    // 0.25 is accepted as it is and 1.5 lies outside the range.
    raw->fromUser = nullptr;
    double v = -1;
    EXPECT_FALSE(NSMEditValue(fader, "1.5", &v));
    EXPECT_FALSE(NSMEditValue(fader, "abc", &v));
    EXPECT_TRUE(NSMEditValue(fader, "0.25", &v));
    EXPECT_DOUBLE_EQ(v, 0.25);
    // In user units (dB) through the fader's own map.
    SCtrl* pan = Control(p, 0, 201);
    // -6.0206 dB is a gain of 0.5, which the pan's map places at 0.25, half way from 0 to the
    // middle position.
    EXPECT_TRUE(NSMEditValue(pan, "-6.0206", &v));
    EXPECT_NEAR(v, 0.25, 1e-4);
    EXPECT_FALSE(NSMEditValue(Control(p, 0, 301), "0.5", &v)) << "a button takes no number";
}

TEST_F(MixerPanel, DescriptionsOfControls) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    SCtrlSurface* s = NSMGetPanel(p, 1);
    char text[512];
    ASSERT_TRUE(NSMDescribeControlText(SCtrlFind(s, 210, -1, 1), false, text, sizeof text));
    const std::string master = text;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // beginning of the text.
    EXPECT_EQ(master.rfind("Fader Master Volume: ", 0), 0u) << master;
    EXPECT_NE(master.find(" dB"), std::string::npos) << master;
    // Columns count from 0 inside the mixer and from 1 in the text, so column 1 reads as (2);
    // track 1 below likewise becomes 2.
    EXPECT_EQ(master.substr(master.size() - 4), " (2)") << master;
    EXPECT_FALSE(NSMDescribeControlText(Control(p, 1, 301), true, text, sizeof text));
    ASSERT_TRUE(NSMDescribeControlText(Control(p, 1, 301), false, text, sizeof text));
    EXPECT_EQ(std::string(text).rfind("Piste 2 Button Mute", 0), 0u) << text;
}

TEST_F(MixerPanel, RebuildingAllPanelsOpensOnlyAWindowThatWasOpen) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    Control(p, 1, 201)->linkGroup = 5;
    ASSERT_EQ(NSMIsMixerOpen(), 0);
    NSMRefreshAll();
    EXPECT_EQ(NSMIsMixerOpen(), 0) << "a closed window stays closed";
    ASSERT_NE(NSMGetPanel(p, 1), nullptr) << "the panel is made again";
    ASSERT_NE(Control(p, 1, 201), nullptr);
    EXPECT_EQ(Control(p, 1, 201)->linkGroup, 5) << "its link groups come back";
    // A project freed while shown takes its panel with it.
    NSMOnProjectFreed(p);
    EXPECT_EQ(NSMGetPanel(p, 1), nullptr);
    EXPECT_EQ(GetMixerProject(), nullptr);
}

TEST_F(MixerPanel, TheTipShowsWhenThePointerRestsAndGoesOnAPress) {
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    HWND window = OpenWindow(p);
    ASSERT_NE(window, nullptr);
    auto* tip = static_cast<CWOX_ToolTip*>(p->pi_MixerToolTip);
    ASSERT_NE(tip, nullptr) << "the open window has the project's tip";
    SCtrl* mute = Control(p, 0, 301);
    ASSERT_NE(mute, nullptr);
    // Puts the pointer on the middle of a control. Controls are kept in unzoomed panel
    // coordinates, so the point is scaled before it becomes client pixels. The cursor is moved as
    // well, so that its position and the sent message agree.
    const auto at = [&](SCtrl* c) {
        POINT centre{static_cast<LONG>((c->left + c->width / 2) * NSMZoomX()),
                     static_cast<LONG>((c->top + c->height / 2) * NSMZoomY())};
        ::ClientToScreen(window, &centre);
        ::SetCursorPos(centre.x, centre.y);
        ::ScreenToClient(window, &centre);
        ::SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    };
    at(mute);
    // The move is sent, not posted, so tracking and the timer can be checked at once. The tip
    // itself needs the timer message, which arrives only while PumpUntil handles messages.
    EXPECT_TRUE(tip->IsTracking());
    EXPECT_TRUE(tip->IsShowTimerArmed());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tip->IsTipShown(); })) << "the rest shows the tip";
    EXPECT_STREQ(static_cast<const char*>(tip->GetToolText(kNSMTipTool)), NSMHelpText(750));
    EXPECT_FALSE(tip->IsShowTimerArmed());
    // A press takes it away and stops tracking until the next rest over a control.
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageA(window, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(tip->IsTipShown());
    EXPECT_FALSE(tip->IsTracking());
    // A meter has no tip: the armed show timer is stopped.
    at(mute);
    // The timer has to be running before the move to the meter, or the check after it would pass
    // without anything being stopped.
    ASSERT_TRUE(tip->IsShowTimerArmed());
    SCtrl* meter = SCtrlFindInStrip(Track(p, 0), 220, -1, 0, -1);
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->kind, SCTRL_METER);
    at(meter);
    EXPECT_FALSE(tip->IsShowTimerArmed());
    // The tip goes with the window.
    NSMCloseMixerWindow(p, 1);
    EXPECT_EQ(p->pi_MixerToolTip, nullptr);
}

TEST_F(MixerPanel, AFaderEditsItsNumberThroughTheNumericEdit) {
    ProjektInfo* p = Arrangement(1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(OpenWindow(p), nullptr);
    SCtrl* pan = Control(p, 0, 201);
    ASSERT_NE(pan, nullptr);
    // This style is what selects the numeric edit for a control, so the checks below mean
    // something only when it is set.
    ASSERT_TRUE(pan->style & kNSMNumericEditStyle);
    NSMBeginEdit(pan);
    HWND editor = pan->surface->editor;
    ASSERT_NE(editor, nullptr);
    // The permanent map returns only objects attached to the window and makes no temporary one, so
    // null would mean a plain edit without the skinned class.
    auto* numeric = dynamic_cast<CWOX_Edit*>(CWnd::FromHandlePermanent(editor));
    ASSERT_NE(numeric, nullptr) << "the editor goes through the skinned edit";
    EXPECT_TRUE(numeric->IsNumeric());
    EXPECT_STREQ(static_cast<const char*>(numeric->GetNumberFormat()), "%.2f");
    // A fader without a step of its own gets 0.1.
    EXPECT_DOUBLE_EQ(numeric->GetNumericStep(),
                     SCtrlAsFader(pan)->step != 0.0 ? SCtrlAsFader(pan)->step : 0.1);
    EXPECT_TRUE(::GetWindowLongA(editor, GWL_STYLE) & 1024);
    // Letters are refused; a number typed and stepped up once.
    ::SetWindowTextA(editor, "");
    for (char ch : std::string("x-6y"))
        ::SendMessageA(editor, WM_CHAR, static_cast<WPARAM>(ch), 0);
    char text[64] = "";
    ::GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "-6");
    ::SendMessageA(editor, WM_KEYDOWN, VK_DOWN, 0);
    ::GetWindowTextA(editor, text, sizeof text);
    char expected[64];
    // The down key takes one step off the typed -6 and writes the number in the two-decimal
    // format; with a step of 0.1 that is "-6.10".
    std::snprintf(expected, sizeof expected, "%.2f", -6.0 - numeric->GetNumericStep());
    EXPECT_STREQ(text, expected);
    // Enter takes it through the pan's dB map (-6.02 dB is a quarter) and the edit goes.
    ::SetWindowTextA(editor, "-6.0206");
    ::SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(::IsWindow(editor));
    // The object outlives its window, which is why it can still be asked here and serve the next
    // edit. TearDown frees it through NSMFreeNumericEdit.
    EXPECT_EQ(numeric->m_hWnd, nullptr) << "the skinned edit is detached";
    EXPECT_NEAR(SCtrlAsFader(pan)->value, 0.25, 1e-4);
    // A second edit reuses the object on the new window; Escape leaves the value.
    NSMBeginEdit(pan);
    ASSERT_EQ(CWnd::FromHandlePermanent(pan->surface->editor), numeric) << "the skinned edit is used again";
    ::SetWindowTextA(pan->surface->editor, "-1");
    ::SendMessageA(pan->surface->editor, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_NEAR(SCtrlAsFader(pan)->value, 0.25, 1e-4);
    EXPECT_EQ(pan->surface->editor, nullptr);
    // Losing the focus ends an edit from within the skinned edit's own handler.
    NSMBeginEdit(pan);
    // The handle is kept apart because the surface clears its own when the edit ends, and the
    // window must still be tested afterwards.
    HWND third = pan->surface->editor;
    ASSERT_NE(third, nullptr);
    ::SetWindowTextA(third, "-1");
    ::SendMessageA(third, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(::IsWindow(third));
    EXPECT_EQ(pan->surface->editor, nullptr);
    // The typed -1 dB would have moved the pan well away from 0.25, so the unchanged value shows
    // that losing the focus drops the text.
    EXPECT_NEAR(SCtrlAsFader(pan)->value, 0.25, 1e-4);
}

TEST_F(MixerPanel, TrackLinkTablesTravelInTheMixerChunk) {
    static const TMixerChunkServices chunk = {&NSMBeforeMixerChunkWrite, &NSMAfterMixerChunkRead,
                                              &NSMTrackLinkTable, &NSMSetTrackLinkTable};
    SetMixerChunkServices(&chunk);
    ProjektInfo* p = Arrangement(2);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> bytes;
    // Brings the link tables up to date from the controls before encoding. It is called again
    // after the group change below, as the encoder would otherwise write the earlier tables.
    NSMBeforeMixerChunkWrite(p);
    // The master faders' link makes a chunk; without a track group it ends with the project table.
    ASSERT_TRUE(EncodeMixerChunk(p, &bytes));
    int32_t entries = 0;
    std::memcpy(&entries, bytes.data() + 16, 4);
    // 16 bytes of header, the 4-byte count at offset 16 and 32 bytes for each entry add up to the
    // whole chunk, so no track table follows.
    EXPECT_EQ(bytes.size(), 20 + 32 * size_t(entries));
    Control(p, 1, 201)->linkGroup = 5;
    NSMBeforeMixerChunkWrite(p);
    ASSERT_TRUE(EncodeMixerChunk(p, &bytes));
    // The bytes as docs/MixerChunk.md lays them out: version, tracks and volumes, the project
    // table, then each track's count and 32-byte entries.
    const auto word = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    ASSERT_EQ(word(0), 1);
    ASSERT_EQ(word(4), 2);
    // Steps over the 16 header bytes, the project table's count and its entries, to the count of
    // the first track.
    size_t at = 16 + 32 * size_t(word(16)) + 4;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> tables;
    for (int track = 0; track < 2; ++track) {
        ASSERT_LE(at + 4, bytes.size());
        const int32_t count = word(at);
        ASSERT_GE(count, 1);
        ASSERT_LE(at + 4 + 32 * size_t(count), bytes.size());
        tables.emplace_back();
        // In each 32-byte entry the id is the second word and the group the fourth.
        for (int32_t i = 0; i < count; ++i)
            tables.back().emplace_back(word(at + 4 + 32 * i + 4), word(at + 4 + 32 * i + 12));
        at += 4 + 32 * size_t(count);
    }
    // Ending exactly at the size shows that the counts account for every byte, with nothing after
    // the last table.
    EXPECT_EQ(at, bytes.size());
    const auto group = [&](int track, int32_t id) {
        for (auto [entryId, entryGroup] : tables[size_t(track)])
            if (entryId == id)
                return entryGroup;
        // A value apart from the groups expected below, so a missing entry cannot pass as an
        // unlinked control, whose group is 0.
        return -100;
    };
    EXPECT_EQ(group(1, 201), 5);
    EXPECT_EQ(group(0, 201), 0);
    // Read into a movie whose mixer shows already, and into one whose mixer is made afterwards.
    ProjektInfo* shown = Arrangement(2);
    ASSERT_TRUE(ReadMixerChunk(shown, bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(Control(shown, 1, 201)->linkGroup, 5);
    EXPECT_EQ(Control(shown, 0, 201)->linkGroup, 0);
    // This project has no strips when the chunk is read, so the table has to wait in the project
    // until NSMShowProject builds them.
    ProjektInfo* later = Arrangement(2, false);
    ASSERT_TRUE(ReadMixerChunk(later, bytes.data(), static_cast<uint32_t>(bytes.size())));
    NSMShowProject(later);
    ASSERT_NE(Control(later, 1, 201), nullptr);
    EXPECT_EQ(Control(later, 1, 201)->linkGroup, 5);
    // Cut inside the second track's table: what is whole is taken, nothing past the bytes.
    ProjektInfo* cut = Arrangement(2);
    // 40 bytes are the last entry and 8 bytes of the one before it, so the count of the second
    // track promises more than is there. The read still succeeds with the first track's table
    // whole.
    ASSERT_TRUE(ReadMixerChunk(cut, bytes.data(), static_cast<uint32_t>(bytes.size() - 40)));
    EXPECT_EQ(Control(cut, 0, 201)->linkGroup, 0);
    // TearDown does not withdraw these services, so the test does it to keep them from reaching
    // the tests that follow.
    SetMixerChunkServices(nullptr);
}
