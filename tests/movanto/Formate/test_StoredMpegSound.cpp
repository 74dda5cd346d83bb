// The stored sound of a program stream as the export plan reads it from the first packs: the
// first sound packet's kind past video, navigation and sub-picture packets and zero filling;
// nothing for bytes that stop being packs, for a stream without sound, or for a transport stream. ffmpeg's
// DVD streams of each kind of sound read as that kind.
#include "Formate/StoredMpegSound.h"
#include "ProgramStreamBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pstest;

Bytes MpegOnePack() {
    return {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x91};
}

} // namespace

TEST(StoredMpegSound, FirstSoundPacketOfThePacks) {
    const Bytes video = Video();
    // A system header and a DVD navigation packet (private stream 2) come before the streams.
    const Bytes system = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x03, 0x80, 0xC4, 0xE1};
    const Bytes nav = {0x00, 0x00, 0x01, 0xBF, 0x00, 0x04, 0x00, 0x00, 0x01, 0xC0};
    const Bytes ac3 = Ac3();
    const Bytes lpcm = Packet(0xBD, {0xA0, 0x01, 0x00, 0x01});
    const Bytes subpicture = Packet(0xBD, {0x20, 0x00, 0x00, 0x00, 0x01, 0xC0});
    const Bytes mp2 = Packet(0xC1, {0xFF, 0xFD});
    Bytes cut = Join({Pack(), video, Pack(), ac3});
    cut.resize(cut.size() - ac3.size() + 7); // the sound packet's header ends before its sub-stream
    Bytes badLength = Join({Pack(), video});
    badLength[14 + 5] += 1; // the video packet's length reaches one byte into the next pack
    const struct {
        const char* name;
        Bytes bytes;
        int32_t family;
    } cases[] = {
        {"AC-3 after video", Join({Pack(), system, nav, Pack(), video, Pack(), ac3}), STORED_SOUND_AC3},
        {"LPCM", Join({Pack(), video, Pack(), lpcm}), STORED_SOUND_LPCM},
        {"MPEG audio of stream 0xC1", Join({Pack(), nav, video, mp2}), STORED_SOUND_MPEG},
        // Navigation data and a sub-picture hold the bytes of a sound packet's start: passed over.
        {"sub-picture before AC-3", Join({Pack(), subpicture, Pack(), ac3}), STORED_SOUND_AC3},
        {"MPEG-1 packs", Join({MpegOnePack(), mp2}), STORED_SOUND_MPEG},
        {"zero bytes filling a sector", Join({MpegOnePack(), video, Bytes(40, 0), MpegOnePack(), mp2}),
         STORED_SOUND_MPEG},
        {"other bytes behind a pack", Join({Pack(), video, {0xFF, 0x00, 0x00, 0x01}, Pack(), ac3}),
         STORED_SOUND_NONE},
        {"video only", Join({Pack(), video, Pack(), video}), STORED_SOUND_NONE},
        {"cut inside the sound packet's header", cut, STORED_SOUND_NONE},
        {"a length off by one", Join({badLength, Pack(), ac3}), STORED_SOUND_NONE},
        {"an elementary stream",
         {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x00, 0x00},
         STORED_SOUND_NONE},
        {"empty", {}, STORED_SOUND_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredMpegSoundOfBytes(c.bytes.data(), c.bytes.size()), c.family) << c.name;
    EXPECT_EQ(StoredMpegSoundOfFile("/nonexistent/clip.mpg"), STORED_SOUND_NONE);
    EXPECT_EQ(StoredMpegSoundOfFile(nullptr), STORED_SOUND_NONE);
}

TEST(StoredMpegSound, FfmpegStreamsOfEachSound) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    testsupport::ScopedTempDir dir;
    const struct {
        const char* name;
        const char* arguments;
        int32_t family;
    } cases[] = {
        {"ac3.mpg", "-c:a ac3 -f dvd", STORED_SOUND_AC3},
        {"mp2.mpg", "-c:a mp2 -f dvd", STORED_SOUND_MPEG},
        {"lpcm.mpg", "-c:a pcm_dvd -f dvd", STORED_SOUND_LPCM},
        {"vcd.mpg", "-c:v mpeg1video -s 352x288 -ar 44100 -c:a mp2 -f vcd", STORED_SOUND_MPEG},
        {"silent.mpg", "-an -f dvd", STORED_SOUND_NONE},
        {"clip.ts", "-c:a ac3 -f mpegts", STORED_SOUND_NONE},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=1:r=25:s=720x576 "
                      "-f lavfi -i sine=d=1:r=48000 -ac 2 -c:v mpeg2video " +
                      std::string(c.arguments) + " '" + path + "'"),
                  0)
            << c.name;
        EXPECT_EQ(StoredMpegSoundOfFile(path.c_str()), c.family) << c.name;
    }
}
