// The changes of the command routes. A command's way through the targets (the frame's active
// view, the active MDI child, its view and document, the document's template, the application)
// depends on objects and links that change seldom: this number moves on with every change that
// can move a way. A router that keeps a resolved way may use it while the number is the one it
// kept it with.
//
// The framework moves it on when: the window map gains or loses a window object, an MDI client's
// active child changes, a frame's active view is set, a document gains or loses a view, a
// document is given to or taken from its template, a template is added or goes, a frame's modal
// state begins (no way is kept while it lasts), and the application object comes or goes. Message maps are static tables
// and never change.
#pragma once

#include <atomic>
#include <cstdint>

namespace afx {
extern std::atomic<uint64_t> g_commandRouteGeneration;
}

// Never 0: a way kept with 0 is one never kept.
inline uint64_t AfxCommandRouteGeneration() {
    return afx::g_commandRouteGeneration.load(std::memory_order_acquire);
}

// Moves the number on; for changes of a command's way outside those the framework sees.
void AfxCommandRouteChanged();
