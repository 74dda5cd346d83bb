/*
 * Runs the explorer's file list in real windows over temporary directories, and checks filling,
 * tree branches, templates, clicks, drags, removed volumes and the painted pixels. The fixture
 * tests call the list or its configuration directly and read the outcome from the lines and from
 * what a recording configuration collected. The paint tests build their own taller window, force a
 * synchronous paint and compare whole pixel buffers, either between two paints or with a stored
 * picture. Mount tables, the time zone, the description switch and the glyph drawing mode are
 * shared by the process, so each test that changes one puts it back.
 */
#include "ExplorerTestTree.h"
#include "TestSupport.h"

#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerDrives.h"

#include <dbt.h>
#include <sys/stat.h>
#include <fcntl.h>

#include "win32/png.h"

#include "WOXBeautyDialogDesignerCache.h"
#include "WOXLibraryFunctions.h"
#include "WOXTLCView.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records what the list reports, so a test can check both that a callback came and how often.
struct Watching : CWOXExplorerConfig {
    int dragStarts = 0;
    std::vector<std::string> activated;
    std::vector<std::string> refreshed;
    void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int) override {
        // A missing line or entry is recorded as an empty name, so an unexpected call still shows
        // up in the comparison.
        activated.push_back(line && line->GetEntry() ? line->GetEntry()->GetFileName() : "");
    }
    BOOL OnFileListDragStart(CWOXExplorerWoxtlcFileEntry*) override {
        ++dragStarts;
        return TRUE;
    }
    void OnFileListRefreshed(CWOXExplorerWoxtlcFileList*, const std::string& location, int) override {
        refreshed.push_back(location);
    }
};

class FileListTest : public ::testing::Test {
protected:
    // The names mix upper and lower case so that the sort order shows. The owner window has to
    // exist before the list, which is created as its child.
    void SetUp() override {
        fs::create_directories(dir.path() / "Clips" / "inner");
        fs::create_directories(dir.path() / "alpha");
        std::ofstream(dir.path() / "b.AVI") << "12345";
        std::ofstream(dir.path() / "A.avi") << "1";
        std::ofstream(dir.path() / "Clips" / "x.mts") << "";
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetViewMode(2);
    }
    // The child window goes first, while its parent still exists.
    void TearDown() override {
        list.DestroyWindow();
        owner.DestroyWindow();
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        // Walks the lines from the top one in display order, so the result checks the sorting as
        // well as the content.
        for (CWOX_WOXTLCViewItem* item = list.GetTopItem(); item; item = list.GetNextItem(item)) {
            std::string text;
            item->GetText(&text);
            lines.push_back(text);
        }
        return lines;
    }
    std::string Folder() const { return "fs::" + dir.str() + "/"; }

    testsupport::ScopedTempDir dir;
    // Declared before the list, which holds its address: members are destroyed in reverse order,
    // so the configuration outlives the list.
    Watching config;
    CWnd owner;
    CWOXExplorerWoxtlcFileList list{&config};
};

TEST_F(FileListTest, FillsFoldersFirstWithTheDefaultColumns) {
    ASSERT_NE(list.GetView(), nullptr);
    EXPECT_EQ(list.GetView()->GetColumnIds(), "0,4,2,5,6");
    list.SetExplorerListFolder(Folder());
    // Folders come before files and case is ignored within each group. By byte value "Clips" would
    // precede "alpha", since 'C' is 67 and 'a' is 97. The details view drops the extensions.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"alpha", "Clips", "A", "b"}));
    EXPECT_EQ(list.GetCurrentLocation(), Folder());
    EXPECT_EQ(config.refreshed, (std::vector<std::string>{Folder()}));
    CWOX_WOXTLCViewItem* b = list.FindItemByPath(dir.str() + "/b.AVI");
    ASSERT_NE(b, nullptr);
    char size[16];
    ASSERT_TRUE(b->GetColumnText(5, size, sizeof size));
    EXPECT_STREQ(size, "5");
    EXPECT_EQ(b->GetColumnFormat(5), static_cast<UINT>(DT_RIGHT | DT_VCENTER | DT_SINGLELINE));
    // The lookup by path is exact in case, so the upper-case name finds nothing although "b.AVI"
    // is listed.
    EXPECT_EQ(list.FindItemByPath(dir.str() + "/B.AVI"), nullptr);

    // In the list view a file shows with its extension.
    EXPECT_FALSE(list.SetViewMode(1));
    // The mode did change although the call answered FALSE, so the answer of SetViewMode must not
    // be read as success or failure.
    EXPECT_EQ(list.GetViewMode(), 1);
    std::string text;
    b->GetText(&text);
    EXPECT_EQ(text, "b.AVI");
    EXPECT_TRUE(list.SetViewMode(2));
    EXPECT_FALSE(list.SetViewMode(2));
}

TEST_F(FileListTest, ATreeStaysATreeAndOpensOnlyAlongTheLocation) {
    EXPECT_TRUE(list.SetViewMode(4));
    // Once the list is a tree, a request for another mode is refused and mode 4 stays.
    EXPECT_FALSE(list.SetViewMode(2));
    EXPECT_EQ(list.GetViewMode(), 4);

    // The test's folder is a drive of its own.
    explorertest::ScopedMountTable table(explorertest::MountLine(60, "/", "ext4", "/dev/vda") +
                                         explorertest::MountLine(61, dir.str(), "vfat", "/dev/sdb1"));
    // The location lies two levels below the drive line, so the tree has to open the drive and
    // then "Clips" to reach it.
    list.SetExplorerListFolder(Folder() + "Clips/inner/");
    CWOX_WOXTLCViewItem* root = list.GetTopItem();
    ASSERT_NE(root, nullptr);
    std::string text;
    root->GetText(&text);
    EXPECT_EQ(text, "Root");
    std::vector<std::string> drives;
    CWOX_WOXTLCViewItem* drive = nullptr;
    for (CWOX_WOXTLCViewItem* d = list.GetFirstChildItem(root); d; d = list.GetNextSiblingItem(d)) {
        // The drive is found by its path and not by its position, and the list of paths then
        // checks the order too.
        drives.push_back(CWOXExplorerWoxtlcFileList::GetItemEntry(d)->GetPath());
        if (drives.back() == dir.str())
            drive = d;
    }
    EXPECT_EQ(drives, (std::vector<std::string>{"/", dir.str()}));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(list.GetFirstChildItem(list.GetFirstChildItem(root)), nullptr); // "/" was not opened
    std::vector<std::string> level;
    for (CWOX_WOXTLCViewItem* c = list.GetFirstChildItem(drive); c; c = list.GetNextSiblingItem(c))
        level.push_back(CWOXExplorerWoxtlcFileList::GetItemEntry(c)->GetFileName());
    EXPECT_EQ(level, (std::vector<std::string>{"alpha", "Clips"})); // no files in the tree
    // The line of the requested location ends up selected, which is how the test finds it without
    // walking down the tree.
    CWOX_WOXTLCViewItem* target = list.GetFirstSelectedItem();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(CWOXExplorerWoxtlcFileList::GetItemEntry(target)->GetPath(), dir.str() + "/Clips/inner");
    EXPECT_EQ(list.GetFirstChildItem(target), nullptr); // an empty folder

    // A second place of the same scheme keeps the tree and opens it further.
    list.SetExplorerListFolder(Folder() + "alpha/");
    EXPECT_EQ(list.GetTopItem(), root);
    EXPECT_EQ(CWOXExplorerWoxtlcFileList::GetItemEntry(list.GetFirstSelectedItem())->GetFileName(), "alpha");
}

TEST_F(FileListTest, AWatchedChangeBringsTheOpenBranchesOfTheTreeUpToDate) {
    ASSERT_TRUE(list.SetViewMode(4));
    explorertest::ScopedMountTable table(explorertest::MountLine(60, "/", "ext4", "/dev/vda") +
                                         explorertest::MountLine(61, dir.str(), "vfat", "/dev/sdb1"));
    list.SetExplorerListFolder(Folder() + "Clips/");
    // Looks the line up by path on every call, so no item pointer is kept across a refresh. An
    // empty result means either that the line has no children or that there is no such line, which
    // is why the expected names are asserted before anything changes.
    auto names = [&](const std::string& path) {
        std::vector<std::string> found;
        CWOX_WOXTLCViewItem* line = list.FindItemByPath(path);
        for (CWOX_WOXTLCViewItem* c = line ? list.GetFirstChildItem(line) : nullptr; c; c = list.GetNextSiblingItem(c))
            found.push_back(CWOXExplorerWoxtlcFileList::GetItemEntry(c)->GetFileName());
        return found;
    };
    ASSERT_EQ(names(dir.str()), (std::vector<std::string>{"alpha", "Clips"}));
    ASSERT_EQ(names(dir.str() + "/Clips"), (std::vector<std::string>{"inner"}));
    // The changes touch two open levels, the drive and "Clips", plus one closed line and one file.
    // Only the first two may alter the tree.
    fs::create_directories(dir.path() / "beta");
    fs::remove_all(dir.path() / "alpha");
    fs::create_directories(dir.path() / "Clips" / "more");
    fs::create_directories(dir.path() / "Clips" / "inner" / "closed"); // below a closed line
    std::ofstream(dir.path() / "Clips" / "c.avi") << "";              // no file enters the tree
    // Drops the report of the first filling, so the count below belongs to the refresh alone.
    config.refreshed.clear();
    // The location names only "Clips", yet the level above it is expected to lose "alpha" and gain
    // "beta" as well. Both levels together give one report.
    EXPECT_TRUE(config.RefreshFileList(&list, Folder() + "Clips/"));
    EXPECT_EQ(names(dir.str()), (std::vector<std::string>{"beta", "Clips"}));
    EXPECT_EQ(names(dir.str() + "/Clips"), (std::vector<std::string>{"inner", "more"}));
    // Holds although "closed" now exists on disk: a refresh does not fill a line that was never
    // opened.
    EXPECT_TRUE(names(dir.str() + "/Clips/inner").empty());
    EXPECT_EQ(config.refreshed.size(), 1u);
    // Nothing new: no change is told.
    EXPECT_FALSE(list.RefreshItem(list.FindItemByPath(dir.str()), Folder()));
    // A scheme's root is not read again.
    EXPECT_FALSE(list.RefreshItem(nullptr, "fs::"));
    EXPECT_FALSE(list.RefreshItem(nullptr, "fs::\\"));
}

TEST_F(FileListTest, ASkinTemplateDressesTheViewOnlyWhileDescriptionsAreOn) {
    CWOXControlTemplateCacheEntry* templates =
        GetControlTemplateCacheEntry(EXPLORER_SKIN_DIR "/../", "woxgui_templates.ini");
    ASSERT_NE(templates, nullptr);
    CWOX_WOXTLCView* view = list.GetView();
    const COLORREF before = view->GetColour(TLCV_COL_BKG);
    // If the view already had the template's colour, the comparisons below would prove nothing.
    ASSERT_NE(before, RGB(30, 34, 44));
    // exchange returns the earlier state, which is put back at the end because the switch is
    // global.
    const bool wasOn = DescriptionSwitch.exchange(false);
    // TRUE comes back with the switch off, and below also for null templates and an unknown
    // section. The answer does not tell whether anything was applied; only the colour does.
    EXPECT_TRUE(list.ApplyTemplate(templates, "treeListDefault"));
    EXPECT_EQ(view->GetColour(TLCV_COL_BKG), before);
    DescriptionSwitch = true;
    EXPECT_TRUE(list.ApplyTemplate(nullptr, "treeListDefault"));
    EXPECT_TRUE(list.ApplyTemplate(templates, "noSuchSection"));
    EXPECT_EQ(view->GetColour(TLCV_COL_BKG), before);
    EXPECT_TRUE(list.ApplyTemplate(templates, "treeListDefault"));
    EXPECT_EQ(view->GetColour(TLCV_COL_BKG), RGB(30, 34, 44));
    DescriptionSwitch = wasOn;
    // Takes the same folder and file name as the call that fetched the entry, since these two
    // identify it.
    RemoveControlTemplateCacheEntry(EXPLORER_SKIN_DIR "/../", "woxgui_templates.ini");
}

TEST_F(FileListTest, DoubleClicksOpenFoldersAndTellOfFiles) {
    list.SetExplorerListFolder(Folder());
    CWOX_WOXTLCViewItem* file = list.FindItemByPath(dir.str() + "/A.avi");
    ASSERT_NE(file, nullptr);
    // A file is only reported to the configuration; the location stays. The folder below takes the
    // other path and becomes the new location, which also enters it in the history used at the
    // end.
    list.HandleDoubleClick(file, POINT{5, 5});
    EXPECT_EQ(config.activated, (std::vector<std::string>{"A.avi"}));
    EXPECT_EQ(list.GetCurrentLocation(), Folder());

    CWOX_WOXTLCViewItem* clips = list.FindItemByPath(dir.str() + "/Clips");
    ASSERT_NE(clips, nullptr);
    list.HandleDoubleClick(clips, POINT{5, 5});
    EXPECT_EQ(list.GetCurrentLocation(), Folder() + "Clips/");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"inner", "x"}));

    // Back and forward walk the list's history.
    ASSERT_TRUE(list.GetPathHistory()->Go(FALSE));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"alpha", "Clips", "A", "b"}));
    ASSERT_TRUE(list.GetPathHistory()->Go(TRUE));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"inner", "x"}));
}

TEST_F(FileListTest, ADragStartsAfterMoreThanFivePixels) {
    list.SetExplorerListFolder(Folder());
    CWOX_WOXTLCViewItem* file = list.FindItemByPath(dir.str() + "/A.avi");
    ASSERT_NE(file, nullptr);
    // The control reports presses at screen points, as the moves are tracked.
    POINT screen{20, 20};
    list.ClientToScreen(&screen);
    const POINT down = screen;
    list.HandleLButtonDown(down, file);
    // Five pixels on both axes are about seven along the diagonal, yet no drag starts: each axis
    // is measured by itself and has to exceed five.
    list.TrackMouseMove(POINT{screen.x + 5, screen.y - 5});
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(config.dragStarts, 0);
    // Six pixels down with no sideways move is enough, counted from the point of the press and not
    // from the previous move.
    list.TrackMouseMove(POINT{screen.x, screen.y + 6});
    EXPECT_TRUE(list.IsDragging());
    EXPECT_EQ(config.dragStarts, 1);
    // A drag under way is not announced again, however far the pointer goes.
    list.TrackMouseMove(POINT{screen.x + 30, screen.y + 30});
    EXPECT_EQ(config.dragStarts, 1);
    list.HandleLButtonUp(down, file);
    EXPECT_FALSE(list.IsDragging());
    list.TrackMouseMove(POINT{screen.x + 60, screen.y});
    EXPECT_EQ(config.dragStarts, 1); // no button held
}

} // namespace

TEST_F(FileListTest, ARemovedVolumeTakesTheTreeBelowItsDriveLineAlong) {
    ASSERT_TRUE(list.SetViewMode(4));
    explorertest::ScopedMountTable table(explorertest::MountLine(60, "/", "ext4", "/dev/vda") +
                                         explorertest::MountLine(61, dir.str(), "vfat", "/dev/sdb1"));
    list.SetExplorerListFolder(Folder() + "Clips/inner/");
    CWOX_WOXTLCViewItem* root = list.GetTopItem();
    ASSERT_NE(root, nullptr);
    CWOX_WOXTLCViewItem* system = list.GetFirstChildItem(root);
    // The drives come in the order of the mount table, so the line after "/" is the test's own
    // folder.
    CWOX_WOXTLCViewItem* drive = system ? list.GetNextSiblingItem(system) : nullptr;
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(list.GetFirstChildItem(drive), nullptr);

    const int unit = win32::DriveUnitOfRoot(dir.str());
    // A negative unit would make the shift below undefined, so the test stops here.
    ASSERT_GE(unit, 0);
    // The mask has one bit per drive unit: unit 3 would give 8.
    DEV_BROADCAST_VOLUME volume{sizeof volume, DBT_DEVTYP_VOLUME, 0, 1u << unit, 0};
    // Only the header is filled in. The type says port, so the record must be turned down before
    // any volume field is read.
    DEV_BROADCAST_HDR port{sizeof port, DBT_DEVTYP_PORT, 0};
    // Device messages carry the record's address as an integer. The records are locals of the test
    // and so stay valid throughout each call.
    const auto record = [](const void* r) { return reinterpret_cast<DWORD_PTR>(r); };
    // Arrivals, other records and no record leave the tree as it was.
    EXPECT_FALSE(config.OnDeviceChange(DBT_DEVICEARRIVAL, record(&volume)));
    EXPECT_FALSE(config.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, record(&port)));
    EXPECT_FALSE(config.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, 0));
    ASSERT_NE(list.GetFirstChildItem(drive), nullptr);

    EXPECT_TRUE(config.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, record(&volume)));
    EXPECT_EQ(list.GetTopItem(), root);
    // Comparing pointers proves that the lines were kept and not replaced by equal ones.
    EXPECT_EQ(list.GetNextSiblingItem(system), drive); // the drive line itself stays
    EXPECT_EQ(list.GetFirstChildItem(drive), nullptr);

    // Back again, the drive line is read anew when the tree opens along it.
    list.SetExplorerListFolder(Folder() + "alpha/");
    ASSERT_NE(list.GetFirstSelectedItem(), nullptr);
    EXPECT_EQ(CWOXExplorerWoxtlcFileList::GetItemEntry(list.GetFirstSelectedItem())->GetFileName(), "alpha");
}

TEST(DriveLocations, PlacesOnAndOfADrive) {
    // `on` asks whether the location lies anywhere on the drive, `drive` whether it is the drive's
    // own place. "fs::/media/cd/VIDEO_TS/" is on the drive but is not its place, while a title
    // below "vb::\n/media/cd/" counts as both. The root may come with or without its trailing
    // slash.
    struct Case {
        const char* location;
        const char* root;
        bool on;
        bool drive;
    } cases[] = {
        {"fs::/media/cd/", "/media/cd", true, true},
        {"fs::/media/cd/VIDEO_TS/", "/media/cd/", true, false},
        {"vb::\n/media/cd/", "/media/cd", true, true},
        {"vb::\n/media/cd/\nTitle 1\n", "/media/cd", true, true},
        {"fs::/media/cdrom/", "/media/cd", false, false}, // a longer name is no place below
        {"/media/cd/a", "/media/cd", true, false},
        {"db::\nPhotos\n", "/media/cd", false, false},
        {"fs::/home/", "/", true, false},
        {"fs::\\", "/media/cd", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(explorer::IsLocationOnDrive(c.location, c.root), c.on) << c.location;
        EXPECT_EQ(explorer::IsDriveLocation(c.location, c.root), c.drive) << c.location;
    }
}

namespace {

// Every file line shows the small strip's video picture beside its column texts.
struct PictureConfig : CWOXExplorerConfig {
    CWOXExplorerImageListManager images;
    // Counts the entry cells drawn; the paint test resets it before each paint to see that every
    // line took part.
    int drawn = 0;
    BOOL DrawListEntry(CWOXExplorerWoxtlcFileEntry*, HDC dc, const RECT& cell, UINT, RECT* used) override {
        // Centres the 16 pixel picture in the cell: a cell from 40 to 60 gives 40 + (20 - 16) / 2
        // = 42.
        const int y = cell.top + ((cell.bottom - cell.top) - 16) / 2;
        images.Draw(0, dc, "video", cell.left, y);
        // The caller may pass null when it does not need the box the picture took up.
        if (used)
            *used = RECT{cell.left, y, cell.left + 16, y + 16};
        ++drawn;
        return TRUE;
    }
};

// The pixels a window shows, read through its DC into a 32-bit DIB.
std::vector<uint32_t> WindowPixels(HWND hwnd, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the pixel at x, y is element y * w + x of
    // the result.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    HDC dc = GetDC(hwnd);
    BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    // The pixel memory belongs to the bitmap, so it is copied out before DeleteObject frees it.
    std::vector<uint32_t> out(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return out;
}

} // namespace

// Sixty lines in the details view with their pictures, painted with text written by the runs of
// each glyph's bitmap and again pixel by pixel over the whole bitmap: the same pixels.
TEST(FileListPaint, SixtyLinesWithPicturesPaintTheSameWhicheverWayGlyphsAreWritten) {
    testsupport::ScopedTempDir dir;
    // Counting from 100 gives every name three digits, so the lines sort in the order of i. The
    // sizes run from 0 to 59 bytes.
    for (int i = 0; i < 60; ++i)
        std::ofstream(dir.path() / ("clip" + std::to_string(100 + i) + ".avi")) << std::string(static_cast<size_t>(i), 'x');
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 1200, nullptr, nullptr));
    PictureConfig config;
    ASSERT_TRUE(config.images.AddListFromFile(owner.GetSafeHwnd(), std::string(EXPLORER_SKIN_DIR) + "/ImagesExplorer.bmp",
                                              16, 16, RGB(255, 0, 255)));
    // DrawListEntry asks list 0 for the key "video", so the key has to be set here before the
    // first paint.
    config.images.SetKeyIndex(0, "video", 2);
    {
        // The inner block ends the list's life before the owner window is destroyed.
        CWOXExplorerWoxtlcFileList list(&config);
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 1150}, &owner, 101));
        list.SetViewMode(kViewDetails);
        list.SetExplorerListFolder("fs::" + dir.str() + "/");
        CWnd* control = list.GetView() ? list.GetView()->GetControl() : nullptr;
        ASSERT_NE(control, nullptr);
        RECT client{};
        control->GetClientRect(&client);
        // A client rectangle starts at 0, 0, so right and bottom are the width and height.
        const int w = client.right, h = client.bottom;
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        auto paint = [&](bool pixelByPixel) {
            // Keeps the earlier mode, which is restored straight after the paint. That is early
            // enough because UpdateWindow paints before it returns.
            const bool before = win32::SetGlyphPixelDrawing(pixelByPixel);
            config.drawn = 0;
            control->InvalidateRect(nullptr, FALSE);
            control->UpdateWindow();
            win32::SetGlyphPixelDrawing(before);
            return WindowPixels(control->GetSafeHwnd(), w, h);
        };
        // Two paints that drew no text would be equal too, so the counter and the count of black
        // pixels further down are needed beside the comparison.
        const std::vector<uint32_t> byRuns = paint(false);
        EXPECT_EQ(config.drawn, 60);
        const std::vector<uint32_t> byPixels = paint(true);
        EXPECT_EQ(config.drawn, 60);
        ASSERT_EQ(byRuns.size(), byPixels.size());
        // Starting at the size, one past the last index, lets std::min take the first difference
        // it meets.
        size_t differing = 0, first = byRuns.size();
        for (size_t i = 0; i < byRuns.size(); ++i)
            if (byRuns[i] != byPixels[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << "first at x " << first % static_cast<size_t>(w) << ", y "
                                 << first / static_cast<size_t>(w);
        // Text was painted: black text of sixty lines, far beyond the frame's dark edge.
        EXPECT_GT(std::count(byRuns.begin(), byRuns.end(), 0u), 20000);
        list.DestroyWindow();
    }
    owner.DestroyWindow();
}

namespace {

// The pixels of a details list of `folder` after a paint; `change` runs between a first paint
// and the one read, given the list.
std::vector<uint32_t> PaintedDetails(CWnd& owner, PictureConfig& config, const std::string& folder,
                                     const std::function<void(CWOXExplorerWoxtlcFileList&)>& change) {
    // The list is local to the call, so no text kept by an earlier list can reach this one. That
    // makes a call without `change` the reference for how the folder should look now.
    CWOXExplorerWoxtlcFileList list(&config);
    EXPECT_TRUE(list.Create(RECT{0, 0, 600, 1150}, &owner, 101));
    list.SetViewMode(kViewDetails);
    list.SetExplorerListFolder(folder);
    CWnd* control = list.GetView() ? list.GetView()->GetControl() : nullptr;
    // An empty result stands for a list without a control.
    if (!control)
        return {};
    RECT client{};
    control->GetClientRect(&client);
    auto paint = [&] {
        control->InvalidateRect(nullptr, FALSE);
        control->UpdateWindow();
        return WindowPixels(control->GetSafeHwnd(), client.right, client.bottom);
    };
    // This paint lets the lines form the texts they keep. Without it `change` would act before
    // anything was kept, and a stale text could not show up.
    paint();
    // Passing nullptr gives an empty std::function, which must not be called.
    if (change)
        change(list);
    std::vector<uint32_t> pixels = paint();
    list.DestroyWindow();
    return pixels;
}

// The scoped TZ of the C library, put back with its zone at the end.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // The value is copied since the next setenv may invalidate the pointer.
        if (const char* was = std::getenv("TZ"))
            m_was = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (m_was)
            setenv("TZ", m_was->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library takes up the restored variable here; without the call it could go on using
        // the old zone.
        tzset();
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    // Empty means TZ was not set at all, which the destructor has to tell apart from a set but
    // empty value.
    std::optional<std::string> m_was;
};

} // namespace

// A line keeps its size and date texts between paints: a file written again, or another local
// zone, must show as a list made afresh shows it, never as it was.
TEST(FileListPaint, ALineShowsItsFileAsItIsNowAfterAWriteOrAZoneChange) {
    testsupport::ScopedTempDir dir;
    for (int i = 0; i < 60; ++i)
        std::ofstream(dir.path() / ("clip" + std::to_string(100 + i) + ".avi")) << std::string(static_cast<size_t>(i), 'x');
    const std::string folder = "fs::" + dir.str() + "/";
    const fs::path changed = dir.path() / "clip105.avi";
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 1200, nullptr, nullptr));
    PictureConfig config;
    ASSERT_TRUE(config.images.AddListFromFile(owner.GetSafeHwnd(), std::string(EXPLORER_SKIN_DIR) + "/ImagesExplorer.bmp",
                                              16, 16, RGB(255, 0, 255)));
    config.images.SetKeyIndex(0, "video", 2);
    const std::vector<uint32_t> before = PaintedDetails(owner, config, folder, nullptr);
    ASSERT_FALSE(before.empty());

    // The file grows and gets another time; its line takes the file's facts anew.
    const std::vector<uint32_t> written = PaintedDetails(owner, config, folder, [&](CWOXExplorerWoxtlcFileList& list) {
        // Appending takes the file from 5 to 123461 bytes. The temporary stream closes at the end
        // of the statement, before the time is set; a later write would replace that time.
        std::ofstream(changed, std::ios::app) << std::string(123456, 'y');
        // Going back 400 days changes the date and not just the time of day.
        fs::last_write_time(changed, fs::last_write_time(changed) - std::chrono::hours(24 * 400));
        WIN32_FIND_DATAA data{};
        HANDLE find = FindFirstFileA(changed.string().c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        // The facts were copied into `data` by the find call, so the handle can be closed before
        // they are used.
        FindClose(find);
        bool found = false;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(list.GetItemByIndex(i));
            if (entry && entry->GetFileName() == "clip105.avi") {
                // Hands the new facts to the live line without reading the folder again, so the
                // next paint has to notice them by itself.
                entry->SetFindData(data);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    });
    // Shows that the change is visible at all; otherwise the equality below would also hold for a
    // list that ignored it.
    EXPECT_NE(written, before);
    EXPECT_EQ(written, PaintedDetails(owner, config, folder, nullptr));

    // Another zone (the program calls tzset, as POSIX has it): every date moves by hours.
    {
        // Declared outside the lambda so that the zone lasts beyond the call and still holds for
        // the fresh list it is compared with.
        std::unique_ptr<ScopedZone> zone;
        const std::vector<uint32_t> shifted = PaintedDetails(
            owner, config, folder, [&](CWOXExplorerWoxtlcFileList&) { zone = std::make_unique<ScopedZone>("XYZ-13"); });
        // The sign in a POSIX zone is reversed: "XYZ-13" is 13 hours ahead of UTC.
        EXPECT_NE(shifted, written);
        EXPECT_EQ(shifted, PaintedDetails(owner, config, folder, nullptr));
    }
    owner.DestroyWindow();
}

// Sixty lines of fixed sizes and times in the details view, painted as the picture kept beside
// this test (made by an earlier paint of the same list): every pixel the same. Set
// MOVANTO_WRITE_LIST_PICTURE to a file name to write the picture this paint makes instead.
TEST(FileListPaint, SixtyLinesPaintAsTheKeptPicture) {
    testsupport::ScopedTempDir dir;
    for (int i = 0; i < 60; ++i) {
        const fs::path file = dir.path() / ("clip" + std::to_string(100 + i) + ".avi");
        // The sizes grow by 37 bytes a line, up to 59 * 37 = 2183, so texts with and without a
        // thousands separator both appear.
        std::ofstream(file) << std::string(static_cast<size_t>(i * 37), 'x');
        // 5 March 2024, 10:20 UTC, one minute and seven seconds later a line.
        const timespec when{static_cast<time_t>(1709634000 + i * 67), 0};
        // The first element is the access time, the second the time of the last write. They are
        // set after the stream has closed, since writing would change them again. The last line
        // gets 59 * 67 = 3953 seconds more, which is 11:25:53.
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    // The dates are shown in local time, so the zone is fixed before the paint; otherwise the
    // picture would match only on machines in one zone.
    ScopedZone zone("UTC0");
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 1200, nullptr, nullptr));
    PictureConfig config;
    ASSERT_TRUE(config.images.AddListFromFile(owner.GetSafeHwnd(),
                                              std::string(EXPLORER_SKIN_DIR) + "/ImagesExplorer.bmp", 16, 16,
                                              RGB(255, 0, 255)));
    config.images.SetKeyIndex(0, "video", 2);
    std::vector<uint32_t> painted = PaintedDetails(owner, config, "fs::" + dir.str() + "/", nullptr);
    owner.DestroyWindow();
    constexpr int w = 600, h = 1150;
    // Checked before any indexing below, which relies on exactly w * h pixels.
    ASSERT_EQ(painted.size(), static_cast<size_t>(w * h));
    if (const char* out = std::getenv("MOVANTO_WRITE_LIST_PICTURE")) {
        // The last argument is the length of a row in bytes, 600 pixels of four bytes each.
        win32::Surface surface(w, h, painted.data(), w * 4);
        ASSERT_TRUE(win32::SaveSurfacePng(surface, out));
        // Ends the test here as skipped, so a run that only wrote the picture is not counted as a
        // passed comparison.
        GTEST_SKIP() << "written to " << out;
    }
    win32::SurfacePtr kept = win32::LoadPng(std::string(EXPLORER_TEST_DATA_DIR) + "/details_sixty_lines.png");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->width(), w);
    ASSERT_EQ(kept->height(), h);
    // Only the low 24 bits of each pixel are compared below, so a different top byte alone is no
    // difference.
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((kept->row(y)[x] ^ painted[static_cast<size_t>(y * w + x)]) & 0xFFFFFFu) {
                // The count is still zero at the first difference only, so just that position is
                // kept for the message.
                if (!differing++)
                    firstX = x, firstY = y;
            }
    EXPECT_EQ(differing, 0u) << "first at x " << firstX << ", y " << firstY;
}
