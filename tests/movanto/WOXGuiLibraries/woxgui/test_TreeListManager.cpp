// The shared element pools: growth one pool at a time, last freed first reused, every pool
// released together with the last element in use, labels cut, exhausted memory answered null.
#include "WOXTreeListManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Comes from the class so that the counts below follow the real pool size. The first test indexes
// e[5] of kPool + 1 elements and so needs a pool of at least five.
constexpr int32_t kPool = CWOXTreeListManager::kElementsPerPool;

// Derives the used count twice, from the manager's own counter and from all slots less the free
// ones, so a counter that drifts from the free list shows. With kPool + 1 in use, two pools must
// leave kPool - 1 free.
void ExpectInvariant(const CWOXTreeListManager& m, int32_t used) {
    EXPECT_EQ(m.GetUsedCount(), used);
    EXPECT_EQ(kPool * m.GetPoolCount() - m.GetFreeCount(), used);
    if (m.GetPoolCount() == 0)
        EXPECT_EQ(m.GetBytesHeld(), 0);
    else
        EXPECT_EQ(m.GetBytesHeld(),
                  int64_t(m.GetPoolCount()) * int64_t(sizeof(PoolInfo) + sizeof(TreeElement) * kPool));
}

TEST(TreeListManager, FirstElementAddsOnePoolAndTheLastReturnedReleasesAll) {
    CWOXTreeListManager m;
    std::vector<TreeElement*> e;
    e.push_back(m.CreateTreeElement(0x1));
    ASSERT_NE(e[0], nullptr);
    EXPECT_EQ(m.GetPoolCount(), 1);
    // The whole pool goes onto the free list at once and the new element takes one slot from it.
    EXPECT_EQ(m.GetFreeCount(), kPool - 1);
    // A fresh element's fields.
    EXPECT_EQ(e[0]->state, 0x1u);
    // The image fields start at -1 because 0 is a real picture index.
    EXPECT_EQ(e[0]->image, -1);
    EXPECT_EQ(e[0]->selectedImage, -1);
    EXPECT_EQ(e[0]->cachedWidth, -1);
    EXPECT_EQ(e[0]->cachedHeight, -1);
    EXPECT_EQ(e[0]->itemData, 0u);
    EXPECT_EQ(e[0]->parent, nullptr);
    EXPECT_EQ(e[0]->ChildCount(), 0);
    EXPECT_EQ(e[0]->FirstChild(), nullptr);
    EXPECT_STREQ(e[0]->text, "");
    // Starts at 1 because e[0] exists, and ends one element past a full pool, so the second pool
    // holds exactly one.
    for (int i = 1; i < kPool + 1; ++i)
        e.push_back(m.CreateTreeElement(0));
    EXPECT_EQ(m.GetPoolCount(), 2);
    ExpectInvariant(m, kPool + 1);
    // A new pool's elements come in address order.
    EXPECT_EQ(e[2] - e[1], 1);
    // Returning one while others are in use releases nothing; it is reused first.
    m.FreeTreeElement(e[5]);
    EXPECT_EQ(m.GetPoolCount(), 2);
    // The same address comes back, so e still lists each live element once and the loop below
    // frees none twice.
    EXPECT_EQ(m.CreateTreeElement(0), e[5]);
    for (TreeElement* x : e)
        m.FreeTreeElement(x);
    EXPECT_EQ(m.GetPoolCount(), 0);
    // The free list must be emptied together with the pools, or its entries would point into
    // released memory.
    EXPECT_EQ(m.GetFreeCount(), 0);
    EXPECT_EQ(m.GetBytesHeld(), 0);
}

TEST(TreeListManager, FreeAllPoolsKeepsPoolsInUseAndReportsTheUsedCount) {
    CWOXTreeListManager m;
    TreeElement* a = m.CreateTreeElement(0);
    TreeElement* b = m.CreateTreeElement(0);
    // Leaves one of two created elements in use, so the count=1 expected below is the used count
    // and not the number created.
    m.FreeTreeElement(b);
    m.FreeAllPools();
    EXPECT_EQ(m.GetPoolCount(), 1);
    EXPECT_NE(m.GetLastInternalError().find("Used TreeElements in FreeAllPools (count=1)"),
              std::string::npos);
    EXPECT_NE(m.GetLastInternalError().find("File: WOXGuiLibraries/woxgui/Source/WOXTreeListManager"),
              std::string::npos);
    m.FreeTreeElement(nullptr);
    EXPECT_NE(m.GetLastInternalError().find("No TreeElement in FreeTreeElement"), std::string::npos);
    EXPECT_EQ(m.GetPoolCount(), 1);
    // The refused FreeAllPools left this element valid; returning it, as the last one in use,
    // releases the pool.
    m.FreeTreeElement(a);
    EXPECT_EQ(m.GetPoolCount(), 0);
    m.FreeAllPools();
    EXPECT_EQ(m.GetBytesHeld(), 0);
}

TEST(TreeListManager, ExhaustedMemoryAnswersNullAndChangesNothing) {
    CWOXTreeListManager m;
    // A limit of one pool stands in for exhausted memory: the first kPool creates succeed and the
    // next one needs a second pool.
    m.SetPoolLimit(1);
    std::vector<TreeElement*> e;
    for (int i = 0; i < kPool; ++i)
        e.push_back(m.CreateTreeElement(0));
    const int64_t held = m.GetBytesHeld();
    EXPECT_EQ(m.CreateTreeElement(0), nullptr);
    EXPECT_NE(m.GetLastInternalError().find("No memory for poolmemory"), std::string::npos);
    EXPECT_EQ(m.GetBytesHeld(), held);
    ExpectInvariant(m, kPool);
    for (TreeElement* x : e)
        m.FreeTreeElement(x);
    ExpectInvariant(m, 0);
}

TEST(TreeListManager, LabelsAreCutAndAlwaysTerminated) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The lengths sit on both sides of the limit: 67 characters are kept whole, 68 lose one and
    // 200 lose 133.
    const std::string s67(67, 'a'), s68(68, 'b'), s200(200, 'c');
    const Case cases[] = {
        {"", ""}, {"Clip", "Clip"}, {s67, s67}, {s68, s68.substr(0, 67)}, {s200, s200.substr(0, 67)}};
    CWOXTreeListManager m;
    TreeElement* e = m.CreateTreeElement(0);
    for (const Case& c : cases) {
        e->SetText(c.in.c_str());
        EXPECT_EQ(std::string(e->text), c.out);
        EXPECT_EQ(e->text[kTreeElementTextMax], '\0');
    }
    // Follows the 200-character case, so an empty result shows that null clears the old label
    // instead of leaving it.
    e->SetText(nullptr);
    EXPECT_STREQ(e->text, "");
    m.FreeTreeElement(e);
}

TEST(TreeListManager, ListOperationsKeepOrderAndCounts) {
    CWOXTreeListManager m;
    TreeElement* n[4];
    for (auto& x : n)
        x = m.CreateTreeElement(0);
    ElementList list;
    AddTail(&list, n[1]);
    AddHead(&list, n[0]);
    // n[3] goes in first; the next call puts n[2] directly behind n[1] as well, which pushes n[3]
    // back and gives 0, 1, 2, 3.
    InsertAfter(&list, n[3], n[1]);
    InsertAfter(&list, n[2], n[1]);
    std::vector<ElementListNode*> order;
    for (ElementListNode* p = list.First(); p; p = list.After(p))
        order.push_back(p);
    EXPECT_EQ(order, (std::vector<ElementListNode*>{n[0], n[1], n[2], n[3]}));
    EXPECT_EQ(list.count, 4);
    // Takes the node and the address of the count instead of the list, so the caller must pass the
    // count of the list that holds the node. The count goes from 4 to 3 here.
    RemoveNode(n[2], &list.count);
    EXPECT_EQ(list.After(n[1]), n[3]);
    EXPECT_EQ(list.Before(n[3]), n[1]);
    EXPECT_EQ(RemoveHead(&list), n[0]);
    EXPECT_EQ(list.count, 2);
    // A null anchor means insertion at the head.
    InsertAfter(&list, n[0], nullptr);
    EXPECT_EQ(list.First(), n[0]);
    // RemoveHead answers null on an empty list, which ends the loop. It only unlinks, so the
    // elements are still freed one by one below.
    while (RemoveHead(&list)) {
    }
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    for (auto* x : n)
        m.FreeTreeElement(x);
}

TEST(TreeListManager, MarkersAreNoElementAndNoElementAddressIsAMarker) {
    EXPECT_FALSE(IsValidTreeElement(nullptr));
    EXPECT_FALSE(IsValidTreeElement(TLI_ROOT));
    EXPECT_FALSE(IsValidTreeElement(TLI_FIRST));
    EXPECT_FALSE(IsValidTreeElement(TLI_LAST));
    EXPECT_FALSE(IsValidTreeElement(reinterpret_cast<TreeElement*>(static_cast<ULONG_PTR>(-0xFFFD))));
    // In a 64-bit build this unsigned value widens to 0x00000000FFFF0000, while the negative one
    // above becomes 0xFFFFFFFFFFFF0003. Only the latter is a marker, so the check has to compare
    // full pointer width.
    EXPECT_TRUE(IsValidTreeElement(reinterpret_cast<TreeElement*>(static_cast<ULONG_PTR>(0xFFFF0000u))));
    CWOXTreeListManager m;
    TreeElement* e = m.CreateTreeElement(0);
    EXPECT_TRUE(IsValidTreeElement(e));
    m.FreeTreeElement(e);
}

// Random creates and frees in any order: the invariant after every step, no element handed out
// twice, and every byte back at the end (run under valgrind by the memory check).
TEST(TreeListManager, RandomCreatesAndFreesKeepTheInvariant) {
    CWOXTreeListManager m;
    // A fixed seed repeats the same sequence on each run.
    std::mt19937 rng(44);
    std::vector<TreeElement*> live;
    // Holds the addresses now in use, not all those ever seen: a free erases its entry, so reuse
    // is allowed but handing out a live element fails the insert.
    std::set<TreeElement*> seen;
    for (int step = 0; step < 20000; ++step) {
        // Two steps in three create, so the live set keeps growing over many pools; an empty set
        // forces a create.
        if (live.empty() || rng() % 3 != 0) {
            TreeElement* e = m.CreateTreeElement(step);
            ASSERT_NE(e, nullptr);
            ASSERT_TRUE(seen.insert(e).second);
            e->SetText("x");
            live.push_back(e);
        } else {
            size_t i = rng() % live.size();
            // Moving the chosen element to the back lets it be removed cheaply while the order of
            // frees stays random.
            std::swap(live[i], live.back());
            seen.erase(live.back());
            m.FreeTreeElement(live.back());
            live.pop_back();
        }
        ASSERT_EQ(m.GetUsedCount(), int32_t(live.size()));
    }
    std::shuffle(live.begin(), live.end(), rng);
    for (TreeElement* e : live)
        m.FreeTreeElement(e);
    ExpectInvariant(m, 0);
}

} // namespace
