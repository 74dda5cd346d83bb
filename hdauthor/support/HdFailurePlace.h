// Where a run of the library was when it failed: the description key it read last and the file it
// worked on last. Only a caller that installs a scope (the hdauthor tool, to name the key or file in
// its message) gets anything noted; without a scope the notes are dropped, so the library keeps no
// state between calls.
#pragma once

#include <cstdint>
#include <string>

namespace hdauthor {

struct HdFailurePlace {
    std::string descFile; // the description being read
    std::string section;  // section and key of the description value read last
    std::string key;
    std::string file; // the file opened, measured, copied or created last (empty after a key read)
};

// Notes go to *place while the scope lives (on this thread only).
class HdFailurePlaceScope {
public:
    explicit HdFailurePlaceScope(HdFailurePlace* place);
    ~HdFailurePlaceScope();
    HdFailurePlaceScope(const HdFailurePlaceScope&) = delete;
    HdFailurePlaceScope& operator=(const HdFailurePlaceScope&) = delete;

private:
    HdFailurePlace* previous_;
};

// An empty descFile keeps the one noted before.
void NoteDescKey(const std::string& descFile, const std::string& section, const std::string& key);
void NoteFile(const char* name);
// A numbered section or key name ("clip_%u", n) for a note.
std::string NumberedName(const char* format, uint32_t n);

} // namespace hdauthor
