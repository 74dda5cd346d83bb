// The effect curves dialog filled for a video object with 30 active curves (the category tree,
// the first category's curve list and the active-curve list) beside the same inserts into plain
// tree and check-box list views (goal: at most 1.5 times). The summary prints ratio = ours / peer.
#include "BenchGuiRun.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "easyfx/DynamicFXDlg.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/CurveParameterTable.h"

#include <win32/messagebox.h>
#include <win32/present.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kCurves = 30;
// Written by the benchmark and read by the summary in main, where a peerMs above zero shows that
// the benchmark ran.
InterleavedTimes g_fill;

// Sets up a one-track arrangement with a single video object, switches its curves on, and only
// then opens the dialog and creates the plain controls. Both sides are timed on windows that
// already exist, so window creation stays out of the figures.
void BM_FillCurvesDialog(benchmark::State& state) {
    CGeneralProgramListenerAccu accu;
    SetProgramListenerAccu(&accu);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 1;
    d.pd_FileName = "Film.OVQ";
    ProjektInfo* arrangement = NewProjekt(&d, NP_NO_MASTER);
    SetCurrentArrangement(arrangement);
    // The object only points at this stack record through ple_Sample, so the pointer has to be
    // cleared before the project is deleted.
    SampleInfo kind{};
    kind.si_Flags = SI_VIDEO;
    PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
    o->ple_Sample = &kind;
    o->ple_EndZeit = o->ple_TempEndZeit = 48000 * 10;
    SetObjectEffectDefaults(o);
    SampleInfo* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    // The first 30 video curve rows switched on.
    std::vector<const CurveParameterRow*> active;
    // Rows 1 to 5 serve as tree entries in the peer below, so the search starts at row 6. Rows
    // whose parent is 209 are left out, and the loop ends early if the table runs out before 30
    // are found.
    for (int32_t i = 6; i < GetCurveParameterCount() && static_cast<int>(active.size()) < kCurves; ++i)
        if (GetCurveParameterRow(i).parent != 209) {
            SetRubberCurveActive(o, GetCurveParameterRow(i).number);
            active.push_back(&GetCurveParameterRow(i));
        }
    CWnd main;
    main.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr);
    easyfx::OpenEffectCurvesDialog(o, &main);
    CDynamicFXDlg* dlg = easyfx::CurrentCurveDialog();

    CWnd peerParent;
    peerParent.CreateEx(0, nullptr, "peer", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr);
    CTreeCtrl tree;
    CListCtrl curves, list;
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 150, 300), &peerParent, 1);
    curves.Create(WS_CHILD | WS_VISIBLE | LVS_LIST, CRect(150, 0, 300, 300), &peerParent, 2);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_LIST, CRect(300, 0, 450, 300), &peerParent, 3);
    // The check box style comes before any SetCheck, because a list view shows a check through
    // state images that this style creates.
    curves.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    g_fill = TimeInterleaved(
        state,
        [&] {
            dlg->FillTree();
            dlg->FillActiveList();
        },
        [&] {
            // Emptying the controls first makes every call insert the same number of items;
            // otherwise they would grow from call to call.
            tree.DeleteAllItems();
            HTREEITEM video = tree.InsertItem(GetCurveParameterRow(1).name);
            HTREEITEM first = nullptr;
            for (int32_t i = 2; i < 6; ++i) {
                HTREEITEM h = tree.InsertItem(GetCurveParameterRow(i).name, video);
                // State image 2 is the checked one in check box controls. The macro shifts the
                // index into the state image bits, so 2 becomes 0x2000.
                tree.SetItemState(h, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
                first = first ? first : h;
            }
            tree.Expand(video, TVE_EXPAND);
            // The plain parent has no handler for the selection change, so the curve list is
            // filled by hand next.
            tree.SelectItem(first);
            curves.DeleteAllItems();
            // Rows 13 to 24 land at positions 0 to 11, and InsertItem hands back the position that
            // SetCheck ticks.
            for (int32_t i = 13; i < 25; ++i)
                curves.SetCheck(curves.InsertItem(i - 13, GetCurveParameterRow(i).name), TRUE);
            list.DeleteAllItems();
            for (const CurveParameterRow* row : active)
                list.SetCheck(list.InsertItem(list.GetItemCount(), row->name), TRUE);
        },
        20);
    // The dialog closes while its object and owner window still exist, and the child controls go
    // before their parent.
    easyfx::CloseEffectCurvesDialog();
    tree.DestroyWindow();
    curves.DestroyWindow();
    list.DestroyWindow();
    peerParent.DestroyWindow();
    main.DestroyWindow();
    o->ple_Sample = nullptr;
    // The arrangement stops being the current one before it is deleted. The listener hub stays
    // registered until after that, then is unregistered because it is a local of this function.
    SetCurrentArrangement(nullptr);
    DeleteProjekt(arrangement);
    SetProgramListenerAccu(nullptr);
}

BENCHMARK(BM_FillCurvesDialog)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_fill.peerMs > 0)
            std::printf("curves dialog filled with %d curves: ours %.3f ms, plain tree and lists %.3f ms, ratio %.2f "
                        "(goal <= 1.5)\n",
                        kCurves, g_fill.oursMs, g_fill.peerMs, g_fill.oursMs / g_fill.peerMs);
    });
}
