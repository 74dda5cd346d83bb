// The news centre's rows on the program's path beside libxml2 and Pango/Cairo, in one run:
//   1. building and laying out 50 rows of item markup (EntityBuilder over msxml.dll, the line
//      formatter measuring through GDI) beside libxml2 parsing the same texts and Pango laying out
//      the same words in the same face and width: goal within 3x;
//   2. repainting the 50 cached rows (a font made per piece) beside Cairo drawing those Pango
//      layouts: goal within 1.5x;
//   3. laying out 2,000 words into 300 pixels beside a Pango layout of them wrapped at that width:
//      goal within 2x.
// The face is Liberation Sans on both sides (the messages' own "Orvel Corpid" here), 15 pixels.
#include "SideBySide.h"

#include "online/newsfeed/NewsCentreRows.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50;
constexpr int kRowWidth = 343; // 355 less the left margin
constexpr int kPixels = 15;

std::string Words(int count, int seed) {
    static const char* const words[] = {"Nouveau",   "montage", "vid\xC3\xA9o", "avec", "effets",
                                        "titres",    "et",      "transitions",  "pour", "vos",
                                        "souvenirs", "de",      "vacances"};
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(i ? " " : "") + words[(i * 7 + seed) % 13];
    return out;
}

std::string RowMarkup(int i) {
    return "<textblock foreground=\"#000000\" fontsize=\"15\" fontfamily=\"Orvel Corpid\"><bold>" +
           Words(5, i) +
           "</bold><linebreak /><textblock fontsize=\"15\" fontfamily=\"Orvel Corpid\"> <linebreak />" +
           Words(24, i + 3) +
           " <hyperlink NavigateURL=\"https://example.org/\" Content=\"Continuer\"/></textblock></textblock>";
}

std::string RowPlain(int i) {
    return Words(5, i) + "\n" + Words(24, i + 3) + " Continuer";
}

struct Memory {
    Memory(int w, int h) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
        previous = SelectObject(dc, bitmap);
    }
    ~Memory() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

struct Pango {
    Pango(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)),
          font(pango_font_description_from_string("Liberation Sans")) {
        pango_font_description_set_absolute_size(font, kPixels * PANGO_SCALE);
    }
    ~Pango() {
        for (PangoLayout* l : layouts)
            g_object_unref(l);
        pango_font_description_free(font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    PangoLayout* Layout(const std::string& text, int width) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        return layout;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoFontDescription* font;
    std::vector<PangoLayout*> layouts;
};

void Line(const char* what, double ours, double peer, double goal) {
    std::printf("%s: %.2fx (goal %.1fx) [%.3f ms beside %.3f ms]\n", what, peer > 0 ? ours / peer : 0, goal,
                ours, peer);
}

void RunRows(benchmark::State& state) {
    Memory memory(kRowWidth + 12, 70 * kRows);
    std::vector<std::string> markups, plains;
    for (int i = 0; i < kRows; ++i) {
        markups.push_back(RowMarkup(i));
        plains.push_back(RowPlain(i));
    }
    std::vector<EntityPointer> rows(kRows);
    const auto build = [&] {
        RenderTargetPointer target(new GDIRenderTarget(memory.dc));
        for (int i = 0; i < kRows; ++i)
            rows[i] = BuildNewsEntity(markups[i], target, RECT{0, 0, kRowWidth, 62}, DEFAULT_CHARSET);
    };
    Pango pango(kRowWidth, 70 * kRows);
    const auto peerBuild = [&] {
        for (PangoLayout* l : pango.layouts)
            g_object_unref(l);
        pango.layouts.clear();
        for (int i = 0; i < kRows; ++i) {
            xmlDocPtr doc = xmlReadMemory(markups[i].data(), static_cast<int>(markups[i].size()), nullptr,
                                          nullptr, XML_PARSE_NONET);
            xmlFreeDoc(doc);
            pango.layouts.push_back(pango.Layout(plains[i], kRowWidth));
        }
    };
    build();
    if (!rows[0]) {
        state.SkipWithError("the row markup did not build");
        return;
    }
    const InterleavedTimes built = TimeInterleaved(state, build, peerBuild, 2);
    const auto repaint = [&] {
        RenderTargetPointer target(new GDIRenderTarget(memory.dc));
        for (int i = 0; i < kRows; ++i)
            rows[i]->draw(target, POINT{12, 70 * i + 8});
    };
    const auto peerRepaint = [&] {
        for (int i = 0; i < kRows; ++i) {
            cairo_move_to(pango.cr, 12, 70 * i + 8);
            pango_cairo_show_layout(pango.cr, pango.layouts[i]);
        }
    };
    const InterleavedTimes painted = TimeInterleavedRounds(repaint, peerRepaint, 3, 5);

    const std::string words = Words(2000, 1);
    const std::string wordsMarkup =
        "<textblock fontsize=\"15\" fontfamily=\"Orvel Corpid\">" + words + "</textblock>";
    const auto wrap = [&] {
        RenderTargetPointer target(new GDIRenderTarget(memory.dc));
        EntityPointer e = BuildNewsEntity(wordsMarkup, target, RECT{0, 0, 300, 100}, DEFAULT_CHARSET);
        benchmark::DoNotOptimize(e.Get());
    };
    const auto peerWrap = [&] {
        PangoLayout* layout = pango.Layout(words, 300);
        g_object_unref(layout);
    };
    const InterleavedTimes wrapped = TimeInterleavedRounds(wrap, peerWrap, 1, 5);

    state.counters["build_ratio"] = built.peerMs > 0 ? built.oursMs / built.peerMs : 0;
    state.counters["repaint_ratio"] = painted.peerMs > 0 ? painted.oursMs / painted.peerMs : 0;
    state.counters["wrap_ratio"] = wrapped.peerMs > 0 ? wrapped.oursMs / wrapped.peerMs : 0;
    Line("building and laying out 50 news rows beside libxml2 and Pango", built.oursMs, built.peerMs, 3.0);
    Line("repainting 50 cached news rows beside Cairo drawing the Pango layouts", painted.oursMs,
         painted.peerMs, 1.5);
    Line("laying out 2000 words into 300 pixels beside Pango", wrapped.oursMs, wrapped.peerMs, 2.0);
    std::fflush(stdout);
}

void BM_NewsRowsBesideLibxml2AndPango(benchmark::State& state) {
    RunRows(state);
    // Pango's and Cairo's fonts go before the window library gives fontconfig back at the end.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
}
BENCHMARK(BM_NewsRowsBesideLibxml2AndPango)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
