// The news feed: the item collection's cursor and orders, the synchroniser over a source that
// hands out records as the client does (validity windows beside Python's zoneinfo, the request
// flags, news not seen before, the marks kept), and the rows' markup read back by xmllint and lxml.
#include "TestSupport.h"

#include "online/newsfeed/NewsCentre.h"
#include "online/newsfeed/NewsCentreRows.h"
#include "online/newsfeed/NewsFeedSetup.h"
#include "online/newsfeed/NewsFeedSynchronizer.h"

#include "WOXBeautyDialogDesignerListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests pass the new item straight to AddItem and do not delete it themselves.
CWOX_NewsFeedItem* Item(int32_t id, const std::string& title = "", time_t from = 0, int32_t type = 0) {
    auto* item = new CWOX_NewsFeedItem();
    item->SetId(id);
    item->SetTitle(title);
    item->SetValidFrom(from);
    item->SetType(type);
    return item;
}

// Joins the titles in index order, so that a whole order can be compared as one string.
std::string Titles(CWOX_NewsFeedItemsCollection& c) {
    std::string out;
    for (int i = 0; i < c.GetItemCount(); ++i)
        out += (i ? "," : "") + c.GetItemAt(i)->GetTitle();
    return out;
}

TEST(NewsFeedItems, CursorLookupMarksAndOrders) {
    CWOX_NewsFeedItemsCollection c;
    INewsFeedItem* got = nullptr;
    EXPECT_FALSE(c.GetFirstItem(&got));
    EXPECT_FALSE(c.AddItem(nullptr));
    EXPECT_EQ(c.GetItemCount(), 0);
    c.AddItem(Item(5, "a"));
    EXPECT_FALSE(c.GetNextItem(&got)); // one item: no next
    c.AddItem(Item(7, "b"));
    c.AddItem(Item(5, "c"));
    // The earlier failed call has not moved the cursor past the first item, so with three items
    // present the next one is "b".
    ASSERT_TRUE(c.GetNextItem(&got)); // no GetFirstItem before: the second
    EXPECT_EQ(got->GetTitle(), "b");
    EXPECT_EQ(c.FindItemById(5)->GetTitle(), "a"); // the earlier of two with one id
    EXPECT_EQ(c.FindItemById(9), nullptr);
    EXPECT_EQ(c.GetItemAt(3), nullptr);
    EXPECT_EQ(c.GetItemAt(-1), nullptr);

    INewsFeedItem* item = c.GetItemAt(0);
    // Read is bit 0 and deleted is bit 1: 3 without read leaves 2. SetFlags replaces the whole
    // value instead of adding to it, so 0x10 clears both marks, and deleting then gives 0x12.
    item->SetFlags(3);
    item->SetRead(false);
    EXPECT_EQ(item->GetFlags(), 2u);
    item->SetFlags(0x10);
    EXPECT_FALSE(item->IsRead());
    EXPECT_EQ(item->GetFlags(), 0x10u);
    item->SetDeleted(true);
    EXPECT_EQ(item->GetFlags(), 0x12u);

    // "b" and "c" are both of type 2, but "b" is read, which leaves "c" to be found. "a" is unread
    // too, yet of type 0, so once "c" is marked the search for type 2 comes back empty.
    c.GetItemAt(1)->SetType(2);
    c.GetItemAt(2)->SetType(2);
    c.GetItemAt(2)->SetDeleted(true); // deleted and unread still counts
    c.GetItemAt(1)->SetRead(true);
    EXPECT_EQ(c.FindFirstUnread(2)->GetTitle(), "c");
    EXPECT_TRUE(c.MarkFirstUnreadRead(2));
    EXPECT_FALSE(c.MarkFirstUnreadRead(2));
    EXPECT_EQ(c.FindFirstUnread(2), nullptr);

    // Mode 2 sorts titles by byte value, capitals before small letters. The other two put the
    // newest first; in mode 3 "abc" and "abcd" share the moment 100, and "abcd", with the higher
    // id and type, has to come first.
    struct Order {
        int32_t mode;
        const char* expected;
    } orders[] = {
        {2, "Abc,B,abc,abcd,\xE9t\xE9"}, {3, "B,abcd,abc,Abc,\xE9t\xE9"}, {1, "B,abcd,abc,Abc,\xE9t\xE9"}};
    for (const Order& o : orders) {
        CWOX_NewsFeedItemsCollection s;
        s.AddItem(Item(1, "abc", 100, 1));
        s.AddItem(Item(2, "Abc", 50, 3));
        s.AddItem(Item(3, "abcd", 100, 3));
        s.AddItem(Item(4, "\xE9t\xE9", 10, 0)); // bytes above 127 sort after ASCII
        s.AddItem(Item(5, "B", 300, 2));
        // Moves "abc" from 100 to 99, so that in mode 1 the dates alone settle the order: 300,
        // 100, 99, 50, 10.
        if (o.mode != 3)
            s.GetItemAt(0)->SetValidFrom(99); // one order without ties
        s.SortItems(o.mode);
        EXPECT_EQ(Titles(s), o.expected) << o.mode;
    }
}

// A source that hands out its records as the client does, on the thread it is asked from.
struct FakeSource : IWoxOXUNewsFeed {
    // Offers no further interface, so the code under test has to work with the pointer it was
    // given.
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is kept but never deletes the object, which lives on the test's stack. A test can
    // therefore read the count afterwards to see whether references were given back.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Remembers the listener without taking a reference and copies the address. This has to come
    // before RequestNews, which calls back through that listener.
    STDMETHODIMP OpenFeed(IWoxOXUCB_NewsFeedListener* l, const char* address, BOOL option) override {
        listener = l;
        openedAddress = address;
        openedOption = option;
        return openResult;
    }
    STDMETHODIMP RequestNews(uint32_t flags) override {
        // Logged before the result is looked at, so a refused request shows up in the list as
        // well.
        requestedFlags.push_back(flags);
        if (requestResult != S_OK)
            return requestResult;
        // The delivery runs inside the request, so Synchronize has already filled the collection
        // when it returns to the test. With announced at -1 the true number of records is
        // reported; 0 or more replaces that number and leaves the records alone.
        if (deliverOnRequest)
            listener->OnNewsFeed(announced >= 0 ? announced : static_cast<int32_t>(records.size()), 1);
        return S_OK;
    }
    STDMETHODIMP GetFeedStamp(char* text, int32_t size) override {
        std::snprintf(text, static_cast<size_t>(size), "%s", "stamp-0123456789abcdef");
        return S_OK;
    }
    STDMETHODIMP NewsSlot6() override { return E_NOTIMPL; }
    STDMETHODIMP GetFirstNews(TOXUNewsItemInfo* info) override {
        // Rewinds, so the same records can be handed out again for a later delivery.
        next = 0;
        return GetNextNews(info);
    }
    STDMETHODIMP GetNextNews(TOXUNewsItemInfo* info) override {
        // The caller must fill in the size before each call, the first one included, because
        // GetFirstNews passes through here.
        EXPECT_EQ(info->size, sizeof(TOXUNewsItemInfo));
        // This failure marks the end of the records. It is what stops a reader that was told of
        // more news than there is.
        if (next >= records.size())
            return E_FAIL;
        *info = records[next++];
        return S_OK;
    }
    STDMETHODIMP GetFeedVersion(char* text, int32_t size) override {
        std::snprintf(text, static_cast<size_t>(size), "%s", "1.0");
        return S_OK;
    }

    ULONG refs = 1;
    IWoxOXUCB_NewsFeedListener* listener = nullptr;
    std::string openedAddress;
    BOOL openedOption = FALSE;
    HRESULT openResult = S_OK, requestResult = S_OK;
    // When false, a request is accepted but brings nothing; the test then calls the listener
    // itself, from the thread it chooses.
    bool deliverOnRequest = true;
    int32_t announced = -1;
    std::vector<uint32_t> requestedFlags;
    std::vector<TOXUNewsItemInfo> records;
    size_t next = 0;
};

// FILETIME counts steps of 100 nanoseconds from 1601, time_t seconds from 1970; the constant is
// the distance between the two in such steps. Moment 1 becomes 116444736010000000, which is then
// split into its low and high 32 bits.
FILETIME ToFileTime(time_t moment) {
    const uint64_t ticks = static_cast<uint64_t>(moment) * 10000000ull + 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Builds a record whose two ends are fixed moments, which is what mode 2 says. The fields not set
// here stay zero, so a test adds a link, label, text or content itself when it needs one.
TOXUNewsItemInfo Absolute(int32_t id, int32_t category, time_t from, time_t until, const char* title = "t") {
    TOXUNewsItemInfo info{};
    info.size = sizeof info;
    info.id = id;
    info.category = category;
    info.linkAction = 1;
    info.validFromMode = 2;
    info.validFrom.absolute = ToFileTime(from);
    info.validUntilMode = 2;
    info.validUntil.absolute = ToFileTime(until);
    std::snprintf(info.title, sizeof info.title, "%s", title);
    return info;
}

// Builds a record whose ends are given as a base and a number of days, which is what mode 1 says.
// The start is counted from base 1, the installation date; the base of the end is the caller's
// choice, so that an unknown one can be tried.
TOXUNewsItemInfo Relative(int32_t id, int32_t fromDays, int32_t untilBase, int32_t untilDays) {
    TOXUNewsItemInfo info{};
    info.size = sizeof info;
    info.id = id;
    info.category = 2;
    info.validFromMode = 1;
    info.validFrom.relative = {1, fromDays};
    info.validUntilMode = 1;
    info.validUntil.relative = {untilBase, untilDays};
    return info;
}

// Keeps one event for each notification and the thread of the latest, so a test can check what was
// reported and on which thread it arrived.
struct Heard : CWOX_NewsFeedCollectionSynchronizerListener {
    void OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer*, int32_t delivered, bool flag,
                            bool hasNew) override {
        events.push_back({delivered, flag, hasNew});
        thread = std::this_thread::get_id();
    }
    struct Event {
        int32_t delivered;
        bool flag, hasNew;
    };
    std::vector<Event> events;
    std::thread::id thread;
};

// The zone of the checks, as the program runs in it.
struct ParisTime {
    ParisTime() {
        // Replaces a zone that is already set, and tzset makes the C library take it up. Nothing
        // puts the old zone back, so it holds for the rest of the process.
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
};

// The moment Python's zoneinfo gives for local midnight of the date plus `days` whole days of
// 86400 seconds.
time_t PythonMidnightPlusDays(int year, int month, int day, int days) {
    // The days are added as seconds after the zone is applied, so a clock change in between shifts
    // the local hour. Midnight of 20 March 2021 is 23:00 UTC on the 19th; 20 days later it is
    // 23:00 UTC on 8 April, which is 01:00 on the 9th in Paris.
    std::string out;
    const std::string command =
        "/usr/bin/python3 -c \"import datetime as d, zoneinfo as z; "
        "m=d.datetime(" +
        std::to_string(year) + "," + std::to_string(month) + "," + std::to_string(day) +
        ",tzinfo=z.ZoneInfo('Europe/Paris')); print(int(m.timestamp())+" + std::to_string(days) + "*86400)\"";
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0);
    return static_cast<time_t>(std::atoll(out.c_str()));
}

// Holds a synchroniser wired to a source, a setup, a collection and a listener. The members are
// built in the order they are declared: the zone is set first, and the source exists before the
// synchroniser gets its address.
struct Fixture {
    explicit Fixture(const std::string& installDate = "5/28/2009")
        : sync(new CWOX_NewsFeedCollectionSynchronizer(&source)) {
        setup.savedStates = &states;
        setup.installationDate = installDate;
        setup.feedAddress = "news/feed.xml";
        setup.flags = 0x3064;
        // The clock comes before Configure, because an installation date that cannot be read is
        // replaced by the current moment. The lambda reads the member at each call, so a test
        // moves time by assigning to now.
        sync->SetClock([this] { return now; });
        EXPECT_TRUE(sync->Configure(&setup, &collection));
        // A mask of 0 is enough to hear of finished synchronisations.
        sync->AddListenerWithMask(&heard, 0);
    }
    ~Fixture() {
        // The listener is taken out before the reference is given up. Both happen while the
        // members still exist, since they are destroyed after this body.
        sync->RemoveListener(&heard);
        sync->Release();
    }
    ParisTime zone;
    FakeSource source;
    NewsItemStates states;
    NewsFeedSetup setup;
    CWOX_NewsFeedItemsCollection collection;
    time_t now = 1300000000;
    CWOX_NewsFeedCollectionSynchronizer* sync;
    Heard heard;
};

TEST(NewsFeedSynchronizer, ValidityWindowsAndRelativeDatesFollowTheLocalCalendar) {
    ParisTime zone;
    // Month first; anything else leaves the moment of configuration.
    struct Date {
        // The day must exist, which rules out 30 February, and all three numbers must be there.
        // Text after the year does no harm: "5/28/2009x" still reads as 28 May.
        const char* text;
        bool read;
    } dates[] = {{"5/28/2009", true},  {"0/28/2009", false}, {"28.5.2009", false}, {"", false},
                 {"2/30/2010", false}, {"13/1/2010", false}, {"5/28", false},      {"5/28/2009x", true}};
    for (const Date& d : dates) {
        // A fresh fixture for each text, as its constructor is what passes the date to Configure.
        Fixture f(d.text);
        EXPECT_EQ(f.sync->GetReferenceDate(), d.read ? PythonMidnightPlusDays(2009, 5, 28, 0) : f.now)
            << d.text;
    }

    // Relative windows across the spring change of 2021 (28 March): installed 20 March.
    Fixture f("3/20/2021");
    const time_t install = PythonMidnightPlusDays(2021, 3, 20, 0);
    EXPECT_EQ(f.sync->GetReferenceDate(), install);
    f.now = PythonMidnightPlusDays(2021, 3, 20, 14); // 86400-second days: 01:00 local on 3 April
    // Now is exactly day 14. Item 1 starts this very second and is shown; 2 starts on day 15 and
    // is not; 3 ended on day 13; 4 ends this very second and is still shown; 5 has an unknown base
    // for its end. That leaves 1 and 4.
    f.source.records = {Relative(1, 14, 1, 20), Relative(2, 15, 1, 20), Relative(3, 0, 2, 13),
                        Relative(4, 0, 2, 14), Relative(5, 14, 3, 1)};
    f.source.records[4].validUntilMode = 1; // base 3: not a base this program knows
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, false));
    ASSERT_EQ(f.collection.GetItemCount(), 2);
    EXPECT_EQ(f.collection.GetItemAt(0)->GetId(), 1);
    EXPECT_EQ(f.collection.GetItemAt(0)->GetValidFrom(), f.now);
    EXPECT_EQ(f.collection.GetItemAt(0)->GetValidUntil(), PythonMidnightPlusDays(2021, 3, 20, 20));
    EXPECT_EQ(f.collection.GetItemAt(1)->GetId(), 4);

    // Absolute windows, both ends inclusive; a mode of 0 is not shown.
    f.now = 1600000000;
    // Item 10 ended a second ago, 11 starts now and 12 ends now. Item 13 lies well inside its
    // window and is kept out by its mode alone, so 11 and 12 remain.
    f.source.records = {Absolute(10, 1, f.now - 100, f.now - 1), Absolute(11, 1, f.now, f.now + 100),
                        Absolute(12, 1, f.now - 100, f.now), Absolute(13, 1, f.now - 5, f.now + 5)};
    f.source.records[3].validFromMode = 0;
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    ASSERT_EQ(f.collection.GetItemCount(), 2);
    EXPECT_EQ(f.collection.GetItemAt(0)->GetId(), 11);
    EXPECT_EQ(f.collection.GetItemAt(1)->GetId(), 12);
}

TEST(NewsFeedSynchronizer, RequestsDeliveriesNewsAndKeptMarks) {
    Fixture f;
    f.now = 1600000000;
    f.setup.flags = 0x1000; // option bit 0 only
    // The changed flags are passed on by configuring again, as after the later change in this
    // test.
    ASSERT_TRUE(f.sync->Configure(&f.setup, &f.collection));
    TOXUNewsItemInfo offer = Absolute(1, 1, f.now - 10, f.now + 10, "Offer");
    std::snprintf(offer.link, sizeof offer.link, "%s", "https://example.org/offer");
    std::snprintf(offer.label, sizeof offer.label, "%s", "Sale");
    // Fills the field to its last byte, so whoever reads it has to stop at the size of the field.
    // The text must come back with exactly that many characters.
    std::memset(offer.text, 'x', sizeof offer.text); // unterminated
    const std::string content = "<textblock>c</textblock>";
    // The record carries a bare pointer, so the string must outlive the deliveries that hand this
    // record out again further down.
    offer.content = content.c_str();
    f.source.records = {offer, Absolute(2, 2, f.now - 10, f.now + 10), Absolute(3, 3, f.now - 10, f.now + 10),
                        Absolute(4, 7, f.now - 10, f.now + 10),
                        Absolute(2, 3, f.now - 10, f.now + 10, "again")};
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, false));
    EXPECT_EQ(f.source.openedAddress, "news/feed.xml");
    EXPECT_EQ(f.source.openedOption, TRUE);
    EXPECT_EQ(f.source.requestedFlags.back(), 3u); // first request, option bit 1 clear
    ASSERT_EQ(f.collection.GetItemCount(), 4);     // the repeated id: the first wins
    INewsFeedItem* first = f.collection.GetItemAt(0);
    EXPECT_EQ(first->GetType(), INewsFeedItem::TYPE_OFFER);
    // The link action 1 that Absolute writes is the one that opens an address.
    EXPECT_EQ(first->GetAction(), INewsFeedItem::ACTION_OPEN_ADDRESS);
    EXPECT_EQ(first->GetLink(), "https://example.org/offer");
    EXPECT_EQ(first->GetLabel(), "Sale");
    EXPECT_EQ(first->GetContent(), content);
    EXPECT_EQ(first->GetText().size(), sizeof offer.text);
    EXPECT_EQ(f.collection.GetItemAt(1)->GetType(), INewsFeedItem::TYPE_TIP);
    EXPECT_EQ(f.collection.GetItemAt(2)->GetType(), INewsFeedItem::TYPE_SUPPORT);
    EXPECT_EQ(f.collection.GetItemAt(3)->GetType(), INewsFeedItem::TYPE_OTHER);
    // These counts are of records received, not of items kept. Category 3 counts both item 3 and
    // the repeated id 2 that was dropped, while category 7 is not counted at all. The listener
    // likewise hears of 5 although 4 items are listed.
    EXPECT_EQ(f.sync->GetReceivedCount(1), 1);
    EXPECT_EQ(f.sync->GetReceivedCount(3), 2);
    EXPECT_EQ(f.sync->GetReceivedCount(7), 0);
    ASSERT_EQ(f.heard.events.size(), 1u);
    EXPECT_TRUE(f.heard.events[0].hasNew);
    EXPECT_EQ(f.heard.events[0].delivered, 5);

    // Marks saved, a second delivery of the same ids: no news, the marks come back.
    first->SetRead(true);
    f.collection.GetItemAt(1)->SetFlags(0x12);
    f.setup.flags = 0x2000;
    ASSERT_TRUE(f.sync->Configure(&f.setup, &f.collection));
    // The marks must be saved before the next delivery, because that one puts new items in place
    // of the old. Item pointers such as first are not used after it; the test fetches the items
    // again by index.
    ASSERT_TRUE(f.sync->SaveItemStates(&f.collection));
    // Drops the item of category 7 and the repeated id. Ids 1 to 3 remain, and they have been
    // delivered before.
    f.source.records.resize(3);
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    EXPECT_EQ(f.source.requestedFlags.back(), 0u);
    EXPECT_FALSE(f.heard.events.back().hasNew);
    EXPECT_FALSE(f.collection.GetItemAt(0)->IsRead()); // a new item...
    ASSERT_TRUE(f.sync->ApplySavedStates(&f.collection));
    EXPECT_TRUE(f.collection.GetItemAt(0)->IsRead()); // ...takes its saved marks
    EXPECT_EQ(f.collection.GetItemAt(1)->GetFlags(), 0x12u);

    // A new id outside its window is no news; one inside is.
    f.source.records.push_back(Absolute(9, 1, f.now + 1, f.now + 10));
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    EXPECT_FALSE(f.heard.events.back().hasNew);
    f.source.records.back() = Absolute(9, 1, f.now, f.now + 10);
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    EXPECT_TRUE(f.heard.events.back().hasNew);

    // An empty delivery keeps the items and says 0; a count above the records reads what is there.
    const int before = f.collection.GetItemCount();
    f.source.announced = 0;
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    EXPECT_EQ(f.collection.GetItemCount(), before);
    EXPECT_EQ(f.heard.events.back().delivered, 0);
    // Announces 1073741824 items over four records. Reading has to end when GetNextNews fails,
    // while the listener is still told the announced number.
    f.source.announced = 1 << 30;
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, true));
    EXPECT_EQ(f.collection.GetItemCount(), before);
    EXPECT_EQ(f.heard.events.back().delivered, 1 << 30);

    // Failing calls: Synchronize says so, nothing else changes.
    f.source.openResult = E_FAIL;
    const size_t events = f.heard.events.size();
    EXPECT_FALSE(f.sync->Synchronize(&f.collection, true));
    f.source.openResult = S_OK;
    f.source.requestResult = E_FAIL;
    EXPECT_FALSE(f.sync->Synchronize(&f.collection, true));
    EXPECT_EQ(f.heard.events.size(), events);
    EXPECT_FALSE(f.sync->Synchronize(nullptr, true));
    EXPECT_FALSE(f.sync->Configure(nullptr, &f.collection));
    NewsFeedSetup noStates;
    EXPECT_FALSE(f.sync->Configure(&noStates, &f.collection));
}

TEST(NewsFeedSynchronizer, DeliveriesOfTheClientThreadReachTheGuiThreadAsOneSwap) {
    Fixture f;
    f.now = 1600000000;
    f.source.records = {Absolute(1, 1, f.now - 1, f.now + 1), Absolute(2, 2, f.now - 1, f.now + 1)};
    // Synchronize now just opens the feed and asks, which gives the source its listener. The
    // delivery itself is made by hand below.
    f.source.deliverOnRequest = false;
    ASSERT_TRUE(f.sync->Synchronize(&f.collection, false));
    std::vector<std::shared_ptr<NewsDelivery>> posted;
    std::mutex lock;
    // The poster is called on the client's thread while the vector belongs to the test's, hence
    // the lock. After the join below nobody else writes to it, so the checks read it without
    // locking.
    f.sync->SetPoster([&](std::shared_ptr<NewsDelivery> d) {
        std::lock_guard<std::mutex> g(lock);
        posted.push_back(std::move(d));
        return true;
    });
    // A real second thread, as the thread the synchroniser is called on decides whether it applies
    // a delivery or posts it.
    std::thread client([&] { f.source.listener->OnNewsFeed(2, 1); });
    client.join();
    EXPECT_EQ(f.collection.GetItemCount(), 0); // nothing changed on the client's thread
    EXPECT_TRUE(f.heard.events.empty());
    ASSERT_EQ(posted.size(), 1u);
    // The records have already been read from the source on the client's thread, so ApplyDelivery
    // does not need to ask the source for them.
    ASSERT_EQ(posted[0]->records.size(), 2u);
    // Applied on the test's thread: the collection changes and the listener is told here, which
    // the thread id below confirms.
    f.sync->ApplyDelivery(*posted[0]);
    EXPECT_EQ(f.collection.GetItemCount(), 2);
    ASSERT_EQ(f.heard.events.size(), 1u);
    EXPECT_EQ(f.heard.thread, std::this_thread::get_id());

    // Once the news feed is gone, a late delivery is dropped.
    f.sync->Detach();
    f.source.listener->OnNewsFeed(2, 1);
    EXPECT_EQ(posted.size(), 1u);
}

TEST(NewsFeedSynchronizer, AnswersOnlyItsThreeInterfacesAndTheClientsQuestions) {
    Fixture f;
    // Starts as something other than null, so that the check below proves a refused query clears
    // it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(f.sync->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(f.sync->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
    for (const IID* iid :
         {&IID_IWoxOXUCB_NewsFeedListener, &IID_IWoxOXUCB_GetProductInfo, &IID_IWoxOXUCB_ApplicationInfo}) {
        ASSERT_EQ(f.sync->QueryInterface(*iid, &object), S_OK);
        EXPECT_NE(object, nullptr);
        // A successful query takes a reference. Without this the fixture's own Release would not
        // be the last.
        f.sync->Release();
    }
    TOXUProductInfo product{};
    EXPECT_EQ(f.sync->GetProductInfo(&product), S_FALSE); // no product number
    // Longer than the field: 127 characters must remain, followed by the terminating zero.
    f.setup.productNumber = std::string(200, 'p');
    ASSERT_TRUE(f.sync->Configure(&f.setup, &f.collection));
    EXPECT_EQ(f.sync->GetProductInfo(&product), S_OK);
    EXPECT_EQ(std::strlen(product.albumPath), 127u);

    struct Filler : CWOX_NewsFeedCollectionSynchronizerListener {
        // Writes bytes 4 to 303 with no zero among them. The synchroniser has to end the first
        // text itself after the listener has run: 259 characters leave its zero at byte 263.
        void OnQueryApplicationInfo(CWOX_NewsFeedCollectionSynchronizer*, void* record) override {
            std::memset(static_cast<char*>(record) + 4, 'a', 300); // runs into the second text
        }
    } filler;
    // A mask of 2 makes this listener one of those asked to fill the record. It is local to the
    // test, so it is removed before the test ends.
    f.sync->AddListenerWithMask(&filler, 2);
    unsigned char record[kOxuApplicationInfoSize];
    // The pattern contains no zero and the filler stops at byte 303, so the zero expected at 784
    // can come only from GetApplicationInfo.
    std::memset(record, 0x55, sizeof record);
    EXPECT_EQ(f.sync->GetApplicationInfo(record), S_OK);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(record + 4)), 259u);
    EXPECT_EQ(record[784], 0);
    f.sync->RemoveListener(&filler);
}

// The markups of the rows as an outside XML reader reads them: well-formed, and the item's texts
// back unchanged.
TEST(NewsCentreRows, MarkupOfEveryRowIsWellFormedAndCarriesTheTextsUnchanged) {
    CWOX_NewsFeedItem plain;
    plain.SetTitle("T");
    plain.SetText("X");
    plain.SetLink("L");
    // Compared character by character: an unread title is bold and a link adds the hyperlink with
    // its label. The read item without a link, further down, must show neither.
    EXPECT_EQ(
        BuildNewsItemMarkup(plain, RGB(255, 0, 0), "Continuer"),
        "<textblock foreground=\"#FF0000\" fontsize=\"16\" fontfamily=\"Orvel Corpid\"><bold>T</bold>"
        "<linebreak /><textblock fontsize=\"15\" fontfamily=\"Orvel Corpid\"> <linebreak />X <hyperlink "
        "NavigateURL=\"L\" Content=\"Continuer\"/></textblock></textblock>");
    plain.SetRead(true);
    plain.SetLink("");
    EXPECT_EQ(
        BuildNewsItemMarkup(plain, RGB(0, 0x80, 0xFF), "Continuer"),
        "<textblock foreground=\"#0080FF\" fontsize=\"16\" fontfamily=\"Orvel Corpid\">T<linebreak />"
        "<textblock fontsize=\"15\" fontfamily=\"Orvel Corpid\"> <linebreak />X</textblock></textblock>");
    // Content takes the place of both text and link, so neither "unused" may appear. It goes in as
    // markup and is not escaped, which keeps its bold tag working.
    CWOX_NewsFeedItem withContent;
    withContent.SetTitle("T");
    withContent.SetText("unused");
    withContent.SetLink("unused");
    withContent.SetContent("<bold>C</bold>");
    EXPECT_EQ(
        BuildNewsItemMarkup(withContent, 0, "x"),
        "<textblock fontsize=\"16\" fontfamily=\"Orvel Corpid\" foreground=\"#000000\"><bold>T</bold>"
        "<linebreak /><textblock fontsize=\"15\" fontfamily=\"Orvel Corpid\"><linebreak /><bold>C</bold>"
        "</textblock></textblock>");
    // A COLORREF has red in its lowest byte: RGB(1, 2, 3) is the number 0x030201, and the
    // conversion turns the order round.
    EXPECT_EQ(ColorRefToRgb(RGB(1, 2, 3)), 0x010203u);

    CWOX_NewsFeedItem hostile;
    // The title already contains an ampersand reference. It must come back as it was written, not
    // shortened to a single ampersand.
    hostile.SetTitle("<b>Tom & \"Jerry\"</b> &amp;");
    hostile.SetText("if a < b && c > d then 'x'");
    hostile.SetLink("https://example.org/?a=1&b=\"2\"&c=<3>");
    CWOX_NewsFeedItem tooLong;
    tooLong.SetTitle("long");
    // 20 characters of address and 2100 more make 2120, above the limit of 2047.
    tooLong.SetLink("https://example.org/" + std::string(2100, 'a'));
    const std::vector<std::string> markups = {
        BuildNewsItemMarkup(hostile, RGB(10, 20, 30), "Cont\"inuer <>"), BuildNewsItemMarkup(plain, 0, "x"),
        BuildNewsItemMarkup(withContent, 0, "x"), BuildNewsItemMarkup(tooLong, 0, "x"),
        BuildNewsPlaceholderMarkup(RGB(1, 2, 3), "Cliquez sur \xC2\xAB Actualiser \xC2\xBB & plus")};
    const auto dir = testsupport::SandboxDir();
    std::string files;
    for (size_t i = 0; i < markups.size(); ++i) {
        const std::string path = (dir / ("row" + std::to_string(i) + ".xml")).string();
        // The builder turns bare ampersands into references before parsing; so does the reader here.
        testsupport::WriteFileText(path, EscapeBareAmpersands(markups[i]));
        files += " " + path;
    }
    // One run checks all the files, so a single malformed row is enough to fail it.
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout" + files), 0);
    std::string out;
    // Prints five lines: title, text, link, link label and colour. The text is found behind the
    // line break of the inner block, and stripping removes the space the builder puts before the
    // hyperlink.
    const std::string script = (dir / "read.py").string();
    testsupport::WriteFileText(script, "import sys\nfrom lxml import etree\n"
                                       "r=etree.parse(sys.argv[1]).getroot()\n"
                                       "print(''.join(r.find('bold').itertext()))\n"
                                       "inner=r.find('textblock')\n"
                                       "print(inner.find('linebreak').tail.strip(' '))\n"
                                       "h=inner.find('hyperlink')\n"
                                       "print(h.get('NavigateURL'))\nprint(h.get('Content'))\n"
                                       "print(r.get('foreground'))\n");
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " + script + " " + (dir / "row0.xml").string(), &out),
              0);
    // The lines must match in the order the script prints them. The colour is RGB(10, 20, 30) in
    // hexadecimal.
    EXPECT_EQ(out, hostile.GetTitle() + "\n" + hostile.GetText() + "\n" + hostile.GetLink() +
                       "\nCont\"inuer <>\n#0A141E\n");
    EXPECT_EQ(markups[3].find("hyperlink"), std::string::npos); // a link past 2047 characters is refused
}

TEST(NewsCentreRows, RowsBuildOnceDrawTheirMarkupAndDropBadContent) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 355, 70);
    // The bitmap selected before is kept so that it can go back at the end, because a bitmap must
    // not be deleted while a device context still holds it.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    CWOX_NewsFeedItem item;
    item.SetTitle("Title");
    item.SetText("Some words");
    item.SetLink("https://example.org/");
    CWOX_NFC_WOXTLCViewItem row;
    row.SetNewsItem(&item);
    NewsRowStyle style;
    style.linkLabel = "Continuer";
    const RECT rect{0, 0, 355, 70};
    EXPECT_FALSE(DrawNewsRow(nullptr, dc, rect, style));
    EXPECT_FALSE(DrawNewsRow(&row, nullptr, rect, style));
    ASSERT_TRUE(DrawNewsRow(&row, dc, rect, style));
    EntityPointer built = row.GetEntity();
    ASSERT_TRUE(built);
    // The row's rectangle starts at 0, 0, so these are the margins to the left of and above the
    // text.
    EXPECT_EQ(row.GetContentRect().left, 12);
    EXPECT_EQ(row.GetContentRect().top, 8);
    ASSERT_TRUE(DrawNewsRow(&row, dc, rect, style));
    EXPECT_EQ(row.GetEntity(), built); // a repaint reuses the laid-out text
    item.SetRead(true);
    // Marking the item as read changes its markup, but the row keeps what it has laid out. Whoever
    // changes an item has to invalidate the row, or the old look is drawn again.
    row.InvalidateEntity();
    ASSERT_TRUE(DrawNewsRow(&row, dc, rect, style));
    EXPECT_FALSE(row.GetEntity() == built);

    CWOX_NewsFeedItem broken;
    broken.SetTitle("t");
    // Content goes into the markup unescaped, so the open tag makes the whole row unreadable and
    // drawing reports false.
    broken.SetContent("<bold>unclosed");
    CWOX_NFC_WOXTLCViewItem badRow;
    badRow.SetNewsItem(&broken);
    EXPECT_FALSE(DrawNewsRow(&badRow, dc, rect, style));
    // A placeholder has no item; its text comes from the style.
    CWOX_NFC_WOXTLCViewItem placeholder(CWOX_NFC_WOXTLCViewItem::KIND_PLACEHOLDER);
    EXPECT_FALSE(placeholder.IsNewsRow());
    style.placeholderText = "Rien";
    EXPECT_TRUE(DrawNewsRow(&placeholder, dc, rect, style));
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

// The news centre pages through the valid messages newest first, names the button after the
// newest unread one, and keeps the read and deleted marks it sets.
TEST(NewsCentre, PagesDeletesAndNamesTheButton) {
    ParisTime zone;
    FakeSource source;
    // The windows are set around this moment: the offer began one day ago, the support note two,
    // the tip three, and "later" begins tomorrow. This gives the listed order, newest first.
    const time_t now = 1300000000;
    // The client's categories: 1 offer, 2 tip, 3 support.
    source.records = {Absolute(1, 2, now - 3 * 86400, now + 86400, "tip"),
                      Absolute(2, 3, now - 2 * 86400, now + 86400, "support"),
                      Absolute(3, 1, now - 86400, now + 86400, "offer"),
                      Absolute(4, 1, now + 86400, now + 2 * 86400, "later")};
    std::snprintf(source.records[0].label, sizeof source.records[0].label, "%s", "Astuce du jour");
    // The support note starts out as read, so the mark must be found on it once the delivery is
    // in.
    NewsItemStates saved{{2, INewsFeedItem::STATE_READ}};
    NewsFeedSetup setup;
    setup.savedStates = &saved;
    setup.installationDate = "5/28/2009";
    setup.newsLabel = "Nouveautés";
    // The setup numbers its labels differently from the client: an offer, the client's category 1,
    // takes category3Label, and a support note, its category 3, takes category2Label.
    setup.category3Label = "Offres";
    setup.category2Label = "Assistance";
    setup.flags = 0x3064;
    NewsItemStates written;
    int changes = 0;
    {
        // The block ends the centre's life before the source's count is read below; by then the
        // centre must have given its references back.
        CNewsCentre centre;
        ASSERT_TRUE(centre.Start(setup, &source));
        // Set before the first update, because the windows are judged by this clock when a
        // delivery comes in.
        centre.Synchronizer()->SetClock([now] { return now; });
        centre.SetStatesSaver([&](const NewsItemStates& s) { written = s; });
        centre.SetChanged([&] { ++changes; });
        EXPECT_EQ(centre.Caption(), "Actualités: 0/0");
        EXPECT_EQ(centre.ButtonLabel(), ""); // no news: no label
        ASSERT_TRUE(centre.Update(false));
        ASSERT_EQ(centre.Listed().size(), 3u); // the later one is not valid yet
        EXPECT_EQ(centre.Listed()[0]->GetTitle(), "offer");
        EXPECT_EQ(centre.Listed()[2]->GetTitle(), "tip");
        EXPECT_TRUE(centre.Listed()[1]->IsRead()); // the saved mark came back
        EXPECT_EQ(centre.ButtonLabel(), "Offres");
        EXPECT_EQ(centre.Caption(), "Actualités: 1/3");
        // The first message is the current one, and paging does not wrap round to the end.
        EXPECT_FALSE(centre.Navigate(-1));
        EXPECT_TRUE(centre.MarkCurrentRead());
        // Returns false because nothing changed: the message is already read.
        EXPECT_FALSE(centre.MarkCurrentRead());
        EXPECT_EQ(centre.ButtonLabel(), "Offres"); // still the shown message's category
        EXPECT_TRUE(centre.Navigate(1));
        ASSERT_TRUE(centre.DeleteCurrent()); // the middle one: the next becomes current
        EXPECT_EQ(centre.CurrentItem()->GetTitle(), "tip");
        EXPECT_EQ(centre.Caption(), "Actualités: 2/2");
        ASSERT_TRUE(centre.DeleteCurrent()); // the last one: the one before
        EXPECT_EQ(centre.CurrentItem()->GetTitle(), "offer");
        EXPECT_GE(changes, 4);
        // The offer was marked read and kept, the support note had its saved read mark before it
        // was deleted, and the tip was deleted unread. Deleting a message therefore does not mark
        // it as read.
        const NewsItemStates expected{{3, INewsFeedItem::STATE_READ},
                                      {2, INewsFeedItem::STATE_READ | INewsFeedItem::STATE_DELETED},
                                      {1, INewsFeedItem::STATE_DELETED}};
        // Sorted by falling id so that the comparison does not depend on the order in which the
        // saver got the marks.
        NewsItemStates sorted = written;
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.id > b.id; });
        EXPECT_EQ(sorted, expected);
        // A new delivery keeps the deleted ones out.
        ASSERT_TRUE(centre.Update(true));
        ASSERT_EQ(centre.Listed().size(), 1u);
        centre.SetEnabled(false);
        EXPECT_FALSE(centre.Update(true));
    }
    EXPECT_EQ(source.refs, 1u);
}

// The news button's label and light: the shown message's own label or its category's with the
// category's two frames while the item label is on; the news label (or nothing without news) on
// the still first frame otherwise. Each delivery reports its flags, the user's request once.
TEST(NewsCentre, TheButtonNamesTheShownMessageAndDeliveriesReportTheirFlags) {
    ParisTime zone;
    const time_t now = 1300000000;
    struct Case {
        const char* name;
        int32_t category; // the client's: 1 offer, 2 tip, 3 support, 9 none of them
        const char* label;
        uint32_t flags;
        bool showItemLabel, suppress;
        const char* wanted;
        uint32_t first, last;
    };
    // The frames go in pairs: offers use 0 and 1, support notes 2 and 3, tips 4 and 5, and a still
    // button has 0 for both. The last row differs from the one before by the flag 0x400, which
    // brings the news label even without news.
    const Case cases[] = {
        {"offer without a label", 1, "", 0x3064, true, false, "Offres", 0, 1},
        {"tip with its own label", 2, "Astuce du jour", 0x3064, true, false, "Astuce du jour", 4, 5},
        {"support note without a label", 3, "", 0x3064, true, false, "Assistance", 2, 3},
        {"a message of no category keeps the news label", 9, "Eigen", 0x3064, true, false, "Nouveautés", 0,
         0},
        {"item label off", 1, "Promo", 0x3064, false, false, "Nouveautés", 0, 0},
        {"item label suppressed", 1, "Promo", 0x3064, true, true, "Nouveautés", 0, 0},
        {"no news: nothing", 0, "", 0x3064, true, false, "", 0, 0},
        {"no news, the news label asked for", 0, "", 0x3464, true, false, "Nouveautés", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        // Category 0 means that the source has no record at all, so there is no label to fill in
        // either.
        if (c.category)
            source.records = {Absolute(1, c.category, now - 60, now + 86400, "m")};
        if (c.category)
            std::snprintf(source.records[0].label, sizeof source.records[0].label, "%s", c.label);
        NewsItemStates saved;
        NewsFeedSetup setup;
        setup.savedStates = &saved;
        setup.newsLabel = "Nouveautés";
        setup.category3Label = "Offres";
        setup.category2Label = "Assistance";
        setup.category1Label = "Astuces";
        setup.flags = c.flags;
        CNewsCentre centre;
        ASSERT_TRUE(centre.Start(setup, &source));
        centre.Synchronizer()->SetClock([now] { return now; });
        ASSERT_TRUE(centre.Update(false));
        // Has to follow Update, since a delivery with news switches the item label on by itself.
        centre.SetShowItemLabel(c.showItemLabel);
        const CNewsCentre::OpenerState state = centre.GetOpenerState(c.suppress);
        EXPECT_EQ(state.label, c.wanted);
        EXPECT_EQ(state.firstFrame, c.first);
        EXPECT_EQ(state.lastFrame, c.last);
    }

    FakeSource source;
    source.records = {Absolute(1, 1, now - 60, now + 86400, "offer")};
    NewsItemStates saved;
    NewsFeedSetup setup;
    setup.savedStates = &saved;
    setup.category3Label = "Offres";
    setup.flags = 0x3064;
    CNewsCentre centre;
    ASSERT_TRUE(centre.Start(setup, &source));
    centre.Synchronizer()->SetClock([now] { return now; });
    std::vector<uint32_t> reported;
    centre.SetDelivered([&](uint32_t flags) { reported.push_back(flags); });
    EXPECT_FALSE(centre.ShowItemLabel()); // until a delivery brings news
    // Holds for the next delivery alone, as the flags reported further down show.
    centre.MarkUserRequest();
    ASSERT_TRUE(centre.Update(true));
    EXPECT_TRUE(centre.ShowItemLabel());
    EXPECT_EQ(centre.ButtonLabel(), "Offres");
    EXPECT_EQ(centre.CurrentType(), INewsFeedItem::TYPE_OFFER);
    source.records.push_back(Absolute(2, 2, now - 30, now + 86400, "tip"));
    ASSERT_TRUE(centre.Update(true)); // news again, not asked for by the user
    ASSERT_TRUE(centre.Update(true)); // nothing new
    // Bit 0 is in all three reports, bit 1 stands for news and bit 2 for the user's request. The
    // first delivery has all of them and gives 7, the second brings news unasked and gives 3, the
    // third has nothing new and gives 1.
    EXPECT_EQ(reported, (std::vector<uint32_t>{7, 3, 1}));
    // The last delivery brought nothing new, and that switched the item label off again although
    // two messages are unread.
    EXPECT_FALSE(centre.ShowItemLabel());
    EXPECT_EQ(centre.UnreadCount(), 2);
    // Read, the item label is left out: the news label stands (empty here, none was given).
    centre.Listed()[0]->SetRead(true);
    // The marks are set on the items themselves, not through the centre, so UnreadCount has to
    // look at the items when it is asked.
    centre.Listed()[1]->SetRead(true);
    centre.SetShowItemLabel(true);
    EXPECT_EQ(centre.UnreadCount(), 0);
    EXPECT_EQ(centre.ButtonLabel(), "");
    // A message whose row cannot be drawn leaves the list until the next delivery.
    INewsFeedItem* first = centre.Listed()[0];
    ASSERT_TRUE(centre.Unlist(first));
    // The second call finds the message no longer listed and says so.
    EXPECT_FALSE(centre.Unlist(first));
    ASSERT_EQ(centre.Listed().size(), 1u);
    EXPECT_EQ(centre.CurrentIndex(), 0);
    // Unlisting sets no mark on the message, so the next delivery lists it again; a deleted one
    // would stay out.
    ASSERT_TRUE(centre.Update(true));
    EXPECT_EQ(centre.Listed().size(), 2u);
}

// The main frame's answers to the news button's notices that return at once: a control's tool tip
// is the part after its string's line break (none without one); the confirmation of a deletion is
// kept as it stands.
TEST(NewsCentre, TheMainFrameAnswersToolTipsAndKeepsTheDeletion) {
    struct Case {
        UINT id;
        const char* tip;
    };
    // An empty tip stands for a control that has none: the handler must then return 0 and leave
    // the text empty.
    for (const Case& c : {Case{7526, "Message précédent"}, Case{7527, "Message suivant"},
                          Case{7211, "Actualiser les actualités"}, Case{7099, ""}, Case{4242, ""}}) {
        SCOPED_TRACE(c.id);
        WOXToolTipRequest request;
        request.uToolId = c.id;
        // Notice 7 carries a pointer to the request in its last argument, and the handler writes
        // the tip into it. The same notice with 0 in that place, checked at the end, must return
        // 0.
        EXPECT_EQ(HandleNewsFeedNotice(7, reinterpret_cast<LPARAM>(&request)) != 0, *c.tip != 0);
        EXPECT_EQ(request.strText, c.tip);
    }
    unsigned char confirmed = 1;
    // Notice 4 passes the address of the confirmation, which the handler could change; the
    // deletion goes ahead because the 1 is left alone.
    HandleNewsFeedNotice(4, reinterpret_cast<LPARAM>(&confirmed));
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(HandleNewsFeedNotice(7, 0), 0);
}

// A link opens its address through the opener it is given; a program command only from the fixed
// table and only after the user agreed.
TEST(NewsCentre, LinksRunOnlyTheProgramsOwnCommandsAfterAsking) {
    struct Case {
        // Action 1 opens the target as an address, action 2 takes it as the name of a command, and
        // 0 does neither. An address under action 2 is simply an unknown name.
        int32_t action;
        std::string target;
        // True in the rows with refused targets, so the refusal cannot come from the user's
        // answer. In those rows the question must not even be put.
        bool agree;
        bool asked, ran, opened;
    } cases[] = {
        {1, "https://example.org/a", true, false, false, true},
        {2, "ID_VIDEO_STYLE_WIZARD", false, true, false, false},
        {2, "ID_VIDEO_STYLE_WIZARD", true, true, true, false},
        {2, "rm -rf /", true, false, false, false},
        // A command of the class library the program has no handler for.
        {2, "ID_HELP_FINDER", true, false, false, false},
        {2, "https://example.org/a", true, false, false, false},
        {0, "https://example.org/a", true, false, false, false},
    };
    for (const Case& c : cases) {
        bool asked = false, opened = false;
        unsigned ran = 0;
        NewsLinkRunner runner;
        // Counts as opened only if the address arrives unchanged, and the same result goes back to
        // RunNewsLink.
        runner.openAddress = [&](const char* address) { return opened = (c.target == address); };
        runner.ask = [&](const std::string&) {
            asked = true;
            return c.agree;
        };
        // Zero means that no command ran, so the check below needs just the number and no separate
        // flag.
        runner.runCommand = [&](unsigned id) { ran = id; };
        RunNewsLink(c.action, c.target, runner);
        EXPECT_EQ(asked, c.asked) << c.target;
        EXPECT_EQ(ran != 0, c.ran) << c.target;
        EXPECT_EQ(opened, c.opened) << c.target;
    }
    // The name is turned into the number that runCommand receives.
    EXPECT_EQ(NewsCommandId("ID_VIDEO_STYLE_WIZARD"), 34178u);
}
