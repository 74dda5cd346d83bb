/*
 * Keeps one CWOX_DIB for each path text and hands the same pointer to every caller that asks for
 * that path, counting the uses. LoadListed adds a use and ReleaseListed takes one away, deleting
 * the bitmap with the last; both work under one mutex, so they may be called from several threads.
 */
#include "WOXBeautyDialogDIBList.h"

#include "WOXDIB.h"
#include "WOXTemplateCache.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Held {
    std::unique_ptr<CWOX_DIB> dib;
    int uses = 0;
};

// Never destroyed: cached template files release their bitmaps during static destruction.
std::mutex& ListLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::string, Held>& List() {
    static auto* list = new std::map<std::string, Held>;
    return *list;
}

CWOX_DIB* LoadListed(const char* path) {
    if (!path || !*path)
        return nullptr;
    std::lock_guard<std::mutex> guard(ListLock());
    Held& held = List()[path];
    if (!held.dib) {
        auto dib = std::make_unique<CWOX_DIB>();
        if (!dib->LoadFile(path)) {
            // The look-up above has already made an empty record, so a failed load removes it; the
            // next request tries the file again.
            List().erase(path);
            return nullptr;
        }
        held.dib = std::move(dib);
    }
    ++held.uses;
    return held.dib.get();
}

// Only bitmaps this list handed out are released; others are not ours to free.
void ReleaseListed(CWOX_DIB* dib) {
    if (!dib)
        return;
    std::lock_guard<std::mutex> guard(ListLock());
    for (auto it = List().begin(); it != List().end(); ++it) {
        if (it->second.dib.get() != dib)
            continue;
        if (--it->second.uses <= 0)
            List().erase(it);
        // The erase has invalidated the iterator, so the loop must end here.
        return;
    }
}

} // namespace

void InstallStandInTemplateDIBList() {
    SetTemplateDIBList(&LoadListed, &ReleaseListed);
}

int GetStandInTemplateDIBCount() {
    std::lock_guard<std::mutex> guard(ListLock());
    return static_cast<int>(List().size());
}
