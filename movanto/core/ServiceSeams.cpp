#include "core/ServiceSeams.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Set up on first use: seams are filled by static initialisers of other files too.
struct SeamRecord {
    std::mutex lock;
    std::set<std::string> connected; // one entry per seam: the program has a fixed number of them
    std::map<std::string, seamdetail::TableReader> readers;
    std::vector<ServiceTableState> snapshot;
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

namespace seamdetail {

void NoteTableReader(const char* seam, TableReader reader) {
    if (!seam)
        return;
    SeamRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.readers[seam] = std::move(reader);
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace seamdetail

void TakeServiceTableSnapshot() {
    SeamRecord& r = Record();
    std::map<std::string, seamdetail::TableReader> readers;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        readers = r.readers;
    }
    std::vector<ServiceTableState> snapshot;
    for (const auto& [seam, read] : readers)
        snapshot.push_back(read());
    std::lock_guard<std::mutex> guard(r.lock);
    r.snapshot = std::move(snapshot);
}

std::vector<ServiceTableState> ServiceTableSnapshot() {
    SeamRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.snapshot;
}
