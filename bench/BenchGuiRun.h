// The main of the benchmarks that run program windows: the sample memory, the GUI thread, the
// default answer to every question, the presenter; summary prints the ratios after the runs.
#pragma once

#include "audio/samples/SbGlobals.h"

#include <benchmark/benchmark.h>
#include <win32/messagebox.h>
#include <win32/present.h>

template <typename F> int RunGuiBenchmarks(int argc, char** argv, F summary) {
    InitSampleBase();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    win32::StartPresenter();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    win32::StopPresenter();
    FreeSampleBase();
    return 0;
}
