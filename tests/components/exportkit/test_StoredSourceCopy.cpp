// The export kit's copy of stored MPEG-2 pictures takes over the source its check (or the opening
// of the stream's stored sound) already opened, instead of opening and probing the file again:
// only while the file is still the one that was checked.
#include "TestSupport.h"

#include "exportkit/AvEncodeSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class Discard final : public AvOutputWriter {
public:
    bool Write(const uint8_t*, int) override { return true; }
};

AvEncodeSettings DvdSettings(AvOutputWriter* writer) {
    AvEncodeSettings s;
    s.muxer = "dvd";
    s.audioCodec = nullptr;
    s.width = 720;
    s.height = 576;
    s.encoderThreads = 1;
    s.writer = writer;
    return s;
}

// A closed-GOP DVD stream of 25 pictures of the given ffmpeg pixel format.
bool MakeSource(const std::string& path, const char* pixels) {
    return testsupport::RunCommand(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                               "testsrc=d=1:r=25:s=720x576 -an -c:v mpeg2video -pix_fmt ") +
                                   pixels +
                                   " -aspect 4:3 -g 10 -bf 2 -flags +cgop -sc_threshold 1000000000 -f dvd '" +
                                   path + "'") == 0;
}

} // namespace

// A source replaced between its check and its copy is read as it is now: a 4:2:2 stream, which a
// DVD stream cannot take over, is declined although the file checked before was a 4:2:0 one.
TEST(StoredSourceCopy, ASourceChangedAfterItsCheckIsReadAsItIsNow) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "no ffmpeg";
    testsupport::ScopedTempDir dir;
    const std::string source = dir.file("source.mpg"), aside = dir.file("aside.mpg");
    ASSERT_TRUE(MakeSource(source, "yuv420p"));
    ASSERT_TRUE(MakeSource(aside, "yuv422p"));
    struct Case {
        const char* name;
        bool replace;
        HRESULT check, copy;
        int64_t frames;
    } const cases[] = {
        {"unchanged", false, S_OK, S_OK, 25},
        {"replaced by a 4:2:2 stream", true, S_OK, S_FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Discard discard;
        AvEncodeSession session;
        ASSERT_EQ(session.Open(dir.file("out.mpg"), DvdSettings(&discard)), S_OK);
        EXPECT_EQ(session.CheckCopySource(source), c.check);
        if (c.replace) {
            // The two files change places: the checked path now names the other stream.
            const std::string swap = dir.file("swap.mpg");
            ASSERT_EQ(std::rename(source.c_str(), swap.c_str()), 0);
            ASSERT_EQ(std::rename(aside.c_str(), source.c_str()), 0);
            ASSERT_EQ(std::rename(swap.c_str(), aside.c_str()), 0);
        }
        EXPECT_EQ(session.CopyFrames(source, 0, 24), c.copy);
        EXPECT_EQ(session.CopiedFrames(), c.frames);
        session.Close();
    }
}
