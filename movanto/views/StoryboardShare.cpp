#include "views/StoryboardShare.h"

#include "model/ArrangementEditing.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Storyboard.h"
#include "model/TemplatePlaceholders.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DocObjectServices.h"
#include "views/DrawModeWindows.h"

#include <cstring>
#include <vector>

namespace {

using namespace modelwalk;

// Copies of the clips cut or copied last, in track order; they belong to no track.
std::vector<PlayListEntry*> g_clipboard; // GUI thread only

// A full copy with its own object number, its sample locked.
PlayListEntry* NewClip(const PlayListEntry* o) {
    PlayListEntry* n = CreatePlayListEntry("StoryboardShare", __LINE__, 1);
    if (!n)
        return nullptr;
    CopyPlayListEntry(n, o, CPLE_CLEAR_LINK | CPLE_CLEAR_LINK2 | CPLE_OWN_PICTURE | CPLE_SPLIT);
    LockSample(n->ple_Sample);
    std::memcpy(n->ple_SourceFileName, o->ple_SourceFileName, sizeof n->ple_SourceFileName);
    std::memcpy(n->ple_Name, o->ple_Name, sizeof n->ple_Name);
    n->ple_Node = TListNode{};
    n->ple_Flags &= ~PLE_SELECTED;
    return n;
}

std::vector<PlayListEntry*> SelectedClips(SampleInfo* track) {
    std::vector<PlayListEntry*> out;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (IsSelected(o))
            out.push_back(o);
    return out;
}

bool FillClipboard(const std::vector<PlayListEntry*>& clips) {
    std::vector<PlayListEntry*> copies;
    for (PlayListEntry* o : clips) {
        PlayListEntry* n = NewClip(o);
        if (!n) {
            for (PlayListEntry* c : copies)
                ReleasePlayListEntry(c);
            return false;
        }
        copies.push_back(n);
    }
    ClearStoryboardClipboard();
    g_clipboard = std::move(copies);
    return true;
}

// The next unselected clip after the first selected one, else the one before it.
PlayListEntry* NeighbourToSelect(const std::vector<PlayListEntry*>& selected) {
    if (selected.empty())
        return nullptr;
    for (PlayListEntry* o = NextObject(selected.front()); o; o = NextObject(o))
        if (!IsSelected(o))
            return o;
    for (PlayListEntry* o = PrevObject(selected.front()); o; o = PrevObject(o))
        if (!IsSelected(o))
            return o;
    return nullptr;
}

// Takes the clips out of the track; the clips behind each move left by its length.
void RemoveClosingUp(SampleInfo* track, const std::vector<PlayListEntry*>& clips) {
    struct Gap {
        int32_t start, length;
    };
    std::vector<Gap> gaps;
    for (PlayListEntry* o : clips) {
        if (o->ple_Placeholder) { // emptied through its template, it keeps its place
            DeleteObjectRestoringPlaceholder(o);
            continue;
        }
        gaps.push_back({o->ple_StartZeit, std::max(0, o->ple_EndZeit - o->ple_StartZeit)});
        DeleteObjectFromTrack(track, o);
    }
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        int32_t shift = 0;
        for (const Gap& g : gaps)
            if (g.start < o->ple_StartZeit)
                shift += g.length;
        o->ple_StartZeit -= shift;
        o->ple_EndZeit -= shift;
        o->ple_TempEndZeit -= shift;
    }
}

void Finish(ProjektInfo* a, bool undo, bool redraw) {
    FollowStoryboardEnd(a);
    if (redraw)
        RedrawArrangement(a, 0);
    if (undo)
        PushUndoProjekt(a);
    IncProjektChangeCount(a);
}

bool RemoveSelection(ProjektInfo* a, bool toClipboard, bool undo, bool redraw) {
    SampleInfo* track = IsOpenArrangement(a) ? FirstTrack(a) : nullptr;
    if (!track)
        return false;
    const std::vector<PlayListEntry*> selected = SelectedClips(track);
    if (selected.empty() || (toClipboard && !FillClipboard(selected)))
        return false;
    PlayListEntry* neighbour = NeighbourToSelect(selected);
    RemoveClosingUp(track, selected);
    if (neighbour)
        neighbour->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
    InvalidateTrackViews(track, -1);
    Finish(a, undo, redraw);
    return true;
}

bool CutForDocument(ProjektInfo* a) {
    return CutStoryboardSelection(a, true, true);
}

bool PasteForDocument(ProjektInfo* a) {
    return PasteStoryboardClipboard(a, true);
}

} // namespace

bool CutStoryboardSelection(ProjektInfo* a, bool undo, bool redraw) {
    return RemoveSelection(a, true, undo, redraw);
}

bool CopyStoryboardSelection(ProjektInfo* a) {
    SampleInfo* track = IsOpenArrangement(a) ? FirstTrack(a) : nullptr;
    if (!track)
        return false;
    const std::vector<PlayListEntry*> selected = SelectedClips(track);
    return !selected.empty() && FillClipboard(selected);
}

bool PasteStoryboardClipboard(ProjektInfo* a, bool redraw) {
    if (!IsOpenArrangement(a) || !FirstTrack(a) || g_clipboard.empty())
        return false;
    // In front of the first selected clip, else behind the first track's last one.
    int32_t trackIndex = 0, index = -1;
    int32_t t = 0;
    for (SampleInfo* track = FirstTrack(a); track && index < 0; track = NextTrack(track), ++t) {
        int32_t i = 0;
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o), ++i)
            if (IsSelected(o)) {
                trackIndex = t;
                index = i;
                break;
            }
    }
    if (index < 0)
        index = FirstTrack(a)->si_PlayListEntryList.count;
    std::vector<PlayListEntry*> pasted;
    for (const PlayListEntry* clip : g_clipboard) {
        PlayListEntry* n = NewClip(clip);
        if (!n)
            break;
        if (!NumberNewObject(n)) {
            ReleasePlayListEntry(n);
            break;
        }
        if (InsertObjectsIntoStoryboard(n, nullptr, a, trackIndex, index, STORYBOARD_NO_REDRAW) != S_OK) {
            ReleasePlayListEntry(n);
            break;
        }
        pasted.push_back(n);
        ++index;
    }
    if (pasted.empty())
        return false;
    for (SampleInfo* track = FirstTrack(a); track; track = NextTrack(track))
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
            o->ple_Flags &= ~PLE_SELECTED;
    for (PlayListEntry* n : pasted)
        n->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
    InvalidateTrackViews(GetTrackByIndex(a, trackIndex), -1);
    Finish(a, true, redraw);
    return true;
}

bool DeleteStoryboardSelection(ProjektInfo* a) {
    return RemoveSelection(a, false, true, true);
}

bool HasStoryboardClipboard() {
    return !g_clipboard.empty();
}

void ClearStoryboardClipboard() {
    for (PlayListEntry* c : g_clipboard)
        ReleasePlayListEntry(c);
    g_clipboard.clear();
}

void FollowStoryboardEnd(ProjektInfo* a) {
    if (!a || !(GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_MULTI_LINE))
        return;
    const int32_t end = GetEndOfLastObject(a, 0);
    a->pi_Size = end;
    if (MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr); start && start->mle_StartSample > end)
        MoveCursorEntry(a, start, 0, 0, 24, nullptr);
    if (MarkerListEntry* stop = FindCursorEntry(a, MT_END, nullptr); stop && stop->mle_StartSample > end)
        MoveCursorEntry(a, stop, end, 0, 24, nullptr);
}

int32_t GetStoryboardDropPlace(ProjektInfo* a, HWND view, POINT screenPoint) {
    SampleInfo* track = a ? FirstTrack(a) : nullptr;
    if (!track)
        return 0;
    int32_t index = track->si_PlayListEntryList.count;
    IDrawModeWindow* window = nullptr;
    if (views::FindDrawModeWindow(view, a->pi_DrawMode, &window) != S_OK || !window)
        return index;
    IDrawModeWindowHandler* handler = nullptr;
    if (window->QueryInterface(IID_IDrawModeWindowHandler, reinterpret_cast<void**>(&handler)) == S_OK && handler) {
        int at = index;
        if (handler->InsertIndexAtPoint(screenPoint, &at) == S_OK && at >= 0)
            index = at;
        handler->Release();
    }
    window->Release();
    return index;
}

void FillStoryboardServices(DocObjectServices* s) {
    if (!s)
        return;
    s->cutStoryboardSelection = &CutForDocument;
    s->copyStoryboardSelection = &CopyStoryboardSelection;
    s->pasteStoryboardClipboard = &PasteForDocument;
    s->hasStoryboardClipboard = &HasStoryboardClipboard;
    s->deleteStoryboardSelection = &DeleteStoryboardSelection;
}
