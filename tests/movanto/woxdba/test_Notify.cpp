// Change notification and grouped views on the embedded engine: the messages a watching reader
// or view posts for changed rows, its triggers and view only while it lives, the receivers'
// registrations, and the grouped view's texts and rows against the engine's own GROUP BY.
#include "Category.h"
#include "DBAccessMap.h"
#include "DBView.h"
#include "Events.h"
#include "Read.h"
#include "WriteStatement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace woxdbcol;

namespace {

// The number lies in the WM_APP range, which Windows leaves to applications. The tests hand it to
// every watch and WaitFor filters on it alone, so other messages stay in the queue.
constexpr UINT kChanged = WM_APP + 5;

// WaitFor takes the change messages straight from the queue and does not dispatch them, so nothing
// has to be handled here.
LRESULT CALLBACK PlainWindow(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow() {
    // The static's initializer runs once, on the first call, so the class is registered a single
    // time; registering the same name again would fail. Later calls only make another window of
    // that class.
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainWindow;
        wc.lpszClassName = "NotifyTestWindow";
        RegisterClassA(&wc);
        return "NotifyTestWindow";
    }();
    return CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// One change message as it was taken from the queue: kind is its wParam (1 insert, 2 update, 4
// delete), value its lParam, by which the receiver identifies itself.
struct Posted {
    HWND window;
    WPARAM kind;
    LPARAM value;
};

// The change messages of this thread until one of the kind arrives for window (or the time is
// up).
std::vector<Posted> WaitFor(HWND window, WPARAM kind, int seconds = 10) {
    // On a timeout the messages gathered so far are still returned, so a non-empty answer alone
    // does not prove that the awaited one came. Callers look at back() or count the kind.
    std::vector<Posted> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        // The null window takes messages for every window of the calling thread, so a test with
        // two windows sees both. Windows queues posted messages per thread, so the wait must run
        // on the thread that made the windows.
        while (PeekMessageA(&msg, nullptr, kChanged, kChanged, PM_REMOVE)) {
            // Stored before the check, so a match is the last element. What was posted after it
            // stays queued and turns up in the next call.
            got.push_back({msg.hwnd, msg.wParam, msg.lParam});
            if (msg.hwnd == window && msg.wParam == kind)
                return got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
}

// Runs one statement in a transaction of its own. The commit matters to the watches: Firebird
// delivers posted events only when the transaction that posted them commits. It needs a Login
// alive, whose connection it borrows.
void Sql(const std::string& sql) {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->ExecuteImmediate(sql);
    // The statement is let go before its transaction ends; Number keeps the same order.
    st.reset();
    tr->Commit();
}

// Answers the first column of the first row, or -1 when the query gives no row. Each call starts a
// new transaction and therefore sees what Sql committed before it.
int Number(const std::string& sql) {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute(sql);
    int n = -1;
    if (st->Fetch())
        st->Get(1, n);
    st.reset();
    tr->Commit();
    return n;
}

// Counts by prefix because a watch makes several triggers whose names begin with the watch's own:
// a reader called DYN_SEL_0007 that watches all three kinds gives 3. For a view the full name
// serves as the prefix and gives 1 while it exists, 0 after.
int ObjectsNamed(const std::string& prefix, bool views) {
    return Number(std::string("SELECT COUNT(*) FROM ") +
                  (views ? "RDB$RELATIONS WHERE RDB$RELATION_NAME" : "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME") +
                  " STARTING WITH '" + prefix + "'");
}

// Records a file and answers its number.
int Record(const char* name, const char* title, const char* album, int64_t size) {
    IWOXDBWrite* write = nullptr;
    EXPECT_EQ(CreateWrite(&write), 0);
    write->SetDrive("/");
    write->SetDirectory("/notify/");
    write->SetFileName(name);
    write->SetVolumeName("Disk");
    write->SetFileSystemName("ext4");
    write->SetLocation(1);
    write->SetVolumeSerial(78);
    write->SetDirectoryType(0);
    // The time is derived from the size, so files recorded with different sizes also differ in
    // write time: size 10 gives 133000000000000010.
    const int64_t written = 133000000000000000LL + size;
    write->SetLastWriteTime(&written);
    write->SetFileSize(size);
    // A null title or album is not set at all, which gives the tests rows without that value.
    if (title)
        write->SetTitle(title);
    if (album)
        write->SetAlbum(album);
    EXPECT_EQ(write->Execute(), 0) << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    EXPECT_EQ(write->Commit(), 0);
    write->Release();
    // The same filename may already have been recorded, so the highest number is taken as that of
    // the newest record. The name goes between the quotes as it stands and must not contain an
    // apostrophe.
    return Number(
        std::string("SELECT MAX(C_FileID) FROM T_Files JOIN T_Filename ON C_FilenameID=C_RefFilenameID "
                    "WHERE C_Filename='") +
        name + "'");
}

// The caller owns the condition. The tests release it right after CreateRead and keep using the
// reader.
IWOXDBCondition* TitleIs(const char* title) {
    IWOXDBCondition* condition = nullptr;
    EXPECT_EQ(CreateStringColumnCondition(&condition, &C_Title, title, 0, 1), 0);
    return condition;
}

size_t Count(const std::vector<Posted>& got, WPARAM kind) {
    size_t n = 0;
    for (const Posted& p : got)
        n += p.kind == kind ? 1 : 0;
    return n;
}

// Logs in for the length of a test and out at its end, also when an ASSERT leaves the test early.
// It is declared first, so it outlives the other locals; readers, views and receivers are released
// by hand before it ends. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// constructor.
struct Login {
    Login() { EXPECT_EQ(CDBAccess::Login(0, nullptr, 0), 0); }
    ~Login() { WOXDBLogout(); }
};

} // namespace

// The kind is read from the mark inside the event's name. The values are single bits, so a watch
// can ask for several at once: 7 is 1+2+4, 5 is insert and delete. No name, or a name without a
// mark, gives 0, and the name with both an insert and a delete mark gives insert.
TEST(ChangeNotification, EventNamesGiveTheirKind) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"DYN_SEL_0007_INS_Event", 1},
        {"DYN_SEL_0007_UPD_Event", 2},
        {"T_CATASSIGN_DEL_EVENT", 4},
        {"DYN_VIEW_0042_UPD_Event", 2},
        {"EVT_WATCH_DIRS_CHANGED", 0},
        {"", 0},
        {nullptr, 0},
        {"A_INS_B_DEL_", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(woxdba::ChangeKindOfEvent(c.name), c.kind) << (c.name ? c.name : "(none)");
}

TEST(ChangeNotification, ReceiverPostsWithItsValueAndStopsWhenGoneOnAnotherThread) {
    Login login;
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    HWND window = MakeWindow();
    auto* receiver = new woxdba::CWindowEvent;
    EXPECT_FALSE(receiver->Registered());
    // The name is registered before any target is set, so the first notification, which only
    // establishes the counts, has no window to post to. The pause that follows gives it time to
    // pass.
    receiver->AddEvent("TEST_NOTIFY_INS_Event", db);
    EXPECT_TRUE(receiver->Registered());
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the watch's baseline
    receiver->SetTarget(window, kChanged, 1234);
    Sql("EXECUTE BLOCK AS BEGIN POST_EVENT 'TEST_NOTIFY_INS_Event'; END");
    std::vector<Posted> got = WaitFor(window, 1);
    // Exactly one message: the event posted above, and none for the baseline.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 1u);
    EXPECT_EQ(got[0].value, 1234);
    // Destroyed on a thread without a connection: the registrations go from the database they
    // were made on, and later events reach nobody.
    std::thread([&] { delete receiver; }).join();
    Sql("EXECUTE BLOCK AS BEGIN POST_EVENT 'TEST_NOTIFY_INS_Event'; END");
    // Nothing should come, so a passing run waits out the whole second.
    EXPECT_TRUE(WaitFor(window, 1, 1).empty());
    DestroyWindow(window);
}

TEST(ChangeNotification, WatchesMadeAndEndedAtOnceLeaveTheClientWhole) {
    // Each added name queues the watch afresh and cancels the one before, while the client may be
    // delivering the new watch's first notification.
    Login login;
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    // Sixty rounds of six names make 360 registrations, each receiver deleted without a pause so
    // that its end can fall into a delivery still under way.
    for (int round = 0; round < 60; ++round) {
        auto* receiver = new woxdba::CWindowEvent;
        for (const char* name : {"TEST_NOTIFY_INS_Event", "TEST_NOTIFY_UPD_Event", "TEST_NOTIFY_DEL_Event",
                                 "TEST_OTHER_INS_Event", "TEST_OTHER_UPD_Event", "TEST_OTHER_DEL_Event"})
            receiver->AddEvent(name, db);
        delete receiver;
    }
    // The client still delivers afterwards.
    HWND window = MakeWindow();
    auto* receiver = new woxdba::CWindowEvent;
    receiver->AddEvent("TEST_NOTIFY_DEL_Event", db);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the watch's baseline
    receiver->SetTarget(window, kChanged, 7);
    Sql("EXECUTE BLOCK AS BEGIN POST_EVENT 'TEST_NOTIFY_DEL_Event'; END");
    const std::vector<Posted> got = WaitFor(window, 4);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 4u);
    delete receiver;
    DestroyWindow(window);
}

TEST(ChangeNotification, ReaderTellsItsWindowOfMatchingRowsWhileItLives) {
    Login login;
    // Recorded before the watch begins, so its own insert and update are not among the messages.
    // It later serves as the pattern for the inserted rows and as the row that does not match.
    const int plain = Record("n-plain.mp3", nullptr, nullptr, 10);
    IWOXDBCondition* keep = TitleIs("Keep");
    IWOXDBRead* reader = nullptr;
    ASSERT_EQ(CreateRead(keep, &reader), 0);
    keep->Release();
    // These are the watched columns: a change of C_Title posts an update, a change of
    // C_UsageCounter does not.
    ASSERT_EQ(reader->AddColumnOfInterest(C_FileID | C_Title, 0), 0);
    auto* read = static_cast<woxdba::CRead*>(reader);
    HWND first = MakeWindow(), second = MakeWindow();
    ASSERT_EQ(reader->WatchEvent(7, first, kChanged), 0);
    // A copy, because the name is needed once more after the reader is released, to show that its
    // triggers are gone.
    const std::string name = read->DynamicName();
    ASSERT_EQ(name.rfind("DYN_SEL_", 0), 0u) << name;
    // The mask 7 asks for insert, update and delete, one trigger each.
    EXPECT_EQ(ObjectsNamed(name, false), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The messages carry the reader's interface pointer as their value, which lets one window tell
    // several readers apart.
    const LPARAM self = reinterpret_cast<LPARAM>(reader);

    // An insert outside the condition posts no insert; the matching one that follows does.
    // (Updates post for any row whose watched column changes: the record's write updates too.)
    for (const char* title : {"Other", "Keep"}) {
        // The new row borrows directory and write time from the plain one and gets its own number
        // from the generator and its own filename, n-Other.mp3 or n-Keep.mp3. Only the title
        // decides whether it meets the condition.
        Sql(std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                        "C_FACFlags, C_Title) "
                        "SELECT GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2('n-") +
            title + ".mp3')), C_RefDirectoryID, C_LastWriteTime, 0, '" + title +
            "' FROM T_Files WHERE C_FileID=" + std::to_string(plain));
    }
    const int kept = Number("SELECT MAX(C_FileID) FROM T_Files WHERE C_Title='Keep'");
    std::vector<Posted> got = WaitFor(first, 1);
    EXPECT_EQ(Count(got, 1), 1u);
    for (const Posted& p : got)
        EXPECT_EQ(p.value, self);

    // Updates to and from NULL change a watched column; a column nobody watches posts nothing.
    Sql("UPDATE T_Files SET C_UsageCounter=5 WHERE C_FileID=" + std::to_string(plain));
    Sql("UPDATE T_Files SET C_Title='Now' WHERE C_FileID=" + std::to_string(plain));
    got = WaitFor(first, 2);
    EXPECT_EQ(Count(got, 2), 1u);

    // Redirected: the same triggers, messages to the second window.
    ASSERT_EQ(reader->WatchEvent(7, second, kChanged), 0);
    EXPECT_EQ(read->DynamicName(), name);
    Sql("UPDATE T_Files SET C_Title=NULL WHERE C_FileID=" + std::to_string(plain));
    // The wait ends only on a message for the second window; one that still went to the first
    // would be collected but would not end it.
    got = WaitFor(second, 2);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().window, second);

    // Only the deletion of the matching row posts 4.
    Sql("DELETE FROM T_Files WHERE C_FileID=" + std::to_string(plain));
    Sql("DELETE FROM T_Files WHERE C_FileID=" + std::to_string(kept));
    got = WaitFor(second, 4);
    // The first wait stops at the first deletion. This one listens a second longer, so a message
    // for the plain row, whose title is NULL by now, would raise the count to 2.
    const std::vector<Posted> later = WaitFor(second, 4, 1);
    got.insert(got.end(), later.begin(), later.end());
    EXPECT_EQ(Count(got, 4), 1u);

    reader->Release();
    EXPECT_EQ(ObjectsNamed(name, false), 0);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(ChangeNotification, WatchNeedsAConditionMakesTheAskedKindsAndRecoversFromAFailure) {
    Login login;
    HWND window = MakeWindow();
    IWOXDBRead* plain = nullptr;
    ASSERT_EQ(CreateRead(nullptr, &plain), 0);
    // Without a condition the watch is refused. The cast is needed because the hexadecimal literal
    // is unsigned while the method answers a signed number.
    EXPECT_EQ(plain->WatchEvent(7, window, kChanged), static_cast<int32_t>(0x80000000u));
    plain->Release();

    IWOXDBCondition* keep = TitleIs("Keep");
    IWOXDBRead* reader = nullptr;
    ASSERT_EQ(CreateRead(keep, &reader), 0);
    keep->Release();
    reader->AddColumnOfInterest(C_FileID, 0);
    // 5 is 1+4: insert and delete are asked for, so there is no update trigger and the engine
    // holds two.
    ASSERT_EQ(reader->WatchEvent(5, window, kChanged), 0);
    auto* read = static_cast<woxdba::CRead*>(reader);
    EXPECT_NE(read->Triggers().Of(woxdba::kChangeInsert), nullptr);
    EXPECT_EQ(read->Triggers().Of(woxdba::kChangeUpdate), nullptr);
    EXPECT_NE(read->Triggers().Of(woxdba::kChangeDelete), nullptr);
    EXPECT_EQ(ObjectsNamed(read->DynamicName(), false), 2);
    reader->Release();

    // A text the trigger's definition cannot take: the watch fails, keeps nothing and fails
    // again the next time instead of claiming to watch.
    const std::string huge(2000, 'x');
    IWOXDBCondition* long_ = TitleIs(huge.c_str());
    ASSERT_EQ(CreateRead(long_, &reader), 0);
    long_->Release();
    reader->AddColumnOfInterest(C_FileID, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reader->WatchEvent(7, window, kChanged), static_cast<int32_t>(0x80000000u));
        // Cast again because reader now points to a new object; the earlier pointer belonged to
        // the one released above.
        read = static_cast<woxdba::CRead*>(reader);
        EXPECT_TRUE(read->DynamicName().empty());
        EXPECT_FALSE(read->Registered());
    }
    reader->Release();
    DestroyWindow(window);
}

TEST(ChangeNotification, ACategoryPageHearsOfAssignments) {
    Login login;
    // The file exists before the watch, so the insert told below can only come from the
    // assignment, which is a row in T_CatAssign and leaves T_Files untouched.
    const int file = Record("n-cat.mp3", "Cat", nullptr, 5);
    Sql("INSERT INTO T_Category (C_Category) VALUES ('Watched page')");
    const int category = Number("SELECT MAX(C_CategoryID) FROM T_Category");
    IWOXDBCondition* page = nullptr;
    ASSERT_EQ(CreateCategoryCondition(&page, category, 0), 0);
    IWOXDBRead* reader = nullptr;
    ASSERT_EQ(CreateRead(page, &reader), 0);
    page->Release();
    reader->AddColumnOfInterest(C_FileID, 0);
    HWND window = MakeWindow();
    ASSERT_EQ(reader->WatchEvent(7, window, kChanged), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Sql("INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (" + std::to_string(category) + ", " +
        std::to_string(file) + ")");
    const std::vector<Posted> got = WaitFor(window, 1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, 1u);
    EXPECT_EQ(got.back().value, reinterpret_cast<LPARAM>(reader));
    reader->Release();
    DestroyWindow(window);
}

TEST(ChangeNotification, CategoryTreeTellsOfCategoriesAndAssignmentsOfTheAskedKinds) {
    Login login;
    const int file = Record("n-tree.mp3", nullptr, nullptr, 6);
    Sql("INSERT INTO T_Category (C_Category) VALUES ('Tree root')");
    const std::string root = std::to_string(Number("SELECT MAX(C_CategoryID) FROM T_Category"));
    HWND all = MakeWindow(), deletions = MakeWindow();
    IWOXDBCategoryList* tree = nullptr;
    IWOXDBCategoryList* gone = nullptr;
    ASSERT_EQ(CreateCategoryList(nullptr, &tree), 0);
    ASSERT_EQ(CreateCategoryList(nullptr, &gone), 0);
    ASSERT_EQ(tree->Execute(1), 0);
    ASSERT_EQ(tree->WatchEvent(7, all, kChanged), 0);
    // This list watches with the mask 4 alone and is never executed, so a watch does not depend on
    // the list having been loaded.
    ASSERT_EQ(gone->WatchEvent(woxdba::kChangeDelete, deletions, kChanged), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const LPARAM self = reinterpret_cast<LPARAM>(tree);

    // Each change of a category and of an assignment, told with its kind and the list.
    const struct {
        std::string sql;
        WPARAM kind;
    } changes[] = {
        {"INSERT INTO T_Category (C_Category, C_ParentID) VALUES ('Tree child', " + root + ")", 1},
        {"UPDATE T_Category SET C_Category='Tree top' WHERE C_CategoryID=" + root, 2},
        {"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (" + root + ", " + std::to_string(file) + ")",
         1},
        {"UPDATE T_CatAssign SET C_RefFileID=C_RefFileID WHERE C_RefCategoryID=" + root, 2},
        {"DELETE FROM T_CatAssign WHERE C_RefCategoryID=" + root, 4},
        {"DELETE FROM T_Category WHERE C_ParentID=" + root, 4},
    };
    std::vector<Posted> seen;
    for (const auto& c : changes) {
        Sql(c.sql);
        // Waiting after each statement ties the message to the change that caused it. The wait
        // also removes messages meant for the other window, so everything is kept in seen for the
        // count below.
        const std::vector<Posted> got = WaitFor(all, c.kind);
        seen.insert(seen.end(), got.begin(), got.end());
        ASSERT_FALSE(got.empty()) << c.sql;
        EXPECT_EQ(got.back().window, all) << c.sql;
        EXPECT_EQ(got.back().value, self) << c.sql;
    }
    // No message is posted with a null window and kind 0, so this wait runs its full second and
    // gathers whatever is still on its way.
    const std::vector<Posted> late = WaitFor(nullptr, 0, 1);
    seen.insert(seen.end(), late.begin(), late.end());
    // The list watching deletions alone heard the two deletions and nothing else.
    std::vector<Posted> heard;
    for (const Posted& p : seen)
        if (p.window == deletions)
            heard.push_back(p);
    ASSERT_EQ(heard.size(), 2u);
    for (const Posted& p : heard) {
        EXPECT_EQ(p.kind, 4u);
        EXPECT_EQ(p.value, reinterpret_cast<LPARAM>(gone));
    }

    // Released, the lists tell nobody.
    tree->Release();
    gone->Release();
    // The root was kept until now so that a deletion could happen after both lists are released.
    Sql("DELETE FROM T_Category WHERE C_CategoryID=" + root);
    EXPECT_TRUE(WaitFor(all, 4, 1).empty());
    DestroyWindow(all);
    DestroyWindow(deletions);

    // The categories of one file are no list to watch.
    IWOXDBCategoryList* ofFile = nullptr;
    ASSERT_EQ(CreateCategoryListForFile(file, &ofFile), 0);
    IWOXDBCategory* category = nullptr;
    // A list made for one file answers both the watch and the access by category number with the
    // same refusal.
    EXPECT_EQ(ofFile->WatchEvent(7, all, kChanged), static_cast<int32_t>(0x80000004u));
    EXPECT_EQ(ofFile->GetCategory(1, &category), static_cast<int32_t>(0x80000004u));
    ofFile->Release();
}

// Checks the texts alone and therefore has no Login. Asking for a column also brings in the
// reference it is grouped by and its companions, as C_Genre brings C_RefGenreID.
TEST(GroupedView, GroupsBringTheirReferencesAndWriteTheirTexts) {
    struct Case {
        CWOXDBCol asked, set;
        const char* groups;
    } cases[] = {
        {C_Genre, C_Genre | C_RefGenreID, "C_RefGenreID"},
        {C_Directory, C_Directory | C_Drive | C_VolumeName | C_RefDirectoryID | C_Location,
         "C_RefDirectoryID"},
        {C_Year | C_Album, C_Year | C_Album | C_RefAlbumID, "C_Album,C_Year"},
        {C_SPInstrGroup, C_SPInstrGroup | C_RefSPInstrGroupID, "C_RefSPInstrGroupID"},
    };
    for (const Case& c : cases) {
        IWOXDBRead* view = nullptr;
        ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
        ASSERT_EQ(view->AddColumnOfInterest(c.asked, 1), 0);
        auto* grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
        EXPECT_EQ(static_cast<const CWOXDBCol&>(*grouped), c.set) << c.groups;
        std::ostringstream groups;
        grouped->GetGroupColumns(groups);
        std::string expected = c.groups;
        // The album is grouped by its reference, so C_Album becomes C_RefAlbumID in the expected
        // text. The year brings no reference and is grouped by itself.
        if (expected == "C_Album,C_Year")
            expected = "C_RefAlbumID,C_Year";
        EXPECT_EQ(groups.str(), expected);
        view->Release();
    }

    IWOXDBRead* view = nullptr;
    ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
    // Only album and count are asked for, yet the view's text also carries the times and the
    // summed size.
    view->AddColumnOfInterest(C_Album | C_Count, 0);
    auto* grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
    std::ostringstream create;
    grouped->GetCreateViewStatement(create, "DYN_VIEW_0042");
    EXPECT_EQ(create.str(),
              "CREATE VIEW DYN_VIEW_0042 (C_Count,C_Creationtime,C_LastWriteTime,C_Filesize,C_RefAlbumID) "
              "AS SELECT COUNT(C_RefDirectoryID),MAX(C_LASTWRITETIME),MAX(C_CREATIONTIME),SUM(C_Filesize),"
              "C_RefAlbumID FROM T_Files  GROUP BY C_RefAlbumID");
    view->Release();

    // Instrument groups come from T_SPInstr, whose join the select over the view leaves out.
    ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
    view->AddColumnOfInterest(C_SPInstrGroup | C_Count, 0);
    grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
    std::ostringstream instruments, joins;
    grouped->GetCreateViewStatement(instruments, "DYN_VIEW_0043");
    // T_SPInstr stands on the left of the join, so an instrument without files still gives a row.
    EXPECT_NE(instruments.str().find(" FROM T_SPInstr LEFT JOIN T_Files ON C_RefSPInstrID=C_SPInstrID "),
              std::string::npos);
    grouped->GetGroupJoins(joins);
    // The blank after the table name is part of the search: without it T_SPInstrGroup, which must
    // be joined, would match as well.
    EXPECT_EQ(joins.str().find("JOIN T_SPInstr "), std::string::npos) << joins.str();
    EXPECT_NE(joins.str().find("JOIN T_SPInstrGroup "), std::string::npos) << joins.str();
    view->Release();
}

TEST(GroupedView, RowsMatchTheEnginesGroupByAndTheViewLivesWithTheObject) {
    Login login;
    // Alpha gets two files so that count and sum differ from a single row's. The apostrophes in a
    // title and in an album name show that such texts are stored and compared as data.
    Record("g1.mp3", "It's", "Alpha", 100);
    Record("g2.mp3", "B", "Alpha", 50);
    Record("g3.mp3", "C", "Beta'); DROP TABLE T_Files; --", 7);
    IWOXDBCondition* condition = nullptr;
    // The condition takes the column by address, so it needs a named object.
    const CWOXDBCol album = C_Album;
    ASSERT_EQ(CreateStringColumnCondition(&condition, &album, "Beta'); DROP TABLE T_Files; --", 1, 1),
              0); // not it
    IWOXDBRead* view = nullptr;
    ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
    ASSERT_EQ(view->AddColumnOfInterest(C_Album | C_Count | C_Filesize, 0), 0);
    auto* grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);

    int32_t groups = 0;
    ASSERT_EQ(view->Count(&groups), 0); // makes the view first
    const std::string name = grouped->ViewName();
    ASSERT_EQ(name.rfind("DYN_VIEW_", 0), 0u);
    EXPECT_EQ(ObjectsNamed(name, true), 1);
    // The inner GROUP BY keeps files without an album as one group, which COUNT(DISTINCT
    // C_RefAlbumID) would leave out.
    EXPECT_EQ(groups,
              Number("SELECT COUNT(*) FROM (SELECT C_RefAlbumID FROM T_Files GROUP BY C_RefAlbumID)"));
    ASSERT_EQ(view->Execute(-1), 0);
    EXPECT_EQ(grouped->ViewName(), name); // reused
    std::ostringstream select;
    grouped->GetSelectStatement(select);
    // The view holds only the album's reference; the name is joined in when the view is read.
    EXPECT_EQ(select.str(), "SELECT C_Filesize,C_Album,C_RefAlbumID,C_Count FROM " + name +
                                " LEFT JOIN T_Album ON T_Album.C_AlbumID=C_RefAlbumID ");

    std::map<std::string, std::pair<int, int64_t>> rows;
    IWOXDBDataSet* row = nullptr;
    while (view->Fetch(&row) == 0) {
        // Declared inside the loop, so a group without an album cannot take over the previous
        // row's name.
        std::string title;
        int32_t count = 0;
        int64_t size = 0;
        row->GetAlbum(title);
        EXPECT_EQ(row->GetCount(&count), 0);
        EXPECT_EQ(row->GetFilesize(&size), 0);
        std::string filename;
        // A column that was not asked for is answered with an error code, not with an empty text.
        EXPECT_EQ(row->GetFilename(filename), static_cast<int32_t>(0x8000000Bu)); // not in the view's list
        rows[title] = {count, size};
        row->Release();
    }
    // Two files, 100+50=150. A missing album would be created here as {0, 0} and fail the
    // comparison.
    EXPECT_EQ(rows["Alpha"], std::make_pair(2, int64_t(150)));
    EXPECT_EQ(rows["Beta'); DROP TABLE T_Files; --"], std::make_pair(1, int64_t(7)));

    // Watched: insert posts 1 with the view's address; a second watch makes nothing new.
    HWND window = MakeWindow();
    ASSERT_EQ(view->WatchEvent(7, window, kChanged), 0);
    ASSERT_EQ(view->WatchEvent(7, window, kChanged), 0);
    // Three triggers after two watches, named after the view, so the view's name finds them too.
    EXPECT_EQ(ObjectsNamed(name, false), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Record("g4.mp3", "D", "Gamma", 1);
    std::vector<Posted> got = WaitFor(window, 1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, 1u);
    EXPECT_EQ(got.back().value, reinterpret_cast<LPARAM>(view));

    view->Release();
    // Releasing the object removes the view from the database together with the triggers built for
    // it.
    EXPECT_EQ(ObjectsNamed(name, true), 0);
    EXPECT_EQ(ObjectsNamed(name, false), 0);
    DestroyWindow(window);

    // With a condition: only the other albums, the quoted name written in as one literal.
    ASSERT_EQ(CreateGroupedView(condition, &view), 0);
    condition->Release();
    view->AddColumnOfInterest(C_Album | C_Count, 0);
    ASSERT_EQ(view->Count(&groups), 0);
    // Three albums are recorded by now and Beta is excluded, 3-1=2; Alpha counts once in spite of
    // its two files.
    EXPECT_EQ(groups, 2); // Alpha, Gamma
    // Had the album's text run as a statement, the table would be gone and this query would fail.
    EXPECT_GT(Number("SELECT COUNT(*) FROM T_Files"), 0);
    view->Release();
}

TEST(GroupedView, TakenNamesMoveOnToTheNextNumber) {
    Login login;
    // Takes the twenty names DYN_VIEW_0300 to DYN_VIEW_0319.
    for (int n = 300; n < 320; ++n)
        Sql("CREATE VIEW DYN_VIEW_0" + std::to_string(n) + " AS SELECT C_FileID FROM T_Files");
    IWOXDBRead* view = nullptr;
    ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
    view->AddColumnOfInterest(C_Genre | C_Count, 0);
    auto* grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
    // The number must be set before Execute, which makes the view. From 300 on twenty names are
    // taken, so the twenty-first try, 0320, succeeds.
    grouped->SetViewNumber(300);
    ASSERT_EQ(view->Execute(-1), 0);
    EXPECT_EQ(grouped->ViewName(), "DYN_VIEW_0320");
    view->Release();

    // Twenty-one taken in a row: the creation gives up with the engine's failure, and the
    // operation's retry loop goes on with the next number.
    Sql("CREATE VIEW DYN_VIEW_0320 AS SELECT C_FileID FROM T_Files");
    ASSERT_EQ(CreateGroupedView(nullptr, &view), 0);
    view->AddColumnOfInterest(C_Genre | C_Count, 0);
    grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
    grouped->SetViewNumber(300);
    EXPECT_EQ(view->Execute(-1), 0);
    // 0300 to 0320 are used up, so the next free number is 0321.
    EXPECT_EQ(grouped->ViewName(), "DYN_VIEW_0321");
    view->Release();
    // Drops the twenty-one views made by hand; 0321 belonged to the object and went with its
    // release.
    for (int n = 300; n < 321; ++n)
        Sql("DROP VIEW DYN_VIEW_0" + std::to_string(n));
}
