// Logging in on the embedded engine: the database folder and file are made with their owner's
// rights only, the whole table layout is created once, and threads get connections of their own.
#include "DBAccessMap.h"
#include "EngineRoot.h"
#include "SchemaCatalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <latch>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The mask drops the file type bits: a regular file's 0100600 becomes 0600. A path that cannot be
// examined gives -1, which equals no mode.
int Mode(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// A file that cannot be opened gives an empty string, so a missing trace fails the searches for
// expected text rather than stopping the test.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// XDG_DATA_HOME must be set, as a std::string cannot be built from a null pointer.
std::string TraceFile() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/trace.txt";
}

// Counts by fetching, so queries select one value per row; a SELECT COUNT(*) would give 1 whatever
// it counted. The calling thread's connection is used, and the transaction is a new one, so
// uncommitted work of others is not counted.
int CountRows(const std::string& sql) {
    CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
    IBPP::Database db = access->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute(sql);
    int n = 0;
    while (st->Fetch())
        ++n;
    return n;
}

// Covers a whole cycle: creation, log-out, and a second start on the same file after the manager's
// state is dropped. The trace file is the witness for which statements ran.
TEST(MediaDatabaseLogin, FirstLoginCreatesThePrivateDatabaseAndTheTables) {
    ASSERT_EQ(CDBAccess::Login(4, TraceFile().c_str(), 0), 0) << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    const std::string file = CDBAccessMap::Instance().DatabaseFile();
    EXPECT_EQ(file, std::string(std::getenv("XDG_DATA_HOME")) + "/ORVEL/Common/Database/orvel.fdb");
    EXPECT_EQ(Mode(fs::path(file).parent_path().string()), 0700);
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(std::string(std::getenv("FIREBIRD")), woxdba::EngineRootFolder());
    // The filter leaves out the engine's own relations; the expected number is one above the
    // entries counted by kTableCount.
    EXPECT_EQ(CountRows("SELECT 1 FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
              static_cast<int>(woxdba::kTableCount) + 1);
    const std::string first = Slurp(TraceFile());
    EXPECT_NE(first.find("CREATE TABLE T_Album(C_AlbumID INT NOT NULL,C_Album VARCHAR(250) NOT NULL );"),
              std::string::npos);
    EXPECT_NE(first.find("C_Filename VARCHAR(252) NOT NULL COLLATE WOX_WIN1252_NC "), std::string::npos);

    // The user's id: the name goes in once and is found again.
    int32_t id = -1, again = -2;
    // id and again start at different negative values, so a call that reports success without
    // storing an id cannot make the later comparison hold.
    EXPECT_EQ(CDBAccessMap::GetUserID(&id), 0);
    EXPECT_GE(id, 0);
    EXPECT_EQ(WOXDBLogout(), 0);
    // The thread has already logged out, and a second call says so with 6 instead of 0.
    EXPECT_EQ(WOXDBLogout(), 6);

    // A second start finds everything in place and creates nothing.
    CDBAccessMap::Instance().ResetForTesting();
    // The trace grows across log-ins, so its length now marks where the second start begins. If
    // the file were emptied by a log-in, substr could throw for a start position past the end.
    const size_t before = Slurp(TraceFile()).size();
    ASSERT_EQ(CDBAccess::Login(4, nullptr, 0), 0);
    const std::string second = Slurp(TraceFile()).substr(before);
    EXPECT_EQ(second.find("CREATE "), std::string::npos) << second;
    EXPECT_EQ(second.find("ALTER "), std::string::npos) << second;
    EXPECT_EQ(CDBAccessMap::GetUserID(&again), 0);
    EXPECT_EQ(again, id);
    WOXDBLogout();
}

// Damages a complete database in several ways, starts again and reads from the new part of the
// trace what was put back. Each kind of object has its own check: column, table, index,
// constraints, trigger and procedure.
TEST(MediaDatabaseLogin, MissingColumnsAndDynamicObjectsAreMendedOnTheNextStart) {
    ASSERT_EQ(CDBAccess::Login(4, TraceFile().c_str(), 0), 0);
    {
        CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
        IBPP::Database db = access->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->ExecuteImmediate("DROP INDEX I_LocAudioID");
        // Constraints go before what they rest on: the engine refuses to drop a column that a
        // constraint uses, and likewise a table that a foreign key refers to.
        st->ExecuteImmediate("ALTER TABLE T_Files DROP CONSTRAINT UK_LocAudioID");
        st->ExecuteImmediate("ALTER TABLE T_Files DROP C_LocAudioID");
        st->ExecuteImmediate("ALTER TABLE T_Files DROP CONSTRAINT FK_USER_FILE");
        st->ExecuteImmediate("DROP PROCEDURE SP_DELETE_ALL_ENTRIES");
        st->ExecuteImmediate("DROP TABLE T_User");
        // These two stand for leftovers of an earlier run; unlike the dropped objects they must be
        // gone after the next start.
        st->ExecuteImmediate("CREATE VIEW DYN_VIEW_0001 (A) AS SELECT C_FileID FROM T_Files");
        st->ExecuteImmediate("CREATE TRIGGER DYN_SEL_0001 FOR T_Album AFTER INSERT AS BEGIN END");
        st.reset();
        // The engine completes these changes at the commit, so the log-out and the new start must
        // come after it.
        tr->Commit();
    }
    WOXDBLogout();
    CDBAccessMap::Instance().ResetForTesting();
    const size_t before = Slurp(TraceFile()).size();
    // No trace file is named here, yet the text is expected in the earlier one: the file set by
    // the first log-in stays in use.
    ASSERT_EQ(CDBAccess::Login(4, nullptr, 0), 0);
    const std::string trace = Slurp(TraceFile()).substr(before);
    EXPECT_NE(trace.find("ALTER TABLE T_Files ADD C_LocAudioID BIGINT ;"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CREATE TABLE T_User("), std::string::npos);
    EXPECT_NE(trace.find("CREATE INDEX I_LocAudioID ON T_Files(C_LocAudioID)"), std::string::npos);
    EXPECT_NE(trace.find("ALTER TABLE T_Files ADD CONSTRAINT UK_LocAudioID UNIQUE (C_LocAudioID)"), std::string::npos);
    // T_User was dropped whole, so its primary key and insert trigger have to come back along with
    // the table.
    EXPECT_NE(trace.find("ALTER TABLE T_User ADD CONSTRAINT PK_TUser PRIMARY KEY (C_UserID)"), std::string::npos);
    EXPECT_NE(trace.find("CREATE TRIGGER TR_ON_INSERT_USER FOR T_User ACTIVE"), std::string::npos);
    EXPECT_NE(trace.find("CREATE PROCEDURE SP_DELETE_ALL_ENTRIES AS"), std::string::npos);
    // T_Files only lost parts. Seeing neither its primary key nor its creation in the trace shows
    // that the repair adds what is missing and leaves the rest alone.
    EXPECT_EQ(trace.find("PK_TFiles"), std::string::npos);
    EXPECT_EQ(trace.find("CREATE TABLE T_Files("), std::string::npos);
    EXPECT_EQ(CountRows("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'DYN_'"), 0);
    EXPECT_EQ(CountRows("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'DYN_'"), 0);
    WOXDBLogout();
}

// The run-time objects a process left behind go only when no other process of the program uses
// the database: another one holding its share of the start-up lock file keeps them (they may be
// its own); once it has gone, the next start drops them.
TEST(MediaDatabaseLogin, LeftOverRunTimeObjectsGoOnlyWhenNoOtherProcessRuns) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    {
        CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
        IBPP::Database db = access->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->ExecuteImmediate("CREATE VIEW DYN_VIEW_0002 (A) AS SELECT C_FileID FROM T_Files");
        st.reset();
        tr->Commit();
    }
    const std::string lockFile = CDBAccessMap::Instance().DatabaseFolder() + ".startup.lock";
    // A second open of the lock file inside the test plays the other process. That works because
    // F_OFD_SETLK locks belong to the open file description; with ordinary F_SETLK locks a process
    // never conflicts with itself.
    const int other = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Zeroed because l_pid must be 0 for this kind of lock; l_start stays 0 too, so with a length
    // of 1 the lock covers just the first byte.
    struct flock share{};
    share.l_type = F_RDLCK;
    share.l_whence = SEEK_SET;
    share.l_len = 1;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &share), 0);
    const std::string views = "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DYN_VIEW_0002'";
    // The order matters: the view has to survive the round with the lock held, or there would be
    // nothing left to drop in the second.
    for (bool otherRuns : {true, false}) {
        if (!otherRuns)
            close(other);
        // Log-out and reset together make the next Login go through the start-up work again
        // instead of reusing the open state.
        WOXDBLogout();
        CDBAccessMap::Instance().ResetForTesting();
        ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
        EXPECT_EQ(CountRows(views), otherRuns ? 1 : 0) << (otherRuns ? "another process runs" : "alone");
    }
    WOXDBLogout();
}

namespace {

// The number the engine gives the next transaction, read in a transaction of its own.
int64_t NextTransaction() {
    // Reading the number uses one up: if this transaction is 50, the function returns 51. Callers
    // must allow for that when they subtract two results.
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    int64_t current = 0;
    // Get runs only when a row was fetched; otherwise current stays 0 and the expectation fails.
    EXPECT_TRUE(st->Fetch() && st->Get(1, current));
    st.reset();
    tr->Commit();
    return current + 1;
}

} // namespace

// Every transaction costs the engine two synchronous page writes: a start over a current
// database cleans up, verifies the schema and finds its known user in one.
TEST(MediaDatabaseLogin, AStartOverACurrentDatabaseReadsInOneTransaction) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    int32_t id = -1, again = -2;
    // Asked for before counting, so that the user's row already exists; inserting it during the
    // measured start would be extra work.
    ASSERT_EQ(CDBAccessMap::GetUserID(&id), 0);
    const int64_t before = NextTransaction();
    WOXDBLogout();
    CDBAccessMap::Instance().ResetForTesting();
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    EXPECT_EQ(CDBAccessMap::GetUserID(&again), 0);
    EXPECT_EQ(again, id);
    // With before at 51, the start takes 51 and the reader 52, so NextTransaction returns 53 and
    // the difference is 2.
    EXPECT_EQ(NextTransaction() - before, 2) << "the start's transaction and the reading one";
    WOXDBLogout();
}

TEST(MediaDatabaseLogin, TwentyThreadsEachGetTheirOwnConnection) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes a slot of its own without a lock and the vector
    // never moves. The joins come before the slots are read.
    std::vector<CDBAccess*> seen(20, nullptr);
    // Every thread keeps its connection until all have theirs: one freed early could lend its
    // address to a later one.
    std::latch allConnected(20);
    // The number of threads has to match the latch's 20: with fewer, arrive_and_wait would never
    // return.
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            int32_t id = -1;
            if (CDBAccessMap::GetUserID(&id) == 0 && id >= 0)
                ++ok;
            // Stored before the latch and followed by the log-out only after it, so all twenty
            // pointers refer to connections that are alive at the same time.
            seen[static_cast<size_t>(i)] = CDBAccessMap::Instance().FindOrCreateAccess();
            allConnected.arrive_and_wait();
            WOXDBLogout();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 20);
    for (int i = 1; i < 20; ++i)
        EXPECT_NE(seen[static_cast<size_t>(i)], seen[0]);
    // The workers logged out for themselves; this one ends the log-in of the main thread.
    WOXDBLogout();
}

// The file is filled with 8192 bytes that are no database. A repair that replaced it with a new
// one would make the log-in succeed, but the user's data would be lost, so the content is compared
// byte for byte.
TEST(MediaDatabaseLogin, ADamagedFileIsReportedAndKeptAsItWas) {
    const std::string data = std::getenv("XDG_DATA_HOME");
    fs::create_directories(data + "/ORVEL/Common/Database");
    const std::string file = data + "/ORVEL/Common/Database/orvel.fdb";
    { std::ofstream(file) << std::string(8192, 'x'); }
    EXPECT_LT(CDBAccess::Login(0, nullptr, 0), 0);
    EXPECT_EQ(Slurp(file), std::string(8192, 'x'));
    // The reason can still be read from the thread's access object after the failed log-in.
    EXPECT_FALSE(CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText().empty());
    WOXDBLogout();
}

TEST(MediaDatabaseLogin, AFolderThatCannotBeMadeIsAccessDenied) {
    const std::string data = std::getenv("XDG_DATA_HOME");
    fs::create_directories(data + "/ORVEL/Common");
    // Read and search rights only, so the missing Database folder below cannot be created.
    chmod((data + "/ORVEL/Common").c_str(), 0500);
    // For a user such as root, access reports the folder as writable in spite of its mode; the
    // log-in would then succeed and the check would mean nothing.
    if (access((data + "/ORVEL/Common").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), static_cast<int32_t>(0x8000000a));
    // The write right is given back so the folder can be filled or removed again.
    chmod((data + "/ORVEL/Common").c_str(), 0700);
}

TEST(MediaDatabaseLogin, AStoredCollationOfAnotherCodePageIsRefused) {
    const char* value = "WIN1251_FS";
    // The size counts the terminating zero: ten characters and one.
    ASSERT_EQ(CDBAccess::RegSetValueDB("Collation 1", REG_SZ, value, 11, HKEY_LOCAL_MACHINE), 0);
    // Refused again on the next try: the refused value is not kept for later statements.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), static_cast<int32_t>(0x80000022)) << "attempt " << attempt;
    CDBAccess::RegDeleteValueDB("Collation 1", HKEY_LOCAL_MACHINE);
    WOXDBLogout();
}

} // namespace

namespace {

TEST(MediaDatabaseLogin, SettingsThatCannotBeUsedAreReportedOrReplaced) {
    const std::string data = std::getenv("XDG_DATA_HOME");
    // A trace that cannot be opened only silences the trace.
    EXPECT_EQ(CDBAccess::Login(4, (data + "/no/such/folder/trace.txt").c_str(), 0), 0);
    WOXDBLogout();

    // A recorded folder that is gone: a new one is made and recorded.
    CDBAccessMap::Instance().ResetForTesting();
    const std::string gone = data + "/gone";
    // The folder is recorded but never created, which is what makes the log-in choose another.
    CDBAccess::RegSetValueDB("DBLocation", REG_SZ, gone.c_str(), DWORD(gone.size() + 1), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    // One byte more than the size passed on, and all zero, so the text is terminated even if the
    // whole 260 bytes are filled.
    char recorded[261] = {};
    DWORD size = 260;
    EXPECT_EQ(CDBAccess::RegQueryValueDB("DBLocation", recorded, &size, nullptr, HKEY_LOCAL_MACHINE), 0);
    EXPECT_EQ(std::string(recorded), data + "/ORVEL/Common/Database/");
    // The recorded folder must not simply be made again at its old place.
    EXPECT_FALSE(fs::exists(gone));
    WOXDBLogout();

    // A character set the engine does not know: reported, nothing created.
    CDBAccessMap::Instance().ResetForTesting();
    const std::string elsewhere = data + "/elsewhere/";
    // This folder must exist, or the log-in would replace the setting as it did above and the
    // check for orvel.fdb would look in the wrong place.
    fs::create_directories(elsewhere);
    CDBAccess::RegSetValueDB("DBLocation", REG_SZ, elsewhere.c_str(), DWORD(elsewhere.size() + 1), HKEY_LOCAL_MACHINE);
    CDBAccess::RegSetValueDB("Charset", REG_SZ, "NO_SUCH_SET", 12, HKEY_LOCAL_MACHINE);
    EXPECT_LT(CDBAccess::Login(0, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(elsewhere + "orvel.fdb"));
    CDBAccess::RegDeleteValueDB("Charset", HKEY_LOCAL_MACHINE);
    WOXDBLogout();
}

} // namespace

namespace {

TEST(MediaDatabaseLogin, LoggingInLeavesTheProcessLocaleAsItWas) {
    // An environment naming a locale the process has not taken: a log-in must not take it either.
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_STREQ(std::setlocale(LC_ALL, "C"), "C");
    // The locale belongs to the process, so a change made by a log-in on a worker thread would
    // show here too. The thread is joined first, then the main thread logs in as well.
    std::thread([] { EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), 0); WOXDBLogout(); }).join();
    EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    // With a null pointer setlocale only asks for the current name and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C");
    WOXDBLogout();
    unsetenv("LC_ALL");
}

TEST(MediaDatabaseLogin, AThreadThatDidNotLogOutIsNamedWhenTheConnectionsClose) {
    ASSERT_EQ(CDBAccess::Login(2, TraceFile().c_str(), 0), 0);
    DWORD forgetful = 0;
    std::thread([&] {
        int32_t id = 0;
        // Asking for the user id is enough to give the thread a connection; it then ends without a
        // log-out.
        EXPECT_EQ(CDBAccessMap::GetUserID(&id), 0);
        forgetful = GetCurrentThreadId();
    }).join();
    // The main thread logs out properly, so it must not be named by CloseAll below.
    WOXDBLogout();
    CDBAccessMap::Instance().CloseAll();
    const std::string trace = Slurp(TraceFile());
    EXPECT_NE(trace.find("Thread with ID " + std::to_string(forgetful) + " not called WOXDBLogout!"), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("Thread with ID " + std::to_string(GetCurrentThreadId()) + " not"), std::string::npos);
}

} // namespace

namespace {

// Builds by hand the state the repair is for, then passes a made-up engine error to
// HandleException, so the real repair runs on the real database.
TEST(MediaDatabaseLogin, TheUniqueVolumeRepairMergesRecordsOfOneDisk) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
    {
        IBPP::Database db = access->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        // The unique constraint, the trigger and the NOT NULL rule would each stand in the way of
        // two rows without a C_UniqueVolume, so all three are lifted first.
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        // Two records of one fixed disk from before the unique column, a folder on each.
        for (const char* sql : {"ALTER TABLE T_Volume DROP CONSTRAINT UK_TVolume", "ALTER TRIGGER TR_BEFORE_INSERT_VOLUME_VOLUME INACTIVE",
                                "ALTER TABLE T_Volume ALTER C_UniqueVolume DROP NOT NULL"})
            st->ExecuteImmediate(sql);
        st.reset();
        tr->Commit();
        // The inserts need the changed table, so the changes are committed and the same
        // transaction object is started again with a new statement.
        tr->Start();
        st = IBPP::StatementFactory(db, tr);
        // Both volumes have location 1 and serial 77 and differ only in their ids; one folder
        // refers to each, so a merge has to redirect a folder.
        for (const char* sql : {"INSERT INTO T_Volume (C_VolumeID, C_Location, C_VolumeSerial) VALUES (1, 1, 77)",
                                "INSERT INTO T_Volume (C_VolumeID, C_Location, C_VolumeSerial) VALUES (2, 1, 77)",
                                "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (1, '\\a\\', 1)",
                                "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (2, '\\b\\', 2)"})
            st->ExecuteImmediate(sql);
        st.reset();
        tr->Commit();
    }
    CDBRetryState state;
    // The code together with the column name in the message selects the volume repair; 1 means the
    // failed operation may be run again.
    EXPECT_EQ(access->HandleException(IBPP::SQLException("Statement::Execute", "validation error for column C_UNIQUEVOLUME",
                                                         -625, 335544347),
                                      state),
              1)
        << state.text;
    EXPECT_EQ(CountRows("SELECT 1 FROM T_Volume"), 1);
    // The remaining row has received its unique value, which ends in the serial number 77.
    EXPECT_EQ(CountRows("SELECT 1 FROM T_Volume WHERE C_UniqueVolume = 'FIX:77'"), 1);
    // Folder 2 pointed to volume 2 and now points to volume 1, so both folders are kept and
    // neither refers to the removed record.
    EXPECT_EQ(CountRows("SELECT 1 FROM T_Directory WHERE C_RefVolumeID = 1"), 2);
    WOXDBLogout();
}

} // namespace
