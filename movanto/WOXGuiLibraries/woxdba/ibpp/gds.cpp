/*
 * Finds the database client library, resolves its functions by name and keeps them in one record
 * for the whole process. Call creates that record on first use and runs Load until one attempt
 * succeeds; after that it just returns the record. A failed attempt throws and leaves the record
 * not ready, so the next Call searches again. At process end ShutdownClient uses the same record,
 * under its lock, to stop the client.
 */
#include "ibpp/gds.h"

#include "ibpp/ibpp.h"
#include "core/ComponentLibrary.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace GDS {

namespace {
const char* const kRegKey = "Software\\Orvel\\Common\\Database";
}

SearchPlaces DefaultSearchPlaces() {
    SearchPlaces p;
    p.componentFolder = GetComponentFolder();
    return p;
}

// Follows symbolic links, since stat does, and answers false for an empty path or one it cannot
// read.
bool FolderIsTrusted(const std::string& folder) {
    struct stat st{};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != getuid() && st.st_uid != 0)
        return false;
    // Mode 0755 passes because it shares no bit with 0022; 0775 fails on the group's write bit.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void Load(Loader& r, const SearchPlaces& places) {
    if (r.ready)
        return;
    // Collects a line for each failed registry step, and is thrown only if no place yields a
    // library.
    std::string diagnostic = "GDS::Call()";
    HMODULE lib = nullptr;
    if (!places.componentFolder.empty()) {
        lib = LoadLibraryA((places.componentFolder + "/fbembed.dll").c_str());
        if (!lib)
            lib = LoadLibraryA((places.componentFolder + "/fbclient.dll").c_str());
    }
    if (!lib) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegKey, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) {
            diagnostic += "\nCould not open reg key " + std::string(kRegKey) + " Returnvalue :" + std::to_string(rc);
        } else {
            char buffer[260] = {};
            // One byte less than the zeroed buffer, so the text stays terminated even if the
            // stored value has no terminator.
            DWORD size = sizeof buffer - 1;
            DWORD type = 0;
            rc = RegQueryValueExA(key, "DefaultInstance", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
            // A value of another type also ends here, and the message then shows 0.
            if (rc != ERROR_SUCCESS || type != REG_SZ) {
                diagnostic += "\nCould not query reg key DefaultInstance Returnvalue :" + std::to_string(rc);
            } else {
                std::string folder = buffer;
                // An empty value gets no slash, so it stays empty and is refused below instead of
                // becoming the root folder.
                if (!folder.empty() && folder.back() != '/')
                    folder += '/';
                const std::string file = folder + "lib/libfbclient.so.2";
                if (!FolderIsTrusted(folder)) {
                    diagnostic += "\nNot loading from " + folder + ": others may write there";
                } else {
                    lib = LoadLibraryExA(file.c_str(), nullptr, 0x8 /* altered search path */);
                    if (!lib)
                        diagnostic += "\nCould not load dll from " + file + " Last Error :" + std::to_string(GetLastError());
                }
            }
            RegCloseKey(key);
        }
    }
    for (const std::string& name : places.systemNames) {
        if (lib)
            break;
        lib = LoadLibraryA(name.c_str());
    }
    if (!lib)
        throw IBPP::LogicException(diagnostic, "");
    r.library = lib;
    r.version = 60;
#define GDS_RESOLVE(name)                                                                          \
    r.m_##name = reinterpret_cast<decltype(r.m_##name)>(reinterpret_cast<void*>(GetProcAddress(lib, #name))); \
    if (!r.m_##name)                                                                               \
        throw IBPP::LogicException("GDS:gds()", "Entry-point " #name " not found");
    GDS_ENTRY_POINTS(GDS_RESOLVE)
#undef GDS_RESOLVE
    r.m_fb_shutdown = reinterpret_cast<decltype(r.m_fb_shutdown)>(reinterpret_cast<void*>(GetProcAddress(lib, "fb_shutdown")));
    // Set last: a missing required entry point throws before this, so a ready record has them all.
    // Only m_fb_shutdown may still be null.
    r.ready = true;
    // Registered once the library is loaded, so it runs before the library's own clean-up at exit
    // (and after the connections are closed, which is registered later still).
    static const bool stopsAtExit = std::atexit(ShutdownClient) == 0;
    (void)stopsAtExit;
}

namespace {
Loader& Record() {
    // Never destroyed, so its lock and pointers remain usable in exit handlers.
    static Loader* record = new Loader; // stays with the library until the process ends
    return *record;
}
} // namespace

Loader& Call() {
    Loader& record = Record();
    if (!record.ready)
        Load(record, DefaultSearchPlaces());
    return record;
}

void ShutdownClient() {
    // Record and not Call, so that ending the process never starts a load.
    Loader& record = Record();
    Guard g(record.lock);
    if (record.ready && record.m_fb_shutdown)
        record.m_fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace GDS
