// Module start: keep the instance handle of the loaded library; nothing else is global.
#include "api/Module.h"

#include <dlfcn.h>

namespace hdauthor {
namespace {

HINSTANCE gModule = nullptr;

__attribute__((constructor)) void AttachModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&AttachModule), &info) != 0)
        gModule = reinterpret_cast<HINSTANCE>(info.dli_fbase);
}

} // namespace

HINSTANCE ModuleInstance() {
    return gModule;
}

} // namespace hdauthor
