// The GUI library's start-up and shut-down.
#include "WOXGuiLibraryInit.h"

#include "WOXBeautyDialogDesignerCache.h"
#include "WOXCachedIniFileReader.h"
#include "WOXDIBList.h"
#include "WOXGuiLibraryOptions.h"
#include "WOXHoverReport.h"
#include "WOXTLCViewItem.h"
#include "WOXTemplateCache.h"
#include "WOXTreeListBase.h"

#include <cstring>
#include <mutex>

namespace {

CWOX_DIBList* g_list = nullptr; // set at start-up

// The list has no lock of its own: the template hooks and the start-up serialise on this one.
std::mutex& ListLock() {
    static auto* lock = new std::mutex; // outlives static destruction of the template caches
    return *lock;
}

} // namespace

CWOX_DIBList* GetWoxDIBList() {
    return g_list;
}

CWOX_DIB* AcquireSharedDIB(const char* path) {
    std::lock_guard<std::mutex> guard(ListLock());
    return g_list ? g_list->Acquire(path, false) : nullptr;
}

bool ReleaseSharedDIB(CWOX_DIB* dib) {
    std::lock_guard<std::mutex> guard(ListLock());
    return g_list && g_list->Release(&dib);
}

void InitWoxGuiLibrary() {
    bool made = false;
    {
        std::lock_guard<std::mutex> guard(ListLock());
        if (!g_list) {
            g_list = new CWOX_DIBList;
            made = true;
        }
    }
    // The template cache loads through the list (again, should another loader have been set).
    SetTemplateDIBList(&AcquireSharedDIB, [](CWOX_DIB* dib) { ReleaseSharedDIB(dib); });
    SetHoverReportSwitch((GetWoxGuiLibraryOptions() & WOXGUI_OPT_HOVERREPORT) != 0);
    // Dialog descriptions take their variant files on a system of version 6.0 when asked to.
    if (GetWoxGuiLibraryOptions() & WOXGUI_OPT_VISTASTYLE) {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (GetVersionExA(&version) && version.dwMajorVersion == 6 && version.dwMinorVersion == 0)
            EnableVistaStyle(TRUE);
    }
    // Later dialogs load the tree-list control by its library name.
    RegisterWOXTLCModule();
    if (!made)
        return;
    LOGFONT font = GetDefaultLogFont();
    font.lfCharSet = GetWoxGuiLibraryCharset();
    SetDefaultLogFont(font);
}

void ExitWoxGuiLibrary() {
    // The templates give their bitmaps back first.
    RemoveAllControlTemplateCacheEntries();
    ReleaseCachedIniFileReaders();
    std::lock_guard<std::mutex> guard(ListLock());
    delete g_list;
    g_list = nullptr;
}
