// The mouse step of a drag and its feedback.
#include "model/ObjectDragMouse.h"

#include "audio/samples/PlaybackState.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangerMouse.h"
#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using modelwalk::IsKind;

namespace {

// The drag's information line and the recorder test: GUI thread only.
std::string InfoText;
int32_t InfoSuppressed = 0;
bool (*TvRecorderOpen)() = nullptr;

// A Ctrl drag copies only once the mouse left this area around the click.
constexpr int32_t kCopyDx = 5;
constexpr int32_t kCopyDy = 6;

bool Mode(int word) {
    return GetMoveState()[word] != 0;
}

bool AnyEdgeMode() {
    for (int w : {DRAG_MODE_START_TRIM, DRAG_MODE_END_TRIM, DRAG_MODE_FADE_IN, DRAG_MODE_FADE_OUT,
                  DRAG_MODE_MEDIA_SHIFT, DRAG_MODE_VOLUME})
        if (Mode(w))
            return true;
    return false;
}

bool InStoryboardMode(const ProjektInfo* a) {
    return (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

bool AltHeld() {
    return (GetKeyState(VK_MENU) & 0x8000) != 0;
}

int32_t TrackCount(const ProjektInfo* a) {
    return a->pi_SampleInfoList.count;
}

// The time text of a position: hours, minutes, seconds and milliseconds.
std::string TimeText(const ProjektInfo* a, int64_t position) {
    const int64_t rate = a && a->pi_Periods > 0 ? a->pi_Periods : 48000;
    const int64_t ms = std::llabs(position) * 1000 / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", position < 0 ? "-" : "",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

// The guide lines at the edges, unless the row is not drawn.
void AskGuides(ProjektInfo* a, SampleInfo* track, int32_t start, int32_t end, uint32_t flags) {
    if (track && IsTrackNotDrawn(track, a))
        return;
    ShowDragGuides(a, start, end, 0, static_cast<int32_t>(flags));
}

// The frame shown while dragging: the arrangement's frame for pictures and titles, else the
// object's own (both through the monitor's request until the video engine exists).
void PreviewFrame(ProjektInfo* a, PlayListEntry* o, int32_t position) {
    if (PreviewCursorInObject(a, o))
        return;
    DrawRealTimeBMPandAvi(a, std::max(position, 0), 0);
}

// The row of the view whose first row spans x horizontally (a volume drag off every row).
TrackViewState* RowSpanningX(ProjektInfo* a, int32_t x) {
    SampleInfo* first = modelwalk::FirstTrack(a);
    if (!first)
        return nullptr;
    for (TrackViewState& v : first->si_TrackViews)
        if (v.tvs_Width > 0 && x >= v.tvs_X && x < v.tvs_X + v.tvs_Width)
            return &v;
    return nullptr;
}

} // namespace

bool DragObjectsToPoint(ProjektInfo* current, int32_t x, int32_t y, uint32_t keyFlags) {
    ArrangerGesture& g = GetArrangerGesture();
    if (!current || !g.ag_Armed || !g.ag_Clicked || g.ag_ClickedTrackIndex < 0)
        return false;
    ProjektInfo* source = g.ag_Arrangement ? g.ag_Arrangement : current;

    // 1. The row under the point.
    TrackViewState* row = nullptr;
    int32_t rowIndex = FindTrackIndexAtPoint(current, x, y, &row, nullptr);
    if (rowIndex < 0) {
        if (!Mode(DRAG_MODE_VOLUME))
            return false;
        row = g.ag_VolumeRow ? g.ag_VolumeRow : RowSpanningX(current, x);
        if (!row)
            return false;
        rowIndex = g.ag_ClickedTrackIndex;
    }

    // 2. Only a plain move changes tracks, and the selected block stays inside the tracks.
    int32_t first = -1, last = -1;
    FindSelectedTrackSpan(source, &first, &last);
    int32_t trackDelta = 0;
    if (!AnyEdgeMode() && !InStoryboardMode(current)) {
        trackDelta = rowIndex - g.ag_ClickedTrackIndex;
        if (first >= 0) {
            trackDelta = std::max(trackDelta, -first);
            trackDelta = std::min(trackDelta, TrackCount(current) - 1 - last);
        }
    }

    // 3. A Ctrl drag copies the selection once the mouse left the click's area.
    if ((keyFlags & ARR_KEY_CONTROL) && !g.ag_Copied) {
        if (std::abs(x - g.ag_ClickPoint.x) <= kCopyDx && std::abs(y - g.ag_ClickPoint.y) < kCopyDy)
            return false;
        if (AnyEdgeMode())
            return false;
        if (!modelwalk::IsSelected(g.ag_Clicked)) {
            g.ag_Clicked->ple_Flags |= PLE_SELECTED;
            return false;
        }
        std::vector<PlayListEntry*> originals;
        for (SampleInfo* t = modelwalk::FirstTrack(source); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsSelected(o))
                    originals.push_back(o);
        CopySelectedObjects(source, IsEditToolBit(EDIT_TOOL_SMART, source) ? 20 : 10, 0);
        g.ag_Copied = true;
        // Each copy lies right behind the object it copies; the copies go on with the drag.
        PlayListEntry* clicked = g.ag_Clicked;
        for (PlayListEntry* o : originals)
            o->ple_Flags &= ~PLE_SELECTED;
        for (PlayListEntry* c = modelwalk::NextObject(clicked); c; c = modelwalk::NextObject(c))
            if (modelwalk::IsSelected(c) && c->ple_StartZeit == clicked->ple_EndZeit) {
                g.ag_ReferencePosition += c->ple_StartZeit - clicked->ple_StartZeit;
                g.ag_Clicked = c;
                break;
            }
        // The copies take the originals' place in the gesture's record.
        if (HasDragSession())
            RegatherDragSession(source);
    }

    // 4. Alt turns a plain move into a media shift from the clicked position.
    int32_t shiftReference = 0;
    const bool mediaShift = !InStoryboardMode(current) && !AnyEdgeMode() && AltHeld();
    if (mediaShift) {
        GetMoveState()[DRAG_MODE_MEDIA_SHIFT] = 1;
        shiftReference = SnapPositionToGrid(source, g.ag_ClickedPosition, 0.0, 6);
        trackDelta = 0;
    }

    // 5., 6. The reference follows the mouse; the target snaps to the neighbours.
    FindSelectedTrackSpan(source, &first, &last);
    const int32_t positionUnderX = ViewXToPosition(row, x);
    g.ag_ReferencePosition += positionUnderX - g.ag_ReferenceX;
    const int32_t clickedTrackThere = std::min(g.ag_ClickedTrackIndex, std::max(TrackCount(current) - 1, 0));
    const int32_t target = SnapDragToNeighbours(current, GetTrackByIndex(current, clickedTrackThere), row,
                                                g.ag_ReferencePosition);

    // 7., 8. The delta of the mode.
    PlayListEntry* o = g.ag_Clicked;
    int64_t delta = 0;
    if (Mode(DRAG_MODE_VOLUME)) {
        if (!((o->ple_Flags & PLE_PROTECTED) && (GetEditOptions() & DRAG_PROTECT_VOLUME)) &&
            row->tvs_Height > 0) {
            if (ShowsPitchLine(o)) {
                // The handle edits the pitch: -7 .. 7 semitones over the row's values.
                const int32_t value = std::min(ViewYToValue(row, y), row->tvs_ValueTop);
                double pitch = std::clamp(value * 7.0 / 32768.0, -7.0, 7.0);
                if (std::fabs(pitch) < 0.05)
                    pitch = 0.0;
                SetPlayListEntryTSPSResParams(o, 1.0f, static_cast<float>(pitch), 515, nullptr);
            } else {
                // The volume follows the mouse's height in the row, full at the top.
                const int32_t offset = std::clamp(y - row->tvs_Y, 0, row->tvs_Height);
                o->ple_Volume = static_cast<int32_t>(65535LL * (row->tvs_Height - offset) / row->tvs_Height);
            }
            o->ple_Flags |= PLE_CHANGED;
            if (PlayListEntry* n = GetNextClipObject(o); n && n->ple_StartZeit < o->ple_EndZeit)
                n->ple_Flags |= PLE_CHANGED;
        }
    } else if (Mode(DRAG_MODE_FADE_IN)) {
        delta = static_cast<int64_t>(g.ag_ReferencePosition) - GetFadeInEnd(o);
    } else if (Mode(DRAG_MODE_FADE_OUT)) {
        delta = static_cast<int64_t>(g.ag_ReferencePosition) - GetFadeOutStart(o);
    } else if (Mode(DRAG_MODE_END_TRIM)) {
        delta = static_cast<int64_t>(target) - o->ple_EndZeit;
    } else if (Mode(DRAG_MODE_MEDIA_SHIFT)) {
        delta = static_cast<int64_t>(target) - shiftReference;
    } else {
        delta = static_cast<int64_t>(target) - o->ple_StartZeit;
    }

    // 9. A drag into another arrangement leaves nothing selected there but what comes.
    if (current != source)
        DeselectObjectsInRange(current, nullptr, 0, 0x7FFFFFFF);
    if (keyFlags & ARR_KEY_SHIFT)
        delta = 0;

    // 10. Apply.
    int32_t d = static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
    ApplyObjectDrag(source, current, &d, &trackDelta, o, 0, 0);
    g.ag_ClickedTrackIndex += trackDelta;
    g.ag_Dragged = true;
    g.ag_ReferenceX = positionUnderX;
    g.ag_Arrangement = current;
    g.ag_Current = current;

    // 11. The effects of the selection follow; the rows are drawn again unless hidden.
    ForEachSelectedObject(current, [](SampleInfo*, PlayListEntry* s) { RefreshObjectEffectData(s); });
    if (!IsTrackNotDrawn(GetTrackByIndex(current, g.ag_ClickedTrackIndex), current)) {
        RedrawChangedTracks(current);
        if (source != current)
            RedrawChangedTracks(source);
    }
    ShowDragInfoForMode(current, GetTrackByIndex(current, g.ag_ClickedTrackIndex), o, false,
                        DRAG_INFO_GUIDES | 0x4u);
    GetMoveState()[DRAG_MODE_MEDIA_SHIFT] = 0;
    return true;
}

void ShowDragInfoForMode(ProjektInfo* a, SampleInfo* track, PlayListEntry* o, bool isClick, uint32_t flags) {
    int32_t kind = DRAG_INFO_MOVE;
    if (Mode(DRAG_MODE_VOLUME))
        kind = DRAG_INFO_VOLUME;
    else if (Mode(DRAG_MODE_START_TRIM) || Mode(DRAG_MODE_MEDIA_SHIFT))
        kind = DRAG_INFO_START;
    else if (Mode(DRAG_MODE_END_TRIM))
        kind = DRAG_INFO_END;
    else if (Mode(DRAG_MODE_FADE_IN))
        kind = DRAG_INFO_FADE_IN;
    else if (Mode(DRAG_MODE_FADE_OUT))
        kind = DRAG_INFO_FADE_OUT;
    // A plain move previews only on the click or when asked; the edges always.
    if (kind != DRAG_INFO_MOVE || isClick)
        flags |= DRAG_INFO_PREVIEW;
    ShowDragInfo(a, track, o, kind, flags);
}

void ShowDragInfo(ProjektInfo* a, SampleInfo* track, PlayListEntry* o, int32_t kind, uint32_t flags) {
    if (!a || !o || InfoSuppressed || (TvRecorderOpen && TvRecorderOpen()))
        return;
    const bool preview = (flags & DRAG_INFO_PREVIEW) != 0;
    const uint32_t guideFlags = flags & DRAG_INFO_GUIDES;
    const int32_t msPlusOne = static_cast<int32_t>((a->pi_Periods > 0 ? a->pi_Periods : 48000) / 1000 + 1);
    switch (kind) {
    case DRAG_INFO_START:
        InfoText = "S: " + TimeText(a, o->ple_StartZeit);
        AskGuides(a, track, o->ple_StartZeit, -1, guideFlags);
        if (preview)
            PreviewFrame(a, o, o->ple_StartZeit);
        break;
    case DRAG_INFO_END:
        InfoText = "E: " + TimeText(a, o->ple_EndZeit);
        AskGuides(a, track, -1, o->ple_EndZeit, guideFlags);
        if (preview)
            PreviewFrame(a, o, o->ple_EndZeit - msPlusOne);
        break;
    case DRAG_INFO_FADE_IN:
        InfoText = "SO: " + TimeText(a, o->ple_StartOffset);
        if (preview)
            PreviewFrame(a, o, GetFadeInEnd(o));
        break;
    case DRAG_INFO_FADE_OUT:
        InfoText = "EO: " + TimeText(a, o->ple_EndOffset);
        if (preview)
            PreviewFrame(a, o, o->ple_EndOffset > 0 ? GetFadeOutStart(o) : o->ple_EndZeit - msPlusOne);
        break;
    case DRAG_INFO_MOVE:
        InfoText = "S: " + TimeText(a, o->ple_StartZeit);
        if (o->ple_HeadLength != 0)
            InfoText += " X: " + TimeText(a, static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength);
        InfoText += " E: " + TimeText(a, o->ple_EndZeit);
        AskGuides(a, track, o->ple_StartZeit, o->ple_EndZeit, guideFlags);
        if (preview)
            PreviewFrame(a, o,
                         IsKind(o, SI_TITLE) ? o->ple_StartZeit + (o->ple_EndZeit - o->ple_StartZeit) / 2
                                             : o->ple_StartZeit);
        break;
    case DRAG_INFO_VOLUME: {
        const int32_t volume = o->ple_Volume > 0 ? o->ple_Volume : 1;
        const long db = static_cast<long>(std::trunc(-20.0 * std::log10(65536.0 / volume)));
        char text[32];
        std::snprintf(text, sizeof text, "V: %ld dB", db);
        InfoText = text;
        AskGuides(a, track, o->ple_StartZeit, -1, guideFlags);
        if (preview)
            PreviewFrame(a, o, o->ple_StartZeit);
        break;
    }
    default:
        break;
    }
}

bool PreviewCursorInObject(ProjektInfo* a, PlayListEntry* o) {
    if (!a || !(GetEditOptions() & DRAG_PREVIEW_AT_CURSOR) || IsPlaying(nullptr, 0))
        return false;
    const int32_t cursor = a->RangeInfo.ri_Left;
    if (o && cursor >= o->ple_StartZeit && cursor < o->ple_EndZeit)
        DrawRealTimeBMPandAvi(a, cursor, 0);
    return true;
}

const char* GetDragInfoText() {
    return InfoText.c_str();
}

void SetDragInfoSuppressed(int32_t word) {
    InfoSuppressed = word;
}

void SetTvRecorderOpenQuery(bool (*isOpen)()) {
    TvRecorderOpen = isOpen;
}
