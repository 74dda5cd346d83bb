/*
 * Checks the explorer of the recorder screen from its small calculations up to the whole window.
 * The first tests feed plain functions with tables: description keys, scroll ranges, texts, pages
 * and playlists. The next ones put a recorder configuration on a real file list over a temporary
 * folder; the configuration works on whichever list was made active, so a test makes the list
 * active before using it and takes it away before destroying it. The last group builds the main
 * window from the skin's description. It shares page record 0 with the program, so its fixture
 * saves, clears and restores that record.
 */
#include "TestSupport.h"

#include "ExplorerV3/ExplorerMainPages.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerRecorder.h"
#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXTLCView.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace explorerv3;

namespace {

// ---- the description's keys ----

TEST(RecorderLayout, MissingOrMalformedKeysKeepTheirValues) {
    testsupport::ScopedTempDir d;
    // Each key stands or falls by itself, and a list with too few numbers is dropped as a whole:
    // "1,2,3" leaves the margins at 0,5,0,5. The same keys under another section count for
    // nothing.
    struct Case {
        const char* text;
        RecorderLayoutKeys expected;
    } cases[] = {
        {"[initialization]\nbrowseControlsDistance=9\ntoolbarMargins=1,2,3,4\niconExpansion=6,7\n",
         {9, RECT{1, 2, 3, 4}, SIZE{6, 7}}},
        {"[initialization]\nbrowseControlsDistance=9\n", {9, RECT{0, 5, 0, 5}, SIZE{0, 0}}},
        {"[initialization]\ntoolbarMargins=1,2,3\niconExpansion=4\nbrowseControlsDistance=x\n",
         {5, RECT{0, 5, 0, 5}, SIZE{0, 0}}},
        {"[other]\ntoolbarMargins=1,2,3,4\n", {5, RECT{0, 5, 0, 5}, SIZE{0, 0}}},
    };
    for (const Case& c : cases) {
        const fs::path file = d.path() / "vcr.ini";
        testsupport::WriteFileText(file, c.text);
        // A fresh object for each case, since reading changes only the keys it accepts and an
        // earlier case would show through.
        RecorderLayoutKeys keys;
        ReadRecorderLayoutKeys(file.string(), &keys);
        EXPECT_EQ(keys.browseControlsDistance, c.expected.browseControlsDistance) << c.text;
        EXPECT_TRUE(EqualRect(&keys.toolbarMargins, &c.expected.toolbarMargins)) << c.text;
        EXPECT_EQ(keys.iconExpansion.cx, c.expected.iconExpansion.cx) << c.text;
        EXPECT_EQ(keys.iconExpansion.cy, c.expected.iconExpansion.cy) << c.text;
    }
}

// Descriptions someone else wrote: numbers beyond an int (which sscanf wrapped round, so that
// 4294967305 gave a distance of 9) or beyond any screen, and values cut off after a comma, are
// refused as malformed ones are: each key keeps its value.
TEST(RecorderLayout, HostileAndCutNumbersKeepTheirValues) {
    testsupport::ScopedTempDir d;
    // An untouched object supplies the expected defaults, so this test does not repeat their
    // numbers.
    const RecorderLayoutKeys plain;
    // One bad number spoils its whole key: margins of 1,2,3,4294967300 do not take over the first
    // three, and an expansion of 5000,1 does not take over the 1. The last text breaks off inside
    // the name of a key.
    const char* texts[] = {
        "[initialization]\nbrowseControlsDistance=4294967305\ntoolbarMargins=1,2,3,4294967300\n"
        "iconExpansion=2147483647,2147483647\n",
        "[initialization]\nbrowseControlsDistance=2147483647\ntoolbarMargins=-99999,0,0,0\niconExpansion="
        "5000,1\n",
        "[initialization]\nbrowseControlsDistance=99999999999999999999\ntoolbarMargins=1,2,3,\niconExpansion="
        "6,",
        "[initialization]\nbrowseControlsDistance=\ntoolbarMargins=1,,3,4\niconExpansion=,7",
        "[initialization]\nbrowseControlsDist",
    };
    for (const char* text : texts) {
        const fs::path file = d.path() / "vcr.ini";
        testsupport::WriteFileText(file, text);
        RecorderLayoutKeys keys;
        ReadRecorderLayoutKeys(file.string(), &keys);
        EXPECT_EQ(keys.browseControlsDistance, plain.browseControlsDistance) << text;
        EXPECT_TRUE(EqualRect(&keys.toolbarMargins, &plain.toolbarMargins)) << text;
        EXPECT_EQ(keys.iconExpansion.cx, plain.iconExpansion.cx) << text;
        EXPECT_EQ(keys.iconExpansion.cy, plain.iconExpansion.cy) << text;
    }
    // The edges of the range are still taken, with blanks around the numbers.
    testsupport::WriteFileText(d.path() / "vcr.ini",
                               "[initialization]\nbrowseControlsDistance= -4096 \n"
                               "toolbarMargins=4096 , 0 ,0, -4096\niconExpansion=1 ,2\n");
    RecorderLayoutKeys keys;
    ReadRecorderLayoutKeys((d.path() / "vcr.ini").string(), &keys);
    // 4096 is allowed in both directions, while the 5000 above is already refused.
    EXPECT_EQ(keys.browseControlsDistance, -4096);
    const RECT margins{4096, 0, 0, -4096};
    EXPECT_TRUE(EqualRect(&keys.toolbarMargins, &margins));
    EXPECT_EQ(keys.iconExpansion.cx, 1);
    EXPECT_EQ(keys.iconExpansion.cy, 2);
}

// ---- the tab tool bars' scrolling ----

TEST(RecorderToolBarScroll, RangeStepAndArea) {
    // The range ends 10 beyond the content, so 300 gives 310, and the page is the window's height.
    // A reset changes only the position. Content smaller than the window keeps its own range of
    // 130 beside a page of 400.
    struct Range {
        int content, window, position;
        bool reset;
        RecorderScrollRange expected;
    } ranges[] = {
        {300, 200, 40, false, {0, 310, 200, 40}},
        {300, 200, 40, true, {0, 310, 200, 0}},
        {120, 400, 0, false, {0, 130, 400, 0}},
    };
    for (const Range& r : ranges) {
        const RecorderScrollRange got = RecorderToolBarScrollRange(r.content, r.window, r.position, r.reset);
        EXPECT_EQ(got.minimum, r.expected.minimum);
        EXPECT_EQ(got.maximum, r.expected.maximum) << r.content;
        EXPECT_EQ(got.page, r.expected.page) << r.window;
        EXPECT_EQ(got.position, r.expected.position) << r.reset;
    }
    // A step is the button height plus 3, with the sign giving the direction, so even a height of
    // 0 moves by something.
    EXPECT_EQ(RecorderScrollStep(22, true), 25);
    EXPECT_EQ(RecorderScrollStep(22, false), -25);
    EXPECT_EQ(RecorderScrollStep(0, false), -3); // a bar without buttons
    // The margins take 5 off the top and the bottom. On the right a scroll bar 16 wide takes its
    // width, 140 - 16 = 124, while -1 stands for no bar and leaves a gap of 3, hence 137.
    const RECT area{10, 20, 140, 420}, margins{0, 5, 0, 5};
    const RECT withBar = RecorderToolBarArea(area, margins, 16), without = RecorderToolBarArea(area, margins, -1);
    const RECT expectedWith{10, 25, 124, 415}, expectedWithout{10, 25, 137, 415};
    EXPECT_TRUE(EqualRect(&withBar, &expectedWith));
    EXPECT_TRUE(EqualRect(&without, &expectedWithout));
}

// ---- texts and views ----

TEST(RecorderTexts, HoverTextIsTheLocationWithoutItsScheme) {
    // Only the part up to the double colon is cut: a location without a scheme is shown whole, one
    // that is nothing but a scheme gives an empty text, and so does an unknown button.
    const std::map<std::string, ExplorerPageInfo> pages = {
        {"IDC_RECORDS", {"Enregistrements", "fs::/home/u/Captures/", "", -1}},
        {"IDC_USER_BUTTON_1", {"Mine", "/srv/films", "", -1}},
        {"IDC_BUTTON_DATABASE", {"Base de données", "db::", "", -1}},
        {"IDC_BUTTON_ONLINE_ALBUM", {"Album en ligne", "oa::albums/2026", "", -1}},
    };
    const std::pair<const char*, const char*> cases[] = {
        {"IDC_RECORDS", "/home/u/Captures/"}, {"IDC_USER_BUTTON_1", "/srv/films"},
        {"IDC_BUTTON_DATABASE", ""},          {"IDC_BUTTON_ONLINE_ALBUM", "albums/2026"},
        {"IDC_UNKNOWN", ""},
    };
    for (const auto& [button, text] : cases)
        EXPECT_EQ(RecorderHoverText(pages, button), text) << button;
}

TEST(RecorderTexts, ColumnsFollowTheListWidth) {
    EXPECT_EQ(RecorderColumnIds(), "0,4,2,5,6");
    // The widths add up to the list's width, 103 + 49 + 140 + 208 = 500, and the first column
    // stays at 0. A list without a width yet gets fixed widths.
    EXPECT_EQ(RecorderColumnWidths(500), "0,103,49,140,208");
    EXPECT_EQ(RecorderColumnWidths(0), "0,200,50,100,200");
    // Each title is put in quotes, the empty one of the hidden first column too, so that titles
    // and column ids stay in step.
    EXPECT_EQ(RecorderColumnTitles({"", "Nom", "Type", "Taille", "Modifié"}),
              "\"\",\"Nom\",\"Type\",\"Taille\",\"Modifié\"");
}

TEST(RecorderTexts, MusicPageShowsDetailsOtherPagesThumbnails) {
    EXPECT_EQ(RecorderViewForContainer(6615), 2);
    EXPECT_EQ(RecorderViewForContainer(6600), 3);
    // Without a container there is no view to prefer, and -1 hands the choice on.
    EXPECT_EQ(RecorderViewForContainer(-1), -1);

    // Through the configuration: the recorder's page decides whatever the location keeps; without
    // a recorder the easy configuration does.
    CExplorerConfigZezaVCR vcr;
    CExplorerConfigZeza easy;
    // Taken from the easy configuration and not written as a number, so the comparison holds
    // whatever that configuration prefers.
    const int easyView = easy.GetViewForPath("fs::/tmp/");
    EXPECT_EQ(vcr.GetViewForPath("fs::/tmp/"), easyView);
    // Static, so that the lambda can read it without a capture. It is read again at each question,
    // so a new value works without setting the services again.
    static int container = 6615;
    TRecorderServices services{};
    services.currentContainerId = [] { return container; };
    SetRecorderServices(&services);
    EXPECT_EQ(vcr.GetViewForPath("fs::/tmp/"), 2);
    container = 7000;
    EXPECT_EQ(vcr.GetViewForPath("fs::/tmp/"), 3);
    // The services are set for the whole program while this object is local, so they have to be
    // withdrawn before the test ends.
    SetRecorderServices(nullptr);
}

TEST(RecorderConfig, SharesTheFirstRecordAndItsOwnLook) {
    CExplorerConfigZezaVCR vcr;
    EXPECT_EQ(vcr.GetPageState(), ExplorerPageStateRecord(0));
    EXPECT_EQ(vcr.GetDescriptionFileName(), "vcr/CExplorerV3MainWin_VCR.ini");
    // Both sizes start at zero, so a call that reports success without filling its output would be
    // noticed.
    SIZE large{}, small{};
    EXPECT_TRUE(vcr.GetThumbnailSize(&large, TRUE));
    EXPECT_TRUE(vcr.GetThumbnailSize(&small, FALSE));
    EXPECT_EQ(large.cx, 152);
    EXPECT_EQ(large.cy, 114);
    EXPECT_EQ(small.cx, 70);
    EXPECT_EQ(small.cy, 70);
    EXPECT_EQ(CExplorerConfigZezaVCR::GetIconBitmapId(true), 7102);
    EXPECT_EQ(CExplorerConfigZezaVCR::GetIconBitmapId(false), 7103);
    // Only the user's own buttons can be removed.
    vcr.Pages()["IDC_BUTTON_DATABASE"] = ExplorerPageInfo{"Base de données", "db::", "", -1};
    // A refused removal must also leave the page in the map, hence the count that follows.
    EXPECT_FALSE(vcr.RemoveUserButton("IDC_BUTTON_DATABASE"));
    EXPECT_EQ(vcr.Pages().count("IDC_BUTTON_DATABASE"), 1u);
}

TEST(RecorderPages, TheTableThenTheUserButtons) {
    MainPageSources s;
    s.projects = "/p/Projets/";
    s.capture = "/p/Captures/";
    s.myPictures = "/p/Images/";
    // Only the titles folder is known here; other content folders come back empty, which brings
    // out the fallback to the drives.
    s.contentPath = [](const std::string& name) { return name == "Titles\\" ? std::string("/c/Titles/") : std::string(); };
    // The text shows its own id, so the table below can tell which text each page asked for.
    s.text = [](int id) { return "T" + std::to_string(id); };
    std::map<std::string, ExplorerPageInfo> pages;
    BuildRecorderPages(&pages, s, {{"IDC_USER_BUTTON_1", {"Films", "/srv/films/", "IDC_TOOLBAR_IMPORT", -1}}});
    // 18 pages from the table and the one user button.
    EXPECT_EQ(pages.size(), 19u);
    const struct {
        const char* button;
        const char* tooltip;
        const char* location;
    } expected[] = {
        {"IDC_BUTTON_DRIVES", "T2132", "fs::"},
        {"IDC_BUTTON_MYOWN", "T2600", "fs::/p/Projets/"},
        {"IDC_RECORDS", "T2602", "fs::/p/Captures/"},
        {"IDC_TITLE", "T1759", "fs::/c/Titles/"},
        {"IDC_BUTTON_OWN_PICTURES", "T2608", "fs::/p/Images/"},
        {"IDC_BUTTON_DATABASE", "T6269", "db::"},
        {"IDC_BUTTON_ONLINE_ALBUM", "T6779", "oa::"},
        {"IDC_BUTTON_TAKES", "T1792", "fs::"}, // no folder configured: the drives, as on the main screen
        {"IDC_USER_BUTTON_1", "Films", "fs::/srv/films/"},
    };
    for (const auto& e : expected) {
        // The presence is asserted first, because [] would otherwise add an empty page and hide
        // that it was missing.
        ASSERT_EQ(pages.count(e.button), 1u) << e.button;
        EXPECT_EQ(pages[e.button].tooltip, e.tooltip) << e.button;
        EXPECT_EQ(pages[e.button].location, e.location) << e.button;
        EXPECT_EQ(pages[e.button].commandId, -1) << e.button;
    }
    EXPECT_EQ(pages["IDC_USER_BUTTON_1"].extra, "IDC_TOOLBAR_IMPORT");
}

// ---- the playlist around the focused line ----

TEST(RecorderPlaylist, SameKindAvailableFilesAndTheSelection) {
    // The icons only have to differ: candidates with the focused icon count as the same kind.
    const int video = 5, picture = 9;
    // The helper takes the focus first because most candidates differ in nothing else; the
    // structure has it last, so the arguments change places here.
    auto c = [](const char* path, int icon, bool focused = false, bool file = true, bool available = true) {
        return PlaylistCandidate{path, icon, file, available, focused};
    };
    // Two or more selected files make the playlist by themselves. A single selection or none
    // brings in the files of the focused one's kind from the whole level, so p2 alone gives p1 and
    // p2, with index 1 for the focused one.
    struct Case {
        const char* name;
        std::vector<PlaylistCandidate> level;
        int focusedIcon;
        std::vector<std::string> selected;
        std::vector<std::string> paths;
        int index;
        bool result;
    } cases[] = {
        {"two selected videos among five",
         {c("v1", video), c("v2", video, true), c("v3", video), c("v4", video), c("v5", video)},
         video,
         {"v2", "v4"},
         {"v2", "v4"},
         0,
         true},
        {"a focused picture among pictures and videos",
         {c("p1", picture), c("v1", video), c("p2", picture, true), c("v2", video)},
         picture,
         {"p2"},
         {"p1", "p2"},
         1,
         true},
        {"folders and unavailable files left out",
         {c("dir", video, false, false), c("v1", video, false, true, false), c("v2", video, true)},
         video,
         {},
         {"v2"},
         0,
         true},
        {"the focused file itself unavailable",
         {c("v1", video), c("v2", video, true, true, false)},
         video,
         {},
         {"v1"},
         -1,
         false},
    };
    for (const Case& k : cases) {
        // Both outputs start with leftovers, to show that they are replaced even when the result
        // is false: with the focused file unavailable the index becomes -1, although v1 is still
        // listed.
        std::vector<std::string> paths{"stale"};
        int index = 42;
        EXPECT_EQ(CollectPlaylistPaths(k.level, k.focusedIcon, k.selected, &paths, &index), k.result) << k.name;
        EXPECT_EQ(paths, k.paths) << k.name;
        EXPECT_EQ(index, k.index) << k.name;
    }
    int index = 0;
    // Without a list to fill the answer is false and not a crash.
    EXPECT_FALSE(CollectPlaylistPaths({}, video, {}, nullptr, &index));
}

// ---- the recorder's operations on a real list ----

// A 24-bit BMP of one colour.
void WriteBmp(const fs::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    // A BMP row is padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12, while
    // 64 needs 192 and takes just that.
    const int stride = (width * 3 + 3) & ~3;
    // 54 is the file header of 14 bytes plus the info header of 40. A picture of 64 x 48 has 192 *
    // 48 = 9216 bytes of pixels and makes a file of 9270.
    const uint32_t pixels = uint32_t(stride * height), size = 54 + pixels;
    std::string file(size, '\0');
    // Writes the lowest byte first, as the format asks, so the result depends neither on the
    // machine's byte order nor on structure padding. What is not written stays zero.
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    // A positive height means that the rows run from bottom to top, which makes no difference in a
    // picture of one colour.
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y * stride + x * 3);
            // The format stores the colours as blue, green, red.
            file[at] = char(b);
            file[at + 1] = char(g);
            file[at + 2] = char(r);
        }
    // Binary mode keeps a byte that happens to equal a line feed from being expanded. The
    // temporary stream closes the file at the end of the statement, so it can be read right away.
    std::ofstream(path, std::ios::binary) << file;
}

// The recorder's configuration answers its thumbnail size but leaves the cells to the list: the
// easy configuration widens a list's cells to its item size, the recorder's keep what the list
// had (its description gives them, see RecorderScreen below).
TEST(RecorderPictures, TheItemSizeIsNotAppliedToTheList) {
    testsupport::ScopedTempDir d;
    WriteBmp(d.path() / "p.bmp", 64, 48, 200, 40, 40);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CExplorerConfigZezaVCR vcr;
    SIZE size{};
    // The size is filled in although the answer is false; the answer alone decides whether the
    // list takes it.
    EXPECT_FALSE(vcr.GetListItemSize(&size, TRUE));
    EXPECT_EQ(size.cx, 152);
    EXPECT_EQ(size.cy, 114);
    // An easy configuration with a thumbnail size of its own, larger than the cells the list
    // starts with, so that the widening shows.
    struct TightEasy : CExplorerConfigZeza {
        BOOL GetThumbnailSize(SIZE* out, BOOL) override {
            *out = SIZE{120, 100};
            return TRUE;
        }
    } easy;
    const struct {
        CExplorerConfigZeza* config;
        LONG width, height;
    } cases[] = {{&vcr, 40, 30}, {&easy, 120, 100}};
    for (const auto& c : cases) {
        // Each configuration gets a list of its own, since the cells of the first would otherwise
        // carry over to the second.
        CWOXExplorerWoxtlcFileList list{c.config};
        ASSERT_TRUE(list.Create(RECT{0, 0, 700, 500}, &owner, 101));
        // The starting cells have to be set before the view changes: 40 x 30 is what the
        // recorder's list must keep and the easy one's must outgrow.
        list.GetView()->SetThumbnailSize(40, 30);
        c.config->SetActiveFileList(&list);
        list.SetExplorerListFolder("fs::" + d.str() + "/");
        // The configuration is told before the mode changes, because this is the moment at which
        // the easy one applies its item size.
        c.config->OnFileListViewChanging(&list, kViewPictures);
        list.SetViewMode(kViewPictures);
        const RECT& box = list.GetView()->GetPictureBox();
        EXPECT_EQ(box.right - box.left, c.width);
        EXPECT_EQ(box.bottom - box.top, c.height);
        // The configuration outlives this list, so it has to let go of it before the list is
        // destroyed.
        c.config->SetActiveFileList(nullptr);
        list.DestroyWindow();
    }
    owner.DestroyWindow();
}

// The recorder's pictures of files and folders are its own bitmaps in its two sizes, as many as
// the explorer's strips hold.
TEST(RecorderPictures, ImageListsComeFromTheRecordersBitmaps) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CExplorerConfigZezaVCR vcr;
    vcr.CreateExplorerImageLists(owner.GetSafeHwnd());
    CWOXExplorerImageListManager* images = vcr.GetImageListManager();
    ASSERT_NE(images, nullptr);
    // One list for each of the two sizes, each with the 50 fixed pictures that are there before
    // thumbnails are added.
    ASSERT_EQ(images->GetListCount(), 2);
    EXPECT_EQ(images->GetList(0)->GetFixedCount(), 50);
    EXPECT_EQ(images->GetList(1)->GetFixedCount(), 50);
    owner.DestroyWindow();
}

// Every picture has a thumbnail of its own in the image lists; the playlist still takes every
// picture of the folder around the focused one, and no clip.
TEST(RecorderPictures, PlaylistTakesTheFocusedFilesKindNotItsThumbnail) {
    testsupport::ScopedTempDir d;
    WriteBmp(d.path() / "p1.bmp", 64, 48, 200, 40, 40);
    WriteBmp(d.path() / "p2.bmp", 64, 48, 40, 200, 40);
    // The clip holds plain text, so its kind can come only from the name.
    testsupport::WriteFileText(d.path() / "v.avi", "clip");
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CExplorerConfigZezaVCR vcr;
    vcr.CreateExplorerImageLists(owner.GetSafeHwnd());
    CWOXExplorerWoxtlcFileList list{&vcr};
    ASSERT_TRUE(list.Create(RECT{0, 0, 700, 500}, &owner, 101));
    vcr.SetActiveFileList(&list);
    list.SetExplorerListFolder("fs::" + d.str() + "/");
    // Needed for the point of the test: with thumbnails on, p1 and p2 have different pictures, and
    // comparing those would leave p2 alone in its playlist.
    vcr.SetThumbnailView(true);
    CWOX_WOXTLCViewItem* p2 = nullptr;
    // Lines are told apart by their full path, and a line without a file entry is passed over.
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
        if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
            entry && entry->GetPath() == (d.path() / "p2.bmp").string())
            p2 = item;
    ASSERT_NE(p2, nullptr);
    list.GetView()->SelectItem(p2, TRUE, FALSE);
    CStringArray paths;
    int index = -1, icon = -1;
    ASSERT_TRUE(vcr.CollectPlaylist(&paths, &index, &icon));
    // With a single line selected the whole folder is used: the other picture joins and the clip
    // stays out.
    ASSERT_EQ(paths.GetSize(), 2);
    EXPECT_EQ(std::string(paths[0]), (d.path() / "p1.bmp").string());
    EXPECT_EQ(std::string(paths[1]), (d.path() / "p2.bmp").string());
    EXPECT_EQ(index, 1);
    vcr.SetActiveFileList(nullptr);
    list.DestroyWindow();
    owner.DestroyWindow();
}

// A recorder configuration working on a visible detail list, filled with three clips and one
// folder. The files exist before the list is shown the folder, and the list is active before it
// loads, so the configuration sees the list a test works on.
class RecorderList : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(d.path() / "sub");
        for (const char* name : {"a.avi", "b.avi", "c.avi"})
            testsupport::WriteFileText(d.path() / name, name);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetViewMode(kViewDetails);
        config.SetActiveFileList(&list);
        list.SetExplorerListFolder("fs::" + d.str() + "/");
    }
    // The configuration lets go of the list first, then the list's window goes before the owner
    // that contains it.
    void TearDown() override {
        config.SetActiveFileList(nullptr);
        list.DestroyWindow();
        owner.DestroyWindow();
    }
    // The line of a file, walked from the first line (the top one may be scrolled past it).
    CWOX_WOXTLCViewItem* LineOfFile(const char* name) {
        CWOX_WOXTLCViewItem* first = list.GetTopItem();
        while (CWOX_WOXTLCViewItem* before = first ? list.GetPrevItem(first) : nullptr)
            first = before;
        // The entry is tested before its path is asked for, and a name that is not in the list
        // gives a null pointer, which the tests assert on.
        for (CWOX_WOXTLCViewItem* item = first; item; item = list.GetNextItem(item))
            if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
                entry && entry->GetPath() == (d.path() / name).string())
                return item;
        return nullptr;
    }
    std::string CurrentPath() {
        const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(list.GetCurrentItem());
        // A current line without a file entry gives an empty text, so a comparison fails cleanly
        // and does not follow a null pointer.
        return entry ? entry->GetPath() : std::string();
    }
    // The order matters: the list is built with the address of the configuration, which must
    // therefore be declared before it, and members are destroyed in reverse.
    testsupport::ScopedTempDir d;
    CWnd owner;
    CExplorerConfigZezaVCR config;
    CWOXExplorerWoxtlcFileList list{&config};
};

TEST_F(RecorderList, NextOnTheLastLineDependsOnHowItWasAsked) {
    // This works only as long as c.avi is the last line, so the folder has to stand above the
    // clips.
    CWOX_WOXTLCViewItem* last = LineOfFile("c.avi");
    ASSERT_NE(last, nullptr);
    list.GetView()->SelectItem(last, TRUE, FALSE);
    // The current line stays the same in both calls; only the answer differs, true without the key
    // flag and false with it.
    EXPECT_TRUE(config.SelectNextEntry(false)); // the remote control's next: nothing to do
    EXPECT_EQ(list.GetCurrentItem(), last);
    EXPECT_FALSE(config.SelectNextEntry(true)); // by key: nothing moved
    EXPECT_EQ(list.GetCurrentItem(), last);
    EXPECT_TRUE(config.SelectPreviousEntry(true));
    EXPECT_EQ(CurrentPath(), (d.path() / "b.avi").string());
    EXPECT_TRUE(config.SelectEntryAbove());
    EXPECT_EQ(CurrentPath(), (d.path() / "a.avi").string());
}

TEST_F(RecorderList, InThumbnailsNextMovesAsTheRightArrowDoes) {
    // The view is changed before the line is looked up, so the item belongs to the view being
    // tested.
    config.SetThumbnailView(true);
    CWOX_WOXTLCViewItem* b = LineOfFile("b.avi");
    ASSERT_NE(b, nullptr);
    list.GetView()->SelectItem(b, TRUE, FALSE);
    EXPECT_TRUE(config.SelectNextEntry(true));
    EXPECT_EQ(CurrentPath(), (d.path() / "c.avi").string());
    // Unlike the call without the key flag in the detail view, this one reports that it could not
    // move.
    EXPECT_FALSE(config.SelectNextEntry(true)); // the last line: nothing further
    EXPECT_TRUE(config.SelectPreviousEntry(true));
    EXPECT_EQ(CurrentPath(), (d.path() / "b.avi").string());
}

TEST_F(RecorderList, PlaylistAroundTheFocusedFileAndReselectingByPath) {
    CWOX_WOXTLCViewItem* b = LineOfFile("b.avi");
    ASSERT_NE(b, nullptr);
    list.GetView()->SelectItem(b, TRUE, FALSE);
    CStringArray paths;
    int index = -1, icon = 0;
    ASSERT_TRUE(config.CollectPlaylist(&paths, &index, &icon));
    ASSERT_EQ(paths.GetSize(), 3); // the folder is no part of it
    // The index refers to the returned array, so the focused file is looked up through it and no
    // fixed order is assumed.
    EXPECT_EQ(std::string(paths[index]), (d.path() / "b.avi").string());

    config.SelectEntryByPath((d.path() / "c.avi").string());
    EXPECT_EQ(CurrentPath(), (d.path() / "c.avi").string());
    // The request is ignored and the selection stays where it was, on c.avi.
    config.SelectEntryByPath((d.path() / "sub").string()); // a folder is never chosen
    EXPECT_EQ(CurrentPath(), (d.path() / "c.avi").string());
}

TEST_F(RecorderList, LocationsAndHistory) {
    EXPECT_EQ(config.GetRecorderLocation(), list.GetPathHistory()->GetCurrentEntry()->GetPath());
    // The folder shown by the fixture is the only entry of the history so far, so there is nowhere
    // to go in either direction.
    EXPECT_FALSE(config.CanBrowseBack());
    EXPECT_FALSE(config.CanBrowseForward());
    // A plain path is accepted and gets the file scheme; the step is recorded, which is what makes
    // going back possible.
    config.ShowRecorderLocation((d.path() / "sub").string() + "/"); // no scheme: a folder
    EXPECT_EQ(list.GetCurrentLocation(), "fs::" + (d.path() / "sub").string() + "/");
    EXPECT_TRUE(config.CanBrowseBack());
    EXPECT_FALSE(config.CanBrowseForward());
    config.SetThumbnailView(true);
    EXPECT_EQ(list.GetViewMode(), kViewPictures);
    EXPECT_TRUE(config.IsThumbnailView());
}


// With the recorder's aspect mark the pictures take the line's height keeping their proportions:
// among pictures centred in the cell, in the other views at the line's left edge; without it a
// small picture keeps its own size.
TEST(RecorderPictures, KeptAspectScalesPicturesToTheLinesHeight) {
    testsupport::ScopedTempDir d;
    WriteBmp(d.path() / "p.bmp", 64, 48, 200, 40, 40);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CExplorerConfigZezaVCR vcr;
    // The pictures that are drawn come from these lists, so they have to exist before the list
    // shows its folder.
    vcr.CreateExplorerImageLists(owner.GetSafeHwnd());
    CWOXExplorerWoxtlcFileList list{&vcr};
    ASSERT_TRUE(list.Create(RECT{0, 0, 700, 500}, &owner, 101));
    vcr.SetActiveFileList(&list);
    list.SetExplorerListFolder("fs::" + d.str() + "/");
    vcr.SetThumbnailView(true); // both pictures of every line
    CWOXExplorerWoxtlcFileEntry* line = nullptr;
    // Ends at the first line that is a file entry; the folder holds only the one picture.
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item && !line; item = list.GetNextItem(item))
        line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
    ASSERT_NE(line, nullptr);
    const struct {
        int mode;
        bool keep;
        RECT cell, expected;
    } cases[] = {
        {kViewPictures, true, {0, 0, 200, 57}, {62, 0, 138, 57}},   // 152 x 114 to a height of 57
        {kViewDetails, true, {10, 100, 500, 120}, {10, 100, 30, 120}}, // 70 x 70 to the line's 20
        {kViewDetails, false, {10, 100, 500, 120}, {10, 75, 80, 145}},
    };
    for (const auto& c : cases) {
        // The mode has to be set before drawing, as it decides between the large and the small
        // picture and between centring and the left edge.
        list.SetViewMode(c.mode);
        vcr.SetThumbnailsKeepAspect(c.keep);
        RECT used{};
        // No device is passed; the test looks only at the rectangle reported back.
        ASSERT_TRUE(vcr.DrawListEntry(line, nullptr, c.cell, 0, &used)) << c.mode;
        EXPECT_TRUE(EqualRect(&used, &c.expected))
            << c.mode << " " << c.keep << ": " << used.left << "," << used.top << "," << used.right << "," << used.bottom;
    }
    vcr.SetActiveFileList(nullptr);
    list.DestroyWindow();
    owner.DestroyWindow();
}

// ---- the recorder screen's explorer made from the program's skin ----

class RecorderScreen : public ::testing::Test {
protected:
    // Record 0 belongs to the whole program. It is copied away and emptied before a window opens,
    // so that buttons from another test do not turn up on the bar.
    void SetUp() override {
        for (const char* folder : {"Clips", "Holiday", "Old"})
            fs::create_directories(media.path() / folder);
        record = ExplorerPageStateRecord(0);
        kept = *record;
        *record = ExplorerPageState();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr));
    }
    // The configuration goes first, while the owner of its window still exists and before the
    // saved record is put back, so nothing it does on closing can change the restored record.
    void TearDown() override {
        config.reset();
        owner.DestroyWindow();
        *record = kept;
        // Locking and unlocking with TRUE makes MFC delete its temporary window objects now, which
        // it otherwise does in idle time.
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    CExplorerConfigZezaVCR* Open() {
        // The previous screen is closed before the new one is made. Calling this a second time
        // thus acts like a restart that has only the record to go by.
        config.reset();
        config = std::make_unique<CExplorerConfigZezaVCR>();
        // The description must be set before the window is created, since the window is built from
        // it.
        config->SetDescription(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/", "vcr/CExplorerV3MainWin_VCR.ini");
        EXPECT_TRUE(config->CreateMainWindow(&owner, 200, TRUE));
        // The failed expectation alone does not stop the test, so a null pointer is returned and
        // the callers assert on it.
        if (!config->GetMainWindow())
            return nullptr;
        ::MoveWindow(config->GetMainWindow()->GetSafeHwnd(), 0, 0, 1024, 768, TRUE);
        // Comes after the window has its final size, as the last step of showing the screen.
        config->OnMainWindowShown();
        return config.get();
    }
    // Gives the tooltips of the user buttons in chain order and skips the page buttons, so the
    // tests compare arrangements without depending on how many pages the bar offers.
    std::vector<std::string> UserButtons(int viewId) {
        std::vector<std::string> texts;
        for (const std::string& name : config->ButtonChain(viewId))
            if (name.rfind("IDC_USER_BUTTON_", 0) == 0)
                texts.push_back(config->Pages().at(name).tooltip);
        return texts;
    }
    LONG Top(const std::string& name) {
        RECT r{};
        // The height is in screen coordinates and is 0 for a missing button, so it is fit only for
        // comparing buttons that are known to exist.
        CWnd* button = config->GetToolBar(1391)->GetControlByName(name.c_str());
        if (button)
            ::GetWindowRect(button->GetSafeHwnd(), &r);
        return r.top;
    }
    testsupport::ScopedTempDir media;
    ExplorerPageState* record = nullptr;
    ExplorerPageState kept;
    CWnd owner;
    // Declared last and so destroyed first, before the owner window and the folder it shows.
    std::unique_ptr<CExplorerConfigZezaVCR> config;
};

// The list's cells come from the description: among pictures they hold the 152 x 114 thumbnails.
TEST_F(RecorderScreen, TheDescriptionGivesTheListItsThumbnailCells) {
    CExplorerConfigZezaVCR* vcr = Open();
    ASSERT_NE(vcr, nullptr);
    // The cell size is looked up after changing to pictures; this is the view the description's
    // cells are meant for.
    vcr->SetThumbnailView(true);
    CWOXExplorerWoxtlcFileList* list = vcr->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    const RECT& box = list->GetView()->GetPictureBox();
    EXPECT_EQ(box.right - box.left, 152);
    EXPECT_EQ(box.bottom - box.top, 114);
    EXPECT_TRUE(vcr->ThumbnailsKeepAspect());
}

// User buttons follow the bar's page buttons, move and go; what the screen keeps in the record
// (the buttons, the import bar's arrangement naming them by their saved keys) brings them back in
// the order they had.
TEST_F(RecorderScreen, UserButtonsAreAddedMovedRemovedAndComeBackInTheirOrder) {
    // Stored before the screen opens, because the buttons are made from the record at that time.
    record->userButtons["IDC_USER_BUTTON_00100"] = {"Old", "fs::" + media.str() + "/Old/", "IDC_TOOLBAR_IMPORT", -1};
    CExplorerConfigZezaVCR* vcr = Open();
    ASSERT_NE(vcr, nullptr);
    ASSERT_NE(vcr->GetPageWindow(), nullptr);
    ASSERT_EQ(vcr->GetPageWindow(), vcr->GetToolBar(1391));
    const std::vector<std::string> offered = vcr->ButtonChain(1391);
    ASSERT_GE(offered.size(), 2u);
    // A button from the record joins the chain behind the bar's page buttons.
    EXPECT_EQ(offered.back(), "IDC_USER_BUTTON_00100");
    EXPECT_EQ(UserButtons(1391), std::vector<std::string>({"Old"}));

    // Once without and once with a closing slash: both are accepted, and the stored location ends
    // in one. New buttons take the numbers 0 and 1, although the existing one has 100.
    ASSERT_TRUE(vcr->AddFolderAsUserButton(media.str() + "/Clips"));
    ASSERT_TRUE(vcr->AddFolderAsUserButton(media.str() + "/Holiday/"));
    EXPECT_EQ(vcr->Pages().at("IDC_USER_BUTTON_00000").location, "fs::" + media.str() + "/Clips/");
    EXPECT_EQ(UserButtons(1391), std::vector<std::string>({"Old", "Clips", "Holiday"}));
    EXPECT_LT(Top("IDC_USER_BUTTON_00100"), Top("IDC_USER_BUTTON_00000"));
    EXPECT_LT(Top("IDC_USER_BUTTON_00000"), Top("IDC_USER_BUTTON_00001"));
    // Refused: a name in use, a name that is no user button's, a bar that does not exist.
    EXPECT_FALSE(vcr->AddUserButton("IDC_USER_BUTTON_00001", {"x", "fs::/", "", -1}));
    EXPECT_FALSE(vcr->AddUserButton("IDC_BUTTON_MINE", {"x", "fs::/", "", -1}));
    EXPECT_FALSE(vcr->AddUserButton("IDC_USER_BUTTON_00009", {"x", "fs::/", "IDC_TOOLBAR_NONE", -1}));

    // Moves: up and down by one, none past the end of the chain.
    const LONG secondTop = Top("IDC_USER_BUTTON_00000");
    EXPECT_TRUE(vcr->MoveUserButton("IDC_USER_BUTTON_00001", true));
    EXPECT_EQ(UserButtons(1391), std::vector<std::string>({"Old", "Holiday", "Clips"}));
    // The two buttons change places on the screen as well: the one moved up now stands at the
    // height its neighbour had.
    EXPECT_EQ(Top("IDC_USER_BUTTON_00001"), secondTop);
    EXPECT_FALSE(vcr->MoveUserButton("IDC_USER_BUTTON_00000", false)) << "the last one";
    EXPECT_FALSE(vcr->MoveUserButton(offered.front(), true)) << "no user button";

    // Removing: the one below takes its place; page buttons stay.
    const LONG oldTop = Top("IDC_USER_BUTTON_00100");
    EXPECT_FALSE(vcr->RemoveUserButton("IDC_BUTTON_DATABASE"));
    EXPECT_TRUE(vcr->RemoveUserButton("IDC_USER_BUTTON_00100"));
    EXPECT_EQ(vcr->Pages().count("IDC_USER_BUTTON_00100"), 0u);
    EXPECT_EQ(UserButtons(1391), std::vector<std::string>({"Holiday", "Clips"}));
    // The chain closes on the screen too, so no gap remains where the removed button was.
    EXPECT_EQ(Top("IDC_USER_BUTTON_00001"), oldTop);

    // Kept at the end: the buttons in chain order and the arrangement under their saved keys.
    vcr->SaveRecorderState();
    ASSERT_EQ(record->userButtons.size(), 2u);
    // Saving renumbers the buttons from 100 downwards. Holiday ran as 00001 and becomes 00100, the
    // name of the button just removed, and Clips turns from 00000 into 00099.
    EXPECT_EQ(record->userButtons.at("IDC_USER_BUTTON_00100").tooltip, "Holiday");
    EXPECT_EQ(record->userButtons.at("IDC_USER_BUTTON_00099").tooltip, "Clips");
    ASSERT_FALSE(record->pageLayout.empty());
    // The arrangement names its controls in text, so it has to be renamed along with the buttons.
    // A rule that still said 00000 would find no such control after reopening and be lost.
    bool namesSavedKey = false, namesOldName = false;
    for (const auto& [key, rule] : record->pageLayout) {
        EXPECT_EQ(key.rfind("align", 0), 0u) << key;
        namesSavedKey = namesSavedKey || rule.find("IDC_USER_BUTTON_00099") != std::string::npos;
        namesOldName = namesOldName || rule.find("IDC_USER_BUTTON_00000") != std::string::npos;
    }
    EXPECT_TRUE(namesSavedKey);
    EXPECT_FALSE(namesOldName);
    for (const auto& [key, rule] : record->secondPageLayout)
        EXPECT_EQ(key.rfind("secondalign", 0), 0u) << key;

    vcr = Open();
    ASSERT_NE(vcr, nullptr);
    // The reopened screen uses the saved numbers as names, so the order is checked by tooltip
    // first and then by position under the new names.
    EXPECT_EQ(UserButtons(1391), std::vector<std::string>({"Holiday", "Clips"}));
    EXPECT_LT(Top("IDC_USER_BUTTON_00100"), Top("IDC_USER_BUTTON_00099"));
}

// A page control is looked up in both tab bars, the bar that has it answering as its window; the
// left column then follows a view id (-1 and 0 keep the bar shown).
TEST_F(RecorderScreen, PageControlsComeFromEitherBarAndTheLeftColumnFollowsTheView) {
    CExplorerConfigZezaVCR* vcr = Open();
    ASSERT_NE(vcr, nullptr);
    ASSERT_NE(vcr->GetToolBar(1394), nullptr);
    // View id 0 marks the names that neither bar has, the empty one among them.
    const std::pair<const char*, int> cases[] = {
        {"IDC_BUTTON_DATABASE", 1391}, {"IDC_VIDEOFX", 1394}, {"IDC_BUTTON_NONE", 0}, {"", 0}};
    for (const auto& [name, viewId] : cases) {
        SCOPED_TRACE(name);
        // Starts at a window that is certainly wrong, so a miss shows only if the function sets it
        // to null itself.
        CWnd* window = &owner;
        CWnd* control = vcr->GetPageControl(name, &window);
        EXPECT_EQ(control != nullptr, viewId != 0);
        EXPECT_EQ(window, viewId ? static_cast<CWnd*>(vcr->GetToolBar(viewId)) : nullptr);
    }
    // The output for the window may be left out.
    EXPECT_NE(vcr->GetPageControl("IDC_VIDEOFX", nullptr), nullptr);
    CWnd* window = nullptr;
    WOXControlDescription info;
    EXPECT_NE(vcr->GetPageControlInfo("IDC_VIDEOFX", &info, &window), -1);
    EXPECT_EQ(info.strName, "IDC_VIDEOFX");
    EXPECT_EQ(window, vcr->GetToolBar(1394));
    EXPECT_EQ(vcr->GetPageControlId("IDC_VIDEOFX", nullptr), vcr->GetPageControl("IDC_VIDEOFX", nullptr)->GetDlgCtrlID());
    EXPECT_EQ(vcr->GetPageControlId("IDC_BUTTON_NONE", &window), -1);
    // It still pointed to the second bar, so the miss has really cleared it.
    EXPECT_EQ(window, nullptr);

    EXPECT_TRUE(vcr->CheckRememberedButton(1394));
    // The bar shown in the left column is also the one that answers as the page window, so
    // visibility and answer have to change together.
    EXPECT_EQ(vcr->GetPageWindow(), vcr->GetToolBar(1394));
    EXPECT_TRUE(vcr->GetToolBar(1394)->IsWindowVisible());
    EXPECT_FALSE(vcr->GetToolBar(1391)->IsWindowVisible());
    for (int keep : {-1, 0}) {
        // The second bar is showing at this point, so a fallback to the first one would be
        // noticed.
        vcr->CheckRememberedButton(keep);
        EXPECT_EQ(vcr->GetPageWindow(), vcr->GetToolBar(1394)) << keep;
    }
    vcr->CheckRememberedButton(1391);
    EXPECT_TRUE(vcr->GetToolBar(1391)->IsWindowVisible());
    EXPECT_FALSE(vcr->GetToolBar(1394)->IsWindowVisible());

    // The easy body presses the remembered button wherever the page controls are found.
    auto* records = dynamic_cast<CWOX_UniButton*>(vcr->GetPageControl("IDC_RECORDS", nullptr));
    ASSERT_NE(records, nullptr);
    // Released first, so that the pressed state checked below can come only from the call.
    records->SetCheck(FALSE, FALSE);
    vcr->SetRememberedButton("IDC_RECORDS");
    // The class name in the call bypasses the recorder's own version and runs the easy one, which
    // must still find the button through the recorder's page controls.
    EXPECT_TRUE(vcr->CExplorerConfigZeza::CheckRememberedButton(0));
    EXPECT_TRUE(records->GetCheck());
    vcr->SetRememberedButton("IDC_BUTTON_NONE");
    EXPECT_FALSE(vcr->CExplorerConfigZeza::CheckRememberedButton(0));
}

// The easy configuration presses its remembered page button again, on a page window only.
TEST(RememberedButton, PressedOnlyWithANameAndAPageWindow) {
    CExplorerConfigZeza easy;
    EXPECT_FALSE(easy.CheckRememberedButton(0)); // no name
    easy.SetRememberedButton("IDC_BUTTON_MYOWN");
    EXPECT_FALSE(easy.CheckRememberedButton(0)); // no page window
    // A marker that is not null and is only compared, never followed: the lookup has to replace it
    // with null when there is no page window.
    CWnd* window = reinterpret_cast<CWnd*>(1);
    EXPECT_EQ(easy.GetPageControl("IDC_BUTTON_MYOWN", &window), nullptr);
    EXPECT_EQ(window, nullptr);
}

} // namespace
