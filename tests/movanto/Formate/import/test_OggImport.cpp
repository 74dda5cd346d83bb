/*
 * Tests the Ogg Vorbis import by encoding a generated wave with oggenc, decoding it through
 * DecodeOggToWave and comparing the samples with oggdec's. The written RIFF file is then taken
 * apart chunk by chunk to see how the Vorbis comments were carried over. Failed decodes must
 * return E_FAIL and leave no output file. The comment parser, error names and file name check are
 * tested directly, without the command line tools, so these tests also run where the tools are
 * missing.
 */
#include "AudioFixtures.h"
#include "Formate/import/audi_OGG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace audiofixtures;

namespace {

bool HaveVorbisTools() {
    return testsupport::HaveTool("oggenc") && testsupport::HaveTool("oggdec") &&
           testsupport::HaveTool("sox") && testsupport::HaveTool("ffprobe");
}

// Returns an empty string if a tool fails, which callers must check before using the path. The
// comments go into the shell command unchanged, so a value with spaces or a "$" needs its own
// single quotes, as Marker1 has below.
std::string MakeOgg(const testsupport::ScopedTempDir& dir, const std::string& comments) {
    const std::string wav = dir.file("src.wav");
    const std::string ogg = dir.file("in.ogg");
    if (!MakeSoxWave(wav, "-b 16 -e signed-integer", 1.5) ||
        !RunTool("oggenc -Q -q 3 " + comments + " -o " + ogg + " " + wav))
        return "";
    return ogg;
}

// The chunks of a RIFF file in order, with their payloads (a walker of its own).
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& file) {
    std::vector<std::pair<std::string, Bytes>> out;
    // Starts behind "RIFF", the file size and "WAVE", and needs a full 8-byte chunk header to go
    // on.
    for (size_t p = 12; p + 8 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, &file[p + 4], 4);
        const std::string id(reinterpret_cast<const char*>(&file[p]), 4);
        // A chunk that claims more than the file holds gives a shorter payload instead of a read
        // past the end.
        const size_t end = std::min(file.size(), p + 8 + size_t(size));
        out.emplace_back(id, Bytes(file.begin() + std::ptrdiff_t(p + 8), file.begin() + std::ptrdiff_t(end)));
        // Chunks start at even offsets, but the pad byte is not part of the size: a chunk at 12
        // with size 5 is followed by one at 12 + 8 + 5 + 1 = 26.
        p = p + 8 + size + (size & 1);
    }
    return out;
}

// Samples equal oggdec's; the comments become INFO texts that ffprobe shows and a "ruvi" chunk
// with the tempo; the lookups find the comments.
TEST(OggImport, DecodesWithCommentsLikeOggdec) {
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools missing";
    testsupport::ScopedTempDir dir;
    const std::string ogg =
        MakeOgg(dir, "-c TITLE=Sunrise -c ARTIST=Band -c DESCRIPTION=Early -c Tempo=123.5 "
                     "-c _MarkerListVersion=2 -c 'Marker1=44100 PQ $0003' -c _WOXRUVI_BPMInt=123");
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(RunTool("oggdec -Q -b 16 -o " + dir.file("ref.wav") + " " + ogg));
    const std::string wav = dir.file("out.wav");
    ASSERT_EQ(DecodeOggToWave(wav.c_str(), ogg.c_str(), OGG_DECODE_NO_PROGRESS), S_OK);

    // sox reads both files' samples the same.
    ASSERT_TRUE(RunTool("sox " + wav + " -t raw " + dir.file("ours.raw")));
    ASSERT_TRUE(RunTool("sox " + dir.file("ref.wav") + " -t raw " + dir.file("ref.raw")));
    EXPECT_EQ(ReadBytes(dir.file("ours.raw")), ReadBytes(dir.file("ref.raw")));

    std::string tags;
    testsupport::RunCommand("ffprobe -v error -show_entries format_tags -of default=nw=1 " + wav, &tags);
    EXPECT_NE(tags.find("TAG:title=Sunrise"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:artist=Band"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:comment=Early"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:copyright=Movanto"), std::string::npos) << tags;

    const auto chunks = Chunks(ReadBytes(wav));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, "fmt ");
    // 18 bytes are the 16 of a plain PCM format and a two-byte extension size.
    EXPECT_EQ(chunks[0].second.size(), 18u);
    EXPECT_EQ(chunks[1].first, "data");
    EXPECT_EQ(chunks[2].first, "LIST");
    EXPECT_EQ(chunks[3].first, "ruvi");
    // The stored record: version at 0, the tempo's integer and fraction at 16 and 20.
    const Bytes& ruvi = chunks[3].second;
    ASSERT_EQ(ruvi.size(), 176u);
    // Puts the value together byte by byte, so the check does not depend on the host's byte order
    // or on alignment.
    const auto le32 = [&](size_t at) {
        return uint32_t(ruvi[at]) | uint32_t(ruvi[at + 1]) << 8 | uint32_t(ruvi[at + 2]) << 16 |
               uint32_t(ruvi[at + 3]) << 24;
    };
    EXPECT_EQ(le32(0), 1u);
    EXPECT_EQ(le32(16), 123u);
    // The fraction counts hundred-millionths: the .5 of 123.5 is 50,000,000.
    EXPECT_EQ(le32(20), 50000000u);
    RuviChunkInfo read{};
    // The reader gets no length, so the size check above has to come first.
    ReadRuviChunk(ruvi.data(), &read);
    EXPECT_EQ(read.rci_BPMFrc, 50000000u);

    char* title = GetOggTitle(ogg.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Sunrise");
    // The returned texts belong to the caller and are released with delete[]; a comment that is
    // missing, like the album here, gives null.
    delete[] title;
    // The 6 is room for five characters and the terminator, which cuts "44100 PQ $0003" down to
    // the position.
    char* marker = GetOggComment(ogg.c_str(), "Marker1", 6);
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker, "44100");
    delete[] marker;
    EXPECT_EQ(GetOggAlbum(ogg.c_str()), nullptr);
    int32_t rate = 0;
    // 1.5 seconds at 44100 samples per second are 66150 samples.
    EXPECT_EQ(GetOggLengthAndRate(ogg.c_str(), &rate), 66150u);
    EXPECT_EQ(rate, 44100);
}

// Without comments only "fmt " and "data"; a failing write leaves no file and fails.
TEST(OggImport, NoCommentsAndFailedWrite) {
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools missing";
    testsupport::ScopedTempDir dir;
    const std::string ogg = MakeOgg(dir, "");
    ASSERT_FALSE(ogg.empty());
    const std::string wav = dir.file("plain.wav");
    ASSERT_EQ(DecodeOggToWave(wav.c_str(), ogg.c_str(), OGG_DECODE_NO_PROGRESS), S_OK);
    const auto chunks = Chunks(ReadBytes(wav));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].first, "fmt ");
    EXPECT_EQ(chunks[1].first, "data");

    const std::string failed = dir.file("failed.wav");
    SetOggDecodeWriteFailureForTests(2);
    EXPECT_EQ(DecodeOggToWave(failed.c_str(), ogg.c_str(), OGG_DECODE_NO_PROGRESS), E_FAIL);
    // Reset at once, so that the failures expected below come from their input and not from the
    // forced write error.
    SetOggDecodeWriteFailureForTests(0);
    EXPECT_FALSE(std::filesystem::exists(failed));

    // Not an Ogg file, a missing one: E_FAIL, nothing written.
    WriteBytes(dir.file("bad.ogg"), Bytes(3000, 0x33));
    EXPECT_EQ(DecodeOggToWave(failed.c_str(), dir.file("bad.ogg").c_str(), OGG_DECODE_NO_PROGRESS), E_FAIL);
    EXPECT_EQ(DecodeOggToWave(failed.c_str(), dir.file("none.ogg").c_str(), OGG_DECODE_NO_PROGRESS), E_FAIL);
    // Both failed decodes used the same output path, so one check covers them.
    EXPECT_FALSE(std::filesystem::exists(failed));
    EXPECT_EQ(GetOggLengthAndRate(dir.file("bad.ogg").c_str(), nullptr), 0u);
}

// The comment parser by cases.
TEST(OggImport, CommentParsing) {
    // The check is a plain function pointer, so the lambdas in the table cannot capture anything
    // and see just the parsed result.
    struct Case {
        std::vector<std::string> comments;
        void (*check)(const OggCommentResult&);
    };
    // Limits shown by the table: a genre that is text or 127 becomes 0, a title is cut to 31
    // characters, a date to its first four, and a harmony text to 29.
    const std::vector<Case> cases = {
        {{"GENRE=17"}, [](const OggCommentResult& r) { EXPECT_EQ(r.tags.wti_Genre, 17); }},
        {{"GENRE=Rock"}, [](const OggCommentResult& r) { EXPECT_EQ(r.tags.wti_Genre, 0); }},
        {{"GENRE=127"}, [](const OggCommentResult& r) { EXPECT_EQ(r.tags.wti_Genre, 0); }},
        {{"Tempo=0", "TITLE=x"}, [](const OggCommentResult& r) { EXPECT_EQ(r.tags.wti_Tempo, 0.0f); }},
        {{"TITLE=" + std::string(40, 'a')},
         [](const OggCommentResult& r) { EXPECT_EQ(std::strlen(r.tags.wti_Title), 31u); }},
        {{"DATE=20240101"}, [](const OggCommentResult& r) { EXPECT_STREQ(r.tags.wti_Year, "2024"); }},
        {{"_MarkerListVersion=2", "Marker1=44100 PQ $0003"},
         [](const OggCommentResult& r) {
             ASSERT_EQ(r.markers.size(), 1u);
             EXPECT_TRUE(r.markers[0].dsp);
             EXPECT_EQ(r.markers[0].position, 44100u);
             // The 3 from "$0003" is stored from bit 12 up: 3 << 12 is 12288, and with the flags 8
             // and 2 the status is 12298.
             EXPECT_EQ(r.markers[0].status, 8u | 2u | (3u << 12));
         }},
        {{"Marker1=0 BAR", "Marker2=88200 QUAR", "Marker3=500 other", "MarkerX=5 BAR"},
         [](const OggCommentResult& r) {
             // Without the version comment markers are not DSP markers. Of the four, the one at
             // position 0, the one with an unknown type and the one without a number are dropped,
             // which leaves Marker2.
             ASSERT_EQ(r.markers.size(), 1u);
             EXPECT_FALSE(r.markers[0].dsp);
             EXPECT_EQ(r.markers[0].type, OGG_MARKER_QUARTER);
             EXPECT_EQ(r.markers[0].position, 88200u);
         }},
        {{"_WOXRUVI_BPMInt=140", "_WOXRUVI_Harmony=" + std::string(50, 'h'), "_WOXRUVI_IconNumber=7"},
         [](const OggCommentResult& r) {
             EXPECT_TRUE(r.ruviUsed);
             EXPECT_EQ(r.ruvi.rci_BPMInt, 140u);
             EXPECT_EQ(r.ruvi.rci_IconNumber, 7);
             EXPECT_EQ(std::strlen(r.ruvi.rci_Harmony), 29u);
         }},
        {{"no equals sign", "=value only", ""},
         [](const OggCommentResult& r) {
             EXPECT_TRUE(r.markers.empty());
             EXPECT_FALSE(r.ruviUsed);
         }},
    };
    for (const Case& c : cases) {
        // The pointers refer to the strings of the case, which outlive the call. Lengths are
        // passed beside them, as Vorbis comments are counted texts.
        std::vector<const char*> texts;
        std::vector<int> lengths;
        for (const std::string& s : c.comments) {
            texts.push_back(s.c_str());
            lengths.push_back(int(s.size()));
        }
        // A new result for each case, so no tag or marker carries over from the one before.
        OggCommentResult result;
        ParseOggComments(texts.data(), lengths.data(), int(texts.size()), &result);
        // Names the case in a failure message by its first comment, so a case needs at least one,
        // even an empty one.
        SCOPED_TRACE(c.comments.front());
        c.check(result);
    }
}

TEST(OggImport, NamesAndPreview) {
    EXPECT_STREQ(VorbisErrorName(-132), "bitstream is not vorbis data");
    EXPECT_STREQ(VorbisErrorName(-137), "invalid stream section supplied or link corrupt");
    // Vorbis error codes are negative, so a positive number gets the fallback text instead of
    // null.
    EXPECT_STREQ(VorbisErrorName(5), "unknown error code from vorbis library");
    // The extension is compared without regard to case and must match in full: ".OgG" is accepted,
    // ".ogx" is not.
    EXPECT_EQ(IsOggFileName(0, "a/b.OgG"), OGG_IMPORT_TYPE);
    EXPECT_EQ(IsOggFileName(0, "a/b.ogx"), 0);
    EXPECT_EQ(IsOggFileName(0, nullptr), 0);
    int32_t length = 5, rate = 5;
    EXPECT_FALSE(StartOggPreview("x.ogg", &length, &rate)); // no preview playback yet
    EXPECT_EQ(length, 0);
}

} // namespace
