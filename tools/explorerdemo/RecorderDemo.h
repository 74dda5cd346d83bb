// explorerdemo --screen vcr: the recorder screen's explorer beside a stand-in recorder that prints
// what the explorer asks of it (RecorderDemo.cpp).
#pragma once

#include <string>

// Shows the recorder screen at the location for the seconds. The exit status.
int RunRecorderScreen(const std::string& location, int seconds);
