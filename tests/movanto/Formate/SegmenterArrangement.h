// A hand-made arrangement for the segmenter: tracks of objects of a kind over [start, end] with
// fades, without any media behind them (the planner reads none).
#pragma once

#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreLists.h"

#include <deque>
#include <memory>

namespace segtest {

// Builds a project in memory whose tracks and objects are chained through nodes inside the records
// themselves. Track() hangs an empty track on the project, and Object() hangs an object with its
// media record on a track that Track() returned.
struct Arrangement {
    std::unique_ptr<ProjektInfo> project = std::make_unique<ProjektInfo>();
    // A deque leaves its elements in place when more are appended, and the list nodes and the
    // returned pointers depend on that.
    std::deque<SampleInfo> tracks, media;
    std::deque<PlayListEntry> objects;

    Arrangement() {
        CountedListInit(&project->pi_SampleInfoList);
        project->pi_Periods = 48000;
        project->pi_AspectRatio = 4.0 / 3.0;
        project->pi_Type = PI_TYPE_ARRANGEMENT;
    }
    SampleInfo* Track() {
        SampleInfo& t = tracks.emplace_back();
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&project->pi_SampleInfoList.list, &t.si_Node, &project->pi_SampleInfoList.count, 0);
        return &t;
    }
    PlayListEntry* Object(SampleInfo* track, uint32_t kind, int32_t start, int32_t end, int32_t fadeIn = 0,
                          int32_t fadeOut = 0) {
        // Every object gets a media record of its own, so setting one object's kind leaves the
        // others alone.
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_StartZeit = start;
        o.ple_EndZeit = o.ple_TempEndZeit = end;
        o.ple_StartOffset = fadeIn;
        o.ple_TempEndOffset = fadeOut;
        o.ple_Volume = 0xFFFF;
        ListAddTail(&track->si_PlayListEntryList.list, &o.ple_Node, &track->si_PlayListEntryList.count, 0);
        return &o;
    }
};

} // namespace segtest
