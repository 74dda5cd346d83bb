// SendMessage to a window of the same thread beside calling its window procedure through a
// function pointer: 1,000,000 round trips each. The layer's dispatch should stay within 5x.
#include <windows.h>

#include "win32/user.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kCalls = 1000000;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER)
        return static_cast<LRESULT>(wParam) + lParam;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND BenchWindow() {
    static HWND h = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "BenchDispatch";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "BenchDispatch", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    }();
    return h;
}

LRESULT SendLoop(HWND h) {
    LRESULT sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += SendMessageA(h, WM_USER, static_cast<WPARAM>(i), 1);
    return sum;
}

LRESULT PointerLoop(HWND h) {
    // Through a volatile pointer, so the call cannot be inlined away.
    WNDPROC volatile proc = CountingProc;
    LRESULT sum = 0;
    for (int i = 0; i < kCalls; ++i)
        sum += proc(h, WM_USER, static_cast<WPARAM>(i), 1);
    return sum;
}

void BM_SendMessage(benchmark::State& state) {
    HWND h = BenchWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendLoop(h));
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_WindowProcPointer(benchmark::State& state) {
    HWND h = BenchWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(PointerLoop(h));
    state.SetItemsProcessed(state.iterations() * kCalls);
}

double Seconds(LRESULT (*loop)(HWND), HWND h) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(h));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

BENCHMARK(BM_WindowProcPointer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendMessage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The two loops once more, back to back, for the ratio the target is stated in.
    HWND h = BenchWindow();
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 5; ++round) {
        best[0] = std::min(best[0], Seconds(PointerLoop, h));
        best[1] = std::min(best[1], Seconds(SendLoop, h));
    }
    std::printf("SendMessage / function pointer: %.2fx (%.1f ns vs %.1f ns per call; target within 5x)\n",
                best[1] / best[0], best[1] * 1e9 / kCalls, best[0] * 1e9 / kCalls);
    DestroyWindow(h);
    return 0;
}
