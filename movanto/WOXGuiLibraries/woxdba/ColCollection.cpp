#include "ColCollection.h"

#include "DBErrors.h"
#include "SchemaCatalogue.h"

namespace {

const woxdba::ColumnDef& ColumnAt(size_t position) {
    const woxdba::ColumnDef* def = woxdba::FindColumn(CWOXDBCol(position));
    if (!def)
        throw CIBPPExtensionException("CColCollection::GetColumnString", "Fatal error: could not get column for Flag",
                                      dbresult::General);
    return *def;
}

// Writes the names of the set's columns, each wrapped by prefix and ")" when a prefix is given.
void WriteNames(const CWOXDBCol& columns, std::ostream& out, const char* prefix) {
    const char* separator = "";
    for (size_t p = 0; p < columns.size(); ++p) {
        if (!columns.test(p))
            continue;
        const woxdba::ColumnDef& def = ColumnAt(p);
        out << separator;
        if (prefix)
            out << prefix << def.name << ')';
        else
            out << def.name;
        separator = ",";
    }
}

} // namespace

void CColCollection::GetColumnString(std::ostream& out, int statistic) const {
    static const char* const kPrefixes[] = {nullptr, "SUM(", "MIN(", "MAX(", "AVG("};
    if (statistic < 0 || statistic > 4) {
        if (none())
            return;
        throw CIBPPExtensionException("CColCollection::GetColumnString", "unknown stat type", dbresult::BadValue);
    }
    WriteNames(*this, out, kPrefixes[statistic]);
}

void CColCollection::GetColumnNames(std::ostream& out) const {
    WriteNames(*this, out, nullptr);
}

void CColCollection::GetJoinString(std::ostream& out, CJoinedSet* joined) const {
    CJoinedSet local;
    CJoinedSet& done = joined ? *joined : local;
    auto write = [&](const char* clause) {
        if (done.insert(clause).second)
            out << clause;
    };
    for (size_t p = 0; p < size(); ++p) {
        if (!test(p))
            continue;
        const woxdba::ColumnDef& def = ColumnAt(p);
        if (!def.join)
            continue;
        // T_Volume is reached through T_Directory's C_RefVolumeID, so that join goes first.
        if (def.join == woxdba::kJoinTVolume)
            write(woxdba::kJoinTDirectory);
        write(def.join);
    }
}
