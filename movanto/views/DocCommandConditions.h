// The numbered conditions that gate the document's commands: what the arrangement, its current
// object and the program hold is gathered once, then one table decides each condition from it.
#pragma once

#include "model/Forward.h"

#include <cstdint>

class CCmdUI;

// What the conditions look at.
struct DocConditionFacts {
    bool openArrangement = false;
    // The current object when it is selected (null otherwise), its source and the source's flags
    // (0 without a source).
    const PlayListEntry* object = nullptr;
    bool hasSource = false;
    uint32_t sourceFlags = 0;
    // The current object whether selected or not, with its source flags.
    const PlayListEntry* currentAny = nullptr;
    uint32_t currentAnyFlags = 0;
    int32_t undoIndex = 0;
    int32_t undoCount = 0;
    bool clipboardExists = false;
    int32_t snappedCursor = 0; // the play cursor snapped to the grid and frames
    bool playing = false;
    bool objectAtCursor = false; // an object lies across the cursor: a cut there splits it
    int32_t objectCount = 0;
    bool burnerAvailable = false;
};

#define DOC_CONDITION_FIRST 1
#define DOC_CONDITION_LAST 19

// The groups of facts, to gather only what a condition reads (several walk the arrangement).
#define DOC_FACT_CURRENT 0x01u   // object, hasSource, sourceFlags, currentAny, currentAnyFlags
#define DOC_FACT_UNDO 0x02u      // undoIndex, undoCount
#define DOC_FACT_CLIPBOARD 0x04u // clipboardExists
#define DOC_FACT_CURSOR 0x08u    // snappedCursor
#define DOC_FACT_AT_CURSOR 0x10u // objectAtCursor
#define DOC_FACT_COUNT 0x20u     // objectCount
#define DOC_FACT_BURNER 0x40u    // burnerAvailable
#define DOC_FACTS_ALL 0x7fu

// The condition n from gathered facts, without side effects: 0 outside an open arrangement,
// 1 for numbers the table does not hold. With `looked` it names the object the condition
// looked at (null for conditions about no object).
int DocConditionHolds(int n, const DocConditionFacts& facts, const PlayListEntry** looked = nullptr);

// The facts of the project: its current object, undo state, clipboard, play cursor and
// transport; only the groups asked for (openArrangement and playing always).
DocConditionFacts GatherDocConditionFacts(ProjektInfo* project, uint32_t groups = DOC_FACTS_ALL);
// The groups of facts condition n reads (all for a number the table does not hold).
uint32_t DocConditionFactGroups(int n);

// True while the application is in context-help mode; the mode is then left.
int LeaveHelpModeIfActive();

// One condition for a command or its update: a command (no ui) in context-help mode only
// leaves that mode and fails; with a ui the item is enabled by the result; with `object` the
// object the condition looked at is handed back.
int EvaluateDocCommandCondition(CCmdUI* ui, int n, ProjektInfo* project, uint32_t commandId,
                                PlayListEntry** object = nullptr);
