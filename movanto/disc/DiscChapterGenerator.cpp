/*
 * Places chapter markers in an arrangement by rule, from a single one at the start to evenly
 * spaced ones. A generator object lives for one run: it fixes the working range, clears old
 * chapters if asked, places new ones, thins them, cuts objects if asked and names what is left.
 * The steps work together through a flag on each new marker, which tells new chapters from those
 * already there and is taken off after naming. The settings kept between runs sit in two globals
 * that the run itself does not read; callers fetch them and pass them in.
 */
#include "disc/DiscChapterGenerator.h"

#include "core/TextHelpers.h"
#include "disc/DiscArrangementQueries.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangerMouse.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/UndoHistory.h"
#include "model/VipTime.h"
#include "model/records/SampleInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ChapterMarkerSettings g_shared{};    // caller kinds 1 and 2; GUI thread only
ChapterMarkerSettings g_recording{}; // caller kind 3; GUI thread only

MarkerListEntry* FirstMarker(ProjektInfo* a) {
    return CountedListFirst<MarkerListEntry>(a->pi_CursorList);
}

bool IsChapter(const MarkerListEntry* m) {
    return m->mle_Type == CHAPTER_MARKER_TYPE;
}

// Null when the arrangement has no marker of that type, which WorkingRange turns into an empty
// range.
MarkerListEntry* FindMarkerOfType(ProjektInfo* a, int32_t type) {
    for (MarkerListEntry* m = FirstMarker(a); m; m = CountedListNext(m))
        if (m->mle_Type == type)
            return m;
    return nullptr;
}

int32_t OneSecond(const ProjektInfo* a) {
    return static_cast<int32_t>(VipMsToSamples(a, 1000.0));
}

// The name without the characters file names cannot hold, cut to a marker name.
void CleanNameInto(MarkerListEntry* m, const char* name) {
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%.*s", MLE_NAME_MAX, name);
    RemoveInvalidFileNameChars(m->mle_Name);
}

class CChapterMarkerGenerator {
public:
    CChapterMarkerGenerator(ProjektInfo* arrangement, const ChapterMarkerSettings& settings, int kind)
        : m_a(arrangement), m_s(settings), m_kind(kind) {}
    virtual ~CChapterMarkerGenerator() = default;

    HRESULT Generate() {
        if (!m_a)
            return E_POINTER;
        // The range comes first because deleting and placing both test positions against m_start
        // and m_end.
        WorkingRange();
        if (m_s.mode >= 2 && m_s.mode <= 5 && m_s.deleteOption == 1)
            DeleteChaptersInRange();
        Place();
        // Kind 2 gets a chapter at 0 when its mode placed nothing, for example because no object
        // qualified or a range marker is missing.
        if (m_kind == 2 && m_s.mode != 1 && m_made == 0)
            Add(0, nullptr);
        // Thinning runs before cutting and naming, so no object is split at a chapter that is then
        // dropped and the numbers in the names have no gaps.
        ThinOut();
        if (m_s.cutOption == 1 && FAILED(Cut()))
            return E_FAIL;
        Name();
        // The flag can go only now, since ThinOut, Cut and Name pick out the new chapters by it.
        // Left set, it would make the next run take these chapters for its own.
        for (MarkerListEntry* m = FirstMarker(m_a); m; m = CountedListNext(m))
            if (IsChapter(m))
                m->mle_Flags &= ~MLE_GENERATED_CHAPTER;
        // m_made counts the markers placed and thinning does not lower it, so a run whose new
        // chapters were all thinned out still gets its undo step.
        if (m_made > 0) {
            PushUndoProjekt(m_a);
            IncProjektChangeCount(m_a);
        }
        return S_OK;
    }

private:
    void WorkingRange() {
        if (m_s.mode >= 2 && m_s.mode <= 5 && m_s.rangeOption == 1) {
            MarkerListEntry* from = FindMarkerOfType(m_a, 1);
            MarkerListEntry* to = FindMarkerOfType(m_a, 2);
            // With either range marker missing, both ends become -1. No position is both >= -1 and
            // < -1, so nothing is deleted or placed for objects; modes 4 and 5 test for the
            // negative start themselves.
            m_start = from && to ? from->mle_StartSample : -1;
            m_end = from && to ? to->mle_StartSample : -1;
        } else {
            m_start = 0;
            m_end = GetEndOfLastObject(m_a, 1);
        }
    }

    void DeleteChaptersInRange() {
        for (MarkerListEntry* m = FirstMarker(m_a); m;) {
            MarkerListEntry* next = CountedListNext(m);
            // The start belongs to the range and the end does not, the same rule the placing steps
            // use.
            if (IsChapter(m) && m->mle_StartSample >= m_start && m->mle_StartSample < m_end)
                DeleteCursorEntry(m_a, m);
            m = next;
        }
    }

    bool Add(int32_t position, const PlayListEntry* object) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, "Chapter"};
        MarkerListEntry* m = NewCursorEntry(m_a, CHAPTER_MARKER_TYPE, &d, nullptr);
        if (!m)
            return false;
        m->mle_Flags |= MLE_GENERATED_CHAPTER;
        // A chapter made for no object takes a number no object or marker of any open project has.
        SetChapterMarkerLink(m, object ? object->ple_Number : GetFreeVIPNumber());
        if (object) {
            CleanNameInto(m, object->ple_Name);
        }
        ++m_made;
        return true;
    }

    // Objects of a track at their (grid-snapped) positions; false when a marker failed.
    bool PlaceObjects(SampleInfo* track, bool titlesOnly) {
        // True for the first object on the track, not for the first chapter: the loop header
        // clears it even when that object is skipped by continue.
        bool first = true;
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o), first = false) {
            if (titlesOnly ? !(o->ple_Sample && (o->ple_Sample->si_Flags & SI_TITLE)) : !IsChapterObject(o))
                continue;
            const int32_t start = first ? o->ple_StartZeit : GetPLEStartPosition(o);
            const int32_t position = SnapPositionToGrid(m_a, start, 0.5, 6);
            // Tested after snapping, because the snapped position is where the marker goes. An
            // object outside the range is passed over, while a failed Add ends the pass for the
            // remaining tracks too.
            if (position >= m_start && position < m_end && !Add(position, o))
                return false;
        }
        return true;
    }

    void Place() {
        switch (m_s.mode) {
        case 1:
            Add(0, nullptr);
            break;
        case 2: {
            int32_t index = 0;
            for (SampleInfo* t = CountedListFirst<SampleInfo>(m_a->pi_SampleInfoList); t;
                 t = CountedListNext(t), ++index)
                if ((m_s.track < 0 || m_s.track == index) && !PlaceObjects(t, false))
                    break;
            break;
        }
        case 3:
            for (SampleInfo* t = CountedListFirst<SampleInfo>(m_a->pi_SampleInfoList); t; t = CountedListNext(t))
                if (!PlaceObjects(t, true))
                    break;
            break;
        case 4: {
            const double seconds = (VipSamplesToMs(m_a, m_end - m_start)) * 0.001;
            // The interval is raised to a 99th of the range when it is shorter. In a range of
            // 10800 s, 10800 / 99 rounds to 109, so a setting of 60 s becomes 109 s and one of 300
            // s stays.
            const int32_t interval = std::max<int32_t>(m_s.interval, static_cast<int32_t>(std::lround(seconds / 99.0)));
            const int64_t step = static_cast<int64_t>(VipMsToSamples(m_a, interval * 1000.0));
            // An interval of 0 in a range of 30 s stays 0, as 30 / 99 rounds to 0; without this
            // test the loop below would never advance.
            if (step <= 0 || m_start < 0)
                break;
            // p has 64 bits so that adding the step near the top of the int32 range cannot wrap.
            for (int64_t p = m_start; p < m_end; p += step)
                if (!Add(SnapProjektPosToFrame(m_a, static_cast<double>(p), 0.0), nullptr))
                    break;
            break;
        }
        case 5: {
            const int32_t c = m_s.count;
            if (c <= 0 || m_end <= m_start || m_start < 0)
                break;
            // A range of 600 s with count 4 gives a step of 150 s and chapters at 0, 150, 300 and
            // 450 s. The step is at least one second, so count 100 in 50 s ends after 50 chapters,
            // when p reaches m_end.
            const double step = std::max((m_end - m_start) / static_cast<double>(c), static_cast<double>(OneSecond(m_a)));
            for (int32_t k = 0; k < c; ++k) {
                const double p = std::round(m_start + k * step);
                if (p >= m_end || !Add(SnapProjektPosToFrame(m_a, p, 0.0), nullptr))
                    break;
            }
            break;
        }
        default:
            break;
        }
    }

    // Walks the chapters in list order with q as the last one kept. Other marker types are skipped
    // and do not count as neighbours.
    void ThinOut() {
        const int32_t second = OneSecond(m_a);
        const int32_t length = m_a->pi_Size;
        MarkerListEntry* q = nullptr;
        for (MarkerListEntry* p = FirstMarker(m_a); p;) {
            MarkerListEntry* next = CountedListNext(p);
            if (!IsChapter(p)) {
                p = next;
                continue;
            }
            const int32_t x = p->mle_StartSample;
            const bool generated = p->mle_Flags & MLE_GENERATED_CHAPTER;
            if (q && std::abs(x - q->mle_StartSample) < second) {
                if (generated) {
                    DeleteCursorEntry(m_a, p);
                    p = next;
                    continue;
                }
                // An existing chapter wins over a new one: with a new one at 10.0 s and an old one
                // at 10.5 s, the new one goes. Two old ones both stay, however close they are.
                if (q->mle_Flags & MLE_GENERATED_CHAPTER) {
                    DeleteCursorEntry(m_a, q);
                    q = nullptr;
                }
            }
            // A chapter exactly at 0 passes the start test. At 44100 samples per second a new one
            // at 20000 goes, while an old one there stays and becomes q.
            if ((x > 0 && x < second) || std::abs(length - x) < second) {
                if (generated)
                    DeleteCursorEntry(m_a, p);
                else
                    q = p;
            } else {
                q = p;
            }
            p = next;
        }
    }

    // Every object of every track that strictly holds a new chapter is split there.
    HRESULT Cut() {
        if (!CountedListFirst<SampleInfo>(m_a->pi_SampleInfoList))
            return E_FAIL;
        for (MarkerListEntry* m = FirstMarker(m_a); m; m = CountedListNext(m)) {
            if (!IsChapter(m) || !(m->mle_Flags & MLE_GENERATED_CHAPTER))
                continue;
            for (SampleInfo* t = CountedListFirst<SampleInfo>(m_a->pi_SampleInfoList); t; t = CountedListNext(t))
                if (FAILED(SplitTrackAtPosition(t, m_a, m->mle_StartSample)))
                    return E_FAIL;
        }
        return S_OK;
    }

    void Name() {
        // The names given by Add stay: the object's name, or "Chapter" for a marker made without
        // an object.
        if ((m_s.mode == 2 || m_s.mode == 3) && m_s.naming == 3)
            return;
        int32_t k = 0;
        for (MarkerListEntry* m = FirstMarker(m_a); m; m = CountedListNext(m)) {
            if (!IsChapter(m))
                continue;
            // Old chapters are counted but not renamed, so a new chapter's number is its place
            // among all chapters. If the first is old, the next new one ends in 2.
            ++k;
            if (!(m->mle_Flags & MLE_GENERATED_CHAPTER))
                continue;
            if (m_s.mode == 1) {
                CleanNameInto(m, m_a->pi_FileName);
                return;
            }
            if (m_s.naming == 1) {
                m->mle_Name[0] = '\0';
            } else if (m_s.naming == 2) {
                char prefix[28] = {};
                // The precision limits both the copy and the read to 27 characters of the prefix.
                std::snprintf(prefix, sizeof prefix, "%.*s", 27, m_s.prefix);
                std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s %d", prefix, k);
            }
        }
    }

    ProjektInfo* m_a;
    ChapterMarkerSettings m_s;
    int m_kind;
    int32_t m_start = 0, m_end = 0;
    int32_t m_made = 0;
};

} // namespace

HRESULT RunChapterMarkerGenerator(ProjektInfo* arrangement, ChapterMarkerSettings settings, int callerKind) {
    CChapterMarkerGenerator generator(arrangement, settings, callerKind);
    return generator.Generate();
}

void SetChapterMarkerSettings(int kind, ChapterMarkerSettings settings) {
    if (kind == 1) {
        g_shared = settings;
    } else if (kind == 2) {
        // Kind 2 replaces the rest of the shared record but not its mode: with mode 5 stored, a
        // record passed with mode 1 is kept with mode 5. The parameter is a copy, so the caller's
        // record is unchanged.
        settings.mode = g_shared.mode;
        g_shared = settings;
    } else if (kind == 3) {
        g_recording = settings;
    }
}

void GetChapterMarkerSettings(ChapterMarkerSettings* settings, int kind) {
    if (!settings)
        return;
    *settings = kind == 1 || kind == 2 ? g_shared : kind == 3 ? g_recording : ChapterMarkerSettings{};
}
