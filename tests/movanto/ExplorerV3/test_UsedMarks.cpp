#include "../model/ArrangementFixture.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerFileOperations.h"
#include "core/IniFileReaderNames.h"
#include "shell/SkinFileNames.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Lines of a real list over a folder, beside an arrangement shown in a view whose objects use
// some of the folder's files.
class ExplorerUsedMarks : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        for (const char* name : {"clip.avi", "song.wav", "photo.jpg", "other.avi"})
            testsupport::WriteFileText(folder.path() / name, name);
        arrangement = NewArrangement(2);
        ASSERT_NE(arrangement, nullptr);
        arrangement->pi_View = &view;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
    }
    void TearDown() override {
        list.DestroyWindow();
        owner.DestroyWindow();
        ArrangementTest::TearDown();
    }
    PlayListEntry* Use(int track, const std::string& path) {
        PlayListEntry* o = AddObject(arrangement, track, 0, 1000);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", path.c_str());
        return o;
    }
    // The file names of the marked lines.
    std::vector<std::string> Marked() {
        std::vector<std::string> out;
        for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
            if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
                line && (line->GetLineFlags() & kLineUsedInProject))
                out.push_back(line->GetEntry()->GetFileName());
        return out;
    }
    // Pure red pixels the list's window shows after a repaint.
    int RedPixels() {
        CWnd* control = list.GetView() ? list.GetView()->GetControl() : nullptr;
        if (!control)
            return -1;
        control->InvalidateRect(nullptr, FALSE);
        control->UpdateWindow();
        RECT client{};
        control->GetClientRect(&client);
        HDC dc = GetDC(control->GetSafeHwnd());
        int red = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                red += GetPixel(dc, x, y) == RGB(255, 0, 0);
        ReleaseDC(control->GetSafeHwnd(), dc);
        return red;
    }
    int view = 0;
    ProjektInfo* arrangement = nullptr;
    CWnd owner;
    CExplorerConfigZeza config;
    CWOXExplorerWoxtlcFileList list{&config};
};

TEST_F(ExplorerUsedMarks, FilesOfShownMoviesAreMarkedWhenTheListIsFilledAndFollowTheMovies) {
    Use(0, folder.file("Clip.AVI")); // compared without case
    Use(1, folder.str() + "/Borders/photo.jpg");
    PlayListEntry* song = Use(1, folder.file("song.wav"));
    list.SetViewMode(kViewDetails);
    list.SetExplorerListFolder("fs::" + folder.str() + "/");
    std::vector<std::string> marked = Marked();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{"clip.avi", "song.wav"}));

    // The song leaves the movie: its mark goes at the next refresh, the clip's stays.
    ListRemove(&song->ple_Node, &Track(arrangement, 1)->si_PlayListEntryList.count, 0);
    FreePlayListEntry(song);
    config.RefreshUsedMarks();
    EXPECT_EQ(Marked(), std::vector<std::string>{"clip.avi"});

    // A movie shown in no view marks nothing.
    arrangement->pi_View = nullptr;
    config.RefreshUsedMarks();
    EXPECT_TRUE(Marked().empty());
}

TEST_F(ExplorerUsedMarks, AMarkedLineShowsARedSquareSizedByTheView) {
    Use(0, folder.file("clip.avi"));
    Use(0, folder.file("song.wav"));
    list.SetExplorerListFolder("fs::" + folder.str() + "/");
    // Two marked lines: 4 x 4 each in the list and details views (and in a list never switched
    // to a view, which shows as the list view), 8 x 8 among the pictures.
    EXPECT_EQ(RedPixels(), 2 * 16);
    const std::map<int, int> squares = {{kViewList, 2 * 16}, {kViewDetails, 2 * 16}, {kViewPictures, 2 * 64}};
    for (const auto& [mode, red] : squares) {
        SCOPED_TRACE(mode);
        list.SetViewMode(mode);
        config.RefreshUsedMarks();
        EXPECT_EQ(RedPixels(), red);
    }
    // Without marks the lines draw no picture of their own.
    arrangement->pi_View = nullptr;
    list.SetViewMode(kViewDetails);
    config.RefreshUsedMarks();
    EXPECT_EQ(RedPixels(), 0);
}

TEST_F(ExplorerUsedMarks, LinesDrawTheirPictureFromTheSkinStripsWithTheMarkOverIt) {
    CString large, small;
    ASSERT_NE(GetExplorerImagesFile(true, &large), nullptr);
    ASSERT_NE(GetExplorerImagesFile(false, &small), nullptr);
    EXPECT_TRUE(large.Right(33) == "explorer/ImagesExplorerLarge.bmp" || large.Right(33) == "/explorer/ImagesExplorerLarge.bmp");
    ASSERT_TRUE(config.CreateImageLists(owner.GetSafeHwnd(), large.GetString(), small.GetString()));
    Use(0, folder.file("clip.avi"));
    list.SetExplorerListFolder("fs::" + folder.str() + "/");
    // Switched to pictures the list shows its last lines: the pictures are still loaded for all.
    list.SetViewMode(kViewPictures);
    config.LoadListIcons(&list, TRUE, FALSE);
    ASSERT_NE(list.GetTopItem(), list.GetItemByIndex(0));
    CWOXExplorerWoxtlcFileEntry* clip = nullptr;
    CWOXExplorerWoxtlcFileEntry* other = nullptr;
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
        if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item)) {
            if (line->GetEntry()->GetFileName() == "clip.avi")
                clip = line;
            if (line->GetEntry()->GetFileName() == "other.avi")
                other = line;
        }
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(other, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT cell{10, 20, 110, 80};
    // Among pictures the large picture stands centred in the cell; the used one's mark at its corner.
    for (CWOXExplorerWoxtlcFileEntry* line : {clip, other}) {
        RECT used{};
        EXPECT_TRUE(config.DrawListEntry(line, dc, cell, 0, &used));
        EXPECT_EQ(used.left, 36);
        EXPECT_EQ(used.top, 32);
        EXPECT_EQ(used.right - used.left, 48);
        EXPECT_EQ(used.bottom - used.top, 36);
    }
    EXPECT_EQ(GetPixel(dc, cell.left + 2, cell.top + 2), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(ExplorerUsedMarks, UsedFilesAreTheFilesTheDeleteCheckRefuses) {
    Use(0, folder.file("Clip.AVI"));
    Use(1, folder.str() + "/Borders/frame.jpg");
    const std::unordered_set<std::string> used = explorerv3::FilesUsedInOpenProjects();
    EXPECT_EQ(used, (std::unordered_set<std::string>{iniReader::LowerAscii(folder.file("Clip.AVI"))}));
    for (const std::string& path : {folder.file("clip.avi"), folder.str() + "/Borders/frame.jpg", folder.file("x.avi")})
        EXPECT_EQ(explorerv3::IsFileUsedInOpenProjects(path),
                  used.count(iniReader::LowerAscii(path)) != 0) << path;
}

} // namespace
