// The capture of playback: what playback sends to the sound card is also written to
// "MixToFile.wv" in the HD folder; when playback stops the user keeps, loads or deletes it.
// GUI thread.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

struct PlayUnit;

#define CAPTURE_FILE_NAME "MixToFile.wv"
// Bytes a drive keeps free beside each appended buffer.
#define CAPTURE_FREE_SPACE_RESERVE 102400

// Strings of the capture.
#define IDS_CAPTURE_QUESTION 396
#define IDS_CAPTURE_KEEP 397
#define IDS_CAPTURE_LOAD 398
#define IDS_CAPTURE_DELETE 1580
#define IDS_CAPTURE_NAME_TITLE 383
#define IDS_CAPTURE_RENAME_FAILED 1484
#define IDS_CAPTURE_OPEN_FAILED 1485
#define IDS_CAPTURE_CUT 1546

// Answers of the capture question.
#define CAPTURE_ANSWER_KEEP 1
#define CAPTURE_ANSWER_DELETE 2
#define CAPTURE_ANSWER_LOAD 5

// Playback calls these: at its start (0; -1 when the file cannot be made, which cancels the
// start), after each buffer it sends, and when it stops (0 or the error of closing the file).
int32_t StartCaptureFile(ProjektInfo* project, PlayUnit* unit);
void AppendToCaptureFile(PlayUnit* unit, const void* buffer, int32_t bytes);
int32_t EndCaptureFile(PlayUnit* unit);
// The buffer just filled from the unit's position mixedFrom, as far as it holds the project's
// sound: the frames up to a range end that stops playback, the whole buffer otherwise.
void AppendMixedToCaptureFile(PlayUnit* unit, const void* buffer, int32_t mixedFrom);

// The project's capture flag, toggled; the unit that plays it (null when none does).
PlayUnit* ToggleCaptureFlag(ProjektInfo* project);
bool IsCaptureFlagSet(const ProjektInfo* project);
// True while a capture file is open.
bool IsCaptureRunning();
// Blocks every capture (the export engine's switch).
void SetCaptureBlocked(bool blocked);
// The path of the open (or last) capture file.
const char* GetCaptureFilePath();
// True when the running capture stopped appending because the drive was (nearly) full.
bool WasCaptureCut();
