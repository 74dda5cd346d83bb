// The typed pointer list and map over CPtrList and CMapStringToPtr / CMap: the elements come
// back with their own type, and the map walks its 17 buckets in order and each bucket from the
// entry added last, so that ties among equal entries fall as the framework lets them fall.
#include <afxcoll.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    int value;
};

TEST(TypedPtrCollections, ListKeepsOrderAndTypes) {
    Item a{1}, b{2}, c{3};
    CTypedPtrList<CPtrList, Item*> list;
    list.AddTail(&b);
    list.AddHead(&a);
    POSITION last = list.AddTail(&c);
    EXPECT_EQ(list.GetHead()->value, 1);
    EXPECT_EQ(list.GetTail()->value, 3);
    std::vector<int> walk;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        walk.push_back(list.GetNext(pos)->value);
    EXPECT_EQ(walk, (std::vector<int>{1, 2, 3}));
    list.InsertBefore(last, &a);
    walk.clear();
    for (POSITION pos = list.GetTailPosition(); pos;)
        walk.push_back(list.GetPrev(pos)->value);
    EXPECT_EQ(walk, (std::vector<int>{3, 1, 2, 1}));
    EXPECT_EQ(list.RemoveHead()->value, 1);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(TypedPtrCollections, MapWalksBucketsInOrderNewestFirst) {
    // Group numbers: the bucket is the number shifted right by 4, modulo 17. 16 and 17 share
    // bucket 1 (17 added last comes first), 0 is bucket 0, 288 = 18 << 4 is bucket 1 as well,
    // 32 is bucket 2.
    Item items[5] = {{16}, {0}, {32}, {17}, {288}};
    CTypedPtrMap<CMap<int, int, void*, void*>, int, Item*> groups;
    for (Item& i : items)
        groups.SetAt(i.value, &i);
    std::vector<int> walk;
    for (POSITION pos = groups.GetStartPosition(); pos;) {
        int key = 0;
        Item* value = nullptr;
        groups.GetNextAssoc(pos, key, value);
        EXPECT_EQ(value->value, key);
        walk.push_back(key);
    }
    EXPECT_EQ(walk, (std::vector<int>{0, 288, 17, 16, 32}));

    // Texts hash as hash * 33 + character: "a" (97 % 17 = 12) comes before "b" (98 % 17 = 13)
    // although added after it; "r" (114 % 17 = 12) shares the bucket of "a" and, added later,
    // comes first.
    Item x{1}, y{2}, z{3};
    CTypedPtrMap<CMapStringToPtr, CString, Item*> names;
    names.SetAt("b", &y);
    names.SetAt("a", &x);
    names.SetAt("r", &z);
    std::vector<std::string> order;
    for (POSITION pos = names.GetStartPosition(); pos;) {
        CString key;
        Item* value = nullptr;
        names.GetNextAssoc(pos, key, value);
        order.push_back(static_cast<const char*>(key));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"r", "a", "b"}));
    Item* found = nullptr;
    EXPECT_TRUE(names.Lookup("a", found));
    EXPECT_EQ(found, &x);
    EXPECT_FALSE(names.Lookup("c", found));
}

} // namespace
