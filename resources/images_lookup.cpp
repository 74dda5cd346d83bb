#include "resources/images.h"

#include <algorithm>

namespace movanto_resources {

const ImageEntry* FindImage(unsigned type, unsigned id) {
    const ImageEntry* end = kImageTable + kImageTableSize;
    const ImageEntry* it = std::lower_bound(kImageTable, end, std::pair{type, id},
                                            [](const ImageEntry& e, std::pair<unsigned, unsigned> v) {
                                                return e.type != v.first ? e.type < v.first : e.id < v.second;
                                            });
    return (it != end && it->data && it->type == type && it->id == id) ? it : nullptr;
}

} // namespace movanto_resources
