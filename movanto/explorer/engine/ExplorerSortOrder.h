// The order of explorer lines: drives, then folders, then files, each group by the chosen
// column. Texts are compared by the locale-free fold of the folder search (upper-case folding of
// the decoded characters; a stray byte of a name that is not UTF-8 stays a character of its own).
#pragma once

#include <string>
#include <string_view>

class CWOXExplorerFileEntry;

namespace explorer {

// Negative, 0 or positive, by the folded characters.
int CompareFolded(std::string_view a, std::string_view b);
// Case-insensitive comparison of the bytes, ASCII letters folded to upper case.
int ComparePlain(std::string_view a, std::string_view b);

// Negative when a goes first. Columns 0 and 4 sort by name (name mode 0: file names, 1: display
// texts), 2 by type, 5 by size, 6 by date. Every other column, name mode or a null entry
// compares equal, so that the order stays a strict weak one.
int CompareExplorerEntries(const CWOXExplorerFileEntry* a, const std::string& displayA,
                           const CWOXExplorerFileEntry* b, const std::string& displayB, int column,
                           int nameMode);

} // namespace explorer
