// explorerdemo --window: the explorer engine's main window with two lists (WindowDemo.cpp).
#pragma once

#include <string>

// Shows the window at the location for the seconds; with capture, writes the frame's picture
// there once it is painted. The exit status.
int RunWindowDemo(const std::string& location, int view, int seconds, const std::string& capture);
