/*
 * Reads the rows of T_Extension and writes the changed flags of one extension back. Select opens
 * the query on a kept read transaction, and Next turns each fetched row into a CExtension holding
 * its own copies of the columns. The setters change only that object until its Commit writes the
 * flags in a write transaction of its own. Select and Commit repeat after a database exception for
 * as long as HandleDBException and the retry count allow; Next does not.
 */
#include "Extensions.h"

#include "Conditions.h"
#include "DBAccessMap.h"
#include "DBErrors.h"
#include "DBWork.h"

#include <new>

namespace woxdba {

// The column numbers follow the select list in CExtensions::Select. A missing id or missing
// extension flags stay unset, while missing media type flags become 0, so a later Commit writes 0
// for them and not null.
CExtension::CExtension(IBPP::Statement& row) {
    row->Get(1, m_extension);
    int value = 0;
    if (row->Get(2, value))
        m_id = value;
    if (row->Get(3, value))
        m_flags = value;
    m_mediatypeFlags = row->Get(4, value) ? value : 0;
}

int32_t CExtension::GetExtension(std::string& out) {
    out = m_extension;
    return 0;
}

int32_t CExtension::GetExtensionID(int32_t* id) {
    if (!m_id)
        return dbresult::General;
    if (id)
        *id = *m_id;
    return 0;
}

int32_t CExtension::GetExtensionFlags(int32_t* flags) {
    if (flags)
        *flags = m_flags.value_or(0);
    return 0;
}

int32_t CExtension::SetExtensionFlags(int32_t flags) {
    m_flags = flags;
    return 0;
}

int32_t CExtension::GetMediatypeFlags(int32_t* flags) {
    if (flags)
        *flags = m_mediatypeFlags.value_or(0);
    return 0;
}

int32_t CExtension::SetMediatypeFlags(int32_t flags) {
    m_mediatypeFlags = flags;
    return 0;
}

int32_t CExtension::Commit() {
    if (m_extension.empty())
        return dbresult::BadValue;
    CDBRetryState state;
    for (;;) {
        try {
            IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
            IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
            tr->Start();
            IBPP::Statement st = IBPP::StatementFactory(db, tr);
            // An extension without an id gets one from the procedure first, because the update
            // below finds its row by id.
            if (!m_id) {
                st->Prepare("EXECUTE PROCEDURE SP_GET_EXTENSIONID(?)");
                st->Set(1, m_extension);
                st->Execute();
                int id = 0;
                if (st->Get(1, id))
                    m_id = id;
            }
            CBoundValues values;
            CBoundValue v;
            std::string sql = "UPDATE T_Extension SET ";
            // Gives the text for one value and binds it in the same step, so the calls must follow
            // the order of the placeholders. Flags 5, media type flags 0 and id 12 give three "?"
            // bound to 5, 0 and 12; an unset value becomes the word null and binds nothing.
            auto add = [&](const std::optional<int32_t>& value) {
                if (!value)
                    return std::string("null");
                v.kind = CBoundValue::Integer;
                v.integer = *value;
                values.push_back(v);
                return std::string("?");
            };
            // Unset extension flags stay out of the statement, so the column keeps what it holds.
            if (m_flags)
                sql += "C_ExtensionFlags=" + add(m_flags) + ", ";
            sql += "C_MediatypeFlags=" + add(m_mediatypeFlags);
            sql += " WHERE C_ExtensionID=" + add(m_id);
            st->Prepare(sql);
            BindValues(st, values);
            st->Execute();
            st.reset();
            tr->Commit();
            return 0;
        } catch (const IBPP::Exception& e) {
            if (!HandleDBException(e, state))
                return state.result ? state.result : dbresult::General;
            if (!state.CountRetry())
                return dbresult::General;
        }
    }
}

CExtensions::~CExtensions() {
    // The statement goes before the transaction it runs on.
    m_st.reset();
    m_tr.reset();
}

int32_t CExtensions::Select() {
    CDBRetryState state;
    for (;;) {
        try {
            RestartReadTransaction(m_tr, m_st);
            m_st->Execute("SELECT C_Extension,C_ExtensionID,C_extensionFlags,C_MediatypeFlags FROM T_Extension");
            return 0;
        } catch (const IBPP::Exception& e) {
            if (HandleDBException(e, state) && state.CountRetry())
                continue;
            return state.result ? state.result : dbresult::General;
        }
    }
}

int32_t CExtensions::Next(IWOXDBExtension** out) {
    if (!out || !m_st)
        return dbresult::General;
    try {
        // The end of the rows gives the same result as a failed fetch, and *out is left untouched
        // in both cases.
        if (!m_st->Fetch())
            return dbresult::General;
        CExtension* row = new CExtension(m_st);
        row->AddRef();
        *out = row;
        return 0;
    } catch (const IBPP::Exception& e) {
        dbtrace::Line(3, "CRead::Fetch" + dbtrace::Describe(e) + "\n");
        return dbresult::General;
    }
}

} // namespace woxdba

int32_t CreateExtensions(IWOXDBExtensions** out) {
    *out = nullptr;
    auto* list = new (std::nothrow) woxdba::CExtensions;
    if (!list)
        return dbresult::OutOfMemory;
    list->AddRef();
    *out = list;
    return 0;
}
