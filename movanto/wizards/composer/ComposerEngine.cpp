/*
 * Turns the emotion markers of an arrangement into music. SelectStyle takes over a style record,
 * and Compose then runs everything else: Prepare loads the style, cuts the arrangement into
 * segments and analyses the emotions used, the pattern arranger lays and renders each segment that
 * has no music yet, and PlaceResults trims and moves the results. The two bridge interfaces given
 * to AttachBridge must be there first, since both the markers and the style are read through them.
 * m_styleChanged links the steps: while it is set, the next Prepare loads the style and reads its
 * tracks again.
 */
#include "wizards/composer/ComposerEngine.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "wizards/composer/ComposerHelpers.h"
#include "wizards/composer/PatternArranger.h"
#include "wizards/composer/TrackChooser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

CECAEngine* g_engine = nullptr; // GUI thread only
bool g_attached = false;        // GUI thread only

constexpr float kOneSixtieth = 0.016666668f;

// Compares by name, case-sensitively, when the pointers differ, so two separate objects for one
// emotion still match. Two nulls are equal; one null is not equal to anything else.
bool SameEmotion(const SECAEmotion* a, const SECAEmotion* b) {
    if (a == b)
        return true;
    return a && b && std::strcmp(a->name, b->name) == 0;
}

// From one minute up the value is shown in minutes with one decimal, below that in whole seconds:
// 2.5 gives "2.5", 0.75 gives "45". The tolerance picks string 6353 for a value that is 1 apart
// from rounding error.
void FormatMinutes(char* out, size_t size, double minutes) {
    if (minutes >= 1) {
        const bool one = std::fabs(minutes - 1.0) < 0.000001;
        std::snprintf(out, size, "%.1f %s", minutes, LoadResString(one ? 6353 : 6354));
    } else {
        std::snprintf(out, size, "%.0f %s", minutes * 60, LoadResString(6352));
    }
}

} // namespace

// Relies on the word ParseTagDescriptor extracts from the name, compared without regard to case. A
// name that does not parse counts as neither.
bool IsIntroOrOutroName(const char* markerName) {
    SECAEmotion parsed;
    bool details = false, nameOnly = false;
    char word[30] = {};
    if (!ParseTagDescriptor(markerName, &parsed, details, nameOnly, word, kDescriptorSeparators))
        return false;
    return !strcasecmp(word, "intro") || !strcasecmp(word, "outro");
}

// Creates the engine on first use. After DestroyComposerEngine the next call makes a new one,
// which has no bridge until AttachBridge is called.
CECAEngine* GetComposerEngine() {
    if (!g_engine)
        g_engine = new CECAEngine;
    return g_engine;
}

void DestroyComposerEngine() {
    delete g_engine;
    g_engine = nullptr;
}

bool IsComposerBridgeAttached() {
    return g_attached;
}

CECAEngine::CECAEngine() : m_segments(new CECASegmentList) {}

// The style side is called once more here, so it must outlive the engine. Neither bridge interface
// is deleted: the engine only borrows them.
CECAEngine::~CECAEngine() {
    DestroyPatternArranger();
    if (g_attached && m_styleSide)
        m_styleSide->CloseStyleVIP();
    FreeSegments(m_segments);
    m_segments = nullptr;
    FreeStyleContents(m_style);
    g_attached = false;
}

// A segment owns its render record, so a result that is to survive must be taken out of the
// segment, and the pointer set to null, before the list comes here.
void CECAEngine::FreeSegments(CECASegmentList* list) {
    if (!list)
        return;
    while (!list->IsEmpty()) {
        SECAMarkedEmotion* s = list->RemoveHead();
        delete s->result;
        delete s;
    }
    delete list;
}

// Only the engine's destructor clears the attached flag again, so both pointers have to stay valid
// until then.
void CECAEngine::AttachBridge(IUserProject* user, IStyleVIP* styleSide) {
    m_user = user;
    m_styleSide = styleSide;
    g_attached = true;
}

// Samples to beats: at tempo 120 and 44100 samples per second, 0 to 88200 is 2 seconds, hence 4
// beats. An end before the start gives 0, and so does a style whose sample rate is not yet known,
// which is the case until Prepare has read the tracks.
float CECAEngine::BeatsBetween(int32_t a, int32_t b) const {
    if (m_style.tempo == 0 || m_style.sampleRate == 0)
        return 0;
    const int32_t hi = std::max(a, b);
    return m_style.tempo * (static_cast<float>(static_cast<int64_t>(hi) - a) / m_style.sampleRate) *
           kOneSixtieth;
}

// Empties the caller's record in every case but null: its contents are either moved or copied into
// m_style, or released.
void CECAEngine::SelectStyle(SECAStyle* record, const char* path) {
    if (!record)
        return;
    // Choosing the current style again keeps the loaded style with its analysed patterns and does
    // not mark it as changed. The path is ignored then.
    if (!strcasecmp(record->name, m_style.name)) {
        FreeStyleContents(*record);
        return;
    }
    FreeStyleContents(m_style);
    m_style.tempo = record->tempo;
    // The emotions are moved, not copied, so pointers to them stay valid. They must leave the
    // record before its contents are released below.
    while (!record->emotions.IsEmpty())
        m_style.emotions.AddTail(record->emotions.RemoveHead());
    // The instruments are copied, and each copy is pointed at the engine's own style, because the
    // record they came from is emptied right after.
    for (POSITION pos = record->instruments.GetStartPosition(); pos;) {
        CString key;
        SECAInstrument* instrument = nullptr;
        record->instruments.GetNextAssoc(pos, key, instrument);
        SECAInstrument* copy = new SECAInstrument(*instrument);
        copy->style = &m_style;
        m_style.instruments.SetAt(key, copy);
    }
    FreeStyleContents(*record);
    CopyField(m_style.name, record->name);
    CopyField(m_stylePath, path ? path : "");
    // Nothing is loaded yet; the flag makes the next Prepare load the style from m_stylePath and
    // determine its sample rate.
    m_styleChanged = true;
    if (CECAPatternArranger* arranger = GetPatternArranger())
        arranger->RequestReset();
    if (CECATrackChooser* chooser = GetTrackChooser())
        chooser->RequestReset();
    if (g_attached && m_styleSide)
        m_styleSide->CloseStyleVIP();
    if (g_attached && m_user)
        m_user->SetStyle(&m_style);
}

bool CECAEngine::RenderPatternThroughBridge(SECAPattern* pattern, int32_t sum, SECARenderRecord* record) {
    return g_attached && m_styleSide && m_styleSide->RenderPattern(pattern, sum, record);
}

bool CECAEngine::RenderEmotionThroughBridge(SECARenderRecord* records, int count, int32_t position,
                                            SECARenderRecord* record) {
    return g_attached && m_styleSide && m_styleSide->RenderEmotion(records, count, position, record);
}

// Each marker opens a segment and closes the one before: markers at 0, 100 and 250 give 0-100 and
// 100-250. Results of unchanged segments are carried over from the last run, so their music is not
// made again. Bit 4 of the answer means failure and bit 2 that there is no complete segment; in
// both cases m_segments stays as it was.
int CECAEngine::ReadSegments() {
    CECASegmentList* fresh = new CECASegmentList;
    SECAMarkedEmotion* previous = nullptr;
    int32_t position = -1;
    int answer = 0;
    for (;;) {
        SECAMarkerInfo info;
        answer = m_user->GetNextUserEmotionMarker(&info, position);
        if (answer != 0)
            break;
        SECAMarkedEmotion* segment = new SECAMarkedEmotion;
        segment->begin = info;
        if (previous)
            previous->end = info;
        fresh->AddTail(segment);
        previous = segment;
    }
    if (answer & 4) {
        FreeSegments(fresh);
        return answer;
    }
    // The last marker only ends a segment; the one it opened has no end and is dropped. A single
    // marker therefore leaves the list empty.
    if (!fresh->IsEmpty()) {
        SECAMarkedEmotion* open = fresh->RemoveTail();
        delete open;
    }
    if (fresh->IsEmpty()) {
        FreeSegments(fresh);
        return answer | 2;
    }
    // Both lists are walked once, side by side, which relies on ascending marker positions.
    POSITION search = fresh->GetHeadPosition();
    for (POSITION o = m_segments->GetHeadPosition(); o;) {
        SECAMarkedEmotion* old = m_segments->GetNext(o);
        while (search) {
            POSITION here = search;
            SECAMarkedEmotion* s = fresh->GetNext(search);
            if (s->begin.position == old->begin.position) {
                if (SameEmotion(s->begin.emotion, old->begin.emotion) &&
                    s->end.position == old->end.position && s->begin.hasMusic) {
                    // The result changes owner. Without the null, freeing the old list below would
                    // delete the record the new segment now holds.
                    s->result = old->result;
                    old->result = nullptr;
                } else if (old->result) {
                    m_user->RemoveComposedObjectsNamed(old->result);
                }
                break;
            }
            // This new segment lies beyond the old one, so it is kept for the next old one. With
            // new segments at 0, 100, 300 and old ones at 0, 200, 300, the old 200 stops at 300
            // and steps back, and the old 300 then finds it.
            if (s->begin.position > old->begin.position) {
                search = here;
                break;
            }
        }
    }
    FreeSegments(m_segments);
    m_segments = fresh;
    return answer;
}

// The index in the track handed over tells the style side where to go on, starting from -1. Tracks
// without an instrument name are left out of the list, though their sample rate still counts.
void CECAEngine::ReadTracks(int32_t& rate) {
    SECATrack* track = new SECATrack;
    track->index = -1;
    while (m_styleSide->GetNextStyleTrack(track)) {
        // Prepare calls this with m_styleChanged set, so a differing rate replaces the earlier one
        // and the last track read decides.
        if (track->sampleRate != rate && (rate == 0 || m_styleChanged))
            rate = track->sampleRate;
        char instrumentName[32] = {};
        if (!FindPrefixedValue(track, instrumentName, "SO", "SV", "D", "_"))
            continue;
        // A track read before (a run after a refused question reads them again) is updated in
        // place, so that the list never holds a track twice and the loops keep their tracks.
        SECATrack* kept = nullptr;
        for (POSITION pos = m_style.tracks.GetHeadPosition(); pos && !kept;) {
            SECATrack* t = m_style.tracks.GetNext(pos);
            if (t->index == track->index)
                kept = t;
        }
        if (kept) {
            // The muted state and the instrument belong to the engine's copy of the track and
            // would be lost when the whole record is overwritten.
            const bool muted = kept->muted;
            SECAInstrument* instrument = kept->instrument;
            *kept = *track;
            kept->muted = muted;
            kept->instrument = instrument;
        } else {
            m_style.tracks.AddTail(track);
            kept = track;
        }
        // Tracks with the same instrument name share one instrument, created when the first of
        // them needs it.
        if ((kept->kind == 1 || kept->kind == 2) && !kept->instrument) {
            SECAInstrument* instrument = nullptr;
            if (!m_style.instruments.Lookup(instrumentName, instrument)) {
                instrument = new SECAInstrument;
                CopyField(instrument->name, instrumentName);
                instrument->style = &m_style;
                m_style.instruments.SetAt(instrumentName, instrument);
            }
            kept->instrument = instrument;
        }
        // The list now owns this track, so a new one carries the index on. A track that was only
        // copied or skipped is used again for the next read.
        if (kept == track) {
            SECATrack* next = new SECATrack;
            next->index = track->index;
            track = next;
        }
    }
    delete track;
}

// Answers 1 when the segment is outside the emotion's limits and the question is not confirmed,
// else 0. An emotion whose duration was accepted before is not asked about again.
int CECAEngine::DurationQuestion(float beats, SECAEmotion* e) {
    if (e->minBeats <= beats && beats <= e->maxBeats)
        return 0;
    // A descriptor without limits recommends no length.
    if (e->maxBeats <= 0)
        return 0;
    const double t = m_style.tempo > 0 ? m_style.tempo : 90;
    // Above one minute only whole minutes are compared, so small excesses raise no question. At
    // tempo 120 with a maximum of 480 beats (4 minutes), 530 beats is 4.4 minutes, rounds to 4 and
    // passes; 560 beats rounds to 5 and asks.
    auto whole = [](double v) { return v > 1 ? std::floor(v + 0.5) : v; };
    const double minimum = whole(e->minBeats / t), maximum = whole(e->maxBeats / t),
                 length = whole(beats / t);
    if ((length < minimum || length > maximum) && !e->durationAccepted) {
        char a[64], b[64], c[64], text[256];
        FormatMinutes(a, sizeof a, length);
        FormatMinutes(b, sizeof b, minimum);
        FormatMinutes(c, sizeof c, maximum);
        std::snprintf(text, sizeof text, LoadResString(6031), e->name, a, b, c);
        if (!AskQuestion(text, 1638, 1940, 48))
            return 1;
    }
    return 0;
}

// Also fills the emotions from the style's descriptors: limits, sequence and start marker, which
// AnalyseEmotion needs afterwards. Emotions that already have patterns are skipped, length check
// included. The answer combines 1 for a refused length and 2 for an emotion not found in the
// style.
int CECAEngine::CheckSegmentLengths() {
    int result = 0;
    bool matched = false;
    for (POSITION pos = m_segments->GetHeadPosition(); pos;) {
        SECAMarkedEmotion* s = m_segments->GetNext(pos);
        const float beats = BeatsBetween(s->begin.position, s->end.position);
        SECAEmotion* e = s->begin.emotion;
        if (!e || !e->patterns.IsEmpty())
            continue;
        int32_t position = -1;
        int j = -1;
        SECAVIPMarker marker;
        bool found = false;
        while (m_styleSide->GetNextStyleMarker(nullptr, position, &marker)) {
            SECAEmotion parsed;
            bool details = false, nameOnly = false;
            char word[30] = {};
            if (!ParseTagDescriptor(marker.name, &parsed, details, nameOnly, word, kDescriptorSeparators))
                continue;
            bool belongs = false;
            if (parsed.name[0] && !strcasecmp(parsed.name, e->name)) {
                belongs = true;
            } else if (details) {
                // Without a matching name the emotion is found by order: index 0 is the first
                // detailed descriptor, 1 the second. It then takes the descriptor's name, so later
                // lookups match by name.
                ++j;
                if (e->index == j) {
                    belongs = true;
                    CopyField(e->name, parsed.name);
                }
            }
            if (!belongs)
                continue;
            e->minBeats = parsed.minBeats;
            e->maxBeats = parsed.maxBeats;
            CopyField(e->sequence, parsed.sequence);
            // Setting the style marks the emotion as found; Prepare analyses only emotions that
            // have one.
            e->style = &m_style;
            e->startMarker = marker;
            result |= DurationQuestion(beats, e);
            found = matched = true;
            break;
        }
        if (!found && !matched)
            result |= 2;
    }
    return result;
}

// Cuts the stretch of the style from the emotion's start marker to the next emotion into patterns,
// one between each two neighbouring markers, and gives each pattern the loops of its dominant
// group. It needs the tracks and the sample rate, so it runs after ReadTracks.
void CECAEngine::AnalyseEmotion(SECAEmotion* e) {
    std::vector<SECAVIPMarker> bounds;
    int32_t position = e->startMarker.position;
    SECAVIPMarker marker;
    while (m_styleSide->GetNextStyleMarker(nullptr, position, &marker)) {
        // Stored before it is examined, so the marker that ends the emotion also becomes the end
        // of its last pattern.
        bounds.push_back(marker);
        SECAEmotion parsed;
        bool details = false, nameOnly = false;
        char word[30] = {};
        if (!ParseTagDescriptor(marker.name, &parsed, details, nameOnly, word, kDescriptorSeparators))
            break;
        if (details || nameOnly)
            break;
    }
    e->endMarker = bounds.empty() ? e->startMarker : bounds.back();
    const size_t n = bounds.size();
    std::vector<std::pair<SECAVIPMarker, SECAVIPMarker>> pairs;
    for (size_t k = 0; k < n; ++k)
        pairs.emplace_back(k == 0 ? e->startMarker : bounds[k - 1], bounds[k]);

    auto makePattern = [&](int32_t group, const std::pair<SECAVIPMarker, SECAVIPMarker>& pair) {
        SECAPattern* p = new SECAPattern;
        p->group = group;
        p->emotion = e;
        p->start = pair.first;
        p->end = pair.second;
        p->beats = m_style.sampleRate ? static_cast<float>(pair.second.position - pair.first.position) /
                                            m_style.sampleRate * m_style.tempo * kOneSixtieth
                                      : 0.0f;
        // The class letter is taken from the pattern's start marker, and only for emotions that
        // prescribe a sequence.
        if (e->sequence[0]) {
            SECAEmotion parsed;
            bool details = false, nameOnly = false;
            char word[30] = {};
            if (ParseTagDescriptor(pair.first.name, &parsed, details, nameOnly, word,
                                   kDescriptorSeparators) &&
                word[0])
                p->classLetter = word[0];
        }
        e->patterns.AddTail(p);
    };

    int32_t p = e->startMarker.position;
    int32_t g = -1;
    if (n > 1) {
        for (size_t k = 0; k < n; ++k) {
            if (!m_styleSide->FindDominantGroup(p, g))
                continue;
            // The group's position may lie in a neighbouring pattern too. With markers at 0, 100,
            // 200 and 300, the pair 100-200 accepts positions between 0 and 300, the first pair 0
            // up to but not including 200, the last one above 100 up to and including 300.
            bool inside;
            if (k == 0)
                inside = pairs[0].first.position <= p && p < pairs[1].second.position;
            else if (k < n - 1)
                inside = pairs[k - 1].first.position < p && p < pairs[k + 1].second.position;
            else
                inside = pairs[k - 1].first.position < p && p <= pairs[k].second.position;
            if (inside)
                makePattern(g, pairs[k]);
        }
    } else if (n == 1) {
        if (m_styleSide->FindDominantGroup(p, g) && e->startMarker.position <= p &&
            p <= e->endMarker.position)
            makePattern(g, pairs[0]);
    }

    for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
        SECAPattern* pattern = e->patterns.GetNext(pos);
        int32_t count = 0;
        m_styleSide->CountGroupObjects(pattern->group, count);
        POSITION lastTrack = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            SECALoop* loop = new SECALoop;
            int32_t ordinal = i, trackNumber = -1;
            if (!m_styleSide->GetNextGroupObject(pattern->group, loop, ordinal, trackNumber)) {
                delete loop;
                continue;
            }
            loop->beats = static_cast<int32_t>(BeatsBetween(loop->start, loop->end));
            SECATrack* found = nullptr;
            // The search starts at the track found last, as neighbouring objects often share it or
            // follow it, and a second round from the head catches tracks that lie before it.
            for (int round = 0; round < 2 && !found; ++round) {
                POSITION t = round == 0 && lastTrack ? lastTrack : m_style.tracks.GetHeadPosition();
                while (t && !found) {
                    POSITION here = t;
                    SECATrack* track = m_style.tracks.GetNext(t);
                    if (track->index == trackNumber) {
                        found = track;
                        lastTrack = here;
                    }
                }
            }
            // Happens for objects on tracks that ReadTracks left out; a loop is never stored
            // without its track.
            if (!found) {
                delete loop;
                continue;
            }
            loop->track = found;
            pattern->loops.AddTail(loop);
        }
    }
}

// The order matters: the style is loaded before its markers and tracks are read, and the sample
// rate is set before lengths are turned into beats.
bool CECAEngine::Prepare() {
    if (!g_attached || !m_user || !m_styleSide)
        return false;
    if (m_styleChanged && !m_styleSide->LoadStyleVIP(m_stylePath))
        return false;
    const int segments = ReadSegments();
    if (segments & 4) {
        AskQuestion(LoadResString(6029), 2719, 1583, 48);
        return false;
    }
    if (segments & 2) {
        AskQuestion(LoadResString(6030), 2719, 1583, 48);
        return false;
    }
    if (m_styleChanged) {
        int32_t rate = 0;
        ReadTracks(rate);
        // Cleared only after ReadTracks, which tests the flag itself. Returning earlier leaves it
        // set, so the next run loads the style again.
        m_styleChanged = false;
        m_style.sampleRate = rate;
    }
    const int lengths = CheckSegmentLengths();
    // The style is closed and marked as changed, so a new attempt starts from a fresh load.
    if (lengths & 3) {
        m_styleSide->CloseStyleVIP();
        m_styleChanged = true;
        return false;
    }
    // Gathers one emotion per name, so an emotion used by several segments is analysed once.
    CTypedPtrMap<CMapStringToPtr, CString, SECAEmotion*> byName;
    for (POSITION pos = m_segments->GetHeadPosition(); pos;) {
        SECAEmotion* e = m_segments->GetNext(pos)->begin.emotion;
        SECAEmotion* known = nullptr;
        if (e && !byName.Lookup(e->name, known))
            byName.SetAt(e->name, e);
    }
    for (POSITION pos = byName.GetStartPosition(); pos;) {
        CString name;
        SECAEmotion* e = nullptr;
        byName.GetNextAssoc(pos, name, e);
        if (e->patterns.IsEmpty() && e->style)
            AnalyseEmotion(e);
    }
    return true;
}

// Length in samples of the shortest pattern, intros and outros left out because they are not
// repeated as filling. 0 means there is no usable length, and callers must test for it before
// dividing by it or stepping in it.
int64_t CECAEngine::ShortestPattern(const SECAEmotion* e) const {
    int64_t shortest = INT32_MAX;
    if (e)
        for (POSITION pos = e->patterns.GetHeadPosition(); pos;) {
            const SECAPattern* p = e->patterns.GetNext(pos);
            if (IsIntroOrOutroName(p->start.name))
                continue;
            shortest = std::min<int64_t>(shortest, static_cast<int64_t>(p->end.position) - p->start.position);
        }
    return shortest == INT32_MAX || shortest <= 0 ? 0 : shortest;
}

// Extra samples to ask for after a segment whose music missed its length by carry. With a shortest
// pattern of 1000 the quarter is 250: carry 100 gives 150, 600 gives 400, and 2600 is first
// reduced to 600 and gives 400 as well. A carry of -100, music that was too short, gives 350.
int CECAEngine::CarryOffset(int carry, const SECAEmotion* e) const {
    if (carry == 0)
        return 0;
    const int64_t shortest = ShortestPattern(e);
    if (shortest <= 0)
        return 0;
    int64_t a = carry;
    if (shortest < a)
        a %= shortest;
    const int64_t quarter = shortest / 4;
    return static_cast<int>(a < quarter ? quarter - a : shortest - a);
}

// A segment that cannot be arranged or rendered is skipped and the rest go on, so true means the
// run was completed, not that every segment got music.
bool CECAEngine::Compose() {
    UpdateComposerProgress(-3, -3, -3, -3);
    if (!g_attached || !Prepare()) {
        UpdateComposerProgress(-2, -2, -2, -2);
        return false;
    }
    CECAPatternArranger* arranger = GetPatternArranger();
    const int n = static_cast<int>(m_segments->GetCount());
    UpdateComposerProgress(-1, n, -1, -1);
    for (POSITION pos = m_segments->GetHeadPosition(); pos;) {
        SECAMarkedEmotion* s = m_segments->GetNext(pos);
        if (s->begin.emotion)
            m_user->CountStyleUse(m_style.name, s->begin.emotion->name, s->begin.position, s->end.position);
    }
    int64_t carry = 0;
    int i = 0;
    for (POSITION pos = m_segments->GetHeadPosition(); pos; ++i) {
        SECAMarkedEmotion* s = m_segments->GetNext(pos);
        SECAEmotion* e = s->begin.emotion;
        // Segments that kept their music are not arranged again. They leave the carry alone, so it
        // still describes the last segment rendered.
        if (s->begin.hasMusic || !e || !arranger)
            continue;
        const float beats = BeatsBetween(s->begin.position, s->end.position);
        const int extra = CarryOffset(static_cast<int>(std::clamp<int64_t>(carry, INT32_MIN, INT32_MAX)), e);
        // The length is asked for in whole beats, rounded up so that the music does not fall
        // short; PlaceResults cuts the excess.
        const int length = static_cast<int>(std::ceil(beats + BeatsBetween(0, extra)));
        if (!arranger->Arrange(s, length))
            continue;
        SECARenderRecord* record = s->result;
        if (!record) {
            record = new SECARenderRecord;
            record->tempo = static_cast<int32_t>(m_style.tempo);
        }
        // The index counts skipped segments too, so two segments with the same emotion get
        // different names within a run.
        std::snprintf(record->name, sizeof record->name, "%s-%d", e->name, i);
        std::snprintf(record->caption, sizeof record->caption, "%s-%d", e->caption, i);
        UpdateComposerProgress(i, n, -1, -1);
        if (!arranger->Render(record)) {
            // Nothing was laid for this segment: it keeps no result.
            if (record != s->result)
                delete record;
            else {
                delete s->result;
                s->result = nullptr;
            }
            continue;
        }
        s->result = record;
        // Positive when the music is longer than its segment: 1100 samples for a segment of 1000
        // leave 100 for the next one.
        carry = (static_cast<int64_t>(record->end) - record->start) -
                (static_cast<int64_t>(s->end.position) - s->begin.position);
    }
    PlaceResults();
    m_user->FinishComposition();
    UpdateComposerProgress(-2, -2, -2, -2);
    return true;
}

// Moves the new results from their own time to the arrangement's and cuts them to fit. shift is
// how far the music so far runs past the end of its segment; the next result starts that much
// later.
void CECAEngine::PlaceResults() {
    const double t = m_style.tempo > 0 ? m_style.tempo : 1;
    // Eight beats in samples: at 44100 and tempo 120 that is 4 seconds, or 176400.
    const int64_t window = static_cast<int64_t>(m_style.sampleRate * (8.0 / t) * 60);
    int64_t shift = 0;
    const int n = static_cast<int>(m_segments->GetCount());
    int k = 0;
    for (POSITION pos = m_segments->GetHeadPosition(); pos; ++k) {
        SECAMarkedEmotion* s = m_segments->GetNext(pos);
        SECARenderRecord* r = s->result;
        if (!r)
            continue;
        if (s->begin.hasMusic) {
            // Kept music already lies at its place in the arrangement, so its overhang is read off
            // directly and replaces the running value.
            shift = static_cast<int64_t>(r->end) - s->end.position;
        } else if (!s->begin.emotion) {
            s->begin.hasMusic = true;
        } else {
            const int64_t segLen = static_cast<int64_t>(s->end.position) - s->begin.position;
            const int64_t resLen = static_cast<int64_t>(r->end) - r->start;
            // Without a pattern of positive length nothing is trimmed by patterns.
            const int64_t shortest = ShortestPattern(s->begin.emotion);
            const int64_t quarter = shortest / 4;
            // lead is what is skipped at the start of the rendered music, tail what is cut at its
            // end.
            int64_t lead = r->offset < 0 ? -static_cast<int64_t>(r->offset) : 0;
            int64_t tail = r->tail > 0 ? r->tail : 0;
            r->start = static_cast<int32_t>(r->start + s->begin.position + shift);
            r->end = static_cast<int32_t>(r->end + s->begin.position + shift);
            // Whole patterns are skipped so that the music stays in step. With a segment of 1000,
            // window 200, shift 0, 2000 rendered samples and a shortest pattern of 300, lead stops
            // at 600.
            if (!s->begin.isFirst && shortest > 0)
                while (resLen - lead - shortest > window - shift + segLen)
                    lead += shortest;
            SECAMarkedEmotion* following = pos ? m_segments->GetAt(pos) : nullptr;
            if (k + 1 < n && s->end.hasMusic) {
                if (following && following->result)
                    tail = static_cast<int64_t>(r->end) - following->result->start + lead;
            } else if (s->end.isLast && !s->begin.isFirst) {
                // The last segment is shortened at its start, in quarter patterns, so that its
                // ending is kept. With quarter 100, segment 1000, shift 100 and 1250 rendered
                // samples, lead becomes 300 and 950 samples remain. A quarter of 0 would loop
                // forever.
                if (quarter > 0)
                    while (resLen - quarter - lead > segLen - shift)
                        lead += quarter;
            } else if (s->end.isLast && s->begin.isFirst) {
                shift += resLen - tail - lead - segLen;
            } else {
                // Cuts whole patterns until the overhang is at most the window. In the example
                // above, 1400 samples are left after lead, one pattern goes, and 1100 remain, so
                // the next segment starts with a shift of 100.
                if (shortest > 0)
                    while (resLen - tail - lead > window - shift + segLen)
                        tail += shortest;
                shift += resLen - tail - lead - segLen;
            }
            r->sourceStart = static_cast<int32_t>(lead);
            r->end = static_cast<int32_t>(r->end - (tail + lead));
            // Up to 100 of the samples just cut are given back, so the music reaches slightly into
            // what follows. After the last marker nothing follows.
            if (tail > 0 && !s->end.isLast)
                r->end = static_cast<int32_t>(r->end + std::min<int64_t>(tail, 100));
            s->begin.hasMusic = true;
        }
        m_user->MoveComposedObject(*r, s->begin.position);
    }
}
