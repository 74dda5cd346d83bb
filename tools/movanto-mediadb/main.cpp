// movanto-mediadb login [--trace <level> <file>]: logs the calling thread in to the media
// database, as the program does at its first use, and prints the database file.
// movanto-mediadb verify: logs in and counts the schema's objects by kind.
// movanto-mediadb query [--stat <0-4>] [--sql] <column>...: reads the named columns of every
// record (one aggregate per column with a statistic) and prints the rows as tab-separated text,
// NULL as an empty field; --sql prints the statement first.
#include "ColCollection.h"
#include "DBAccessMap.h"
#include "SchemaCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: movanto-mediadb login [--trace <level> <file>]\n"
                         "       movanto-mediadb verify\n"
                         "       movanto-mediadb query [--stat <0-4>] [--sql] <column>...\n"
                         "Firebird's own tools reach the same database with FIREBIRD set to the engine root\n"
                         "<user data folder>/ORVEL/Common/Firebird and the user ORVEL.\n");
    return 2;
}

int Login(int level, const char* trace, bool quiet = false) {
    const int32_t rc = CDBAccess::Login(level, trace, 0);
    if (rc != 0) {
        CDBAccess* access = CDBAccessMap::Instance().FindOrCreateAccess();
        std::fprintf(stderr, "login failed: 0x%08x\n%s\n", static_cast<unsigned>(rc),
                     access ? access->LastErrorText().c_str() : "");
        return 1;
    }
    if (!quiet)
        std::printf("database %s\n", CDBAccessMap::Instance().DatabaseFile().c_str());
    return 0;
}

int Count(IBPP::Statement& st, const char* sql) {
    st->Execute(sql);
    int n = -1;
    if (st->Fetch())
        st->Get(1, n);
    return n;
}

int Verify() {
    if (Login(0, nullptr) != 0)
        return 1;
    try {
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        struct Kind {
            const char* name;
            const char* sql;
        } kinds[] = {
            {"tables", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"},
            {"views", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NOT NULL"},
            {"constraints", "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE IN "
                            "('PRIMARY KEY','UNIQUE','FOREIGN KEY') AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND "
                            "RDB$RELATION_NAME NOT STARTING WITH 'SEC$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$'"},
            {"indexes", "SELECT COUNT(*) FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                        "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"},
            {"procedures", "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"triggers", "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"generators", "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"exceptions", "SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"functions", "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"collations", "SELECT COUNT(*) FROM RDB$COLLATIONS WHERE RDB$COLLATION_NAME STARTING WITH 'WOX_'"},
        };
        for (const Kind& k : kinds)
            std::printf("%s %d\n", k.name, Count(st, k.sql));
        st.reset();
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        std::fprintf(stderr, "verify failed: %s :\n%s\n", e.Origin(), e.ErrorMessage());
        WOXDBLogout();
        return 1;
    }
    WOXDBLogout();
    return 0;
}

// The text of one field of the current row; numbers as decimals, times as the engine writes them.
std::string FieldText(IBPP::Statement& st, int column) {
    std::string text;
    if (st->IsNull(column))
        return text;
    try {
        st->Get(column, text);
    } catch (const IBPP::Exception&) {
        IBPP::Timestamp t;
        st->Get(column, t);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%04d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.tenThousandths);
        text = buffer;
    }
    return text;
}

int Query(int argc, char** argv) {
    int statistic = 0;
    bool showSql = false;
    CColCollection columns;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sql") {
            showSql = true;
        } else if (arg == "--stat" && i + 1 < argc) {
            char* end = nullptr;
            statistic = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (!end || *end)
                return Usage();
        } else {
            const CWOXDBCol id = woxdba::FindColumnByName(arg);
            if (id.none()) {
                std::fprintf(stderr, "query: no column %s\n", arg.c_str());
                return 2;
            }
            columns |= id;
        }
    }
    if (columns.none())
        return Usage();
    if (Login(0, nullptr, true) != 0)
        return 1;
    int rc = 0;
    try {
        std::ostringstream sql;
        sql << "SELECT ";
        columns.GetColumnString(sql, statistic);
        sql << " FROM T_Files";
        columns.GetJoinString(sql);
        if (showSql)
            std::printf("%s\n", sql.str().c_str());
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Execute(sql.str());
        while (st->Fetch()) {
            std::string line;
            for (int c = 1; c <= st->Columns(); ++c)
                line += (c > 1 ? "\t" : "") + FieldText(st, c);
            std::printf("%s\n", line.c_str());
        }
        st.reset();
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        std::fprintf(stderr, "query failed: 0x%08x %s :\n%s\n", static_cast<unsigned>(e.EngineCode()), e.Origin(),
                     e.ErrorMessage());
        rc = 1;
    }
    WOXDBLogout();
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "login") {
        int level = 0;
        const char* trace = nullptr;
        if (argc == 5 && std::strcmp(argv[2], "--trace") == 0) {
            char* end = nullptr;
            level = static_cast<int>(std::strtol(argv[3], &end, 10));
            if (!end || *end)
                return Usage();
            trace = argv[4];
        } else if (argc != 2) {
            return Usage();
        }
        const int rc = Login(level, trace);
        WOXDBLogout();
        return rc;
    }
    if (command == "verify" && argc == 2)
        return Verify();
    if (command == "query")
        return Query(argc, argv);
    return Usage();
}
