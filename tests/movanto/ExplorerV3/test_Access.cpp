/*
 * Exercises the explorer's access functions both without a layout window and with FakeWindow,
 * which logs what it is asked. The installed window is global state: a test that needs none sets
 * nullptr first, and a test that installs one from its own stack removes it before returning.
 * RegisterExplorerAccessFunctions enters the functions in the service tables of the document,
 * transport and file list code, and several tests call through those tables. The rest check text
 * and path helpers, and the last one compares drawn file type pictures with the skin's image
 * files.
 */
#include "ExplorerV3/ExplorerAccess.h"
#include "TestSupport.h"
#include "WOXRuviBeautyDialog.h"
#include "audio/TransportServices.h"
#include "dialogs/CleaningWizardParts.h"
#include "model/FileLists.h"
#include "project/ProjectLoaderSeam.h"
#include "views/DocCommands.h"

#include <afxcmn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A layout window that records what it is asked.
struct FakeWindow : IExplorerLayoutWindow {
    int view = 1391;
    std::vector<std::string> log;
    bool destroyed = false;
    // Without a configuration, functions that need one do nothing, even though a window is
    // present.
    CExplorerConfigZeza* GetCurrentConfig() override { return nullptr; }
    // Returns the view shown before the call. The id 42 changes and logs nothing, so it serves as
    // a plain query for the current view.
    int ActivateView(int viewId) override {
        const int previous = view;
        if (viewId != 42) {
            view = viewId;
            log.push_back("view " + std::to_string(viewId));
        }
        return previous;
    }
    bool PressPageButton(const char* name) override {
        log.push_back(std::string("press ") + name);
        return true;
    }
    HWND GetWindowHandle() override { return nullptr; }
    // Merely a value other than null; it belongs to no real window and must not reach a window
    // call.
    HWND GetCurrentMainWindowHandle() override { return reinterpret_cast<HWND>(1); }
    // Only notes the call, since the window is a local variable of the test and must not delete
    // itself.
    void Destroy() override { destroyed = true; }
};

TEST(ExplorerAccess, WithoutExplorerEveryFunctionAnswersNeutrally) {
    SetExplorerLayoutWindow(nullptr);
    EXPECT_EQ(ExplorerActivateView(1392), -1);
    EXPECT_EQ(ExplorerSelectPage(0), 0);
    EXPECT_EQ(ExplorerSelectPage(15), 0);
    EXPECT_EQ(ExplorerGetLocationText(true), "");
    EXPECT_EQ(ExplorerSetConfigFlag(1), 0);
    EXPECT_EQ(ExplorerRefreshUsedMarks(), 0);
    EXPECT_FALSE(ExplorerHitTest(10, 10));
    EXPECT_FALSE(ExplorerIsFileSystemLocation());
    EXPECT_FALSE(ExplorerSelectPageButton("IDC_BUTTON_DRIVES"));
    EXPECT_EQ(ExplorerClickCdromButton(), 0);
    // The output arguments start with old content, so the checks below show that the lists and
    // numbers are reset and not simply left alone.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(ExplorerGetSelectionText(buffer, sizeof buffer), -1);
    std::vector<std::string> paths{"stale"};
    ExplorerGetSelectedPaths(&paths);
    EXPECT_TRUE(paths.empty());
    int a = 5, b = 6;
    ExplorerGetExtraRange(&a, &b);
    EXPECT_EQ(a + b, 0);
    // Calls without a check, like this one, only have to return when there is no window.
    ExplorerOpenLocation(0, "/tmp");
    EXPECT_EQ(GetExplorerMainWindow(), nullptr);
    EXPECT_EQ(ExplorerEnableToolTips(TRUE), 0);
    EXPECT_FALSE(ExplorerRestoreGroupPaths());
    EXPECT_EQ(ExplorerGetCurrentFolder(), "");
    paths = {"stale"};
    ExplorerGetAllPaths(&paths);
    EXPECT_TRUE(paths.empty());
    paths = {"stale"};
    ExplorerGetSelectedPathsForExport(&paths);
    EXPECT_TRUE(paths.empty());
    ExplorerResetListViewModes();
    ExplorerSortListsOnce();
    EXPECT_FALSE(loaderseam::IsExplorerModeFive());
    ExplorerDestroyLayoutWindow();
    OnExplorerSubPageCommand(52611);
}

TEST(ExplorerAccess, SubPageCommandsShowTheirTabAndPage) {
    FakeWindow window;
    SetExplorerLayoutWindow(&window);
    // A sub-page command first shows the view and then presses the page's button, and the log
    // compared below fixes that order.
    OnExplorerSubPageCommand(52611);
    OnExplorerSubPageCommand(52633);
    // 52600 and 52640 lie directly outside the table's ends, 52601 and 52639, and must add nothing
    // to the log.
    const size_t before = window.log.size();
    OnExplorerSubPageCommand(52600); // outside the table
    OnExplorerSubPageCommand(52640);
    EXPECT_EQ(window.log.size(), before);
    EXPECT_EQ(window.log, (std::vector<std::string>{"view 1394", "press IDC_BUTTON_SM_ROT_SUB_PAGE", "view 1392",
                                                    "press IDC_BUTTON_WIPES"}));
    // The first 26 ids, up to 52626, belong to view 1394 and the other 13 to view 1392.
    for (int id = 52601; id <= 52639; ++id) {
        const ExplorerSubPageCommand* c = FindExplorerSubPageCommand(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->viewId, id <= 52626 ? 1394 : 1392) << id;
    }
    // One folder up is the media tab's only.
    window.view = 1393;
    EXPECT_EQ(ExplorerSelectPage(15), 0); // no configuration: nothing
    // Destroying does two things: it tells the window, and it clears the global pointer, so no
    // later call reaches a window that is gone.
    ExplorerDestroyLayoutWindow();
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(GetExplorerLayoutWindow(), nullptr);
}

TEST(ExplorerAccess, SelectionTextNeverRunsPastItsBuffer) {
    const std::vector<std::string> two{"/a/one.avi", "/b/two.avi"};
    // Each quoted path has 12 characters, and with the comma the full text has 25. The result is
    // that full length even when less was written. Size 13 holds the first path and its
    // terminator, size 12 does not, and a path is left out rather than cut.
    struct Row {
        int size;
        const char* text;
        int result;
    } rows[] = {
        {64, "\"/a/one.avi\",\"/b/two.avi\"", 25},
        {13, "\"/a/one.avi\"", 25}, // the first fits with its terminator, the second not
        {12, "", 25},
        {1, "", 25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        // Four extra characters behind the stated size keep their # only if nothing is written
        // past the end.
        std::vector<char> buffer(static_cast<size_t>(r.size) + 4, '#');
        EXPECT_EQ(ExplorerFormatSelectionText(two, buffer.data(), r.size), r.result);
        EXPECT_STREQ(buffer.data(), r.text);
        for (size_t i = static_cast<size_t>(r.size); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#');
    }
    char small[4];
    // No room even for a terminator, or no buffer, gives -1 and not a length.
    EXPECT_EQ(ExplorerFormatSelectionText(two, small, 0), -1);
    EXPECT_EQ(ExplorerFormatSelectionText(two, nullptr, 4), -1);
}

TEST(ExplorerAccess, LocationsGetTheFileSchemeWhenTheyHaveNone) {
    // A text that already names a scheme passes unchanged, even with a line break at its end. An
    // empty one becomes the bare "fs::".
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {{"/home/v/", "fs::/home/v/"}, {"db::", "db::"}, {"vb::x\n", "vb::x\n"}, {"", "fs::"}};
    for (const Row& r : rows)
        EXPECT_EQ(ExplorerWithLocationPrefix(r.in), r.out);
    EXPECT_EQ(ExplorerRecordingFolderLocation("C:\\Capture\\"), "fs::C:\\Capture");
    // The closing backslash is dropped from a folder but kept for a drive's root, because "C:"
    // alone means the current folder of that drive.
    EXPECT_EQ(ExplorerRecordingFolderLocation("C:\\"), "fs::C:\\");
    EXPECT_STREQ(ExplorerRecordingFolderButton(1), "IDC_RECORDS");
    EXPECT_STREQ(ExplorerRecordingFolderButton(15), "IDC_BUTTON_TAKES");
    EXPECT_EQ(ExplorerRecordingFolderButton(3), nullptr);
    EXPECT_EQ(ExplorerPageKindCommand(0), 33288u);
    EXPECT_EQ(ExplorerPageKindCommand(12), 33623u);
    // 12 is the last page kind with a command; the next one gives 0.
    EXPECT_EQ(ExplorerPageKindCommand(13), 0u);
}

TEST(ExplorerAccess, TheRegisteredSeamsAnswerAsWithoutExplorer) {
    SetExplorerLayoutWindow(nullptr);
    // The functions are registered while no window is set, so the tables must take them without an
    // explorer and answer neutrally through them.
    RegisterExplorerAccessFunctions();
    ASSERT_NE(FileListServices().explorerRefreshUsedMarks, nullptr);
    EXPECT_EQ(FileListServices().explorerRefreshUsedMarks(), 0);
    char path[16] = "stale";
    TransportNeighbours().getExplorerSelectedFile(path, sizeof path);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(TransportNeighbours().getExplorerViewFlag(), 0);
    EXPECT_FALSE(loaderseam::IsExplorerModeFive()) << "no explorer: no disc place";
    // The transport table is global, so it is put back for the tests that follow.
    ResetTransportNeighbours();
}

TEST(ExplorerAccess, AFolderStandsForItsFilesThatAreNotEmptyByName) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "Trip" / "Inner");
    // Written out of order on purpose: the result must list a.jpg before c.mp4.
    for (const char* name : {"c.mp4", "a.jpg", "b.txt"})
        testsupport::WriteFileText(dir.path() / "Trip" / name, "x");
    testsupport::WriteFileText(dir.path() / "Trip" / "empty.mp4", "");
    testsupport::WriteFileText(dir.path() / "Trip" / "Inner" / "deep.mp4", "x");
    const std::string trip = dir.str() + "/Trip";
    // Neither loose.wav nor gone.avi is ever created. Paths that are not folders pass through in
    // their place, without a look at the disk or at the test.
    const std::vector<std::string> given = {dir.str() + "/loose.wav", trip, dir.str() + "/gone.avi"};
    auto media = [](const std::string& file) { return file.size() > 4 && file.substr(file.size() - 4) != ".txt"; };
    // Trip is replaced by its own files: b.txt fails the test, empty.mp4 has no content, and
    // deep.mp4 is not reached because inner folders are not entered.
    EXPECT_EQ(ExplorerExpandPaths(given, media),
              (std::vector<std::string>{dir.str() + "/loose.wav", trip + "/a.jpg", trip + "/c.mp4", dir.str() + "/gone.avi"}));
    // Without a test a folder gives nothing; the files stay.
    EXPECT_EQ(ExplorerExpandPaths(given, nullptr), (std::vector<std::string>{dir.str() + "/loose.wav", dir.str() + "/gone.avi"}));
}

// The replacement function below captures nothing, so it leaves its result here.
std::string g_shownPage;

TEST(ExplorerAccess, TheDocumentsSubPageCommandsReachTheExplorerOrTheEffectPages) {
    // A copy of the services as they were, put back at the end of the test.
    const DocumentNeighbours before = GetDocumentNeighbours();
    DocumentNeighbours n = before;
    n.explorerShowSubPage = [](int32_t view, const char* page) { g_shownPage = std::to_string(view) + page; };
    // The changed table goes in before the registration, so that the explorer's entry is added to
    // the table now in force, and run is fetched only after that.
    SetDocumentNeighbourServices(&n);
    RegisterExplorerAccessFunctions();
    const auto run = GetDocumentNeighbours().runExplorerCommand;
    ASSERT_NE(run, nullptr);

    SetExplorerLayoutWindow(nullptr);
    EXPECT_TRUE(run(52633));
    EXPECT_EQ(g_shownPage, "1392IDC_BUTTON_WIPES") << "without explorer pages the effect pages show it";

    FakeWindow window;
    SetExplorerLayoutWindow(&window);
    g_shownPage.clear();
    EXPECT_TRUE(run(52611));
    // An id outside the table is also answered with true but shows nothing, so the return value
    // does not tell whether a page appeared.
    EXPECT_TRUE(run(52600));
    // With a window present the request goes to that window alone; the effect pages are not asked
    // as well.
    EXPECT_EQ(g_shownPage, "");
    EXPECT_EQ(window.log, (std::vector<std::string>{"view 1394", "press IDC_BUTTON_SM_ROT_SUB_PAGE"}));
    SetExplorerLayoutWindow(nullptr);
    SetDocumentNeighbourServices(&before);
}

// The editing menus' entries of the explorer show its views of the transitions, the titles and
// the video effects; without an explorer they answer that nothing was done.
TEST(ExplorerAccess, TheEditingMenusExplorerEntriesShowTheirViews) {
    RegisterExplorerAccessFunctions();
    const auto run = GetDocumentNeighbours().runExplorerCommand;
    ASSERT_NE(run, nullptr);
    SetExplorerLayoutWindow(nullptr);
    // Unlike the sub-page commands, these have no effect pages to fall back on and answer false.
    for (UINT id : {32828u, 32829u, 33388u, 33389u})
        EXPECT_FALSE(run(id)) << id;
    FakeWindow window;
    SetExplorerLayoutWindow(&window);
    // The last row repeats the first, so the transitions are also reached from another explorer
    // view and not just from the starting one.
    const struct {
        UINT id;
        int view;
    } cases[] = {{32828, 1392}, {32829, 1393}, {33388, 1394}, {32828, 1392}};
    for (const auto& c : cases) {
        // Clearing the log for each row lets the comparison demand exactly one request: the view,
        // with no page button pressed.
        window.log.clear();
        EXPECT_TRUE(run(c.id)) << c.id;
        EXPECT_EQ(window.log, std::vector<std::string>{"view " + std::to_string(c.view)}) << c.id;
        EXPECT_EQ(window.view, c.view) << c.id;
    }
    SetExplorerLayoutWindow(nullptr);
}

} // namespace

// The cleaning wizard's list asks the explorer for a file's picture, and its small strip holds the
// explorer's pictures in the large strip's order: what the list draws for a few kinds is the
// sheet PIL reads at that index in both strips of the skin.
TEST(ExplorerAccess, TheCleaningWizardsListShowsTheExplorersFileTypePictures) {
    RegisterExplorerAccessFunctions();
    // The index follows from the ending alone, in either case: .JPG and .OVQ are found as well.
    // The unknown ending .zzq gets the general picture 26.
    const struct {
        const char* path;
        int index;
    } cases[] = {{"/p/clip.avi", 30}, {"/p/song.mp3", 29},  {"/p/photo.JPG", 31}, {"/p/Film.OVQ", 34},
                 {"/p/disc.DIP", 47}, {"/p/style.cfx", 45}, {"/p/notes.zzq", 26}};
    for (const auto& c : cases)
        EXPECT_EQ(GetFileTypeIconIndex(c.path, 0, 0, 0, 0), c.index) << c.path;

    // The caller owns the list and deletes it at the end. Its 50 pictures cover the highest index
    // used here, 47.
    CImageList* images = CreateFileTypeImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 50);
    const std::string skin = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "explorer/";
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, because a new memory context holds only a single
    // monochrome pixel and would match no colour.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    for (const auto& c : cases) {
        std::string out;
        // A separate reader fetches the expected colours. Pictures are 16 pixels wide in the small
        // strip and 48 in the large one, so index 30 is read at x = 485 and x = 1464.
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"from PIL import Image; "
                                          "s=Image.open('" +
                                              skin +
                                              "ImagesExplorer.bmp').convert('RGB'); "
                                              "l=Image.open('" +
                                              skin +
                                              "ImagesExplorerLarge.bmp').convert('RGB'); "
                                              "print(*s.getpixel((" +
                                              std::to_string(c.index * 16 + 5) +
                                              ", 3)), "
                                              "*l.getpixel((" +
                                              std::to_string(c.index * 48 + 24) + ", 18)))\"",
                                          &out),
                  0);
        int r = 0, g = 0, b = 0, lr = 0, lg = 0, lb = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d %d", &r, &g, &b, &lr, &lg, &lb), 6) << out;
        EXPECT_EQ(RGB(r, g, b), RGB(lr, lg, lb)) << c.path << ": the large strip's picture of the same index";
        RECT all{0, 0, 16, 16};
        // The ground is a colour not expected in the pictures, so a pixel that still has it was
        // left undrawn. It is filled anew for each picture, or the one before would show through.
        HBRUSH ground = ::CreateSolidBrush(RGB(1, 2, 3));
        ::FillRect(dc, &all, ground);
        ::DeleteObject(ground);
        const int index = GetFileTypeIconIndex(c.path, 0, 0, 0, 0);
        ASSERT_TRUE(images->Draw(CDC::FromHandle(dc), index, CPoint(0, 0), ILD_TRANSPARENT));
        EXPECT_EQ(::GetPixel(dc, 5, 3), RGB(r, g, b)) << c.path;
        EXPECT_EQ(::GetPixel(dc, 0, 8), RGB(1, 2, 3)) << "the strip's key is transparent";
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    delete images;
    // The hook is global, so it is taken out again and later tests do not depend on this one.
    SetFileTypeIconIndexHook(nullptr);
}
