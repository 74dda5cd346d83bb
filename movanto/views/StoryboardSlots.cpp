#include "views/StoryboardSlots.h"

#include "model/ModelWalk.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/records/CountedList.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DrawModeSwitch.h"

#include <algorithm>
#include <cmath>

namespace views {

namespace {

struct Slots {
    const TrackViewState* row;
    SampleInfo* track;
    int64_t width; // of a slide
    int64_t pitch; // a slide and its spacing
    int32_t first; // the slot at the row's left edge
};

int64_t Length(const PlayListEntry* clip) {
    return std::max<int64_t>(int64_t{clip->ple_EndZeit} - clip->ple_StartZeit, 1);
}

int64_t SlotLeft(const Slots& s, int32_t index) {
    return s.row->tvs_X + (int64_t{index} - s.first) * s.pitch;
}

// The slots of the row; false for a row of no storyboard or a track without clips.
bool SlotsOf(const TrackViewState* row, SampleInfo* track, Slots* s) {
    if (!row || !track || row->tvs_Width <= 0 || row->tvs_Height <= 0 || !GetFirstClipObject(track))
        return false;
    s->row = row;
    s->track = track;
    s->width = StoryboardSlotWidth(*row, false);
    s->pitch = StoryboardSlotWidth(*row, true);
    // The first clip that reaches past the row's visible start is the first one shown.
    s->first = 0;
    for (PlayListEntry* c = GetFirstClipObject(track); c && c->ple_EndZeit <= row->tvs_Start;
         c = GetNextClipObject(c))
        ++s->first;
    return true;
}

bool SlotsOfRow(const TrackViewState* row, Slots* s) {
    return SlotsOf(row, StoryboardTrackOfRow(row), s);
}

} // namespace

int32_t StoryboardSlotWidth(const TrackViewState& row, bool withSpacing) {
    const int32_t slide = std::max(row.tvs_Height * 4 / 3, 16);
    return withSpacing ? slide + STORYBOARD_SLOT_SPACING : slide;
}

SampleInfo* StoryboardTrackOfRow(const TrackViewState* row) {
    if (!row)
        return nullptr;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = CountedListNext(a)) {
        if (!IsStoryboardDrawMode(a))
            continue;
        SampleInfo* track = modelwalk::FirstTrack(a);
        if (track && row >= track->si_TrackViews && row < track->si_TrackViews + MAX_TRACK_VIEWS)
            return track;
    }
    return nullptr;
}

bool StoryboardSlide(const TrackViewState& row, SampleInfo* track, const PlayListEntry* clip, int64_t* left,
                     int64_t* right) {
    Slots s{};
    if (!clip || !SlotsOf(&row, track, &s))
        return false;
    int32_t index = 0;
    for (PlayListEntry* c = GetFirstClipObject(track); c; c = GetNextClipObject(c), ++index)
        if (c == clip) {
            *left = SlotLeft(s, index);
            *right = *left + s.width;
            return true;
        }
    return false;
}

bool StoryboardPositionToX(const TrackViewState* row, double position, int64_t* x) {
    Slots s{};
    if (!x || !SlotsOfRow(row, &s))
        return false;
    // The last clip that starts at or before the position.
    PlayListEntry* holder = nullptr;
    int32_t index = -1, k = 0;
    for (PlayListEntry* c = GetFirstClipObject(s.track); c && c->ple_StartZeit <= position;
         c = GetNextClipObject(c), ++k) {
        holder = c;
        index = k;
    }
    PlayListEntry* first = GetFirstClipObject(s.track);
    const auto within = [&](const PlayListEntry* c, int32_t i, double from) {
        return SlotLeft(s, i) +
               static_cast<int64_t>(std::floor((position - from) * s.width / Length(c) + 0.5));
    };
    if (!holder) // before the first clip: its pace, leftwards
        *x = within(first, 0, first->ple_StartZeit);
    else if (position < holder->ple_EndZeit)
        *x = within(holder, index, holder->ple_StartZeit);
    else if (!GetNextClipObject(holder)) // behind the last clip: its pace, on behind its slide
        *x = within(holder, index, holder->ple_StartZeit);
    else // a gap before the next clip: the slide's right edge
        *x = SlotLeft(s, index) + s.width;
    return true;
}

bool StoryboardXToPosition(const TrackViewState* row, int32_t x, int64_t* position) {
    Slots s{};
    if (!position || !SlotsOfRow(row, &s))
        return false;
    const int64_t from = int64_t{x} - row->tvs_X;
    const int64_t slot = s.first + (from >= 0 ? from / s.pitch : -((-from + s.pitch - 1) / s.pitch));
    PlayListEntry* clip = GetFirstClipObject(s.track);
    int32_t index = 0;
    for (; clip && index < slot; ++index) {
        PlayListEntry* next = GetNextClipObject(clip);
        if (!next)
            break;
        clip = next;
    }
    const int64_t offset = int64_t{x} - SlotLeft(s, index);
    if (slot >= 0 && index == slot && offset >= s.width && offset < s.pitch) {
        // The spacing behind a slide holds no clip.
        *position = clip->ple_EndZeit;
        return true;
    }
    // Inside the slide, before the first or behind the last: the clip's pace.
    *position = clip->ple_StartZeit + offset * Length(clip) / s.width;
    return true;
}

void RegisterStoryboardSlots(bool on) {
    static const RowPixelHooks mapping{&StoryboardPositionToX, &StoryboardXToPosition};
    SetRowPixelHooks(on ? &mapping : nullptr);
}

} // namespace views
