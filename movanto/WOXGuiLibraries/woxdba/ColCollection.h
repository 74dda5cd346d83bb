// The SQL text of a column set: the select list (plain or one aggregate per column), the names
// alone, and the joins that bring in the tables of its columns. Queries over T_Files add the rest.
#pragma once

#include "ColumnIds.h"

#include <ostream>
#include <set>

// The join clauses already written into one statement, known by their catalogue constant.
using CJoinedSet = std::set<const char*>;

class CColCollection : public CWOXDBCol {
public:
    using CWOXDBCol::CWOXDBCol;
    CColCollection() = default;
    CColCollection(const CWOXDBCol& columns) : CWOXDBCol(columns) {}

    enum Statistic { Plain = 0, Sum = 1, Min = 2, Max = 3, Avg = 4 };

    // Throws CIBPPExtensionException: 0x80000000 for a position without a column, 0x8000000B for a
    // statistic outside 0..4 (at the first column; the empty set writes nothing and succeeds).
    void GetColumnString(std::ostream& out, int statistic) const;
    void GetColumnNames(std::ostream& out) const;
    // Each clause at most once per joined set; T_Volume needs T_Directory and comes after it.
    void GetJoinString(std::ostream& out, CJoinedSet* joined = nullptr) const;
};
