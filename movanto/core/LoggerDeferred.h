// Lines logged inside a real-time section (win32/realtime.h). The section must not wait for the
// logger's locks nor allocate, so such a line is only counted there, in a record made before the
// program runs: the first time its format comes, the line is formatted into the record's own
// buffer; later calls with that format add one to its count. FlushDeferredLogLines, called off
// the section (at the end of playback, and by the mixing threads at most every half minute),
// writes one line per record that counted since the last flush, with its count: a fault that
// comes with every block makes one line, not hundreds a second.
#pragma once

#include <cstdarg>
#include <cstdint>

// Counts the line for the next flush; 0, or LOGGER_ERR_QUEUE_FULL when every record holds
// another format (the line is counted as lost, and the flush says how many were).
int DeferRealTimeLogLine(int32_t severity, const char* format, va_list args);

// Writes the counted lines through the global logger. Never from a real-time section.
void FlushDeferredLogLines();
// The same when the last flush is the milliseconds old (or none was made).
void FlushDeferredLogLinesEvery(uint32_t milliseconds);
// How often the mixing threads flush.
constexpr uint32_t kDeferredLogFlushMs = 30000;

// Lines counted and not yet written (the tests' view).
uint32_t DeferredLogLinesWaiting();
