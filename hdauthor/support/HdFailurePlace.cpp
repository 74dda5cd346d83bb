/*
 * A pointer kept per thread says where notes go, and each scope saves the one before it and puts
 * it back, so scopes nest and must end in reverse order. Notes are copied into the caller's place,
 * which has to outlive its scope.
 */
#include "support/HdFailurePlace.h"

#include <cstdio>

namespace hdauthor {

namespace {
thread_local HdFailurePlace* t_place = nullptr;
} // namespace

HdFailurePlaceScope::HdFailurePlaceScope(HdFailurePlace* place) : previous_(t_place) {
    t_place = place;
}

HdFailurePlaceScope::~HdFailurePlaceScope() {
    t_place = previous_;
}

void NoteDescKey(const std::string& descFile, const std::string& section, const std::string& key) {
    if (!t_place)
        return;
    try {
        if (!descFile.empty())
            t_place->descFile = descFile;
        t_place->section = section;
        t_place->key = key;
        t_place->file.clear();
    } catch (...) {
        // A note that cannot be kept only makes the message shorter.
    }
}

void NoteFile(const char* name) {
    if (!t_place || !name)
        return;
    try {
        t_place->file = name;
    } catch (...) {
    }
}

std::string NumberedName(const char* format, uint32_t n) {
    char name[64];
    // A name longer than 63 characters is cut, not overrun.
    std::snprintf(name, sizeof name, format, static_cast<unsigned>(n));
    return name;
}

} // namespace hdauthor
