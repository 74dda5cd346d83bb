// The composer's plain records: the style, its emotions, patterns, loops, tracks and
// instruments, the markers of both arrangements, the segments of the user's arrangement and the
// record through which one piece of music travels between engine and bridge.
#pragma once

#include <afxcoll.h>

#include <cstdint>

struct SECAStyle;
struct SECAEmotion;
struct SECAPattern;
struct SECALoop;
struct SECATrack;
struct SECAInstrument;

typedef CTypedPtrList<CPtrList, SECAEmotion*> CECAEmotionList;
typedef CTypedPtrList<CPtrList, SECAPattern*> CECAPatternList;
typedef CTypedPtrList<CPtrList, SECALoop*> CECALoopList;
typedef CTypedPtrList<CPtrList, SECATrack*> CECATrackList;
typedef CTypedPtrMap<CMapStringToPtr, CString, SECAInstrument*> CECAInstrumentMap;

// A copy of one emotion marker of the style arrangement.
struct SECAVIPMarker {
    char name[30] = {};
    int32_t position = 0;
};

struct SECAStyle {
    float tempo = 0; // beats per minute; 0 when none is known
    int32_t sampleRate = 0;
    char name[30] = {};
    CECAEmotionList emotions;
    CECAInstrumentMap instruments;
    CECATrackList tracks;
};

struct SECAEmotion {
    int16_t index = 0;
    char name[30] = {};
    char caption[30] = {};
    char sequence[10] = {}; // pattern class letters in playing order
    int32_t minBeats = 0;
    int32_t maxBeats = 0;
    bool durationAccepted = false;
    SECAStyle* style = nullptr;
    CECAPatternList patterns;
    SECAVIPMarker startMarker;
    SECAVIPMarker endMarker;
};

struct SECAPattern {
    int32_t group = 0;
    char classLetter = 0;
    float beats = 0;
    SECAEmotion* emotion = nullptr;
    SECAVIPMarker start;
    SECAVIPMarker end;
    CECALoopList loops;
};

struct SECALoop {
    int32_t beats = 0;
    int32_t index = 0; // running index over all objects of the style arrangement
    char name[31] = {};
    int32_t start = 0;
    int32_t end = 0;
    int32_t group = 0;
    int32_t tempo = 0;
    bool off = false;
    SECATrack* track = nullptr;
};

struct SECATrack {
    int32_t index = 0;
    char name[32] = {};
    int32_t sampleRate = 0;
    bool muted = false;
    int32_t kind = 0; // 1 "SO_", 2 "SV_", 3 "D_"
    SECAInstrument* instrument = nullptr;
};

struct SECAInstrument {
    char name[32] = {};
    SECAStyle* style = nullptr;
};

// What the bridge reports about one emotion marker of the user's arrangement.
struct SECAMarkerInfo {
    int32_t position = 0; // in style samples
    bool isFirst = false;
    bool isLast = false;
    bool hasMusic = false;
    SECAEmotion* emotion = nullptr;
};

struct SECARenderRecord {
    int32_t musicId = -1;
    char name[260] = {};
    char caption[260] = {};
    int32_t start = 0;
    int32_t end = 0;
    int32_t sourceStart = 0;
    int32_t group = 0;
    int32_t tempo = 0;
    int32_t offset = 0;
    int32_t tail = 0;
};

// One segment of the user's arrangement: from one emotion marker to the next.
struct SECAMarkedEmotion {
    SECAMarkerInfo begin;
    SECAMarkerInfo end;
    SECARenderRecord* result = nullptr;
};
typedef CTypedPtrList<CPtrList, SECAMarkedEmotion*> CECASegmentList;

// The identity rules the engine compares its records with.
bool SameInstrument(const SECAInstrument* a, const SECAInstrument* b);
bool SameTrack(const SECATrack* a, const SECATrack* b);
bool SamePattern(const SECAPattern* a, const SECAPattern* b);

// Copies of records: a pattern with copies of its loops (same track pointers).
SECAPattern* CopyPattern(const SECAPattern* p);
void FreePattern(SECAPattern* p);
// Frees the emotion with its patterns and loops.
void FreeEmotion(SECAEmotion* e);
// Frees the style's emotions, instruments and tracks and empties its lists.
void FreeStyleContents(SECAStyle& style);
// Copies a text into a fixed field, cut to one less than the field.
void CopyField(char* field, size_t size, const char* text);
template <size_t N> void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}
