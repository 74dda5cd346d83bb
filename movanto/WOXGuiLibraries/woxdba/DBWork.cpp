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

void CDBWork::Run(const char* label, const std::string& sql, const CBoundValues& values) {
    if (dbtrace::Level() > 3)
        dbtrace::Line(4, std::string(label) + TraceForm(sql, values));
    st->Prepare(sql);
    BindValues(st, values);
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

} // namespace woxdba
