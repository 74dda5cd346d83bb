// The catalogue of the media database's tables and columns.
#pragma once

#include <cstddef>

namespace woxdba {

struct ColumnDef {
    const char* name;
    const char* type;
    bool notNull;
    const char* defaultValue; // null: none
    const char* computedBy;   // null: a stored column
    int collation;            // 0 none, 1 the file-name collation
};

struct TableDef {
    const char* name;
    const ColumnDef* columns;
    size_t count;
};

extern const TableDef kTables[];
extern const size_t kTableCount;

// The collation of path and file-name columns for the system's code page (1252).
constexpr const char* kFileNameCollation = "WOX_WIN1252_FS_NOCASE";
constexpr const char* kCatAssignCountView = "VT_CatAssignCount";

} // namespace woxdba
