/*
 * Shows two modal dialogs, one for the frame cache and one for the cache threads, and writes the
 * chosen values into the global settings. Each dialog works on its own copy: the constructor takes
 * it from SaveSampleBase and its neighbours, OnInitDialog puts it into the controls and OnOK reads
 * the controls back into it. The Show functions write the copy to the globals only when DoModal
 * returns IDOK, so a cancel changes no setting. Dialog templates are built in code and registered
 * before the first dialog is shown. Facts about drawing and the readers come through an optional
 * table of service functions.
 */
#include "frames/CacheSettingsDialogs.h"

#include <afxwin.h>

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "frames/FrameCache.h"
#include "frames/PreviewGeometry.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"

#include <windows.h>

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "core/ServiceSeams.h"

#include <afxres.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Holds the caller's pointer, not a copy of the table, so a registered table must stay alive until
// another one or null is set.
std::atomic<const CacheDialogServices*> g_services{nullptr};
// Stands in when nothing is registered, so callers always get a table to look at and test the
// single function pointers before calling them.
const CacheDialogServices kNoServices{};

// The beep switch is the cache's own (SignalCacheFault); the dialog only shows and sets it.
constexpr int kPriorities[] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_IDLE};
// Runs parallel to kPriorities: the list index picks the name here and the value there, so both
// arrays need the same order and length.
constexpr const char* kPriorityNames[] = {"THREAD_PRIORITY_NORMAL", "THREAD_PRIORITY_BELOW_NORMAL",
                                          "THREAD_PRIORITY_IDLE"};
// The position is the number that GetFastCopyMethod and SetFastCopyMethod deal in, so reordering
// the names would make the dialog choose another routine. The count 6 in OnInitDialog and the top
// index 5 there depend on this length.
constexpr const char* kCopyRoutines[] = {"MyCopyMemory()",
                                         "AMD optimized",
                                         "Standard memcpy()",
                                         "MMX NoCache 16 Bytes",
                                         "MMX NoCache 16 Bytes Prefetch",
                                         "SSE C-Linux"};

// A list of numbers as the dialog shows them: two digits, from first in steps.
struct NumberList {
    int id;
    int first;
    int count;
    int step;
};
// The last value offered is first + (count - 1) * step: the maximum frames run from 0 to 100 (0 +
// 20 * 5), the reload frames from 1 to 10. UpdateCacheStatusText works with the steps of the
// maximum frames and block size lists directly, so a change of those two has to be made there as
// well.
constexpr NumberList kNumberLists[] = {
    {IDC_CACHE_MAX_FRAMES, 0, 21, 5}, {IDC_CACHE_PRELOAD, 0, 20, 5},      {IDC_CACHE_RELOAD, 1, 10, 1},
    {IDC_CACHE_BLOCK_SIZE, 0, 41, 1}, {IDC_CACHE_DVB_MAX, 0, 21, 5},      {IDC_CACHE_DVB_PRELOAD, 0, 26, 1},
    {IDC_CACHE_GPU_MAX, 0, 26, 1},    {IDC_CACHE_TIMER_PERIOD, 0, 61, 1},
};

// Finds the list by its control id. The fallback to the first list keeps the reference valid; the
// ids that both OnInitDialog and OnOK pass are all in the table.
const NumberList& ListOf(int id) {
    for (const NumberList& l : kNumberLists)
        if (l.id == id)
            return l;
    return kNumberLists[0];
}

// The entry of a stored value: the largest entry not above it; none below the first.
int IndexOf(const NumberList& l, int32_t value) {
    // The division truncates towards zero, so without this test a value of -3 in a list with step
    // 5 would give index 0 and select the first entry instead of none.
    if (value < l.first)
        return -1;
    // Rounds down and stops at the last entry: with first 0, step 5 and 21 entries, 12 gives index
    // 2 (shown as 10) and 250 gives index 20 (shown as 100).
    return std::min((value - l.first) / l.step, l.count - 1);
}

// Without a selection the stored value stays as it was.
int32_t ValueOf(const NumberList& l, int index, int32_t stored) {
    // The reverse of IndexOf for values that are on the list: index 2 with step 5 gives 10. A
    // negative index is what the combo box reports when nothing is selected.
    return index < 0 ? stored : l.first + index * l.step;
}

// Ties a check box to one bit of the debug mark value. OnInitDialog and OnOK both walk the table,
// so a further mark needs an entry here and a control in the template.
struct MarkBit {
    int id;
    int32_t bit;
};
constexpr MarkBit kMarkBits[] = {
    {IDC_CACHE_MARK_OUT_FRAMES, 0x1},         {IDC_CACHE_MARK_COLOURED_BARS, 0x2},
    {IDC_CACHE_MARK_ASPECT_BORDERS, 0x4},     {IDC_CACHE_MARK_EXPORT_TIMESTAMP, 0x8},
    {IDC_CACHE_MARK_OPTIMISATION_MODE, 0x10}, {IDC_CACHE_MARK_THREAD_BITMAPS, 0x20},
};

struct ThreadBit {
    int id;
    int32_t bit;
};
// The bits are those of the THREADING_ switches that the cache threads test: object handling is
// THREADING_ENGINE_FRAMES, object drawing THREADING_THUMBNAILS and bitmap preloading
// THREADING_PICTURES.
constexpr ThreadBit kThreadBits[] = {
    {IDC_THREAD_USE, 0x1},    {IDC_THREAD_OBJECT_HANDLING, 0x8},  {IDC_THREAD_OBJECT_DRAWING, 0x4},
    {IDC_THREAD_CURSOR, 0x2}, {IDC_THREAD_PRELOAD_BITMAPS, 0x10},
};
// The priority lists and the setting index each stores.
constexpr std::pair<int, int> kPriorityLists[] = {
    {IDC_THREAD_CACHE_PRIORITY, 1}, {IDC_THREAD_ARRANGER_PRIORITY, 0}, {IDC_THREAD_PRELOAD_PRIORITY, 2}};

// CBS_SORT is left out on purpose of the index: entries keep the order in which they are added, so
// a selection index equals the position in the table that filled the list.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// Places a label and its combo box in one row. The label sits 2 units lower to line up with the
// text in the box, and the box starts 92 units to the right, just past the 90 unit label. The
// height of 120 includes the dropped-down part of the list.
void AddLabelledList(win32::DialogTemplate& t, const char* label, int id, short x, short y) {
    t.AddItem("Static", label, SS_LEFT, IDC_STATIC, x, y + 2, 90, 8);
    t.AddItem("ComboBox", "", kList, id, short(x + 92), y, 60, 120);
}

// Describes the cache dialog in dialog units and registers it under the id that the dialog's
// constructor passes to CDialog. Items are created in this order, which is also the tab order.
void BuildCacheTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 400;
    t.cy = 330;
    t.caption = "Dynamic Frame Cache Settings";
    t.AddItem("Button", "Enable Out Cache", kCheck | WS_GROUP, IDC_CACHE_OUT_ENABLE, 7, 7, 150, 10);
    AddLabelledList(t, "Maximum Frames In Cache", IDC_CACHE_MAX_FRAMES, 7, 20);
    AddLabelledList(t, "Frames For Preload", IDC_CACHE_PRELOAD, 7, 36);
    AddLabelledList(t, "Frames For Reload", IDC_CACHE_RELOAD, 7, 52);
    t.AddItem("Button", "Enable In Cache", kCheck, IDC_CACHE_IN_ENABLE, 7, 70, 150, 10);
    AddLabelledList(t, "Block Size (# of Frames)", IDC_CACHE_BLOCK_SIZE, 7, 83);
    AddLabelledList(t, "Max DVB Frames", IDC_CACHE_DVB_MAX, 7, 99);
    AddLabelledList(t, "DVB For Preload", IDC_CACHE_DVB_PRELOAD, 7, 115);
    AddLabelledList(t, "Max GPU Frames", IDC_CACHE_GPU_MAX, 7, 131);
    // WS_GROUP opens the radio group. The two buttons after it carry no WS_GROUP and so belong to
    // it, and the next item with the style closes it; an item put between them would become part
    // of the group.
    t.AddItem("Button", "Standard", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IDC_CACHE_MODE_STANDARD, 7,
              149, 60, 10);
    t.AddItem("Button", "Frame time", BS_AUTORADIOBUTTON, IDC_CACHE_MODE_FRAME_TIME, 70, 149, 60, 10);
    t.AddItem("Button", "VBI Sync", BS_AUTORADIOBUTTON, IDC_CACHE_MODE_VBI_SYNC, 133, 149, 60, 10);
    t.AddItem("Button", "Don't use Cache Memory Management", kCheck | WS_GROUP,
              IDC_CACHE_NO_MEMORY_MANAGEMENT, 205, 7, 188, 10);
    t.AddItem("Button", "Playback without Cursor and Position Controls", kCheck, IDC_CACHE_NO_CURSOR, 205, 20,
              188, 10);
    t.AddItem("Button", "Use Beep Function For Cache Faults", kCheck, IDC_CACHE_BEEP, 205, 33, 188, 10);
    AddLabelledList(t, "Timer period in Millis", IDC_CACHE_TIMER_PERIOD, 205, 46);
    t.AddItem("Static", "Copy function for frames", SS_LEFT, IDC_STATIC, 205, 64, 90, 8);
    t.AddItem("ComboBox", "", kList, IDC_CACHE_COPY_FUNCTION, 297, 62, 96, 120);
    t.AddItem("Static", "DrawModeForCursor:", SS_LEFT, IDC_STATIC, 205, 80, 90, 8);
    t.AddItem("ComboBox", "", kList, IDC_CACHE_CURSOR_DRAW_MODE, 297, 78, 96, 120);
    t.AddItem("Static", "DrawPos for TimeDisplay:", SS_LEFT, IDC_STATIC, 205, 96, 90, 8);
    t.AddItem("ComboBox", "", kList, IDC_CACHE_TIME_DISPLAY, 297, 94, 96, 120);
    t.AddItem("Button", "Mark OutCache Frames", kCheck, IDC_CACHE_MARK_OUT_FRAMES, 205, 112, 188, 10);
    t.AddItem("Button", "Use Colored Bars for DrawMode", kCheck, IDC_CACHE_MARK_COLOURED_BARS, 205, 124, 188,
              10);
    t.AddItem("Button", "Mark Aspect Ratio Correction Borders", kCheck, IDC_CACHE_MARK_ASPECT_BORDERS, 205,
              136, 188, 10);
    t.AddItem("Button", "Enable TimeStamp marking for exports", kCheck, IDC_CACHE_MARK_EXPORT_TIMESTAMP, 205,
              148, 188, 10);
    t.AddItem("Button", "Print Video Optimization Mode", kCheck, IDC_CACHE_MARK_OPTIMISATION_MODE, 205, 160,
              188, 10);
    t.AddItem("Button", "Mark Bitmaps loaded by separate thread", kCheck, IDC_CACHE_MARK_THREAD_BITMAPS, 205,
              172, 188, 10);
    t.AddItem("Button", "Performance status", BS_GROUPBOX, IDC_STATIC, 7, 190, 386, 110);
    t.AddItem("Static", "", SS_LEFT, IDC_CACHE_STATUS_TEXT, 14, 202, 372, 94);
    // IDOK and IDCANCEL are the ids that CDialog routes to OnOK and OnCancel, so the two buttons
    // need no entries in the message map.
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 286, 308, 50, 14);
    t.AddItem("Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 343, 308, 50, 14);
    // Child controls without WS_VISIBLE would be created hidden; setting it here covers each item
    // added above.
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_CACHE_SETTINGS, t);
}

// Built the same way as the cache dialog. The three priority boxes are filled later from
// kPriorityNames, and kPriorityLists decides which setting each of them stands for.
void BuildThreadingTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 260;
    t.cy = 190;
    t.caption = "Threading Settings";
    t.AddItem("Button", "Use Threading", kCheck | WS_GROUP, IDC_THREAD_USE, 7, 7, 200, 10);
    t.AddItem("Button", "Cache", BS_GROUPBOX, IDC_STATIC, 7, 20, 246, 48);
    t.AddItem("Button", "Object handling (preview in videomonitor)", kCheck, IDC_THREAD_OBJECT_HANDLING, 14,
              31, 230, 10);
    t.AddItem("Button", "Object drawing (creating thumbnails)", kCheck, IDC_THREAD_OBJECT_DRAWING, 14, 42,
              230, 10);
    t.AddItem("Static", "Thread priority:", SS_LEFT, IDC_STATIC, 14, 55, 70, 8);
    t.AddItem("ComboBox", "", kList, IDC_THREAD_CACHE_PRIORITY, 90, 53, 150, 60);
    t.AddItem("Button", "Arranger", BS_GROUPBOX, IDC_STATIC, 7, 72, 246, 37);
    t.AddItem("Button", "Cursor positioning", kCheck, IDC_THREAD_CURSOR, 14, 83, 230, 10);
    t.AddItem("Static", "Thread priority:", SS_LEFT, IDC_STATIC, 14, 96, 70, 8);
    t.AddItem("ComboBox", "", kList, IDC_THREAD_ARRANGER_PRIORITY, 90, 94, 150, 60);
    t.AddItem("Button", "Preloading", BS_GROUPBOX, IDC_STATIC, 7, 113, 246, 37);
    t.AddItem("Button", "Preloading Bitmaps", kCheck, IDC_THREAD_PRELOAD_BITMAPS, 14, 124, 230, 10);
    t.AddItem("Static", "Thread priority:", SS_LEFT, IDC_STATIC, 14, 137, 70, 8);
    t.AddItem("ComboBox", "", kList, IDC_THREAD_PRELOAD_PRIORITY, 90, 135, 150, 60);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 146, 168, 50, 14);
    t.AddItem("Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 203, 168, 50, 14);
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_THREADING_SETTINGS, t);
}

// Empties the box first, so filling it again does not add the entries twice. The array must hold
// at least count strings.
void FillList(HWND dlg, int id, const char* const* texts, int count) {
    ::SendDlgItemMessageA(dlg, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        ::SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

// An index of -1 clears the selection, which is how a stored value that has no entry is shown.
void Select(HWND dlg, int id, int index) {
    ::SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Gives -1 (CB_ERR) when nothing is selected; the OnOK handlers depend on this to recognise an
// untouched, empty choice.
int SelectionOf(HWND dlg, int id) {
    return static_cast<int>(::SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
}

} // namespace

// Null takes the registered table away again, after which GetCacheDialogServices returns the empty
// one.
void SetCacheDialogServices(const CacheDialogServices* services) {
    NoteServiceSeam("SetCacheDialogServices", services != nullptr);
    g_services.store(services);
    NoteServiceTableSource("SetCacheDialogServices", [] { return g_services.load(); });
}

const CacheDialogServices& GetCacheDialogServices() {
    // Loads the pointer once, so the test and the dereference see the same table even if another
    // one is set in between.
    const CacheDialogServices* s = g_services.load();
    return s ? *s : kNoServices;
}

// Gathers the values from three places: the saved settings, the video settings for the debug
// marks, and the getters for the beep and the copy routine. StoreCacheSettings is the counterpart,
// and a new field has to be added to both.
void LoadCacheSettings(TCacheSettingsValues* v) {
    const TSaveSampleBase& s = SaveSampleBase;
    v->useOutCache = s.ssb_UseDynamicFrameCache;
    v->maxFrames = s.ssb_MaxFrameCaches;
    v->preload = s.ssb_NumberOfPreLoadFrames;
    v->reload = s.ssb_NumberOfReLoadFrames;
    v->useInCache = s.ssb_UseDynamicInFrameCache;
    v->blockSize = s.ssb_InFrameBlockSize;
    v->dvbMax = s.ssb_DVBMaxFrameCaches;
    v->dvbPreload = s.ssb_DVBNumberOfPreLoadFrames;
    v->gpuMax = s.ssb_MaxGPUFrameCaches;
    v->displayMode = s.ssb_CacheDisplayMode;
    v->noMemoryManagement = s.ssb_NoUseDynamicFrameCacheMemoryManagement;
    v->beep = GetCacheFaultBeep() ? 1 : 0;
    v->timerPeriod = s.ssb_FeederPeriod;
    v->memCpyIndex = GetFastCopyMethod();
    v->cursorDrawMode = s.ssb_CursorDrawMode;
    v->timeWindowFlags = s.ssb_TimeWindowFlags;
    v->debugMarkFrames = VideoSettings.vs_DebugMarkFrames;
}

// Writes each value to its owner. Some have more than one: the out cache switch also goes to the
// video settings and decides the multimedia timer, and the debug marks go to the setting as well
// as through SetDebugMarkFrames. Changing just one of these places would leave the others at the
// old value.
void StoreCacheSettings(const TCacheSettingsValues& v) {
    TSaveSampleBase& s = SaveSampleBase;
    s.ssb_UseDynamicFrameCache = v.useOutCache;
    VideoSettings.vs_UseDynamicFrameCache = v.useOutCache;
    // The timer follows the out cache switch, so any value set for it elsewhere is replaced on
    // each confirmed dialog.
    s.ssb_UseMultiMediaTimerForVideoPlayback = v.useOutCache ? 1 : 0;
    s.ssb_MaxFrameCaches = v.maxFrames;
    s.ssb_NumberOfPreLoadFrames = v.preload;
    s.ssb_NumberOfReLoadFrames = v.reload;
    s.ssb_UseDynamicInFrameCache = v.useInCache;
    s.ssb_InFrameBlockSize = v.blockSize;
    s.ssb_DVBMaxFrameCaches = v.dvbMax;
    s.ssb_DVBNumberOfPreLoadFrames = v.dvbPreload;
    s.ssb_MaxGPUFrameCaches = v.gpuMax;
    s.ssb_CacheDisplayMode = v.displayMode;
    s.ssb_NoUseDynamicFrameCacheMemoryManagement = v.noMemoryManagement;
    SetCacheFaultBeep(v.beep != 0);
    s.ssb_FeederPeriod = v.timerPeriod;
    SetFastCopyMethod(v.memCpyIndex);
    s.ssb_CursorDrawMode = v.cursorDrawMode;
    s.ssb_TimeWindowFlags = v.timeWindowFlags;
    VideoSettings.vs_DebugMarkFrames = v.debugMarkFrames;
    SetDebugMarkFrames(static_cast<DWORD>(v.debugMarkFrames));
}

// Builds the text from the given facts alone and reads no control or global, so it gives the same
// result for the same facts. Display modes other than 0, 3 and 6, including the -1 used without a
// service, appear as "(unknown)".
std::string FormatCacheStatusText(const TCacheStatusFacts& f) {
    const char* drawing = "(unknown)";
    switch (f.displayModeId) {
    case 0:
        drawing = "VideoForWindows";
        break;
    case 3:
        drawing = "VideoMixingRenderer9";
        break;
    case 6:
        drawing = "Direct3DDraw";
        break;
    default:
        break;
    }
    const char* resolution = "unknown";
    // The tests run from full down to small, so when several bits are set the first one in that
    // order is named; with none of them set the text stays "unknown".
    if (f.readerResolution & READER_RES_FULL)
        resolution = "full";
    else if (f.readerResolution & READER_RES_HALF)
        resolution = "half";
    else if (f.readerResolution & READER_RES_QUARTER)
        resolution = "quarter";
    else if (f.readerResolution & READER_RES_SMALL)
        resolution = "small";
    int64_t frames = 0;
    // The in cache counts with twice its block size and the out cache with its maximum. A cache
    // that is switched off in the dialog adds nothing.
    if (f.inCacheShown)
        frames += 2 * static_cast<int64_t>(f.blockSizeShown);
    if (f.outCacheShown)
        frames += f.maxFramesShown;
    // Three bytes per pixel, in whole megabytes rounded down. For 720 x 576 with block size 10 and
    // 50 out frames: 2 * 10 + 50 = 70 frames, 720 * 576 * 3 * 70 = 87091200 bytes, shown as 83 MB.
    // Without a known frame size the dimensions decide the result in the same way.
    const int64_t need = f.frameWidth * f.frameHeight * 3 * frames / (1 << 20);
    char text[512];
    snprintf(
        text, sizeof(text),
        "Sound: %s  \tHiPrio Timer: %s  \tFLAG_AVI_PRIO: %s\nDrawing: %s  \tVBI wait: %s\tVideo Reader "
        "res: %s\n\nUsing the settings above, Caches need at the current image resolution up to %ld MB of "
        "system memory while playback, available %ld MB.",
        f.directSound ? "DirectSound" : "Wave", f.hiPrioTimer ? "ON" : "off", f.aviPrio ? "ON" : "off",
        drawing, f.vbiWait ? "ON" : "off", resolution, static_cast<long>(need),
        static_cast<long>(f.availableMB));
    return text;
}

// Turns the list index into flag bits. The show bit and all three position bits are cleared first,
// so an earlier position cannot remain beside the new one; other bits of the flags pass through
// unchanged. Index 0 and unknown indexes leave the display off.
int32_t ApplyTimeDisplayIndex(int32_t flags, int index) {
    flags &= ~(TIME_WINDOW_SHOW | TIME_WINDOW_TOP | TIME_WINDOW_MIDDLE | TIME_WINDOW_BOTTOM);
    switch (index) {
    case 1:
        return flags | TIME_WINDOW_SHOW | TIME_WINDOW_TOP;
    case 2:
        return flags | TIME_WINDOW_SHOW | TIME_WINDOW_MIDDLE;
    case 3:
        return flags | TIME_WINDOW_SHOW | TIME_WINDOW_BOTTOM;
    default:
        return flags;
    }
}

// The reverse of ApplyTimeDisplayIndex. Position bits count only while the show bit is set; top
// goes before middle, and a shown display with neither of them is listed as bottom.
int TimeDisplayIndexOf(int32_t flags) {
    if (!(flags & TIME_WINDOW_SHOW))
        return 0;
    if (flags & TIME_WINDOW_TOP)
        return 1;
    if (flags & TIME_WINDOW_MIDDLE)
        return 2;
    return 3;
}

// Gives -1 for a priority that is not among the three offered, which leaves the box without a
// selection.
int PriorityIndexOf(int32_t value) {
    for (int i = 0; i < 3; ++i)
        if (kPriorities[i] == value)
            return i;
    return -1;
}

// An index outside the table gives 0, which is also the value of THREAD_PRIORITY_NORMAL, so a box
// left without a selection is stored as normal priority.
int32_t PriorityOfIndex(int index) {
    return index >= 0 && index < 3 ? kPriorities[index] : 0;
}

void RegisterCacheSettingsTemplates() {
    // The static's initialiser runs once per process, so both constructors can call this freely
    // and the templates are registered a single time.
    static const bool once = [] {
        BuildCacheTemplate();
        BuildThreadingTemplate();
        return true;
    }();
    (void)once;
}

// ---- the cache settings dialog ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDynamicFrameCacheSettings, CDialog)
ON_CBN_SELCHANGE(IDC_CACHE_MAX_FRAMES, &CDynamicFrameCacheSettings::OnCacheChoiceChanged)
ON_CBN_SELCHANGE(IDC_CACHE_BLOCK_SIZE, &CDynamicFrameCacheSettings::OnCacheChoiceChanged)
ON_BN_CLICKED(IDC_CACHE_OUT_ENABLE, &CDynamicFrameCacheSettings::OnCacheChoiceChanged)
ON_BN_CLICKED(IDC_CACHE_IN_ENABLE, &CDynamicFrameCacheSettings::OnCacheChoiceChanged)
END_MESSAGE_MAP()

CDynamicFrameCacheSettings::CDynamicFrameCacheSettings(CWnd* parent) : CDialog(IDD_CACHE_SETTINGS, parent) {
    // The base constructor only needs the template's id; the template itself must be registered by
    // the time DoModal creates the window.
    RegisterCacheSettingsTemplates();
    LoadCacheSettings(&m_values);
}

int CDynamicFrameCacheSettings::Selection(int id) const {
    return SelectionOf(GetSafeHwnd(), id);
}

bool CDynamicFrameCacheSettings::Checked(int id) const {
    return ::IsDlgButtonChecked(GetSafeHwnd(), id) == BST_CHECKED;
}

BOOL CDynamicFrameCacheSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND dlg = GetSafeHwnd();
    // Fills the number lists before anything is selected, since a selection needs its entry to
    // exist. Values are padded to two digits, as in "05"; 100 takes three.
    for (const NumberList& l : kNumberLists) {
        ::SendDlgItemMessageA(dlg, l.id, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < l.count; ++i) {
            char text[16];
            snprintf(text, sizeof(text), "%02d", l.first + i * l.step);
            ::SendDlgItemMessageA(dlg, l.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
    }
    FillList(dlg, IDC_CACHE_COPY_FUNCTION, kCopyRoutines, 6);
    const char* cursorModes[] = {"Standard", "After each frame", "In HighspeedTimer"};
    FillList(dlg, IDC_CACHE_CURSOR_DRAW_MODE, cursorModes, 3);
    const char* timePositions[] = {"Disabled", "Top", "Middle", "Bottom"};
    FillList(dlg, IDC_CACHE_TIME_DISPLAY, timePositions, 4);

    const TCacheSettingsValues& v = m_values;
    ::CheckDlgButton(dlg, IDC_CACHE_OUT_ENABLE, v.useOutCache ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dlg, IDC_CACHE_IN_ENABLE, v.useInCache ? BST_CHECKED : BST_UNCHECKED);
    const std::pair<int, int32_t> lists[] = {
        {IDC_CACHE_MAX_FRAMES, v.maxFrames}, {IDC_CACHE_PRELOAD, v.preload},
        {IDC_CACHE_RELOAD, v.reload},        {IDC_CACHE_BLOCK_SIZE, v.blockSize},
        {IDC_CACHE_DVB_MAX, v.dvbMax},       {IDC_CACHE_DVB_PRELOAD, v.dvbPreload},
        {IDC_CACHE_GPU_MAX, v.gpuMax},       {IDC_CACHE_TIMER_PERIOD, v.timerPeriod}};
    for (const auto& [id, value] : lists)
        Select(dlg, id, IndexOf(ListOf(id), value));
    // The button is found by adding the mode to the first id, so the three radio ids must be
    // consecutive and in the order of modes 0 to 2. A mode outside that range leaves all three
    // unchecked, and OnOK then keeps it.
    if (v.displayMode >= 0 && v.displayMode <= 2)
        ::CheckRadioButton(dlg, IDC_CACHE_MODE_STANDARD, IDC_CACHE_MODE_VBI_SYNC,
                           IDC_CACHE_MODE_STANDARD + v.displayMode);
    ::CheckDlgButton(dlg, IDC_CACHE_NO_MEMORY_MANAGEMENT, v.noMemoryManagement ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dlg, IDC_CACHE_NO_CURSOR, BST_UNCHECKED);
    ::CheckDlgButton(dlg, IDC_CACHE_BEEP, v.beep ? BST_CHECKED : BST_UNCHECKED);
    // A number above the last routine is shown as the last entry. A negative one shows no
    // selection and is kept by OnOK.
    Select(dlg, IDC_CACHE_COPY_FUNCTION, v.memCpyIndex < 0 ? -1 : std::min(v.memCpyIndex, 5));
    Select(dlg, IDC_CACHE_CURSOR_DRAW_MODE,
           v.cursorDrawMode >= 0 && v.cursorDrawMode < 3 ? v.cursorDrawMode : -1);
    Select(dlg, IDC_CACHE_TIME_DISPLAY, TimeDisplayIndexOf(v.timeWindowFlags));
    for (const MarkBit& m : kMarkBits)
        ::CheckDlgButton(dlg, m.id, (v.debugMarkFrames & m.bit) ? BST_CHECKED : BST_UNCHECKED);
    // Has to come after the controls are set, because the text is computed from what they show.
    // Selecting an entry by message sends no CBN_SELCHANGE, so the handler would not do this by
    // itself.
    UpdateCacheStatusText();
    return TRUE;
}

// Combines what the dialog shows at this moment (the two cache switches and their sizes) with
// stored settings and services. The timer, priority and VBI words therefore reflect the stored
// settings, while the memory figure follows each change in the dialog. Returns the text it has put
// into the status field.
std::string CDynamicFrameCacheSettings::UpdateCacheStatusText() {
    const CacheDialogServices& services = GetCacheDialogServices();
    TCacheStatusFacts f;
    f.directSound = services.usesDirectSound && services.usesDirectSound();
    f.hiPrioTimer = SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback != 0;
    f.aviPrio = (SaveSampleBase.ssb_VideoPlaybackFlags & VPF_AVI_PRIO) != 0;
    f.displayModeId = services.displayModeId ? services.displayModeId() : -1;
    f.vbiWait = VideoSettings.vs_UseVBIWaitForVideoPlayback != 0;
    f.readerResolution = services.readerResolution ? services.readerResolution() : 0;
    int32_t w = 0, h = 0;
    // The size is used only when the service reports success, and negative dimensions count as 0.
    if (services.outputFrameSize && services.outputFrameSize(&w, &h)) {
        f.frameWidth = std::max(0, w);
        f.frameHeight = std::max(0, h);
    }
    f.outCacheShown = Checked(IDC_CACHE_OUT_ENABLE);
    f.inCacheShown = Checked(IDC_CACHE_IN_ENABLE);
    // Turns the index into frames with the list's step of 5, so index 10 means 50 frames; no
    // selection (-1) counts as 0. The block size below starts at 0 in steps of 1, so there the
    // index already is the value.
    f.maxFramesShown = std::max(0, Selection(IDC_CACHE_MAX_FRAMES)) * 5;
    f.blockSizeShown = std::max(0, Selection(IDC_CACHE_BLOCK_SIZE));
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof(ms);
    GlobalMemoryStatus(&ms);
    f.availableMB = static_cast<int64_t>(ms.dwAvailPhys >> 20);
    std::string text = FormatCacheStatusText(f);
    ::SetDlgItemTextA(GetSafeHwnd(), IDC_CACHE_STATUS_TEXT, text.c_str());
    return text;
}

void CDynamicFrameCacheSettings::OnCacheChoiceChanged() {
    UpdateCacheStatusText();
}

// Changes only m_values; the caller stores them after DoModal has returned. The controls have to
// be read before the dialog ends, since their windows are gone afterwards.
void CDynamicFrameCacheSettings::OnOK() {
    TCacheSettingsValues& v = m_values;
    v.useOutCache = Checked(IDC_CACHE_OUT_ENABLE) ? 1 : 0;
    v.useInCache = Checked(IDC_CACHE_IN_ENABLE) ? 1 : 0;
    const std::pair<int, int32_t*> lists[] = {
        {IDC_CACHE_MAX_FRAMES, &v.maxFrames}, {IDC_CACHE_PRELOAD, &v.preload},
        {IDC_CACHE_RELOAD, &v.reload},        {IDC_CACHE_BLOCK_SIZE, &v.blockSize},
        {IDC_CACHE_DVB_MAX, &v.dvbMax},       {IDC_CACHE_DVB_PRELOAD, &v.dvbPreload},
        {IDC_CACHE_GPU_MAX, &v.gpuMax},       {IDC_CACHE_TIMER_PERIOD, &v.timerPeriod}};
    for (const auto& [id, value] : lists)
        *value = ValueOf(ListOf(id), Selection(id), *value);
    // With no button checked the loop assigns nothing and the earlier mode stays.
    for (int i = 0; i < 3; ++i)
        if (Checked(IDC_CACHE_MODE_STANDARD + i))
            v.displayMode = i;
    v.noMemoryManagement = Checked(IDC_CACHE_NO_MEMORY_MANAGEMENT) ? 1 : 0;
    v.beep = Checked(IDC_CACHE_BEEP) ? 1 : 0;
    int copy = Selection(IDC_CACHE_COPY_FUNCTION);
    if (copy >= 0)
        v.memCpyIndex = copy;
    int cursor = Selection(IDC_CACHE_CURSOR_DRAW_MODE);
    if (cursor >= 0)
        v.cursorDrawMode = cursor;
    // Only the time display's own bits are replaced, so the other window flags in the stored value
    // survive.
    int time = Selection(IDC_CACHE_TIME_DISPLAY);
    if (time >= 0)
        v.timeWindowFlags = ApplyTimeDisplayIndex(v.timeWindowFlags, time);
    // Sets or clears one bit per check box and leaves bits without a box alone: 0x41 with every
    // box cleared becomes 0x40.
    for (const MarkBit& m : kMarkBits)
        v.debugMarkFrames = Checked(m.id) ? (v.debugMarkFrames | m.bit) : (v.debugMarkFrames & ~m.bit);
    EndDialog(IDOK);
}

// ---- the threading dialog --------------------------------------------------------------------

CThreadedRefreshSettingsDlg::CThreadedRefreshSettingsDlg(CWnd* parent)
    : CDialog(IDD_THREADING_SETTINGS, parent) {
    RegisterCacheSettingsTemplates();
    // Takes copies of the flags and the three priorities, so the dialog can be cancelled without
    // restoring anything.
    m_flags = SaveSampleBase.ssb_ThreadedArrangerHandlingFlags;
    for (int i = 0; i < 3; ++i)
        m_priorities[i] = SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[i];
}

BOOL CThreadedRefreshSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND dlg = GetSafeHwnd();
    for (const ThreadBit& b : kThreadBits)
        ::CheckDlgButton(dlg, b.id, (m_flags & b.bit) ? BST_CHECKED : BST_UNCHECKED);
    // The slot is the index of the priority setting, not the position on the dialog: the first box
    // shown uses slot 1 and the arranger's box slot 0.
    for (const auto& [id, slot] : kPriorityLists) {
        FillList(dlg, id, kPriorityNames, 3);
        Select(dlg, id, PriorityIndexOf(m_priorities[slot]));
    }
    return TRUE;
}

void CThreadedRefreshSettingsDlg::OnOK() {
    HWND dlg = GetSafeHwnd();
    // Flag bits without a check box keep their stored value, as with the debug marks of the cache
    // dialog.
    for (const ThreadBit& b : kThreadBits)
        m_flags = ::IsDlgButtonChecked(dlg, b.id) == BST_CHECKED ? (m_flags | b.bit) : (m_flags & ~b.bit);
    for (const auto& [id, slot] : kPriorityLists)
        m_priorities[slot] = PriorityOfIndex(SelectionOf(dlg, id));
    EndDialog(IDOK);
}

// ---- the commands ----------------------------------------------------------------------------

INT_PTR ShowCacheSettingsDialog(CWnd* parent) {
    // The dialog object outlives its window, so m_values can still be read after DoModal has
    // returned.
    CDynamicFrameCacheSettings dlg(parent);
    INT_PTR answer = dlg.DoModal();
    if (answer != IDOK)
        return answer;
    StoreCacheSettings(dlg.m_values);
    // The caches are not flushed: the next playback start uses the new values.
    const CacheDialogServices& services = GetCacheDialogServices();
    // The redraw lets a still picture show the new settings, such as the debug marks. It is left
    // out during playback and when no service is registered for it.
    if (!IsPlaying(nullptr, 0) && services.redrawCurrentFrame)
        services.redrawCurrentFrame();
    return answer;
}

INT_PTR ShowThreadingSettingsDialog(CWnd* parent) {
    CThreadedRefreshSettingsDlg dlg(parent);
    INT_PTR answer = dlg.DoModal();
    // Covers a failed DoModal as well as a cancel; in both cases the stored flags and priorities
    // stay untouched.
    if (answer != IDOK)
        return answer;
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = dlg.m_flags;
    for (int i = 0; i < 3; ++i)
        SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[i] = dlg.m_priorities[i];
    return answer;
}
