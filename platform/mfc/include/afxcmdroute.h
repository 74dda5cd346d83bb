// The changes of the command routes. A command's way through the targets (the frame's active
// view, the active MDI child, its view and document, the document's template, the application)
// depends on objects and links that change seldom: this number moves on with every change that
// can move a way. A router that keeps a resolved way may use it while the number is the one it
// kept it with.
//
// The framework moves it on when: the window map gains or loses a window object, an MDI client's
// active child changes, a frame's active view is set, a document gains or loses a view, a
// document is given to or taken from its template, a template is added or goes, a frame's modal
// state begins (no way is kept while it lasts), the application object comes or goes, and a
// class's own command ids are declared (below). Message maps are static tables and never change.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace afx {
extern std::atomic<uint64_t> g_commandRouteGeneration;
}

// Never 0: a way kept with 0 is one never kept.
inline uint64_t AfxCommandRouteGeneration() {
    return afx::g_commandRouteGeneration.load(std::memory_order_acquire);
}

// Moves the number on; for changes of a command's way outside those the framework sees.
void AfxCommandRouteChanged();

// A command target whose OnCmdMsg answers some ids itself and hands every other one, unchanged, to
// the framework's OnCmdMsg of its kind (CDocument's for a document, CView's for a view, CFrameWnd's
// for a frame, CCmdTarget's for anything else) may name the ids it answers, so that a router that
// keeps ways asks its maps for the other ids in place of its call. A declaration holds for exactly
// that class (a class derived from it routes by its own OnCmdMsg until it declares its own ids).
// The function answers true for every id the class's OnCmdMsg may answer itself (it may answer
// true for more), and gives the same answer for an id while it stays declared: declare again
// (null: no ids named, every id of the class is asked) when what it answers changes. Each
// declaration moves the route number on. GUI thread.
using AFX_OWNCOMMANDIDS = bool (*)(unsigned nID);
void AfxDeclareOwnCommandIds(const std::type_info& type, AFX_OWNCOMMANDIDS answers);
// The class's declared function, or null.
AFX_OWNCOMMANDIDS AfxOwnCommandIdsOf(const std::type_info& type);
// Moves on with every declaration (never 0): a plan resolved by the targets' classes holds while
// the number stays.
unsigned AfxOwnCommandIdsDeclarations();
