// The online album's media list: a paint of 40 rows with their thumbnails (70 x 52 JPEGs) in the
// list's tile view, beside pixman copying (SRC) the 40 thumbnails into a surface of the same size;
// and one tick of the waiting picture (its blend towards the background and its redraw over the
// list, once the pulse's first cycle has run) beside pixman laying (OVER) the same picture there.
// In one run, interleaved rounds.
// Goals: within 3x and within 2x.
#include "PixmanPeer.h"

#include "frames/bm_cdib.h"
#include "online/album/SyncDlgListbox.h"

#include "WOXTLCView.h"

#include <afxwin.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 40;

void BM_AlbumListPaint(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("album_list_paint_" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string thumb = (root / "thumb.jpg").string();
    if (std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB',(70,52),(200,30,30)).save('" +
                     thumb + "', quality=90)\"")
                        .c_str()) != 0) {
        state.SkipWithError("no thumbnail made");
        return;
    }
    CWnd owner;
    owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 900, nullptr, nullptr);
    CWoxOXUSyncDlgBaseListbox list;
    if (list.CreateAndShow(&owner, RECT{0, 0, 960, 860}, 6075) != 0) {
        state.SkipWithError("no list");
        return;
    }
    CWOX_WOXTLCView* view = list.GetView();
    view->SetViewMode(4);
    view->SetThumbnailSize(kSyncDlgMediaItemSize.cx, kSyncDlgMediaItemSize.cy);
    int loaded = 0;
    for (int i = 0; i < kRows; ++i) {
        auto* item = new CWoxOXUSyncDlgTreeViewItem();
        item->SetText(("photo" + std::to_string(i) + ".jpg").c_str());
        item->SetDisplayMode(2);
        item->SetMediaKind(1);
        loaded += item->LoadThumbnail(thumb.c_str()) ? 1 : 0;
        list.AddItem(item);
    }
    CWnd* control = view->GetControl();
    RECT client{};
    control->GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    auto paint = [&] {
        control->InvalidateRect(nullptr, FALSE);
        control->UpdateWindow();
    };
    paint();
    // The peer: the 40 thumbnails copied into a surface of the list's size.
    DibPixmanSurface tile(70, 52), dst(w, h);
    auto copies = [&] {
        for (int i = 0; i < kRows; ++i)
            pixman_image_composite32(PIXMAN_OP_SRC, tile.pix, nullptr, dst.pix, 0, 0, 0, 0, (i % 10) * 94,
                                     (i / 10) * 76, 70, 52);
    };
    // The waiting picture of the default skin.
    CDIB* picture = nullptr;
    const std::string pictureFile = std::string(MOVANTO_SOURCE_DIR) + "/resources/Bitmaps/wait_for_server.bmp";
    LoadDIBFromFile(pictureFile.c_str(), &picture, false, false);
    const int pw = picture ? picture->GetWidth() : 1, ph = picture ? std::abs(picture->GetHeight()) : 1;
    int step = 0;
    auto tick = [&] {
        list.SetWaitPicture(picture, RGB(255, 0, 255), RGB(255, 255, 255), WaitPictureOpacity(++step % 60 + 1));
        list.RedrawWaitPicture();
    };
    // The pulse repeats its opacities: a tick of the running animation lays what its first
    // cycle made. One cycle runs before the rounds.
    for (int i = 0; i < 60; ++i)
        tick();
    DibPixmanSurface over(pw, ph);
    auto lay = [&] { pixman_image_composite32(PIXMAN_OP_OVER, over.pix, nullptr, dst.pix, 0, 0, 0, 0, 300, 300, pw, ph); };
    RoundPair rows{paint, copies, 10}, pulse{tick, lay, 10};
    RunRounds(state, {&rows, &pulse});
    std::printf("painting 40 media rows with thumbnails (%d loaded) beside pixman SRC of the thumbnails: "
                "%.2fx (goal 3x)\n",
                loaded, rows.Ratio());
    std::printf("one tick of the waiting picture beside pixman OVER of the picture: %.2fx (goal 2x)\n",
                pulse.Ratio());
    list.SetWaitPicture(nullptr, 0, 0, 1.0);
    delete picture;
    list.DeleteAllItems();
    list.DestroyWindow();
    owner.DestroyWindow();
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_AlbumListPaint)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
