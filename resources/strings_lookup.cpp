#include "resources/strings.h"

#include <algorithm>

namespace movanto_resources {

const char* FindString(unsigned id) {
    const StringEntry* end = kStringTable + kStringTableSize;
    const StringEntry* it =
        std::lower_bound(kStringTable, end, id, [](const StringEntry& e, unsigned v) { return e.id < v; });
    return (it != end && it->id == id) ? it->text : nullptr;
}

} // namespace movanto_resources
