// The plug-in host's own plain-text log of COM and filter-graph steps (AMLog.txt), off unless
// "DirectX"/"Logging" is 1. Every append opens, writes and closes the file.
#pragma once

#include <cstdint>

// On: the log is (re)created; off: nothing is written. 0.
int32_t SetPlugInLogging(bool on);
bool IsPlugInLogging();
// Creates or empties the file: 0, or 1 when the log is off; a file that cannot be made is
// reported ("PlugIn Logfile could not be opened!") and the log stays on.
int32_t OpenPlugInLog();
// The file's full path: AMLog.txt beside the program log (the program folder without one).
const char* PlugInLogPath();

// Each answers 0, or 1 when the log is off.
int32_t PlugInLogText(const char* text);
int32_t PlugInLogInfo(const char* text, long value);
int32_t PlugInLogResult(bool ok);
int32_t PlugInLogResultCode(bool ok, long code);

// Kept beside the log switch: object graphs start at once ("DirectX"/"ImmObjectStart" = 1).
int32_t GetImmObjectStart();
void SetImmObjectStart(int32_t value);
