// explorerdemo --screen vcr: the recorder screen's explorer beside a stand-in recorder that prints
// what the explorer asks of it (RecorderDemo.cpp).
#pragma once

#include <string>
#include <vector>

// Shows the recorder screen at the location for the seconds; the folders answer the folder
// dialogs in turn. The exit status.
int RunRecorderScreen(const std::string& location, int seconds, const std::vector<std::string>& folders);
