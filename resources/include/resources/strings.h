// The program's string table, compiled in from resources/strings/*.tsv.
#pragma once

namespace movanto_resources {

struct StringEntry {
    unsigned id;
    const char* text; // UTF-8
};

extern const StringEntry kStringTable[]; // sorted by id
extern const unsigned kStringTableSize;

// The text of a string id, or null when the table has none.
const char* FindString(unsigned id);

} // namespace movanto_resources
