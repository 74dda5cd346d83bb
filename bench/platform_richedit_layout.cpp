// The rich edit's formatting ranges beside DrawText on the same text, font and DC, in one run:
// ten lines of a title (Arial, 48 points) measured and drawn through EM_FORMATRANGE and
// EM_DISPLAYBAND into a 1920x1080 DIB beside two DrawText passes (the measure and the draw), and
// the layout of a 2,000-line roll (EM_FORMATRANGE without drawing) beside DT_CALCRECT with word
// breaks.
//
// Counters: richedit_ms, drawtext_ms, ratio = richedit / drawtext (the targets: below 3 for the
// drawing, below 2 for the roll's layout).
#include <windows.h>

#include "SideBySide.h"
#include "win32/gdi.h"
#include "win32/richedit.h"
#include "win32/sysinfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Picture {
    Picture() {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    void* bits = nullptr;
};

DWORD CALLBACK ReadString(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
    auto* s = reinterpret_cast<std::string*>(cookie);
    const LONG n = std::min<LONG>(cb, static_cast<LONG>(s->size()));
    std::memcpy(buf, s->data(), static_cast<size_t>(n));
    s->erase(0, static_cast<size_t>(n));
    *pcb = n;
    return 0;
}

// A hidden rich edit holding `lines` lines of text at the size, and the same text with "\r\n".
struct Edit {
    Edit(int lines, int halfPoints, const char* line) {
        HMODULE m = LoadLibraryA(RICHEDIT_DLL20);
        using Init = BOOL (*)();
        if (auto init = reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(m, "RichEdit20Init"))))
            init();
        hwnd = CreateWindowExA(0, RICHEDIT_CLASS20A, "", ES_MULTILINE | WS_POPUP, 0, 0, kW, kH, nullptr, nullptr,
                               nullptr, nullptr);
        std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs" + std::to_string(halfPoints) + " ";
        for (int i = 0; i < lines; ++i) {
            rtf += line;
            rtf += " " + std::to_string(i) + "\\par ";
            plain += line;
            plain += " " + std::to_string(i) + "\r\n";
        }
        rtf += "}";
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&rtf), 0, ReadString};
        SendMessageA(hwnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
        font = CreateFontA(-MulDiv(halfPoints * 10, 96, 1440), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, "Arial");
    }
    ~Edit() {
        DestroyWindow(hwnd);
        DeleteObject(font);
    }
    // Lays the text out for the picture's DC; draws it too when asked.
    LRESULT format(HDC dc, bool draw, int heightPixels) {
        FORMATRANGE fr{};
        fr.hdc = fr.hdcTarget = dc;
        fr.rc = RECT{0, 0, MulDiv(kW, 1440, 96), MulDiv(heightPixels, 1440, 96)};
        fr.rcPage = fr.rc;
        fr.chrg = CHARRANGE{0, -1};
        const LRESULT next = SendMessageA(hwnd, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&fr));
        if (draw)
            SendMessageA(hwnd, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&fr.rc));
        SendMessageA(hwnd, EM_FORMATRANGE, FALSE, 0);
        return next;
    }
    HWND hwnd;
    HFONT font;
    std::string plain;
};

void BM_TenTitleLinesDrawn(benchmark::State& state) {
    SystemParametersInfoA(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
    Edit edit(10, 96, "Movanto Titre");
    Picture a, b;
    auto ours = [&] { edit.format(a.dc, true, kH); };
    auto peer = [&] {
        HGDIOBJ old = SelectObject(b.dc, edit.font);
        RECT r{0, 0, kW, kH};
        DrawTextA(b.dc, edit.plain.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
        DrawTextA(b.dc, edit.plain.c_str(), -1, &r, DT_WORDBREAK);
        SelectObject(b.dc, old);
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 5);
    state.counters["richedit_ms"] = t.oursMs;
    state.counters["drawtext_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_RollOfTwoThousandLinesLaidOut(benchmark::State& state) {
    Edit edit(2000, 40, "Un texte de générique qui défile");
    Picture a, b;
    LRESULT fitted = 0;
    auto ours = [&] { fitted = edit.format(a.dc, false, 1 << 20); };
    auto peer = [&] {
        HGDIOBJ old = SelectObject(b.dc, edit.font);
        RECT r{0, 0, kW, 0};
        DrawTextA(b.dc, edit.plain.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(b.dc, old);
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 2);
    state.counters["characters_fitted"] = static_cast<double>(fitted);
    state.counters["richedit_ms"] = t.oursMs;
    state.counters["drawtext_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_TenTitleLinesDrawn)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RollOfTwoThousandLinesLaidOut)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
