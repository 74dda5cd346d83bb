// The program's pictures by id (bitmaps and cursors), compiled in from resources/images/.
#pragma once

namespace movanto_resources {

struct ImageEntry {
    unsigned type; // 2 bitmap (a whole BMP file), 1 cursor (hot spot x, y as 16-bit words, a PNG)
    unsigned id;
    const unsigned char* data;
    unsigned size;
};

extern const ImageEntry kImageTable[]; // sorted by type, then id
extern const unsigned kImageTableSize;

// The entry of that type and id, or null when the table has none.
const ImageEntry* FindImage(unsigned type, unsigned id);

} // namespace movanto_resources
