// Looking into project-family files without loading them: the first header chunk decides the
// sample rate, a hard-disk wave project tells its source text and flags, an object file its first
// object's range and first medium; short records keep their defaults, unreadable files change
// nothing.
#include "project/FileInspection.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectWriter.h"
#include "project/WaveProjectFiles.h"

#include "RuViCore/CoreFile.h"

#include "../model/ArrangementFixture.h"
#include "ThumbnailFixture.h"

namespace {

using namespace thumbnailtest;

// Copies the first n bytes of a record into a string; the explicit length keeps zero bytes inside
// it. A smaller n is how the cases cut a record short, and an n beyond the record is clamped to
// its size.
std::string Bytes(const CFileRecord& r, size_t n) {
    return std::string(reinterpret_cast<const char*>(r.Data()), std::min(n, r.Size()));
}

class FileInspectionTest : public arrangementtest::ArrangementTest {};

TEST_F(FileInspectionTest, TheFirstHeaderChunkGivesTheSampleRate) {
    // A real arrangement file at 48000.
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    // The rate must differ from 44100, which a short header falls back to; otherwise the check
    // could pass without the saved value being read.
    a->pi_Periods = 48000;
    const std::string saved = folder.file("Film.OVQ");
    ASSERT_EQ(SaveProjektFile(a, saved.c_str(), 1, 0), 1);
    EXPECT_EQ(ReadProjectFileSampleRate(saved.c_str()), 48000);

    // Two records with different rates, so the returned number tells which chunk it came from.
    CFileRecord svip(FILE_VIP_INFO_SIZE);
    svip.PutI32(SVIP_PERIODS, 32000);
    CFileRecord other(FILE_VIP_INFO_SIZE);
    other.PutI32(SVIP_PERIODS, 22050);
    // In the second case SVIP holds no bytes, so trns answers with 32000 and the later SHDP with
    // 22050 is not used. Twelve bytes of a header do count as a header, but end before the rate,
    // hence 44100 and not -1.
    struct Case {
        const char* what;
        std::string body;
        int32_t rate;
    } cases[] = {
        {"an object file's header", Chunk("SOBJ", Bytes(svip, FILE_VIP_INFO_SIZE)), 32000},
        {"an empty header is passed over",
         Chunk("SVIP", "") + Chunk("trns", Bytes(svip, FILE_VIP_INFO_SIZE)) +
             Chunk("SHDP", Bytes(other, 1804)),
         32000},
        {"only the first header counts", Chunk("SAFX", Bytes(other, 1804)) + Chunk("SVIP", Bytes(svip, 1804)),
         22050},
        {"a short header keeps the default rate", Chunk("STFX", Bytes(svip, 12)), 44100},
        {"no header at all", Chunk("PROI", std::string(848, '\0')), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("h.afx");
        testsupport::WriteFileText(path, Form(c.body));
        EXPECT_EQ(ReadProjectFileSampleRate(path.c_str()), c.rate);
    }
    // A file that cannot be opened gives the same -1 as one without a header.
    EXPECT_EQ(ReadProjectFileSampleRate(folder.file("none.afx").c_str()), -1);
}

TEST_F(FileInspectionTest, AWaveProjectTellsItsSourceTextAndFlags) {
    CFileRecord proi(FILE_PROJECT_INFO_SIZE);
    // A value apart from both 0 and the 7 the loop starts with, so flags that were read, zeroed or
    // left alone can be told from each other.
    proi.PutU32(PROI_FLAGS, 0x2000000u);
    CFileRecord shdp(FILE_WAVE_HEADER_SIZE);
    // The text begins at byte 300, so the 824 bytes of the first case contain it and the 200 bytes
    // of the second end before it.
    shdp.PutText(300, 260, "/films/Clip.avi");
    // The result follows the source text, not the flags: the third case sets the flags to 0 and
    // still returns 0. Without a PROI chunk the flags keep their 7.
    struct Case {
        const char* what;
        std::string body;
        int result;
        const char* text;
        uint32_t flags;
    } cases[] = {
        {"both records", Chunk("PROI", Bytes(proi, 848)) + Chunk("SHDP", Bytes(shdp, 824)), 1,
         "/films/Clip.avi", 0x2000000u},
        {"a header without source", Chunk("SHDP", Bytes(shdp, 200)), 0, "", 7},
        {"a short settings record keeps its zero flags", Chunk("PROI", Bytes(proi, 100)), 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("w.HDP");
        testsupport::WriteFileText(path, Form(c.body));
        // The test opens the file and hands over the handle; it stays the caller's and is closed
        // here after the call.
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(f, nullptr);
        char text[MAX_PATH] = "";
        uint32_t flags = 7;
        EXPECT_EQ(ReadHdpSourceInfo(path.c_str(), f, text, &flags), c.result);
        CoreFileClose(f);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(FileInspectionTest, AnObjectFileTellsItsFirstObjectAndMedium) {
    CFileRecord file(FILE_PHYSICAL_PROJECT_SIZE);
    // Folder and name lie in neighbouring fields, 1520 + 260 = 1780, and come back joined by a
    // slash as "/films/Clip.avi".
    file.PutText(1520, 260, "/films");
    file.PutText(1780, 256, "Clip.avi");
    CFileRecord second(FILE_PHYSICAL_PROJECT_SIZE);
    second.PutText(1520, 260, "/other");
    second.PutText(1780, 256, "Other.avi");
    CFileRecord objc(FILE_OBJECT_SIZE);
    // Start and end of the object; the expected length is their difference, 144000 - 48000 =
    // 96000.
    objc.PutI64(16, 48000);
    objc.PutI64(24, 144000);
    // A second object with a length of 1, there to show up if the reader took the last one.
    CFileRecord later(FILE_OBJECT_SIZE);
    later.PutI64(16, 1);
    later.PutI64(24, 2);
    // Both media share one list while the two objects sit in a list each, so "first" is tested
    // inside a list and across lists.
    const std::string phys =
        List("phys", Chunk("file", Bytes(file, 2296)) + Chunk("file", Bytes(second, 2296)));
    const std::string objs =
        List("objs", Chunk("objc", Bytes(objc, 324))) + List("objs", Chunk("objc", Bytes(later, 324)));
    struct Case {
        const char* what;
        std::string body;
        int64_t length;
        const char* media;
    } cases[] = {
        {"a take", Chunk("SOBJ", std::string(1804, '\0')) + phys + objs, 96000, "/films/Clip.avi"},
        {"objects before the media", objs + phys, 96000, "/films/Clip.avi"},
        {"no media list", objs, 96000, ""},
        {"no object", phys, -5, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("Clip.tak");
        testsupport::WriteFileText(path, Form(c.body));
        int64_t length = -5, start = -5, end = -5;
        char media[MAX_PATH] = "unchanged";
        // An expected length of -5, the start value, marks the case where nothing may be read.
        const int read = c.length != -5 ? 1 : 0;
        EXPECT_EQ(ReadObjectFileLength(path.c_str(), &length), read);
        EXPECT_EQ(ReadObjectFileRange(path.c_str(), media, &start, &end), read);
        EXPECT_EQ(length, c.length);
        // An object without a medium empties the buffer, which began as "unchanged"; without an
        // object the buffer keeps its text.
        EXPECT_STREQ(media, c.media);
        if (c.length != -5) {
            EXPECT_EQ(start, 48000);
            EXPECT_EQ(end, 144000);
        }
    }
    int64_t length = -5;
    int64_t start = -5, end = -5;
    EXPECT_EQ(ReadObjectFileLength(folder.file("missing.tak").c_str(), &length), 0)
        << "a file that is not there";
    EXPECT_EQ(ReadObjectFileRange(folder.file("missing.tak").c_str(), nullptr, &start, &end), 0);
    EXPECT_EQ(length, -5);
    EXPECT_EQ(start, -5);
}

} // namespace
