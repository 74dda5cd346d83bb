// The DV camcorder over the test tape, opened as the record dialog opens it (the first device of
// the list), for the benchmarks of its preview and takes.
#pragma once

#include "capture/DVController.h"

#include <benchmark/benchmark.h>

// The controller (the camcorder's, or one made on it such as the play-out) with one reference, or
// null with the benchmark skipped when the camcorder is missing.
template <typename Controller = CDVController> Controller* OpenBenchCamcorder(benchmark::State& state) {
    auto* c = new Controller("bench");
    c->AddRef();
    int count = 0;
    c->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394);
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    if (count < 1 || FAILED(c->InitDevice(&open))) {
        state.SkipWithError("the camcorder over the tape is missing");
        c->Release();
        return nullptr;
    }
    return c;
}
