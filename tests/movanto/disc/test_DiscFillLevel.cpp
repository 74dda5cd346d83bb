// The used space the host sums itself for the photo, media and duration discs: over the shown
// movies, from their pictures and sounds on the right tracks and their lengths.
#include "TestSupport.h"
#include "disc/DiscFillLevel.h"

#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

class SummedDiscSpace : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        // The objects' media are the test's own: the movies let go of them before they go.
        for (PlayListEntry* o : objects)
            o->ple_Sample = nullptr, o->ple_PI = nullptr;
        for (ProjektInfo* p : movies) {
            p->pi_View = nullptr;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }
    ProjektInfo* NewMovie(int32_t tracks, int32_t rate) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = "/films/";
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        EXPECT_NE(p, nullptr);
        if (p) {
            p->pi_Periods = rate;
            p->pi_View = &shown;
            movies.push_back(p);
        }
        return p;
    }
    // An object of the kind on the track, its media the file (empty: none).
    void Add(ProjektInfo* p, int track, uint32_t kind, const std::string& file, int32_t start, int32_t end) {
        SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        for (int i = 0; t && i < track; ++i)
            t = CountedListNext(t);
        ASSERT_NE(t, nullptr);
        auto& sample = samples.emplace_back(std::make_unique<SampleInfo>());
        sample->si_Flags = kind;
        auto& source = sources.emplace_back(std::make_unique<ProjektInfo>());
        if (!file.empty()) {
            std::snprintf(source->pi_DirName, sizeof source->pi_DirName, "%s/", dir.str().c_str());
            std::snprintf(source->pi_FileName, sizeof source->pi_FileName, "%s", file.c_str());
        }
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        ASSERT_NE(o, nullptr);
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = end;
        o->ple_Sample = sample.get();
        o->ple_PI = source.get();
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        objects.push_back(o);
    }

    ScopedTempDir dir;
    int shown = 0;
    std::vector<ProjektInfo*> movies;
    std::vector<PlayListEntry*> objects;
    std::vector<std::unique_ptr<SampleInfo>> samples;
    std::vector<std::unique_ptr<ProjektInfo>> sources;
};

// One movie of 2.5 s holding pictures and sounds on its first and second track: a photo disc
// counts the first track's pictures, a media disc the files of those pictures (with a ".jpx"
// companion where there is one) and of the other tracks' sounds, the duration discs the whole
// seconds; a movie that is not shown adds nothing.
TEST_F(SummedDiscSpace, EachDiscTypeCountsItsOwnPartOfTheShownMovies) {
    WriteFileText(dir.file("beach.jpg"), std::string(1000, 'p'));
    WriteFileText(dir.file("beach.jpx"), std::string(300, 'x'));
    WriteFileText(dir.file("dune.jpg"), std::string(500, 'p'));
    WriteFileText(dir.file("waves.wav"), std::string(700, 'w'));
    WriteFileText(dir.file("first.wav"), std::string(11, 'w'));
    WriteFileText(dir.file("late.jpg"), std::string(13, 'p'));
    ProjektInfo* movie = NewMovie(2, 48000);
    ASSERT_NE(movie, nullptr);
    Add(movie, 0, SI_PICTURE, "beach.jpg", 0, 48000);
    Add(movie, 0, SI_PICTURE, "dune.jpg", 48000, 96000);
    Add(movie, 0, SI_PICTURE, "gone.jpg", 96000, 120000); // its file is missing
    Add(movie, 0, 0x20u, "first.wav", 0, 1000);           // a sound on the pictures' track
    Add(movie, 1, 0x20u, "waves.wav", 0, 96000);
    Add(movie, 1, SI_PICTURE, "late.jpg", 0, 1000); // a picture off the first track
    ProjektInfo* hidden = NewMovie(1, 48000);
    ASSERT_NE(hidden, nullptr);
    Add(hidden, 0, SI_PICTURE, "beach.jpg", 0, 48000000);
    hidden->pi_View = nullptr;

    const struct {
        int32_t type;
        HRESULT result;
        uint64_t used;
    } cases[] = {
        {4, S_OK, 3 * 200000},    {5, S_OK, 1000 + 300 + 500 + 700},
        {6, S_OK, 2 * 600000},    {7, S_OK, 2 * 1500000},
        {8, S_OK, 2 * 600000},    {3, E_FAIL, 0},
        {9, E_FAIL, 0},
    };
    for (const auto& c : cases) {
        uint64_t used = 99;
        EXPECT_EQ(SumUsedSizeByKind(c.type, &used), c.result) << c.type;
        EXPECT_EQ(used, c.used) << c.type;
    }
    EXPECT_EQ(SumUsedSizeByKind(4, nullptr), E_FAIL);
}

// A long movie at 600000 bytes a second goes beyond 32 bits without wrapping; a movie without
// tracks spoils a photo disc's sum and one without a sample rate a duration disc's.
TEST_F(SummedDiscSpace, LongMoviesAddUpAndMoviesThatCannotBeCountedFailTheSum) {
    ProjektInfo* hour = NewMovie(1, 48000);
    ASSERT_NE(hour, nullptr);
    Add(hour, 0, SI_PICTURE, "", 0, 3600 * 48000);
    uint64_t used = 0;
    ASSERT_EQ(SumUsedSizeByKind(6, &used), S_OK);
    EXPECT_EQ(used, 3600ull * 600000);

    ProjektInfo* noRate = NewMovie(1, 0);
    ASSERT_NE(noRate, nullptr);
    EXPECT_EQ(SumUsedSizeByKind(7, &used), E_FAIL);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(SumUsedSizeByKind(4, &used), S_OK) << "a photo disc does without the rate";
    ProjektInfo* noTracks = NewMovie(0, 48000);
    ASSERT_NE(noTracks, nullptr);
    EXPECT_EQ(SumUsedSizeByKind(4, &used), E_FAIL);
    EXPECT_EQ(used, 0u);
}

} // namespace
