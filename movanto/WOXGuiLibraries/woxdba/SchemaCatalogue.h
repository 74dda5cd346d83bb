// The catalogue of the media database's tables and columns.
#pragma once

#include "ColumnIds.h"

#include <cstddef>
#include <string>

namespace woxdba {

struct ColumnDef {
    const char* name;
    const char* type;
    bool notNull;
    const char* defaultValue; // null: none
    const char* computedBy;   // null: a stored column
    int collation;            // 0 none, 1 the file-name collation
    int bit;                  // the column's identifier position, -1 for none
    const char* join;         // the clause that brings its table into a query on T_Files; null: none
};

struct TableDef {
    const char* name;
    const ColumnDef* columns;
    size_t count;
};

extern const char* const kJoinTFiles;
extern const char* const kJoinTFilename;
extern const char* const kJoinTDirectory;
extern const char* const kJoinTVolume;
extern const char* const kJoinTExtension;
extern const char* const kJoinTAlbum;
extern const char* const kJoinTGenre;
extern const char* const kJoinTArtist;
extern const char* const kJoinTBackupInfo;
extern const char* const kJoinTVisualInfo;
extern const char* const kJoinTStreamInfo;
extern const char* const kJoinTUser;
extern const char* const kJoinVTCatAssignCount;
extern const char* const kJoinTSPInstr;
extern const char* const kJoinTSPInstrGroup;
extern const char* const kJoinTSPStyle;
extern const char* const kJoinTSPStyleGroup;

extern const TableDef kTables[];
extern const size_t kTableCount;

// The column definition of exactly this identifier (one position), or null. The first table that
// lists an identifier gives its definition; the view's count, the tempo as an integer and the
// grouped views' count are known beside the tables.
const ColumnDef* FindColumn(const CWOXDBCol& id);
// The identifier of the selectable column of this name (ignoring case), the empty set for none.
CWOXDBCol FindColumnByName(const std::string& name);
// True when every position of the set has a column definition (the empty set included).
bool AreColumnsKnown(const CWOXDBCol& columns);

// The collation of path and file-name columns for the system's code page (1252).
constexpr const char* kFileNameCollation = "WOX_WIN1252_FS_NOCASE";
constexpr const char* kCatAssignCountView = "VT_CatAssignCount";

} // namespace woxdba
