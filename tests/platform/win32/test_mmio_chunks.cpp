// RIFF chunks: trees built byte by byte, WAVE files written here and by another tool, and
// malformed files.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// Builds the four bytes low byte first, whatever the host's byte order. Le32(1000), which is
// 0x3E8, gives E8 03 00 00.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// The braces matter: they make a string of exactly these two characters. With parentheses the
// first value would be taken as a repeat count.
std::string Le16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// The size field holds the data length alone; the pad byte that follows odd data is not counted.
// Chunk("JUNK", "xyz") is therefore 12 bytes long but states a size of 3. The id needs at least
// four characters, because four are copied without a length check.
std::string Chunk(const char* id, const std::string& data) {
    std::string c = std::string(id, 4) + Le32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() & 1)
        c += '\0';
    return c;
}

// The form or list type is part of the counted data, so a list with no content still has size 4.
// Content made with Chunk is already padded, so the chunks inside stay on even offsets.
std::string List(const char* id, const char* type, const std::string& content) {
    return Chunk(id, std::string(type, 4) + content);
}

// Reads exactly four characters, so short names need their trailing space, as in "fmt ".
FOURCC Id(const char* s) {
    return mmioFOURCC(s[0], s[1], s[2], s[3]);
}

// The cast only satisfies the non-const parameter; without MMIO_PARSE the name is not written to.
// There is no info record, so callers learn of a failure from the null handle alone.
HMMIO OpenRead(const std::string& path) {
    return mmioOpenA(const_cast<LPSTR>(path.c_str()), nullptr, MMIO_READ | MMIO_DENYWRITE);
}

// RIFF('AVI ' LIST('hdrl' avih[5] strh[4]) JUNK[3] LIST('movi' 00dc[2]))
std::string Tree() {
    // Offsets the tests rely on: the form type ends at 12, LIST hdrl spans 12 to 50, JUNK 50 to 62
    // with its pad, LIST movi 62 to 84. The whole file is 84 bytes and the RIFF size is 76.
    return List("RIFF", "AVI ",
                List("LIST", "hdrl", Chunk("avih", "12345") + Chunk("strh", "abcd")) + Chunk("JUNK", "xyz") +
                    List("LIST", "movi", Chunk("00dc", "FR")));
}

class RiffTree : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests use h without checking
    // it. Each test has its own fixture object and so begins with a newly opened file at position
    // 0.
    void SetUp() override {
        path = dir.file("tree.avi");
        WriteFileText(path, Tree());
        h = OpenRead(path);
        ASSERT_NE(h, nullptr);
    }
    // Runs before the members are destroyed, so the file is closed while dir still exists.
    void TearDown() override { mmioClose(h, 0); }
    ScopedTempDir dir;
    std::string path;
    HMMIO h = nullptr;
};

} // namespace

TEST_F(RiffTree, FindsFormListAndChunkAndAscendsPastPadding) {
    MMCKINFO riff{};
    riff.fccType = Id("AVI ");
    // A null parent means the search runs at the top level of the file.
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.cksize, Tree().size() - 8);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12); // after the form type

    MMCKINFO movi{};
    movi.fccType = Id("movi");
    // From 12 the search has to hop over whole chunks: hdrl ends at 50, and JUNK's three bytes end
    // at 61, rounded up to 62. Without the rounding the next header would be read one byte early
    // and movi missed.
    ASSERT_EQ(mmioDescend(h, &movi, &riff, MMIO_FINDLIST), 0u); // past hdrl and the odd JUNK
    EXPECT_EQ(movi.ckid, FOURCC_LIST);
    MMCKINFO frame{};
    frame.ckid = Id("00dc");
    ASSERT_EQ(mmioDescend(h, &frame, &movi, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(frame.cksize, 2u);
    char data[2];
    ASSERT_EQ(mmioRead(h, data, 2), 2);
    EXPECT_EQ(std::string(data, 2), "FR");
    // Chunks are left innermost first. The frame data ends at 82 + 2 = 84 and movi at 70 + 14 =
    // 84, which is also the end of the file.
    ASSERT_EQ(mmioAscend(h, &frame, 0), 0u);
    ASSERT_EQ(mmioAscend(h, &movi, 0), 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(Tree().size()));
}

// With no find flag, a descend takes whatever chunk starts at the current position. For RIFF and
// LIST it also fills in fccType and stops after the type, so the next descend meets the first
// child.
TEST_F(RiffTree, DescendWithoutFlagsWalksSiblings) {
    MMCKINFO riff{}, hdrl{}, c1{}, c2{}, c3{};
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), 0u);
    EXPECT_EQ(riff.fccType, Id("AVI "));
    ASSERT_EQ(mmioDescend(h, &hdrl, &riff, 0), 0u);
    EXPECT_EQ(hdrl.fccType, Id("hdrl"));
    ASSERT_EQ(mmioDescend(h, &c1, &hdrl, 0), 0u);
    EXPECT_EQ(c1.ckid, Id("avih"));
    EXPECT_EQ(c1.cksize, 5u);
    // The avih data runs from 32 to 37, so the next header is at 38.
    ASSERT_EQ(mmioAscend(h, &c1, 0), 0u); // skips the pad byte
    ASSERT_EQ(mmioDescend(h, &c2, &hdrl, 0), 0u);
    EXPECT_EQ(c2.ckid, Id("strh"));
    ASSERT_EQ(mmioAscend(h, &c2, 0), 0u);
    // JUNK does start at this position, 50, but hdrl's data ends there too. The parent passed in
    // has to stop the walk from running into the next sibling.
    EXPECT_EQ(mmioDescend(h, &c3, &hdrl, 0), MMIOERR_CHUNKNOTFOUND); // the end of the parent
}

TEST_F(RiffTree, MissingChunksAreNotFoundAndThePositionStays) {
    MMCKINFO riff{};
    riff.fccType = Id("WAVE");
    EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
    // The next search starts at the current position, so a failed one must put it back, or the
    // form at offset 0 would be out of reach.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 0);
    riff.fccType = Id("AVI ");
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO c{};
    c.ckid = Id("idx1");
    EXPECT_EQ(mmioDescend(h, &c, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);
    // avih lives inside hdrl, not directly in the form.
    c.ckid = Id("avih");
    // A search looks at the parent's direct children and does not enter lists. It also depends on
    // the previous failure having left the position at 12.
    EXPECT_EQ(mmioDescend(h, &c, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioDescend(h, nullptr, &riff, 0), MMSYSERR_INVALPARAM);
}

TEST(RiffMalformed, SizesAndTruncationGiveErrorsNotReads) {
    // In rows where findRiff is an error, findData is a filler and is not looked at.
    struct Case {
        const char* what;
        std::string bytes;
        UINT findRiff; // result of finding RIFF 'WAVE'
        UINT findData; // result of then finding 'data' (when the first succeeded)
    };
    const std::string fmt = Chunk("fmt ", std::string(16, '\1'));
    // Too few bytes for a header count as "not found", while a size that cannot be true is an
    // invalid file. All ones is the overflow case: 8 + 0xFFFFFFFF wraps to 7 in 32 bits and would
    // look as if it fitted. In "child past its parent" the form ends at 8 + 14 = 22, but the
    // child's data starts at 20 and claims 50 bytes. The truncated header passes its length
    // explicitly because it contains a zero byte.
    const Case cases[] = {
        {"empty file", "", MMIOERR_CHUNKNOTFOUND, 0},
        {"truncated header", std::string("RIFF\x10\0", 6), MMIOERR_CHUNKNOTFOUND, 0},
        {"form size past the end", "RIFF" + Le32(1000) + "WAVE" + fmt, MMIOERR_INVALIDFILE, 0},
        {"size of all ones", "RIFF" + Le32(0xFFFFFFFFu) + "WAVE", MMIOERR_INVALIDFILE, 0},
        {"form too small for its type", "RIFF" + Le32(2) + "WA", MMIOERR_INVALIDFILE, 0},
        {"child past its parent", "RIFF" + Le32(4 + 8 + 2) + "WAVE" + "data" + Le32(50) + "ab", 0,
         MMIOERR_INVALIDFILE},
        {"form without chunks", List("RIFF", "WAVE", ""), 0, MMIOERR_CHUNKNOTFOUND},
        {"header cut inside the form", "RIFF" + Le32(4 + 5) + "WAVE" + "data" + "x", 0,
         MMIOERR_CHUNKNOTFOUND},
        {"well formed", List("RIFF", "WAVE", fmt + Chunk("data", "abc")), 0, 0},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        std::string path = dir.file("bad.wav");
        WriteFileText(path, c.bytes);
        HMMIO h = OpenRead(path);
        // Even the empty file has to open; damage may show up only when descending.
        ASSERT_NE(h, nullptr);
        MMCKINFO riff{};
        riff.fccType = Id("WAVE");
        // A non-fatal check, so one wrong row does not hide the rows after it; the row's label
        // tells them apart.
        EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), c.findRiff) << c.what;
        if (c.findRiff == 0) {
            MMCKINFO data{};
            data.ckid = Id("data");
            EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), c.findData) << c.what;
        }
        mmioClose(h, 0);
    }
}

namespace {

// Walks every chunk below parent; each one found has to lie inside it.
void Walk(HMMIO h, const MMCKINFO& parent, int depth, int& visited) {
    // Summed in 64 bits because both fields are 32-bit: an offset of 20 and a size of 0xFFFFFFF0
    // would wrap to 4 and pass the bound below.
    const int64_t end = static_cast<int64_t>(parent.dwDataOffset) + parent.cksize;
    // The limits on siblings, on total visits and on depth make the walk end even if damaged sizes
    // stop it from advancing. The visited count is shared by all levels of the recursion.
    for (int i = 0; i < 64 && visited < 10000; ++i) {
        MMCKINFO child{};
        if (mmioDescend(h, &child, &parent, 0) != 0)
            return;
        ++visited;
        // A fatal assertion leaves only this call, and gtest allows it only in functions returning
        // void, which is why the count comes back through a reference.
        ASSERT_LE(static_cast<int64_t>(child.dwDataOffset) + child.cksize, end);
        // The descend has left the position just after the list type, where the first grandchild
        // starts, so the recursion can begin at once.
        if ((child.ckid == FOURCC_RIFF || child.ckid == FOURCC_LIST) && depth < 8)
            Walk(h, child, depth + 1, visited);
        // Goes to the end of the child wherever the recursion stopped, so an early return below
        // does not upset this level.
        if (mmioAscend(h, &child, 0) != 0)
            return;
    }
}

} // namespace

TEST(RiffMalformed, RandomDamageNeverReadsOutsideTheContainers) {
    const std::string good = Tree();
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    ScopedTempDir dir;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        // About one round in three is also cut, to between 0 and 83 of the 84 bytes, so sizes that
        // were right now point past the end.
        if (rng() % 3 == 0)
            bytes.resize(rng() % bytes.size());
        std::string path = dir.file("damaged" + std::to_string(round));
        WriteFileText(path, bytes);
        HMMIO h = OpenRead(path);
        ASSERT_NE(h, nullptr);
        MMCKINFO top{};
        // Refusing the file is a fine outcome. Only a chunk that was accepted has to fit within
        // the file.
        if (mmioDescend(h, &top, nullptr, 0) == 0) {
            ASSERT_LE(static_cast<int64_t>(top.dwDataOffset) + top.cksize,
                      static_cast<int64_t>(bytes.size()));
            int visited = 0;
            if (top.ckid == FOURCC_RIFF || top.ckid == FOURCC_LIST)
                Walk(h, top, 0, visited);
        }
        mmioClose(h, 0);
    }
}

TEST(RiffMalformed, OddLastChunkWithoutPadIsStillReadable) {
    ScopedTempDir dir;
    std::string path = dir.file("odd.wav");
    // The form size counts the odd chunk without its pad byte, as careless writers do.
    std::string body = "WAVE" + std::string("data") + Le32(3) + "abc";
    WriteFileText(path, "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body);
    HMMIO h = OpenRead(path);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, data{}, next{};
    riff.fccType = Id("WAVE");
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    data.ckid = Id("data");
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), 0u);
    char buf[8];
    // Eight bytes are asked for, but the data at 20 is the last thing in the 23-byte file, so
    // three arrive.
    EXPECT_EQ(mmioRead(h, buf, 8), 3);
    // The padded end would be 24, one byte past both the form and the file. Ascending must still
    // succeed, and the search after it must report a plain "not found" instead of an invalid file.
    ASSERT_EQ(mmioAscend(h, &data, 0), 0u);
    next.ckid = Id("LIST");
    EXPECT_EQ(mmioDescend(h, &next, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    mmioClose(h, 0);
}

namespace {

// A PCM WAVE file: 8-bit mono at 8000 Hz with three samples (an odd data chunk).
std::string ReferenceWave() {
    // In order: format 1 (PCM), 1 channel, 8000 samples per second, 8000 bytes per second, 1 byte
    // per frame, 8 bits per sample.
    std::string fmt = Le16(1) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
    return List("RIFF", "WAVE", Chunk("fmt ", fmt) + Chunk("data", std::string("\x10\x80\xF0", 3)));
}

} // namespace

TEST(RiffWrite, CreateChunkAndAscendPatchSizesAndPad) {
    ScopedTempDir dir;
    std::string path = dir.file("out.wav");
    HMMIO h = mmioOpenA(const_cast<LPSTR>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, fmt{}, data{};
    riff.fccType = Id("WAVE");
    // The final size is not known yet, so cksize stays 0 here and the last ascend fills it in.
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0u);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_TRUE(riff.dwFlags & MMIO_DIRTY);
    fmt.ckid = Id("fmt ");
    // This size is known beforehand and is already right in the header; data below leaves its own
    // at 0 and relies on the ascend.
    fmt.cksize = 16;
    ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), 0u);
    std::string f = Le16(1) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
    ASSERT_EQ(mmioWrite(h, f.data(), 16), 16);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), 0u);
    data.ckid = Id("data");
    ASSERT_EQ(mmioCreateChunk(h, &data, 0), 0u);
    ASSERT_EQ(mmioWrite(h, "\x10\x80\xF0", 3), 3);
    ASSERT_EQ(mmioAscend(h, &data, 0), 0u);
    EXPECT_EQ(data.cksize, 3u);
    // The form has to be closed last, since its size covers the finished children: 4 for the type,
    // 24 for fmt and 12 for data with its pad, 40 in all.
    ASSERT_EQ(mmioAscend(h, &riff, 0), 0u);
    EXPECT_EQ(riff.cksize, ReferenceWave().size() - 8);
    // Closing writes out what is still buffered, so the file can be compared only after this.
    ASSERT_EQ(mmioClose(h, 0), 0u);
    EXPECT_EQ(ReadFileText(path), ReferenceWave());

    // Another reader of WAVE files agrees.
    std::string python = testsupport::SystemPython();
    // Skipping here gives up only the cross-check; the byte comparison has already run.
    if (python.empty())
        GTEST_SKIP() << "no python3 to read the file";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"import wave; w = wave.open('" + path +
                                          "'); print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                                          "w.getnframes(), list(w.readframes(3)))\"",
                                      &out),
              0);
    EXPECT_EQ(out, "1 1 8000 3 [16, 128, 240]\n");
}

TEST(RiffRead, WaveWrittenByAnotherTool) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python3 to write the file";
    ScopedTempDir dir;
    std::string path = dir.file("tool.wav");
    ASSERT_EQ(
        testsupport::RunCommand(python + " -c \"import wave; w = wave.open('" + path +
                                "', 'wb'); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000); "
                                "w.writeframes(bytes(range(40))); w.close()\""),
        0);
    HMMIO h = OpenRead(path);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, fmt{}, data{};
    riff.fccType = Id("WAVE");
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    fmt.ckid = Id("fmt ");
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), 0u);
    unsigned char f[16];
    ASSERT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(f), 16), 16);
    // Fields are put together from single bytes, low byte first. The rate 48000 is 0xBB80, so f[4]
    // is 0x80, f[5] is 0xBB and f[6] is 0.
    EXPECT_EQ(f[2] | (f[3] << 8), 2);                    // channels
    EXPECT_EQ(f[4] | (f[5] << 8) | (f[6] << 16), 48000); // rate
    EXPECT_EQ(f[14], 16);                                // bits
    ASSERT_EQ(mmioAscend(h, &fmt, 0), 0u);
    data.ckid = Id("data");
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), 0u);
    // 40 bytes are 10 frames of two 16-bit channels. Each byte holds its own index, so the last
    // one read must be 39.
    EXPECT_EQ(data.cksize, 40u);
    char samples[40];
    ASSERT_EQ(mmioRead(h, samples, 40), 40);
    EXPECT_EQ(samples[39], 39);
    mmioClose(h, 0);
}

TEST(RiffGrowing, ChildWrittenAfterTheFirstLookIsFound) {
    // A form still being written by another program: its header already names the final size.
    ScopedTempDir dir;
    const std::string path = dir.file("growing.wav");
    const std::string fmt = Chunk("fmt ", std::string(16, '\1'));
    const std::string data = Chunk("data", "abcd");
    const std::string whole = List("RIFF", "WAVE", fmt + data);
    // Writes the first 36 of 48 bytes: the RIFF header, the type and the whole fmt chunk. The size
    // field already says 40.
    WriteFileText(path, whole.substr(0, 12 + fmt.size()));
    // OpenRead would deny writing to others, and this file is rewritten below while h is open.
    HMMIO h = mmioOpenA(const_cast<LPSTR>(path.c_str()), nullptr, MMIO_READ | MMIO_DENYNONE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    // The parent is filled in by hand because descending into a form that ends past the file is
    // refused as invalid, as the malformed cases show. The seek to 12 then stands in for the
    // position a descend would have left.
    riff.ckid = FOURCC_RIFF;
    riff.fccType = Id("WAVE");
    riff.cksize = static_cast<DWORD>(whole.size() - 8);
    riff.dwDataOffset = 8;
    MMCKINFO chunk{};
    chunk.ckid = Id("fmt ");
    ASSERT_EQ(mmioSeek(h, 12, SEEK_SET), 12);
    ASSERT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), 0u);
    ASSERT_EQ(mmioAscend(h, &chunk, 0), 0u);
    MMCKINFO later{};
    later.ckid = Id("data");
    EXPECT_NE(mmioDescend(h, &later, &riff, MMIO_FINDCHUNK), 0u) << "not written yet";
    WriteFileText(path, whole);
    // The same handle and the same record are used again. This works only if the failed search
    // left the position at 36, where data now starts, and if the earlier end of file was not
    // remembered.
    EXPECT_EQ(mmioDescend(h, &later, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(later.cksize, 4u);
    EXPECT_EQ(mmioClose(h, 0), 0u);
    // The closed handle is refused even right after being used.
    EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), -1);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE);
}
