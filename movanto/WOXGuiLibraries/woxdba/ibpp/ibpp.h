// The client kit of the media database: database, transaction and statement objects over the
// Firebird client's isc_ calls, reached through the loader (gds.h). Every object is shared and
// counted; the calls into the client hold the loader's lock.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace IBPP {

class Exception : public std::exception {
public:
    ~Exception() override;
    virtual const char* Origin() const noexcept = 0;
    virtual const char* ErrorMessage() const noexcept = 0;
    virtual int SqlCode() const noexcept = 0;
    virtual int EngineCode() const noexcept = 0;
    const char* what() const noexcept override { return ErrorMessage(); }
};

// A failure of the kit itself (client not found, misuse); SQL and engine code 0.
class LogicException : public Exception {
public:
    LogicException(std::string origin, std::string message)
        : m_origin(std::move(origin)), m_message(std::move(message)) {}
    const char* Origin() const noexcept override { return m_origin.c_str(); }
    const char* ErrorMessage() const noexcept override { return m_message.c_str(); }
    int SqlCode() const noexcept override { return 0; }
    int EngineCode() const noexcept override { return 0; }

private:
    std::string m_origin, m_message;
};

// A failure the engine reported: its status vector's first code and the SQL code.
class SQLException : public Exception {
public:
    SQLException(std::string origin, std::string message, int sqlCode, int engineCode)
        : m_origin(std::move(origin)), m_message(std::move(message)), m_sql(sqlCode), m_engine(engineCode) {}
    const char* Origin() const noexcept override { return m_origin.c_str(); }
    const char* ErrorMessage() const noexcept override { return m_message.c_str(); }
    int SqlCode() const noexcept override { return m_sql; }
    int EngineCode() const noexcept override { return m_engine; }

private:
    std::string m_origin, m_message;
    int m_sql, m_engine;
};

// A text in the given quotes, every quote in it doubled: an SQL literal ('\'') or a quoted
// identifier ('"').
std::string Quoted(const std::string& text, char quote = '\'');

enum TAM { amWrite, amRead };
enum TIL { ilConcurrency, ilReadDirty, ilReadCommitted, ilConsistency };
enum TLR { lrWait, lrNoWait };

class IDatabase {
public:
    IDatabase(std::string server, std::string path, std::string user, std::string password, std::string role,
              std::string charset, std::string createParams);
    ~IDatabase();
    IDatabase(const IDatabase&) = delete;
    IDatabase& operator=(const IDatabase&) = delete;

    void Create(int dialect); // makes the file and leaves it detached
    void Connect();
    void Disconnect();
    bool Connected() const { return m_handle != 0; }
    const std::string& Path() const { return m_path; }
    const std::string& Server() const { return m_server; }
    unsigned* Handle() { return &m_handle; }

private:
    std::string ConnectString() const;
    std::string m_server, m_path, m_user, m_password, m_role, m_charset, m_params;
    unsigned m_handle = 0;
};
using Database = std::shared_ptr<IDatabase>;

class ITransaction {
public:
    ITransaction(Database db, TAM am, TIL il, TLR lr) : m_db(std::move(db)), m_am(am), m_il(il), m_lr(lr) {}
    ~ITransaction();
    ITransaction(const ITransaction&) = delete;
    ITransaction& operator=(const ITransaction&) = delete;
    void Start();
    void Commit();
    void Rollback();
    bool Started() const { return m_handle != 0; }
    const Database& DatabasePtr() const { return m_db; }
    unsigned* Handle() { return &m_handle; }

private:
    Database m_db;
    TAM m_am;
    TIL m_il;
    TLR m_lr;
    unsigned m_handle = 0;
};
using Transaction = std::shared_ptr<ITransaction>;

// A date and time as the engine keeps it (to the ten-thousandth of a second).
struct Timestamp {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, tenThousandths = 0;
    bool operator==(const Timestamp&) const = default;
};

// A blob of the database: made and written, or opened by its id and read.
class IBlob {
public:
    IBlob(Database db, Transaction tr) : m_db(std::move(db)), m_tr(std::move(tr)) {}
    ~IBlob();
    IBlob(const IBlob&) = delete;
    IBlob& operator=(const IBlob&) = delete;
    void Create();
    void Open(uint64_t id);
    // Bytes read, 0 at the end.
    int Read(void* buffer, int size);
    void Write(const void* buffer, int size);
    void Close();
    uint64_t Id() const { return m_id; }

private:
    Database m_db;
    Transaction m_tr;
    unsigned m_handle = 0;
    uint64_t m_id = 0;
};
using Blob = std::shared_ptr<IBlob>;

class IStatement {
public:
    IStatement(Database db, Transaction tr);
    ~IStatement();
    IStatement(const IStatement&) = delete;
    IStatement& operator=(const IStatement&) = delete;

    // A statement without parameters or results (DDL among them).
    void ExecuteImmediate(const std::string& sql);
    void Prepare(const std::string& sql);
    void Execute();
    void Execute(const std::string& sql) { Prepare(sql); Execute(); }
    bool Fetch();
    void Close();

    int Columns() const;
    int Parameters() const;
    bool IsNull(int column) const; // columns and parameters count from 1
    // False for NULL; numbers come as their decimal text, texts as stored.
    bool Get(int column, std::string& value) const;
    bool Get(int column, int64_t& value) const;
    bool Get(int column, int& value) const;
    bool Get(int column, Timestamp& value) const;
    bool Get(int column, Blob& value) const; // the blob opened for reading
    void Set(int parameter, const std::string& value);
    void Set(int parameter, const Timestamp& value);
    void Set(int parameter, const Blob& value); // a blob that was written and closed
    void Set(int parameter, int64_t value);
    void SetNull(int parameter);

    struct Area; // one XSQLDA with the buffers of its variables

private:
    void Free();
    Database m_db;
    Transaction m_tr;
    unsigned m_handle = 0;
    std::unique_ptr<Area> m_out, m_in;
    bool m_cursor = false;
    bool m_singleton = false; // results come with Execute
    std::string m_sql;
};
using Statement = std::shared_ptr<IStatement>;

// The server's service manager connection: the user administration of the security database.
class IService {
public:
    virtual ~IService() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void AddUser(const std::string& name, const std::string& password) = 0;
    virtual void ModifyUser(const std::string& name, const std::string& password) = 0;
};
using Service = std::shared_ptr<IService>;

// The service of the server (over the client's isc_service_ entries), unless a replacement was
// put in (tests answer with a service of their own).
Service ServiceFactory(const std::string& server, const std::string& user, const std::string& password);
using ServiceMaker = Service (*)(const std::string& server, const std::string& user, const std::string& password);
// Null puts the client's service back.
void ReplaceServiceFactory(ServiceMaker maker);

Database DatabaseFactory(const std::string& server, const std::string& path, const std::string& user,
                         const std::string& password, const std::string& role = "", const std::string& charset = "",
                         const std::string& createParams = "");
Transaction TransactionFactory(Database db, TAM am = amWrite, TIL il = ilConcurrency, TLR lr = lrWait);
Statement StatementFactory(Database db, Transaction tr);
Blob BlobFactory(Database db, Transaction tr);

} // namespace IBPP
