// The program-wide critical section held around every StretchDIBits and DrawDib paint of the
// bitmaps and the preview: made at start-up, deleted at exit.
#pragma once

#include <windows.h>

// True once made (again after a delete).
bool InitStretchDIBitsLock();
void DeleteStretchDIBitsLock();
// The section, or null before start-up and after exit.
CRITICAL_SECTION* GetStretchDIBitsLock();

// Holds the section for its lifetime when it exists (painting goes on without it otherwise).
class CStretchDIBitsGuard {
public:
    CStretchDIBitsGuard();
    ~CStretchDIBitsGuard();
    CStretchDIBitsGuard(const CStretchDIBitsGuard&) = delete;
    CStretchDIBitsGuard& operator=(const CStretchDIBitsGuard&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
