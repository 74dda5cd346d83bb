/*
 * Compares, copies and frees the records a style is built from. A style owns its emotions,
 * instruments and tracks, an emotion owns its patterns and a pattern owns its loops; the other
 * pointers between records are plain references and are not followed when freeing.
 */
#include "wizards/composer/ComposerRecords.h"

#include <cstring>

// Different style records still match when tempo, sample rate and name agree, so instruments from
// two loads of one style compare equal.
bool SameInstrument(const SECAInstrument* a, const SECAInstrument* b) {
    if (a == b)
        return true;
    if (!a || !b || std::strcmp(a->name, b->name) != 0)
        return false;
    if (a->style == b->style)
        return true;
    if (!a->style || !b->style)
        return false;
    return a->style->tempo == b->style->tempo && a->style->sampleRate == b->style->sampleRate &&
           std::strcmp(a->style->name, b->style->name) == 0;
}

// The instrument is compared by pointer here, not with SameInstrument.
bool SameTrack(const SECATrack* a, const SECATrack* b) {
    if (!a || !b)
        return a == b;
    return std::strcmp(a->name, b->name) == 0 && a->kind == b->kind && a->index == b->index &&
           a->sampleRate == b->sampleRate && a->instrument == b->instrument;
}

// Class letter, markers and loops are not compared. A pattern without an emotion matches one whose
// emotion has an empty name.
bool SamePattern(const SECAPattern* a, const SECAPattern* b) {
    if (!a || !b)
        return a == b;
    if (a->group != b->group || a->beats != b->beats)
        return false;
    const char* an = a->emotion ? a->emotion->name : "";
    const char* bn = b->emotion ? b->emotion->name : "";
    return std::strcmp(an, bn) == 0;
}

// p must not be null. The caller owns the copy and releases it with FreePattern; the emotion is
// shared with the original.
SECAPattern* CopyPattern(const SECAPattern* p) {
    SECAPattern* c = new SECAPattern;
    c->group = p->group;
    c->classLetter = p->classLetter;
    c->beats = p->beats;
    c->emotion = p->emotion;
    c->start = p->start;
    c->end = p->end;
    for (POSITION pos = p->loops.GetHeadPosition(); pos;)
        c->loops.AddTail(new SECALoop(*p->loops.GetNext(pos)));
    return c;
}

void FreePattern(SECAPattern* p) {
    if (!p)
        return;
    while (!p->loops.IsEmpty())
        delete p->loops.RemoveHead();
    delete p;
}

void FreeEmotion(SECAEmotion* e) {
    if (!e)
        return;
    while (!e->patterns.IsEmpty())
        FreePattern(e->patterns.RemoveHead());
    delete e;
}

void FreeStyleContents(SECAStyle& style) {
    while (!style.emotions.IsEmpty())
        FreeEmotion(style.emotions.RemoveHead());
    for (POSITION pos = style.instruments.GetStartPosition(); pos;) {
        CString key;
        SECAInstrument* instrument = nullptr;
        style.instruments.GetNextAssoc(pos, key, instrument);
        delete instrument;
    }
    // The map still holds the deleted pointers until this call.
    style.instruments.RemoveAll();
    while (!style.tracks.IsEmpty())
        delete style.tracks.RemoveHead();
}
