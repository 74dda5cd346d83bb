/*
 * Checks a list that stores pointers to the caller's items and keeps a cursor. GetFirst, GetNext
 * and GetLast move that cursor, RemoveCurrent and SetCurrentData act where it stands, and
 * PushPosition and PopPosition save and restore it around nested iterations. The tests compare
 * addresses, so the values of the ints play no part.
 */
#include "AudioEffects/MRList.h"

#include <gtest/gtest.h>

namespace {

int a = 1, b = 2, c = 3;

TEST(MRList, NewListHasNoCurrentAndInsertsAtTheFront) {
    CMRList<int> list;
    EXPECT_EQ(list.GetCurrent(), nullptr);
    EXPECT_EQ(list.GetFirst(), nullptr);
    list.InsertAfterCurrent(&b);
    list.InsertAfterCurrent(&a);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFirst(), &a);
    EXPECT_EQ(list.GetNext(), &b);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetCurrent(), &b); // a failed step leaves the cursor
}

TEST(MRList, RemoveCurrentMovesTheCursorBackOrToTheNewFirst) {
    // Removing b steps back to a and removing c steps back to b; a removed first element has
    // nothing before it, so the cursor goes to b, the new first.
    struct Case {
        int removeAt;
        int* expectCurrent;
    } cases[] = {{0, &b}, {1, &a}, {2, &b}};
    for (const Case& k : cases) {
        CMRList<int> list;
        list.AddTail(&a);
        list.AddTail(&b);
        list.AddTail(&c);
        // AddTail leaves the cursor at the head, so GetFirst is needed before there is a current
        // element to remove.
        list.GetFirst();
        for (int i = 0; i < k.removeAt; ++i)
            list.GetNext();
        list.RemoveCurrent();
        EXPECT_EQ(list.GetCurrent(), k.expectCurrent) << k.removeAt;
        EXPECT_EQ(list.Count(), 2);
    }
    CMRList<int> one;
    one.AddTail(&a);
    one.GetFirst();
    EXPECT_EQ(one.RemoveCurrent(), &a);
    EXPECT_EQ(one.GetCurrent(), nullptr);
    EXPECT_EQ(one.RemoveCurrent(), nullptr);
}

TEST(MRList, SavedPositionsRestoreOnlyInnerIterationsAndOnlyLiveElements) {
    CMRList<int> list(true);
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    list.GetFirst();
    EXPECT_EQ(list.PushPosition(), 1);
    list.GetNext();
    list.PopPosition(); // depth 1: not restored
    EXPECT_EQ(list.GetCurrent(), &b);

    list.PushPosition();
    list.PushPosition(); // saved cursor: b
    list.GetLast();
    list.PopPosition(); // depth 2: restored
    EXPECT_EQ(list.GetCurrent(), &b);
    list.PushPosition(); // saved: b, which is removed below
    // The cursor falls back to a. GetLast then moves it to c, and the pop finds b gone from the
    // list and leaves c current.
    list.RemoveCurrent();
    list.GetLast();
    list.PopPosition();
    EXPECT_EQ(list.GetCurrent(), &c);
    list.PopPosition();
}

TEST(MRList, SetCurrentDataSwapsTheItemInPlace) {
    CMRList<int> list;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.SetCurrentData(&c), nullptr); // cursor at the head
    list.GetFirst();
    EXPECT_EQ(list.SetCurrentData(&c), &a);
    EXPECT_EQ(list.GetFirst(), &c);
    EXPECT_EQ(list.GetNext(), &b);
    EXPECT_EQ(list.RemoveHead(), &c);
    EXPECT_EQ(list.RemoveHead(), &b);
    EXPECT_EQ(list.RemoveHead(), nullptr);
}

} // namespace
