/*
 * Tests how folders copied from DVDs, AVCHD cards and camcorders are recognised and listed, using
 * small real folder trees. The fixture builds each tree below a temporary root of its own and
 * deletes it afterwards. ClassifyDiscFolder decides the kind from the names present, and the
 * scanner then lists titles or clips through First and Next. Further tests cover the thumbnail
 * object's reference counting, broken pictures, and clip paths in camcorder profiles, which must
 * not lead out of their folder.
 */
#include "explorer/disc/CExplorerV3DVDScanner.h"
#include "explorer/disc/DiscFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace discfolders;

namespace {

class DiscFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // folders.
        m_root = fs::temp_directory_path() / ("discfolders_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was aborted may have left a folder of the same name, and its files would
        // change what is found.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }
    // Files (a trailing '/' makes a folder) below the root, each of the given size.
    std::string Make(const std::string& folder, const std::vector<std::string>& entries, size_t size = 2048) {
        const fs::path base = m_root / folder;
        fs::create_directories(base);
        for (const std::string& e : entries) {
            if (!e.empty() && e.back() == '/') {
                fs::create_directories(base / e);
                continue;
            }
            // The parents must exist first, because ofstream creates files but not folders.
            fs::create_directories((base / e).parent_path());
            std::ofstream(base / e, std::ios::binary) << std::string(size, 'x');
        }
        return base.string();
    }
    fs::path m_root;
};

} // namespace

TEST_F(DiscFolderTest, LayoutsClassifyByWhatTheFolderHolds) {
    const struct {
        const char* folder;
        std::vector<std::string> entries;
        int kind;
        const char* found; // the end of the folder found
    } cases[] = {
        {"dvd", {"VIDEO_TS/VTS_01_1.VOB", "AUDIO_TS/"}, kDvdVideo, "VIDEO_TS/"},
        {"dvdmore", {"VIDEO_TS/VTS_01_1.VOB", "notes.txt"}, kDvdWithOtherContent, "VIDEO_TS/"},
        {"menuonly", {"VIDEO_TS/VIDEO_TS.VOB"}, kNoDisc, ""},
        {"sd", {"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS"}, kAvchd, "BDMV/STREAM/"},
        {"bd", {"BDMV/STREAM/00001.m2ts"}, kAvchd, "BDMV/STREAM/"},
        {"loose", {"STREAM/00000.MTS"}, kNoDisc, ""},
        {"cam", {"BPAV/MEDIAPRO.XML"}, kCamcorder, "BPAV/"},
        {"plain", {"a.mts", "sub/"}, kNoDisc, ""},
    };
    for (const auto& c : cases) {
        const std::string path = Make(c.folder, c.entries);
        std::string found;
        EXPECT_EQ(ClassifyDiscFolder(path, &found), c.kind) << c.folder;
        // Only the end is compared, since the root differs from run to run. An empty expected end
        // matches whatever was found, so the kNoDisc cases check the kind alone.
        const std::string end = c.found;
        EXPECT_TRUE(found.size() >= end.size() && found.compare(found.size() - end.size(), end.size(), end) == 0)
            << c.folder << ": " << found;
    }
    std::string found;
    EXPECT_EQ(ClassifyDiscFolder("", &found), kNoDisc);
    EXPECT_FALSE(IsDiscFolder(Make("dvdmore2", {"VIDEO_TS/VTS_01_1.VOB", "x.txt"}), &found)); // no CTRL
}

// Of title 01, the parts _1 and _2 are summed to 2*2048 = 4096 bytes, while part _0 is left out.
// Title 02 has one part, and its IFO file adds no entry.
TEST_F(DiscFolderTest, ATitleListsOnceWithItsPartsSummed) {
    const std::string disc = Make("disc", {"VIDEO_TS/VTS_01_0.VOB", "VIDEO_TS/VTS_01_1.VOB", "VIDEO_TS/VTS_01_2.VOB",
                                           "VIDEO_TS/VTS_02_1.VOB", "VIDEO_TS/VTS_02_0.IFO"});
    CExplorerV3DVDScanner scanner(disc);
    std::vector<std::unique_ptr<IScannerResult>> results;
    // Each result belongs to the caller, so it goes straight into a unique_ptr. A null pointer
    // ends the pass.
    for (IScannerResult* r = scanner.First(); r; r = scanner.Next())
        results.emplace_back(r);
    ASSERT_EQ(results.size(), 2u);
    auto* first = dynamic_cast<CExplorerV3DVDScannerElement*>(results[0].get());
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetName(), " Film 01");
    EXPECT_EQ(first->Size(), 2u * 2048);
    ASSERT_EQ(first->Parts().size(), 2u);
    EXPECT_NE(first->Parts()[1].find("VTS_01_2.VOB"), std::string::npos);
    EXPECT_STREQ(results[1]->GetName(), " Film 02");
    // A second pass reads the folder afresh.
    std::unique_ptr<IScannerResult> again(scanner.First());
    ASSERT_TRUE(again);
    EXPECT_STREQ(again->GetName(), " Film 01");
}

TEST_F(DiscFolderTest, ClipsTakeTheirNumberAndReadOnlyFilesAnswerAsDiscs) {
    const std::string card = Make("card", {"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS", "PRIVATE/AVCHD/BDMV/STREAM/00017.MTS"});
    // Only the file loses its write permission. Its folder stays writable, which is what POSIX
    // asks for when TearDown deletes the file.
    fs::permissions(m_root / "card/PRIVATE/AVCHD/BDMV/STREAM/00017.MTS", fs::perms::owner_write | fs::perms::group_write |
                                                                             fs::perms::others_write,
                    fs::perm_options::remove);
    CExplorerV3DVDScanner scanner(card);
    std::unique_ptr<IScannerResult> first(scanner.First());
    std::unique_ptr<IScannerResult> second(scanner.Next());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(scanner.Next(), nullptr);
    EXPECT_STREQ(first->GetName(), " Film 00000");
    auto* clip = dynamic_cast<CExplorerV3DVDScannerElement*>(second.get());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Title(), 17);
    // The file without write permission answers as if on a disc, while the writable clip beside it
    // does not.
    EXPECT_TRUE(clip->IsCDDrive());
    EXPECT_FALSE(dynamic_cast<CExplorerV3DVDScannerElement*>(first.get())->IsCDDrive());
    EXPECT_EQ(clip->GetThumbnail(), nullptr);
    // An empty path yields no results.
    CExplorerV3DVDScanner empty("");
    EXPECT_EQ(empty.First(), nullptr);
}

// With true the whole name must match, without regard to case. With false it is enough that a
// listed name occurs inside, but case counts, so "bdmv" is refused.
TEST(DiscFolderNames, ListedNamesMatchExactlyOrByContents) {
    EXPECT_TRUE(IsListedName("private", true));
    EXPECT_FALSE(IsListedName("PRIVATE2", true));
    EXPECT_TRUE(IsListedName("XBDMVX", false));
    EXPECT_FALSE(IsListedName("bdmv", false));
}

TEST(AvchdThumbnail, WithoutADiscEveryRequestFailsAndOnlyItsOwnInterfaceAnswers) {
    auto* thumbnails = new CAVCHDThumbnail("");
    // The object starts with a count of zero, so this makes it one. The successful QueryInterface
    // raises it to two, and the two Release calls must then answer 1 and 0. After the last one the
    // pointer must not be used.
    thumbnails->AddRef();
    // An arbitrary start value shows that the failing call leaves the caller's variable alone.
    int count = 7;
    EXPECT_EQ(thumbnails->GetThumbCount(&count), E_INVALIDARG);
    EXPECT_EQ(count, 7);
    HBITMAP image = nullptr;
    EXPECT_EQ(thumbnails->GetThumbImage(0, &image), S_FALSE);
    EXPECT_EQ(image, nullptr);
    void* object = nullptr;
    // Even IUnknown is refused, so callers must ask for the object's own interface. A null target
    // also gives E_NOINTERFACE.
    EXPECT_EQ(thumbnails->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(thumbnails->QueryInterface(IID_IWoxAVCHDThumbnail, nullptr), E_NOINTERFACE);
    ASSERT_EQ(thumbnails->QueryInterface(IID_IWoxAVCHDThumbnail, &object), S_OK);
    EXPECT_EQ(thumbnails->Release(), 1u);
    EXPECT_EQ(thumbnails->Release(), 0u);
}

TEST(AvchdThumbnail, BrokenPicturesDecodeToNothing) {
    // The one-byte array supplies a valid pointer to go with the length of zero.
    const uint8_t empty[1] = {0};
    EXPECT_EQ(DecodeJpegPicture(empty, 0), nullptr);
    // A JPEG start whose first segment claims 0x0010 = 16 bytes, although the data ends after
    // seven of them.
    const uint8_t header[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
    EXPECT_EQ(DecodeJpegPicture(header, sizeof header), nullptr);
}

TEST_F(DiscFolderTest, ProfileUrisStayInsideTheirFolder) {
    // The second entry really creates a file beside BPAV, so its refusal can't be explained by a
    // missing file.
    const std::string bpav = Make("cam/BPAV", {"CLPR/C1.MP4", "../outside.MP4"});
    // The link's own path lies inside BPAV but its target does not, so comparing path text alone
    // would accept it.
    fs::create_symlink(m_root / "cam/outside.MP4", m_root / "cam/BPAV/CLPR/link.MP4");
    // Kept are existing files inside the folder, with either kind of slash. Refused are absolute
    // and drive paths, ways out through "..", the folder CLPR itself, a missing clip and an empty
    // text.
    const struct {
        const char* uri;
        bool kept;
    } cases[] = {
        {"./CLPR/C1.MP4", true},  {"CLPR/C1.MP4", true},          {"CLPR\\C1.MP4", true},
        {"../outside.MP4", false}, {"./CLPR/../../outside.MP4", false}, {"/etc/hostname", false},
        {"C:/x.MP4", false},       {"./CLPR/link.MP4", false},     {"./CLPR/", false},
        {"./CLPR/C9.MP4", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!ResolveProfileUri(bpav, c.uri).empty(), c.kept) << c.uri;
}

TEST_F(DiscFolderTest, DamagedProfilesNeverLeaveTheFolder) {
    const std::string bpav = Make("cam/BPAV", {"CLPR/C1.MP4", "CLPR/C2.MP4"});
    const std::string good =
        "<?xml version=\"1.0\"?><MediaProfile xmlns=\"urn:example:camcorder:profile\"><Contents>"
        "<Material><Component uri=\"./CLPR/C1.MP4\" type=\"MP4\"/></Material>"
        "<Material><Component uri=\"./CLPR/C2.MP4\" type=\"MP4\"/></Material></Contents></MediaProfile>";
    const std::string xml = bpav + "/MEDIAPRO.XML";
    std::ofstream(xml) << good;
    // If the undamaged profile gave no clips, the loop below could pass without checking a single
    // path.
    ASSERT_EQ(ReadMediaProfileClips(xml).size(), 2u); // the profile the damage starts from
    std::mt19937 random(117);
    for (int n = 0; n < 150; ++n) {
        std::string text = good;
        // Counting down to and including zero replaces one to six characters, mostly with ones
        // that matter to XML or paths.
        for (int k = int(random() % 6); k >= 0; --k)
            text[random() % text.size()] = "<>\"'/.:& x"[random() % 10];
        // The new length runs from zero to the full size, so both an empty profile and an uncut
        // one can occur.
        text.resize(random() % (text.size() + 1));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read.
        std::ofstream(xml, std::ios::trunc) << text;
        for (const std::string& clip : ReadMediaProfileClips(xml))
            EXPECT_EQ(clip.compare(0, bpav.size(), bpav), 0) << clip;
    }
}
