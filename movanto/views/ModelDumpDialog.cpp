/*
 * Shows the loaded model in a modeless debug window, with a flat list of one arrangement's objects
 * above a tree built from SampleBase. Both are snapshots: they change only when filled at opening
 * or by Update, not when the model does. Tree items for records carry the record's address as item
 * data, and the lookups descend by those addresses and by the beginnings of the list labels, so
 * the dumping and finding code must agree on the label texts. A single window exists at a time,
 * held in g_dialog, and the registered hooks let other code query it, select in it or reopen it.
 */
#include "views/ModelDumpDialog.h"

#include "audio/samples/SbGlobals.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RangeListEntry.h"
#include "model/SearchServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/ShellEventReactions.h"

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <afxwin.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Does not own the window, which deletes itself in PostNcDestroy. Closing, destruction and the
// destructor therefore each clear the pointer, and only when it still refers to the window
// concerned.
CVIPObjectsListDialog* g_dialog = nullptr; // GUI thread only

// Effect slots of the position and size values.
constexpr int kFxXPos = 6, kFxYPos = 7, kFxWidth = 9, kFxHeight = 10;

// Addresses at the pointer's full width.
#define ADDR "0x%016" PRIxPTR
// Variadic arguments are not converted to match the format, so a pointer printed with ADDR has to
// pass through here to have the type PRIxPTR expects.
inline uintptr_t A(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Text beyond 1023 characters is cut off, as vsnprintf keeps room for the terminator. The
// converted pointer refers to the object's own buffer, so a temporary Line may be passed straight
// to a call but its pointer must not be kept. The format attribute counts the hidden this as
// argument 1, hence 2 and 3.
struct Line {
    char text[1024];
    Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    operator const char*() const { return text; }
};

// Looks at direct children only. Items added without a record carry zero, so a null record would
// match the first of those; callers test for null beforehand.
HTREEITEM FindChildByData(CTreeCtrl& tree, HTREEITEM parent, const void* record) {
    for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
        if (tree.GetItemData(i) == reinterpret_cast<DWORD_PTR>(record))
            return i;
    return nullptr;
}

// A prefix is compared because the list labels end in a count: "pi_CursorList" finds
// "pi_CursorList ( 3 )" whatever the number is.
HTREEITEM FindChildByPrefix(CTreeCtrl& tree, HTREEITEM parent, const char* prefix) {
    const size_t n = std::strlen(prefix);
    for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
        if (std::strncmp(tree.GetItemText(i).GetString(), prefix, n) == 0)
            return i;
    return nullptr;
}

// The arrangement item under "sb_PLProjektList", then the named list under it.
HTREEITEM FindArrangementList(CTreeCtrl& tree, const ProjektInfo* arrangement, const char* list) {
    // Each step runs only if the one before it found something, so an empty tree, a null
    // arrangement or one added since the last fill gives null. Undo copies sit deeper in the tree
    // and are not found here.
    HTREEITEM root = tree.GetRootItem();
    HTREEITEM all = root ? FindChildByPrefix(tree, root, "sb_PLProjektList") : nullptr;
    HTREEITEM project = all && arrangement ? FindChildByData(tree, all, arrangement) : nullptr;
    return project ? FindChildByPrefix(tree, project, list) : nullptr;
}

// A null item leaves the present selection and scroll position alone, so callers can pass a lookup
// result unchecked.
void Reveal(CTreeCtrl& tree, HTREEITEM item) {
    if (!item)
        return;
    tree.EnsureVisible(item);
    tree.Expand(item, TVE_EXPAND);
    tree.SelectItem(item);
}

// With null, the dialog's constructor falls back to the current arrangement.
void ReopenAtStartUp() {
    ShowObjectsListDialog(nullptr);
}

// Registered by address, so it needs static lifetime. The initializers are positional and must
// follow the member order of ObjectsListHooks.
const ObjectsListHooks kHooks = {&IsObjectsListDialogOpen, &SelectObjectInObjectsList, &SelectMarkerInObjectsList,
                                 &ReopenAtStartUp};

} // namespace

// Every dialog constructor calls this; the lookup makes all calls after the first do nothing.
void RegisterModelDumpTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_MODEL_DUMP)))
        return;
    win32::DialogTemplate t;
    // DS_SETFONT makes the dialog use the font face and size given below. The fixed-width face
    // matters for the tree, whose labels are padded with spaces to line up their values.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
    t.caption = "Play list entries in the first track and Sample Base Structure";
    t.fontFace = "Courier";
    t.pointSize = 10;
    t.cx = 520;
    t.cy = 330;
    t.AddItem(WC_LISTVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, IDC_MODEL_DUMP_LIST, 5, 5, 510,
              90);
    t.AddItem(WC_TREEVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              IDC_MODEL_DUMP_TREE, 5, 100, 510, 205);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 349, 311, 52, 14);
    t.AddItem("Button", "Cancel", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 406, 311, 52, 14);
    t.AddItem("Button", "Update", WS_VISIBLE | WS_TABSTOP, IDC_MODEL_DUMP_UPDATE, 463, 311, 52, 14);
    win32::RegisterDialogTemplate(IDD_MODEL_DUMP, t);
}

BEGIN_MESSAGE_MAP(CVIPObjectsListDialog, CWOX_DebugDialog)
ON_BN_CLICKED(IDC_MODEL_DUMP_UPDATE, &CVIPObjectsListDialog::OnUpdateClicked)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CVIPObjectsListDialog::CVIPObjectsListDialog(ProjektInfo* arrangement, CWnd* parent)
    : CWOX_DebugDialog(IDD_MODEL_DUMP, parent, WOXDBG_FLAG_KEEP_PLACEMENT),
      m_arrangement(arrangement ? arrangement : GetCurrentArrangement()) {
    // The base class receives only the template's id, so the template has to be registered by the
    // time CreateDebugDialog builds the window.
    RegisterModelDumpTemplate();
}

CVIPObjectsListDialog::~CVIPObjectsListDialog() {
    if (g_dialog == this)
        g_dialog = nullptr;
}

BOOL CVIPObjectsListDialog::OnInitDialog() {
    // The base call comes first, then the controls are attached to their members. FillList and
    // FillTree return without doing anything while those members have no window, so they must run
    // after this.
    CWOX_DebugDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_MODEL_DUMP_LIST, this);
    m_tree.SubclassDlgItem(IDC_MODEL_DUMP_TREE, this);
    // The column order is fixed by FillList, which writes the name as item text and the other
    // three as subitems 1 to 3. A further column also needs the loop bound below raised.
    static const struct {
        const char* name;
        int width;
    } kColumns[] = {{"Name", 200}, {"StartZeit", 100}, {"EndZeit", 100}, {"Track", 100}};
    for (int i = 0; i < 4; ++i)
        m_list.InsertColumn(i, kColumns[i].name, LVCFMT_LEFT, kColumns[i].width);
    // The arrangement given at opening; the Update button takes the current one.
    FillList();
    FillTree();
    return TRUE;
}

void CVIPObjectsListDialog::OnUpdateClicked() {
    Update();
}

void CVIPObjectsListDialog::Update() {
    // This may switch to a different arrangement from the one the window was opened with. If there
    // is none, the list ends up empty, while the tree is still filled, since it depends on
    // SampleBase alone.
    m_arrangement = GetCurrentArrangement();
    FillList();
    FillTree();
}

void CVIPObjectsListDialog::OnClose() {
    // The arrangement is dropped and the window counts as closed before the base class handles the
    // message, so the hooks no longer reach it from here on.
    m_arrangement = nullptr;
    if (g_dialog == this)
        g_dialog = nullptr;
    CWOX_DebugDialog::OnClose();
}

// Last call the window receives. The object must come from new, and nothing may touch a member
// after the delete. The test on g_dialog spares the pointer of another window opened in the
// meantime.
void CVIPObjectsListDialog::PostNcDestroy() {
    if (g_dialog == this)
        g_dialog = nullptr;
    CWOX_DebugDialog::PostNcDestroy();
    delete this;
}

void CVIPObjectsListDialog::FillList() {
    if (!m_list.GetSafeHwnd())
        return;
    // Emptied before the arrangement is tested, so that a null arrangement does not leave old rows
    // standing.
    m_list.DeleteAllItems();
    if (!m_arrangement)
        return;
    // The row number runs on across tracks while k counts the tracks from 0. Two objects on the
    // first track and one on the second give rows 0, 1 and 2 with track values 0, 0 and 1.
    int row = 0, k = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t), ++k)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o), ++row) {
            m_list.InsertItem(row, Line("%s", o->ple_Name));
            m_list.SetItemText(row, 1, Line("%d", o->ple_StartZeit));
            m_list.SetItemText(row, 2, Line("%d", o->ple_EndZeit));
            m_list.SetItemText(row, 3, Line("%d", k));
        }
}

// TVI_LAST keeps the items in model order. The tree control copies the text, which is why a
// temporary Line is enough and the const_cast does no harm. The record's address goes into lParam
// for the later lookups; heading and value items leave it null.
HTREEITEM CVIPObjectsListDialog::Add(HTREEITEM parent, const char* text, const void* record) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    return m_tree.InsertItem(&insert);
}

void CVIPObjectsListDialog::FillTree() {
    if (!m_tree.GetSafeHwnd())
        return;
    // Tens of thousands of items: the tree is drawn once, when they are all in.
    m_tree.SetRedraw(FALSE);
    // Old items go even when SampleBase is null, so the tree is then simply empty. Changes made
    // while redrawing is off are not painted, hence the Invalidate once it is on again.
    m_tree.DeleteAllItems();
    if (SampleBase)
        FillModel();
    m_tree.SetRedraw(TRUE);
    m_tree.Invalidate();
}

void CVIPObjectsListDialog::FillModel() {
    HTREEITEM root = Add(TVI_ROOT, "SB", SampleBase);
    HTREEITEM waves = Add(root, Line("sb_ProjektList ( %ld )", static_cast<long>(SampleBase->sb_ProjektList.count)));
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p; p = CountedListNext(p))
        DumpProject(waves, p, false);
    // FindArrangementList searches for this label by its beginning; changing the text here without
    // changing it there would stop objects and markers from being found.
    HTREEITEM arrangements = Add(
        root, Line("%s ( %ld )", "sb_PLProjektList", static_cast<long>(SampleBase->sb_PLProjektList.count)));
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
        DumpProject(arrangements, p, true);
}

// The flag selects the last branch: an arrangement lists its undo copies, any other project its
// DSP markers. The undo copies are dumped by this same method as arrangements, so their own undo
// lists appear too, and the recursion ends at a copy whose list is empty.
void CVIPObjectsListDialog::DumpProject(HTREEITEM parent, const ProjektInfo* p, bool arrangement) {
    HTREEITEM item = IsSmartPreviewProjekt(p) ? Add(parent, Line("Smart PreviewPI  " ADDR " %s", A(p), p->pi_FileName), p)
                                              : Add(parent, Line("PI               " ADDR " %s", A(p), p->pi_FileName), p);
    DumpProperties(item, p, arrangement);
    HTREEITEM tracks = Add(item, Line("%s ( %d )", "pi_SampleInfoList", p->pi_SampleInfoList.count));
    for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        DumpTrack(tracks, t);
    HTREEITEM markers = Add(item, Line("pi_CursorList ( %d )", p->pi_CursorList.count));
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        DumpMarker(markers, m);
    HTREEITEM ranges = Add(item, Line("pi_RangeList ( %d )", p->pi_RangeList.count));
    for (auto* r = CountedListFirst<RangeListEntry>(p->pi_RangeList); r; r = CountedListNext(r))
        DumpRange(ranges, r);
    if (arrangement) {
        const int32_t copies = p->pi_UndoPIList.count;
        HTREEITEM undo = Add(item, Line("pi_UndoPIList ( %d ) %s", copies, copies ? "newest first" : ""));
        for (auto* u = CountedListFirst<ProjektInfo>(p->pi_UndoPIList); u; u = CountedListNext(u))
            DumpProject(undo, u, true);
    } else {
        HTREEITEM dsp = Add(item, Line("pi_DspMarkerList ( %d )", p->pi_DspMarkerList.count));
        for (auto* d = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); d; d = CountedListNext(d)) {
            const uint32_t s = d->dme_Status;
            // One fixed place per status bit, in the order P, H, T, Q, B, with a dash for a bit
            // that is not set. A status with only the P and T bits gives "P-T--"; the sixth
            // element is the terminator.
            char kind[6] = {s & DME_STATUS_P ? 'P' : '-', s & DME_STATUS_H ? 'H' : '-', s & DME_STATUS_T ? 'T' : '-',
                            s & DME_STATUS_Q ? 'Q' : '-', s & DME_STATUS_B ? 'B' : '-', 0};
            Add(dsp, Line("DME " ADDR " Type: %8s Status: %08X Position: %8u", A(d), kind, s, d->dme_Position), d);
        }
    }
}

void CVIPObjectsListDialog::DumpProperties(HTREEITEM item, const ProjektInfo* p, bool arrangement) {
    HTREEITEM props = Add(item, "PI Properties");
    HTREEITEM ruvi = Add(props, "PI RuVi");
    const RuviBlock& r = p->pi_Ruvi;
    // Picks one byte of a colour, lowest first: 0x00336699 is printed as $99, $66, $33. The cast
    // to unsigned keeps a set top bit from being shifted in as a sign.
    auto rgb = [](int32_t c, int shift) { return static_cast<unsigned>((static_cast<uint32_t>(c) >> shift) & 0xFF); };
    Add(ruvi, Line("ruvi_Version:               %d", r.ruvi_Version));
    // Two halves of one number: 0x00030004 is shown as 3/4.
    Add(ruvi, Line("ruvi_BarMeasures:           %d/%d", r.ruvi_BarMeasures >> 16, r.ruvi_BarMeasures & 0xFFFF));
    Add(ruvi, Line("ruvi_BG:                    $%02X, $%02X, $%02X", rgb(r.ruvi_BG, 0), rgb(r.ruvi_BG, 8),
                   rgb(r.ruvi_BG, 16)));
    Add(ruvi, Line("ruvi_FG:                    $%02X, $%02X, $%02X", rgb(r.ruvi_FG, 0), rgb(r.ruvi_FG, 8),
                   rgb(r.ruvi_FG, 16)));
    Add(ruvi, Line("ruvi_TsAlgoInfo:            %d", r.ruvi_TsAlgoInfo));
    Add(ruvi, Line("ruvi_BPM_Integer:           %d", r.ruvi_BPM_Integer));
    Add(ruvi, Line("ruvi_BPM_Fraction:          %d", r.ruvi_BPM_Fraction));
    Add(ruvi, Line("ruvi_BPM_Int_Patch_Qel:     %d", r.ruvi_BPM_Int_Patch_Qel));
    Add(ruvi, Line("ruvi_BPM_Frc_Patch_Qel:     %d", r.ruvi_BPM_Frc_Patch_Qel));
    Add(ruvi, Line("ruvi_BPM_Int_Patch_Auto:    %d", r.ruvi_BPM_Int_Patch_Auto));
    Add(ruvi, Line("ruvi_BPM_Frc_Patch_Auto:    %d", r.ruvi_BPM_Frc_Patch_Auto));
    HTREEITEM range = Add(props, "PI RangeInfo");
    const int32_t left = p->RangeInfo.ri_Left, right = p->RangeInfo.ri_Right;
    // Positions appear in hexadecimal, in decimal and as text. FormatPositionText returns a shared
    // buffer, so the left and right ends need separate Line calls; both in one would show the same
    // text twice.
    Add(range, Line("ri_Left:                    0x%08x %09d %s", static_cast<unsigned>(left), left,
                    FormatPositionText(left)));
    Add(range, Line("ri_Right:                   0x%08x %09d %s", static_cast<unsigned>(right), right,
                    FormatPositionText(right)));
    Add(props, Line("pi_FileName:                '%s'", p->pi_FileName));
    Add(props, Line("pi_DirName:                 '%s'", p->pi_DirName));
    Add(props, Line("pi_SourceFileName:          '%s'", p->pi_SourceFileName));
    Add(props, Line("pi_OriginalFileNameForHDP:  '%s'", p->pi_OriginalFileNameForHDP));
    Add(props, Line("pi_ParentVideoFilePath:     '%s'", p->pi_ParentVideoFilePath));
    Add(props, Line("pi_RecordedAudioFilePath:   '%s'", p->pi_RecordedAudioFilePath));
    Add(props, Line("pi_VolumeName:              '%s'", p->pi_VolumeName));
    Add(props, Line("pi_Size:                    0x%08x %09d %s", static_cast<unsigned>(p->pi_Size), p->pi_Size,
                    FormatPositionText(p->pi_Size)));
    if (arrangement) {
        // A computed value and not a field of the record. The cast is needed because
        // GetEndOfLastObject takes a non-const pointer.
        const int32_t end = GetEndOfLastObject(const_cast<ProjektInfo*>(p), 1);
        Add(props, Line("EndOfLastObject:            0x%08x %09d %s", static_cast<unsigned>(end), end,
                        FormatPositionText(end)));
    }
    Add(props, Line("pi_ShiftBits:               %d", p->pi_ShiftBits));
    Add(props, Line("pi_Flags:                   %08X", p->pi_Flags));
    Add(props, Line("pi_BPM:                     %.6lf", static_cast<double>(p->pi_BPM)));
    Add(props, Line("pi_BPMInitial:              %.6lf", static_cast<double>(p->pi_BPMInitial)));
    Add(props, Line("pi_BPMAdaptRealtime:        %.6lf", static_cast<double>(p->pi_BPMAdaptRealtime)));
    Add(props, Line("pi_BPMMultipleToVIP:        %.6lf", static_cast<double>(p->pi_BPMMultipleToVIP)));
    Add(props, Line("pi_BPMRaster:               %.6lf", static_cast<double>(p->pi_BPMRaster)));
    Add(props, Line("pi_RasterOn:                %s", p->pi_RasterOn ? "TRUE" : "FALSE"));
    Add(props, Line("pi_DrawMode:                %d", p->pi_DrawMode));
    Add(props, Line("pi_Periods:                 %d", p->pi_Periods));
    Add(props, Line("pi_Res:                     %3dx%3d", p->pi_Res[0], p->pi_Res[1]));
    Add(props, Line("pi_AspectRatio:             %.3f", p->pi_AspectRatio));
    Add(props, Line("pi_FrameRate:               %.2f", p->pi_FrameRate));
    Add(props, Line("pi_BarMeasures:             %d/%d", p->pi_BarMeasures[0], p->pi_BarMeasures[1]));
    if (arrangement) {
        // The sizes are summed in a pass of their own because the heading, which shows the total,
        // has to exist before its children can be added. Sizes of 1536 and 512 give "total 2.0
        // KB".
        double total = 0.0;
        for (auto* m = CountedListFirst<ProjektInfo>(p->pi_MidiProjects); m; m = CountedListNext(m))
            total += m->pi_MidiArraySize;
        HTREEITEM midi =
            Add(item, Line("pi_MidiProjects ( %d, total %.1lf KB )", p->pi_MidiProjects.count, total / 1024.0));
        int n = 0;
        for (auto* m = CountedListFirst<ProjektInfo>(p->pi_MidiProjects); m; m = CountedListNext(m))
            Add(midi, Line("%03d: pi_FileName '%s', pi_MidiArraySize: %d", ++n, m->pi_FileName, m->pi_MidiArraySize), m);
    }
}

void CVIPObjectsListDialog::DumpTrack(HTREEITEM parent, const SampleInfo* t) {
    HTREEITEM item = Add(parent, Line("SI " ADDR " %s", A(t), t->si_Name), t);
    Add(item, t->si_Name);
    HTREEITEM props = Add(item, "SI Properties");
    // The extension may be null, and %s must not be given a null pointer, so an empty string
    // stands in.
    Add(props, Line("si_Extension.fsi_Name:      '%s'", t->si_Extension ? t->si_Extension->fsi_Name : ""));
    Add(props, Line("si_Users:                   %d", t->si_Users));
    // FindObjectItem looks for the beginning of this label below the track's item.
    HTREEITEM objects = Add(item, Line("%s ( %ld )", "si_PlayListEntryList", static_cast<long>(t->si_PlayListEntryList.count)));
    for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
        DumpObject(objects, o);
}

void CVIPObjectsListDialog::DumpObject(HTREEITEM parent, const PlayListEntry* o) {
    HTREEITEM item = Add(parent, Line("PLE " ADDR " %s", A(o), o->ple_Name), o);
    // The hexadecimal form shows the raw 32 bits, so -1 appears as 0xffffffff and then -00000001.
    // The separator is passed in because the first line that uses this has a tab where the others
    // have a space.
    auto pos32 = [&](const char* label, int32_t v, const char* tab) {
        Add(item, Line("%s0x%08x%s%09d %s", label, static_cast<unsigned>(v), tab, v, FormatPositionText(v)));
    };
    // Twelve digits are a minimum width, so larger 64-bit values are printed in full.
    auto pos64 = [&](const char* label, int64_t v) {
        Add(item, Line("%s0x%012" PRIx64 " %012" PRId64 " %s", label, static_cast<uint64_t>(v), v, FormatPositionText(v)));
    };
    Add(item, Line("ple_SourceFileName    '%s'", o->ple_SourceFileName));
    Add(item, Line("ple_BPM               %.6lf", static_cast<double>(o->ple_BPM)));
    Add(item, Line("ple_Volume            %d", o->ple_Volume));
    Add(item, Line("ple_Transpose         %d", static_cast<int>(o->ple_Transpose)));
    pos32("ple_StartZeit         ", o->ple_StartZeit, "\t");
    pos32("ple_EndZeit           ", o->ple_EndZeit, " ");
    pos32("ple_TempEndZeit       ", o->ple_TempEndZeit, " ");
    pos64("ple_StartSample       ", o->ple_StartSample);
    pos64("ple_EndSample         ", o->ple_EndSample);
    pos64("ple_OrigStartSample   ", o->ple_OrigStartSample);
    pos64("ple_OrigEndSample     ", o->ple_OrigEndSample);
    pos64("ple_StartOffset       ", o->ple_StartOffset);
    pos64("ple_EndOffset         ", o->ple_EndOffset);
    // Shows the first four bytes of the effect data, or 0 when there is none. Copying them with
    // memcpy makes no assumption about the block's type or alignment, but the block must be at
    // least four bytes long.
    uint32_t firstField = 0;
    if (o->ple_pEffectData)
        std::memcpy(&firstField, o->ple_pEffectData, sizeof firstField);
    Add(item, Line("ple_pEffectData       " ADDR " %012X", A(o->ple_pEffectData), firstField));
    Add(item, Line("ple_Loop              %d", o->ple_Loop));
    pos64("ple_LoopStart         ", o->ple_LoopStart);
    pos64("ple_LoopEnd           ", o->ple_LoopEnd);
    pos64("ple_OrigLoopStart     ", o->ple_OrigLoopStart);
    pos64("ple_OrigLoopEnd       ", o->ple_OrigLoopEnd);
    // Present only for objects whose sample has the SI_HARDDISK flag, so the number of items under
    // an object varies.
    if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_HARDDISK))
        Add(item, Line("ResaFacto             %f", static_cast<double>(o->ple_TimeFactor)));
    static const struct {
        const char* label;
        int slot;
    } kFx[] = {{"ple_FXValues[X_POS]   ", kFxXPos},
               {"ple_FXValues[Y_POS]   ", kFxYPos},
               {"ple_FXValues[WIDTH]   ", kFxWidth},
               {"ple_FXValues[HEIGHT]  ", kFxHeight}};
    // The first number tells whether the slot is active, the second is its value: an active slot
    // holding 50 ends in "1 50". The value is shown for inactive slots as well.
    for (const auto& fx : kFx)
        Add(item, Line("%s%d %d", fx.label, o->ple_FXActive.IsSet(fx.slot) ? 1 : 0, o->ple_FXValues[fx.slot]));
    Add(item, Line("ple_ID       %" PRId64, static_cast<int64_t>(o->ple_ID)));
}

void CVIPObjectsListDialog::DumpMarker(HTREEITEM parent, const MarkerListEntry* m) {
    // The marker's address is stored as item data, which is what FindMarkerItem compares.
    HTREEITEM item = Add(parent, Line("Cursor " ADDR " GRP: %2d type:%-12s '%s'", A(m), m->mle_Group,
                                      GetMarkerTypeName(m->mle_Type), m->mle_Name),
                         m);
    Add(item, Line("mle_StartSample 0x%08x %09d %s", static_cast<unsigned>(m->mle_StartSample), m->mle_StartSample,
                   FormatPositionText(m->mle_StartSample)));
}

void CVIPObjectsListDialog::DumpRange(HTREEITEM parent, const RangeListEntry* r) {
    HTREEITEM item = Add(parent, Line("Range " ADDR " '%s' '%s'", A(r), r->ble_Key, r->ble_Name), r);
    // The same position twice over: the raw value, then the stored split into track, bar, beat and
    // tick, which is not recalculated here.
    Add(item, Line("StartPos 0x%08x %09d track:%2d takt:%2d beat:%2d tick:%2d", static_cast<unsigned>(r->ble_Start),
                   r->ble_Start, r->ble_StartPos.mp_Track, r->ble_StartPos.mp_Bar, r->ble_StartPos.mp_Beat,
                   r->ble_StartPos.mp_Tick));
    Add(item, Line("EndPos   0x%08x %09d track:%2d takt:%2d beat:%2d tick:%2d", static_cast<unsigned>(r->ble_End),
                   r->ble_End, r->ble_EndPos.mp_Track, r->ble_EndPos.mp_Bar, r->ble_EndPos.mp_Beat,
                   r->ble_EndPos.mp_Tick));
}

// Track and arrangement are taken from the model as it is now, but the items date from the last
// fill. An object that was added or moved to another track since then gives null until the tree is
// refilled.
HTREEITEM CVIPObjectsListDialog::FindObjectItem(const PlayListEntry* object) {
    if (!object || !m_tree.GetSafeHwnd())
        return nullptr;
    const SampleInfo* track = FindTrackOfObject(object);
    HTREEITEM tracks = FindArrangementList(m_tree, FindArrangementOfObject(object), "pi_SampleInfoList");
    HTREEITEM t = tracks && track ? FindChildByData(m_tree, tracks, track) : nullptr;
    HTREEITEM objects = t ? FindChildByPrefix(m_tree, t, "si_PlayListEntryList") : nullptr;
    return objects ? FindChildByData(m_tree, objects, object) : nullptr;
}

HTREEITEM CVIPObjectsListDialog::FindMarkerItem(const MarkerListEntry* marker) {
    if (!marker || !m_tree.GetSafeHwnd())
        return nullptr;
    // Only the current arrangement is searched, so a marker belonging to another one gives null
    // even if the tree shows it.
    HTREEITEM markers = FindArrangementList(m_tree, GetCurrentArrangement(), "pi_CursorList");
    return markers ? FindChildByData(m_tree, markers, marker) : nullptr;
}

void ShowObjectsListDialog(ProjektInfo* arrangement) {
    // While a window is open the call does nothing: the window keeps its arrangement and its
    // contents.
    if (g_dialog)
        return;
    auto* dialog = new CVIPObjectsListDialog(arrangement, AfxGetMainWnd());
    // Set ahead of the creation so that the window already counts as open while OnInitDialog runs.
    g_dialog = dialog;
    if (!dialog->CreateDebugDialog()) {
        g_dialog = nullptr;
        delete dialog;
        return;
    }
    dialog->ShowWindow(SW_SHOW);
}

bool IsObjectsListDialogOpen() {
    return g_dialog != nullptr;
}

// Null while no window is open. The pointer should not be stored, since the window deletes itself
// when it is destroyed.
CVIPObjectsListDialog* GetObjectsListDialog() {
    return g_dialog;
}

void SelectObjectInObjectsList(PlayListEntry* object) {
    if (g_dialog)
        Reveal(g_dialog->Tree(), g_dialog->FindObjectItem(object));
}

void SelectMarkerInObjectsList(MarkerListEntry* marker) {
    if (g_dialog)
        Reveal(g_dialog->Tree(), g_dialog->FindMarkerItem(marker));
}

// The text lives in one static buffer that the next call overwrites, so use it at once and only
// once per format call. Positions are formatted against the current arrangement, whichever project
// they come from; without one the result is an empty string.
const char* FormatPositionText(int64_t position) {
    static char text[64];
    text[0] = 0;
    if (ProjektInfo* a = GetCurrentArrangement())
        FormatVipPosition(a, position, text, sizeof text, 0);
    return text;
}

const char* GetMarkerTypeName(int32_t type) {
    return MarkerTypeName(type);
}

bool OpenModelDumpOnKey(ProjektInfo* arrangement, UINT key) {
    // Either key may be pressed last: the message names one, and GetKeyState is negative while the
    // other is held down.
    const bool chord = (key == VK_CONTROL && ::GetKeyState(VK_F2) < 0) || (key == VK_F2 && ::GetKeyState(VK_CONTROL) < 0);
    if (!chord || !arrangement)
        return false;
    ShowObjectsListDialog(arrangement);
    // The key counts as handled even if the window was open already and nothing changed.
    return true;
}

void RegisterModelDumpWindow() {
    SetObjectsListHooks(&kHooks);
}

void UnregisterModelDumpWindow() {
    // The hooks are withdrawn first, so nothing reaches the window through them while it is being
    // destroyed. DestroyWindow sends no WM_CLOSE, so here it is PostNcDestroy that clears g_dialog
    // and deletes the object.
    SetObjectsListHooks(nullptr);
    if (g_dialog && g_dialog->GetSafeHwnd())
        g_dialog->DestroyWindow();
}
