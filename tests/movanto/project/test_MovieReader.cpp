/*
 * Reads movie files built in memory and checks what arrives in the open arrangements and in the
 * global disc project record. The same movie layout serves full reading, the header list, and
 * loading by index or by name, so that their numbering can be compared. Flags and selections
 * decide whether the disc data and the menu arrangements take part. Further checks cover single
 * values taken from project headers and the question asked when an arrangement of the same name is
 * already open. The disc record is reset before each test because reads write into it.
 */
#include "ProjectReadFixture.h"

#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "project/MovieReader.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"

#include <cstring>

using namespace projectreadtest;

namespace {

class MovieReaderTest : public ProjectReadTest {
protected:
    void SetUp() override {
        ProjectReadTest::SetUp();
        ResetDiscProjectInfo();
    }
    // Loads the short test header into a record of full size first, so the name field at its fixed
    // offset exists before the name is put there.
    static Bytes Header(const char* name) {
        CFileRecord r(FILE_VIP_INFO_SIZE);
        Bytes h = VipHeader(2);
        r.Load(h.data(), h.size());
        r.PutText(SVIP_FILE_NAME, 256, name);
        return Bytes(r.Data(), r.Data() + r.Size());
    }
    static Node Arrangement(const char* type, const char* name) {
        return List(type, {Chunk("SVIP", Header(name))});
    }
    // Three arrangements and a menu, the disc project, a short movie header and a short date.
    static Bytes Movie(Bytes ovkh, Bytes dtio) {
        // The menu stands third, between arrangements, so an index counted with menus differs from
        // one counted without: Trois.OVQ is 3 in the first case and 2 in the second.
        return Form({Chunk("OVKH", std::move(ovkh)),
                     List("OVKL", {Arrangement("VIPL", "Un.OVQ"), Arrangement("VIPL", "Deux.OVQ"),
                                   Arrangement("MENL", "Menu.OVQ"), Arrangement("VIPL", "Trois.OVQ")}),
                     List("SDIP", {Chunk("DPSH", {'s', 'h'}), Chunk("DPIN", {1, 2, 3})}),
                     Chunk("DTIO", std::move(dtio))});
    }
    // The short date form: two 32-bit halves of the value, low half first, then 128 bytes of text,
    // 136 in all.
    static Bytes Dtio136() {
        CFileRecord r(136);
        r.PutU32(0, 11);
        r.PutU32(4, 22);
        r.PutText(8, 128, "12 mai");
        return Bytes(r.Data(), r.Data() + r.Size());
    }
    int Read(const std::string& path, uint32_t flags) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        int r = ReadMovieFile(path.c_str(), f, 0, flags);
        CoreFileClose(f);
        return r;
    }
};

TEST_F(MovieReaderTest, ReadsArrangementsAndDiscProject) {
    Bytes ovkh4 = {0, 0, 0, 0};
    const std::string path = File("m.mfi", Movie(ovkh4, Dtio136()));
    // A leftover value that the read has to replace, even though this movie header is too short to
    // hold the word.
    DiscProjectRecord()->pi_Flags2 = 0x55;
    ASSERT_EQ(Read(path, PRF_DIRECT_CREATE), 1);
    EXPECT_EQ(OpenArrangements(), 3); // the menu arrangement is not opened
    const DiscProjectInfo* d = DiscProjectRecord();
    EXPECT_EQ(d->pi_Flags2, 0u); // a 4-byte header: second word 0
    // 11 is the low half and 22 the high half of the 64-bit value.
    EXPECT_EQ(d->pi_DateBlock.pdb_Value, 11 + (22LL << 32));
    EXPECT_STREQ(d->pi_DateBlock.pdb_Description, "12 mai");
    // The 136-byte form ends before any flags, so they read as 0.
    EXPECT_EQ(d->pi_DateBlock.pdb_Flags, 0u);
    EXPECT_EQ(d->dpi_Texts[2], "sh");
    EXPECT_EQ(d->dpi_DiscBlock, (Bytes{1, 2, 3}));
}

TEST_F(MovieReaderTest, WithoutDiscFlagSkipsHeaderAndDiscList) {
    // The second word is 7 here, so flags of 0 afterwards show that the header was left out and
    // not just empty.
    Bytes ovkh = {0, 0, 0, 0, 7, 0, 0, 0};
    ASSERT_EQ(Read(File("m.mfi", Movie(ovkh, Dtio136())), PRF_DIRECT_CREATE | PRF_MOVIE_NO_DISC), 1);
    const DiscProjectInfo* d = DiscProjectRecord();
    EXPECT_EQ(d->pi_Flags2, 0u);
    EXPECT_FALSE(d->dpi_HasDiscBlock);
    EXPECT_EQ(d->pi_DateBlock.pdb_Value & 0xFFFFFFFF, 11); // "DTIO" still read
}

TEST_F(MovieReaderTest, HeaderListAndLoadingByIndexAndNameAgree) {
    const std::string path = File("m.mfi", Movie(Bytes(8, 0), Dtio136()));
    std::vector<VipInformation*> headers;
    // Both selections together number all four lists in file order, the menu included.
    ReadMovieArrangementList(path.c_str(), &headers, MOVIE_SELECT_ARRANGEMENTS | MOVIE_SELECT_MENUS);
    ASSERT_EQ(headers.size(), 4u);
    const char* names[] = {"Un.OVQ", "Deux.OVQ", "Menu.OVQ", "Trois.OVQ"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(headers[i]->vi_Id, i);
        EXPECT_STREQ(VipHeaderFileName(headers[i]), names[i]);
        // The caller owns the headers in the list and deletes them.
        delete headers[i];
    }
    // Names match without regard to letter case, and menus are found as well.
    EXPECT_TRUE(MovieFileHasArrangement(path.c_str(), "menu.ovq"));
    EXPECT_FALSE(MovieFileHasArrangement(path.c_str(), "Quatre.OVQ"));

    const int32_t files = GetOpenFileCount();
    // Valid indices run from 0 to 3. The failed load must give null and leave no file open, which
    // the count taken before it shows.
    EXPECT_EQ(LoadMovieArrangementByIndex(path.c_str(), 4, PRF_DIRECT_CREATE, 3), nullptr);
    EXPECT_EQ(GetOpenFileCount(), files);
    ProjektInfo* p = LoadMovieArrangementByName(path.c_str(), "TROIS.ovq", PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_FileName, "Trois.OVQ");
    // Counted among arrangements only, index 1 is Deux.OVQ.
    ProjektInfo* second =
        LoadMovieArrangementByIndex(path.c_str(), 1, PRF_DIRECT_CREATE, MOVIE_SELECT_ARRANGEMENTS);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->pi_FileName, "Deux.OVQ");
    EXPECT_EQ(GetOpenFileCount(), files);
}

// A list with two headers counts once, so names found in the header list load the right list.
TEST_F(MovieReaderTest, ListWithTwoHeadersKeepsIdsAndIndicesTogether) {
    const std::string path = File(
        "d.mfi",
        Form({List("OVKL", {List("VIPL", {Chunk("SVIP", Header("Un.OVQ")), Chunk("SVIP", Header("Bis.OVQ"))}),
                            Arrangement("VIPL", "Deux.OVQ")})}));
    std::vector<VipInformation*> headers;
    ReadMovieArrangementList(path.c_str(), &headers, MOVIE_SELECT_ARRANGEMENTS);
    ASSERT_EQ(headers.size(), 2u);
    // The second header in the first list adds no entry. Were it counted, Deux.OVQ would have id 2
    // and loading by that number would miss its list.
    EXPECT_EQ(headers[1]->vi_Id, 1);
    for (VipInformation* h : headers)
        delete h;
    ProjektInfo* p = LoadMovieArrangementByName(path.c_str(), "Deux.OVQ", PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_FileName, "Deux.OVQ");
}

TEST_F(MovieReaderTest, HeaderValueOfWaveAndArrangementFiles) {
    // The size is a 64-bit value at offset 0, the channels are at 8 and the flags at 28.
    CFileRecord shdp(824);
    shdp.PutI64(0, 96000);
    shdp.PutI32(8, 2);
    shdp.PutU32(28, 0x12);
    const std::string wave = File("w.hdp", Form({Chunk("SHDP", Bytes(shdp.Data(), shdp.Data() + 824))}));
    const std::string arr = File("a.ovq", Form({Chunk("zzzz", {1}), Chunk("SVIP", VipHeader(5))}));
    // The paths are held by reference, so the strings above must live as long as the table. An
    // arrangement has channels but no size and answers 0, as does the selector 3; the unknown
    // chunk before SVIP is stepped over.
    struct Case {
        const std::string& path;
        int what;
        int32_t value;
    } cases[] = {{wave, PHV_CHANNELS, 2}, {wave, PHV_FLAGS, 0x12}, {wave, PHV_SIZE, 96000},
                 {arr, PHV_CHANNELS, 5},  {arr, PHV_SIZE, 0},      {wave, 3, 0}};
    for (const Case& c : cases) {
        HMMIO f = CoreFileOpen(c.path.c_str(), MMIO_READ, 1);
        EXPECT_EQ(ReadProjectHeaderValue(c.path.c_str(), f, c.what), c.value) << c.path << " " << c.what;
        CoreFileClose(f);
    }
}

TEST_F(MovieReaderTest, ArrangementNameClashAsksForThatArrangementOnly) {
    ProjektInfo* open = NewArrangement(2);
    ASSERT_NE(open, nullptr);
    SetProjektFileName(open, "Deux.OVQ");
    const std::string path = File("m.mfi", Movie(Bytes(8, 0), Dtio136()));
    // Gives the open arrangement the movie's folder as well as a name from the movie, so that the
    // two clash.
    std::snprintf(open->pi_DirName, sizeof(open->pi_DirName), "%s/", folder.str().c_str());
    int view = 0;
    open->pi_View = &view; // shown in a window: visible
    answer = 2;            // "Annuler"
    ASSERT_EQ(Read(path, PRF_DIRECT_CREATE), 1);
    // The view is a local variable; the pointer must not outlast the test body.
    open->pi_View = nullptr;
    int asked = 0;
    for (const std::string& t : shown)
        asked += t.find("Un film de ce nom") != std::string::npos;
    EXPECT_EQ(asked, 1);
    // The one already open plus Un.OVQ and Trois.OVQ: cancelling drops only the clashing
    // arrangement, and the reading goes on.
    EXPECT_EQ(OpenArrangements(), 1 + 2);
}

} // namespace
