// The resolver behind the lazily loaded media libraries. Each library's generated stub holds a
// table of its functions; the first call of any of them lands here, opens the library and fills
// every slot of the table, so later calls jump straight to the library. No lock is taken: the
// loader is thread-safe and every thread that races here writes the same addresses.

#include "LazyLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const char* name, const char* why)
{
    std::fprintf(stderr, "movanto: %s %s: %s\n", what, name, why ? why : "unknown reason");
    std::abort();
}

} // namespace

extern "C" void* lazy_library_resolve(LazyLibraryTable* table, unsigned index)
{
    void* handle = std::atomic_ref<void*>(table->handle).load(std::memory_order_acquire);
    if (!handle) {
        handle = dlopen(table->soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            Fail("cannot load the media library", table->soname, dlerror());
        for (unsigned long i = 0; i < table->count; ++i) {
            if (void* function = dlsym(handle, table->names[i]))
                std::atomic_ref<void*>(table->slots[i]).store(function, std::memory_order_release);
        }
        void* expected = nullptr;
        // A second thread that opened it too holds one more reference of the same library.
        if (!std::atomic_ref<void*>(table->handle)
                 .compare_exchange_strong(expected, handle, std::memory_order_acq_rel))
            dlclose(handle);
    }
    if (index >= table->count)
        Fail("no such function in", table->soname, "bad index");
    void* function = dlsym(handle, table->names[index]);
    if (!function)
        Fail("the media library lacks", table->names[index], table->soname);
    return function;
}

bool LazyLibraryIsOpen(const LazyLibraryTable& table)
{
    auto& handle = const_cast<void*&>(table.handle);
    return std::atomic_ref<void*>(handle).load(std::memory_order_acquire) != nullptr;
}
