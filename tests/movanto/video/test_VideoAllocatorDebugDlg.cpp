// The allocator debug window: the listing of pool and bitmap-cache frames with their texts, the
// references the listing holds, and the monitor that shows a selected frame and its alpha.
#include "video/VideoAllocatorDebugDlg.h"

#include "frames/MediaSubtypes.h"
#include "frames/PhotoCache.h"
#include "frames/bm_lpbi.h"
#include "video/PhotoObjectServices.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"

#include "../model/ArrangementFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

// The text after the address: "RGB 720(704)x576(1244160)" and the like.
std::string AfterAddress(const std::string& text) {
    size_t close = text.find(") ");
    return close == std::string::npos ? text : text.substr(close + 2);
}

IWOXVideoFrame* PoolFrame(IWOXVideoAllocator* pool, LONG width, LONG bufferWidth, DWORD flags) {
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, 576}, -1.0, bufferWidth);
    IWOXVideoFrame* frame = nullptr;
    EXPECT_EQ(pool->AllocVideoFrame(&frame, &request, flags, __FILE__, __LINE__), S_OK);
    return frame;
}

TEST(FrameListText, NamesFormatSizeAndHiddenAlpha) {

    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(CreateVideoAllocator(&pool, "TextPool"), S_OK);
    IWOXVideoFrame* narrow = PoolFrame(pool, 704, 720, 0);
    IWOXVideoFrame* alpha = PoolFrame(pool, 720, 0, AVF_ALPHA_OPAQUE);
    ASSERT_EQ(SetVideoFrameAlphaHidden(alpha, true), S_OK);
    IWOXVideoFrame* grey = NewVideoFrame(AllocDIB(16, 8, 8, 52), nullptr, -1.0, 0, true, 52);
    IWOXVideoFrame* yuy2 = NewVideoFrame(AllocDIB(16, 8, 16, 52), nullptr, -1.0, 0, true, 52);
    yuy2->GetBitmapInfo()->biCompression = 0x32595559; // 'YUY2'
    IWOXVideoFrame* rle = NewVideoFrame(AllocDIB(16, 8, 8, 52), nullptr, -1.0, 0, true, 52);
    rle->GetBitmapInfo()->biCompression = 1;
    struct Case {
        IWOXVideoFrame* frame;
        std::string tail;
    } cases[] = {
        {narrow, "RGB  720(704)x576(" + std::to_string(narrow->GetSize()) + ")"},
        {alpha, "RGBA(alpha hidden) 720x576(" + std::to_string(alpha->GetSize()) + ")"},
        {grey, "RGB8 16x8(" + std::to_string(grey->GetSize()) + ")"},
        {yuy2, "YUY2 16x8(" + std::to_string(yuy2->GetSize()) + ")"},
        {rle, "RLE8 16x8(" + std::to_string(rle->GetSize()) + ")"},
        {nullptr, "EROR (0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterAddress(FrameListText("pvf", c.frame)), c.tail);
    EXPECT_EQ(FrameListText("pvf", narrow).rfind("pvf(0x", 0), 0u);
    for (IWOXVideoFrame* f : {narrow, alpha, grey, yuy2, rle})
        f->Release();
    pool->Release();
}

class AllocatorDebugDlgTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterPhotoObjectServices();
        CWOX_DebugDialog::SetDebugIniPath(folder.file("woxdbgdlg.ini").c_str());
    }
    void TearDown() override {
        if (CVideoAllocatorDebugDlg* d = GetVideoAllocatorDebugDialog())
            d->DestroyWindow();
        CWOX_DebugDialog::SetDebugIniPath(nullptr);
        ArrangementTest::TearDown();
    }
    // The items below one, with their texts.
    std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM item) {
        std::vector<std::string> texts;
        for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
            texts.push_back(std::string(tree.GetItemText(c)));
        return texts;
    }
    HTREEITEM FindRoot(CTreeCtrl& tree, const std::string& prefix) {
        for (HTREEITEM c = tree.GetRootItem(); c; c = tree.GetNextSiblingItem(c))
            if (std::string(tree.GetItemText(c)).rfind(prefix, 0) == 0)
                return c;
        return nullptr;
    }
    static COLORREF CanvasPixel(IWOXVideoFrame* canvas, LONG x, LONG y) {
        BITMAPINFOHEADER* h = canvas->GetBitmapInfo();
        const LONG stride = (h->biWidth * 3 + 3) & ~3;
        return GetPixel24(h, canvas->GetBits(), stride, x, y);
    }
};

TEST_F(AllocatorDebugDlgTest, ListsPoolFramesWithTheirBytesAndHoldsOneReferenceEach) {
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(CreateVideoAllocator(&pool, "Listed"), S_OK);
    IWOXVideoFrame* used = PoolFrame(pool, 720, 0, AVF_REUSABLE | AVF_BLACK);
    PoolFrame(pool, 720, 0, AVF_REUSABLE)->Release(); // back to the free list
    auto* cpool = static_cast<CWOXVideoAllocator*>(pool);
    const std::string size = std::to_string(used->GetSize());
    CVideoAllocatorDebugDlg* dlg = OpenVideoAllocatorDebugDialog(nullptr);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(OpenVideoAllocatorDebugDialog(nullptr), dlg);
    CTreeCtrl& tree = dlg->Tree();
    HTREEITEM root = FindRoot(tree, "Video Allocator - Listed");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(root)),
              "Video Allocator - Listed (" + std::to_string(2 * used->GetSize()) + ")");
    EXPECT_EQ(Children(tree, root),
              (std::vector<std::string>{"Allocated (" + size + ")", "Free (" + size + ")"}));
    HTREEITEM allocated = tree.GetChildItem(root);
    HTREEITEM leaf = tree.GetChildItem(allocated);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(AfterAddress(std::string(tree.GetItemText(leaf))), "RGB  720x576(" + size + ")");
    EXPECT_NE(tree.GetChildItem(tree.GetNextSiblingItem(allocated)), nullptr);
    // The pool without frames has no root; the listing keeps the free frame from reuse only by
    // its reference, which goes with the window.
    dlg->DestroyWindow();
    EXPECT_EQ(GetVideoAllocatorDebugDialog(), nullptr);
    EXPECT_EQ(used->Release(), 0u);
    EXPECT_EQ(cpool->InUseCount(), 0);
    EXPECT_EQ(cpool->FreeCount(), 2);
    pool->Release();
}

TEST_F(AllocatorDebugDlgTest, ListsCachedPicturesUnderTheBitmapCache) {
    const std::string picture = folder.file("photo.bmp");
    ASSERT_EQ(testsupport::RunCommand("convert -size 16x8 xc:red 'BMP3:" + picture + "'"), 0);
    ProjektInfo* project = CreateBMPProject(picture.c_str(), nullptr, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_GT(GetBMPObject(project)->EntryCount(), 0);
    CVideoAllocatorDebugDlg* dlg = OpenVideoAllocatorDebugDialog(nullptr);
    ASSERT_NE(dlg, nullptr);
    CTreeCtrl& tree = dlg->Tree();
    HTREEITEM root = FindRoot(tree, "Bitmap Cache (");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> leaves = Children(tree, root);
    ASSERT_EQ(leaves.size(), static_cast<size_t>(GetBMPObject(project)->EntryCount()));
    EXPECT_EQ(leaves[0].rfind("photo.bmp(0x", 0), 0u) << leaves[0];
    dlg->DestroyWindow();
}

TEST_F(AllocatorDebugDlgTest, PicturesOnlyTheUndoHistoryUsesGoUnderTheUndoChildLast) {
    const struct {
        const char* name;
        const char* colour;
    } pictures[] = {{"used.bmp", "red"}, {"undone.bmp", "blue"}, {"loose.bmp", "green"}};
    ProjektInfo* projects[3] = {};
    auto picture = [&](int i) {
        const std::string path = folder.file(pictures[i].name);
        ASSERT_EQ(testsupport::RunCommand(std::string("convert -size 16x8 xc:") + pictures[i].colour +
                                          " 'BMP3:" + path + "'"),
                  0);
        projects[i] = CreateBMPProject(path.c_str(), nullptr, 0);
        ASSERT_NE(projects[i], nullptr);
        ASSERT_GT(GetBMPObject(projects[i])->EntryCount(), 0);
    };
    // An object of the arrangement's track that uses the picture's sample.
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    auto use = [&](ProjektInfo* p) {
        PlayListEntry* o = AddObject(a, 0, 0, 48000);
        o->ple_PI = p;
        o->ple_Sample = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        LockSample(o->ple_Sample);
        return o;
    };
    picture(0);
    picture(1);
    use(projects[0]);
    // The second picture's object is kept only by the undo step taken before it was removed.
    PlayListEntry* undone = use(projects[1]);
    ASSERT_NE(PushUndoProjekt(a), nullptr);
    TCountedList& objects = Track(a, 0)->si_PlayListEntryList;
    ListRemove(&undone->ple_Node, &objects.count, 0); // back on the track at the end, freed with it
    picture(2);                                       // used by nothing
    int64_t undoBytes = 0;
    GetBMPObject(projects[1])->ForEachEntry([&](BMPCacheEntry* entry) {
        undoBytes += entry->frame ? entry->frame->GetSize() : 0;
        return true;
    });

    CVideoAllocatorDebugDlg* dlg = OpenVideoAllocatorDebugDialog(nullptr);
    ASSERT_NE(dlg, nullptr);
    CTreeCtrl& tree = dlg->Tree();
    HTREEITEM root = FindRoot(tree, "Bitmap Cache (");
    ASSERT_NE(root, nullptr);
    const std::vector<std::string> children = Children(tree, root);
    ASSERT_FALSE(children.empty());
    // The used and the loose pictures' frames directly under the root, sorted; the undo child last.
    EXPECT_EQ(children.back(), "Undo Bitmap Cache (" + std::to_string(undoBytes) + ")");
    EXPECT_EQ(children.size(),
              size_t(GetBMPObject(projects[0])->EntryCount() + GetBMPObject(projects[2])->EntryCount() + 1));
    EXPECT_TRUE(std::is_sorted(children.begin(), children.end() - 1));
    for (size_t i = 0; i + 1 < children.size(); ++i)
        EXPECT_TRUE(children[i].rfind("used.bmp(0x", 0) == 0 || children[i].rfind("loose.bmp(0x", 0) == 0)
            << children[i];
    HTREEITEM undoChild = tree.GetChildItem(root);
    while (tree.GetNextSiblingItem(undoChild))
        undoChild = tree.GetNextSiblingItem(undoChild);
    const std::vector<std::string> undoLeaves = Children(tree, undoChild);
    ASSERT_EQ(undoLeaves.size(), size_t(GetBMPObject(projects[1])->EntryCount()));
    for (const std::string& leaf : undoLeaves)
        EXPECT_EQ(leaf.rfind("undone.bmp(0x", 0), 0u) << leaf;
    EXPECT_TRUE(std::is_sorted(undoLeaves.begin(), undoLeaves.end()));
    dlg->DestroyWindow();
    ListAddTail(&objects.list, &undone->ple_Node, &objects.count, 0);
}

TEST_F(AllocatorDebugDlgTest, TheMonitorShowsTheSelectedFrameAndItsAlphaOnce) {
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(CreateVideoAllocator(&pool, "Shown"), S_OK);
    IWOXVideoFrame* frame = PoolFrame(pool, 720, 0, AVF_ALPHA_OPAQUE);
    FillVideoFrame(frame, RGB(255, 0, 0));
    ASSERT_EQ(SetVideoFrameAlphaHidden(frame, true), S_OK);
    CVideoAllocatorDebugDlg* dlg = OpenVideoAllocatorDebugDialog(nullptr);
    ASSERT_NE(dlg, nullptr);
    IWOXVideoFrame* canvas = dlg->Monitor().Canvas();
    ASSERT_NE(canvas, nullptr) << "the listing shows the empty monitor";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(CanvasPixel(canvas, 5, 5), face);
    CTreeCtrl& tree = dlg->Tree();
    HTREEITEM leaf = tree.GetChildItem(tree.GetChildItem(FindRoot(tree, "Video Allocator - Shown")));
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(tree.SelectItem(leaf));
    // The picture is fitted to its aspect in the middle of the left half, its alpha likewise in
    // the right half.
    const LONG half = canvas->GetBitmapInfo()->biWidth / 2;
    const LONG middle = std::abs(canvas->GetBitmapInfo()->biHeight) / 2;
    EXPECT_EQ(CanvasPixel(canvas, half / 2, middle), RGB(255, 0, 0));
    EXPECT_EQ(CanvasPixel(canvas, half + half / 2, middle), RGB(255, 255, 255)) << "the hidden alpha, opaque";
    EXPECT_EQ(CanvasPixel(canvas, 2, middle), face) << "beside the fitted picture";
    EXPECT_EQ(frame->GetFlags() & VFF_ALPHA_HIDDEN, VFF_ALPHA_HIDDEN) << "hidden again after the look";
    // The frame of the leaf again: nothing is drawn.
    auto* listed = reinterpret_cast<IWOXVideoFrame*>(tree.GetItemData(leaf));
    FillVideoFrame(canvas, RGB(0, 0, 0));
    dlg->Monitor().ShowFrame(listed);
    EXPECT_EQ(CanvasPixel(canvas, half / 2, middle), RGB(0, 0, 0));
    dlg->Monitor().ShowFrame(nullptr);
    EXPECT_EQ(CanvasPixel(canvas, half / 2, middle), face);
    dlg->DestroyWindow();
    frame->Release();
    pool->Release();
}

} // namespace
