// LoadLibrary/GetProcAddress over dlopen. Module handles are dlopen handles; the ones this
// layer gave out are remembered so that foreign values are refused.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cctype>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

namespace {

// A module the platform provides itself; its handle is the address of its record.
struct BuiltIn {
    std::string name; // lower case, without ".dll"
    win32::BuiltInModuleLookup lookup;
    bool withheld = false; // tests: loads as if the system had no such module
};

struct Modules {
    std::mutex lock;
    std::vector<BuiltIn*> builtIns;        // never freed: handles point at them
    std::unordered_map<void*, int> loaded; // from LoadLibrary, with their load counts
    std::unordered_set<void*> known;       // found by GetModuleHandle
    void* program = nullptr;
};

Modules& Table() {
    static Modules* m = [] {
        auto* t = new Modules;
        t->program = dlopen(nullptr, RTLD_NOW);
        return t;
    }();
    return *m;
}

std::string NativeName(const char* name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    return n;
}

bool IsKnown(Modules& m, void* h) {
    return h == m.program || m.loaded.count(h) || m.known.count(h);
}

// "DSOUND.DLL" and "dsound" name the same module.
std::string ModuleKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0)
        key.resize(key.size() - 4);
    return key;
}

// The built-in module a bare name stands for, or null.
BuiltIn* FindBuiltIn(Modules& m, const std::string& name) {
    if (name.find('/') != std::string::npos)
        return nullptr;
    const std::string key = ModuleKey(name);
    for (BuiltIn* b : m.builtIns)
        if (b->name == key)
            return b;
    return nullptr;
}

BuiltIn* BuiltInOf(Modules& m, void* h) {
    for (BuiltIn* b : m.builtIns)
        if (b == h)
            return b;
    return nullptr;
}

} // namespace

void win32::RegisterBuiltInModule(const char* name, BuiltInModuleLookup lookup) {
    if (!name || !*name || !lookup)
        return;
    Modules& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    if (BuiltIn* b = FindBuiltIn(m, name)) {
        b->lookup = lookup;
        return;
    }
    m.builtIns.push_back(new BuiltIn{ModuleKey(name), lookup});
}

void win32::WithholdBuiltInModuleForTesting(const char* name, bool withheld) {
    if (!name || !*name)
        return;
    Modules& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    if (BuiltIn* b = FindBuiltIn(m, name))
        b->withheld = withheld;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name = NativeName(fileName);
    {
        Modules& m = Table();
        std::lock_guard<std::mutex> g(m.lock);
        if (BuiltIn* b = FindBuiltIn(m, name)) {
            if (b->withheld) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return nullptr;
            }
            ++m.loaded[b];
            return reinterpret_cast<HMODULE>(b);
        }
    }
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // A file that is there but cannot be loaded is not a module of this system.
        const bool exists = name.find('/') != std::string::npos && access(name.c_str(), F_OK) == 0;
        SetLastError(exists ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Modules& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    ++m.loaded[h];
    return reinterpret_cast<HMODULE>(h);
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD) {
    return LoadLibraryA(fileName);
}

BOOL FreeLibrary(HMODULE module) {
    Modules& m = Table();
    void* h = reinterpret_cast<void*>(module);
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.loaded.find(h);
    if (it == m.loaded.end()) {
        if (h && (h == m.program || m.known.count(h)))
            return TRUE; // not loaded by the caller: nothing to drop
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second == 0)
        m.loaded.erase(it);
    if (!BuiltInOf(m, h))
        dlclose(h);
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    Modules& m = Table();
    if (!moduleName)
        return reinterpret_cast<HMODULE>(m.program);
    const std::string name = NativeName(moduleName);
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (BuiltIn* b = FindBuiltIn(m, name); b && m.loaded.count(b) && !b->withheld)
            return reinterpret_cast<HMODULE>(b);
    }
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(h); // GetModuleHandle does not add a reference
    std::lock_guard<std::mutex> g(m.lock);
    m.known.insert(h);
    return reinterpret_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    Modules& m = Table();
    void* h = module ? reinterpret_cast<void*>(module) : m.program;
    win32::BuiltInModuleLookup lookup = nullptr;
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (!IsKnown(m, h)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (BuiltIn* b = BuiltInOf(m, h))
            lookup = b->lookup;
    }
    // Ordinals (values below 0x10000) have no meaning for shared objects.
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (lookup) {
        FARPROC p = lookup(procName);
        if (!p)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return p;
    }
    void* p = dlsym(h, procName);
    if (!p) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}
