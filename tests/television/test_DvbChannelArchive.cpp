// The DVB channel archive: archives of each version written by the python writer of its table
// (tests/television/channel_archive.py) load by their version's rules and save as version 260,
// which the python reader reads back; other, cut and lying files.
#include "television/DvbChannelArchive.h"

#include "core/AppServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kArchiveTool = std::string(TELEVISION_TESTS) + "/channel_archive.py";

// The loop's i is the index the tests use in tuning.value, which for these numbers starts at 1:
// value[2] is the frequency, value[14] is 140. Indexes 13 and 22 break the i * 10 pattern, so the
// checks on them catch values shifted by one place.
std::string Tuning(int network, int frequency) {
    std::string w = "[" + std::to_string(network) + ", " + std::to_string(frequency);
    for (int i = 3; i <= 32; ++i)
        w += ", " + std::to_string(i == 13 ? 1 : i == 22 ? 65535 : i * 10);
    return w + "]";
}

// The last two numbers of a stream are its component tag and its reserved field, 7 and 9 in the
// first one. The JSON is later wrapped in single quotes on a command line, so a name must hold no
// single quote.
std::string Program(const char* name, int flags, int service) {
    return std::string("{\"scrambled\": 0, \"eit_pf\": 1, \"eit_schedule\": 1, \"flags\": ") +
           std::to_string(flags) + ", \"provider\": \"Movanto\", \"name\": \"" + name +
           "\", \"audio_pid\": 257, \"video_pid\": 256, "
           "\"pcr_pid\": 256, \"service_id\": " +
           std::to_string(service) + ", \"streams\": [[1, 2, 256, 256, " + std::to_string(service) +
           ", 7, 9], [2, 3, 256, 257, " + std::to_string(service) + ", 8, 0]]}";
}

// The text in extra lands between two members, so it must begin with its own comma. The pairs in
// "order" and "favourites" are programme, then transponder: [5, 0] asks for programme 5 of a
// transponder that has two, [0, 7] for a transponder that isn't there, and [2, 1] for programme 2
// of a transponder with a single one. A load has to drop these three.
std::string Archive(int version, const char* extra = "") {
    return "{\"version\": " + std::to_string(version) + ", \"pi\": 1, \"ti\": 0" + extra +
           ", \"transponders\": [{\"tuning\": " + Tuning(2, 11720000) + ", \"programs\": [" +
           Program("Un", 1, 10) + ", " + Program("Deux", 0, 11) + "]}, {\"tuning\": " + Tuning(2, 12000000) +
           ", \"programs\": [" + Program("Trois", 3, 20) +
           "]}], \"order\": [[0, 0], [1, 0], [0, 1], [5, 0], [0, 7]], "
           "\"favourites\": [[0, 1], [2, 1]]}";
}

int RunArchiveTool(const std::string& args, std::string* out = nullptr) {
    return testsupport::RunCommand(testsupport::SystemPython() + " " + kArchiveTool + " " + args, out);
}

class DvbChannelArchive : public ::testing::Test {
protected:
    void SetUp() override {
        CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
        Settings();
    }
    // Transponder 1, programme 0; modulation 3.
    static void Settings() {
        // Programme 0 of transponder 1 is deliberately the reverse of the "pi" 1 and "ti" 0 in the
        // archive, so the loaded pair tells which of the two sources was used.
        CAppServices::WriteSettingInt("VCR", "LastActiveChannel_2Pi", 0);
        CAppServices::WriteSettingInt("VCR", "LastActiveChannel_2Ti", 1);
        CAppServices::WriteSettingInt("VCR", "DVBT_C_Modulation", 3);
    }
    testsupport::ScopedTempDir dir;
};

} // namespace

TEST_F(DvbChannelArchive, EveryVersionLoadsByItsRulesAndSavesAs260) {
    struct Case {
        int version;
        int pi, ti;       // where the current channel comes from
        // "Un" is written with flags 1; the older versions are expected to give 3, which is 1 with
        // bit 2 added.
        uint32_t unFlags; // a favourite: the guide flag before 258
        int modulation;   // read from 258 on
        uint8_t tag;      // from 259 on
        int32_t reserved; // from 260 on
    } cases[] = {
        {256, 1, 0, 3, 1, 0, 0}, {257, 0, 1, 3, 1, 0, 0}, {258, 0, 1, 1, 3, 0, 0},
        {259, 0, 1, 1, 3, 7, 0}, {260, 0, 1, 1, 3, 7, 9},
    };
    for (const Case& c : cases) {
        // Saving writes the current channel back to the settings. Without this reset the 256 case
        // would leave transponder 0 there, and the 257 case, which takes its channel from the
        // settings, would fail.
        Settings();
        const std::string file = dir.file("DVBS_ChannelList.dat");
        ASSERT_EQ(RunArchiveTool("write '" + file + "' '" + Archive(c.version) + "'"), 0);
        ASSERT_TRUE(IsChannelArchive(file.c_str()));
        DvbChannelData data;
        data.networkType = kDvbNetSatellite;
        ASSERT_EQ(LoadChannelArchive(file.c_str(), &data), c.version);
        ASSERT_EQ(data.transponders.size(), 2u);
        EXPECT_EQ(data.currentProgram, c.pi) << c.version;
        EXPECT_EQ(data.currentTransponder, c.ti) << c.version;
        EXPECT_EQ(data.modulation, c.modulation) << c.version;
        const DVB_PROGRAM& un = *data.transponders[0]->programs[0];
        EXPECT_STREQ(un.name, "Un");
        EXPECT_EQ(un.flags, c.unFlags) << c.version;
        EXPECT_EQ(un.streams[0].componentTag, c.tag) << c.version;
        EXPECT_EQ(un.streams[0].reserved, c.reserved) << c.version;
        EXPECT_EQ(data.transponders[0]->tuning.value[13], 1);
        EXPECT_EQ(data.transponders[0]->tuning.value[22], 65535);
        EXPECT_EQ(data.transponders[1]->tuning.value[2], 12000000);
        // Five pairs were written; [5, 0] and [0, 7] are gone and the other three keep their
        // order.
        ASSERT_EQ(data.order.size(), 3u) << "elements past the programmes are dropped";
        ASSERT_EQ(data.favourites.size(), 1u);
        EXPECT_EQ(data.favourites[0].transponder, 1);

        const std::string saved = dir.file("saved.dat");
        ASSERT_TRUE(SaveChannelArchive(saved.c_str(), data));
        std::string json;
        ASSERT_EQ(RunArchiveTool("read '" + saved + "'", &json), 0) << c.version;
        // These pieces are matched as plain text, so they depend on the reader's member order and
        // spacing. A 256 archive must come back with the stream ending in 10, 0, 0 and a 260
        // archive with 10, 7, 9.
        for (const std::string& piece :
             {std::string("\"version\": 260"),
              std::string("\"name\": \"Trois\", \"audio_pid\": 257, \"video_pid\": 256"),
              std::string("\"order\": [[0, 0], [1, 0], [0, 1]], \"favourites\": [[0, 1]]"),
              "\"streams\": [[1, 2, 256, 256, 10, " + std::to_string(c.tag) + ", " +
                  std::to_string(c.reserved) + "]"})
            EXPECT_NE(json.find(piece), std::string::npos) << c.version << " " << piece << "\n" << json;
        // The default -9 can't equal a loaded index, so a key that was never written fails here
        // too.
        EXPECT_EQ(CAppServices::ReadSettingInt("VCR", "LastActiveChannel_2Ti", -9), data.currentTransponder);
    }
}

TEST_F(DvbChannelArchive, OtherCutAndLyingFilesLoadOnlyWhatHolds) {
    const std::string file = dir.file("a.dat");
    struct Magic {
        const char* magic;
        // The name must match as a whole: one changed letter, one letter too many and one too few
        // are all refused.
        bool archive;
    } magics[] = {{"WOXArchive", true}, {"WOXArchivf", false}, {"WOXArchive2", false}, {"WOXArchiv", false}};
    for (const Magic& m : magics) {
        ASSERT_EQ(RunArchiveTool("write '" + file + "' '" +
                                 Archive(260, (std::string(", \"magic\": \"") + m.magic + "\"").c_str()) +
                                 "'"),
                  0);
        EXPECT_EQ(IsChannelArchive(file.c_str()), m.archive) << m.magic;
        DvbChannelData data;
        data.networkType = kDvbNetSatellite;
        // A refused file gives 0 instead of a version and leaves the data without transponders.
        EXPECT_EQ(LoadChannelArchive(file.c_str(), &data) != 0, m.archive) << m.magic;
        EXPECT_EQ(data.transponders.empty(), !m.archive) << m.magic;
    }
    EXPECT_FALSE(IsChannelArchive(dir.file("missing.dat").c_str()));

    ASSERT_EQ(RunArchiveTool("write '" + file + "' '" + Archive(260) + "'"), 0);
    const std::string whole = testsupport::ReadFileText(file);
    // Cut inside the second transponder: the first stays, and the current channel (transponder
    // 1 from the settings) is checked against what was read.
    testsupport::WriteFileText(file, whole.substr(0, whole.size() - 120));
    DvbChannelData data;
    data.networkType = kDvbNetSatellite;
    // A cut file still returns its version; the caller sees the loss only in the data.
    EXPECT_EQ(LoadChannelArchive(file.c_str(), &data), 260);
    EXPECT_EQ(data.transponders.size(), 2u);
    // The second transponder keeps its place but loses its programme, so programme 0 of
    // transponder 1 no longer exists and both current indexes become -1.
    EXPECT_EQ(data.transponders[1]->programs.size(), 0u);
    EXPECT_EQ(data.currentTransponder, -1);
    EXPECT_EQ(data.currentProgram, -1);

    // A programme count far beyond the bytes is refused before anything is made.
    std::string lying = whole;
    // The sum is 143, the offset of the first transponder's programme count. It follows the layout
    // the python writer produces and has to change with it.
    const size_t programCount = 11 + 2 + 4 + 21 * 4 + 2 + 10 * 4;
    // Read low byte first, these bytes are 2147483647, the largest signed 32-bit value. A test for
    // negative counts would let it through; only a comparison with the bytes left stops it. Four
    // bytes replace four, so the rest of the file stays in place.
    lying.replace(programCount, 4, std::string("\xff\xff\xff\x7f", 4));
    testsupport::WriteFileText(file, lying);
    EXPECT_EQ(LoadChannelArchive(file.c_str(), &data), 260);
    // The data still held two transponders from the cut file, so a size of 1 also shows that a
    // load replaces earlier content rather than adding to it. Reading ends at the bad count, and
    // the transponder it belongs to stays, empty.
    EXPECT_EQ(data.transponders.size(), 1u);
    EXPECT_TRUE(data.transponders[0]->programs.empty());

    // Saving doesn't create missing folders; it reports the failure through its result.
    EXPECT_FALSE(SaveChannelArchive(dir.file("no/such/folder.dat").c_str(), data));
}
