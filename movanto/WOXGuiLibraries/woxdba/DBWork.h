// One unit of database work on the calling thread's connection: a transaction (write: no wait;
// read: wait), one statement, traced statements with bound values.
#pragma once

#include "Conditions.h"
#include "ibpp/ibpp.h"

#include <string>

namespace woxdba {

struct CDBWork {
    explicit CDBWork(bool write);
    // Prepares, binds and executes; the trace form goes to the trace at level 4 after label.
    void Run(const char* label, const std::string& sql, const CBoundValues& values);
    // Drops the statement and commits.
    void Commit();

    IBPP::Database db;
    IBPP::Transaction tr;
    IBPP::Statement st;
};

// A kept read transaction begins a fresh snapshot: committed when started (else made), started,
// and its statement made once.
void RestartReadTransaction(IBPP::Transaction& tr, IBPP::Statement& st);

} // namespace woxdba
