/*
 * Supplies the transactions and statements that queries run in. Within a CSharedRead scope, reads
 * of one thread on the same connection use one snapshot, handed out by SharedSnapshot to CDBWork
 * and RestartReadTransaction; outside it they start their own. A write ends the sharing until the
 * outermost scope closes. CreateDynamicView runs on write works, one for each name it tries.
 */
#include "DBWork.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "Retry.h"

namespace woxdba {

namespace {

// The calling thread's shared read: its depth of scopes, and its snapshot once a read started
// it (on the connection it was started on).
struct SharedRead {
    int depth = 0;
    // Set by a write; from then on reads get transactions of their own, until the outermost scope
    // resets the state.
    bool spent = false;
    IBPP::Transaction tr;
    // Only compared with the current connection, not used to reach it.
    IBPP::IDatabase* db = nullptr;
};
thread_local SharedRead t_shared;

// The shared snapshot for a read on db, started at the first; null outside a scope.
IBPP::Transaction SharedSnapshot(const IBPP::Database& db) {
    SharedRead& shared = t_shared;
    if (shared.depth == 0 || shared.spent || !db)
        return nullptr;
    if (!shared.tr || shared.db != db.get()) {
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
        tr->Start();
        // Stored only after Start has succeeded, so a failed start leaves the previous state
        // untouched.
        shared.tr = std::move(tr);
        shared.db = db.get();
    }
    return shared.tr;
}

bool IsShared(const IBPP::Transaction& tr) {
    return tr && tr == t_shared.tr;
}

} // namespace

CSharedRead::CSharedRead() {
    ++t_shared.depth;
}

CSharedRead::~CSharedRead() {
    SharedRead& shared = t_shared;
    if (--shared.depth > 0)
        return;
    // Moved out so that the count below sees only this handle and the handles of readers, and so
    // that the thread's state is reset before Commit can raise.
    IBPP::Transaction tr = std::move(shared.tr);
    shared = SharedRead{};
    // A reader still reading in the snapshot keeps it as its own; otherwise it ends here.
    if (tr && tr.use_count() == 1 && tr->Started()) {
        try {
            tr->Commit();
        } catch (const IBPP::Exception& e) {
            dbtrace::Line(3, "CSharedRead :\n" + dbtrace::Describe(e));
        }
    }
}

CDBWork::CDBWork(bool write) {
    db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    if (write) {
        // The reads after it see what it writes.
        if (t_shared.depth > 0) {
            t_shared.spent = true;
            t_shared.tr.reset();
        }
        // With no wait, a lock conflict is raised at once and the back-off in CDBRetryState
        // decides how long to go on.
        tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    } else if (!(tr = SharedSnapshot(db))) {
        tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
    }
    tr->Start();
    st = IBPP::StatementFactory(db, tr);
}

void CDBWork::Run(const char* label, const std::string& sql, const CBoundValues& values,
                  const std::string& engineSql) {
    if (dbtrace::Level() > 3)
        dbtrace::Line(4, std::string(label) + TraceForm(sql, values));
    // The trace shows sql even when engineSql is the text that really runs.
    PrepareBound(st, engineSql.empty() ? sql : engineSql, values);
    st->Execute();
}

void CDBWork::Commit() {
    st.reset();
    // A shared snapshot is left running, since other reads may still use it; the end of its scope
    // deals with it.
    if (!IsShared(tr))
        tr->Commit();
}

void KeepErrorText(const IBPP::Exception& e) {
    if (CDBAccess* access = CDBAccessMap::Instance().FindOrCreateAccess()) {
        CDBRetryState state;
        state.text = dbtrace::Describe(e);
        access->SetLastErrorText(state);
    }
}

void RestartReadTransaction(IBPP::Transaction& tr, IBPP::Statement& st) {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    if (IBPP::Transaction shared = SharedSnapshot(db)) {
        if (tr != shared) {
            // The statement belongs to the old transaction and has to be made anew for the shared
            // one.
            st.reset();
            if (tr && tr->Started() && !IsShared(tr))
                tr->Commit();
            tr = std::move(shared);
        }
        if (!st)
            st = IBPP::StatementFactory(db, tr);
        return;
    }
    // Committing and starting again gives a fresh snapshot that sees what others have committed
    // since.
    if (tr && tr->Started()) {
        st.reset();
        tr->Commit();
    }
    if (!tr)
        tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
    tr->Start();
    if (!st)
        st = IBPP::StatementFactory(db, tr);
}

std::string CreateDynamicView(const std::function<std::string()>& nextName,
                              const std::function<std::string(const std::string&)>& statement, const char* label) {
    constexpr int kNameTaken = 335544351; // unsuccessful metadata update
    CDBRetryState state;
    for (;;) {
        const std::string name = nextName();
        try {
            CDBWork work(true);
            const std::string sql = statement(name);
            dbtrace::Line(4, std::string(label) + ": " + sql);
            work.st->ExecuteImmediate(EngineForm(sql).text);
            work.Commit();
            return name;
        } catch (const IBPP::Exception& e) {
            // Handled here because the dispatcher would answer this code by waiting and then
            // shutting the server down. A new name is enough: with 20 retries, 21 names are tried
            // before the exception goes to the caller.
            if (e.EngineCode() == kNameTaken) {
                dbtrace::Line(3, "CDBAccessMap::HandleException %s" + dbtrace::Describe(e) + "\n");
                if (!state.CountRetry())
                    throw;
            } else if (dynamic_cast<const CIBPPExtensionException*>(&e) || !HandleDBException(e, state)) {
                throw;
            }
        }
    }
}

} // namespace woxdba
