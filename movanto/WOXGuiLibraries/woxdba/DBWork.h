// One unit of database work on the calling thread's connection: a transaction (write: no wait;
// read: wait), one statement, traced statements with bound values.
#pragma once

#include "Conditions.h"
#include "ibpp/ibpp.h"

#include <functional>
#include <string>

namespace woxdba {

struct CDBWork {
    explicit CDBWork(bool write);
    // Prepares, binds and executes; the trace form goes to the trace at level 4 after label. A
    // statement of the same rows and values may be given to the engine in sql's place.
    void Run(const char* label, const std::string& sql, const CBoundValues& values,
             const std::string& engineSql = {});
    // Drops the statement and commits.
    void Commit();

    IBPP::Database db;
    IBPP::Transaction tr;
    IBPP::Statement st;
};

// A kept read transaction begins a fresh snapshot: committed when started (else made), started,
// and its statement made once.
void RestartReadTransaction(IBPP::Transaction& tr, IBPP::Statement& st);

// Creates a view of its own under the next free name (nextName gives one per attempt) with the
// statement made for that name, committed at once, and returns the name. A taken name moves on to
// the next; after the retry limit of taken names, or a failure the dispatcher gives up on, the
// exception is raised. label heads the trace line of a taken name.
std::string CreateDynamicView(const std::function<std::string()>& nextName,
                              const std::function<std::string(const std::string&)>& statement, const char* label);

} // namespace woxdba
