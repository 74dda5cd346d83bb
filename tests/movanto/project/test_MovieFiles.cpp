// Movie files: the chunk tree with its arrangement and menu lists, the disc project kept as read,
// and a menu's pending mark that is never stored but kept in memory.
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "project/MovieReader.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/Thumbnails.h"

#include "model/ProjektConstruction.h"
#include "RuViCore/CoreFile.h"

#include "../model/ArrangementFixture.h"
#include "ProjectWriteFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;

using projectwritetest::ReadBytes;
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return projectwritetest::Le32(b, at);
}

// The chunk tree as text: "id" or "LIST:type(...)", children in brackets.
std::string Tree(const std::vector<uint8_t>& b, size_t at, size_t end) {
    std::string out;
    // A chunk header takes 8 bytes; fewer left over end the level without being read.
    while (at + 8 <= end) {
        const std::string id(reinterpret_cast<const char*>(&b[at]), 4);
        const uint32_t size = U32At(b, at + 4);
        if (!out.empty())
            out += " ";
        if (id == "LIST") {
            // A list's size includes its 4-byte type, so the children run from at + 12 to at + 8 +
            // size. With size 4 that range is empty and the text is "OVKL()".
            out += std::string(reinterpret_cast<const char*>(&b[at + 8]), 4) + "(" +
                   Tree(b, at + 12, at + 8 + size) + ")";
        } else {
            out += id;
        }
        // Chunks start at even offsets: a size of 3 advances by 8 + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return out;
}

// The disc project record is global, so it is reset on both sides of a test. Arrangements count as
// visible through a non-null pi_View, here the address of a plain int in the fixture.
class MovieFilesTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        ResetDiscProjectInfo(); // the disc project of a test run before this one
    }
    void TearDown() override {
        // The views point into this fixture and must be cleared before the base class takes the
        // arrangements down.
        for (ProjektInfo* p : shown)
            p->pi_View = nullptr;
        ResetDiscProjectInfo();
        ArrangementTest::TearDown();
    }
    ProjektInfo* Shown(int32_t tracks) {
        ProjektInfo* p = NewArrangement(tracks);
        if (p) {
            p->pi_View = &view;
            shown.push_back(p);
        }
        return p;
    }
    // Uses the same path on every call and creates the file anew, so bytes from an earlier write
    // must be read before calling it again.
    std::string Write() {
        const std::string path = folder.file("Disc.MFI");
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(WriteMovieFile(DiscProjectRecord(), path.c_str(), f, 0, nullptr), 1);
        mmioClose(f, 0);
        return path;
    }
    std::string TreeOf(const std::string& path) {
        const auto b = ReadBytes(path);
        // Offset 12 skips "RIFF", the size and the form type.
        return Tree(b, 12, b.size());
    }
    int view = 0;
    std::vector<ProjektInfo*> shown;
};

TEST_F(MovieFilesTest, NoVisibleArrangementGivesEmptyLists) {
    // The disc block is filled in, so the empty SDIP list comes from having no visible arrangement
    // and not from a lack of data.
    DiscProjectRecord()->dpi_DiscBlock = {1, 2, 3};
    DiscProjectRecord()->dpi_HasDiscBlock = true;
    EXPECT_EQ(TreeOf(Write()), "OVKH OVKL() SDIP() DTIO");
}

TEST_F(MovieFilesTest, ArrangementsMenusAndDiscProject) {
    ASSERT_NE(Shown(1), nullptr);
    ProjektInfo* menu = Shown(1);
    ASSERT_NE(menu, nullptr);
    // The menu flag sends this arrangement into a MENL list; the other one goes into VIPL.
    menu->pi_Flags2 |= PI2_MENU_ARRANGEMENT | PI2_MENU_PENDING;
    DiscProjectInfo* disc = DiscProjectRecord();
    disc->pi_Flags2 = 0x1234;
    disc->dpi_DiscBlock = {9, 8, 7, 6};
    disc->dpi_HasDiscBlock = true;
    // The first text is stored as DPLS, the disc block as DPIN; both appear now that an
    // arrangement is visible.
    disc->dpi_Texts[0] = "list";
    const std::string path = Write();
    const std::string tree = TreeOf(path);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(tree.rfind("OVKH OVKL(VIPL(", 0), 0u) << tree;
    EXPECT_NE(tree.find(") MENL("), std::string::npos) << tree;
    EXPECT_NE(tree.find("SDIP(DPLS DPIN) DTIO"), std::string::npos) << tree;
    // 12 bytes of RIFF header, 8 of chunk header and the 4-byte word 0 put word 1 at offset 24.
    EXPECT_EQ(U32At(ReadBytes(path), 24), 0x1234u); // OVKH word 1
    EXPECT_TRUE(menu->pi_Flags2 & PI2_MENU_PENDING);
}

// A single arrangement not yet stored with the disc takes the movie's name; two arrangements, a
// stored one, or a disc project that keeps the names do not.
TEST_F(MovieFilesTest, SoleUnsavedArrangementIsNamedAfterTheMovie) {
    // The name is cut to keep the extension: 251 letters and ".OVQ" make 255 characters, 256 bytes
    // with the terminator. The string must outlive the table, which keeps only its pointer.
    const std::string longName = std::string(300, 'n') + ".MFI";
    const struct {
        int arrangements;
        bool stored;
        uint32_t discFlags;
        const char* movie;
        std::string expected;
    } cases[] = {{1, false, 0, "/films/Vacances 2026.MFI", "Vacances 2026.OVQ"},
                 {1, false, 0, longName.c_str(), std::string(251, 'n') + ".OVQ"},
                 {2, false, 0, "/films/Vacances.MFI", "Film.OVQ"},
                 {1, true, 0, "/films/Vacances.MFI", "Film.OVQ"},
                 {1, false, DPI2_KEEP_ARRANGEMENT_NAMES, "/films/Vacances.MFI", "Film.OVQ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        std::vector<ProjektInfo*> made;
        for (int i = 0; i < c.arrangements; ++i) {
            made.push_back(Shown(1));
            ASSERT_NE(made.back(), nullptr);
            SetProjektFileName(made.back(), "Film.OVQ");
        }
        if (c.stored)
            SetVIPHasDiscProject(made[0]);
        // A record of its own for each case keeps the flags from reaching the next one or the
        // global record.
        DiscProjectInfo disc;
        disc.pi_Flags2 = c.discFlags;
        NameSoleArrangementAfterMovie(&disc, c.movie);
        EXPECT_EQ(std::string(made[0]->pi_FileName), c.expected);
        // The next case must find only its own arrangements. Each one leaves the shown list before
        // it is deleted, or TearDown would write through a dead pointer.
        for (ProjektInfo* p : made) {
            p->pi_View = nullptr;
            shown.erase(std::find(shown.begin(), shown.end(), p));
            DeleteProjekt(p);
        }
    }
}

// The disc picture: its description and thumbnail are written after the date, read back into the
// disc record, and written again as the same bytes.
TEST_F(MovieFilesTest, DiscPictureSurvivesWritingAndReading) {
    DiscProjectInfo* disc = DiscProjectRecord();
    disc->dpi_Picture.present = true;
    disc->dpi_Picture.pd.pd_Kind = PICTURE_KIND_FILE;
    std::strcpy(disc->dpi_Picture.pd.pd_Path, "/photos/Menu.jpg");
    BITMAPINFOHEADER* b = AllocPackedBitmap(8, 6, 24, THUMBNAIL_CHUNK_MEMORY_TYPE);
    ASSERT_NE(b, nullptr);
    // Eight pixels of 24 bits fill a row of 24 bytes, six rows make 144, so the pixel bytes all
    // differ and a shifted or swapped row would show.
    for (DWORD i = 0; i < b->biSizeImage; ++i)
        reinterpret_cast<uint8_t*>(b + 1)[i] = static_cast<uint8_t>(i);
    // Pointer, length and memory type describe one block and have to be set together.
    disc->dpi_Picture.pd.pd_Thumbnail = b;
    disc->dpi_Picture.pd.pd_ThumbnailLength = PackedBitmapLength(b);
    disc->dpi_Picture.pd.pd_ThumbnailType = THUMBNAIL_CHUNK_MEMORY_TYPE;
    const std::string path = Write();
    EXPECT_EQ(TreeOf(path), "OVKH OVKL() SDIP() DTIO tmpd tmbi tmbd");
    // Taken now because the last Write overwrites this file.
    const auto first = ReadBytes(path);
    // A copy of the record owns a copy of the picture.
    const CPictureDescription copy = disc->dpi_Picture;
    ASSERT_NE(copy.pd.pd_Thumbnail, nullptr);
    EXPECT_NE(copy.pd.pd_Thumbnail, disc->dpi_Picture.pd.pd_Thumbnail);

    // Empties the record, so whatever is found in it afterwards came from the file.
    ResetDiscProjectInfo();
    HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadMovieFile(path.c_str(), f, 0, PRF_DIRECT_CREATE), 1);
    CoreFileClose(f);
    const PictureDescription& read = DiscProjectRecord()->dpi_Picture.pd;
    EXPECT_TRUE(DiscProjectRecord()->dpi_Picture.present);
    EXPECT_EQ(read.pd_Kind, PICTURE_KIND_FILE);
    EXPECT_STREQ(read.pd_Path, "/photos/Menu.jpg");
    // The thumbnail came along with the file, so none is left to be made.
    EXPECT_EQ(read.pd_Flags & PICTURE_FLAG_MAKE_THUMBNAIL, 0u);
    ASSERT_NE(read.pd_Thumbnail, nullptr);
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(read.pd_Thumbnail)->biWidth, 8);
    EXPECT_EQ(ReadBytes(Write()), first);
}

TEST_F(MovieFilesTest, ThumbnailHeaderAndPixels) {
    // A packed picture: the header, then its rows.
    struct {
        BITMAPINFOHEADER h;
        uint8_t pixels[16];
    } picture = {};
    BITMAPINFOHEADER& h = picture.h;
    // Two pixels of 24 bits take 6 bytes, padded to 8 per row, which gives 16 for two rows. The
    // negative height marks rows stored top to bottom; the size uses its absolute value.
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 16;
    for (int i = 0; i < 16; ++i)
        picture.pixels[i] = static_cast<uint8_t>(i + 1);
    // 40 + 16: no gap between header and pixels, as a packed picture requires.
    static_assert(sizeof(picture) == 56);
    const std::string path = folder.file("thumb.bin");
    HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(f, nullptr);
    MMCKINFO form = {};
    ASSERT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
    EXPECT_EQ(WriteThumbnailChunks(f, path.c_str(), &h), 1);
    // A null picture writes no chunk and returns 0; the tree below still shows a single pair.
    EXPECT_EQ(WriteThumbnailChunks(f, path.c_str(), nullptr), 0);
    ASSERT_EQ(CloseChunk(f, &form), 1);
    mmioClose(f, 0);
    const auto b = ReadBytes(path);
    EXPECT_EQ(Tree(b, 12, b.size()), "tmbi tmbd");
    // The tmbi chunk starts at 12, its size is at 16 and the header fills 20 to 59. The tmbd chunk
    // follows at 60, with its size at 64 and its pixels from 68.
    EXPECT_EQ(U32At(b, 16), 40u);
    EXPECT_EQ(U32At(b, 20), 40u);                      // biSize
    EXPECT_EQ(static_cast<int32_t>(U32At(b, 28)), -2); // biHeight
    EXPECT_EQ(U32At(b, 32), 1u | (24u << 16));         // planes and bit count
    EXPECT_EQ(U32At(b, 40), 16u);                      // biSizeImage
    EXPECT_EQ(U32At(b, 64), 16u);                      // "tmbd" size
    // Pixel values run from 1 to 16, so the last byte proves that the whole picture was written.
    EXPECT_EQ(b[68 + 15], 16);
}

} // namespace
