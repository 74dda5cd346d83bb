#include "Schema.h"

#include "DBAccess.h"
#include "DBAccessMap.h"
#include "SchemaCatalogue.h"
#include "SchemaObjects.h"
#include "VersionMark.h"

#include <map>
#include <set>
#include <cstring>
#include <strings.h>
#include <vector>

namespace woxdba {

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using NameSet = std::set<std::string, NoCase>;

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The catalogue's own objects (collations, the fields of its tables, triggers...) are left out
// of the listings: the schema's objects are never the engine's, and the engine's outnumber them.
#define WOXDBA_OWN_OBJECTS " WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"

// The first column of every row of a listing query, trimmed.
NameSet ListNames(IBPP::Statement& st, const std::string& sql) {
    NameSet names;
    st->Execute(sql);
    std::string name;
    while (st->Fetch())
        if (st->Get(1, name))
            names.insert(TrimRight(name));
    return names;
}

// A name from the catalogue as a quoted identifier.
std::string Quoted(const std::string& name) {
    return IBPP::Quoted(name, '"');
}

std::string Definition(const ColumnDef& c, bool withAdd, const std::string& collation) {
    std::string s = withAdd ? "ADD " : "";
    s += std::string(c.name) + " " + c.type;
    if (c.defaultValue)
        s += std::string(" DEFAULT ") + c.defaultValue;
    if (c.notNull)
        s += " NOT NULL";
    if (c.collation == 1)
        s += collation;
    if (c.computedBy)
        s += std::string(" COMPUTED BY (") + c.computedBy + ")";
    return s;
}

// Commits what was made and starts the next step in a transaction of its own: an object made
// by DDL is used by the statements after it. A step that only read goes on in the same
// transaction (a current database is verified in one). The steps read in a read-only
// transaction, which the engine starts and ends without writing to the file; the first change a
// step makes ends it and goes on in a writing one (what the step read before is at hand).
struct Step {
    IBPP::Database db;
    IBPP::Transaction tr;
    IBPP::Statement st;
    bool wrote = false;
    bool writing = false;
    explicit Step(IBPP::Database d) : db(std::move(d)) { Begin(); }
    void Begin() {
        tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        st = IBPP::StatementFactory(db, tr);
        wrote = false;
        writing = false;
    }
    // The step changes the database from here on.
    void Write() {
        wrote = true;
        if (writing)
            return;
        st.reset();
        tr->Commit();
        tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        st = IBPP::StatementFactory(db, tr);
        writing = true;
    }
    void Next() {
        if (!wrote)
            return;
        st.reset();
        tr->Commit();
        Begin();
    }
    void End() {
        st.reset();
        tr->Commit();
    }
};

void RunDdl(Step& s, const char* what, const std::string& sql) {
    dbtrace::Line(4, std::string(what) + sql);
    s.Write();
    s.st->ExecuteImmediate(sql);
}

std::string Literal(const std::string& text) {
    return IBPP::Quoted(text, '\'');
}

void VerifyCollations(Step& s) {
    // The engine numbers collations itself; they are known by name.
    const NameSet existing =
        ListNames(s.st, "SELECT RDB$COLLATION_NAME FROM RDB$COLLATIONS" WOXDBA_OWN_OBJECTS);
    for (const char* name : kCollations)
        if (!existing.count(name))
            RunDdl(s, "CCollation::Create: ",
                   std::string("CREATE COLLATION ") + name + " FOR WIN1252 FROM PXW_INTL CASE INSENSITIVE");
}

void VerifySmallObjects(Step& s) {
    NameSet existing = ListNames(s.st, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS" WOXDBA_OWN_OBJECTS);
    for (const Generator& g : kGenerators) {
        if (existing.count(g.name))
            continue;
        RunDdl(s, "CGenerator::Create: ", std::string("CREATE GENERATOR ") + g.name + ";");
        if (g.setStart)
            RunDdl(s, "CGenerator::Create: ",
                   std::string("SET GENERATOR ") + g.name + " TO " + std::to_string(g.start) + ";");
    }
    existing = ListNames(s.st, "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS");
    for (const DBExceptionDef& e : kExceptions)
        if (!existing.count(e.name))
            RunDdl(s, "CDBException::Create: ", std::string("CREATE EXCEPTION ") + e.name + " " + Literal(e.message) + ";");
    existing = ListNames(s.st, "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS");
    for (const ExternalFunction& f : kFunctions)
        if (!existing.count(f.name))
            RunDdl(s, "CUserDefinedFunction::Create: ",
                   std::string("DECLARE EXTERNAL FUNCTION ") + f.name + " " + f.declaration);
}

struct Stored {
    bool inactive = false;
    bool markIsNull = true;
    std::string mark;
};

using StoredMarks = std::map<std::string, Stored, NoCase>;

// The objects a listing names (column 1) with their marks (column 2) and, where the listing has
// a third column, their inactive flags.
StoredMarks ReadStoredMarks(Step& s, const char* listing) {
    StoredMarks stored;
    s.st->Execute(listing);
    std::string name;
    while (s.st->Fetch()) {
        if (!s.st->Get(1, name))
            continue;
        Stored& entry = stored[TrimRight(name)];
        entry.markIsNull = !s.st->Get(2, entry.mark);
        int inactive = 0;
        entry.inactive = s.st->Columns() >= 3 && (!s.st->Get(3, inactive) || inactive != 0);
    }
    return stored;
}

// Creates what is missing and alters what is outdated, then writes the version mark.
void VerifyVersioned(Step& s, const VersionedObject* objects, size_t count, bool triggers) {
    const StoredMarks stored = ReadStoredMarks(
        s, triggers
               ? "SELECT RDB$TRIGGER_NAME, CAST(RDB$DESCRIPTION AS VARCHAR(400)), RDB$TRIGGER_INACTIVE FROM "
                 "RDB$TRIGGERS" WOXDBA_OWN_OBJECTS
               : "SELECT RDB$PROCEDURE_NAME, CAST(RDB$DESCRIPTION AS VARCHAR(400)) FROM RDB$PROCEDURES");
    for (size_t i = 0; i < count; ++i) {
        const VersionedObject& o = objects[i];
        auto found = stored.find(o.name);
        const bool exists = found != stored.end();
        const bool outdated = exists && (IsOutdated(found->second.markIsNull, found->second.mark, o.version) ||
                                         (triggers && found->second.inactive));
        if (exists && !outdated)
            continue;
        std::string sql;
        if (triggers)
            sql = (exists ? std::string("ALTER TRIGGER ") + o.name
                          : std::string("CREATE TRIGGER ") + o.name + " FOR " + o.table) +
                  " ACTIVE " + o.body;
        else
            sql = std::string(exists ? "ALTER PROCEDURE " : "CREATE PROCEDURE ") + o.name + o.body;
        RunDdl(s, triggers ? "Execute_intern: " : "CStoredProcedure::Create: ", sql);
        RunDdl(s, "WriteVersionMark: ",
               std::string(triggers ? "COMMENT ON TRIGGER " : "COMMENT ON PROCEDURE ") + o.name + " IS " +
                   Literal(FormatVersionMark(MakeVersionMark(o.version, o.description))));
    }
}

void VerifyTables(Step& s, const std::string& collation) {
    std::map<std::string, NameSet, NoCase> fields;
    s.st->Execute("SELECT RDB$RELATION_FIELDS.RDB$RELATION_NAME,RDB$RELATION_FIELDS.RDB$FIELD_NAME FROM "
                  "RDB$RELATION_FIELDS" WOXDBA_OWN_OBJECTS);
    std::string table, field;
    while (s.st->Fetch())
        if (s.st->Get(1, table) && s.st->Get(2, field))
            fields[TrimRight(table)].insert(TrimRight(field));
    for (size_t t = 0; t < kTableCount; ++t) {
        const TableDef& def = kTables[t];
        auto found = fields.find(def.name);
        if (found == fields.end()) {
            std::string sql = std::string("CREATE TABLE ") + def.name + "(";
            for (size_t c = 0; c < def.count; ++c)
                sql += (c ? "," : "") + Definition(def.columns[c], false, collation);
            sql += " );";
            RunDdl(s, "CTable::CreateNewTable:\n", sql);
            continue;
        }
        std::string sql;
        for (size_t c = 0; c < def.count; ++c) {
            if (found->second.count(def.columns[c].name))
                continue;
            sql += (sql.empty() ? "" : " ,") + Definition(def.columns[c], true, collation);
        }
        if (!sql.empty())
            RunDdl(s, "CTable::Create executes: ", std::string("ALTER TABLE ") + def.name + " " + sql + " ;");
    }
    s.Next();
    const NameSet views = ListNames(s.st, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS" WOXDBA_OWN_OBJECTS
                                          " AND RDB$VIEW_BLR IS NOT NULL");
    if (!views.count(kCatAssignCountView))
        RunDdl(s, "CVTableCatAssignCount::Create: ",
               std::string("CREATE VIEW ") + kCatAssignCountView +
                   "(C_REFFILEID,C_CatAssignCount) AS SELECT C_RefFileID,COUNT(C_RefFileID) FROM t_catassign GROUP "
                   "BY C_RefFileID");
}

const char* KindText(ConstraintDef::Kind kind) {
    switch (kind) {
    case ConstraintDef::PrimaryKey: return " PRIMARY KEY ";
    case ConstraintDef::ForeignKey: return " foreign key ";
    default: return " UNIQUE ";
    }
}

// The columns of a unique constraint on columns that may hold NULL, set to themselves so that
// the rows pass the update triggers once.
void UpdateNullRows(Step& s, const ConstraintDef& c) {
    std::vector<std::string> columns;
    std::string list = c.definition;
    list.erase(0, list.find('(') + 1);
    list.erase(list.find(')'));
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        columns.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::string sql = std::string("UPDATE ") + c.table + " SET ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? "," : "") + columns[i] + "=NULL";
    sql += " WHERE ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? " AND " : "") + columns[i] + " IS NULL";
    dbtrace::Line(4, "CConstraint::Create: " + sql);
    s.Write();
    try {
        s.st->Execute(sql);
    } catch (const IBPP::Exception& e) {
        if (e.EngineCode() != 335544569)
            throw;
        dbtrace::Line(4, "CUnqConstraintOnNullEnabled::Create : exception cause T_Files still not created" +
                             dbtrace::Describe(e));
    }
}

// Returns the null-enabled unique constraints made or re-made, whose rows are updated after the
// commit.
std::vector<const ConstraintDef*> VerifyConstraints(Step& s) {
    const StoredMarks stored =
        ReadStoredMarks(s, "SELECT RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME, "
                           "CAST(RDB$INDICES.RDB$DESCRIPTION AS VARCHAR(400)) "
                           "FROM RDB$RELATION_CONSTRAINTS LEFT JOIN RDB$INDICES ON "
                           "RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME=RDB$INDICES.RDB$INDEX_NAME "
                           "WHERE RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE<>'NOT NULL'");
    std::vector<const ConstraintDef*> nullEnabled;
    for (const ConstraintDef& c : kConstraints) {
        auto found = stored.find(c.name);
        const bool exists = found != stored.end();
        const bool outdated = exists && IsOutdated(found->second.markIsNull, found->second.mark, c.version);
        if (exists && !outdated)
            continue;
        if (outdated)
            RunDdl(s, "CConstraint::Drop: ", std::string("ALTER TABLE ") + c.table + " DROP CONSTRAINT " + c.name);
        RunDdl(s, "CConstraint::Create: ",
               std::string("ALTER TABLE ") + c.table + " ADD CONSTRAINT " + c.name + KindText(c.kind) + c.definition);
        if (c.version > 0)
            RunDdl(s, "WriteVersionMark: ",
                   std::string("COMMENT ON INDEX ") + c.name + " IS " +
                       Literal(FormatVersionMark(MakeVersionMark(c.version, ""))));
        if (c.kind == ConstraintDef::UniqueNullEnabled) {
            nullEnabled.push_back(&c);
            s.Next();
            UpdateNullRows(s, c);
        }
    }
    return nullEnabled;
}

void VerifyIndexes(Step& s) {
    const NameSet existing = ListNames(s.st, "SELECT RDB$INDEX_NAME FROM RDB$INDICES" WOXDBA_OWN_OBJECTS);
    for (const IndexDef& i : kIndexes)
        if (!existing.count(i.name))
            RunDdl(s, "CIndex::Create: ",
                   std::string("CREATE INDEX ") + i.name + " ON " + i.table + "(" + i.columns + ")");
}

void VerifyIn(Step& s) {
    dbtrace::Line(4, "VerifyDBObjects");
    VerifyCollations(s);
    s.Next();
    const std::string collation = CDBAccessMap::Instance().GetCollation_intern(1);
    VerifyTables(s, collation);
    s.Next();
    VerifySmallObjects(s);
    s.Next();
    VerifyVersioned(s, kProcedures, kProcedureCount, false);
    s.Next();
    const std::vector<const ConstraintDef*> nullEnabled = VerifyConstraints(s);
    s.Next();
    VerifyIndexes(s);
    s.Next();
    VerifyVersioned(s, kTriggers, kTriggerCount, true);
    s.Next();
    // After the commit of what was made, the rows of the re-made null-enabled constraints once more.
    for (const ConstraintDef* c : nullEnabled)
        UpdateNullRows(s, *c);
}

void CleanupIn(Step& s) {
    dbtrace::Line(4, "CDBAccess::CleanupDynamicObjects");
    struct Kind {
        const char* listing;
        const char* prefix;
        const char* drop;
    } kinds[] = {
        {"SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS" WOXDBA_OWN_OBJECTS, "DYN_", "DROP TRIGGER "},
        {"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS" WOXDBA_OWN_OBJECTS, "DYN_VIEW_", "DROP VIEW "},
        {"SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES;", "DYN_SP_", "DROP PROCEDURE "},
    };
    for (const Kind& k : kinds) {
        std::vector<std::string> names;
        s.st->Execute(k.listing);
        std::string name;
        while (s.st->Fetch())
            if (s.st->Get(1, name) && strncasecmp(name.c_str(), k.prefix, strlen(k.prefix)) == 0)
                names.push_back(TrimRight(name));
        s.Next();
        // Last made first: a later object may depend on an earlier one.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            RunDdl(s, "Execute : ", k.drop + Quoted(*it) + ";");
            s.Next();
        }
    }
}

} // namespace

void VerifyDBObjects(CDBAccess& access) {
    Step s(access.GetDatabase());
    VerifyIn(s);
    s.End();
}

void CheckAtStart(CDBAccess& access, bool cleanup) {
    Step s(access.GetDatabase());
    if (cleanup)
        CleanupIn(s);
    VerifyIn(s);
    // What was made is committed first: the user's table may be new.
    s.Next();
    try {
        access.FindKnownUser(s.tr);
    } catch (const IBPP::Exception& e) {
        // Looked up again, with the failure reported, where the id is asked for.
        dbtrace::Line(3, "CDBAccess::GetUserID_local :\n" + dbtrace::Describe(e));
    }
    s.End();
}

void UpdateNullEnabledUniques(CDBAccess& access) {
    Step s(access.GetDatabase());
    for (const ConstraintDef& c : kConstraints)
        if (c.kind == ConstraintDef::UniqueNullEnabled)
            UpdateNullRows(s, c);
    s.End();
}

} // namespace woxdba
