/*
 * Checks the array, list and map classes, both as templates and in their ready-made string and
 * pointer forms. Most tests change one container step by step, so each expected size or order
 * builds on the calls before it. Particular attention goes to operations whose source lies in the
 * container being changed, and to walks that remove elements on the way. Range errors go through
 * one helper that expects a thrown CInvalidArgException and releases it.
 */
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Passes only when f throws a CInvalidArgException pointer. Another exception type is not caught
// here and leaves the helper.
template <typename F> void ExpectInvalidArg(F f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
}

TEST(CArrayTest, GrowInsertRemove) {
    CArray<int, int> a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(2), 1);
    // Two copies of 9 go in at index 1 and push the 2 to index 3.
    a.InsertAt(1, 9, 2);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 9);
    EXPECT_EQ(a[2], 9);
    EXPECT_EQ(a[3], 2);
    a.RemoveAt(1, 2);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetUpperBound(), 1);
    a.SetAtGrow(5, 7); // grows with default elements
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(a[5], 7);
    // Index 8 lies past the six elements, so 6 and 7 are filled in and the size becomes 9.
    a.InsertAt(8, 3); // inserting beyond the end grows first
    EXPECT_EQ(a.GetSize(), 9);
    EXPECT_EQ(a[8], 3);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetData()[1], 2);

    CArray<int, int> b;
    b.Add(5);
    b.Append(a);
    EXPECT_EQ(b.GetSize(), 3);
    // This overload inserts all elements of another array: two in front of three, so b starts with
    // the 1 from a.
    b.InsertAt(0, &a);
    EXPECT_EQ(b.GetSize(), 5);
    EXPECT_EQ(b[0], 1);
    b.Copy(a);
    EXPECT_EQ(b.GetSize(), 2);
    // The source grows along with the target, so the number to copy must be fixed beforehand: 2 +
    // 2 gives 4.
    b.Append(b); // appending itself
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b[3], 2);
    b.RemoveAll();
    // RemoveAll gives up the storage too, not just the count.
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(CArrayTest, OutOfRangeThrows) {
    CArray<int, int> a;
    a.Add(1);
    ExpectInvalidArg([&] { a.GetAt(1); });
    ExpectInvalidArg([&] { a[-1] = 0; });
    ExpectInvalidArg([&] { a.RemoveAt(0, 2); });
    ExpectInvalidArg([&] { a.SetSize(-1); });
    // None of the rejected calls changed the array.
    EXPECT_EQ(a.GetSize(), 1);
}

TEST(CArrayTest, AddingAnElementOfItself) {
    CStringArray a;
    a.Add("first");
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]); // the reference stays valid while the array grows
    EXPECT_EQ(a.GetSize(), 101);
    EXPECT_EQ(a[100], "first");
    // The source element lies in the part that the insertion shifts, so its value has to be taken
    // before anything moves.
    a.InsertAt(0, a[50]);
    EXPECT_EQ(a[0], "first");
}

TEST(CStringArrayTest, TextMembers) {
    CStringArray a;
    a.Add("b");
    a.Add(CString("c"));
    a.InsertAt(0, "a");
    a.SetAt(2, "C");
    // Growing from 3 to 5 elements leaves an empty string at index 3.
    a.SetAtGrow(4, "e");
    ASSERT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a[0], "a");
    EXPECT_EQ(a[2], "C");
    EXPECT_EQ(a[3], "");
    EXPECT_EQ(a.GetAt(4), "e");
}

TEST(CListTest, PositionsAndIteration) {
    CList<int, int> list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    POSITION two = list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    // A POSITION names an element, not an index, so it still fits after other insertions. 1, 2, 3
    // becomes 1, 2, 25, 3 and then gets 0 in front.
    list.InsertAfter(two, 25);
    list.InsertBefore(list.GetHeadPosition(), 0);
    std::vector<int> seen;
    // GetNext returns the element at pos and then moves pos on, setting it to null after the last
    // one.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        seen.push_back(list.GetNext(pos));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 25, 3}));
    seen.clear();
    for (POSITION pos = list.GetTailPosition(); pos;)
        seen.push_back(list.GetPrev(pos));
    EXPECT_EQ(seen, (std::vector<int>{3, 25, 2, 1, 0}));

    EXPECT_EQ(list.Find(25), list.FindIndex(3));
    EXPECT_EQ(list.Find(42), nullptr);
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.GetAt(list.Find(2)), 2);

    // Removing while walking: the position of the next element stays valid.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // The position is kept before GetNext moves pos, so removal hits the element just read.
        // From 0, 1, 2, 25, 3 the odd values go.
        POSITION current = pos;
        if (list.GetNext(pos) % 2 == 1)
            list.RemoveAt(current);
    }
    seen.clear();
    for (POSITION pos = list.GetHeadPosition(); pos;)
        seen.push_back(list.GetNext(pos));
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 2);
    EXPECT_TRUE(list.IsEmpty());
    ExpectInvalidArg([&] { list.RemoveHead(); });
    ExpectInvalidArg([&] { list.GetTail(); });
}

TEST(CListTest, FindWithStartAndLists) {
    CStringList list;
    list.AddTail("x");
    list.AddTail("y");
    list.AddTail("x");
    POSITION first = list.Find("x");
    // The search begins after the given position, otherwise it would find the same "x" again.
    POSITION second = list.Find("x", first);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find("x", second), nullptr);

    CStringList other;
    other.AddTail("a");
    other.AddTail(&list);
    other.AddHead("0");
    EXPECT_EQ(other.GetCount(), 5);
    EXPECT_EQ(other.GetHead(), "0");
    EXPECT_EQ(other.GetTail(), "x");
    other.AddTail(&other); // adding itself doubles once
    EXPECT_EQ(other.GetCount(), 10);
}

TEST(CMapTest, LookupSetRemoveIterate) {
    CMap<int, int, CString, const CString&> map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    for (int i = 0; i < 100; ++i) {
        CString v;
        v.Format("v%d", i);
        map.SetAt(i * 7, v);
    }
    // Key 0 already exists from the loop, so this replaces its value and the count stays at 100.
    map[0] = "zero";
    EXPECT_EQ(map.GetCount(), 100);
    CString value;
    EXPECT_TRUE(map.Lookup(7, value));
    EXPECT_EQ(value, "v1");
    EXPECT_TRUE(map.Lookup(0, value));
    EXPECT_EQ(value, "zero");
    EXPECT_FALSE(map.Lookup(8, value));
    EXPECT_TRUE(map.RemoveKey(14));
    EXPECT_FALSE(map.RemoveKey(14));

    // Every association once, also when the returned one is removed during the walk.
    std::map<int, std::string> seen;
    POSITION pos = map.GetStartPosition();
    // pos must already point to the following association when GetNextAssoc returns, or removing
    // the key would break the walk. Key 14 went earlier, which leaves 99.
    while (pos) {
        int key;
        CString v;
        map.GetNextAssoc(pos, key, v);
        seen[key] = v.GetString();
        map.RemoveKey(key);
    }
    EXPECT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen[21], "v3");
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapTest, StringKeys) {
    CMapStringToPtr map;
    int a = 1, b = 2;
    map.SetAt("alpha", &a);
    map["beta"] = &b;
    void* p = nullptr;
    EXPECT_TRUE(map.Lookup("alpha", p));
    EXPECT_EQ(p, &a);
    EXPECT_FALSE(map.Lookup("ALPHA", p)); // keys are case-sensitive
    CMap<CString, const CString&, int, int> byText;
    byText.SetAt(CString("k"), 5);
    int v = 0;
    EXPECT_TRUE(byText.Lookup(CString("k"), v));
    EXPECT_EQ(v, 5);
    // The same text must hash alike in both key forms, or a lookup with a literal would search the
    // wrong bucket.
    EXPECT_EQ(HashKey<LPCSTR>("abc"), HashKey<const CString&>(CString("abc")));
    CMapStringToString texts;
    texts.SetAt("a", "x");
    CString out;
    EXPECT_TRUE(texts.Lookup("a", out));
    EXPECT_EQ(out, "x");
    EXPECT_NE(texts.PLookup("a"), nullptr);
    EXPECT_EQ(texts.PLookup("b"), nullptr);
}

TEST(CMapTest, HashTableSizeAndPairWalk) {
    CMapPtrToPtr map;
    map.InitHashTable(101);
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    int cells[50];
    // Each address serves as key and value, so the walk can check every pair without a second
    // table.
    for (int& c : cells)
        map[&c] = &c;
    map.InitHashTable(7); // ignored once there are elements
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    int count = 0;
    for (auto* pair = map.PGetFirstAssoc(); pair; pair = map.PGetNextAssoc(pair)) {
        EXPECT_EQ(pair->key, pair->value);
        ++count;
    }
    EXPECT_EQ(count, 50);
}

} // namespace
