// The option word's dialog: controls from the word, the word rebuilt from the controls with the
// bits that have no control kept, the kernel radios without SSE2, "Default", and the word
// stored when the dialog closes.
#include "video/CVideoEngineOptionsDialog.h"

#include "TestSupport.h"
#include "core/AppServices.h"

#include <gtest/gtest.h>

namespace {

bool g_sse2 = true;

struct DialogTest : ::testing::Test {
    void SetUp() override {
        CAppServices::SetSettingsFile(dir.file("movanto.ini").c_str());
        CVideoEngineOptionsDialog::s_hasSSE2 = [] { return g_sse2; };
        g_sse2 = true;
        VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT);
        dialog = new CVideoEngineOptionsDialog(nullptr, &dialog);
        ASSERT_TRUE(dialog->GetSafeHwnd());
    }
    void TearDown() override {
        if (dialog)
            ::SendMessageA(dialog->GetSafeHwnd(), WM_CLOSE, 0, 0);
        VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT);
    }
    HWND Item(int id) { return ::GetDlgItem(dialog->GetSafeHwnd(), id); }
    bool Checked(int id) { return ::IsDlgButtonChecked(dialog->GetSafeHwnd(), id) == BST_CHECKED; }
    void Click(int id) {
        HWND h = Item(id);
        const bool radio = id >= IDC_VEO_KERNEL_PLAIN;
        if (radio)
            for (int r = IDC_VEO_KERNEL_PLAIN; r <= IDC_VEO_KERNEL_DP4_V3; ++r)
                ::CheckDlgButton(dialog->GetSafeHwnd(), r, r == id ? BST_CHECKED : BST_UNCHECKED);
        else
            ::CheckDlgButton(dialog->GetSafeHwnd(), id, Checked(id) ? BST_UNCHECKED : BST_CHECKED);
        ::SendMessageA(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(h));
    }
    testsupport::ScopedTempDir dir;
    CVideoEngineOptionsDialog* dialog = nullptr;
};

} // namespace

TEST_F(DialogTest, ClicksRebuildTheWordAndKeepTheBitsWithoutControls) {
    EXPECT_TRUE(Checked(IDC_VEO_SUPERSAMPLE));
    EXPECT_TRUE(Checked(IDC_VEO_SUBPIXEL_DYN));
    EXPECT_TRUE(Checked(IDC_VEO_HQ_SUBPIXEL_MOVE));
    EXPECT_FALSE(Checked(IDC_VEO_HQ_SUBPIXEL_DYN));
    EXPECT_TRUE(Checked(IDC_VEO_KERNEL_PLAIN));
    // A click that changes nothing visible keeps field restore (0x10000000) and adds the kernel.
    Click(IDC_VEO_KERNEL_PLAIN);
    EXPECT_EQ(VideoEngineFlags.load(), 0x10000017u);
    Click(IDC_VEO_HQ_SUBPIXEL_DYN);
    EXPECT_EQ(VideoEngineFlags.load(), 0x1000001Fu);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_VEO_KERNEL_DP4_V2)));
    Click(IDC_VEO_KERNEL_DP4_V2);
    EXPECT_EQ(VideoEngineFlags.load() & VIDENG_KERNEL_MASK, 0x40u);
    // Clearing 2503 disables the dependants but keeps their checks and the word's bit 0x8.
    Click(IDC_VEO_SUBPIXEL_DYN);
    EXPECT_EQ(VideoEngineFlags.load(), 0x1000004Eu);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_VEO_HQ_SUBPIXEL_DYN)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_VEO_HQ_SUBPIXEL_MOVE)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_VEO_KERNEL_PLAIN)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_VEO_KERNEL_DP4_V3)));
    EXPECT_TRUE(Checked(IDC_VEO_HQ_SUBPIXEL_DYN));
    // "Default" brings the start word and its controls back.
    Click(IDC_VEO_DEFAULT);
    EXPECT_EQ(VideoEngineFlags.load(), VIDENG_FLAGS_DEFAULT);
    EXPECT_TRUE(Checked(IDC_VEO_SUBPIXEL_DYN));
    EXPECT_FALSE(Checked(IDC_VEO_HQ_SUBPIXEL_DYN));
    EXPECT_TRUE(Checked(IDC_VEO_KERNEL_PLAIN));
    EXPECT_FALSE(Checked(IDC_VEO_KERNEL_DP4_V2));
}

TEST_F(DialogTest, WithoutSSE2TheKernelIsThePlainOne) {
    g_sse2 = false;
    VideoEngineFlags.store(0x10000039u); // kernel 3 with 0x8 and 0x1
    ::SendMessageA(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_VEO_DEFAULT, BN_CLICKED), 0);
    VideoEngineFlags.store(0x10000039u);
    dialog->ReadFlagsToControls();
    EXPECT_EQ(VideoEngineFlags.load() & VIDENG_KERNEL_MASK, 0x10u);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_VEO_KERNEL_SSE2)));
    EXPECT_TRUE(Checked(IDC_VEO_KERNEL_DP4_V1)) << "the checked radio stays until the next rebuild";
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_VEO_KERNEL_PLAIN)));
}

TEST_F(DialogTest, ClosingStoresTheWordAndClearsTheOwnersPointer) {
    Click(IDC_VEO_SUPERSAMPLE); // off
    ::SendMessageA(dialog->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(CAppServices::ReadSettingInt("Video Settings", "VEFlags", 0), int(0x10000013u));
    // Space goes to the active view, or nowhere.
    dialog = new CVideoEngineOptionsDialog(nullptr, &dialog);
    MSG m{dialog->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0, 0, {}};
    EXPECT_TRUE(dialog->PreTranslateMessage(&m));
}
