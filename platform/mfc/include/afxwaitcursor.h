// CWaitCursor: the wait cursor for the life of the object (the application's wait count when
// there is an application, else the cursor itself), as CCmdTarget's Begin/End/RestoreWaitCursor.
#pragma once

#include "afxcmdtarget.h"

class CWaitCursor {
public:
    CWaitCursor() { CCmdTarget().BeginWaitCursor(); }
    ~CWaitCursor() { CCmdTarget().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // After something else changed the cursor (a message box), the wait cursor again.
    void Restore() { CCmdTarget().RestoreWaitCursor(); }
};
