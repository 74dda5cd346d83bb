// The shared skin-bitmap list: one load per path, use counts, kept entries, the memory count,
// refused paths, and the library start-up that makes it.
#include "WOXDIB.h"
#include "WOXDIBList.h"
#include "WOXGuiLibraryInit.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a BMP and a PNG into a fresh folder for each test. Every test makes its own list, except
// the start-up test, which uses the library's.
class DIBListTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick's convert is needed to make the bitmaps";
        // 100 x 50 at 24 bits, written by ImageMagick.
        ASSERT_EQ(
            testsupport::RunCommand("convert -size 100x50 xc:'#336699' -type TrueColor BMP3:'" + bmp + "'"),
            0);
        ASSERT_EQ(testsupport::RunCommand("convert -size 4x3 xc:red PNG24:'" + png + "'"), 0);
    }
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    testsupport::ScopedTempDir dir;
    std::string bmp = dir.file("band.bmp");
    std::string png = dir.file("dot.png");
};

TEST_F(DIBListTest, OnePathLoadsOnceAndNeedsOneReleasePerAcquire) {
    CWOX_DIBList list;
    CWOX_DIB* first = list.Acquire(bmp.c_str(), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 100);
    EXPECT_EQ(first->GetAbsHeight(), 50);
    EXPECT_EQ(first->GetBitCount(), 24);
    // 100 pixels at 24 bits make rows of 300 bytes, which need no padding. 50 rows are 15000
    // bytes, and the 40-byte header brings the count to 15040.
    EXPECT_EQ(list.GetMemoryInUse(), 15040);
    CWOX_DIB* second = list.Acquire(bmp.c_str(), true); // keep of an existing entry is not changed
    EXPECT_EQ(second, first);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByName(bmp.c_str())->useCount, 2);

    // Release clears the pointer it is given, so a copy is handed in. The first release only
    // lowers the count; the second removes the entry, although the second Acquire asked to keep
    // it.
    CWOX_DIB* held = first;
    EXPECT_TRUE(list.Release(&held));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.Release(&second));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetMemoryInUse(), 0);
}

TEST_F(DIBListTest, KeptEntriesSurviveTheirLastRelease) {
    CWOX_DIBList list;
    CWOX_DIB* kept = list.Acquire(png.c_str(), true);
    ASSERT_NE(kept, nullptr);
    // Released through a copy, so that kept still has the address to compare with below.
    CWOX_DIB* copy = kept;
    ASSERT_TRUE(list.Release(&copy));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByName(png.c_str())->useCount, 0);
    EXPECT_EQ(list.Acquire(png.c_str(), false), kept); // counted up again, not loaded
    EXPECT_EQ(list.FindByName(png.c_str())->useCount, 1);
    int index = -1;
    // Both searches must lead to the same entry; the one by bitmap also reports its position
    // through the second argument.
    EXPECT_EQ(list.FindByDIB(kept, &index), list.FindByName(png.c_str()));
    EXPECT_EQ(index, 0);
}

TEST_F(DIBListTest, NamesCompareByteForByte) {
    // A second file whose name differs only in case. It must become an entry of its own with its
    // own bitmap, so the memory count doubles.
    const std::string upper = dir.file("BAND.bmp");
    ASSERT_EQ(testsupport::RunCommand("cp '" + bmp + "' '" + upper + "'"), 0);
    CWOX_DIBList list;
    CWOX_DIB* a = list.Acquire(bmp.c_str(), false);
    CWOX_DIB* b = list.Acquire(upper.c_str(), false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetMemoryInUse(), 2 * 15040);
}

TEST_F(DIBListTest, BadPathsAndForeignBitmapsChangeNothing) {
    CWOX_DIBList list;
    ASSERT_NE(list.Acquire(bmp.c_str(), false), nullptr);
    const int32_t before = list.GetMemoryInUse();
    const std::string tooLong = dir.str() + "/" + std::string(260, 'x') + ".bmp";
    // One slash, 255 letters and four characters of extension make 260, and the terminating zero
    // would need one byte more.
    const std::string exactlyTooLong = std::string("/") + std::string(255, 'y') + ".bmp"; // 260 bytes
    ASSERT_EQ(exactlyTooLong.size(), 260u);
    for (const std::string& path :
         {dir.file("missing.bmp"), dir.file("notes.txt"), tooLong, exactlyTooLong, std::string()}) {
        EXPECT_EQ(list.Acquire(path.c_str(), false), nullptr) << path;
        EXPECT_EQ(list.GetCount(), 1) << path;
        EXPECT_EQ(list.GetMemoryInUse(), before) << path;
    }
    EXPECT_EQ(list.Acquire(nullptr, false), nullptr);

    CWOX_DIB foreign;
    // This bitmap lives on the stack and was never in the list, so Release must not delete it and
    // must leave the caller's pointer as it is.
    CWOX_DIB* pointer = &foreign;
    EXPECT_FALSE(list.Release(&pointer));
    EXPECT_EQ(pointer, &foreign);
    CWOX_DIB* null = nullptr;
    EXPECT_FALSE(list.Release(&null));
    EXPECT_FALSE(list.Release(nullptr));
    int index = -1;
    EXPECT_EQ(list.FindByName("nothing", &index), nullptr);
    // A failed search sets the index to the number of entries, here 1, and does not leave the -1
    // from before.
    EXPECT_EQ(index, 1);
    list.RemoveAt(5); // out of range: nothing
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(DIBListTest, StartUpMakesTheListAndShutDownDeletesIt) {
    InitWoxGuiLibrary();
    CWOX_DIBList* list = GetWoxDIBList();
    ASSERT_NE(list, nullptr);
    // A second start must keep the existing list, since bitmaps already handed out are counted in
    // it.
    InitWoxGuiLibrary(); // once
    EXPECT_EQ(GetWoxDIBList(), list);
    CWOX_DIB* shared = AcquireSharedDIB(bmp.c_str());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(list->FindByDIB(shared)->useCount, 1);
    EXPECT_TRUE(ReleaseSharedDIB(shared));
    EXPECT_FALSE(ReleaseSharedDIB(shared)); // given back already
    EXPECT_EQ(GetDefaultLogFont().lfFaceName[0] != 0, true);

    ExitWoxGuiLibrary();
    EXPECT_EQ(GetWoxDIBList(), nullptr);
    // With the list gone the shared call returns null; it neither loads the file by itself nor
    // makes a new list.
    EXPECT_EQ(AcquireSharedDIB(bmp.c_str()), nullptr);
    InitWoxGuiLibrary(); // the other tests of this program run with the library started
    EXPECT_NE(GetWoxDIBList(), nullptr);
}

} // namespace
