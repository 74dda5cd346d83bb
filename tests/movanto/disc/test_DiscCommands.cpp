// The component's generic entry: usage counting, the encoding-run bracket, unsupported numbers,
// the paths it asks for and the disc project's movie files.
#include "../project/ConfigurationFixture.h"
#include "TestSupport.h"
#include "core/ProgramPaths.h"
#include "disc/DiscCommands.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"
#include "shell/UsageCounters.h"

#include "discwright.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives CBCallFuncNr with a function number and an untyped argument and reads the answer as a
// code: 0 for done, 1 for not done, 2 for an unknown number, 3 for a missing or unusable argument.
// The fixture lends its own counters object to the program through SetUsageCounters and takes it
// back in TearDown, before the object dies, so counts start empty in each test. Disc types and the
// disc project live outside the fixture, so the tests that set them also reset them.
class DiscCommands : public ::testing::Test {
protected:
    void SetUp() override { SetUsageCounters(&counters); }
    void TearDown() override { SetUsageCounters(nullptr); }
    // Looks the counter up under the same key the program builds from entry and flags. A counter
    // that does not exist reads as 0, so callers can compare counts without checking for null
    // first.
    int Counted(const char* group, const char* entry, int flags = 0) const {
        const CRMCounter* c = counters.Find(group, CUsageCounters::MakeKey(entry, flags));
        return c ? c->m_Count : 0;
    }
    CUsageCounters counters;
};

TEST_F(DiscCommands, UnknownNumbersAreRefusedAndThirtyTwoDoesNothing) {
    for (int32_t n : {17, 31, 0, -1, 1000})
        EXPECT_EQ(CBCallFuncNr(n, nullptr), 2) << n;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_NOTHING, nullptr), 0);
    // Checked after both kinds of call: neither a refused number nor the call that does nothing
    // may leave a counter behind.
    EXPECT_EQ(counters.GetSize(), 0);
}

TEST_F(DiscCommands, EncodingRunsAreBracketed) {
    // The types are reset before and after because an applied type outlives the test and would be
    // seen by the next one.
    ResetDiscTypes();
    ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_STARTS, nullptr), 0);
    EXPECT_TRUE(IsDiscEncodingRunning());
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_ENDED, nullptr), 0);
    EXPECT_FALSE(IsDiscEncodingRunning());
    ResetDiscTypes();
}

TEST_F(DiscCommands, TheBitrateFitWithoutAModuleFails) {
    uint32_t words[2] = {8, 0};
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ADAPT_BITRATE, words), 1);
    // A failed fit leaves the second word as the caller set it.
    EXPECT_EQ(words[1], 0u);
}

TEST_F(DiscCommands, FeatureUsesAreCounted) {
    TUsageReport recorder{};
    recorder.kind = 0;
    std::strcpy(recorder.name, "PX-716A");
    std::strcpy(recorder.version, "1.11");
    // Sets bits 0 to 8, nine in all. With one bit nameless, eight type counters are left to find.
    recorder.capabilities = 0x1FF;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &recorder), 0);
    // Name and version are joined into one entry, so the same recorder with another version is
    // counted separately.
    EXPECT_EQ(Counted("DISCWRIGHT_RECORDER_NAMES", "PX-716A Version: 1.11"), 1);
    int types = 0;
    // Adds up the count of each name. A type that was not counted adds 0 and pulls the sum below
    // 8.
    for (const char* t : {"CDR", "CDRW", "DVDR", "DVDRW", "DVDROW", "DVDPLUSR", "DVDPLUSRW", "DVDPLUSRDL"})
        types += Counted("DISCWRIGHT_RECORDER_TYPES", t);
    EXPECT_EQ(types, 8); // bit 7 names no type
    EXPECT_EQ(Counted("MODULES", "UseDiscWrightZULFeature"), 1);

    // Kind 1 with disc kind 7: only the action flags.
    TUsageReport action{};
    action.kind = 1;
    action.action.discKind = 7;
    action.action.flagsValid = 1;
    action.action.movieAdded = 1;
    // The recorder report has already left counters, so only the growth tells what this report
    // adds: one new counter, and thus none for disc kind 7.
    const int before = counters.GetSize();
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &action), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_KAV_ACTION", "MovieAdded"), 1);
    EXPECT_EQ(counters.GetSize(), before + 1);
    // Without the valid flag the actions are not counted; the disc kind is.
    action.action.flagsValid = 0;
    // movieAdded is still 1 from the report above, so a MovieAdded count that stays at 1 shows
    // that flagsValid alone holds the action back.
    action.action.discKind = 8;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &action), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_KAV_ACTION", "MovieAdded"), 1);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "BluRay"), 1);

    // A kind 5 report succeeds even with doubleLayer at 0, but it counts DLDVD only once the field
    // is set.
    TUsageReport layer{};
    layer.kind = 5;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &layer), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "DLDVD"), 0);
    layer.action.doubleLayer = 1;
    CBCallFuncNr(DISC_FN_COUNT_USE, &layer);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "DLDVD"), 1);

    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, nullptr), 3);
}

} // namespace

namespace {

// Services the component may ask for without its argument, and those this program does not
// offer: neither is answered as done.
TEST_F(DiscCommands, MissingArgumentsAndServicesNotHereAreNotAnsweredAsDone) {
    // A null argument gives 3 where the function needs one. DISC_FN_SHUT_DOWN gives 1 for the same
    // null, as does a project path that cannot be opened: the request is understood but not
    // carried out.
    const struct {
        int32_t function;
        void* argument;
        int32_t result;
    } cases[] = {
        {DISC_FN_OPEN_PROJECT, nullptr, 3},
        {DISC_FN_OPEN_PROJECT, const_cast<char*>("/tmp/a.MFI"), 1}, // no main window here
        {DISC_FN_CATALOGUE_SUGGESTION, nullptr, 3},
        {DISC_FN_PHOTO_PROGRAM_PATH, nullptr, 3},
        {DISC_FN_SLIDESHOW_SHORTCUT, nullptr, 3},
        {DISC_FN_MOVIE_ON_DISC, nullptr, 3},
        {DISC_FN_SHUT_DOWN, nullptr, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBCallFuncNr(c.function, c.argument), c.result) << c.function;
    // With a record in place of null the answer moves from 3 to 1, so the two reasons for refusal
    // stay apart.
    std::vector<uint8_t> catalogue(308);
    EXPECT_EQ(CBCallFuncNr(DISC_FN_CATALOGUE_SUGGESTION, catalogue.data()), 1);
}

TEST_F(DiscCommands, ThePhotoProgramPathFitsTheBufferOrIsRefused) {
    testsupport::ScopedTempDir dir;
    // Declared after dir and therefore destroyed before it, while the folder object it was built
    // on still exists.
    configtest::ScopedConfiguration configuration(dir.file("config"));
    char expected[MAX_PATH] = {};
    GetProgramFolderPath(expected, "Default", "tvdummy.exe", false);
    // An empty expected path would also match a buffer that was never filled, so the test stops
    // here in that case.
    ASSERT_NE(expected[0], '\0');
    char buffer[MAX_PATH] = {};
    TPathRequest r{sizeof r, 0, buffer, sizeof buffer, 0};
    ASSERT_EQ(CBCallFuncNr(DISC_FN_PHOTO_PROGRAM_PATH, &r), 0);
    const std::string path = buffer;
    EXPECT_EQ(path, expected);
    // The comparison above would accept whatever path the program builds; this one fixes the last
    // folder, the file name and the slash between them.
    EXPECT_EQ(path.substr(path.size() - std::strlen("Default/tvdummy.exe")), "Default/tvdummy.exe") << path;
    // The buffer must hold the terminating zero too; a record of another size is not read.
    std::memset(buffer, 'x', sizeof buffer);
    // One byte too few: a path of 40 characters needs 41 bytes, so 40 is refused and 41, tried
    // below, is just enough.
    r.size = static_cast<uint32_t>(path.size());
    EXPECT_EQ(CBCallFuncNr(DISC_FN_PHOTO_PROGRAM_PATH, &r), 3);
    // The refusal comes before any copying, so no shortened path is left in the buffer.
    EXPECT_EQ(buffer[0], 'x');
    r.size = static_cast<uint32_t>(path.size() + 1);
    EXPECT_EQ(CBCallFuncNr(DISC_FN_PHOTO_PROGRAM_PATH, &r), 0);
    EXPECT_EQ(path, buffer);
    // The buffer size is still sufficient from the call before, so the 3 can only come from
    // cbSize.
    r.cbSize = 12;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_PHOTO_PROGRAM_PATH, &r), 3);
}

TEST_F(DiscCommands, TheRecordStateWordIsCleared) {
    // Has a bit set in each 32-bit half. Clearing only the lower half would leave 0x200000000 and
    // fail the check.
    SetDiscRecordStateWord(0x200000002ull);
    EXPECT_EQ(CBCallFuncNr(DISC_FN_CLEAR_RECORD_STATE, nullptr), 0);
    EXPECT_EQ(GetDiscRecordStateWord(), 0u);
}

TEST_F(DiscCommands, AMovieFileBelongsToTheDiscProjectThatListsIt) {
    testsupport::ScopedTempDir dir;
    const std::string own = dir.file("own") + "/";
    std::filesystem::create_directories(own);
    testsupport::WriteFileText(own + "Beach.ovq", "movie");
    // The movie list stands in Summer.DIP, while the project is registered below as Summer.MFI,
    // which is never created here. The folder and the base name are what tie the two together.
    testsupport::WriteFileText(own + "Summer.DIP", "[COMMON]\nMovies=1\n[Movie0]\nMoviefile=" + own + "Beach.ovq\n");
    EXPECT_EQ(CBCallFuncNr(DISC_FN_MOVIE_ON_DISC, const_cast<char*>("/elsewhere/Beach.ovq")), 1); // no disc project
    RegisterDiscProjectRecord();
    SetDiscProjectFileName("Summer.MFI");
    SetDiscProjectFolder(own.c_str());
    // Folder and letter case do not matter, so /elsewhere/BEACH.OVQ matches the listed Beach.ovq.
    // The extension does: Beach.mp4 and a bare Beach are both answered with 1.
    const struct {
        const char* path;
        int32_t result;
    } cases[] = {{"/elsewhere/BEACH.OVQ", 0}, {"Beach.ovq", 0}, {"/x/Beach.mp4", 1}, {"/x/Hills.ovq", 1}, {"Beach", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CBCallFuncNr(DISC_FN_MOVIE_ON_DISC, const_cast<char*>(c.path)), c.result) << c.path;
    // The registered project outlives the test; left in place, it would change the answers in
    // later tests.
    ResetDiscProjectInfo();
}

} // namespace
