#include "DBWork.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "Retry.h"

namespace woxdba {

CDBWork::CDBWork(bool write) {
    db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    tr = write ? IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait)
               : IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
    tr->Start();
    st = IBPP::StatementFactory(db, tr);
}

void CDBWork::Run(const char* label, const std::string& sql, const CBoundValues& values,
                  const std::string& engineSql) {
    if (dbtrace::Level() > 3)
        dbtrace::Line(4, std::string(label) + TraceForm(sql, values));
    PrepareBound(st, engineSql.empty() ? sql : engineSql, values);
    st->Execute();
}

void CDBWork::Commit() {
    st.reset();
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
