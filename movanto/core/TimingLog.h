// The timing log channel: time-critical steps (the frame readers' file and decode steps) write a
// START line and a FINISH line with the step's duration and the average duration of every step of
// the same text so far, in milliseconds ("%7.2f"). The channel is the "Timing log" category of the
// logging console: its lines go to the program's log at the category's level, and nothing is
// measured or formatted while the log would drop them.
#pragma once

#include <cstdint>

namespace timinglog {

// Whether steps are measured now.
bool IsEnabled();

// The averages so far (tests and the logging console start a fresh series).
void ResetAverages();

// One step: the START line when made, the FINISH line when it goes.
class Step {
public:
    // `format` is printf-like (the step's text); it is formatted only while the channel is on.
    explicit Step(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    char m_text[192];
    int64_t m_startNs = -1; // -1: the channel was off
};

} // namespace timinglog
