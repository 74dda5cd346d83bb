// The kit on the embedded engine: parameters, timestamps and blobs go in and come back as stored;
// engine failures come back with their codes.
#include "DBAccessMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Work happens in one transaction that the destructor rolls back, so rows a test inserts through
// st are gone afterwards. The statement is released before its transaction ends, and the log-out
// comes last.
struct Session {
    IBPP::Database db;
    IBPP::Transaction tr;
    IBPP::Statement st;
    Session() {
        // EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
        db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        tr = IBPP::TransactionFactory(db);
        tr->Start();
        st = IBPP::StatementFactory(db, tr);
    }
    ~Session() {
        st.reset();
        tr->Rollback();
        WOXDBLogout();
    }
};

TEST(ClientKit, TimestampsAndTextsRoundTripThroughParameters) {
    Session s;
    // The casts give each bare parameter a type. RDB$DATABASE holds a single row, so the second
    // Fetch below must find nothing.
    s.st->Prepare("SELECT CAST(? AS TIMESTAMP), CAST(? AS VARCHAR(40)), CAST(? AS BIGINT) FROM RDB$DATABASE");
    ASSERT_EQ(s.st->Parameters(), 3);
    // A leap day with every field set, so a dropped or shifted field breaks the comparison.
    const IBPP::Timestamp when{2024, 2, 29, 13, 45, 7, 1234};
    s.st->Set(1, when);
    s.st->Set(2, std::string("it's \"quoted\" ; --"));
    // Below the 32-bit minimum of -2147483648, so a value cut to an int on the way would not come
    // back equal.
    s.st->Set(3, int64_t(-9000000000));
    s.st->Execute();
    ASSERT_TRUE(s.st->Fetch());
    IBPP::Timestamp back;
    std::string text;
    int64_t number = 0;
    EXPECT_TRUE(s.st->Get(1, back));
    EXPECT_EQ(back, when);
    EXPECT_TRUE(s.st->Get(2, text));
    EXPECT_EQ(text, "it's \"quoted\" ; --");
    EXPECT_TRUE(s.st->Get(3, number));
    EXPECT_EQ(number, -9000000000);
    EXPECT_FALSE(s.st->Fetch());
}

TEST(ClientKit, BlobsAreWrittenAndReadBack) {
    Session s;
    // More bytes than a 16-bit length can count (65535), so the content cannot travel as one
    // segment of the engine.
    std::vector<char> icon(70000);
    // As 31 is odd, the pattern passes through all 256 byte values before it repeats, zero bytes
    // included; a text-like copy that stops at a zero would be caught.
    for (size_t i = 0; i < icon.size(); ++i)
        icon[i] = static_cast<char>(i * 31);
    IBPP::Blob blob = IBPP::BlobFactory(s.db, s.tr);
    blob->Create();
    blob->Write(icon.data(), static_cast<int>(icon.size()));
    blob->Close();
    s.st->Prepare("INSERT INTO T_Category (C_Category, C_CategoryIcon) VALUES (?, ?)");
    s.st->Set(1, std::string("pictures"));
    s.st->Set(2, blob);
    s.st->Execute();
    // The row is not committed; it is visible because the query runs in the transaction that
    // inserted it.
    s.st->Execute("SELECT C_CategoryID, C_CategoryIcon FROM T_Category WHERE C_Category = 'pictures'");
    ASSERT_TRUE(s.st->Fetch());
    int id = 0;
    EXPECT_TRUE(s.st->Get(1, id));
    EXPECT_EQ(id, 2); // the generator starts at 1 and the trigger skips nothing else
    IBPP::Blob read;
    ASSERT_TRUE(s.st->Get(2, read));
    // Ten bytes more than were stored, so the count Read returns is the blob's length and not
    // merely the size of the buffer.
    std::vector<char> back(icon.size() + 10);
    EXPECT_EQ(read->Read(back.data(), static_cast<int>(back.size())), static_cast<int>(icon.size()));
    back.resize(icon.size());
    EXPECT_EQ(back, icon);
}

TEST(ClientKit, EngineFailuresCarryTheirCodes) {
    Session s;
    try {
        s.st->Execute("SELECT * FROM T_NoSuchTable");
        FAIL() << "no failure";
    } catch (const IBPP::SQLException& e) {
        EXPECT_EQ(e.EngineCode(), 335544569);
        EXPECT_EQ(e.SqlCode(), -204);
        // The engine folds unquoted names to upper case, so the message does not spell the table
        // as the query does.
        EXPECT_NE(std::string(e.ErrorMessage()).find("T_NOSUCHTABLE"), std::string::npos);
    }
    // A name the database's character set cannot hold is refused, never stored altered.
    try {
        // The same statement object is prepared anew after its failure, so this also shows that a
        // failed Execute leaves it usable.
        s.st->Prepare("INSERT INTO T_User (C_User) VALUES (?)");
        s.st->Set(1, std::string("\xe6\x97\xa5\xe6\x9c\xac"));
        s.st->Execute();
        FAIL() << "stored";
    } catch (const IBPP::SQLException& e) {
        // Arithmetic exception (335544321), for the transliteration (335544565).
        EXPECT_EQ(e.EngineCode(), 335544321);
        EXPECT_NE(std::string(e.ErrorMessage()).find("transliterate"), std::string::npos) << e.ErrorMessage();
    }
}

} // namespace

#include "ibpp/events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The handler runs on another thread than the test, so name, count and thread are read and written
// under lock.
struct Counter : IBPP::EventInterface {
    std::mutex lock;
    std::condition_variable wake;
    std::string name;
    int count = 0;
    std::thread::id thread;
    void ibppEventHandler(const std::string& n, int c) override {
        std::lock_guard<std::mutex> g(lock);
        name = n;
        // One notification can stand for several events: two commits may arrive as 1 + 1 or as a
        // single call with 2.
        count += c;
        thread = std::this_thread::get_id();
        wake.notify_all();
    }
};

TEST(ClientKit, CommittedEventsReachTheHandlerOnTheKitsThread) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0);
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    Counter counter;
    IBPP::Events events = IBPP::EventsFactory(db);
    // The second event is added while the kit's thread watches the first.
    events->Add("T_Category_DEL_EVENT", &counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    events->Add("T_Category_INS_EVENT", &counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the first notification sets the baseline
    // A transaction for each insert, because the engine delivers events only on commit. These rows
    // therefore stay in the database, unlike those of a Session.
    for (const char* name : {"one", "two"}) {
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Prepare("INSERT INTO T_Category (C_Category) VALUES (?)");
        st->Set(1, std::string(name));
        st->Execute();
        st.reset();
        tr->Commit();
    }
    std::unique_lock<std::mutex> g(counter.lock);
    // The predicate is checked before waiting, so events handled before this point are not missed.
    // The ten seconds are only the limit for a failing run.
    EXPECT_TRUE(counter.wake.wait_for(g, std::chrono::seconds(10), [&] { return counter.count >= 2; }));
    EXPECT_EQ(counter.name, "T_Category_INS_EVENT");
    EXPECT_NE(counter.thread, std::this_thread::get_id());
    // A handler call still under way needs this lock to finish, so it is given up before the
    // events object is released. That in turn happens before the log-out.
    g.unlock();
    events.reset();
    WOXDBLogout();
}

} // namespace
