// The attacks of the music's sound: the tempo tools' attack finder answers through the hook
// set at start-up; without it no attack is known.
#include "wizards/StyleProduction.h"

namespace {

StyleAttackFinder g_findNext = nullptr; // set at start-up
StyleAttackFinder g_findPrev = nullptr; // set at start-up

} // namespace

void SetStyleAttackFinders(StyleAttackFinder next, StyleAttackFinder prev) {
    g_findNext = next;
    g_findPrev = prev;
}

int32_t FindNextAttack(PlayListEntry* music, int32_t position) {
    return g_findNext ? g_findNext(music, position) : -1;
}

int32_t FindPrevAttack(PlayListEntry* music, int32_t position) {
    return g_findPrev ? g_findPrev(music, position) : -1;
}
