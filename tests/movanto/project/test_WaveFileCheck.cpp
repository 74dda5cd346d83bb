/*
 * Builds small RIFF files, sound and defective, and checks what the wave file functions report
 * about them. Format supplies the body of a format chunk and WriteWave puts the chunks into a
 * file, which is then opened by handle or by path. MessageLog stands in for the user during the
 * defect cases, so the return value and the message shown can be checked together.
 */
#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"

#include "RiffFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using rifffixture::Bytes;
using rifffixture::Chunk;
using rifffixture::Put16;
using rifffixture::Put32;

// The 16-byte body of a format chunk, whatever the tag; the extensible tag gets no extra fields
// here. Bits are rounded up to whole bytes per value: 24-bit stereo at 48000 gives a block of 6
// bytes and 288000 bytes per second.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * ((bits + 7) / 8));
    Put16(f, static_cast<uint16_t>(channels * ((bits + 7) / 8)));
    Put16(f, bits);
    return f;
}

std::string WriteWave(const std::string& path, const std::vector<Chunk>& chunks, const char* form = "WAVE") {
    return rifffixture::WriteRiff(path, form, chunks);
}

// Collects the texts of the messages shown.
struct MessageLog {
    // The hook keeps this pointer, so the object must stay where it was built for as long as the
    // hook is set.
    MessageLog() {
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    // Putting the earlier hook back here also covers a test that leaves early through a failed
    // ASSERT.
    ~MessageLog() { win32::SetAnswerHook(previous); }
    std::vector<std::string> texts;
    win32::AnswerHook previous;
};

} // namespace

TEST(WaveFileCheck, DefectsGiveZeroAndTheirMessage) {
    testsupport::ScopedTempDir dir;
    const Bytes pcm = Format(1, 2, 48000, 16);
    struct Case {
        const char* name;
        // A third value in a chunk is the size its header claims, larger than the bytes that
        // follow; this is how the cut files are made.
        std::vector<Chunk> chunks;
        const char* form;
        int32_t type;
        const char* message; // null: none
    };
    // A return of 0 does not always bring a message: a foreign form type and an unsupported format
    // tag are turned down silently.
    const Case cases[] = {
        {"ok", {{"fmt ", pcm}, {"data", Bytes(8, 1)}}, "WAVE", 40, nullptr},
        {"float",
         {{"fmt ", Format(3, 1, 44100, 32)}, {"LIST", Bytes(6, 0)}, {"data", Bytes(4, 1)}},
         "WAVE",
         40,
         nullptr},
        {"extensible", {{"fmt ", Format(0xFFFE, 6, 48000, 24)}, {"data", Bytes(18, 1)}}, "WAVE", 40, nullptr},
        {"notwave", {{"fmt ", pcm}, {"data", Bytes(8, 1)}}, "AVI ", 0, nullptr},
        {"nofmt", {{"data", Bytes(8, 1)}}, "WAVE", 0, "Fichier Wave défectueux !"},
        {"adpcm", {{"fmt ", Format(2, 2, 48000, 4)}, {"data", Bytes(8, 1)}}, "WAVE", 0, nullptr},
        {"nodata", {{"fmt ", pcm}}, "WAVE", 0, "Aucun chunk dans le fichier Wave."},
        {"empty",
         {{"fmt ", pcm}, {"data", Bytes()}},
         "WAVE",
         0,
         "Ce fichier ne contient pas de données d'échantillon !"},
        {"cutfmt", {{"fmt ", pcm, 4000}}, "WAVE", 0, "Erreur de lecture du chunck du format !"},
        // a recording cut off in its data is still a wave file; its readers fill the rest
        {"cutdata", {{"fmt ", pcm}, {"data", Bytes(8, 1), 40000}}, "WAVE", 40, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteWave(dir.file(std::string(c.name) + ".wav"), c.chunks, c.form);
        // A new log for each case, so texts left by one case cannot count for the next.
        MessageLog log;
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(CheckWaveFile(f, path.c_str()), c.type);
        CoreFileClose(f);
        if (c.message) {
            // Exactly one message, so a defect must not be reported twice.
            ASSERT_EQ(log.texts.size(), 1u);
            EXPECT_EQ(log.texts[0], c.message);
        } else {
            EXPECT_TRUE(log.texts.empty());
        }
    }
}

TEST(WaveFileCheck, FormatInfoAndDataPosition) {
    testsupport::ScopedTempDir dir;
    // The fact chunk stands between format and data, so the data has to be searched for rather
    // than expected right after the format.
    const std::string path = WriteWave(
        dir.file("a.wav"), {{"fmt ", Format(1, 1, 22050, 8)}, {"fact", Bytes(4, 0)}, {"data", {1, 2, 3}}});
    // Just large enough for the 16 bytes that Format writes.
    BYTE format[16];
    uint32_t size = 0;
    ASSERT_EQ(ReadWaveFormat(path.c_str(), format, &size), S_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(format[0], 1);
    WaveFileInfo info{};
    ASSERT_EQ(GetWaveFileInfo(path.c_str(), &info), S_OK);
    EXPECT_EQ(info.wfi_Type, 40);
    EXPECT_EQ(info.wfi_BitsPerSample, 8);
    EXPECT_EQ(info.wfi_BytesPerSample, 1);
    EXPECT_EQ(info.wfi_Channels, 1);
    EXPECT_EQ(info.wfi_SampleRate, 22050);
    EXPECT_EQ(info.wfi_DataSize, 3u);
    EXPECT_EQ(info.wfi_Flags, WFI_FLAG_WAVE | WFI_FLAG_MONO);

    const std::string p24 =
        WriteWave(dir.file("b.wav"), {{"fmt ", Format(1, 2, 48000, 24)}, {"data", Bytes(6, 0)}});
    ASSERT_EQ(GetWaveFileInfo(p24.c_str(), &info), S_OK);
    // A 24-bit value counts as 4 bytes here, while the block align keeps the file's packing of 2
    // channels * 3 bytes = 6.
    EXPECT_EQ(info.wfi_BytesPerSample, 4);
    EXPECT_EQ(info.wfi_BlockAlign, 6);
    EXPECT_EQ(info.wfi_Flags, WFI_FLAG_WAVE | WFI_FLAG_STEREO);
    // A recording cut short: the data size is what the file holds.
    const std::string cut =
        WriteWave(dir.file("cut.wav"), {{"fmt ", Format(1, 2, 48000, 24)}, {"data", Bytes(8, 0), 6000}});
    ASSERT_EQ(GetWaveFileInfo(cut.c_str(), &info), S_OK);
    // The header claims 6000 bytes but 8 are there. The result is not rounded down to whole 6-byte
    // frames.
    EXPECT_EQ(info.wfi_DataSize, 8u);
    // 0 or more than 32 bits cannot become a sample.
    for (uint16_t bits : {uint16_t{0}, uint16_t{33}}) {
        // Both passes use the same path, the second replacing the first file.
        const std::string bad =
            WriteWave(dir.file("bad.wav"), {{"fmt ", Format(1, 2, 48000, bits)}, {"data", Bytes(6, 0)}});
        EXPECT_EQ(GetWaveFileInfo(bad.c_str(), &info), E_INVALIDARG) << bits;
    }
    // A path with no file behind it gives the same error as an unusable bit depth.
    EXPECT_EQ(GetWaveFileInfo(dir.file("none.wav").c_str(), &info), E_INVALIDARG);

    HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    // Leaves the handle on the first data byte, past the chunk header, so the next read returns
    // the 1 of {1, 2, 3}.
    ASSERT_EQ(FindWaveData(f), S_OK);
    BYTE first = 0;
    ASSERT_EQ(mmioRead(f, reinterpret_cast<HPSTR>(&first), 1), 1);
    EXPECT_EQ(first, 1);
    CoreFileClose(f);
}
