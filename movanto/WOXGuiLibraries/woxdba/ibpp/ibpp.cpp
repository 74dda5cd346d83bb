/*
 * Talks to the Firebird client library for everything above it: attaching databases, running
 * transactions, preparing and fetching statements, moving blobs and managing server users. Each
 * object keeps one client handle, and zero means closed, detached or not started. Control normally
 * runs from a connected database through a started transaction to Prepare, Set, Execute, Fetch and
 * Get. Statements and blobs share ownership of their transaction and database, so those outlive
 * them. Client errors arrive in a status vector and leave as SQLException, while misuse of the
 * objects raises LogicException.
 */
#include "ibpp/ibpp.h"

#include "ibpp/gds.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>
#include <ctime>

namespace IBPP {

Exception::~Exception() = default;

namespace {

// The engine's report as an exception: the interpreted lines of the status vector.
[[noreturn]] void Raise(GDS::Loader& gds, const char* origin, ISC_STATUS* status) {
    // Callers hold the loader's lock already, because the message is built with further client
    // calls.
    std::string message;
    const ISC_STATUS* cursor = status;
    char line[1024];
    // Each call yields one line and moves the cursor on. The caller's status pointer stays at the
    // start, since the SQL code and status[1] are still read from it below.
    while (gds.m_isc_interprete(line, const_cast<ISC_STATUS**>(&cursor)) > 0) {
        if (!message.empty())
            message += '\n';
        message += line;
    }
    const int sqlCode = static_cast<int>(gds.m_isc_sqlcode(status));
    throw SQLException(origin, message, sqlCode, static_cast<int>(status[1]));
}

// Only a leading 1 followed by a nonzero code counts as a failure, so a vector that carries just a
// warning passes without an exception.
void Check(GDS::Loader& gds, const char* origin, ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0)
        Raise(gds, origin, status);
}

// Appends one parameter as tag, one length byte and the bytes themselves. An empty value adds
// nothing, so the server sees the parameter as not given. The length has a single byte, so longer
// values are cut: 300 characters go out as length 255 and the first 255 of them.
void AddDpb(std::vector<char>& dpb, char tag, const std::string& value) {
    if (value.empty())
        return;
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size() > 255 ? 255 : value.size()));
    dpb.insert(dpb.end(), value.begin(), value.begin() + static_cast<long>(value.size() > 255 ? 255 : value.size()));
}

} // namespace

// With the default quote, O'Brien becomes 'O''Brien', and an empty text becomes just the two
// quotes.
std::string Quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out + quote;
}

// ---------------------------------------------------------------------------------------------
IDatabase::IDatabase(std::string server, std::string path, std::string user, std::string password, std::string role,
                     std::string charset, std::string createParams)
    : m_server(std::move(server)), m_path(std::move(path)), m_user(std::move(user)), m_password(std::move(password)),
      m_role(std::move(role)), m_charset(std::move(charset)), m_params(std::move(createParams)) {}

// A destructor that lets an exception out ends the program, so the failure Disconnect can raise is
// caught here.
IDatabase::~IDatabase() {
    if (m_handle) {
        try {
            Disconnect();
        } catch (const Exception&) {
            // a connection that cannot be closed any more is dropped with its object
        }
    }
}

// Server "db1" and path "/data/m.fdb" give "db1:/data/m.fdb". Without a server the bare path is
// used, which leaves the choice of a local connection to the client.
std::string IDatabase::ConnectString() const {
    return m_server.empty() ? m_path : m_server + ":" + m_path;
}

// Builds the CREATE DATABASE statement from the same connect string Connect uses. Works only on a
// detached object, because the new attachment is written into m_handle.
void IDatabase::Create(int dialect) {
    GDS::Loader& gds = GDS::Call();
    if (m_handle)
        throw LogicException("Database::Create", "Database is already connected.");
    std::string sql = "CREATE DATABASE " + Quoted(ConnectString());
    if (!m_user.empty())
        sql += " USER " + Quoted(m_user);
    if (!m_password.empty())
        sql += " PASSWORD " + Quoted(m_password);
    // The extra parameters are appended as they are, without a separator or quoting, so they must
    // begin with their own space.
    sql += m_params;
    ISC_STATUS_ARRAY status{};
    // Creating a database runs outside any transaction, so a zero handle is passed.
    isc_tr_handle tr = 0;
    GDS::Guard g(gds.lock);
    gds.m_isc_dsql_execute_immediate(status, &m_handle, &tr, 0, sql.c_str(), static_cast<unsigned short>(dialect),
                                     nullptr);
    Check(gds, "Database::Create", status);
    // The creating attachment is closed: the caller connects with the connection's own settings.
    ISC_STATUS_ARRAY detach{};
    // This call has its own status vector and its outcome is not looked at. The database exists by
    // now, and m_handle is cleared in any case so that Connect does not return early.
    gds.m_isc_detach_database(detach, &m_handle);
    m_handle = 0;
}

// Does nothing when already attached. Empty user, password, role or character set are left out of
// the parameter block by AddDpb.
void IDatabase::Connect() {
    GDS::Loader& gds = GDS::Call();
    if (m_handle)
        return;
    std::vector<char> dpb{isc_dpb_version1};
    AddDpb(dpb, isc_dpb_user_name, m_user);
    AddDpb(dpb, isc_dpb_password, m_password);
    AddDpb(dpb, isc_dpb_sql_role_name, m_role);
    AddDpb(dpb, isc_dpb_lc_ctype, m_charset);
    const std::string name = ConnectString();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_attach_database(status, static_cast<short>(name.size()), name.c_str(), &m_handle,
                              static_cast<short>(dpb.size()), dpb.data());
    if (status[0] == 1 && status[1] != 0) {
        // Cleared before the exception so that Connected() reports false and a later Connect tries
        // again instead of returning early.
        m_handle = 0;
        Raise(gds, "Database::Connect", status);
    }
}

void IDatabase::Disconnect() {
    if (!m_handle)
        return;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_detach_database(status, &m_handle);
    if (status[0] == 1 && status[1] != 0) {
        m_handle = 0; // the handle is gone either way
        Raise(gds, "Database::Disconnect", status);
    }
    m_handle = 0;
}

// ---------------------------------------------------------------------------------------------
ITransaction::~ITransaction() {
    // A transaction still open when its last owner lets go is rolled back, so work is kept only
    // after an explicit Commit. This runs while m_db is still held, so the attachment is there for
    // the call.
    if (m_handle) {
        try {
            Rollback();
        } catch (const Exception&) {
        }
    }
}

// Starting a running transaction is a no-op. Otherwise the settings are packed into a parameter
// block of version, access mode, isolation and lock wait.
void ITransaction::Start() {
    if (m_handle)
        return;
    if (!m_db || !m_db->Connected())
        throw LogicException("Transaction::Start", "No database is attached.");
    GDS::Loader& gds = GDS::Call();
    std::vector<char> tpb{isc_tpb_version3};
    tpb.push_back(m_am == amRead ? isc_tpb_read : isc_tpb_write);
    // No choice here shows uncommitted data. ilReadDirty is read committed with record versions: a
    // reader gets the last committed version even while a newer one is pending. ilReadCommitted
    // goes without them, so a pending change makes the reader wait or fail, depending on m_lr.
    switch (m_il) {
    case ilConsistency: tpb.push_back(isc_tpb_consistency); break;
    case ilReadDirty: tpb.push_back(isc_tpb_read_committed); tpb.push_back(isc_tpb_rec_version); break;
    case ilReadCommitted: tpb.push_back(isc_tpb_read_committed); tpb.push_back(isc_tpb_no_rec_version); break;
    case ilConcurrency: tpb.push_back(isc_tpb_concurrency); break;
    }
    tpb.push_back(m_lr == lrWait ? isc_tpb_wait : isc_tpb_nowait);
    // The client reads this struct as its own transaction block, so the order and types of the
    // three members must stay. One block is passed, hence the count of 1 in the call: one
    // transaction on one database.
    struct {
        isc_db_handle* db;
        ISC_LONG length;
        ISC_SCHAR* tpb;
    } teb{m_db->Handle(), static_cast<ISC_LONG>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_start_multiple(status, &m_handle, 1, &teb);
    if (status[0] == 1 && status[1] != 0) {
        m_handle = 0;
        Raise(gds, "Transaction::Start", status);
    }
}

// Unlike Rollback, this throws when nothing was started, so a caller cannot believe that work was
// saved.
void ITransaction::Commit() {
    if (!m_handle)
        throw LogicException("Transaction::Commit", "Transaction is not started.");
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_commit_transaction(status, &m_handle);
    // Checked before the handle is cleared. After a failed commit the transaction still counts as
    // started, and the caller or the destructor can roll it back.
    Check(gds, "Transaction::Commit", status);
    m_handle = 0;
}

void ITransaction::Rollback() {
    if (!m_handle)
        return;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_rollback_transaction(status, &m_handle);
    // Cleared before the check, the reverse of Commit: even after a failed rollback the object
    // counts as not started, and the destructor does not try again.
    m_handle = 0;
    Check(gds, "Transaction::Rollback", status);
}

// ---------------------------------------------------------------------------------------------
struct IStatement::Area {
    // An XSQLDA ends in a variable number of column entries, so it lives in raw bytes sized by
    // XSQLDA_LENGTH. The da pointer looks into this storage and is set anew by each Resize.
    std::vector<char> storage;
    XSQLDA* da = nullptr;
    // The column entries point into these two vectors. After Bind neither may change its own size;
    // a single inner buffer may, if sqldata is then set again, as the Set methods do.
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;

    explicit Area(int n) { Resize(n); }
    // Zeroes the whole descriptor, so whatever was described before is lost and must be described
    // again. At least one entry is kept, even for n = 0.
    void Resize(int n) {
        storage.assign(XSQLDA_LENGTH(n > 0 ? n : 1), 0);
        da = reinterpret_cast<XSQLDA*>(storage.data());
        da->version = SQLDA_VERSION1;
        // sqln is the room available, while sqld, filled in by the client, is the number needed.
        // Prepare compares the two.
        da->sqln = static_cast<ISC_SHORT>(n > 0 ? n : 1);
    }
    // Buffers for every described variable; numbers read as 64-bit, texts as stored.
    void Bind() {
        // Needs sqld to be no larger than sqln, otherwise the loop would walk past the entries
        // that have storage.
        data.assign(static_cast<size_t>(da->sqld), {});
        nulls.assign(static_cast<size_t>(da->sqld), 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            // The lowest bit of sqltype only says whether the value may be NULL, so it is masked
            // off before types are compared.
            const int type = v.sqltype & ~1;
            if (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) {
                // The client converts to the type asked for here, so the readers need just one
                // integer case. sqlscale is left alone and still tells how many decimals the
                // number carries.
                v.sqltype = static_cast<ISC_SHORT>(SQL_INT64 | (v.sqltype & 1));
                v.sqllen = 8;
            }
            // The two extra bytes hold the length prefix of a VARCHAR, which sqllen does not
            // count: VARCHAR(10) has sqllen 10 and needs 12 bytes.
            data[static_cast<size_t>(i)].assign(static_cast<size_t>(v.sqllen) + 2, 0);
            v.sqldata = data[static_cast<size_t>(i)].data();
            // Marked as nullable even when the column is not, so that the indicator is in use for
            // every variable and IsNull and Get can test it without a special case.
            v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
            v.sqlind = &nulls[static_cast<size_t>(i)];
        }
    }
};

IStatement::IStatement(Database db, Transaction tr) : m_db(std::move(db)), m_tr(std::move(tr)) {}

// Free runs in the body, while m_tr and m_db are still held, so the statement is dropped before
// its connection can go away.
IStatement::~IStatement() {
    try {
        Free();
    } catch (const Exception&) {
    }
}

// Drops the prepared statement together with any open cursor. The descriptors stay, so Columns and
// Parameters keep answering for the last statement.
void IStatement::Free() {
    if (!m_handle)
        return;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_dsql_free_statement(status, &m_handle, DSQL_drop);
    m_handle = 0;
    m_cursor = false;
}

void IStatement::ExecuteImmediate(const std::string& sql) {
    if (!m_tr || !m_tr->Started())
        throw LogicException("Statement::ExecuteImmediate", "Transaction is not started.");
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    // The 0 tells the client to take the text up to its terminating zero, and 3 is the SQL
    // dialect, in which double quotes mark identifiers and not strings.
    gds.m_isc_dsql_execute_immediate(status, m_db->Handle(), m_tr->Handle(), 0, sql.c_str(), 3, nullptr);
    Check(gds, "Statement::ExecuteImmediate", status);
}

// Replaces any earlier statement, asks the client for its result columns and parameters, and binds
// buffers to both. The transaction is tested first, so a call without one leaves the earlier
// statement usable.
void IStatement::Prepare(const std::string& sql) {
    if (!m_tr || !m_tr->Started())
        throw LogicException("Statement::Prepare", "Transaction is not started.");
    Free();
    m_sql = sql;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_dsql_allocate_statement(status, m_db->Handle(), &m_handle);
    Check(gds, "Statement::Prepare", status);
    // Sixteen entries are a first guess that spares most statements a second describe call; larger
    // ones are handled below.
    m_out = std::make_unique<Area>(16);
    gds.m_isc_dsql_prepare(status, m_tr->Handle(), &m_handle, 0, sql.c_str(), 3, m_out->da);
    if (status[0] == 1 && status[1] != 0) {
        // The drop gets a vector of its own, because Raise still needs the error of the failed
        // prepare in status.
        ISC_STATUS_ARRAY ignored{};
        gds.m_isc_dsql_free_statement(ignored, &m_handle, DSQL_drop);
        m_handle = 0;
        Raise(gds, "Statement::Prepare", status);
    }
    // With 20 columns, sqld is 20 and sqln 16: the descriptor grows to 20 entries and is described
    // again, since Resize wiped it.
    if (m_out->da->sqld > m_out->da->sqln) {
        const int n = m_out->da->sqld;
        m_out->Resize(n);
        gds.m_isc_dsql_describe(status, &m_handle, 1, m_out->da);
        Check(gds, "Statement::Prepare", status);
    }
    m_out->Bind();
    m_in = std::make_unique<Area>(16);
    // The first round fits up to 16 parameters and leaves at once. With more, the descriptor is
    // enlarged and the second round fills it.
    for (int round = 0; round < 2; ++round) {
        gds.m_isc_dsql_describe_bind(status, &m_handle, 1, m_in->da);
        Check(gds, "Statement::Prepare", status);
        if (m_in->da->sqld <= m_in->da->sqln)
            break;
        const int n = m_in->da->sqld;
        m_in->Resize(n); // room for every parameter, described again
    }
    m_in->Bind();
    for (short& n : m_in->nulls)
        n = -1; // parameters are NULL until set
    // A procedure call or a statement with RETURNING gives one row at once, without a cursor.
    const char item = isc_info_sql_stmt_type;
    char info[16] = {};
    gds.m_isc_dsql_sql_info(status, &m_handle, 1, &item, sizeof info, info);
    Check(gds, "Statement::Prepare", status);
    m_singleton = false;
    if (info[0] == isc_info_sql_stmt_type) {
        // The reply is the item byte, a two-byte length and then the value, in the client's own
        // byte order, which isc_vax_integer turns into a native number. A length of 4 in info[1]
        // and info[2] puts the value in info[3] to info[6].
        const int length = gds.m_isc_vax_integer(info + 1, 2);
        m_singleton = gds.m_isc_vax_integer(info + 3, static_cast<short>(length)) == isc_info_sql_stmt_exec_procedure;
    }
}

// Runs the prepared statement with the current parameters and can be called repeatedly, with other
// values set in between.
void IStatement::Execute() {
    if (!m_handle)
        throw LogicException("Statement::Execute", "No statement has been prepared.");
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    if (m_cursor) {
        // DSQL_close ends only the cursor and keeps the statement prepared. Without it, running a
        // query again while its old cursor is open would be refused.
        gds.m_isc_dsql_free_statement(status, &m_handle, DSQL_close);
        m_cursor = false;
    }
    XSQLDA* in = m_in->da->sqld > 0 ? m_in->da : nullptr;
    // The single row is written straight into the output buffers, so Get works right after
    // Execute. No cursor is opened, and Fetch returns false for such a statement.
    if (m_singleton) {
        XSQLDA* out = m_out->da->sqld > 0 ? m_out->da : nullptr;
        gds.m_isc_dsql_execute2(status, m_tr->Handle(), &m_handle, 1, in, out);
        Check(gds, "Statement::Execute", status);
        return;
    }
    gds.m_isc_dsql_execute(status, m_tr->Handle(), &m_handle, 1, in);
    Check(gds, "Statement::Execute", status);
    // Only a statement with result columns opens a cursor. After a plain INSERT this is false, and
    // Fetch ends at once.
    m_cursor = m_out->da->sqld > 0;
}

// Moves the next row into the output buffers, overwriting the one before, so values must be taken
// with Get before the next call.
bool IStatement::Fetch() {
    if (!m_cursor)
        return false;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    const ISC_STATUS rc = gds.m_isc_dsql_fetch(status, &m_handle, 1, m_out->da);
    // 100 is the client's code for no more rows. The cursor is closed here, so further calls
    // return false without reaching the client, and the statement is ready for another Execute.
    if (rc == 100) {
        ISC_STATUS_ARRAY ignored{};
        gds.m_isc_dsql_free_statement(ignored, &m_handle, DSQL_close);
        m_cursor = false;
        return false;
    }
    Check(gds, "Statement::Fetch", status);
    return true;
}

// Gives up the prepared statement too, not only its cursor, so another Prepare has to come before
// the next Execute.
void IStatement::Close() {
    Free();
}

int IStatement::Columns() const {
    return m_out ? m_out->da->sqld : 0;
}

int IStatement::Parameters() const {
    return m_in ? m_in->da->sqld : 0;
}

namespace {
// Turns the caller's 1-based number into the 0-based entry. Before the first Prepare there is no
// area, which is reported in the same way as a wrong number.
const XSQLVAR& Column(const std::unique_ptr<IStatement::Area>& area, int column) {
    if (!area || column < 1 || column > area->da->sqld)
        throw LogicException("Statement::Get", "The column number is out of range.");
    return area->da->sqlvar[column - 1];
}
} // namespace

bool IStatement::IsNull(int column) const {
    const XSQLVAR& v = Column(m_out, column);
    return *v.sqlind < 0;
}

bool IStatement::Get(int column, std::string& value) const {
    const XSQLVAR& v = Column(m_out, column);
    value.clear();
    if (*v.sqlind < 0)
        return false;
    switch (v.sqltype & ~1) {
    // A VARCHAR buffer starts with a two-byte length, and the text follows without a terminator.
    case SQL_VARYING: {
        short len = 0;
        std::memcpy(&len, v.sqldata, sizeof len);
        value.assign(v.sqldata + 2, static_cast<size_t>(len));
        return true;
    }
    case SQL_TEXT:
        // A CHAR column has its full declared length, so the blanks that pad it are part of the
        // result.
        value.assign(v.sqldata, static_cast<size_t>(v.sqllen));
        return true;
    case SQL_INT64: {
        int64_t n = 0;
        std::memcpy(&n, v.sqldata, sizeof n);
        value = std::to_string(n);
        return true;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        // In the C locale's form, with the digits the type holds.
        double d = 0;
        if ((v.sqltype & ~1) == SQL_FLOAT) {
            float f = 0;
            std::memcpy(&f, v.sqldata, sizeof f);
            d = f;
        } else {
            std::memcpy(&d, v.sqldata, sizeof d);
        }
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // 9 and 17 significant digits are enough to get the same float or double back from the
        // text. The price is that a double 0.1 reads as 0.10000000000000001.
        out.precision((v.sqltype & ~1) == SQL_FLOAT ? 9 : 17);
        out << d;
        value = out.str();
        return true;
    }
    default:
        throw LogicException("Statement::Get", "The column's type cannot be read as text.");
    }
}

bool IStatement::Get(int column, int64_t& value) const {
    const XSQLVAR& v = Column(m_out, column);
    value = 0;
    if (*v.sqlind < 0)
        return false;
    if ((v.sqltype & ~1) != SQL_INT64)
        throw LogicException("Statement::Get", "The column is not an integer.");
    std::memcpy(&value, v.sqldata, sizeof value);
    // Removes the decimals by repeated division, which cuts toward zero: a stored 12345 with scale
    // -2 goes to 1234 and then 123, and -199 gives -1.
    for (int s = v.sqlscale; s < 0; ++s)
        value /= 10;
    return true;
}

// Goes through the 64-bit reader and shares its checks. NULL gives 0 and false.
bool IStatement::Get(int column, int& value) const {
    int64_t n = 0;
    const bool present = Get(column, n);
    value = static_cast<int>(n);
    return present;
}

namespace {
XSQLVAR& Parameter(const std::unique_ptr<IStatement::Area>& in, int parameter, const char* origin) {
    if (!in || parameter < 1 || parameter > in->da->sqld)
        throw LogicException(origin, "The parameter number is out of range.");
    return in->da->sqlvar[parameter - 1];
}
} // namespace

// Sends the value as text whatever type was described, and the engine converts it to the
// parameter's own type. The value stays set for later executions until it is replaced.
void IStatement::Set(int parameter, const std::string& value) {
    XSQLVAR& v = Parameter(m_in, parameter, "Statement::Set");
    auto& buffer = m_in->data[static_cast<size_t>(parameter - 1)];
    buffer.assign(value.begin(), value.end());
    // Keeps the buffer from being empty for an empty text, so data() points to real storage. The
    // extra byte is not counted in sqllen.
    buffer.push_back(0);
    v.sqltype = SQL_TEXT | 1;
    v.sqllen = static_cast<ISC_SHORT>(value.size());
    v.sqldata = buffer.data();
    m_in->nulls[static_cast<size_t>(parameter - 1)] = 0;
}

void IStatement::Set(int parameter, int64_t value) {
    XSQLVAR& v = Parameter(m_in, parameter, "Statement::Set");
    auto& buffer = m_in->data[static_cast<size_t>(parameter - 1)];
    buffer.assign(sizeof value, 0);
    std::memcpy(buffer.data(), &value, sizeof value);
    v.sqltype = SQL_INT64 | 1;
    v.sqllen = 8;
    // The described scale is dropped so that the number counts as whole: 5 given to a NUMERIC(9,2)
    // parameter means 5.00, not 0.05.
    v.sqlscale = 0;
    // assign may have moved the buffer, so the pointer has to be taken after it.
    v.sqldata = buffer.data();
    m_in->nulls[static_cast<size_t>(parameter - 1)] = 0;
}

void IStatement::SetNull(int parameter) {
    // Called for its range check alone. The buffer and type stay as they were, because the
    // indicator is what makes the value NULL.
    Parameter(m_in, parameter, "Statement::SetNull");
    m_in->nulls[static_cast<size_t>(parameter - 1)] = -1;
}

// ---------------------------------------------------------------------------------------------
IBlob::~IBlob() {
    // A handle still open here means that Close was not reached. The blob is cancelled, which
    // discards one that was only partly written.
    if (!m_handle)
        return;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_cancel_blob(status, &m_handle);
}

void IBlob::Create() {
    if (!m_tr || !m_tr->Started())
        throw LogicException("Blob::Create", "Transaction is not started.");
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    ISC_QUAD quad{};
    GDS::Guard g(gds.lock);
    gds.m_isc_create_blob2(status, m_db->Handle(), m_tr->Handle(), &m_handle, &quad, 0, nullptr);
    Check(gds, "Blob::Create", status);
    // The engine's blob id is two 32-bit halves. It is copied byte for byte into 64 bits and back
    // again in Open, so the number has meaning only as an id.
    std::memcpy(&m_id, &quad, sizeof m_id);
}

void IBlob::Open(uint64_t id) {
    if (!m_tr || !m_tr->Started())
        throw LogicException("Blob::Open", "Transaction is not started.");
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    ISC_QUAD quad{};
    std::memcpy(&quad, &id, sizeof id);
    GDS::Guard g(gds.lock);
    gds.m_isc_open_blob2(status, m_db->Handle(), m_tr->Handle(), &m_handle, &quad, 0, nullptr);
    Check(gds, "Blob::Open", status);
    m_id = id;
}

// Fills the buffer across segment borders until it is full or the blob ends, so a result below
// size means the end was reached.
int IBlob::Read(void* buffer, int size) {
    if (!m_handle)
        throw LogicException("Blob::Read", "Blob is not open.");
    GDS::Loader& gds = GDS::Call();
    int total = 0;
    GDS::Guard g(gds.lock);
    while (total < size) {
        ISC_STATUS_ARRAY status{};
        unsigned short got = 0;
        // The client takes the length as an unsigned 16-bit value, so a large read is split. For
        // 40000 bytes the first request is 32767.
        const unsigned short ask = static_cast<unsigned short>(std::min(size - total, 32767));
        const ISC_STATUS rc = gds.m_isc_get_segment(status, &m_handle, &got, ask, static_cast<char*>(buffer) + total);
        if (rc == isc_segstr_eof)
            break;
        // isc_segment is not an error: the segment is longer than the room asked for, and the next
        // call delivers its remainder.
        if (rc != 0 && rc != isc_segment)
            Raise(gds, "Blob::Read", status);
        total += got;
    }
    return total;
}

void IBlob::Write(const void* buffer, int size) {
    if (!m_handle)
        throw LogicException("Blob::Write", "Blob is not open.");
    GDS::Loader& gds = GDS::Call();
    GDS::Guard g(gds.lock);
    // Each part becomes one segment: 70000 bytes are written as 32767, 32767 and 4466. A size of 0
    // writes nothing.
    for (int done = 0; done < size;) {
        const unsigned short part = static_cast<unsigned short>(std::min(size - done, 32767));
        ISC_STATUS_ARRAY status{};
        gds.m_isc_put_segment(status, &m_handle, part, static_cast<const char*>(buffer) + done);
        Check(gds, "Blob::Write", status);
        done += part;
    }
}

void IBlob::Close() {
    if (!m_handle)
        return;
    GDS::Loader& gds = GDS::Call();
    ISC_STATUS_ARRAY status{};
    GDS::Guard g(gds.lock);
    gds.m_isc_close_blob(status, &m_handle);
    // Cleared before the check, so that the destructor does not cancel a blob whose close has
    // failed.
    m_handle = 0;
    Check(gds, "Blob::Close", status);
}

Blob BlobFactory(Database db, Transaction tr) {
    GDS::Call();
    return std::make_shared<IBlob>(std::move(db), std::move(tr));
}

bool IStatement::Get(int column, Timestamp& value) const {
    const XSQLVAR& v = Column(m_out, column);
    value = Timestamp{};
    if (*v.sqlind < 0)
        return false;
    if ((v.sqltype & ~1) != SQL_TIMESTAMP)
        throw LogicException("Statement::Get", "The column is not a timestamp.");
    GDS::Loader& gds = GDS::Call();
    ISC_TIMESTAMP stamp{};
    std::memcpy(&stamp, v.sqldata, sizeof stamp);
    struct tm t{};
    {
        GDS::Guard g(gds.lock);
        gds.m_isc_decode_timestamp(&stamp, &t);
    }
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and January as
    // 1. It stops at whole seconds; the fraction comes from the raw time, counted in
    // ten-thousandths: 123456 is 12.3456 seconds and leaves 3456.
    value = Timestamp{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                      static_cast<int>(stamp.timestamp_time % 10000)};
    return true;
}

bool IStatement::Get(int column, Blob& value) const {
    const XSQLVAR& v = Column(m_out, column);
    value.reset();
    if (*v.sqlind < 0)
        return false;
    if ((v.sqltype & ~1) != SQL_BLOB)
        throw LogicException("Statement::Get", "The column is not a blob.");
    // The row holds just the blob's id. The content is opened in the statement's own transaction,
    // which must therefore still be running.
    uint64_t id = 0;
    std::memcpy(&id, v.sqldata, sizeof id);
    value = BlobFactory(m_db, m_tr);
    value->Open(id);
    return true;
}

void IStatement::Set(int parameter, const Timestamp& value) {
    XSQLVAR& v = Parameter(m_in, parameter, "Statement::Set");
    GDS::Loader& gds = GDS::Call();
    struct tm t{};
    t.tm_year = value.year - 1900;
    t.tm_mon = value.month - 1;
    t.tm_mday = value.day;
    t.tm_hour = value.hour;
    t.tm_min = value.minute;
    t.tm_sec = value.second;
    ISC_TIMESTAMP stamp{};
    {
        GDS::Guard g(gds.lock);
        gds.m_isc_encode_timestamp(&t, &stamp);
    }
    // The encoding works in whole seconds, so the fraction is added afterwards, in the same unit
    // the engine uses.
    stamp.timestamp_time += static_cast<ISC_TIME>(value.tenThousandths);
    auto& buffer = m_in->data[static_cast<size_t>(parameter - 1)];
    buffer.assign(sizeof stamp, 0);
    std::memcpy(buffer.data(), &stamp, sizeof stamp);
    v.sqltype = SQL_TIMESTAMP | 1;
    v.sqllen = sizeof stamp;
    v.sqldata = buffer.data();
    m_in->nulls[static_cast<size_t>(parameter - 1)] = 0;
}

void IStatement::Set(int parameter, const Blob& value) {
    XSQLVAR& v = Parameter(m_in, parameter, "Statement::Set");
    if (!value)
        throw LogicException("Statement::Set", "No blob was given.");
    // Only the id is sent with the statement. The content has to be in the database already,
    // written through the blob object.
    const uint64_t id = value->Id();
    auto& buffer = m_in->data[static_cast<size_t>(parameter - 1)];
    buffer.assign(sizeof id, 0);
    std::memcpy(buffer.data(), &id, sizeof id);
    v.sqltype = SQL_BLOB | 1;
    v.sqllen = sizeof id;
    v.sqldata = buffer.data();
    m_in->nulls[static_cast<size_t>(parameter - 1)] = 0;
}

// ---------------------------------------------------------------------------------------------
namespace {

// Administers users through the server's service manager instead of a database attachment. AddUser
// and ModifyUser differ only in the action byte they give to Run.
class ClientService : public IService {
public:
    ClientService(std::string server, std::string user, std::string password)
        : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)) {}
    ~ClientService() override {
        try {
            Disconnect();
        } catch (const Exception&) {
        }
    }
    void Connect() override {
        GDS::Loader& gds = GDS::Call();
        // Tested before anything else, so an older client is refused before the service entry
        // points are called.
        if (gds.version < 60)
            throw LogicException("Service::Connect", "Requires the version 6 of GDS32.DLL");
        if (m_handle)
            return;
        std::vector<char> spb{isc_spb_version, isc_spb_current_version};
        AddDpb(spb, isc_spb_user_name, m_user);
        AddDpb(spb, isc_spb_password, m_password);
        // Server "db1" gives "db1:service_mgr", and an empty server gives plain "service_mgr".
        const std::string name = (m_server.empty() ? std::string() : m_server + ":") + "service_mgr";
        ISC_STATUS_ARRAY status{};
        GDS::Guard g(gds.lock);
        gds.m_isc_service_attach(status, static_cast<unsigned short>(name.size()), name.c_str(), &m_handle,
                                 static_cast<unsigned short>(spb.size()), spb.data());
        if (status[0] == 1 && status[1] != 0) {
            m_handle = 0;
            Raise(gds, "Service::Connect", status);
        }
    }
    void Disconnect() override {
        if (!m_handle)
            return;
        GDS::Loader& gds = GDS::Call();
        ISC_STATUS_ARRAY status{};
        GDS::Guard g(gds.lock);
        gds.m_isc_service_detach(status, &m_handle);
        m_handle = 0;
        Check(gds, "Service::Disconnect", status);
    }
    void AddUser(const std::string& name, const std::string& password) override {
        Run(isc_action_svc_add_user, name, password, "Service::AddUser");
    }
    void ModifyUser(const std::string& name, const std::string& password) override {
        Run(isc_action_svc_modify_user, name, password, "Service::ModifyUser");
    }

private:
    // Service arguments carry a two-byte length, low byte first, unlike the single byte of AddDpb:
    // 300 is written as 0x2C, 0x01. Empty values are written too, with length 0.
    static void AddString(std::vector<char>& spb, char tag, const std::string& value) {
        spb.push_back(tag);
        spb.push_back(static_cast<char>(value.size() & 0xFF));
        spb.push_back(static_cast<char>((value.size() >> 8) & 0xFF));
        spb.insert(spb.end(), value.begin(), value.end());
    }
    // Packs the action with the user name and password and starts it on the attached service. An
    // exception carries the origin passed in, so it names the public method that was called.
    void Run(char action, const std::string& name, const std::string& password, const char* origin) {
        if (!m_handle)
            throw LogicException(origin, "Service is not connected.");
        GDS::Loader& gds = GDS::Call();
        std::vector<char> spb{action};
        AddString(spb, isc_spb_sec_username, name);
        AddString(spb, isc_spb_sec_password, password);
        ISC_STATUS_ARRAY status{};
        GDS::Guard g(gds.lock);
        gds.m_isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(spb.size()), spb.data());
        Check(gds, origin, status);
    }
    std::string m_server, m_user, m_password;
    isc_svc_handle m_handle = 0;
};

Service ClientServiceFactory(const std::string& server, const std::string& user, const std::string& password) {
    GDS::Call();
    return std::make_shared<ClientService>(server, user, password);
}

// The maker in use for the whole program. It starts as the client's own and is never null, so
// ServiceFactory calls it without a test.
ServiceMaker g_serviceMaker = ClientServiceFactory;

} // namespace

Service ServiceFactory(const std::string& server, const std::string& user, const std::string& password) {
    return g_serviceMaker(server, user, password);
}

void ReplaceServiceFactory(ServiceMaker maker) {
    // Affects only services made from now on; those already handed out stay as they are.
    g_serviceMaker = maker ? maker : ClientServiceFactory;
}

// ---------------------------------------------------------------------------------------------
Database DatabaseFactory(const std::string& server, const std::string& path, const std::string& user,
                         const std::string& password, const std::string& role, const std::string& charset,
                         const std::string& createParams) {
    GDS::Call();
    // The object starts detached; the caller follows with Create or Connect.
    return std::make_shared<IDatabase>(server, path, user, password, role, charset, createParams);
}

Transaction TransactionFactory(Database db, TAM am, TIL il, TLR lr) {
    GDS::Call();
    // The transaction is not started yet, and the database has to be connected only when Start is
    // called.
    return std::make_shared<ITransaction>(std::move(db), am, il, lr);
}

Statement StatementFactory(Database db, Transaction tr) {
    GDS::Call();
    return std::make_shared<IStatement>(std::move(db), std::move(tr));
}

} // namespace IBPP
