// Spanning a movie over discs: how many pieces a size needs at a capacity, the piece files
// "<name>_discN.MFI" with one movie each (walked by a RIFF reader written from the chunk layout),
// and the cut of a movie from the play cursor into a new movie with its copy number.
#include "ShownMovies.h"
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "disc/DiscSpanning.h"
#include "model/ArrangementCutting.h"
#include "model/FileImport.h"
#include "model/NewProjects.h"
#include "model/ListEntries.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"
#include "views/DocCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Equals 0.1 s at 48000 samples per second, the length of the tone that ImportedMovie makes, so
// both kinds of movie are built from objects of the same length.
constexpr int32_t kObject = 4800;  // samples
int64_t g_bytesPerSample = 0;      // the estimate's rate
// Paths handed to the reload service. A global, because the services are plain function pointers
// and their lambda can capture nothing.
std::vector<std::string> g_reloaded;

// Size grows in proportion to length, so cutting a movie shrinks its estimate by the same share. A
// rate of 0 gives 0 bytes, which the tests use for "no estimate".
int64_t EstimateByLength(ProjektInfo* a) {
    return g_bytesPerSample * GetEndOfLastObject(a, 1);
}

class DiscSpanning : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // Static, so that the pointer given to SetDiscSpanningServices stays valid after SetUp
        // returns. The reload entry only notes the path and loads nothing, so the movies stay in
        // memory as the spanning left them.
        static const DiscSpanningServices services{&EstimateByLength, nullptr,
                                                   [](const char* path) { g_reloaded.push_back(path); }};
        SetDiscSpanningServices(&services);
        ResetDiscProjectInfo();
        RegisterProjectLoaderServices();
        SetAppCommandHandler(&shownmovies::DocumentStandIn);
        // The globals outlive a test, so the list is emptied here. g_bytesPerSample is not reset:
        // a test that needs an estimate sets its own rate.
        g_reloaded.clear();
    }
    void TearDown() override {
        // The movies go first, while the sample base and the services are still in place.
        shownmovies::DeleteAll();
        SetAppCommandHandler(nullptr);
        SetDiscSpanningServices(nullptr);
        ResetDiscProjectInfo();
        FreeSampleBase();
    }
    // A shown movie of `count` back-to-back objects on its first track.
    ProjektInfo* Movie(int count) {
        return shownmovies::Movie(dir.str(), "movie.OVQ", count, kObject);
    }
    // A shown movie of `count` pieces of one short sound file, back to back.
    ProjektInfo* ImportedMovie(int count) {
        // Starts from an empty movie and appends the same file count times. Needs ffmpeg on the
        // machine; a failed import gives null.
        ProjektInfo* p = Movie(0);
        const std::string wav = dir.file("tone.wav");
        EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 "
                                          "-t 0.1 -ac 2 -c:a pcm_s16le '" + wav + "'"),
                  0);
        for (int i = 0; i < count; ++i)
            if (!LoadFileIntoArrangement(wav.c_str(), nullptr, 0, 0x7FFFFFFF, p, 0, 1, 0, 0x800000u, -1))
                return nullptr;
        return p;
    }
    void DiscProject(const char* name) {
        RegisterDiscProjectRecord();
        SetDiscProjectFolder((dir.str() + "/").c_str());
        SetDiscProjectFileName(name);
    }
    // Sizes so that the movie's length is `mib` MiB.
    static void SizeOf(ProjektInfo* a, int64_t mib) {
        // The division rounds down, so 1 is added to reach at least mib. For 100 objects (480000
        // samples) and 581 MiB the rate is 1269 + 1 = 1270, which makes about 581.4 MiB. The movie
        // must not be empty, as its length is the divisor.
        g_bytesPerSample = mib * 1048576 / GetEndOfLastObject(a, 1) + 1;
    }
    // File names in the order of the project list, so a comparison checks the order of the pieces
    // too.
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
            out.push_back(p->pi_FileName);
        return out;
    }
    // The movie names of a movie file, by the outside RIFF walker.
    std::string Walk(const std::string& file) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR
                                          "/tests/movanto/disc/piece_walk.py '" + file + "'",
                                          &out),
                  0)
            << out;
        return out;
    }

    testsupport::ScopedTempDir dir;
};

TEST_F(DiscSpanning, PiecesNeededFollowTheCapacityLessTheReserve) {
    ProjektInfo* a = Movie(100);
    ASSERT_NE(a, nullptr);
    // Finds the smallest rate that reaches 580 MiB. Here 1267 falls just short and 1268 gives
    // about 580.4 MiB, which still has to count as 580: the most that 650 holds after a reserve of
    // 70.
    g_bytesPerSample = 580LL * 1048576 / GetEndOfLastObject(a, 1);
    while (g_bytesPerSample * GetEndOfLastObject(a, 1) < 580LL * 1048576)
        ++g_bytesPerSample;
    // Null means that nothing was split off, whether the movie fits or the split is refused.
    EXPECT_EQ(SplitOffNextDisc(a, 28, 650), nullptr) << "580 MiB fits on 650";
    EXPECT_EQ(SplitOffNextDisc(a, 27, 0), nullptr);
    SizeOf(a, 581);
    EXPECT_EQ(SplitOffNextDisc(a, 27, 0), nullptr) << "a DVD takes 4330 MiB";
    // 70 less the reserve leaves 0, which must not lead to pieces without length.
    EXPECT_EQ(SplitOffNextDisc(a, 28, 70), nullptr) << "no room beside the reserve";
    g_bytesPerSample = 0;
    EXPECT_EQ(SplitOffNextDisc(a, 28, 650), nullptr) << "no estimate";
    EXPECT_EQ(Names().size(), 1u);

    SizeOf(a, 581);
    ProjektInfo* n = SplitOffNextDisc(a, 28, 650);
    ASSERT_NE(n, nullptr);
    // 100 * 580 / 581 = 99 percent of the length stays.
    EXPECT_EQ(GetEndOfLastObject(a, 1), 99 * kObject);
    // The last object moves to the new movie, where it starts at 0 again and is covered by the
    // range.
    EXPECT_EQ(GetEndOfLastObject(n, 1), kObject);
    EXPECT_EQ(GetRangeStartPos(n), 0);
    EXPECT_EQ(GetRangeEndPos(n), kObject);
    EXPECT_EQ(n->pi_StateFlags & PI_STATE_NOT_ON_DISC, PI_STATE_NOT_ON_DISC);

    // SizeOf works from the present length, so the 99 objects left are rated anew to just over
    // 4330 MiB.
    SizeOf(a, 4331);
    EXPECT_NE(SplitOffNextDisc(a, 27, 0), nullptr) << "one MiB over the DVD";
}

TEST_F(DiscSpanning, AMovieOverThreeDiscsLeavesThreePieceFilesOfOneMovieEach) {
    ProjektInfo* a = ImportedMovie(20);
    ASSERT_NE(a, nullptr);
    DiscProject("movie.MFI");
    // At 580 MiB a disc, 1500 needs three. The first keeps 38 percent (570), the second 62 percent
    // of the remaining 930 (about 577), and the last about 353 fit as they are.
    SizeOf(a, 1500);
    EXPECT_EQ(OnDiscSpaceNotice(28, 650), 0);
    for (const char* name : {"movie_disc1", "movie_disc2", "movie_disc3"}) {
        const std::string file = dir.file(std::string(name) + ".MFI");
        ASSERT_TRUE(fs::exists(file)) << name;
        EXPECT_EQ(Walk(file), std::string(name) + ".OVQ\n") << name;
    }
    EXPECT_FALSE(fs::exists(dir.file("movie_disc4.MFI")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"movie_disc1.OVQ", "movie_disc2.OVQ", "movie_disc3.OVQ"}));
    // What is loaded again is the project the user had open, not one of its pieces.
    EXPECT_EQ(g_reloaded, (std::vector<std::string>{dir.file("movie.MFI")}));
    // The flag that SplitOffNextDisc sets on a new movie must be gone once the pieces are written.
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
        EXPECT_EQ(p->pi_StateFlags & PI_STATE_NOT_ON_DISC, 0u) << p->pi_FileName;
}

TEST_F(DiscSpanning, AMovieThatFitsOrNoDiscProjectWritesNoPiece) {
    ProjektInfo* a = ImportedMovie(3);
    ASSERT_NE(a, nullptr);
    SizeOf(a, 1500);
    // The movie would need three discs, yet without a disc project nothing is written or loaded
    // again.
    EXPECT_EQ(SpanDiscProject(1, 28, 650), 0) << "no disc project to save";
    EXPECT_TRUE(g_reloaded.empty());
    DiscProject("movie.MFI");
    SizeOf(a, 100);
    EXPECT_EQ(SpanDiscProject(1, 28, 650), 0);
    EXPECT_EQ(g_reloaded.size(), 1u) << "saved and loaded again";
    EXPECT_FALSE(fs::exists(dir.file("movie_disc1.MFI")));
    // A capacity of zero or below is no reason to split.
    EXPECT_EQ(OnDiscSpaceNotice(28, 0), 0);
    EXPECT_EQ(OnDiscSpaceNotice(28, -5), 0);
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(DiscSpanning, SegmentingAtTheCursorMakesACopyNumberedMovie) {
    // Supplies the createMovieFromRange callback checked below, which the cut command needs. It is
    // disconnected right after the command.
    ConnectDiscToSpanning(true);
    ProjektInfo* a = Movie(10);
    ASSERT_NE(a, nullptr);
    SetArrangementSourcePath(a, "/videos/Vacances.avi");
    // The marks lie at objects 7 and 9 and the cursor at 4, so both marks are beyond the cut and
    // the range left in the first movie has to be corrected.
    SetCursorEntry(a, nullptr, MT_START, 7 * kObject, 0);
    SetCursorEntry(a, nullptr, MT_END, 9 * kObject, 0);
    a->RangeInfo.ri_Left = 4 * kObject;
    ASSERT_NE(GetDocumentNeighbours().createMovieFromRange, nullptr);
    RunDocCommand(a, 33481);
    ConnectDiscToSpanning(false);

    ASSERT_EQ(Names().size(), 2u);
    ProjektInfo* n = CountedListNext(a);
    // The name comes from the source path, not from the movie's own "movie.OVQ".
    EXPECT_STREQ(n->pi_FileName, "Vacances_01.OVQ");
    EXPECT_EQ(n->pi_CopyNumber, 1);
    EXPECT_EQ(GetEndOfLastObject(a, 1), 4 * kObject);
    EXPECT_EQ(GetEndOfLastObject(n, 1), 6 * kObject);
    EXPECT_EQ(GetRangeStartPos(a), 0) << "START lay behind the cursor";
    // END at object 9 is pulled back to the new end of the movie.
    EXPECT_EQ(GetRangeEndPos(a), 4 * kObject);
    // A second cut of the same source takes the next number.
    ProjektInfo* m = CutRangeToNewArrangement(a, 2 * kObject, 4 * kObject, 1, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->pi_FileName, "Vacances_02.OVQ");
    // With every number of the source taken the cut is refused and nothing moves.
    for (int32_t number = 3; number <= COPY_NUMBER_MAX; ++number) {
        ProjektInfo* other = Movie(0);
        SetArrangementSourcePath(other, "/videos/Vacances.avi");
        other->pi_CopyNumber = number;
    }
    const size_t open = Names().size();
    EXPECT_EQ(CutRangeToNewArrangement(a, 0, 2 * kObject, 1, 0), nullptr);
    EXPECT_EQ(Names().size(), open);
    // Two objects remain from the second cut; the refused one took nothing away.
    EXPECT_EQ(GetEndOfLastObject(a, 1), 2 * kObject);
}

} // namespace
