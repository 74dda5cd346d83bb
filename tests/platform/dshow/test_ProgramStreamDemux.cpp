// The program-stream parser beside ffmpeg: a DVD program stream made by ffmpeg, fed in pieces of
// any size, gives the video and audio payloads ffmpeg's stream copy extracts, byte for byte;
// damaged streams (lost sync, garbage, a cut packet, a length past the end) give what they hold
// whole and never more.
#include "TestSupport.h"

#include <dshow/ProgramStreamDemux.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payloads of each stream id, and the PTS of each packet, as the parser hands them out.
struct Collected {
    std::map<int, std::vector<BYTE>> bytes;
    std::map<int, std::vector<long long>> times;
    static void Take(void* context, BYTE id, const BYTE* payload, size_t size, long long pts) {
        auto* c = static_cast<Collected*>(context);
        c->bytes[id].insert(c->bytes[id].end(), payload, payload + size);
        c->times[id].push_back(pts);
    }
};

Collected Parse(const std::vector<BYTE>& stream, size_t piece) {
    Collected c;
    auto parser = std::make_unique<dshow::ProgramStreamParser>(&Collected::Take, &c);
    parser->Want(0xE0);
    parser->Want(0xC0);
    for (size_t at = 0; at < stream.size(); at += piece)
        parser->Push(stream.data() + at, std::min(piece, stream.size() - at));
    return c;
}

class ProgramStreams : public ::testing::Test {
protected:
    void SetUp() override {
        take = dir.file("take.mpg");
        ASSERT_EQ(0, testsupport::RunCommand(
                         "ffmpeg -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi "
                         "-i sine=sample_rate=48000 -t 2 -c:v mpeg2video -b:v 2M -c:a mp2 -f dvd '" +
                         take + "'"));
        ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -v error -y -i '" + take +
                                             "' -map 0:v -c copy -f mpeg2video '" + dir.file("v.m2v") +
                                             "' -map 0:a -c copy -f mp2 '" + dir.file("a.mp2") + "'"));
        stream = ReadAll(take);
        video = ReadAll(dir.file("v.m2v"));
        audio = ReadAll(dir.file("a.mp2"));
        ASSERT_GT(video.size(), 10000u);
        ASSERT_GT(audio.size(), 1000u);
    }
    testsupport::ScopedTempDir dir;
    std::string take;
    std::vector<BYTE> stream, video, audio;
};

TEST_F(ProgramStreams, ThePayloadsAreThoseFfmpegCopiesInAnyPieces) {
    for (const size_t piece : {size_t(1), size_t(7), size_t(2048), size_t(65536), stream.size()}) {
        const Collected c = Parse(stream, piece);
        EXPECT_EQ(video, c.bytes.at(0xE0)) << piece;
        EXPECT_EQ(audio, c.bytes.at(0xC0)) << piece;
        // The first video packet carries its time.
        ASSERT_FALSE(c.times.at(0xE0).empty());
        EXPECT_GE(c.times.at(0xE0).front(), 0) << piece;
    }
}

TEST_F(ProgramStreams, DamagedStreamsGiveTheirWholePacketsOnly) {
    const Collected whole = Parse(stream, 4096);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = BYTE(i * 37 + 11);
    std::vector<BYTE> lead = garbage;
    lead.insert(lead.end(), stream.begin(), stream.end());
    std::vector<BYTE> cut(stream.begin(), stream.begin() + long(stream.size() / 2 + 777));
    std::vector<BYTE> bigLength = stream;
    // A PES length past the end of the stream: the packet is never whole.
    for (size_t i = bigLength.size() - 20000; i + 6 < bigLength.size(); ++i)
        if (bigLength[i] == 0 && bigLength[i + 1] == 0 && bigLength[i + 2] == 1 && bigLength[i + 3] == 0xE0) {
            bigLength[i + 4] = 0xFF;
            bigLength[i + 5] = 0xFF;
            break;
        }
    const Case cases[] = {
        {"garbage before the stream", lead},
        {"garbage alone", garbage},
        {"cut in the middle", cut},
        {"a length past the end", bigLength},
        {"empty", {}},
    };
    for (const Case& k : cases) {
        const Collected c = Parse(k.bytes, 3000);
        for (const int id : {0xE0, 0xC0}) {
            const auto it = c.bytes.find(id);
            if (it == c.bytes.end())
                continue;
            // What was handed out is a beginning of the whole stream's payload.
            ASSERT_LE(it->second.size(), whole.bytes.at(id).size()) << k.what;
            EXPECT_TRUE(std::equal(it->second.begin(), it->second.end(), whole.bytes.at(id).begin()))
                << k.what;
        }
    }
    EXPECT_EQ(video, Parse(lead, 3000).bytes.at(0xE0)) << "the sync is found after the garbage";
}

} // namespace
