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
// and its statement made once. Within a shared read (below) the snapshot is the shared one.
void RestartReadTransaction(IBPP::Transaction& tr, IBPP::Statement& st);

// While one lives, the calling thread's reading (reading units of work, readers' snapshots) shares
// one read-only snapshot, started at the first read: a look-up and the rows it leads to are read
// together, and the engine starts and ends one transaction for them instead of one each (two
// synchronous writes of its header and transaction pages apiece). A reader still reading when the
// scope ends keeps the snapshot as its own and ends it (one such reader at most: the others are
// released first). Writing work in the scope ends the sharing:
// the reads after it take snapshots of their own, which see what it wrote. Scopes nest.
class CSharedRead {
public:
    CSharedRead();
    ~CSharedRead();
    CSharedRead(const CSharedRead&) = delete;
    CSharedRead& operator=(const CSharedRead&) = delete;
};

// Creates a view of its own under the next free name (nextName gives one per attempt) with the
// statement made for that name, committed at once, and returns the name. A taken name moves on to
// the next; after the retry limit of taken names, or a failure the dispatcher gives up on, the
// exception is raised. label heads the trace line of a taken name.
std::string CreateDynamicView(const std::function<std::string()>& nextName,
                              const std::function<std::string(const std::string&)>& statement, const char* label);

} // namespace woxdba
