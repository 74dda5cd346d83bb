// DrawCurve of a 10,000-point curve with 1 % of it in the view beside DrawCurve of a 100-point
// curve wholly in the view, in the same run: both draw about 100 segments and handles, so the
// walk must start from the view and not from the curve's first point. Goal: within 1.5x.
//
// Counters: long_us (the long curve), short_us (the short one), ratio = long / short.
#include "audio/samples/SbGlobals.h"
#include "model/CurveEditing.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

int32_t RowLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry*, SampleInfo*,
                  ProjektInfo*, int32_t, int32_t, uint32_t) {
    layout->tvl_Rect =
        RECT{row->tvs_X, row->tvs_Y, row->tvs_X + row->tvs_Width, row->tvs_Y + row->tvs_Height};
    return 1;
}

struct Scene {
    ProjektInfo arrangement{};
    SampleInfo track{};
    SampleInfo media{};
    PlayListEntry* object = nullptr;
    RubberCurve* curve = nullptr;
    TrackViewState row{};
};

// A curve of count points 100 samples apart on an object of its length; the row shows span.
void Build(Scene& s, int32_t count, int32_t viewStart, int32_t viewLength) {
    s.arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    s.arrangement.pi_DrawMode = 1;
    s.media.si_Flags = 0x10;
    s.object = CreatePlayListEntry("bench", __LINE__, 0);
    s.object->ple_Sample = &s.media;
    s.object->ple_StartZeit = 0;
    s.object->ple_StartSample = 0;
    s.object->ple_EndSample = s.object->ple_EndZeit = s.object->ple_TempEndZeit = count * 100;
    s.curve = CreateRubberCurveOnObject(s.object, 12);
    s.curve->rc_Flags |= RC_EDIT_CURVE;
    for (int32_t i = 0; i < count; ++i)
        InsertRubberPoint(s.curve, i * 100 + 50, (i * 7919) % 60000 - 30000, 0, 0.0, 0, 0,
                          RUBBER_POINT_NO_RELPOS);
    s.row.tvs_Width = 1000;
    s.row.tvs_Height = 60;
    s.row.tvs_Start = viewStart;
    s.row.tvs_End = viewStart + viewLength;
}

double Micros(Scene& s, HDC dc, int repeat) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        DrawCurve(s.object, &s.track, &s.arrangement, s.curve, dc, &s.row, 12, nullptr, nullptr);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / repeat;
}

void LongCurveBesideShortCurve(benchmark::State& state) {
    InitSampleBase();
    ArrangerViewServices views{};
    views.calcTrackViewLayout = RowLayout;
    SetArrangerViewServices(&views);
    SetRubberObjectSkinColour(0x28C8FF);
    static Scene longCurve, shortCurve;
    Build(longCurve, 10000, 500000, 10000); // 1 % of the curve in view
    Build(shortCurve, 100, 0, 10000);       // the whole curve in view
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1000, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    double longUs = 0, shortUs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        longUs += Micros(longCurve, dc, 20);
        shortUs += Micros(shortCurve, dc, 20);
        ++runs;
    }
    longUs /= static_cast<double>(runs);
    shortUs /= static_cast<double>(runs);
    state.counters["long_us"] = longUs;
    state.counters["short_us"] = shortUs;
    state.counters["ratio"] = longUs / shortUs;
    std::printf("curves: 10,000 points with 1 %% in view %.1f us, 100 points in view %.1f us; ratio %.2f "
                "(goal <= 1.5)\n",
                longUs, shortUs, longUs / shortUs);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SetArrangerViewServices(nullptr);
}
BENCHMARK(LongCurveBesideShortCurve)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
