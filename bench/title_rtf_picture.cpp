// A title's picture from its rich text: CreateBitmapFromRTF of a ten-line title (Arial, smoothed,
// 1920 x 1080 at 16:9, no effects) beside Pango laying out and Cairo drawing the same ten lines
// twice, the measuring pass and the drawing pass, into a 1920 x 1080 ARGB surface. Pango's font
// is Liberation Sans (what "Arial" is here) at the size that gives the same text height as the
// title's picture. Both sides parse their text on every call.
//
// Counters: title_ms, pango_ms, ratio = title / pango (the goal: within 3), the picture's size
// and Pango's text extent.
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "frames/VideoFrame.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "titles/TitleRecord.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr LONG kW = 1920, kH = 1080;
constexpr int kLines = 10;

std::string Line(int i) {
    return "Movanto Titre " + std::to_string(i + 1);
}

std::string TitleRtf() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 0; i < kLines; ++i)
        rtf += Line(i) + "\\par ";
    return rtf + "}";
}

std::string PlainText() {
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += Line(i) + (i + 1 < kLines ? "\n" : "");
    return text;
}

// The same lines laid out by Pango in the surface's width; drawn when asked. The extent out.
struct PangoPeer {
    explicit PangoPeer(double pixels) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        cr = cairo_create(surface);
        font = pango_font_description_from_string("Liberation Sans");
        pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    }
    ~PangoPeer() {
        cairo_font_options_destroy(options);
        pango_font_description_free(font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    PangoRectangle Pass(const std::string& text, bool draw) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, kW * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle ink{}, logical{};
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        if (draw) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, layout);
            cairo_surface_flush(surface);
        }
        g_object_unref(layout);
        return logical;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoFontDescription* font;
    cairo_font_options_t* options;
};

void BM_TitlePictureBesidePango(benchmark::State& state) {
    if (!InitSampleBase()) {
        state.SkipWithError("no object records");
        return;
    }
    PlayListEntry* object = CreatePlayListEntry("bench", __LINE__, 0);
    HWND edit = CreateHiddenTitleEdit();
    if (!object || !CreateTitleRecord(object) || !edit) {
        state.SkipWithError("no title");
        return;
    }
    object->ple_Flags |= TTL_OBJ_FONT_SMOOTHING;
    const std::string rtf = TitleRtf();
    SetTitleRecordText(GetTitleRecord(object), rtf.data(), static_cast<int32_t>(rtf.size()));
    SIZE picture{};
    const auto title = [&] {
        if (IWOXVideoFrame* frame = CreateBitmapFromRTF(object, kW, kH, 16.0 / 9.0, edit)) {
            picture = SIZE{frame->GetBitmapInfo()->biWidth, frame->GetBitmapInfo()->biHeight};
            frame->Release();
        }
    };
    title();
    if (picture.cy <= 0) {
        state.SkipWithError("the title made no picture");
        return;
    }
    // Pango's size for the same text height: measured once at a trial size, then scaled.
    const std::string text = PlainText();
    double pixels = 80;
    {
        PangoPeer trial(pixels);
        const PangoRectangle r = trial.Pass(text, false);
        if (r.height > 0)
            pixels *= static_cast<double>(picture.cy) / r.height;
    }
    auto* peer = new PangoPeer(pixels);
    PangoRectangle extent{};
    const auto pango = [&] {
        extent = peer->Pass(text, false);
        peer->Pass(text, true);
    };
    const InterleavedTimes t = TimeInterleaved(state, title, pango, 3);
    state.counters["title_ms"] = t.oursMs;
    state.counters["pango_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["picture_w"] = picture.cx;
    state.counters["picture_h"] = picture.cy;
    state.counters["pango_w"] = extent.width;
    state.counters["pango_h"] = extent.height;
    std::printf("CreateBitmapFromRTF of %d lines at %ldx%ld: %.2f ms (picture %ldx%ld) beside Pango and Cairo "
                "measuring and drawing them: %.2f ms (text %dx%d at %.1f px): %.2f\n",
                kLines, static_cast<long>(kW), static_cast<long>(kH), t.oursMs, static_cast<long>(picture.cx),
                static_cast<long>(picture.cy), t.peerMs, extent.width, extent.height, pixels,
                t.peerMs > 0 ? t.oursMs / t.peerMs : 0);
    delete peer;
    // Pango's and Cairo's fonts go before the window library gives fontconfig back at the end.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    DestroyWindow(edit);
    FreeTitleRecord(object);
    FreePlayListEntry(object);
}
BENCHMARK(BM_TitlePictureBesidePango)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
