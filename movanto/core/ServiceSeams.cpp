#include "core/ServiceSeams.h"

#include <mutex>
#include <set>

namespace {

// Set up on first use: seams are filled by static initialisers of other files too.
struct SeamRecord {
    std::mutex lock;
    std::set<std::string> connected; // one entry per seam: the program has a fixed number of them
};

SeamRecord& Record() {
    static SeamRecord record;
    return record;
}

} // namespace

void NoteServiceSeam(const char* seam, bool filled) {
    if (!seam || !filled)
        return;
    SeamRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.connected.insert(seam);
}

std::vector<std::string> ConnectedServiceSeams() {
    SeamRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    return {r.connected.begin(), r.connected.end()};
}
