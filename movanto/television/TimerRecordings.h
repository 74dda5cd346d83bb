// The program's one timer-recording list, made at start-up (step "Programme-guide dialog
// object") and deleted at exit, and the main frame's due-timer check: every 300 ms, while no
// recorder screen is active and no export runs, a first entry that starts within 60 seconds and
// is not over yet opens the TV recorder screen.
#pragma once

#include "television/TimerList.h"

#include <cstdint>

// The list, or null before start-up made it and after exit deleted it.
CTimerRecordList* TimerRecordings();
// Makes the list the first time, deletes it the next (the start-up and the exit step of the same
// name).
void ToggleTimerRecordings();

// True when the entry falls due at `now`: its end is after now and its start less than 60 s away.
bool TimerEntryIsDue(const struct_ExtendedRecordList* entry, int64_t now);

// The main frame's 300 ms check: with `open` false, whether a recording is due now (and the
// recorder screen may open); with `open` true, opens the recorder screen for it.
bool CheckDueTimerRecording(bool open);

// Opens the TV recorder screen for a due timer recording: the import screen's recorder connects
// it; until then a due entry is traced once and nothing opens.
typedef void (*TimerRecorderOpener)(const struct_ExtendedRecordList* entry);
void SetTimerRecorderOpener(TimerRecorderOpener opener);
