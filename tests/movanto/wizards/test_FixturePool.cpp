// The catalogue and the file lengths over a pool that outside tools made (sox, oggenc, ffmpeg,
// configparser), against what make_fixture_pool.py derives from the pool rules and reads back with
// soxi and mutagen.
#include "wizards/FileInfo.h"
#include "wizards/SoundPoolInfo.h"

#include "project/MediaTypeDetection.h"
#include "project/ProjectLoaderTypes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets a script build a pool and write down what it should contain, then compares the catalogue
// and the file lengths with that list. ReadLines splits the list at tabs; empty lines are dropped,
// so the first field, the kind of record, can be read without a check, while an empty last field
// is lost. The comparison runs both ways: each listed instrument, loop and file is looked up, and
// then the catalogue's own counts are compared with the number of lines, which reveals entries
// that the list does not have.
std::vector<std::vector<std::string>> ReadLines(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string f;
        while (std::getline(s, f, '\t'))
            fields.push_back(f);
        if (!fields.empty())
            out.push_back(fields);
    }
    return out;
}

TEST(FixturePool, TheCatalogueListsWhatThePoolRulesDerive) {
    const std::string python = testsupport::SystemPython();
    // GTEST_SKIP returns from the test, so the first missing tool ends it before anything is
    // generated.
    for (const char* tool : {"sox", "soxi", "oggenc", "ffmpeg"})
        if (!testsupport::HaveTool(tool) || python.empty())
            GTEST_SKIP() << tool << " or python3 is missing";
    testsupport::ScopedTempDir dir;
    const std::string expected = dir.file("expected.txt");
    ASSERT_EQ(testsupport::RunCommand(python +
                                      " " MOVANTO_SOURCE_DIR "/tests/movanto/wizards/make_fixture_pool.py '" +
                                      dir.str() + "' '" + expected + "'"),
              0);
    const auto lines = ReadLines(expected);
    // The loops below check only what is listed, so a nearly empty list would let them pass
    // without testing much.
    ASSERT_GT(lines.size(), 20u);

    RegisterLoaderImportController();
    ClearFileInfoCache();
    // The pool folder must be set before the catalogue is asked for its sources, and the script
    // must have filled it by then.
    SetSoundPoolHDDirectory(dir.str().c_str());
    CGlobalCDSoundPoolInfo c;
    ASSERT_EQ(c.GetSourceCount(true), 1);
    EXPECT_STREQ(c.GetSourceRoot(0), (dir.str() + "/Pools/").c_str());

    // Records name their pool, while the catalogue wants an index; this map leads from one to the
    // other.
    std::map<std::string, int> pools;
    std::vector<std::string> poolOrder;
    for (const auto& l : lines)
        if (l[0] == "pool")
            poolOrder.push_back(l[1]);
    // The order of the pool lines is the expected order of the indices, so a pool sorted wrongly
    // fails even if all names are present.
    ASSERT_EQ(c.GetPoolCount(), int(poolOrder.size()));
    for (int p = 0; p < c.GetPoolCount(); ++p) {
        EXPECT_EQ(std::string(c.GetPoolName(p)), poolOrder[size_t(p)]) << p;
        pools[std::string(c.GetPoolName(p))] = p;
    }
    int instruments = 0, loops = 0, files = 0;
    for (const auto& l : lines) {
        if (l[0] == "inst") {
            ++instruments;
            // A pool name the catalogue does not know makes at() throw, which fails the test
            // instead of quietly using pool 0.
            const int p = pools.at(l[1]), i = std::stoi(l[2]);
            EXPECT_EQ(std::string(c.GetInstrumentName(p, i)), l[3]) << l[1] << " " << i;
        } else if (l[0] == "loop") {
            ++loops;
            // A loop line holds pool name, instrument index, loop index, loop name and the number
            // of harmonies, in this order.
            const int p = pools.at(l[1]), i = std::stoi(l[2]), k = std::stoi(l[3]);
            EXPECT_EQ(std::string(c.GetLoopName(p, i, k, nullptr)), l[4]) << l[1] << " " << i << " " << k;
            EXPECT_EQ(c.GetHarmonyCount(p, i, k, false), std::stoi(l[5])) << l[1] << " " << i << " " << l[4];
        } else if (l[0] == "file") {
            ++files;
            EXPECT_EQ(GetFileLengthSamples(l[1].c_str()), std::stoi(l[2])) << l[1];
            EXPECT_EQ(GetFileSampleRate(l[1].c_str()), std::stoi(l[3])) << l[1];
        }
    }
    for (const auto& [name, p] : pools) {
        int listed = 0;
        // Each comparison adds 0 or 1, so the sum is the number of instrument lines of this pool.
        for (const auto& l : lines)
            listed += l[0] == "inst" && l[1] == name;
        EXPECT_EQ(c.GetInstrumentCount(p), listed) << name;
        for (int i = 0; i < c.GetInstrumentCount(p); ++i) {
            int loopLines = 0;
            for (const auto& l : lines)
                loopLines += l[0] == "loop" && l[1] == name && std::stoi(l[2]) == i;
            EXPECT_EQ(c.GetLoopCount(p, i), loopLines) << name << " " << i;
        }
    }
    // Lower bounds for each kind of record, since the total number of lines does not show that
    // every kind was there.
    EXPECT_GE(instruments, 36);
    EXPECT_GE(loops, 36);
    EXPECT_GE(files, 20);
    // Pool folder, cache and controller are global and are put back for the tests that follow.
    SetSoundPoolHDDirectory(nullptr);
    ClearFileInfoCache();
    SetFileImportController(nullptr);
}

} // namespace
