// A static's text of 2,047 characters shortened with dots to 100 pixels, beside one
// GetTextExtentPoint32 of the whole text in the same run. Goal: ratio <= 5. The plain
// step-by-step shortening is timed too (stepwise_ms), once per round, for scale.
//
// Counters: ours_ms, extent_ms, ratio = ours / extent, stepwise_ms.
#include "PixmanPeer.h"
#include "WOXControlBase.h"
#include "WOXMemoryRC.h"
#include "WOXStaticGUIBase.h"

#include <cstring>
#include <string>

namespace {

class Control : public CWOX_ControlBase {
public:
    Control() { SetSize(100, 20); }
};

void BM_TruncateLongText(benchmark::State& state) {
    CWOXControlRC surface(100, 20);
    CDC* dc = surface.GetDC();
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "Arial");
    HFONT handle = CreateFontIndirect(&font);
    SelectObject(dc->GetSafeHdc(), handle);
    std::string text;
    while (text.size() < 2047)
        text += "Un long texte sans fin ";
    text.resize(2047);
    CWOX_StaticGUIBase painter;
    Control control;
    char buffer[2048];
    auto ours = [&] {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        painter.TruncateWithEllipsis(&surface, &control, buffer, true);
        benchmark::DoNotOptimize(buffer);
    };
    auto peer = [&] {
        SIZE size{};
        GetTextExtentPoint32(dc->GetSafeHdc(), text.c_str(), int(text.size()), &size);
        benchmark::DoNotOptimize(size);
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
    char slow[2048];
    std::memcpy(slow, text.c_str(), text.size() + 1);
    const double stepwise =
        TimeMs([&] { painter.TruncateWithEllipsisStepwise(&surface, &control, slow, true); }, 1);
    ours();
    state.counters["same_result"] = std::strcmp(slow, buffer) == 0 ? 1 : 0;
    state.counters["ours_ms"] = t.oursMs;
    state.counters["extent_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    state.counters["stepwise_ms"] = stepwise;
    DeleteObject(handle);
}

} // namespace

BENCHMARK(BM_TruncateLongText)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
