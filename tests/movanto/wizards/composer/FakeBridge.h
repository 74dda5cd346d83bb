// Bridges of the composer's engine over plain tables: a style arrangement of markers, tracks
// and grouped objects, and a user arrangement of emotion markers, both at one sample rate. The
// fakes render nothing: each rendered pattern is noted, and an emotion's music lasts as long
// as its patterns.
#pragma once

#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace composertest {

// Plays both partners of the composer engine from vectors that a test fills, and notes what the
// engine asks for. The style side hands out markers, tracks and grouped objects. Each rendered
// pattern adds its length to a running sum, which the next rendered emotion takes as its own
// length and resets, so patterns have to come before their emotion. The user side hands out
// emotion markers once a style is set and keeps the placed music for the test to check. The
// fixture at the end seeds the random choices and attaches both sides to the engine.
struct StyleObject {
    int group, start, end, track;
};

class FakeStyle : public IStyleVIP {
public:
    std::vector<SECAVIPMarker> markers;
    std::vector<std::string> tracks;
    std::vector<StyleObject> objects;
    int rate = 48000;
    bool loads = true;
    bool emotionRenders = true;
    int loadCount = 0;
    // What was rendered: per pattern its group and the tracks of its loops that were heard.
    std::vector<std::pair<int, std::vector<int>>> rendered;
    int32_t emotionLength = 0;

    // Markers are kept in the order of the calls. Add them by rising position, because the
    // searches below stop at the first one past the given position.
    void Marker(const char* name, int position) {
        SECAVIPMarker m;
        CopyField(m.name, name);
        m.position = position;
        markers.push_back(m);
    }

    bool LoadStyleVIP(const char*) override {
        ++loadCount;
        return loads;
    }
    double GetStyleTempo() override { return 120; }
    // The position is both input and output. With markers at 0 and 8, starting from -1 gives 0,
    // then 8, then false with the position left at 8. Of two markers at one position only the
    // first is found.
    bool GetNextStyleMarker(const char*, int32_t& position, SECAVIPMarker* marker) override {
        for (const SECAVIPMarker& m : markers)
            if (m.position > position) {
                *marker = m;
                position = m.position;
                return true;
            }
        return false;
    }
    bool GetNextStyleTrack(SECATrack* track) override {
        // The caller's index names the track it had last, so -1 asks for the first one. Past the
        // end the record stays untouched.
        const int n = track->index + 1;
        if (n < 0 || n >= static_cast<int>(tracks.size()))
            return false;
        CopyField(track->name, tracks[n].c_str());
        track->sampleRate = rate;
        track->muted = false;
        track->index = n;
        return true;
    }
    // Looks at the span from the position to the next marker and picks the group that fills it
    // best, leaving out the group passed in.
    bool FindDominantGroup(int32_t& position, int32_t& group) override {
        const int p = position;
        int q = -1;
        for (const SECAVIPMarker& m : markers)
            if (m.position > p) {
                q = m.position;
                break;
            }
        // No marker follows: the position goes back to 0, which sets this false apart from the one
        // below, where the position has moved on.
        if (q < 0) {
            position = 0;
            return false;
        }
        std::map<int, std::pair<int, long long>> totals;
        for (const StyleObject& o : objects) {
            // Only the part inside the span counts: an object from 0 to 100 in a span from 50 to
            // 200 adds 50. One that merely touches the span adds nothing and is not counted.
            long long overlap = std::min(o.end, q) - std::max(o.start, p);
            if (overlap > 0) {
                totals[o.group].first++;
                totals[o.group].second += overlap;
            }
        }
        int chosen = -1, count = 0;
        long long length = 0;
        for (const auto& [g, t] : totals)
            if (g != group && t.second >= length && t.first >= count) {
                chosen = g;
                count = t.first;
                length = t.second;
            }
        // The position moves on even when no group is found, so a caller can go on to the next
        // span.
        position = q;
        if (chosen < 0)
            return false;
        group = chosen;
        return true;
    }
    void CountGroupObjects(int32_t group, int32_t& count) override {
        count = static_cast<int32_t>(std::count_if(objects.begin(), objects.end(),
                                                   [&](const StyleObject& o) { return o.group == group; }));
    }
    bool GetNextGroupObject(int32_t group, SECALoop* loop, int32_t& ordinal, int32_t& trackNumber) override {
        int seen = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const StyleObject& o = objects[i];
            if (o.group != group)
                continue;
            // The ordinal counts within the group, while the loop's index counts over all objects:
            // with groups 1, 2, 1, ordinal 1 of group 1 gives index 2. The search starts afresh in
            // each call, and the ordinal moves on only when an object is found.
            if (seen++ == ordinal) {
                loop->index = static_cast<int32_t>(i);
                loop->group = group;
                loop->start = o.start;
                loop->end = o.end;
                loop->tempo = 120;
                trackNumber = o.track;
                ++ordinal;
                return true;
            }
        }
        return false;
    }
    void GetGroupSegment(int32_t, SECAVIPMarker*, SECAVIPMarker*) override {}
    bool RenderPattern(SECAPattern* pattern, int32_t, SECARenderRecord*) override {
        std::vector<int> heard;
        for (POSITION pos = pattern->loops.GetHeadPosition(); pos;) {
            SECALoop* loop = pattern->loops.GetNext(pos);
            // Loops without a track and those on muted tracks are left out, so a test sees which
            // tracks would sound.
            if (loop->track && !loop->track->muted)
                heard.push_back(loop->track->index);
        }
        rendered.push_back({pattern->group, heard});
        // The length comes from the pattern's markers, not from its loops.
        emotionLength += pattern->end.position - pattern->start.position;
        return true;
    }
    bool RenderEmotion(SECARenderRecord*, int, int32_t, SECARenderRecord* record) override {
        const int32_t length = emotionLength;
        // Cleared before the refusal below, so the patterns of a failed emotion do not lengthen
        // the next one.
        emotionLength = 0;
        if (!emotionRenders)
            return false;
        // Ids run 0, 1, 2 over the successful emotions only; a refused one uses none.
        record->musicId = nextId++;
        record->start = 0;
        record->end = length;
        record->sourceStart = 0;
        return true;
    }
    void CloseStyleVIP() override {}
    int nextId = 0;
};

struct Placed {
    int musicId, start, end, sourceStart;
};

class FakeUser : public IUserProject {
public:
    // Emotion markers: position and emotion index; the end of the emotions has index -1.
    std::vector<std::pair<int, int>> markers;
    SECAStyle* style = nullptr;
    std::vector<Placed> placed;
    std::vector<std::string> removed;
    int finished = 0;

    // Answers 4 without a style, 1 when no marker follows or the style has no emotions, and 0 when
    // the record is filled. Markers must stand in rising order.
    int GetNextUserEmotionMarker(SECAMarkerInfo* info, int32_t& position) override {
        if (!style)
            return 4;
        size_t i = 0;
        while (i < markers.size() && markers[i].first <= position)
            ++i;
        if (i == markers.size())
            return 1;
        info->position = markers[i].first;
        position = markers[i].first;
        info->isFirst = i == 0;
        info->isLast = i + 1 == markers.size();
        info->hasMusic = false;
        const int count = static_cast<int>(style->emotions.GetCount());
        int index = markers[i].second;
        // The end marker's -1 is read as emotion 0, so it too gets a valid emotion.
        if (index < 0)
            index = 0;
        // Indexes past the last emotion wrap round: with 3 emotions, 4 gives 1. The test for an
        // empty list avoids a division by zero.
        if (count > 0)
            index %= count;
        POSITION at = style->emotions.FindIndex(index);
        info->emotion = at ? style->emotions.GetAt(at) : nullptr;
        return info->emotion ? 0 : 1;
    }
    int GetStyleRootFolder(char* buffer) override {
        buffer[0] = 0;
        return 1;
    }
    void SetStyle(SECAStyle* s) override { style = s; }
    void MoveComposedObject(SECARenderRecord r, int32_t) override {
        placed.push_back({r.musicId, r.start, r.end, r.sourceStart});
    }
    void FinishComposition() override { ++finished; }
    bool AddEmotionMarker(SECAEmotion*, int32_t, int32_t, int32_t) override { return true; }
    bool RemoveEmotionMarker(int32_t) override { return false; }
    void CheckEmotionLength(const SStyleInfo*, SECAEmotion*, int32_t, int32_t, int32_t&) override {}
    int StartPreview(const char*) override { return 0; }
    void StopPreview() override {}
    void SetEmotionNames(const CStringArray&) override {}
    ProjektInfo* GetUserVIP() override { return nullptr; }
    bool ClearComposerTrack() override { return true; }
    void RemoveComposedObjectsNamed(const SECARenderRecord* r) override { removed.push_back(r->name); }
    void SetEmotionMarkerColours(const COLORREF*, int) override {}
    void CountStyleUse(const char*, const char*, int32_t, int32_t) override {}
    void RevertComposition(bool) override {}
    void SetVaryOnlySelected(bool) override {}
};

// A style record of named emotions, as the dialog builds it.
inline SECAStyle* MakeStyleRecord(const char* name, float tempo, std::vector<const char*> emotions) {
    SECAStyle* s = new SECAStyle;
    CopyField(s->name, name);
    s->tempo = tempo;
    int16_t i = 0;
    for (const char* e : emotions) {
        SECAEmotion* em = new SECAEmotion;
        em->index = i++;
        CopyField(em->name, e);
        CopyField(em->caption, e);
        s->emotions.AddTail(em);
    }
    return s;
}

// An engine attached to the two fakes, the style selected; destroyed with the fixture.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the engine is fetched, so each test sees the same random choices.
        SeedComposerRandom(1234);
        engine = GetComposerEngine();
        engine->AttachBridge(&user, &style);
    }
    // The engine was given pointers to the two fakes, which are members of the fixture, so it goes
    // first.
    void TearDown() override { DestroyComposerEngine(); }
    void Select(const char* name, float tempo, std::vector<const char*> emotions) {
        SECAStyle* record = MakeStyleRecord(name, tempo, emotions);
        engine->SelectStyle(record, "style.vip");
        // The record belongs to this method, so the engine must work from a copy of its own after
        // SelectStyle.
        delete record;
    }
    // Frames of a number of beats at 120 per minute, the tempo the fake style reports: 8 beats are
    // 4 seconds, or 192000 frames at 48000.
    int Beats(double beats) const { return static_cast<int>(beats * 60.0 / 120.0 * style.rate); }

    FakeStyle style;
    FakeUser user;
    CECAEngine* engine = nullptr;
};

} // namespace composertest
