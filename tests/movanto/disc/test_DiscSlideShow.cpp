// Photo discs in the host: the transition kinds the disc knows, the records refused when they
// are too small or name no movie, and burns that find nothing neither write a slide-show file
// nor start the burner but say so (the pictures, the files and the image: slideshow_check.py).
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscSlideShow.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Only the address of this is used, as the non-null pi_View that makes a project count as shown.
// The value is not read.
int g_view = 0;

class SlideShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The hook keeps the text of each message in asked, so a test can count and read them. A
        // box without buttons of its own is answered with IDOK, one with its own buttons with 2.
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return q.buttons.empty() ? IDOK : 2;
        });
    }
    void TearDown() override {
        // The hook captures this, so it is taken away before the fixture goes.
        win32::SetAnswerHook({});
        // Each round takes the head of the list afresh, because the project just deleted cannot
        // lead to its successor. pi_View is cleared first, since it points at g_view and not at a
        // real view.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList)) {
            p->pi_View = nullptr;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }
    // A shown movie of five tracks with an object without media on the first and the fifth.
    ProjektInfo* Movie() {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 5;
        d.pd_FileName = "Vacances.OVQ";
        d.pd_Folder = folder.c_str();
        // May return null, which the tests catch with ASSERT_TRUE before they use the movie.
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (!p)
            return nullptr;
        p->pi_View = &g_view;
        SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        // i counts the tracks from 0, so 0 and 4 are the first and the fifth. The objects get a
        // length of 48000 but no source, which is why the tests expect no pictures and no sounds.
        for (int i = 0; t; ++i, t = CountedListNext(t)) {
            if (i != 0 && i != 4)
                continue;
            PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
            o->ple_StartZeit = 0;
            o->ple_EndZeit = o->ple_TempEndZeit = 48000;
            ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        }
        return p;
    }

    // dir must stay declared before folder: members are initialised in order of declaration, and
    // folder is built from dir.
    testsupport::ScopedTempDir dir;
    std::string folder = dir.str() + "/";
    std::vector<std::string> asked;
};

// A plug-in's kind is 10 plus its sub number: 3 gives 13, while a sub of -1 gives plain 10.
// Crossfade, alpha and an unset kind all give 0.
TEST(SlideTransition, TheDiscsKindsFollowTheModelsAndOthersAreZero) {
    const struct {
        int32_t kind, sub;
        uint32_t want;
    } cases[] = {
        {TRANSITION_CUT, -1, 1},       {TRANSITION_FADE_IN, -1, 2},       {TRANSITION_FADE_OUT, -1, 3},
        {TRANSITION_CROSSFADE, -1, 0}, {TRANSITION_THROUGH_BLACK, -1, 4}, {TRANSITION_PLUGIN, 3, 13},
        {TRANSITION_PLUGIN, -1, 10},   {TRANSITION_ALPHA, 2, 0},          {TRANSITION_NOT_SET, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlideTransitionKind(c.kind, c.sub), c.want) << c.kind << "/" << c.sub;
}

TEST(SlideShowPaths, ALineNamesTheFolderNameAndExtensionWithoutDrive) {
    char out[260];
    // Neither path has a drive, so both come back whole, even the bare name without folder or
    // extension.
    EXPECT_STREQ(PathWithoutDrive("/home/anne/Photos/plage.jpg", out, sizeof out),
                 "/home/anne/Photos/plage.jpg");
    EXPECT_STREQ(PathWithoutDrive("plage", out, sizeof out), "plage");
}

TEST_F(SlideShow, RecordsAreFilledOnlyForAMovieAndTheirWholeSize) {
    ProjektInfo* movie = Movie();
    ASSERT_TRUE(movie);
    TSlideShowInfo show{};
    // The caller states the record's size in cbSize before the call. One byte less than the whole
    // is already refused.
    show.cbSize = sizeof show - 1;
    EXPECT_FALSE(GetSlideShowInfo(movie, &show)) << "a record too small";
    show.cbSize = sizeof show;
    EXPECT_FALSE(GetSlideShowInfo(nullptr, &show));
    // A non-null pointer is not enough: the address of the record itself is no project in the list
    // and has to be turned down.
    EXPECT_FALSE(GetSlideShowInfo(reinterpret_cast<ProjektInfo*>(&show), &show)) << "no open movie";
    EXPECT_FALSE(GetSlideShowInfo(movie, nullptr));
    ASSERT_TRUE(GetSlideShowInfo(movie, &show));
    EXPECT_STREQ(show.folder, folder.c_str());
    // The project was created as "Vacances.OVQ"; the record carries the name without its
    // extension.
    EXPECT_STREQ(show.name, "Vacances");
    EXPECT_EQ(show.pictures, 0u) << "an object without media is no picture";
    EXPECT_EQ(show.sounds, 0u);

    TSlideInfo slide{};
    slide.cbSize = sizeof slide;
    // With no pictures in the movie, index 0 is already one past the end.
    EXPECT_FALSE(GetSlideInfo(movie, 0, &slide)) << "past the last picture";
    EXPECT_FALSE(GetSlideInfo(movie, -1, &slide));
    TSlideAudioInfo sound{};
    sound.cbSize = sizeof sound - 4;
    EXPECT_FALSE(GetSlideAudioInfo(movie, 0, &sound));
}

TEST_F(SlideShow, BurnsThatFindNothingWriteNoFileAndStartNoBurner) {
    ProjektInfo* movie = Movie();
    ASSERT_TRUE(movie);
    // A missing list and a count of 0 both end quietly with 0, without a message.
    EXPECT_EQ(BurnSlideShows(nullptr, 1), 0);
    EXPECT_EQ(BurnSlideShows(&movie, 0), 0);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(asked.empty()) << "nothing to burn was said for no movie: " << asked.front();
    // A slide show of movies without pictures or sounds says so, and offers no burner's download.
    EXPECT_EQ(BurnSlideShows(&movie, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "Vacances.m3x"));
    // ASSERT rather than EXPECT, because the next line indexes the list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Photo Jukebox interactif : aucune image"), std::string::npos) << asked[0];
    EXPECT_EQ(CBBurnDisc(2, &movie, 1), 1);
    ASSERT_EQ(asked.size(), 2u);

    // A JPEG disc of shown movies without pictures says so.
    EXPECT_EQ(CBBurnDisc(4, &movie, 1), 1);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[2].find("disque JPEG : aucune image"), std::string::npos) << asked[2];
    EXPECT_EQ(ExportJpegsFromVIP(movie, nullptr), 0);
}

} // namespace
