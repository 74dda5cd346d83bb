// The markers that travel with the engine's source frames: beat and quarter positions into the
// engine's rings, the end of the data, and the tempo and length tags of tag markers.
#include "DspNew/StretchEngine.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace stretch {

namespace {

const char* SkipUnderscores(const char* p) {
    while (*p == '_')
        ++p;
    return p;
}

// Case-insensitive search of a tag inside a name of at most 29 characters.
const char* FindTag(const char* name, const char* tag) {
    const size_t n = std::strlen(tag);
    // The result points just behind the first match, where the caller goes on parsing.
    for (const char* p = name; *p && p - name < 30; ++p)
        if (strncasecmp(p, tag, n) == 0)
            return p + n;
    return nullptr;
}

} // namespace

// RMX anywhere in the name suppresses all tags, and BPM is tried before LEN, so a name with both
// yields only the tempo. "BPM_W_120" gives flagW and 120.
MarkerTag ParseMarkerTag(const char* raw) {
    MarkerTag t;
    if (!raw)
        return t;
    char name[30];
    std::strncpy(name, raw, sizeof name - 1);
    // strncpy writes no terminator when the name fills the 29 characters.
    name[sizeof name - 1] = '\0';
    if (FindTag(name, "RMX"))
        return t;
    if (const char* p = FindTag(name, "BPM")) {
        p = SkipUnderscores(p);
        if (*p == 'W' || *p == 'w') {
            t.flagW = true;
            p = SkipUnderscores(p + 1);
        } else if (*p == 'A' || *p == 'a') {
            t.flagA = true;
            p = SkipUnderscores(p + 1);
        }
        float v = 0;
        if (std::sscanf(p, "%g", &v) != 1)
            v = 0;
        // A missing number counts as 0 and fails this range, as does a NaN that %g accepts. The W
        // or A flag stays set even then.
        if (v >= 2.0f && v <= 480.0f) {
            t.tempo = true;
            t.bpm = v;
        }
        return t;
    }
    if (const char* p = FindTag(name, "LEN")) {
        p = SkipUnderscores(p);
        bool letter = false;
        if (*p == 'F' || *p == 'f') {
            letter = true;
            p = SkipUnderscores(p + 1);
        } else if (*p == 'O' || *p == 'o') {
            letter = true;
            p = SkipUnderscores(p + 1);
        }
        // The number counts only behind an F or O: "LEN_F_5000" gives 5000 frames, "LEN5000" gives
        // nothing.
        if (letter) {
            int v = 0;
            if (std::sscanf(p, "%d", &v) != 1)
                v = 0;
            t.length = true;
            t.frames = v;
        }
    }
    return t;
}

// Marker positions are relative to the block; base turns them into absolute source positions
// before they are stored.
void ExtractBlockMarkers(InputRing* ring, TimeStretchContext* c, TimeStretchEngine* e, int32_t base,
                         int32_t count) {
    if (!c || !e || !ring)
        return;
    // Blocks are expected to join without a gap. A break is only reported, and the markers are
    // still taken.
    if (base != e->lastMarkerEnd)
        Diagnose(e, "Markersaugfunktion Startpos Diskontuninität");
    // Set before the early returns, so that a block without markers still moves the expected
    // position on.
    e->lastMarkerEnd = base + count;
    int32_t dataEnd = -1, loopEnd = -1, dataEndSample = -1;
    const bool haveEnd = FindEndMarkers(c, &dataEnd, &loopEnd, &dataEndSample) && dataEnd >= 0;
    if (c->markerListCount <= 0 && !haveEnd)
        return;
    if (c->markerCount == 0 && !haveEnd)
        e->beatWrite = e->beatStart;
    // A ring size outside 1 to kMarkRing falls back to kMarkRing, which keeps the beat index
    // inside its array.
    const int32_t size = e->markRingSize > 0 && e->markRingSize <= kMarkRing ? e->markRingSize : kMarkRing;
    const int32_t n = c->markerListCount < kStretchMarkerRoom ? c->markerListCount : kStretchMarkerRoom;
    for (int32_t k = 0; k < n; ++k) {
        const TStretchMarker& m = c->markers[k];
        const int32_t at = m.position + base;
        // The fixed names are compared before the tag flag, so a marker bearing one of them is
        // never parsed as a tag. The end stored is the one FindEndMarkers gave, not this marker's
        // own position.
        if (strcasecmp(m.name, "Data end") == 0) {
            if (haveEnd)
                ring->dataEnd = dataEnd + base;
        } else if (strcasecmp(m.name, "Beat") == 0) {
            // Only positions beyond the last stored beat enter the ring: after a beat at 5000,
            // another at 5000 or 4800 is skipped, which keeps the stored beats ascending.
            if (at > ring->lastBeat) {
                e->beatRing[e->beatWrite] = at;
                ring->lastBeat = at;
                if (++e->beatWrite >= size)
                    e->beatWrite = 0;
            }
        } else if (strcasecmp(m.name, "Loop end") == 0 || strcasecmp(m.name, "Bar") == 0) {
        } else if (strcasecmp(m.name, "Quar") == 0) {
            // Quarters keep their own last position, so a beat at the same frame does not suppress
            // them.
            if (at > ring->lastQuarter) {
                e->quarterRing[e->quarterWrite] = at;
                ring->lastQuarter = at;
                if (++e->quarterWrite > size)
                    e->quarterWrite = 0;
            }
        } else if (m.flags & kStretchMarkerTag) {
            const MarkerTag t = ParseMarkerTag(m.name);
            // The flags accumulate over markers and blocks and are not cleared here, while a later
            // tempo or length replaces the earlier one.
            e->tempoFlagW |= t.flagW ? 1 : 0;
            e->tempoFlagA |= t.flagA ? 1 : 0;
            if (t.tempo)
                e->tempoTag = t.bpm;
            if (t.length)
                e->lengthTag = t.frames;
        }
    }
}

} // namespace stretch
