// The one Ogg Vorbis decoder and the three readers on it: an oggenc file gives oggdec's samples
// through the decoder, the import to wave files (read back by sox), the Ogg audio reader and the
// wave projects' Ogg reader; chains, memory blocks and damaged files.
#include "AudioFixtures.h"
#include "Formate/import/OggVorbisDecoder.h"
#include "Formate/import/audi_OGG.h"
#include "Formate/import/audr_mp3.h"
#include "project/OggImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace audiofixtures;

namespace {

bool HaveVorbisTools() {
    return testsupport::HaveTool("oggenc") && testsupport::HaveTool("oggdec") && testsupport::HaveTool("sox");
}

// An oggenc file of a sox signal and oggdec's raw 16-bit decode of it.
struct OggWithReference {
    std::string ogg;
    std::vector<int16_t> ref;
};

// The wave of name is made unless it is there; serial is the Ogg stream's (0: oggenc's choice).
OggWithReference MakeOgg(const testsupport::ScopedTempDir& dir, const std::string& name, double seconds,
                         int channels, int rate, const std::string& as = "", int serial = 0) {
    const std::string wav = dir.file(name + ".wav"), stem = as.empty() ? name : as;
    const std::string ogg = dir.file(stem + ".ogg"), raw = dir.file(stem + ".raw");
    if ((!std::filesystem::exists(wav) && !MakeSoxWave(wav, "-b 16 -e signed-integer", seconds, channels, rate)) ||
        !RunTool("oggenc -Q -q 4 " + (serial ? "-s " + std::to_string(serial) + " " : std::string()) + "-o " +
                 ogg + " " + wav) ||
        !RunTool("oggdec -Q -R -b 16 -o " + raw + " " + ogg))
        return {};
    return {ogg, ReadRaw16(raw)};
}

std::vector<int16_t> ReadAll(COggVorbisDecoder& decoder, bool firstLinkOnly) {
    std::vector<int16_t> all;
    std::vector<int16_t> piece(3000); // a multiple of the frame size for one and two channels
    for (;;) {
        const int64_t got = decoder.Read(piece.data(), int64_t(piece.size() * 2), firstLinkOnly);
        if (got <= 0)
            break;
        all.insert(all.end(), piece.begin(), piece.begin() + got / 2);
    }
    return all;
}

TEST(OggVorbisDecoder, EveryCallerGivesOggdecSamples) {
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools or sox missing";
    testsupport::ScopedTempDir dir;
    const OggWithReference file = MakeOgg(dir, "tone", 1.5, 2, 44100);
    ASSERT_FALSE(file.ref.empty());
    const int64_t frames = int64_t(file.ref.size() / 2);

    COggVorbisDecoder decoder;
    ASSERT_EQ(decoder.Open(file.ogg.c_str()), 0);
    TOggVorbisFormat format;
    ASSERT_TRUE(decoder.Format(COggVorbisDecoder::kWholeFile, &format));
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.frames, frames);
    EXPECT_GT(format.bitRate, 0);
    EXPECT_EQ(ReadAll(decoder, false), file.ref);
    ASSERT_EQ(decoder.Seek(30000), 0);
    std::vector<int16_t> piece(2000);
    ASSERT_EQ(decoder.Read(piece.data(), 4000, true), 4000);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), file.ref.begin() + 60000));

    // The import to a wave file, as sox reads it back.
    const std::string wav = dir.file("imported.wav");
    ASSERT_EQ(DecodeOggToWave(wav.c_str(), file.ogg.c_str(), OGG_DECODE_NO_PROGRESS), S_OK);
    EXPECT_EQ(SoxDecode16(dir, wav), file.ref);

    // The Ogg audio reader.
    IWOXBasicAudioReader* reader = CreateOGGReader();
    ASSERT_EQ(reader->OpenAudio(file.ogg.c_str(), nullptr, 0, nullptr), S_OK);
    std::vector<int16_t> fromReader(file.ref.size());
    ASSERT_EQ(reader->GetAudioBuffer(0, fromReader.data(), int32_t(fromReader.size() * 2), 0), S_OK);
    EXPECT_EQ(fromReader, file.ref);
    reader->CloseAudio();
    reader->Release();

    // The wave projects' reader.
    COggVorbisReader project;
    ASSERT_EQ(project.Open(file.ogg.c_str()), S_OK);
    EXPECT_EQ(project.Info().frames, frames);
    std::vector<int16_t> fromProject(file.ref.size() + 100, 7);
    int32_t at = 0;
    for (int32_t got; (got = project.Read(fromProject.data() + 2 * at, 4096)) > 0;)
        at += got;
    EXPECT_EQ(at, frames);
    fromProject.resize(file.ref.size());
    EXPECT_EQ(fromProject, file.ref);
}

// A chain is read link by link or as its first link; a memory block reads as the file does;
// damaged and missing files are refused with vorbisfile's code.
TEST(OggVorbisDecoder, ChainsMemoryAndDamage) {
    if (!HaveVorbisTools())
        GTEST_SKIP() << "vorbis-tools or sox missing";
    testsupport::ScopedTempDir dir;
    // Links of a chain have streams of their own serial numbers.
    const OggWithReference a = MakeOgg(dir, "a", 0.5, 2, 44100, "", 101), b = MakeOgg(dir, "b", 0.7, 1, 22050);
    const OggWithReference again = MakeOgg(dir, "a", 0.5, 2, 44100, "again", 202);
    ASSERT_FALSE(a.ref.empty());
    ASSERT_FALSE(b.ref.empty());
    ASSERT_FALSE(again.ref.empty());
    const Bytes aBytes = ReadBytes(a.ogg), bBytes = ReadBytes(b.ogg), againBytes = ReadBytes(again.ogg);
    Bytes same = aBytes, mixed = aBytes;
    same.insert(same.end(), againBytes.begin(), againBytes.end());
    mixed.insert(mixed.end(), bBytes.begin(), bBytes.end());
    WriteBytes(dir.file("same.ogg"), same);
    WriteBytes(dir.file("mixed.ogg"), mixed);

    COggVorbisDecoder decoder;
    ASSERT_EQ(decoder.Open(dir.file("same.ogg").c_str()), 0);
    EXPECT_EQ(decoder.Links(), 2);
    EXPECT_TRUE(decoder.SameFormatThroughout());
    std::vector<int16_t> twice = a.ref;
    twice.insert(twice.end(), again.ref.begin(), again.ref.end());
    EXPECT_EQ(ReadAll(decoder, false), twice);
    ASSERT_EQ(decoder.Seek(0), 0);
    EXPECT_EQ(ReadAll(decoder, true), a.ref);
    COggVorbisReader project;
    ASSERT_EQ(project.Open(dir.file("same.ogg").c_str()), S_OK);
    EXPECT_EQ(project.Info().frames, int64_t(twice.size() / 2));

    ASSERT_EQ(decoder.Open(dir.file("mixed.ogg").c_str()), 0);
    EXPECT_FALSE(decoder.SameFormatThroughout());
    TOggVorbisFormat format;
    ASSERT_TRUE(decoder.Format(1, &format));
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.frames, int64_t(b.ref.size()));
    EXPECT_FALSE(decoder.Format(2, &format));
    EXPECT_EQ(ReadAll(decoder, true), a.ref);
    EXPECT_EQ(project.Open(dir.file("mixed.ogg").c_str()), E_FAIL);

    ASSERT_EQ(decoder.OpenMemory(bBytes.data(), bBytes.size()), 0);
    EXPECT_EQ(ReadAll(decoder, false), b.ref);
    ASSERT_EQ(decoder.Seek(1000), 0);
    std::vector<int16_t> piece(500);
    ASSERT_EQ(decoder.Read(piece.data(), 1000, false), 1000);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), b.ref.begin() + 1000));

    // Truncated in the middle: what is there decodes, no more.
    const Bytes cut(aBytes.begin(), aBytes.begin() + std::ptrdiff_t(aBytes.size() / 2));
    if (decoder.OpenMemory(cut.data(), cut.size()) == 0) {
        const std::vector<int16_t> part = ReadAll(decoder, false);
        EXPECT_LT(part.size(), a.ref.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), a.ref.begin()));
    }
    Bytes garbage = aBytes;
    for (size_t i = 0; i < 200; ++i)
        garbage[i] ^= 0x5A;
    EXPECT_LT(decoder.OpenMemory(garbage.data(), garbage.size()), 0);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.Links(), 0);
    EXPECT_EQ(decoder.Read(piece.data(), 1000, false), 0);
    EXPECT_EQ(decoder.Open(dir.file("none.ogg").c_str()), COggVorbisDecoder::kNotOpened);
    EXPECT_EQ(decoder.Open(nullptr), COggVorbisDecoder::kNotOpened);
}

} // namespace
