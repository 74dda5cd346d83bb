// OK of an object dialog (the photo length dialog) whose settings go to 1,000 selected photos:
// the current photo's length set, the same length given to every other photo of the selection,
// the dialog's edits folded into one undo step and the dialog ended; beside the same 1,001
// length calls made directly (goal: within 1.2). Also printed: the undo steps one OK adds (1).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/UndoHistory.h"
#include "model/records/SampleInfo.h"
#include "objects/BasePrevNextDialog.h"
#include "objects/ObjectLength.h"
#include "objects/ObjectLengthDlg.h"

#include <win32/messagebox.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSelected = 1000;
constexpr int32_t kRate = 48000;

// The dialog with the end of its OK noted: what OK does, without the window's teardown after.
class TimedLengthDlg : public CObjectLengthDlg {
public:
    TimedLengthDlg() : CObjectLengthDlg(kPhotoLength) {}
    std::chrono::steady_clock::time_point okEnd;

protected:
    void OnOK() override {
        CObjectLengthDlg::OnOK();
        okEnd = std::chrono::steady_clock::now();
    }
};

// The person's answer to the question whether the settings go to every selected object.
bool AnswerAll(UINT, UINT, const char*, const char*, bool) {
    return true;
}

void DialogApply(benchmark::State& state) {
    BenchArrangement arrangement(1);
    ProjektInfo* a = arrangement.project;
    a->pi_Periods = kRate;
    a->pi_Size = (kSelected + 1) * 5 * kRate;
    SampleInfo picture{};
    picture.si_Flags = SI_PICTURE;
    picture.si_Users = 1 << 20;
    SampleInfo* track = modelwalk::FirstTrack(a);
    for (int i = 0; i <= kSelected; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        o->ple_Sample = &picture;
        o->ple_StartZeit = i * 2 * kRate;
        o->ple_EndZeit = o->ple_TempEndZeit = (i + 1) * 2 * kRate;
        o->ple_EndSample = 2 * kRate;
        o->ple_Flags = PLE_SELECTED;
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    }
    PushUndoProjekt(a);
    const PrevNextModelCalls calls{&MarkCurrentUndoProjekt, &CommitUndoProjekt, &RestoreUndoProjekt, &AnswerAll};
    SetPrevNextModelCalls(&calls);

    // Each run alternates the length, so that every call changes every photo.
    int32_t length = 3 * kRate;
    const auto next = [&] { return length = length == 3 * kRate ? 2 * kRate : 3 * kRate; };
    std::vector<double> ours, peer;
    int32_t undoAdded = -1;
    for (auto _ : state) {
        const int32_t mine = next();
        // Undo and the lengths put the objects back as copies: they are looked up each time.
        PlayListEntry* current = modelwalk::FirstObject(track);
        TimedLengthDlg dialog;
        dialog.InitPrevNext(a, current, OBJECT_LENGTH_PICTURE_KINDS, PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE,
                            nullptr);
        std::chrono::steady_clock::time_point t0;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            dialog.Edit().SetPosition(mine);
            t0 = std::chrono::steady_clock::now();
            return IDOK;
        });
        const int32_t undoBefore = GetUndoCount(a) - a->pi_UndoIndex;
        dialog.DoModal();
        ours.push_back(std::chrono::duration<double>(dialog.okEnd - t0).count());
        win32::SetAnswerHook({});
        undoAdded = GetUndoCount(a) - a->pi_UndoIndex - undoBefore;

        // The same length calls, made directly.
        const int32_t theirs = next();
        std::vector<PlayListEntry*> objects;
        for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
            objects.push_back(o);
        const auto p0 = std::chrono::steady_clock::now();
        for (PlayListEntry* o : objects)
            ChangePLELength(a, o, theirs, 1, 0);
        peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count());
    }
    SetPrevNextModelCalls(nullptr);
    const double ratio = Median(peer) > 0 ? Median(ours) / Median(peer) : 0;
    state.counters["ratio"] = ratio;
    std::printf("OK of the length dialog on %d selected photos %.2f ms / the same %d length calls %.2f ms: %.2f "
                "(goal within 1.2); undo steps added by one OK: %d\n",
                kSelected, Median(ours) * 1e3, kSelected + 1, Median(peer) * 1e3, ratio, undoAdded);
    DeleteAllUndoProjekts(a);
    while (PlayListEntry* o = modelwalk::FirstObject(track)) {
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
        FreePlayListEntry(o);
    }
}

} // namespace

BENCHMARK(DialogApply)->Iterations(5);
BENCHMARK_MAIN();
