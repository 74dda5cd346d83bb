// An Ogg Vorbis file made by oggenc with marker and music-information comments becomes a wave
// project through the loader, with the comments' markers and tempo.
#include "project/OggWaveProject.h"

#include "PhysicalProjectsFixture.h"

#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using physicaltest::PhysicalProjectsTest;

class OggWaveProjectTest : public PhysicalProjectsTest {};

// Runs through the shell with its output discarded; true means exit status 0. A missing program
// also gives false, which the test uses to skip itself.
bool RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(OggWaveProjectTest, ImportWithMarkersAndTempo) {
    if (!RunQuiet("oggenc --version") || !RunQuiet("sox --version"))
        GTEST_SKIP() << "vorbis-tools or sox missing";
    const std::string wav = folder.file("src.wav");
    const std::string ogg = folder.file("song.ogg");
    // Three seconds at 44100 samples per second, the 132300 samples expected of the project below.
    ASSERT_TRUE(RunQuiet("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 3 sine 440"));
    // The marker comments are in single quotes, or the shell would expand "$0003" and "$0001"
    // before oggenc sees them.
    ASSERT_TRUE(RunQuiet("oggenc -Q -c TITLE=Song -c _MarkerListVersion=2 -c 'Marker1=44100 PQ $0003' "
                         "-c 'Marker2=22050 T $0001' -c _WOXRUVI_BPMInt=128 -c _WOXRUVI_TSAlgoInfo=513 -o " +
                         ogg + " " + wav));
    // The target's extension is replaced: song.xyz leads to song.WAV.
    ProjektInfo* p = ImportOggAsWaveProject(ogg.c_str(), nullptr, folder.file("song.xyz").c_str(), 0x200, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.file("song.WAV")));
    EXPECT_STREQ(p->pi_SourceFileName, ogg.c_str());
    EXPECT_EQ(p->pi_Size, 3 * 44100);

    EXPECT_EQ(ReadOggMarkers(p, ogg.c_str()), 1);
    const DspMarkerEntry* first = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList);
    ASSERT_NE(first, nullptr);
    // The comments list 44100 first, so the order in the list comes from sorting and not from
    // reading.
    EXPECT_EQ(first->dme_Position, 22050u); // sorted by position
    EXPECT_EQ(first->dme_Status, DME_STATUS_T | (1u << 12));
    const DspMarkerEntry* second = CountedListNext(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->dme_Position, 44100u);
    // The letters P and Q each set a flag, and the number after the dollar sign goes in from bit
    // 12 upwards.
    EXPECT_EQ(second->dme_Status, DME_STATUS_P | DME_STATUS_Q | (3u << 12));
    EXPECT_EQ(p->pi_Ruvi.ruvi_BPM_Integer, 128);
    EXPECT_EQ(p->pi_Ruvi.ruvi_TsAlgoInfo, 1); // 513 without bit 9: markers were added

    // Version 1: bar and quarter markers.
    const std::string ogg1 = folder.file("bars.ogg");
    // No version comment is given here, and the markers are read by the version 1 words.
    ASSERT_TRUE(RunQuiet("oggenc -Q -c 'Marker1=0 BAR' -c 'Marker2=88200 QUAR' -o " + ogg1 + " " + wav));
    EXPECT_EQ(ReadOggMarkers(p, ogg1.c_str()), 1);
    // Bar and quarter markers go into the cursor list, not the list checked above, so this one is
    // searched for an entry of type 8 at 88200.
    bool quarter = false;
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == 8 && m->mle_StartSample == 88200)
            quarter = true;
    EXPECT_TRUE(quarter);
    // A file that does not exist adds no markers and gives no project.
    EXPECT_EQ(ReadOggMarkers(p, folder.file("none.ogg").c_str()), 0);
    EXPECT_EQ(ImportOggAsWaveProject(folder.file("none.ogg").c_str(), nullptr, folder.file("x.wav").c_str(),
                                     0x200, 0),
              nullptr);
}

} // namespace
