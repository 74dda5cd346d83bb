/*
 * Checks an intrusive doubly linked list whose nodes lie inside the caller's records and whose
 * header doubles as the sentinel at both ends. Single-threaded tests build small lists from the
 * fixture's records and compare the values walked forward and backward, along with the separate
 * counter that the caller passes in. The lock tests then change lists from several threads and
 * check that list and counter still agree, that mode -1 updates a shared counter atomically, and
 * that the guard is recursive and blocks other threads.
 */
#include "RuViCore/CoreLists.h"

#include "core/AppServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct TRecord {
    TListNode node; // link words first, as every listed record
    int value;
};

TListNode* N(TRecord& r) {
    return &r.node;
}
// Valid because node is the first member, so record and node share one address; a field put before
// it would break the cast. n must not be null.
int ValueOf(TListNode* n) {
    return reinterpret_cast<TRecord*>(n)->value;
}

class CoreListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A junk start value, so the tests notice if ListInit does not zero the counter.
        count = 12345;
        ListInit(&list, &count);
        for (int i = 0; i < 8; ++i)
            records[i].value = i;
    }
    // Values front to back, and back to front, checking the links both ways.
    std::vector<int> Forward() const {
        std::vector<int> out;
        for (TListNode* n = ListFirst(&list); n; n = ListNext(n))
            out.push_back(ValueOf(n));
        return out;
    }
    std::vector<int> Backward() const {
        std::vector<int> out;
        TListNode* last = list.tailPred;
        // In an empty list tailPred points at the header, whose second word, tail, reads as a null
        // pred. A real last node has a non-null pred, at least the header, so this test keeps the
        // header out of the walk.
        for (TListNode* n = last->pred ? last : nullptr; n; n = ListPrev(n))
            out.insert(out.begin(), ValueOf(n));
        return out;
    }
    void ExpectOrder(const std::vector<int>& expected) const {
        EXPECT_EQ(Forward(), expected);
        EXPECT_EQ(Backward(), expected);
        EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
    }

    TListHeader list{};
    int32_t count = 0;
    TRecord records[8]{};
};

TEST_F(CoreListsTest, FreshListIsEmptyWithSentinels) {
    EXPECT_EQ(count, 0);
    // Read as a node, &list.tail has a null succ and the header has a null pred, because both fall
    // on the tail word. That word must stay null, since it ends the walks in both directions.
    EXPECT_EQ(list.head, reinterpret_cast<TListNode*>(&list.tail));
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.tailPred, reinterpret_cast<TListNode*>(&list));
    EXPECT_EQ(ListFirst(&list), nullptr);
    EXPECT_EQ(ListRemHead(&list, &count, 0), nullptr);
    EXPECT_EQ(ListRemTail(&list, &count, 0), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ListGetNth(&list, count, 0), nullptr);
}

TEST_F(CoreListsTest, AddHeadAndTailKeepOrderAndWalkStopsAtSentinels) {
    ListAddTail(&list, N(records[1]), &count, 0);
    ListAddTail(&list, N(records[2]), &count, -1);
    ListAddHead(&list, N(records[0]), &count, -2);
    ExpectOrder({0, 1, 2});
    // The last real node points at the tail word, the first at the header.
    EXPECT_EQ(records[2].node.succ, reinterpret_cast<TListNode*>(&list.tail));
    EXPECT_EQ(records[0].node.pred, reinterpret_cast<TListNode*>(&list));
    // The succ link itself is not null here; ListNext recognises the sentinel and hides it from
    // the caller.
    EXPECT_EQ(ListNext(N(records[2])), nullptr);
    EXPECT_EQ(ListPrev(N(records[0])), nullptr);
    EXPECT_EQ(ListNext(nullptr), nullptr);
    EXPECT_EQ(ListPrev(nullptr), nullptr);
    EXPECT_EQ(ListFirst(nullptr), nullptr);
}

TEST_F(CoreListsTest, RemoveFunctionsUnlinkAndCount) {
    for (int i = 0; i < 5; ++i)
        ListAddTail(&list, N(records[i]), &count, 0);
    // No list is passed: the neighbours are reached through the node's own links, and at the ends
    // a sentinel takes their place.
    ListRemove(N(records[2]), &count, 0);
    ExpectOrder({0, 1, 3, 4});
    EXPECT_EQ(ValueOf(ListRemHead(&list, &count, 0)), 0);
    EXPECT_EQ(ValueOf(ListRemTail(&list, &count, 0)), 4);
    ExpectOrder({1, 3});
    ListRemove(N(records[1]), &count, 0);
    ListRemove(N(records[3]), &count, 0);
    ExpectOrder({});
    EXPECT_EQ(list.head, reinterpret_cast<TListNode*>(&list.tail));
    EXPECT_EQ(list.tailPred, reinterpret_cast<TListNode*>(&list));
}

TEST_F(CoreListsTest, RemovedNodeLinksIntoAnotherListWithoutClearing) {
    TListHeader other;
    int32_t otherCount = 0;
    ListInit(&other, &otherCount);
    ListAddTail(&list, N(records[0]), &count, 0);
    ListAddTail(&list, N(records[1]), &count, 0);
    ListRemove(N(records[0]), &count, 0);
    // A non-null link therefore does not tell whether a node is in a list; adding it to the next
    // list overwrites both links.
    EXPECT_NE(records[0].node.succ, nullptr); // stale links stay
    ListAddTail(&other, N(records[0]), &otherCount, 0);
    ExpectOrder({1});
    EXPECT_EQ(otherCount, 1);
    EXPECT_EQ(ValueOf(ListFirst(&other)), 0);
    EXPECT_EQ(ListNext(ListFirst(&other)), nullptr);
}

TEST_F(CoreListsTest, InsertBehindNullTailSentinelAndMiddle) {
    ListAddTail(&list, N(records[1]), &count, 0);
    ListInsert(&list, N(records[0]), nullptr, &count); // null: at the head
    ListInsert(&list, N(records[3]), reinterpret_cast<TListNode*>(&list.tail),
               &count); // tail sentinel: the end
    ListInsert(&list, N(records[2]), N(records[1]), &count);
    ExpectOrder({0, 1, 2, 3});
}

TEST_F(CoreListsTest, InsertBeforeFirstMiddleAndNull) {
    ListAddTail(&list, N(records[2]), &count, 0);
    ListInsertBefore(&list, N(records[0]), N(records[2]), &count); // before the first: the head
    ListInsertBefore(&list, N(records[1]), N(records[2]), &count);
    ListInsertBefore(&list, N(records[3]), nullptr, &count); // null: the end
    ExpectOrder({0, 1, 2, 3});
}

TEST_F(CoreListsTest, InsertAtTakesThePositionWithAndWithoutCounter) {
    struct Case {
        int32_t position;
        std::vector<int> expected; // list 0,1,2 plus the value 7
    };
    // Positions up to 0 mean the head and those from 3 on the end; position 1 puts 7 before the
    // old second value, giving 0,7,1,2.
    const Case cases[] = {{-3, {7, 0, 1, 2}}, {0, {7, 0, 1, 2}}, {1, {0, 7, 1, 2}},
                          {2, {0, 1, 7, 2}},  {3, {0, 1, 2, 7}}, {9, {0, 1, 2, 7}}};
    for (bool withCounter : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "position " << c.position << (withCounter ? " counted" : ""));
            ListInit(&list, &count);
            for (int i = 0; i < 3; ++i)
                ListAddTail(&list, N(records[i]), &count, 0);
            records[7].value = 7;
            // Without a counter the end must be found from the links, and position 9 must still
            // land there.
            ASSERT_TRUE(ListInsertAt(&list, withCounter ? &count : nullptr, N(records[7]), c.position));
            if (!withCounter)
                ++count; // kept by hand for ExpectOrder
            ExpectOrder(c.expected);
            if (c.position > 0 && c.position < 3) {
                EXPECT_EQ(ListGetNth(&list, count, c.position), N(records[7]));
            }
        }
    }
    EXPECT_FALSE(ListInsertAt(nullptr, &count, N(records[0]), 0));
    EXPECT_FALSE(ListInsertAt(&list, &count, nullptr, 0));
}

TEST_F(CoreListsTest, GetNthRejectsPositionsOutsideTheList) {
    for (int i = 0; i < 3; ++i)
        ListAddTail(&list, N(records[i]), &count, 0);
    EXPECT_EQ(ListGetNth(&list, count, 0), N(records[0]));
    EXPECT_EQ(ListGetNth(&list, count, 2), N(records[2]));
    EXPECT_EQ(ListGetNth(&list, count, 3), nullptr);
    EXPECT_EQ(ListGetNth(&list, count, -1), nullptr);
    EXPECT_EQ(ListGetNth(nullptr, count, 0), nullptr);
    // A count that claims more than the list holds never yields a sentinel.
    EXPECT_EQ(ListGetNth(&list, 10, 3), nullptr);
    // Only three nodes exist, so the walk has to stop at the sentinel instead of trusting the
    // count of 10.
    EXPECT_EQ(ListGetNth(&list, 10, 7), nullptr);
}

TEST_F(CoreListsTest, NullAndUninitialisedArgumentsDoNotCrash) {
    ListAddHead(nullptr, N(records[0]), &count, 0);
    ListAddTail(&list, nullptr, &count, 0);
    ListRemove(nullptr, &count, 0);
    EXPECT_EQ(ListRemHead(nullptr, &count, 0), nullptr);
    EXPECT_EQ(ListRemTail(nullptr, &count, 0), nullptr);
    EXPECT_EQ(count, 0);
    TListHeader never{}; // all words null
    // In a zeroed header tailPred is null, so there is no last node to link to; the add is refused
    // and the record's links stay null.
    ListAddTail(&never, N(records[0]), nullptr, 0);
    EXPECT_EQ(records[0].node.succ, nullptr);
    ListInitLocked(&list, nullptr, 0);
    EXPECT_EQ(ListFirst(&list), nullptr);
}

TEST(CoreListsLockTest, LockedChangesFromManyThreadsKeepListAndCounterExact) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    TListHeader list;
    int32_t count = 0;
    ListInit(&list, &count);
    std::vector<TRecord> records(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread has its own range of records (thread 3 with i 5 uses 6005), so just
                // the list and the counter are shared.
                TRecord& r = records[static_cast<size_t>(t * kPerThread + i)];
                if (i % 2)
                    ListAddHead(&list, &r.node, &count, 0);
                else
                    ListAddTail(&list, &r.node, &count, 0);
                // Other threads may have added nodes on both sides by now, so the node can lie
                // anywhere in the list.
                if (i % 3 == 0)
                    ListRemove(&r.node, &count, 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    int walked = 0;
    for (TListNode* n = ListFirst(&list); n; n = ListNext(n))
        ++walked;
    EXPECT_EQ(walked, count);
    // With i at 0, 3, 6 and so on up to 1998, each thread makes (2000 + 2) / 3 = 667 removals;
    // 1333 nodes remain, times 8 gives 10664.
    EXPECT_EQ(count, kThreads * (kPerThread - (kPerThread + 2) / 3));
}

TEST(CoreListsLockTest, ModeMinusOneCountsAtomicallyWithoutTheLock) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5000;
    int32_t shared = 0; // one counter, each thread with a list of its own
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            TListHeader own;
            // The shared counter is not passed here: a thread that starts late would reset what
            // the others have counted.
            ListInit(&own, nullptr);
            std::vector<TRecord> records(kPerThread);
            for (TRecord& r : records)
                ListAddTail(&own, &r.node, &shared, -1);
            for (int i = 0; i < kPerThread / 2; ++i)
                ListRemHead(&own, &shared, -1);
        });
    }
    for (auto& th : threads)
        th.join();
    // Each thread adds 5000 and removes 2500, so 8 * 2500 = 20000 remain counted.
    EXPECT_EQ(shared, kThreads * (kPerThread - kPerThread / 2));
}

TEST(CoreListsLockTest, GuardIsRecursiveAndHoldsOtherThreadsOff) {
    TListHeader list;
    int32_t count = 0;
    ListInit(&list, &count);
    TRecord a{}, b{};
    std::atomic<bool> otherDone{false};
    std::thread other;
    {
        CListAccess guard;
        ListAddTail(&list, &a.node, &count, 0); // re-enters the held lock
        {
            CAutoCriticalSection again(GetListAccessSection());
            EXPECT_EQ(ValueOf(ListRemHead(&list, &count, 0)), 0);
        }
        // Started while the guard is held; it can be joined only after the block ends, as joining
        // here would wait for ever on a thread that waits for this lock.
        other = std::thread([&] {
            ListAddTail(&list, &b.node, &count, 0);
            otherDone = true;
        });
        // The pause gives the thread time to reach the lock. A slow start cannot make the check
        // fail, as the flag stays false until the guard is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherDone.load()); // waits for the guard, without a time-out
        EXPECT_EQ(count, 0);
    }
    other.join();
    EXPECT_TRUE(otherDone.load());
    EXPECT_EQ(count, 1);
}

} // namespace
