// The library's message table: one UTF-16 text per message id, language neutral.
#pragma once

#include <cstdint>

namespace hdauthor {

// The text of a message id, or null when the table has none.
const wchar_t* FindMessageText(uint32_t id);
// Number of entries (each id has its own, also where several share a text).
uint32_t MessageTableSize();

} // namespace hdauthor
