// Thumbnail chunks and picture descriptions: what is written decodes as the same picture in
// outside BMP readers, reading refuses headers and chunks that do not hold the picture they
// claim, a description reads back with its still-to-be-made mark until a thumbnail follows, and
// take names count past the names already taken.
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/Thumbnails.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include "../model/ArrangementFixture.h"
#include "RiffWalk.h"
#include "ThumbnailFixture.h"

#include <windows.h>

#include <functional>

namespace {

using namespace thumbnailtest;

// Adds a leak check to the arrangement fixture, whose folder holds the files. A test writes a form
// with WriteForm or puts one together as text, then reads it through ReadBack, which gives a
// bitmap, or ReadPictureChunks, which fills a description.
class ThumbnailTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Taken after the base fixture is set up, so that its own memory counts in the starting
        // values. The order matters: bytes[0] belongs to type 12 and bytes[1] to type 17.
        for (TMemoryType t : {12, 17})
            bytes.push_back(GetMemoryTypeBytes(t));
    }
    void TearDown() override {
        // Checked before the base fixture is taken down, to compare like with like. A bitmap of
        // either type that a test forgets to free fails here.
        EXPECT_EQ(GetMemoryTypeBytes(12), bytes[0]);
        EXPECT_EQ(GetMemoryTypeBytes(17), bytes[1]);
        ArrangementTest::TearDown();
    }
    // A "KVOR" file whose form the writer fills.
    std::string WriteForm(const std::string& name, const std::function<bool(HMMIO, const char*)>& fill) {
        const std::string path = folder.file(name);
        // mmioOpen takes a pointer to writable characters, hence the const_cast.
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
        EXPECT_NE(f, nullptr);
        if (!f)
            return path;
        MMCKINFO form = {};
        EXPECT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
        // The form stays open while fill runs, so the chunks it writes lie inside the form. A
        // false result is reported as a failure, but the file is still closed and its path
        // returned.
        EXPECT_TRUE(fill(f, path.c_str()));
        EXPECT_EQ(CloseChunk(f, &form), 1);
        mmioClose(f, 0);
        return path;
    }
    // Gives nullptr if the file can't be opened or holds no usable thumbnail. Without a wanted
    // size the bitmap comes in its stored size. The caller frees it with FreePackedBitmap and
    // THUMBNAIL_CHUNK_MEMORY_TYPE.
    BITMAPINFOHEADER* ReadBack(const std::string& path, const SIZE* wanted = nullptr) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        if (!f)
            return nullptr;
        BITMAPINFOHEADER* b = ReadFileThumbnail(path.c_str(), f, THUMBNAIL_CHUNK_MEMORY_TYPE, wanted);
        CoreFileClose(f);
        return b;
    }
    // Reads "tmpd", "tmbi" and "tmbd" of the form into the description as a reader of the form
    // does; the still-to-be-made mark after each chunk goes to marks.
    void ReadPictureChunks(const std::string& path, PictureDescription* read,
                           std::vector<std::string>* marks) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(f, nullptr);
        MMCKINFO form = {};
        // MMIO_FINDRIFF looks for a RIFF chunk of just this form type, so it must be set before
        // the descent.
        form.fccType = CKID_KVOR;
        ASSERT_EQ(mmioDescend(f, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
        MMCKINFO ck = {};
        // Kept outside the loop because "tmbi" fills it and the later "tmbd" needs it to know the
        // size of the picture.
        BITMAPINFOHEADER header = {};
        while (mmioDescend(f, &ck, &form, 0) == MMSYSERR_NOERROR) {
            if (ck.ckid == CKID_tmpd)
                EXPECT_EQ(ReadPictureDescription(path.c_str(), f, ck, read), 1); // short records too
            else if (ck.ckid == CKID_tmbi)
                ReadThumbnailHeader(path.c_str(), f, ck, &header);
            else if (ck.ckid == CKID_tmbd)
                EXPECT_EQ(ReadThumbnailData(path.c_str(), f, ck, &header, read), 0);
            // Masked to the one flag, so the text is "1" while the thumbnail is still to be made
            // and "0" after that. A caller without interest in the marks passes nullptr.
            if (marks)
                marks->push_back(std::to_string(read->pd_Flags & PICTURE_FLAG_MAKE_THUMBNAIL));
            // Goes to the end of the chunk wherever its reader stopped. Without it the next
            // descent would start in the middle of the data; it also skips chunks of other kinds.
            mmioAscend(f, &ck, 0);
        }
        CoreFileClose(f);
    }
    std::vector<int64_t> bytes;
};

TEST_F(ThumbnailTest, WrittenThumbnailDecodesAsTheSamePictureOutside) {
    BITMAPINFOHEADER* b = PatternBitmap(OBJECT_THUMBNAIL_WIDTH, OBJECT_THUMBNAIL_HEIGHT);
    ASSERT_NE(b, nullptr);
    const std::string path = WriteForm("Clip.tak", [&](HMMIO f, const char* p) {
        return WriteScaledThumbnail(f, p, b, OBJECT_THUMBNAIL_WIDTH, OBJECT_THUMBNAIL_HEIGHT) == 1;
    });
    FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
    std::string tree;
    // The tree comes from a Python walker and the picture is compared by a Python script, so
    // without Python the whole test is skipped.
    if (!riffwalk::Walk(path, &tree))
        GTEST_SKIP() << "no python";
    // A row is 48 * 3 = 144 bytes and needs no padding, so the data are 144 * 36 = 5184. The form
    // counts its type and both chunks with their headers: 4 + 48 + 5192 = 5244.
    EXPECT_EQ(tree, "RIFF KVOR 5244\n  tmbi 40\n  tmbd 5184\n");
    const std::string expected = folder.file("expected.rgb");
    testsupport::WriteFileText(expected, PatternRgb(OBJECT_THUMBNAIL_WIDTH, OBJECT_THUMBNAIL_HEIGHT));
    std::string out;
    // The script gets the written file, the expected RGB bytes and the size. Its error output is
    // joined to the normal one, so a failure shows why.
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/thumbnail_bmp.py";
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " '" + path + "' '" +
                                          expected + "' 48 36 2>&1",
                                      &out),
              0)
        << out;
}

TEST_F(ThumbnailTest, ThumbnailsReadBackAtTheStoredOrTheWantedSize) {
    BITMAPINFOHEADER* big = PatternBitmap(96, 72, true);
    ASSERT_NE(big, nullptr);
    const std::string path = WriteForm("Scaled.tak", [&](HMMIO f, const char* p) {
        // The first call must write the picture at half size; the other two must return 0, for a
        // missing bitmap and for a width of 0.
        return WriteScaledThumbnail(f, p, big, 48, 36) == 1 &&
               WriteScaledThumbnail(f, p, nullptr, 48, 36) == 0 &&
               WriteScaledThumbnail(f, p, big, 0, 36) == 0;
    });
    FreePackedBitmap(big, THUMBNAIL_CHUNK_MEMORY_TYPE);
    // The wanted size is a box the picture is fitted into with its shape kept. For 20 x 20 the
    // width decides: 36 * 20 / 48 = 15. For 96 x 36 the height already fits exactly, so the
    // picture stays 48 x 36.
    struct Case {
        SIZE wanted;
        bool given;
        int32_t w, h;
    } cases[] = {{{0, 0}, false, 48, 36},
                 {{48, 36}, true, 48, 36},
                 {{20, 20}, true, 20, 15},
                 {{96, 36}, true, 48, 36}};
    for (const Case& c : cases) {
        // Packs both sides into one number for the failure message: 20 x 20 shows as 20020.
        SCOPED_TRACE(c.wanted.cx * 1000 + c.wanted.cy);
        BITMAPINFOHEADER* b = ReadBack(path, c.given ? &c.wanted : nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->biWidth, c.w);
        EXPECT_EQ(b->biHeight, c.h);
        // Each row is rounded up to whole groups of 4 bytes. A width of 20 has 480 bits, which
        // makes 60 bytes, and 15 rows make 900.
        EXPECT_EQ(b->biSizeImage, uint32_t(((c.w * 24 + 31) / 32) * 4 * c.h));
        // One colour survives any stretching.
        const auto* px = reinterpret_cast<const uint8_t*>(b + 1);
        // With 24 bits there is no colour table, so the pixels follow the header directly, in the
        // order blue, green, red.
        EXPECT_EQ(px[0], 40);
        EXPECT_EQ(px[1], 80);
        EXPECT_EQ(px[2], 120);
        FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
    }
}

// Files no writer of ours makes: every header or chunk that does not hold its picture gives none.
TEST_F(ThumbnailTest, HeadersAndChunksThatDoNotHoldThePictureGiveNone) {
    // 4 pixels of 3 bytes fill 12 bytes, already a multiple of 4, so the rows carry no padding and
    // the picture has 36 bytes.
    const uint32_t rows = 12 * 3; // 4 x 3 pixels of 24 bits
    // The first case is the sound picture the others depart from. The header cut to 12 bytes still
    // holds its own size, the width and the height, but ends before the planes and the bit count.
    struct Case {
        const char* what;
        std::string body;
        bool read;
    } cases[] = {
        {"a plain picture", Chunk("tmbi", Header(4, 3, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')),
         true},
        {"an image size beyond the rows reads only the rows",
         Chunk("tmbi", Header(4, 3, 24, rows + 100)) + Chunk("tmbd", std::string(rows + 100, 'a')), true},
        {"a header cut before its bit count",
         Chunk("tmbi", Header(4, 3, 24, rows).substr(0, 12)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"width 0", Chunk("tmbi", Header(0, 3, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"height 0", Chunk("tmbi", Header(4, 0, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"a negative height", Chunk("tmbi", Header(4, -3, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')),
         false},
        {"an absurd width",
         Chunk("tmbi", Header(0x7FFFFFFF, 3, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"an absurd height",
         Chunk("tmbi", Header(4, 100000, 24, rows)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"8 bits", Chunk("tmbi", Header(4, 3, 8, rows)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"an image size under the rows",
         Chunk("tmbi", Header(4, 3, 24, 12)) + Chunk("tmbd", std::string(rows, 'a')), false},
        {"a data chunk shorter than the image",
         Chunk("tmbi", Header(4, 3, 24, rows)) + Chunk("tmbd", std::string(rows - 1, 'a')), false},
        {"data without a header", Chunk("tmbd", std::string(rows, 'a')), false},
        {"data not right after its header",
         Chunk("tmbi", Header(4, 3, 24, rows)) + Chunk("junk", "x") + Chunk("tmbd", std::string(rows, 'a')),
         false},
        {"a header as the last chunk", Chunk("tmbi", Header(4, 3, 24, rows)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("bad.tak");
        testsupport::WriteFileText(path, Form(c.body));
        const SIZE small = {2, 2};
        // Each file is read at its stored size and scaled to 2 x 2, so a bad one has to be refused
        // on both ways. The cast gives both list elements the same type, without which the loop
        // would not compile.
        for (const SIZE* wanted : {static_cast<const SIZE*>(nullptr), &small}) {
            BITMAPINFOHEADER* b = ReadBack(path, wanted);
            EXPECT_EQ(b != nullptr, c.read);
            // Only the unscaled bitmap has 36 bytes. This also covers the case whose header claims
            // 136: the extra 100 must not appear in the result.
            if (b && !wanted)
                EXPECT_EQ(b->biSizeImage, rows);
            FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
        }
    }
    // Not a form at all.
    testsupport::WriteFileText(folder.file("plain.tak"), "RIFF\x04\0\0\0WAVE");
    EXPECT_EQ(ReadBack(folder.file("plain.tak")), nullptr);
}

TEST_F(ThumbnailTest, PictureDescriptionFieldsMarkAndRoundTrip) {
    PictureDescription written = {};
    written.pd_Kind = PICTURE_KIND_POSITION;
    written.pd_Position = -5;
    std::strcpy(written.pd_Path, "/media/Titre.jpg");
    const std::string bare = WriteForm("bare.bin", [&](HMMIO f, const char* p) {
        return WritePictureDescriptionChunk(p, f, nullptr, &written, nullptr) == 1;
    });
    const std::string b = testsupport::ReadFileText(bare);
    // 12 bytes for "RIFF", the size and the form type, then 8 for the chunk header. The record
    // therefore starts at offset 20, which the offsets below build on.
    ASSERT_EQ(b.size(), 12u + 8 + FILE_PICTURE_DESCRIPTION_SIZE);
    EXPECT_EQ(b.substr(12, 4), "tmpd");
    EXPECT_EQ(Le32At(b, 20), 2u);
    EXPECT_EQ(Le32At(b, 28), 0xFFFFFFFBu); // the position sign-extended to 64 bits
    EXPECT_EQ(Le32At(b, 32), 0xFFFFFFFFu);
    // The path has 16 characters; the 17th byte compared is its closing zero.
    EXPECT_EQ(b.substr(36, 17), std::string("/media/Titre.jpg\0", 17));
    // From 36 + 17 = 53 to the end all bytes must be zero, so nothing left over in memory gets
    // into the file behind the path.
    EXPECT_EQ(b.find_first_not_of('\0', 53), std::string::npos);

    // With a thumbnail the chunks follow the description; reading sets the mark, the thumbnail
    // clears it, and writing what was read gives the same bytes.
    written.pd_Thumbnail = PatternBitmap(6, 4);
    written.pd_ThumbnailLength = PackedBitmapLength(static_cast<BITMAPINFOHEADER*>(written.pd_Thumbnail));
    written.pd_ThumbnailType = THUMBNAIL_CHUNK_MEMORY_TYPE;
    const std::string first = WriteForm("first.bin", [&](HMMIO f, const char* p) {
        return WritePictureDescriptionChunk(p, f, nullptr, &written, nullptr) == 1;
    });
    // Frees the thumbnail; the description is not used again, and from here on the file alone
    // carries the data.
    ClearPictureDescription(&written);
    std::string tree;
    // Here a missing Python drops only this check. A row of 6 * 3 = 18 bytes is padded to 20, so 4
    // rows make 80, and the form has 4 + 288 + 48 + 88 = 428 bytes.
    if (riffwalk::Walk(first, &tree))
        EXPECT_EQ(tree, "RIFF KVOR 428\n  tmpd 280\n  tmbi 40\n  tmbd 80\n");

    PictureDescription read = {};
    std::vector<std::string> marks;
    ReadPictureChunks(first, &read, &marks);
    // One entry for each chunk: "tmpd" sets the mark, "tmbi" leaves it alone, and "tmbd" clears it
    // once the thumbnail is there.
    EXPECT_EQ(marks, (std::vector<std::string>{"1", "1", "0"}));
    EXPECT_EQ(read.pd_Kind, PICTURE_KIND_POSITION);
    EXPECT_EQ(read.pd_Position, -5);
    EXPECT_STREQ(read.pd_Path, "/media/Titre.jpg");
    ASSERT_NE(read.pd_Thumbnail, nullptr);
    const std::string second = WriteForm("second.bin", [&](HMMIO f2, const char* p) {
        return WritePictureDescriptionChunk(p, f2, nullptr, &read, nullptr) == 1;
    });
    ClearPictureDescription(&read);
    EXPECT_EQ(testsupport::ReadFileText(first), testsupport::ReadFileText(second));
}

// A description whose thumbnail data are short keeps its mark and gets no thumbnail.
TEST_F(ThumbnailTest, ShortThumbnailDataLeaveTheMarkSet) {
    // The record has only 3 bytes, less than its first field, so the kind stays 0 although the
    // read counts as done. The header promises 36 bytes of picture and the data chunk has 30.
    const std::string path = folder.file("short.bin");
    std::string tmpd(FILE_PICTURE_DESCRIPTION_SIZE, '\0');
    testsupport::WriteFileText(path,
                               Form(Chunk("tmpd", tmpd.substr(0, 3)) + Chunk("tmbi", Header(4, 3, 24, 36)) +
                                    Chunk("tmbd", std::string(30, 'z'))));
    PictureDescription read = {};
    // ReadPictureChunks also expects ReadThumbnailData to return 0 here, as for complete data;
    // only the mark and the missing thumbnail tell the two apart.
    ReadPictureChunks(path, &read, nullptr);
    EXPECT_EQ(read.pd_Thumbnail, nullptr);
    EXPECT_EQ(read.pd_Flags & PICTURE_FLAG_MAKE_THUMBNAIL, PICTURE_FLAG_MAKE_THUMBNAIL);
    EXPECT_EQ(read.pd_Kind, 0);
}

TEST_F(ThumbnailTest, DrawnThumbnailIsFittedAtTheOrigin) {
    BITMAPINFOHEADER* b = PatternBitmap(48, 36, true);
    ASSERT_NE(b, nullptr);
    const std::string path =
        WriteForm("draw.tak", [&](HMMIO f, const char* p) { return WriteThumbnailChunks(f, p, b) == 1; });
    FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 100;
    info.bmiHeader.biHeight = 100;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // A DIB section starts out black, which is what the check below the picture relies on.
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DrawFileThumbnail(path.c_str(), f, dc, 100, 100), 1);
    CoreFileClose(f);
    // 48 x 36 fitted into 100 x 100 is 100 x 75, drawn from the origin.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(120, 80, 40));
    // The picture covers rows 0 to 74, so this is its last pixel; row 80 in the next check lies
    // below it and must still be black.
    EXPECT_EQ(GetPixel(dc, 99, 74), RGB(120, 80, 40));
    EXPECT_EQ(GetPixel(dc, 50, 80), RGB(0, 0, 0));
    // The old bitmap goes back first, since a bitmap can't be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    // A file without a thumbnail draws nothing.
    testsupport::WriteFileText(folder.file("none.tak"), Form(Chunk("junk", "ab")));
    f = CoreFileOpen(folder.file("none.tak").c_str(), MMIO_READ, 0);
    ASSERT_NE(f, nullptr);
    // The device context may be null here because there is nothing to draw.
    EXPECT_EQ(DrawFileThumbnail(folder.file("none.tak").c_str(), f, nullptr, 10, 10), 0);
    CoreFileClose(f);
}

TEST_F(ThumbnailTest, TakeNamesCountPastTheNamesTaken) {
    // Without numberFirst the plain name is tried first, then 001, 002 and so on; with it the
    // count starts at 000 and the plain name is never offered. A null extension keeps the one of
    // the source, so a present "Clip.avi" leads to "Clip001.avi".
    struct Case {
        std::vector<std::string> existing;
        const char* source;
        const char* extension;
        BOOL numberFirst;
        const char* expected; // empty: none free
    } cases[] = {
        {{}, "Clip.avi", ".tak", FALSE, "Clip.tak"},
        {{"Clip.tak", "Clip001.tak"}, "Clip.avi", ".tak", FALSE, "Clip002.tak"},
        {{"Clip.tak"}, "Clip.avi", ".tak", TRUE, "Clip000.tak"},
        {{"Clip.avi"}, "Clip.avi", nullptr, FALSE, "Clip001.avi"},
        {{}, "Clip", nullptr, FALSE, "Clip"},
        {{"Clip000.tak"}, "Clip.avi", ".tak", TRUE, "Clip001.tak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new folder for each case, so names taken in one case do not count in the next.
        testsupport::ScopedTempDir dir;
        for (const std::string& name : c.existing)
            testsupport::WriteFileText(dir.file(name), "x");
        // Filled beforehand, so a call that reports success without writing a name is caught.
        char out[MAX_PATH] = "unchanged";
        EXPECT_EQ(MakeNumberedFileName(out, dir.file(c.source).c_str(), c.extension, c.numberFirst), 1);
        EXPECT_EQ(std::string(out), dir.file(c.expected));
    }
    // All 1000 names taken: nothing.
    testsupport::ScopedTempDir full;
    testsupport::WriteFileText(full.file("Take.tak"), "x");
    // Together with the plain "Take.tak" the numbers 001 to 999 make up the 1000 names.
    for (int n = 1; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "Take%03d.tak", n);
        testsupport::WriteFileText(full.file(name), "x");
    }
    char out[MAX_PATH] = "unchanged";
    // The source ends in ".avi" but the names taken end in ".tak", so this also shows which
    // extension the names are tried with. On failure the buffer is emptied, not left as it was.
    EXPECT_EQ(MakeNumberedTakeFileName(out, full.file("Take.avi").c_str()), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(MakeNumberedTakeFileName(out, nullptr), 0);
}

} // namespace
