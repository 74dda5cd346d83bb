// The object tooltip: which hits count, the texts, the arming and showing steps as the mouse
// moves, and the window showing a tagged object's tip when its timer comes.
#include "views/ArrangerToolTip.h"
#include "views/ArrangerView.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/FileLists.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

using searchtest::TestModel;
using views::TipPart;
using views::TipTags;

namespace {

// Only a body looks at the medium and the tags: it needs a sound medium and a title, artist and
// album that are neither null nor empty, with an album other than "inconnu". The effect button and
// the placeholder count with no tags at all, and the button even on a video.
TEST(ArrangerToolTip, OnlyFullyTaggedSoundBodiesAndTheButtonsCount) {
    const TipTags full{"Song", "Band", "Record"};
    const struct {
        TipPart part;
        uint32_t media;
        TipTags tags;
        bool counts;
    } cases[] = {
        {TipPart::Body, SI_HARDDISK, full, true},
        {TipPart::Body, SI_VIDEO, full, false},                           // not a sound medium
        {TipPart::Body, SI_HARDDISK, {"Song", "Band", "inconnu"}, false}, // the unknown album
        {TipPart::Body, SI_HARDDISK, {"Song", "", "Record"}, false},
        {TipPart::Body, SI_HARDDISK, {nullptr, "Band", "Record"}, false},
        {TipPart::EffectButton, SI_VIDEO, {}, true},
        {TipPart::Placeholder, 0, {}, true},
        {TipPart::None, SI_HARDDISK, full, false},
    };
    // The album is replaced by "-" in the failure message because rows without tags have no text
    // to print.
    for (const auto& c : cases)
        EXPECT_EQ(views::TipCounts(c.part, c.media, c.tags), c.counts)
            << static_cast<int>(c.part) << " " << (c.tags.album ? c.tags.album : "-");
}

TEST(ArrangerToolTip, EachPartHasItsText) {
    // The tags go in as title, artist, album. The length comes as finished text and is put in
    // brackets unchanged, and the line between title and artist holds one space.
    EXPECT_EQ(views::TipText(TipPart::Body, SI_HARDDISK, {"Song", "Band", "Record"}, "00:00:03:00"),
              "Song (00:00:03:00)\n \nArtiste: Band\nAlbum: Record");
    // One missing tag empties the whole text; no partly filled tip is made.
    EXPECT_EQ(views::TipText(TipPart::Body, SI_HARDDISK, {"Song", nullptr, "Record"}, "x"), "");
    EXPECT_EQ(views::TipText(TipPart::EffectButton, 0, {}, nullptr), "Effets");
    EXPECT_EQ(views::TipText(TipPart::VolumeButton, SI_VIDEO, {}, nullptr), "Volume");
    // The volume button is the part whose text depends on the medium: on a picture the same button
    // stands for rotation.
    EXPECT_EQ(views::TipText(TipPart::VolumeButton, SI_PICTURE, {}, nullptr), "Rotation de l'image à 90°");
    EXPECT_EQ(views::TipText(TipPart::TitleButton, 0, {}, nullptr), "Éditeur de titres");
    EXPECT_EQ(views::TipText(TipPart::LengthButton, 0, {}, nullptr), "Adapter la longueur d'objet");
    EXPECT_EQ(views::TipText(TipPart::Placeholder, 0, {}, nullptr),
              "Veuillez insérer vos enregistrements ici.");
    EXPECT_EQ(views::TipText(TipPart::None, 0, {}, nullptr), "");
}

// Drives the tracker without a window: each call takes the mouse point, the object under it and
// whether a button is held, and answers what to do with the timer and the tip. A timerMs of 0
// means that no timer is to be set.
TEST(ArrangerToolTip, MovesArmShowAgainQuicklyAndStopWithAButton) {
    views::TipTracker t;
    PlayListEntry a{}, b{};
    // The first move only arms.
    views::TipAction act = views::TipMouseMove(t, POINT{10, 10}, &a, false);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(act.timerMs, 0);
    // Armed: a move with an object sets the first delay; without one, only stops.
    act = views::TipMouseMove(t, POINT{10, 10}, &a, false);
    // The point is the one of the arming move, yet this call starts the timer: arming does not
    // make a point count as resting.
    EXPECT_TRUE(act.killTimer && act.hide);
    EXPECT_EQ(act.timerMs, TOOLTIP_FIRST_MS);
    act = views::TipMouseMove(t, POINT{10, 10}, &a, false); // resting: nothing new
    EXPECT_FALSE(act.killTimer || act.hide);
    EXPECT_EQ(act.timerMs, 0);
    act = views::TipMouseMove(t, POINT{12, 10}, nullptr, false);
    EXPECT_TRUE(act.killTimer);
    EXPECT_EQ(act.timerMs, 0);
    // Shown: the same object keeps its tip and comes again after the short delay; another
    // object hides it first; no object disarms.
    t.state = 1;
    // No timer runs here, so the shown state is set by hand. From here on each call moves the
    // point by a pixel, as an unchanged point would count as resting.
    t.shown = &a;
    act = views::TipMouseMove(t, POINT{13, 10}, &a, false);
    EXPECT_FALSE(act.hide);
    EXPECT_EQ(act.timerMs, TOOLTIP_NEXT_MS);
    act = views::TipMouseMove(t, POINT{14, 10}, &b, false);
    EXPECT_TRUE(act.hide);
    EXPECT_EQ(act.timerMs, TOOLTIP_NEXT_MS);
    act = views::TipMouseMove(t, POINT{15, 10}, nullptr, false);
    EXPECT_TRUE(act.hide);
    // Back at 0 the tracker is armed only, so the next object waits for the first delay again, not
    // the short one.
    EXPECT_EQ(t.state, 0);
    // A held button stops everything.
    act = views::TipMouseMove(t, POINT{16, 10}, &a, true);
    EXPECT_TRUE(act.killTimer && act.hide);
    EXPECT_EQ(act.timerMs, 0);
}

TEST(ArrangerToolTip, TheWindowShowsATaggedObjectsTipWhenItsTimerComes) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 1000000);
    for (int i = 0; i < 2; ++i) {
        model.Track(a, i)->si_TrackViews[0].tvs_Start = 0;
        model.Track(a, i)->si_TrackViews[0].tvs_End = 1000000;
    }
    // The object covers 100000 to 500000, so the position 150000 used for the mouse below falls on
    // its body.
    PlayListEntry* o = model.AddObject(model.Track(a, 0), 100000, 500000, model.Media(SI_HARDDISK));
    char album[] = "Record", artist[] = "Band", title[] = "Song";
    // These slots run album, artist, title, the reverse of TipTags. They take plain pointers to
    // the arrays of this test.
    char** tags = GetObjectTagTexts(o);
    tags[0] = album;
    tags[1] = artist;
    tags[2] = title;
    views::RegisterArrangerViews();
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 600, 300});
    ASSERT_NE(w, nullptr);
    const TrackViewState& row = model.Track(a, 0)->si_TrackViews[0];
    // The row's place is read after the window was made, since the layout of the window decides
    // it.
    const int32_t x = PositionToViewXClamped(&row, 150000), y = row.tvs_Y + 4;
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    EXPECT_EQ(views::ShownToolTipText(), "");
    // The message is sent directly, so the test does not wait for the real delay.
    SendMessageA(w, WM_TIMER, IDT_TOOLTIP, 0);
    const std::string shown = views::ShownToolTipText();
    EXPECT_EQ(shown.substr(0, 6), "Song (");
    EXPECT_NE(shown.find("Artiste: Band\nAlbum: Record"), std::string::npos) << shown;
    // A press takes it away.
    SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(views::ShownToolTipText(), "");
    // The album "inconnu" gives no tip.
    char unknown[] = "inconnu";
    tags[0] = unknown;
    // One pixel further on, because a move to the same point would start nothing.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x + 1, y));
    SendMessageA(w, WM_TIMER, IDT_TOOLTIP, 0);
    EXPECT_EQ(views::ShownToolTipText().find("inconnu"), std::string::npos);
    // The arrays end before the model does, so the object must not keep pointing at them.
    tags[0] = tags[1] = tags[2] = nullptr;
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    // Layout and records are kept by arrangement, so they are dropped while the model still holds
    // it.
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

} // namespace
