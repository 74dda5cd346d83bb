// The mixer's skin-control engine on its own paths beside outside peers in one run (interleaved
// rounds, medians of at least five):
// - NSMScaleDIB24 of a 1400 x 435 surface to 1.25 and 0.75 beside pixman's bilinear transform of
//   the same pixels (goal within 1.5);
// - colour-key drawing of a 132 x 419 strip beside pixman compositing it OVER through an a1 mask
//   made from the key (goal within 2);
// - one fader drag step (value, invalidation, repaint of its rectangle) beside a pixman SRC blit of
//   that rectangle (goal within 4);
// - a full 16-strip repaint at zoom 1.25 beside cairo painting the same 16 bitmaps scaled (goal
//   within 2).
#include "NewStyleMixer/nsm_bitmap.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"
#include "RuViCore/CoreMemory.h"

#include "PixmanPeer.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Measures four drawing paths of the mixer against pixman or cairo doing comparable work. Each
// benchmark prepares its pixels and surfaces untimed, then hands Interleave two callables, which
// it times in alternating rounds before printing the median ratio. Pictures come from Picture and,
// where the engine loads them by name, pass through WriteBmp into a temporary Folder. The zoom and
// the layoutReady flag are shared state outside the benchmarks, so code that changes them has to
// put them back for the next one.
constexpr uint32_t kKey = 0x00FF00FF;

template <typename F> double TimeUs(F f, int n) {
    return TimeMs(f, n) * 1000.0;
}

// Rounds of n calls of each side, taking turns at going first; the printed line is the median ratio.
template <class Ours, class Peer>
void Interleave(benchmark::State& state, const char* what, double goal, int n, Ours ours, Peer peer) {
    // Ratios are taken round by round and only then reduced to a median, so a slow spell that hits
    // both sides of a round largely cancels out. Rounds of 2/1, 3/3 and 8/2 give ratios 2, 1 and 4
    // and print 2, while dividing the two medians would give 3/2 = 1.5. Both vectors must end up
    // equally long, as p is read with o's index.
    std::vector<double> o, p, ratio;
    AlternateRounds(
        state, [&] { o.push_back(TimeUs(ours, n)); }, [&] { p.push_back(TimeUs(peer, n)); });
    for (size_t i = 0; i < o.size(); ++i)
        ratio.push_back(o[i] / p[i]);
    state.counters["ours_us"] = Median(o);
    state.counters["peer_us"] = Median(p);
    state.counters["ratio"] = Median(ratio);
    std::printf("%s: %.2fx (goal %.1fx)\n", what, Median(ratio), goal);
}

// A smooth 24-bit picture, bottom-up rows; key pixels where asked.
std::vector<uint8_t> Picture(int w, int h, bool keyed) {
    const int stride = NSMStride24(w);
    std::vector<uint8_t> bits(size_t(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bits[size_t(y) * stride + 3 * x];
            // The key falls on cells of 7 x 5 pixels, on every fourth diagonal of cells: in the
            // top-left cell of the array x / 7 + y / 5 is 0 and is keyed, the next three to the
            // right are not, and x = 28 starts a keyed one again.
            const bool key = keyed && ((x / 7 + y / 5) % 4 == 0);
            // Bytes run blue, green, red. The sine keeps blue between 28 and 228, so an ordinary
            // pixel can never equal the key, whose blue is 0xFF.
            p[0] = key ? 0xFF : uint8_t(128 + 100 * std::sin(x * 0.05));
            p[1] = key ? 0x00 : uint8_t(x + y);
            p[2] = key ? 0xFF : uint8_t(128 + 100 * std::cos(y * 0.03));
        }
    return bits;
}

// Writes the 14-byte file header and 40-byte info header followed by the rows unchanged. The rows
// must therefore already be bottom-up, as the positive height declares, and padded to four bytes.
void WriteBmp(const fs::path& path, int w, int h, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> f(54);
    f[0] = 'B';
    f[1] = 'M';
    const uint32_t size = uint32_t(54 + rows.size()), offset = 54;
    // The size field starts at byte 2 of the file, so it is copied bytewise rather than stored
    // through a struct, which could be padded.
    std::memcpy(&f[2], &size, 4);
    std::memcpy(&f[10], &offset, 4);
    BITMAPINFOHEADER info{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(&f[14], &info, 40);
    f.insert(f.end(), rows.begin(), rows.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

struct Folder {
    Folder() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/bench-mixer-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(dir); }
    fs::path dir;
};

void BM_ScaleSurface(benchmark::State& state) {
    const double factor = state.range(0) / 100.0;
    // The sizes are cut to whole pixels: 1.25 gives 1750 x 543 and 0.75 gives 1050 x 326.
    const int w = 1400, h = 435, dw = int(w * factor), dh = int(h * factor);
    std::vector<uint8_t> src = Picture(w, h, false);
    BITMAPINFOHEADER sh{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPINFOHEADER dh24{};
    uint8_t* dst = NSMInitDIB24(&dh24, dw, dh);
    std::vector<uint8_t> peerDst(size_t(NSMStride24(dw)) * dh);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_r8g8b8, w, h,
                                                  reinterpret_cast<uint32_t*>(src.data()), NSMStride24(w));
    pixman_image_t* pd = pixman_image_create_bits(
        PIXMAN_r8g8b8, dw, dh, reinterpret_cast<uint32_t*>(peerDst.data()), NSMStride24(dw));
    pixman_transform_t t;
    // A pixman transform maps destination points back to the source, so the scale is source over
    // destination: 1400 / 1750 = 0.8 for the enlargement to 1.25. It uses the truncated sizes, so
    // both axes cover the whole picture.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(w) / dw),
                                pixman_double_to_fixed(double(h) / dh));
    pixman_image_set_transform(ps, &t);
    pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    char what[96];
    std::snprintf(what, sizeof what, "NSMScaleDIB24 1400 x 435 to %.2f / pixman bilinear", factor);
    Interleave(
        state, what, 1.5, 3, [&] { NSMScaleDIB24(&sh, src.data(), &dh24, dst, 0, 0, dw, dh, 0); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, dw, dh); });
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    CountedFree(dst);
}
BENCHMARK(BM_ScaleSurface)->Arg(125)->Arg(75)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_ColourKeyStrip(benchmark::State& state) {
    NSMSetZoom(1.0, 1.0);
    const int w = 132, h = 419;
    Folder folder;
    const std::vector<uint8_t> rows = Picture(w, h, true);
    WriteBmp(folder.dir / "strip.bmp", w, h, rows);
    NSMBitmapCache cache{};
    NSMInitBitmapCache(&cache, folder.dir.c_str());
    NSMBitmap* b = NSMSetTransparent(NSMFindBitmap(&cache, "strip.bmp", 0), COLORREF(-1));
    DibPixmanSurface ours(w, h), peer(w, h);
    // The peer: the strip as 32-bit pixels (top-down) and its key as an a1 mask.
    std::vector<uint32_t> argb(size_t(w) * h);
    // Rows of an a1 image are whole 32-bit words: 132 pixels need 5 words, or 20 bytes, with 4
    // bits used in the last.
    const int mstride = ((w + 31) / 32) * 4;
    std::vector<uint32_t> mask(size_t(mstride / 4) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The picture is stored bottom-up and the peer's pixels top-down, so row 0 here reads
            // stored row 418.
            const uint8_t* p = &rows[size_t(h - 1 - y) * NSMStride24(w) + 3 * x];
            const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            argb[size_t(y) * w + x] = 0xFF000000u | c;
            // A set bit lets the pixel through and key pixels stay 0. The lowest bit is the
            // leftmost pixel, so x = 40 sets bit 8 of word 1.
            if (c != kKey)
                mask[size_t(y) * (mstride / 4) + x / 32] |= 1u << (x % 32);
        }
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, argb.data(), w * 4);
    pixman_image_t* m = pixman_image_create_bits(PIXMAN_a1, w, h, mask.data(), mstride);
    // Both draw the same picture: the pixels they differ in are counted once.
    for (int i = 0; i < w * h; ++i)
        ours.bits[i] = peer.bits[i] = 0xFF203040;
    // Both targets start from the same colour, so pixels left undrawn under the key compare equal.
    // The count ignores the top byte, which is not part of the visible colour.
    NSMDrawBitmap(b, ours.dc, 0, 0, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_OVER, src, m, peer.pix, 0, 0, 0, 0, 0, 0, w, h);
    int differing = 0;
    for (int i = 0; i < w * h; ++i)
        differing += (ours.bits[i] & 0xFFFFFF) != (peer.bits[i] & 0xFFFFFF);
    state.counters["differing_pixels"] = differing;
    Interleave(
        state, "colour-key drawing of a 132 x 419 strip / pixman OVER through an a1 mask", 2.0, 200,
        [&] { NSMDrawBitmap(b, ours.dc, 0, 0, nullptr, 0); },
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, m, peer.pix, 0, 0, 0, 0, 0, 0, w, h); });
    // The images only borrow argb and mask, so they are released while those vectors still exist.
    pixman_image_unref(src);
    pixman_image_unref(m);
    NSMFreeBitmapCache(&cache);
}
BENCHMARK(BM_ColourKeyStrip)->Iterations(9)->Unit(benchmark::kMillisecond);

// A mixer surface of strips: each strip a group with its background image and a volume fader
// (background and keyed thumb), as the mixer builds them.
struct Strips {
    // Builds the control tree on a surface and folder that the struct owns. Both members are
    // declared before root, so they outlive the SCtrlFree in the destructor, and root->dc stays
    // valid until then. The bitmap files are written before any control names them.
    explicit Strips(int count, int width, int height) : surface(width, height) {
        const int sw = 132, sh = 419;
        WriteBmp(folder.dir / "strip.bmp", sw, sh, Picture(sw, sh, false));
        WriteBmp(folder.dir / "fader.bmp", 30, 200, Picture(30, 200, false));
        WriteBmp(folder.dir / "thumb.bmp", 26, 39, Picture(26, 39, true));
        NSMState().layoutReady = true;
        root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
        SCtrlInit(root, SCTRL_ROOT, 0, 0, width, height);
        NSMInitBitmapCache(&root->cache, folder.dir.c_str());
        root->dc = surface.dc;
        for (int i = 0; i < count; ++i) {
            SCtrl* strip = SCtrlCreate(root, SCTRL_GROUP, i * sw, 0, sw, sh);
            SCtrl* back = SCtrlCreate(strip, SCTRL_STATIC, 0, 0, sw, sh);
            SCtrlSetBitmap(back, 0, "strip.bmp");
            // The position is relative to the strip: the fader of strip 2 lies at x = 2 * 132 + 50
            // = 314, the place where the cairo peer of the 16-strip benchmark paints its own.
            SCtrlFader* f = SCtrlAsFader(SCtrlCreate(strip, SCTRL_VFADER, 50, 150, 30, 200));
            SCtrlSetBitmaps(f, "fader.bmp", "thumb.bmp", nullptr);
            SCtrlSetTransparent(f, false, true, false);
            f->value = 0.5 + 0.02 * i;
            faders.push_back(f);
        }
    }
    ~Strips() {
        SCtrlFree(root);
        NSMState().layoutReady = false;
    }
    Folder folder;
    DibPixmanSurface surface;
    SCtrlSurface* root = nullptr;
    std::vector<SCtrlFader*> faders;
};

void BM_FaderDragStep(benchmark::State& state) {
    NSMSetZoom(1.0, 1.0);
    Strips s(1, 132, 419);
    SCtrlFader* f = s.faders[0];
    // The grab point is the middle of the 30-pixel fader and row 19 of the 39-pixel thumb. The
    // press has to land on the thumb before the moves that follow, and the button is released
    // after timing.
    const int x = f->left + 15, y0 = f->top + SCtrlThumbTop(f) + 19;
    SCtrlMouse(s.root, x, y0, SCM_LDOWN, 0);
    DibPixmanSurface peer(132, 419);
    int step = 0;
    Interleave(
        state, "fader drag step (value, invalidation, repaint) / pixman SRC blit of its rectangle", 4.0, 500,
        [&] {
            // The increment takes effect before either branch reads step. Offsets from the grab
            // point run -1 to -19, then 0, then -19 to -1, then -20, and start over. No two
            // successive moves share a y, so no step repeats the position before it.
            const int y = y0 + ((step++ % 40) < 20 ? -(step % 20) : (step % 20) - 20);
            SCtrlMouse(s.root, x, y, SCM_MOVE, 0);
            SCtrlPaint(f);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, s.surface.pix, nullptr, peer.pix, f->left, f->top, 0, 0,
                                     f->left, f->top, f->width, f->height);
        });
    SCtrlMouse(s.root, x, y0, SCM_LUP, 0);
}
BENCHMARK(BM_FaderDragStep)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SixteenStripRepaint(benchmark::State& state) {
    const double zoom = 1.25;
    // The extra pixel covers the fraction cut off: 419 * 1.25 = 523.75 becomes 524 rows, and the
    // width becomes 2641.
    const int width = int(16 * 132 * zoom) + 1, height = int(419 * zoom) + 1;
    Strips s(16, width, height);
    s.root->zoomX = s.root->zoomY = zoom;
    NSMSetZoom(zoom, zoom);
    // The peer: cairo painting the same 16 strip bitmaps and faders scaled (bilinear).
    DibPixmanSurface peerTarget(width, height);
    auto image = [](const std::vector<uint8_t>& rows, int w, int h) {
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
        const int stride = cairo_image_surface_get_stride(img) / 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rows[size_t(h - 1 - y) * NSMStride24(w) + 3 * x];
                px[size_t(y) * stride + x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        // cairo has to be told that the pixels were written directly, or it may go on using what
        // it held before.
        cairo_surface_mark_dirty(img);
        return img;
    };
    cairo_surface_t* strip = image(Picture(132, 419, false), 132, 419);
    cairo_surface_t* fader = image(Picture(30, 200, false), 30, 200);
    // This surface draws straight into peerTarget's pixels without owning them, so it is destroyed
    // before peerTarget goes out of scope.
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(peerTarget.bits), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_t* cr = cairo_create(target);
    Interleave(
        state, "16-strip repaint at zoom 1.25 / cairo painting the 16 bitmaps scaled", 2.0, 3,
        [&] {
            s.root->backgroundNeedsRepaint = 1;
            SCtrlPaint(s.root);
        },
        [&] {
            for (int i = 0; i < 16; ++i) {
                for (auto [img, x, y] :
                     {std::tuple{strip, i * 132, 0}, std::tuple{fader, i * 132 + 50, 150}}) {
                    // Without the save and restore the scale would multiply from image to image,
                    // to 1.5625 for the second. As it is set before the source, x and y are in
                    // unscaled units: the fader of strip 1 at 182 lands at 227.5.
                    cairo_save(cr);
                    cairo_scale(cr, zoom, zoom);
                    cairo_set_source_surface(cr, img, x, y);
                    // The filter belongs to the pattern that cairo_set_source_surface has just
                    // created, so it must be set again for every image.
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
            }
            cairo_surface_flush(target);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(strip);
    cairo_surface_destroy(fader);
    // Puts the shared zoom back to 1, which the strip at full size elsewhere relies on.
    NSMSetZoom(1.0, 1.0);
}
BENCHMARK(BM_SixteenStripRepaint)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
