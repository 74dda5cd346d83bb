// The version 2.0 rich edit control: formats of a selection read back as set, paragraph formats,
// the record sizes, the capture red only where the red run is (PIL), and a system without the
// module.
#include "dialogs/RichEditCtrlEx.h"

#include "TestSupport.h"

#include "win32/present.h"
#include "win32/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Host {
public:
    Host() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "RichEditTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "RichEditTestHost", "hôte", WS_POPUP | WS_VISIBLE, 0, 0, 400, 120, nullptr,
                               nullptr, nullptr, nullptr);
    }
    ~Host() { DestroyWindow(hwnd); }
    HWND hwnd;
};

TEST(RichEditCtrlEx, ASelectionSetBoldFourteenPointRedReadsBackSoAndIsRedOnlyThere) {
    Host host;
    CRichEditCtrlEx edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 120), CWnd::FromHandle(host.hwnd), 100));
    // A second control uses the library already loaded.
    CRichEditCtrlEx second;
    ASSERT_TRUE(second.Create(WS_CHILD, CRect(0, 0, 10, 10), CWnd::FromHandle(host.hwnd), 101));
    EXPECT_EQ(AfxGetRichEditExState()->m_hInstRichEdit20, LoadLibraryA("riched20.dll"));
    FreeLibrary(LoadLibraryA("riched20.dll"));

    edit.SetWindowText("Bonjour tout le monde");
    edit.SetSel(8, 12); // "tout"
    CHARFORMAT2 cf{};
    cf.dwMask = CFM_BOLD | CFM_SIZE | CFM_COLOR;
    cf.dwEffects = CFE_BOLD;
    cf.yHeight = 14 * 20;
    cf.crTextColor = RGB(255, 0, 0);
    EXPECT_NE(edit.SetSelectionCharFormat(cf), 0);

    CHARFORMAT2 back{};
    back.cbSize = 12345; // set by the call
    const DWORD mask = static_cast<DWORD>(edit.GetSelectionCharFormat(back));
    EXPECT_EQ(back.cbSize, 84u);
    EXPECT_TRUE(mask & CFM_BOLD && mask & CFM_SIZE && mask & CFM_COLOR);
    EXPECT_TRUE(back.dwEffects & CFE_BOLD);
    EXPECT_EQ(back.yHeight, 280);
    EXPECT_EQ(back.crTextColor, RGB(255, 0, 0));
    EXPECT_FALSE(back.dwEffects & CFE_AUTOCOLOR);
    // A selection across the red run and the plain text: the differing attributes leave the mask.
    edit.SetSel(0, 12);
    const DWORD mixed = static_cast<DWORD>(edit.GetSelectionCharFormat(back));
    EXPECT_FALSE(mixed & CFM_BOLD);
    EXPECT_FALSE(mixed & CFM_COLOR);
    EXPECT_TRUE(mixed & CFM_FACE);
    CHARFORMAT2 def{};
    edit.GetDefaultCharFormat(def);
    EXPECT_FALSE(def.dwEffects & CFE_BOLD);
    EXPECT_STREQ(def.szFaceName, "Arial");

    // Paragraph formats.
    PARAFORMAT2 pf{};
    pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT;
    pf.wAlignment = PFA_CENTER;
    pf.dxStartIndent = 300;
    EXPECT_NE(edit.SetParaFormat(pf), 0);
    PARAFORMAT2 pb{};
    edit.GetParaFormat(pb);
    EXPECT_EQ(pb.cbSize, 188u);
    EXPECT_EQ(pb.wAlignment, PFA_CENTER);
    EXPECT_EQ(pb.dxStartIndent, 300);
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_LEFT;
    edit.SetParaFormat(pf);
    // A record of the wrong size is refused.
    CHARFORMAT2 wrong = cf;
    wrong.cbSize = 60;
    EXPECT_EQ(edit.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)), 0);

    // The capture: red pixels exist, and only right of the plain "Bonjour " (drawn in the default
    // font from the start indent).
    testsupport::ScopedTempDir dir;
    const std::string png = dir.file("rich.png");
    ASSERT_TRUE(win32::CaptureWindow(host.hwnd, png));
    HDC dc = GetDC(edit.GetSafeHwnd());
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE plain{};
    GetTextExtentPoint32A(dc, "Bonjour ", 8, &plain);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(edit.GetSafeHwnd(), dc);
    const int runLeft = 1 + 300 / 15 + plain.cx;
    const std::string python = testsupport::SystemPython();
    ASSERT_FALSE(python.empty());
    std::string out;
    const std::string code =
        "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); w, h = im.size; "
        "xs = [x for y in range(h) for x in range(w) if (lambda p: p[0] > 180 and p[1] < 90 and p[2] < 90)"
        "(im.getpixel((x, y)))]; print(len(xs), min(xs) if xs else -1, max(xs) if xs else -1)";
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"" + code + "\" '" + png + "'", &out), 0) << out;
    int count = 0, minX = 0, maxX = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &count, &minX, &maxX), 3) << out;
    EXPECT_GT(count, 20) << out;
    EXPECT_GE(minX, runLeft - 1) << out;
    EXPECT_LT(maxX, runLeft + 80) << out; // "tout" at 14 points bold is well under 80 pixels
}

// A system without "RICHED20.DLL": the module is withheld and the handle kept from an earlier
// creation dropped, so the next creation has to load it.
class WithoutTheModule {
public:
    WithoutTheModule() {
        AFX_RICHEDITEX_STATE* state = AfxGetRichEditExState();
        if (state->m_hInstRichEdit20)
            FreeLibrary(state->m_hInstRichEdit20);
        state->m_hInstRichEdit20 = nullptr;
        win32::WithholdBuiltInModuleForTesting("riched20", true);
    }
    ~WithoutTheModule() { Restore(); }
    void Restore() { win32::WithholdBuiltInModuleForTesting("riched20", false); }
};

TEST(RichEditCtrlEx, WithoutTheModuleCreateFailsLeavingNoWindowAndSucceedsOnceItIsBack) {
    Host host;
    WithoutTheModule without;
    EXPECT_EQ(LoadLibraryA(RICHEDIT_DLL20), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(InitRichEdit2());

    CRichEditCtrlEx edit;
    EXPECT_FALSE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 50), CWnd::FromHandle(host.hwnd), 102));
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
    EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), nullptr);
    EXPECT_EQ(AfxGetRichEditExState()->m_hInstRichEdit20, nullptr);
    // A caller that goes on with the failed control reaches no window.
    CHARFORMAT2 cf{};
    cf.dwMask = CFM_BOLD;
    EXPECT_EQ(edit.SetSelectionCharFormat(cf), 0);
    EXPECT_EQ(edit.GetDefaultCharFormat(cf), 0);
    EXPECT_EQ(cf.cbSize, 84u);
    PARAFORMAT2 pf{};
    EXPECT_EQ(edit.GetParaFormat(pf), 0);
    edit.SetAutoURLDetect(TRUE);

    // The module back: the same control is created and the library kept.
    without.Restore();
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 50), CWnd::FromHandle(host.hwnd), 102));
    EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), edit.GetSafeHwnd());
    HMODULE module = LoadLibraryA(RICHEDIT_DLL20);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(AfxGetRichEditExState()->m_hInstRichEdit20, module);
    FreeLibrary(module);
}

TEST(RichEditCtrlEx, TheRecordSizesAreThoseOfVersionTwo) {
    EXPECT_EQ(sizeof(CHARFORMAT2), 84u);
    EXPECT_EQ(sizeof(PARAFORMAT2), 188u);
}

} // namespace
