// A paint of the multi-line storyboard showing 60 slides whose thumbnails are in the frame cache
// (each 96 x 72 frame scaled into its slide, the slide's background, name and the grid, drawn
// off screen and copied to the window) beside pixman doing the same tile work on the same frames:
// the background filled, each slide's cell and thumbnail area filled and its frame turned to 32
// bits and scaled bilinearly into the thumbnail, the whole picture copied once. Goal: within 2x.
//
// Counters: paint_ms and pixman_ms per paint, ratio = paint / pixman, slides = thumbnails drawn
// per paint (60: every slide came from the cache), reads = frames read while painting (0).
#include "BenchArrangement.h"
#include "PixmanPeer.h"

#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "objects/FotoOverViewBase.h"
#include "objects/StoryboardItems.h"
#include "objects/StoryboardPanel.h"
#include "objects/StoryboardThumbnails.h"

#include <afxwin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSlides = 60;
constexpr int kRate = 48000;

// A reader that exists only to be non-null. AddRef and Release return fixed numbers and count
// nothing, so the static g_reader is never deleted however often it is released, and
// QueryInterface refuses whatever is asked for.
struct StandInReader : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};
StandInReader g_reader;
long g_reads = 0;

// Names g_reader as the reader of any project, passes a position through unchanged as the frame
// position and reports video.
const SourceReaderServices kSources{[](ProjektInfo*) -> IUnknown* { return &g_reader; },
                                    [](ProjektInfo*, int64_t position, int64_t* frame) {
                                        // The comma expression stores the position first and then
                                        // returns true.
                                        return *frame = position, true;
                                    },
                                    [](const ProjektInfo*) -> uint32_t { return SI_VIDEO; }, nullptr};
// Counts the call and returns no frame. A thumbnail missing from the cache thus shows up in
// g_reads and gets no picture from here.
const CacheReadServices kReading{[](IUnknown*, int64_t, const char*, int) -> IWOXVideoFrame* {
                                     return ++g_reads, nullptr;
                                 },
                                 nullptr, nullptr, nullptr};

ProjektInfo* FilmSource(const std::string& folder) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    // 48000 * 60 = 2880000 samples, one second for each slide.
    d.pd_Sample.sd_Length = kRate * kSlides;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = SI_MEMORY | SI_MONO;
    d.pd_SampleRate = kRate;
    d.pd_FileName = "Film.avi";
    d.pd_Folder = folder.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    if (p)
        p->pi_Size = kRate * kSlides;
    return p;
}

// Widens 8 bits to pixman's 16. Multiplying by 257 maps both ends exactly: 0 stays 0, 255 becomes
// 65535, and 32 becomes 8224. Alpha is fully opaque.
pixman_color_t PixmanColour(COLORREF c) {
    return pixman_color_t{uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257),
                          0xFFFF};
}

// The right and bottom edges are exclusive, as usual for a RECT. pixman's box has 16-bit fields,
// so coordinates must fit them, and right and bottom must not be less than left and top.
void Fill(pixman_image_t* image, COLORREF colour, const RECT& r) {
    const pixman_color_t c = PixmanColour(colour);
    const pixman_rectangle16_t box{int16_t(r.left), int16_t(r.top), uint16_t(r.right - r.left),
                                   uint16_t(r.bottom - r.top)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &c, 1, &box);
}

void StoryboardPaint(benchmark::State& state) {
    BenchArrangement arrangement(1);
    ProjektInfo* a = arrangement.project;
    ProjektInfo* source = FilmSource(arrangement.folder);
    SetSourceReaderServices(&kSources);
    SetCacheReadServices(&kReading);
    source->pi_VideoReader = reinterpret_cast<IWOXVideoStream*>(&g_reader);
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    // The sample is a local variable and must not be freed as if it came from the heap. A count of
    // 1048576 is so far above the 60 objects that giving up one use each could not bring it to
    // zero.
    video.si_Users = 1 << 20;
    SampleInfo* track = modelwalk::FirstTrack(a);
    std::vector<IWOXVideoFrame*> frames;
    for (int i = 0; i < kSlides; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        o->ple_Sample = &video;
        o->ple_PI = source;
        o->ple_StartSample = kRate * i; // kept by the cache at i * 1000 ms
        o->ple_StartZeit = kRate * i;
        o->ple_EndZeit = o->ple_TempEndZeit = kRate * (i + 1);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "Clip %d", i);
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
        // A picture with detail in it, so that the scaling has work to do.
        BITMAPINFOHEADER* frame = AllocDIB(96, 72, 24, 52);
        BYTE* bits = GetDIBBits(frame);
        // Mixes the byte's position with the slide's number so that pictures differ between
        // slides. For b = 100 and i = 2, 762 ^ 3 = 761, which is stored as 249.
        for (DWORD b = 0; b < frame->biSizeImage; ++b)
            bits[b] = BYTE((b * 7 + unsigned(i) * 31) ^ (b >> 5));
        // The returned frame is kept because the peer later reads its bits directly. It is
        // released in the clean-up at the end, while the DIB made here is freed at once.
        frames.push_back(AddThreadResult(source, frame, 1000 * i, 0, true));
        FreeDIB(frame, 52);
    }
    RegisterWOXTLCModule();
    CMultiLineStoryBoard::RegisterTemplate();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1500, 760, nullptr, nullptr);
    auto* panel = new CMultiLineStoryBoard(IDD_FOTO_OVERVIEW, &parent, a);
    panel->CreateModeless(IDD_FOTO_OVERVIEW, &parent);
    panel->MoveWindow(0, 0, 1500, 760);
    panel->ShowWindow(SW_SHOW);
    CWOXTreeListBaseV1_16* control = panel->GetControl();
    RECT client{};
    if (control)
        control->GetClientRect(&client);
    // An empty client area becomes 1 x 1, so the peer's surfaces never get a zero size.
    const int w = client.right > 0 ? client.right : 1, h = client.bottom > 0 ? client.bottom : 1;
    // Invalidate only marks the window. UpdateWindow then sends the paint message and returns
    // after it is handled, so the whole paint falls inside the timed call. FALSE leaves out
    // erasing the background.
    auto paint = [&] {
        control->Invalidate(FALSE);
        control->UpdateWindow();
    };
    // The first paint takes the one-time work. The counters are read and reset after it, so slides
    // comes from the second paint alone, while reads covers the second and all the timed ones.
    paint();
    const long requestsBefore = StoryboardFrameRequestCount();
    g_reads = 0;
    paint();
    const long slides = StoryboardFrameRequestCount() - requestsBefore;

    // The peer's tiles: each slide's rectangles and its cached frame's very bits (bottom-up rows).
    struct Tile {
        SlideRects rects;
        pixman_image_t* frame; // over the cached frame's bits
        pixman_image_t* wide;  // its 32-bit copy
        int width, height;
    };
    std::vector<Tile> tiles;
    int i = 0;
    // The index moves in the loop head, so a slide skipped by continue does not shift the pairing
    // of later objects with their frames.
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o), ++i) {
        Tile t{};
        panel->GetItemRects(panel->FindObjectItem(o), &t.rects);
        BITMAPINFOHEADER* header = frames[size_t(i)] ? frames[size_t(i)]->GetBitmapInfo() : nullptr;
        if (!header)
            continue;
        const int stride = int(GetDIBStride(header));
        // In bottom-up storage the top row of the picture comes last. With 96 pixels of 3 bytes
        // the stride is 288, so it starts at 71 * 288 = 20448, and the negative stride makes
        // pixman step back from there.
        BYTE* last = frames[size_t(i)]->GetBits() + ptrdiff_t(stride) * (header->biHeight - 1);
        t.frame = pixman_image_create_bits(PIXMAN_r8g8b8, header->biWidth, header->biHeight,
                                           reinterpret_cast<uint32_t*>(last), -stride);
        // The 24-bit frame goes to 32 bits first (as the drawing converts it), then is scaled.
        t.wide = pixman_image_create_bits(PIXMAN_x8r8g8b8, header->biWidth, header->biHeight, nullptr, 0);
        pixman_transform_t scale;
        const RECT& th = t.rects.thumb;
        // pixman's transform leads from destination to source, so the factor is the source size
        // over the target size. A 96 pixel frame shown 192 wide gets 0.5.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(header->biWidth) / (th.right - th.left)),
                                    pixman_double_to_fixed(double(header->biHeight) / (th.bottom - th.top)));
        pixman_image_set_transform(t.wide, &scale);
        pixman_image_set_filter(t.wide, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Bilinear filtering at the border also asks for pixels just outside the frame. Padding
        // repeats the edge pixels there; without it the rim would blend with transparent black.
        pixman_image_set_repeat(t.wide, PIXMAN_REPEAT_PAD);
        t.width = header->biWidth;
        t.height = header->biHeight;
        tiles.push_back(t);
    }
    DibPixmanSurface offscreen(w, h), window(w, h);
    const RECT whole{0, 0, w, h};
    auto peer = [&] {
        Fill(offscreen.pix, RGB(32, 36, 48), whole);
        for (const Tile& t : tiles) {
            Fill(offscreen.pix, RGB(60, 64, 80), t.rects.slide);
            Fill(offscreen.pix, RGB(0, 0, 0), t.rects.thumbArea);
            const RECT& th = t.rects.thumb;
            // Here wide is the destination, and a transform acts only on sources, so this is a
            // plain 1:1 conversion to 32 bits. In the next call wide is the source and the scaling
            // takes effect.
            pixman_image_composite32(PIXMAN_OP_SRC, t.frame, nullptr, t.wide, 0, 0, 0, 0, 0, 0, t.width, t.height);
            pixman_image_composite32(PIXMAN_OP_SRC, t.wide, nullptr, offscreen.pix, 0, 0, 0, 0, th.left, th.top,
                                     th.right - th.left, th.bottom - th.top);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, offscreen.pix, nullptr, window.pix, 0, 0, 0, 0, 0, 0, w, h);
    };
    const InterleavedTimes t = TimeInterleaved(state, paint, peer, 20);
    const double ratio = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["paint_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = ratio;
    state.counters["slides"] = double(slides);
    state.counters["reads"] = double(g_reads);
    // Both drew the same pictures: the thumbnails' centre pixels side by side.
    int differs = 0;
    // The pixels are read after the timing, from what the last paint left in the window and the
    // last peer run left in its surface.
    HDC dc = ::GetDC(control->m_hWnd);
    for (const Tile& tile : tiles) {
        const RECT& th = tile.rects.thumb;
        const int x = (th.left + th.right) / 2, y = (th.top + th.bottom) / 2;
        const COLORREF ours = ::GetPixel(dc, x, y);
        // Assumes rows of exactly w pixels with the top one first. The word holds red in bits 16
        // to 23, whereas a COLORREF has red lowest, so the channels are compared one by one.
        const uint32_t theirs = window.bits[size_t(y) * size_t(w) + size_t(x)];
        const int d = std::max({std::abs(int(GetRValue(ours)) - int((theirs >> 16) & 0xFF)),
                                std::abs(int(GetGValue(ours)) - int((theirs >> 8) & 0xFF)),
                                std::abs(int(GetBValue(ours)) - int(theirs & 0xFF))});
        // Keeps the largest difference of any channel over all tiles. Against (100, 50, 20), a
        // peer pixel of (98, 55, 20) gives 5.
        differs = std::max(differs, d);
    }
    ::ReleaseDC(control->m_hWnd, dc);
    state.counters["centre_diff"] = differs;
    std::printf("paint of %ld cached slides / pixman on the same tiles: %.2f (goal within 2), %ld frames read while "
                "painting, thumbnail centres differ by up to %d\n",
                slides, ratio, g_reads, differs);

    // The frame images only point at the cached frames' bits, so they go before those frames are
    // released below. The wide images own their pixels.
    for (Tile& tile : tiles) {
        pixman_image_unref(tile.frame);
        pixman_image_unref(tile.wide);
    }
    panel->DestroyWindow();
    delete panel;
    parent.DestroyWindow();
    for (IWOXVideoFrame* f : frames)
        if (f)
            f->Release();
    DropThreadResults(source, 0);
    // Cleared before the project is deleted, so that the deletion finds no reader to deal with.
    source->pi_VideoReader = nullptr;
    SetCacheReadServices(nullptr);
    SetSourceReaderServices(nullptr);
    // Takes the first object off until the track is empty. This must happen while video and source
    // still exist, because the objects point to both.
    while (PlayListEntry* o = modelwalk::FirstObject(track)) {
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
        FreePlayListEntry(o);
    }
    DeleteProjekt(source);
}

} // namespace

BENCHMARK(StoryboardPaint)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
