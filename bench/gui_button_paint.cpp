// A 120x32 skinned button painted into its surface and copied out, beside pixman doing the
// same pixel work in the same run:
//  - valid cache: the painter's render is still current, so a repaint is the surface copied into
//    the paint DC; the peer copies the same pixels with pixman (SRC). Goal: ratio <= 2.
//  - full render: the cache is stale, so the painter fills, draws the nine-part state bitmap,
//    writes the text and copies; the peer composites the nine pieces, scaled as ours scales them
//    (bilinear enlarging, each piece's edges repeated), and draws the text with the platform's
//    TextOut. Goal: ratio <= 1.5. The run also prints how many pixels of the two pictures differ
//    outside the text's box (0: the peer made the same picture).
//
// Counters: ours_us and pixman_us per paint, ratio = ours / pixman; bitblt_us is the platform's
// BitBlt of the surface alone.
#include "PixmanPeer.h"
#include "WOXDIB.h"
#include "WOXMemoryRC.h"
#include "WOXUniButtonGUIBase.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 120, kH = 32, kPic = 48, kPicH = 24, kBorder = 6;

struct Control : CWOX_ControlBase {
    Control() {
        SetSize(kW, kH);
        SetFlags(WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_HASTEXT);
        SetExtendedStyle(WOXB_XFLG_GENERICDRAWING);
        SetText("Enregistrer");
    }
};

template <typename F> double TimeUs(F f, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

struct Setup {
    Control control;
    CWOX_UniButtonGUIBase painter;
    CWOXControlRC surface{kW, kH};
    DibPixmanSurface screen{kW, kH};
    DibPixmanSurface peerScreen{kW, kH};
    uint32_t picture[kPic * kPicH];
    HFONT font = nullptr;
    Setup() {
        WOXDIBPtr face(new CWOX_DIB());
        face->CreateBlank(kPic, kPicH, 24, 0);
        for (int y = 0; y < kPicH; ++y) {
            uint8_t* row = face->GetRowPointer(y);
            for (int x = 0; x < kPic; ++x) {
                const uint8_t v = uint8_t(60 + 3 * y + (x < kBorder || x >= kPic - kBorder ? 40 : 0));
                row[3 * x] = v, row[3 * x + 1] = uint8_t(v + 10), row[3 * x + 2] = uint8_t(v + 20);
                picture[y * kPic + x] = 0xFF000000u | (uint32_t(v + 20) << 16) | (uint32_t(v + 10) << 8) | v;
            }
        }
        painter.StandardBitmap = face;
        painter.CurrentBitmap = face;
        auto* options = new tagsWOXGUIGenericOptions();
        options->borders = CWOXRect{kBorder, kBorder, kBorder, kBorder};
        options->centreMode = WOXDIB_IMG_STRETCH;
        options->defaultMode = WOXDIB_IMG_STRETCH;
        painter.GenericOptions = WOXGenericOptionsPtr(options);
        font = CreateFontIndirectA(painter.GetNormalFont().Get());
    }
    ~Setup() { DeleteObject(font); }
    void OursPaint() {
        painter.DrawNormal(&surface, &control);
        surface.BlitSimple(CDC::FromHandle(screen.dc), RECT{0, 0, kW, kH}, WOXRC_BLIT_COPY);
    }
    // One piece of the state bitmap scaled into its place as ours scales it: a HALFTONE stretch,
    // which enlarges bilinearly from a picture of exactly the piece (its edge pixels repeated).
    void Piece(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
        pixman_image_t* piece =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, picture + sy * kPic + sx, kPic * 4);
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw),
                                    pixman_double_to_fixed(double(sh) / dh));
        pixman_image_set_transform(piece, &t);
        pixman_image_set_repeat(piece, PIXMAN_REPEAT_PAD);
        pixman_image_set_filter(piece, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, piece, nullptr, peerScreen.pix, 0, 0, 0, 0, dx, dy, dw, dh);
        pixman_image_unref(piece);
    }
    void PeerPieces() {
        const int b = kBorder, mw = kPic - 2 * b, mh = kPicH - 2 * b, cw = kW - 2 * b, ch = kH - 2 * b;
        const int cols[3][4] = {{0, b, 0, b}, {b, mw, b, cw}, {kPic - b, b, kW - b, b}};
        const int rows[3][4] = {{0, b, 0, b}, {b, mh, b, ch}, {kPicH - b, b, kH - b, b}};
        for (const auto& r : rows)
            for (const auto& c : cols)
                Piece(c[0], r[0], c[1], r[1], c[2], r[2], c[3], r[3]);
    }
    void PeerFullRender() {
        PeerPieces();
        HGDIOBJ old = SelectObject(peerScreen.dc, font);
        SetBkMode(peerScreen.dc, TRANSPARENT);
        TextOutA(peerScreen.dc, 30, 9, "Enregistrer", 11);
        SelectObject(peerScreen.dc, old);
    }
    void PeerCopy() {
        pixman_image_composite32(PIXMAN_OP_SRC, screen.pix, nullptr, peerScreen.pix, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
    }
};

// Each round times 1,000 paints of each side, taking turns at going first; the counters are the
// medians over the rounds (a round or two taken off the CPU on a busy machine leaves them alone).
template <class Ours, class Peer>
void Interleave(benchmark::State& state, const char* name, double goal, Ours ours, Peer peer) {
    std::vector<double> o, p, ratio;
    AlternateRounds(
        state, [&] { o.push_back(TimeUs(ours, 1000)); }, [&] { p.push_back(TimeUs(peer, 1000)); });
    for (size_t i = 0; i < o.size(); ++i)
        ratio.push_back(o[i] / p[i]);
    state.counters["ours_us"] = Median(o);
    state.counters["pixman_us"] = Median(p);
    state.counters["ratio"] = Median(ratio);
    std::printf("%s: ours / pixman = %.2f (goal <= %.1f)\n", name, Median(ratio), goal);
}

void BM_ButtonRepaintValidCache(benchmark::State& state) {
    Setup s;
    s.OursPaint();
    Interleave(
        state, "button repaint, valid cache", 2.0, [&] { s.OursPaint(); }, [&] { s.PeerCopy(); });
    // What the platform's copy of the surface alone costs, to tell the painter's share.
    HDC surfaceDC = s.surface.GetDC()->GetSafeHdc();
    state.counters["bitblt_us"] =
        TimeUs([&] { BitBlt(s.screen.dc, 0, 0, kW, kH, surfaceDC, 0, 0, SRCCOPY); }, 2000);
}

// Pixels where ours and the peer differ, outside the box where either one's text changed its
// picture.
int DifferingPixelsBesideTheText(Setup& s) {
    const int n = kW * kH;
    std::vector<uint32_t> oursPlain(n), peerPlain(n);
    s.control.SetText("");
    s.painter.Invalidate(&s.control);
    s.OursPaint();
    std::copy(s.screen.bits, s.screen.bits + n, oursPlain.begin());
    s.control.SetText("Enregistrer");
    s.painter.Invalidate(&s.control);
    s.OursPaint();
    s.PeerPieces();
    std::copy(s.peerScreen.bits, s.peerScreen.bits + n, peerPlain.begin());
    s.PeerFullRender();
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (int i = 0; i < n; ++i)
        if (s.screen.bits[i] != oursPlain[i] || s.peerScreen.bits[i] != peerPlain[i]) {
            x0 = std::min(x0, i % kW), x1 = std::max(x1, i % kW);
            y0 = std::min(y0, i / kW), y1 = std::max(y1, i / kW);
        }
    int differing = 0;
    for (int i = 0; i < n; ++i) {
        const int x = i % kW, y = i / kW;
        const bool inText = x >= x0 && x <= x1 && y >= y0 && y <= y1;
        differing += !inText && (s.screen.bits[i] & 0xFFFFFFu) != (s.peerScreen.bits[i] & 0xFFFFFFu);
    }
    return differing;
}

void BM_ButtonFullRender(benchmark::State& state) {
    Setup s;
    state.counters["differing_px"] = DifferingPixelsBesideTheText(s);
    Interleave(
        state, "button full render", 1.5,
        [&] {
            s.painter.Invalidate(&s.control);
            s.OursPaint();
        },
        [&] {
            s.PeerFullRender();
            s.PeerCopy();
        });
}

} // namespace

BENCHMARK(BM_ButtonRepaintValidCache)->Iterations(30);
BENCHMARK(BM_ButtonFullRender)->Iterations(30);

BENCHMARK_MAIN();
