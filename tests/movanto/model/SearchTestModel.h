// A small hand-built model for the search, view and snapping tests: arrangements with tracks,
// objects from the object pool and media samples of each kind, all listed in SampleBase.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "model/ViewServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace searchtest {

// Geometry of the rows the fixture gives every track: 1000 pixels over 0..100000 samples, so
// 100 samples per pixel and ten pixels are 1000 samples.
constexpr int32_t kRowWidth = 1000;
constexpr int32_t kRowHeight = 40;
constexpr int32_t kViewEnd = 100000;

class TestModel {
public:
    TestModel() {
        m_ownsBase = SampleBase == nullptr;
        InitSampleBase();
    }

    ~TestModel() {
        // The undo steps the program pushed go its way; the fixture's own copies are freed below.
        for (ProjektInfo* p : m_projects)
            for (ProjektInfo* c = CountedListFirst<ProjektInfo>(p->pi_UndoPIList); c;) {
                ProjektInfo* next = CountedListNext(c);
                if (std::find(m_projects.begin(), m_projects.end(), c) == m_projects.end())
                    DeleteUndoProjekt(c, p);
                c = next;
            }
        for (ProjektInfo* p : m_projects) {
            Unlist(p);
            FreeTracks(p);
            std::free(p);
        }
        if (m_ownsBase)
            FreeSampleBase();
    }

    TestModel(const TestModel&) = delete;
    TestModel& operator=(const TestModel&) = delete;

    // An arrangement of n tracks (listed in sb_PLProjektList unless listed is false).
    ProjektInfo* AddArrangement(int n, int32_t size = kViewEnd, bool visible = true, bool listed = true) {
        ProjektInfo* p = NewRecord();
        p->pi_Type = PI_TYPE_ARRANGEMENT;
        p->pi_Size = size;
        p->pi_VideoLevel = 32767; // as NewProjekt makes it
        p->pi_Periods = 48000;
        p->pi_FrameRate = 25.0;
        p->pi_BPM = 120.0;
        p->pi_BarMeasures[0] = 4;
        p->pi_BarMeasures[1] = 4;
        p->pi_RasterOn = 1;
        p->pi_RasterKind = 1;
        p->pi_RasterUnit = 6;
        p->pi_RasterDivision = 4;
        p->pi_GridStep = 1000.0;
        p->pi_DrawMode = FirstDrawModeWith(DRAWMODE_DEFAULT); // a timeline mode
        p->pi_ViewCount = 1;
        p->pi_View = visible ? static_cast<void*>(this) : nullptr;
        std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "Movie%zu", m_projects.size());
        for (int i = 0; i < n; ++i)
            AddTrack(p);
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v)
            p->pi_ViewLastTrack[v] = n;
        if (listed)
            ListAddTail(&SampleBase->sb_PLProjektList.list, &p->pi_Node, &SampleBase->sb_PLProjektList.count,
                        0);
        m_listed.push_back(listed ? p : nullptr);
        return p;
    }

    // A wave project with one sample of the given length (listed in sb_ProjektList).
    ProjektInfo* AddWaveProjekt(int64_t size, int32_t channels) {
        ProjektInfo* p = NewRecord();
        p->pi_Type = PI_TYPE_WAVE;
        p->pi_Size = static_cast<int32_t>(size);
        SampleInfo* s = AddTrack(p);
        s->si_Size = size * channels;
        s->si_Channels = channels;
        ListAddTail(&SampleBase->sb_ProjektList.list, &p->pi_Node, &SampleBase->sb_ProjektList.count, 0);
        m_listed.push_back(p);
        return p;
    }

    SampleInfo* AddTrack(ProjektInfo* p) {
        auto* t = static_cast<SampleInfo*>(std::calloc(1, sizeof(SampleInfo)));
        CountedListInit(&t->si_PlayListEntryList, 0);
        CountedListInit(&t->si_ParkedList, 0);
        CountedListInit(&t->si_Blocks, 0);
        t->si_TrackIndex = p->pi_SampleInfoList.count;
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            TrackViewState& tvs = t->si_TrackViews[v];
            tvs.tvs_X = 0;
            tvs.tvs_Y = t->si_TrackIndex * kRowHeight;
            tvs.tvs_Width = kRowWidth;
            tvs.tvs_Height = kRowHeight;
            tvs.tvs_ValueTop = 32767;
            tvs.tvs_ValueBottom = -32768;
            tvs.tvs_Start = 0;
            tvs.tvs_End = kViewEnd;
        }
        ListAddTail(&p->pi_SampleInfoList.list, &t->si_Node, &p->pi_SampleInfoList.count, 0);
        return t;
    }

    SampleInfo* Track(ProjektInfo* p, int i) {
        auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        while (t && i-- > 0)
            t = CountedListNext(t);
        return t;
    }

    // A media sample of the kind (si_Flags), owned by the fixture.
    SampleInfo* Media(uint32_t flags) {
        m_media.push_back(std::make_unique<SampleInfo>()); // value-initialised: all zero
        SampleInfo* s = m_media.back().get();
        s->si_Flags = flags;
        return s;
    }

    // An object appended to the track's object list (callers add them in start order).
    PlayListEntry* AddObject(SampleInfo* track, int32_t start, int32_t end, SampleInfo* media = nullptr,
                             bool parked = false) {
        PlayListEntry* o = CreatePlayListEntry("searchtest", __LINE__, 0);
        o->ple_StartZeit = start;
        o->ple_EndZeit = end;
        o->ple_TempEndZeit = end;
        o->ple_Sample = media;
        o->ple_Flags = 0;
        if (media)
            ++media->si_Users;
        TCountedList& list = parked ? track->si_ParkedList : track->si_PlayListEntryList;
        ListAddTail(&list.list, &o->ple_Node, &list.count, 0);
        return o;
    }

    // A copy of an arrangement record that only its undo list holds (an undo copy).
    ProjektInfo* AddUndoCopy(ProjektInfo* arrangement) {
        ProjektInfo* u = NewRecord();
        u->pi_Type = PI_TYPE_ARRANGEMENT;
        AddTrack(u);
        ListAddTail(&arrangement->pi_UndoPIList.list, &u->pi_Node, &arrangement->pi_UndoPIList.count, 0);
        m_listed.push_back(nullptr);
        return u;
    }

private:
    ProjektInfo* NewRecord() {
        auto* p = static_cast<ProjektInfo*>(std::calloc(1, sizeof(ProjektInfo)));
        for (TCountedList* l :
             {&p->pi_SampleInfoList, &p->pi_MasterList, &p->pi_RangeList, &p->pi_CursorList,
              &p->pi_UndoPIList, &p->pi_DspMarkerList, &p->pi_MidiProjects, &p->pi_ExtraList})
            CountedListInit(l, 0);
        m_projects.push_back(p);
        return p;
    }

    void Unlist(ProjektInfo* p) {
        for (size_t i = 0; i < m_projects.size(); ++i) {
            if (m_projects[i] != p || i >= m_listed.size() || !m_listed[i])
                continue;
            TCountedList& list =
                p->pi_Type == PI_TYPE_WAVE ? SampleBase->sb_ProjektList : SampleBase->sb_PLProjektList;
            ListRemove(&p->pi_Node, &list.count, 0);
        }
    }

    static void FreeObjects(TCountedList& list) {
        while (TListNode* node = ListRemHead(&list.list, &list.count, 0))
            FreePlayListEntry(reinterpret_cast<PlayListEntry*>(node));
    }

    static void FreeTracks(ProjektInfo* p) {
        while (TListNode* node = ListRemHead(&p->pi_SampleInfoList.list, &p->pi_SampleInfoList.count, 0)) {
            auto* t = reinterpret_cast<SampleInfo*>(node);
            FreeObjects(t->si_PlayListEntryList);
            FreeObjects(t->si_ParkedList);
            std::free(t);
        }
    }

    bool m_ownsBase = false;
    std::vector<ProjektInfo*> m_projects;
    std::vector<ProjektInfo*> m_listed;
    std::vector<std::unique_ptr<SampleInfo>> m_media;
};

} // namespace searchtest
