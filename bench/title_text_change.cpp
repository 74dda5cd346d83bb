// A text change in the title editor re-renders the title: the edit's text stored into the record
// as RTF, the cached pictures released and the 1920 x 1080 picture drawn again. Beside it the
// drawing alone on the same 20-line title (ratio = change / drawing, goal within 1.2).
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "frames/VideoFrame.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "titles/TitleRecord.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr LONG kW = 1920, kH = 1080;

std::string TwentyLines() {
    std::string text;
    for (int i = 1; i <= 20; ++i)
        text += "Ligne " + std::to_string(i) + " du générique de fin\n";
    return text;
}

void BM_TextChangeBesideDrawing(benchmark::State& state) {
    if (!InitSampleBase()) {
        state.SkipWithError("no object records");
        return;
    }
    PlayListEntry* object = CreatePlayListEntry("bench", __LINE__, 0);
    HWND editor = CreateHiddenTitleEdit(); // the dialog's edit
    HWND layout = CreateHiddenTitleEdit(); // the renderer's
    if (!object || !CreateTitleRecord(object) || !editor || !layout) {
        state.SkipWithError("no title");
        return;
    }
    const std::string text = TwentyLines();
    StreamTextIntoEdit(editor, text.data(), text.size(), SF_TEXT);
    StoreTitleText(object, editor);
    const auto draw = [&] {
        if (IWOXVideoFrame* frame = CreateBitmapFromRTF(object, kW, kH, 16.0 / 9.0, layout))
            frame->Release();
    };
    const auto change = [&] {
        StoreTitleText(object, editor);
        InvalidatePLEBitmapCache(object, 1);
        draw();
    };
    draw();
    const InterleavedTimes t = TimeInterleaved(state, change, draw, 2);
    state.counters["change_ms"] = t.oursMs;
    state.counters["drawing_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    DestroyWindow(editor);
    DestroyWindow(layout);
}
BENCHMARK(BM_TextChangeBesideDrawing)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

BENCHMARK_MAIN();
