// The GUI library's windows and dialogs, their drawing managers and the animation timer belong
// to one thread, the GUI thread; debug builds stop a program that touches them from another.
// Drawing into a device context of one's own (the nine-part engine, the pictures) is free to
// every thread.
#pragma once

// Makes the calling thread the GUI thread. The application does so at start-up; without that
// the first thread that asks becomes it.
void WOXBindGuiThread();
// True on the GUI thread.
bool WOXIsGuiThread();
// Prints where GUI state was touched off the GUI thread and ends the program.
[[noreturn]] void WOXGuiThreadViolation(const char* file, int line);

// One compare of the thread id in debug builds, nothing in release builds.
#ifdef NDEBUG
#define WOX_ASSERT_GUI_THREAD() ((void)0)
#else
#define WOX_ASSERT_GUI_THREAD() (WOXIsGuiThread() ? (void)0 : WOXGuiThreadViolation(__FILE__, __LINE__))
#endif
