// The cache settings and threading dialogs: what they show of the settings, what OK writes back,
// the status text and its memory estimate.
#include "frames/CacheSettingsDialogs.h"

#include "audio/samples/SaveSampleBase.h"
#include "frames/FrameCache.h"
#include "frames/PreviewGeometry.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"

#include <windows.h>

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the script on the dialog with the caption while it is open; its answer ends the dialog.
class ScopedDialogScript {
public:
    // The captures are copies because the hook runs later, when the dialog opens, by which time
    // the constructor's arguments are gone. A question of another kind gets its own default
    // answer, so a message box raised while the dialog is open doesn't run the script.
    ScopedDialogScript(std::string caption, std::function<int(HWND)> script) {
        previous_ = win32::SetAnswerHook([caption, script](const win32::Question& q) {
            if (q.kind != "Dialog:" + caption)
                return q.defaultAnswer;
            // The window is looked up by its title, so the caption must match exactly. If it isn't
            // found, the test is marked as failed and the answer is IDCANCEL; the script never
            // gets a null handle.
            HWND dlg = FindWindowA(nullptr, caption.c_str());
            EXPECT_NE(dlg, nullptr);
            return dlg ? script(dlg) : IDCANCEL;
        });
    }
    // Scripts must end in the reverse order of their creation, since each one puts back the hook
    // it found.
    ~ScopedDialogScript() { win32::SetAnswerHook(previous_); }

private:
    win32::AnswerHook previous_;
};

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected. The tests use that to
// recognise a stored value that has no entry in the list.
int Selection(HWND dlg, int id) {
    return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
}

// CB_SETCURSEL doesn't notify the parent window, so CBN_SELCHANGE is sent by hand. Without it the
// dialog would not react as it does to a user's choice.
void Choose(HWND dlg, int id, int index) {
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// BM_CLICK acts like a mouse click: an automatic check box toggles and the parent gets BN_CLICKED.
// A second click on the same box therefore undoes the first.
void Click(HWND dlg, int id) {
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

// Text beyond 1023 characters is cut off, and the zeroed buffer yields an empty string when the
// control has no text.
std::string Text(HWND dlg, int id) {
    char buffer[1024] = {};
    GetDlgItemTextA(dlg, id, buffer, sizeof(buffer));
    return buffer;
}

constexpr const char* kCacheCaption = "Dynamic Frame Cache Settings";
constexpr const char* kThreadCaption = "Threading Settings";

// The service functions below capture nothing, so the picture size they report and the redraw
// count live in statics. The count outlasts a test and is reset in SetUp.
struct Output {
    static inline int32_t width = 720, height = 576;
    static inline int redraws = 0;
};
// The status text test depends on these answers: 720 x 576 feeds its memory estimate, and of the
// two reader flags reported here it expects "half" to be named.
const CacheDialogServices kServices = {
    [] { return true; },
    [] { return int32_t{3}; },
    [](int32_t* w, int32_t* h) {
        *w = Output::width;
        *h = Output::height;
        return true;
    },
    [] { ++Output::redraws; },
    [] { return uint32_t{READER_RES_HALF | READER_RES_QUARTER}; },
};

class CacheSettingsDialogTest : public ::testing::Test {
protected:
    // The dialogs write to process-wide settings, so these are saved before a test changes them.
    // Each test must itself set the values it checks, because the rest come from whatever state
    // the process is in.
    void SetUp() override {
        savedBase_ = new TSaveSampleBase(SaveSampleBase);
        savedVideo_ = VideoSettings;
        savedCopy_ = GetFastCopyMethod();
        savedMarks_ = GetDebugMarkFrames();
        savedBeep_ = GetCacheFaultBeep();
        SetCacheDialogServices(&kServices);
        Output::redraws = 0;
    }
    // Runs after a failed assertion too, so a failing test doesn't pass its settings on to the
    // next one.
    void TearDown() override {
        SetCacheDialogServices(nullptr);
        SaveSampleBase = *savedBase_;
        delete savedBase_;
        VideoSettings = savedVideo_;
        SetFastCopyMethod(savedCopy_);
        SetDebugMarkFrames(savedMarks_);
        SetCacheFaultBeep(savedBeep_);
    }

private:
    TSaveSampleBase* savedBase_ = nullptr; // large: kept off the stack
    TVideoSettings savedVideo_{};
    int32_t savedCopy_ = -1;
    DWORD savedMarks_ = 0;
    bool savedBeep_ = true;
};

// Each field stands for a different case: an exact entry, a value between entries, a value without
// an entry, a bit mask and a radio choice. The script first checks what is shown, then changes
// some controls and leaves the others, which shows that OK keeps untouched values.
TEST_F(CacheSettingsDialogTest, ShowsTheStoredValuesAndWritesTheChosenOnes) {
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SaveSampleBase.ssb_MaxFrameCaches = 23; // between entries: shown as "20", stored back as 20
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 10;
    SaveSampleBase.ssb_NumberOfReLoadFrames = 2;
    SaveSampleBase.ssb_InFrameBlockSize = 11;
    SaveSampleBase.ssb_MaxGPUFrameCaches = -1; // no entry: no selection, kept
    SaveSampleBase.ssb_CacheDisplayMode = 1;
    SaveSampleBase.ssb_TimeWindowFlags = 18; // 0x12: shown "Disabled"
    // 0x21 ticks two of the mark boxes and leaves the coloured bars unticked. Clicking that box
    // adds 0x2, which gives the 0x23 expected after OK.
    VideoSettings.vs_DebugMarkFrames = 0x21;
    SetFastCopyMethod(-1);
    SetCacheFaultBeep(false);
    ScopedDialogScript script(kCacheCaption, [](HWND dlg) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_OUT_ENABLE), BST_CHECKED);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_MAX_FRAMES), 4);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_PRELOAD), 2);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_RELOAD), 1);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_BLOCK_SIZE), 11);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_GPU_MAX), -1);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_COPY_FUNCTION), -1);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_MODE_FRAME_TIME), BST_CHECKED);
        EXPECT_EQ(Selection(dlg, IDC_CACHE_TIME_DISPLAY), 0);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_MARK_OUT_FRAMES), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_MARK_THREAD_BITMAPS), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_MARK_COLOURED_BARS), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CACHE_BEEP), BST_UNCHECKED);
        char text[32] = {};
        // CB_GETLBTEXT takes no buffer size, so text must be able to hold the whole entry; "SSE
        // C-Linux" needs 12 bytes with its terminator.
        SendDlgItemMessageA(dlg, IDC_CACHE_DVB_PRELOAD, CB_GETLBTEXT, 25, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "25");
        SendDlgItemMessageA(dlg, IDC_CACHE_COPY_FUNCTION, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "SSE C-Linux");
        // The stored 0x12 becomes 0x12 | 0x11 = 0x13; bit 0x2 takes no part in the time display
        // and survives.
        Choose(dlg, IDC_CACHE_TIME_DISPLAY, 3); // Bottom
        Choose(dlg, IDC_CACHE_RELOAD, 9);
        Click(dlg, IDC_CACHE_MARK_COLOURED_BARS);
        Click(dlg, IDC_CACHE_MODE_VBI_SYNC);
        Click(dlg, IDC_CACHE_BEEP);
        return IDOK;
    });
    EXPECT_EQ(ShowCacheSettingsDialog(nullptr), IDOK);
    EXPECT_EQ(SaveSampleBase.ssb_MaxFrameCaches, 20);
    EXPECT_EQ(SaveSampleBase.ssb_NumberOfPreLoadFrames, 10);
    // Entry 9 stands for 10 frames and entry 1 for 2, so this list counts from one while its
    // indices count from zero.
    EXPECT_EQ(SaveSampleBase.ssb_NumberOfReLoadFrames, 10);
    EXPECT_EQ(SaveSampleBase.ssb_InFrameBlockSize, 11);
    EXPECT_EQ(SaveSampleBase.ssb_MaxGPUFrameCaches, -1);
    EXPECT_EQ(SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback, 1);
    EXPECT_EQ(SaveSampleBase.ssb_CacheDisplayMode, 2);
    EXPECT_EQ(GetFastCopyMethod(), -1);
    // Bottom: 0x11 set, 0x4 and 0x8 clear, the other bits kept.
    EXPECT_EQ(SaveSampleBase.ssb_TimeWindowFlags, 0x13);
    EXPECT_EQ(VideoSettings.vs_DebugMarkFrames, 0x23);
    EXPECT_TRUE(GetCacheFaultBeep());
    EXPECT_EQ(Output::redraws, 1); // nothing plays: the current frame is painted again
}

// The choice reaches the control and its notification before Cancel, so the test fails if a
// selection is written to the settings before OK.
TEST_F(CacheSettingsDialogTest, CancelChangesNothing) {
    SaveSampleBase.ssb_MaxFrameCaches = 35;
    ScopedDialogScript script(kCacheCaption, [](HWND dlg) {
        Choose(dlg, IDC_CACHE_MAX_FRAMES, 1);
        return IDCANCEL;
    });
    EXPECT_EQ(ShowCacheSettingsDialog(nullptr), IDCANCEL);
    EXPECT_EQ(SaveSampleBase.ssb_MaxFrameCaches, 35);
    EXPECT_EQ(Output::redraws, 0);
}

// One frame takes 720 x 576 x 3 = 1244160 bytes. Fifty of them are 62208000 bytes, or 59.3 MB of
// 1048576 bytes, shown as 59; ninety give 106.8, shown as 106. The estimate is rounded down.
TEST_F(CacheSettingsDialogTest, StatusTextEstimatesTheShownCaches) {
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SaveSampleBase.ssb_UseDynamicInFrameCache = 0;
    SaveSampleBase.ssb_MaxFrameCaches = 50;
    SaveSampleBase.ssb_InFrameBlockSize = 20;
    SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 0;
    std::string first, withIn, without;
    ScopedDialogScript script(kCacheCaption, [&](HWND dlg) {
        first = Text(dlg, IDC_CACHE_STATUS_TEXT);
        Click(dlg, IDC_CACHE_IN_ENABLE); // + 2 x 20 frames
        withIn = Text(dlg, IDC_CACHE_STATUS_TEXT);
        // With both caches unticked no frames are counted, so the estimate falls to 0 MB. The text
        // follows the boxes at once, without OK.
        Click(dlg, IDC_CACHE_OUT_ENABLE);
        Click(dlg, IDC_CACHE_IN_ENABLE);
        without = Text(dlg, IDC_CACHE_STATUS_TEXT);
        return IDCANCEL;
    });
    ShowCacheSettingsDialog(nullptr);
    // The comparison stops before "available" because the amount of free memory differs from one
    // machine and run to the next.
    EXPECT_EQ(
        first.substr(0, first.find("available")),
        "Sound: DirectSound  \tHiPrio Timer: off  \tFLAG_AVI_PRIO: off\nDrawing: VideoMixingRenderer9  \tVBI "
        "wait: off\tVideo Reader res: half\n\nUsing the settings above, Caches need at the current image "
        "resolution up to 59 MB of system memory while playback, ");
    EXPECT_NE(withIn.find("up to 106 MB"), std::string::npos); // 720 x 576 x 3 x 90 frames
    EXPECT_NE(without.find("up to 0 MB"), std::string::npos);
}

// The facts are passed in directly, without a dialog. The first row sets two resolution flags and
// expects the larger one to be named, and a mode or resolution without a name must read as
// unknown.
TEST(CacheStatusText, NamesEachStateAsShown) {
    struct Case {
        int32_t mode;
        uint32_t res;
        const char* drawing;
        const char* reader;
    } cases[] = {
        {0, READER_RES_FULL | READER_RES_SMALL, "Drawing: VideoForWindows", "res: full"},
        {6, READER_RES_SMALL, "Drawing: Direct3DDraw", "res: small"},
        {2, READER_RES_QUARTER, "Drawing: (unknown)", "res: quarter"},
        {-1, 0, "Drawing: (unknown)", "res: unknown"},
    };
    for (const Case& c : cases) {
        TCacheStatusFacts f;
        f.displayModeId = c.mode;
        f.readerResolution = c.res;
        f.aviPrio = true;
        f.vbiWait = true;
        f.availableMB = 1234;
        std::string text = FormatCacheStatusText(f);
        EXPECT_NE(text.find(c.drawing), std::string::npos) << text;
        EXPECT_NE(text.find(c.reader), std::string::npos) << text;
        EXPECT_NE(text.find("Sound: Wave"), std::string::npos);
        EXPECT_NE(text.find("FLAG_AVI_PRIO: ON\n"), std::string::npos);
        EXPECT_NE(text.find("VBI wait: ON\t"), std::string::npos);
        EXPECT_NE(text.find("available 1234 MB."), std::string::npos);
    }
}

// Bit 0x1 switches the display on and 0x4, 0x8 or 0x10 gives the position. 0x1D has all three
// position bits and shows entry 1, so 0x4 comes first; 0x12 lacks 0x1 and shows entry 0. Choosing
// entry 2 there clears 0x10, keeps 0x2 and sets 0x9, giving 0x0B.
TEST(CacheStatusText, TimeDisplayFlagsBothWays) {
    struct Case {
        int32_t flags;
        int shown;
        int chosen;
        int32_t stored;
    } cases[] = {
        {0x00, 0, 1, 0x05}, {0x05, 1, 2, 0x09}, {0x09, 2, 3, 0x11},
        {0x11, 3, 0, 0x00}, {0x1D, 1, 3, 0x11}, {0x12, 0, 2, 0x0B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeDisplayIndexOf(c.flags), c.shown) << c.flags;
        EXPECT_EQ(ApplyTimeDisplayIndex(c.flags, c.chosen), c.stored) << c.flags;
    }
}

TEST_F(CacheSettingsDialogTest, ThreadingDialogStoresBitsAndKnownPriorities) {
    // Bit 0x100 lies outside the five low bits and must survive OK. Unticking object drawing takes
    // 0x4 from 0x1F and leaves 0x1B.
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0x1F | 0x100;
    SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[0] = -15;
    SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[1] = -2; // not in the list
    SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[2] = -1;
    ScopedDialogScript script(kThreadCaption, [](HWND dlg) {
        EXPECT_EQ(Selection(dlg, IDC_THREAD_ARRANGER_PRIORITY), 2);
        EXPECT_EQ(Selection(dlg, IDC_THREAD_CACHE_PRIORITY), -1);
        EXPECT_EQ(Selection(dlg, IDC_THREAD_PRELOAD_PRIORITY), 1);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_THREAD_OBJECT_DRAWING), BST_CHECKED);
        Click(dlg, IDC_THREAD_OBJECT_DRAWING); // bit 0x4
        Choose(dlg, IDC_THREAD_PRELOAD_PRIORITY, 0);
        return IDOK;
    });
    EXPECT_EQ(ShowThreadingSettingsDialog(nullptr), IDOK);
    EXPECT_EQ(SaveSampleBase.ssb_ThreadedArrangerHandlingFlags, 0x1B | 0x100);
    EXPECT_EQ(SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[0], -15);
    // The -2 had no entry and so no selection, and OK stores 0 for it. This differs from the cache
    // dialog, where a GPU maximum without an entry keeps its old value.
    EXPECT_EQ(SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[1], 0);
    EXPECT_EQ(SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[2], 0);
}

} // namespace
