// The shared pointer: use counts, the last release, and deletion through a base.
#include "WOXSmartPointer.h"

#include <gtest/gtest.h>

namespace {

// Objects that count their own deletions show when the shared pointer frees what it holds. The
// tests copy, assign, move and release holders, comparing the use count after each step with the
// number of deletions. The counters are locals of each test and are reached by pointer, so they
// can still be read once the object is gone.
struct Counted {
    explicit Counted(int* deletions) : deletions(deletions) {}
    virtual ~Counted() { ++*deletions; }
    int* deletions;
};

struct Derived : Counted {
    Derived(int* deletions, int* derivedDeletions) : Counted(deletions), derivedDeletions(derivedDeletions) {}
    ~Derived() override { ++*derivedDeletions; }
    int* derivedDeletions;
};

TEST(SmartPointer, CopiesShareOneCountAndTheLastReleaseDeletesOnce) {
    int deletions = 0;
    SmartPointer<Counted> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.UseCount(), 0);
    {
        SmartPointer<Counted> first(new Counted(&deletions));
        SmartPointer<Counted> second = first;
        SmartPointer<Counted> third;
        third = second;
        EXPECT_EQ(first.UseCount(), 3);
        SmartPointer<Counted>& same = third;
        third = same; // self-assignment keeps the object
        EXPECT_EQ(third.UseCount(), 3);
        second.Release();
        EXPECT_FALSE(second);
        EXPECT_EQ(first.UseCount(), 2);
        // Of the three holders, second has already let go and first does so here, leaving third to
        // delete the object at the end of the block.
        first = empty; // assigning releases the old object
        EXPECT_EQ(third.UseCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(SmartPointer, ReassigningReleasesTheOldObject) {
    int deletions = 0;
    SmartPointer<Counted> holder(new Counted(&deletions));
    SmartPointer<Counted> other(new Counted(&deletions));
    holder = other;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(holder.Get(), other.Get());
    // Both share one object with a count of 2; the move takes over other's share and drops
    // holder's old one, so 1 remains.
    holder = std::move(other);
    EXPECT_FALSE(other);
    EXPECT_EQ(holder.UseCount(), 1);
}

TEST(SmartPointer, ABaseHolderDeletesThroughTheVirtualDestructor) {
    int deletions = 0, derivedDeletions = 0;
    SmartPointer<Counted> base;
    {
        SmartPointer<Derived> derived(new Derived(&deletions, &derivedDeletions));
        // The converted pointer joins the existing count, so the object outlives the derived
        // holder when the block ends.
        base = SmartPointer<Counted>(derived);
        EXPECT_EQ(base.UseCount(), 2);
    }
    EXPECT_EQ(deletions, 0);
    base.Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(derivedDeletions, 1);
}

} // namespace
