// Property objects: access through the owner, read-only properties, and listeners at the end.
#include "WOXProperty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

class Owner {
public:
    conceptual::Property<Owner, int, conceptual::ReadWrite> value{this, &Owner::GetValue, &Owner::SetValue};
    conceptual::Property<Owner, std::string, conceptual::ReadOnly> label{this, &Owner::GetLabel,
                                                                         &Owner::SetLabel};

    int GetValue() const { return m_value; }
    void SetValue(int v) {
        m_value = v * 10; // the owner decides what a set means
        ++sets;
    }
    std::string GetLabel() const { return m_label; }
    void SetLabel(std::string v) { m_label = v; }

    int sets = 0;

private:
    int m_value = 1;
    std::string m_label = "fixed";
};

struct Listener : IPropertyListener {
    void PropertyChanged() override { ++changes; }
    void PropertyDestroyed() override { ++destructions; }
    int changes = 0;
    int destructions = 0;
};

TEST(Property, ReadsAndWritesThroughTheOwner) {
    Owner owner;
    Listener listener;
    owner.value.AddListener(&listener);
    EXPECT_EQ(owner.value.Get(), 1);
    EXPECT_EQ(owner.value = 4, 4); // answers the value given
    EXPECT_EQ(static_cast<int>(owner.value), 40);
    EXPECT_EQ(listener.changes, 0); // assignment does not notify the property's listeners
    owner.value.NotifyListeners();
    EXPECT_EQ(listener.changes, 1);

    owner.label = std::string("other"); // read-only: nothing happens
    EXPECT_EQ(owner.label.Get(), "fixed");
    owner.value.RemoveListener(&listener);
}

TEST(Property, TellsItsListenersWhenItGoesAwayAndForgetsThem) {
    Listener stays, leaves;
    {
        Owner owner;
        owner.value.AddListener(&stays);
        owner.value.AddListener(&leaves);
        owner.value.AddListener(&stays); // once only
        owner.value.RemoveListener(&leaves);
    }
    EXPECT_EQ(stays.destructions, 1);
    EXPECT_EQ(leaves.destructions, 0);
}

// A property's list is made by its first listener: two threads registering on a fresh property at
// the same moment both end up on the one list, and both hear it go away.
TEST(Property, FirstListenersFromTwoThreadsAtOnceBothStay) {
    for (int round = 0; round < 500; ++round) {
        Listener first, second;
        {
            Owner owner;
            std::atomic<int> ready{0};
            auto add = [&](Listener* listener) {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                owner.value.AddListener(listener);
            };
            std::thread a(add, &first), b(add, &second);
            a.join();
            b.join();
            ASSERT_TRUE(owner.value.HasListener(&first)) << "round " << round;
            ASSERT_TRUE(owner.value.HasListener(&second)) << "round " << round;
            owner.value.NotifyListeners();
        }
        ASSERT_EQ(first.changes, 1);
        ASSERT_EQ(second.changes, 1);
        ASSERT_EQ(first.destructions, 1);
        ASSERT_EQ(second.destructions, 1);
    }
}

// Without a listener nothing is told and nothing is found; removing an absent one is harmless.
TEST(Property, WithoutListenersNothingIsToldOrFound) {
    Listener stranger;
    {
        Owner owner;
        owner.value.RemoveListener(&stranger);
        owner.value.AddListener(nullptr);
        EXPECT_FALSE(owner.value.HasListener(&stranger));
        owner.value.NotifyListeners();
    }
    EXPECT_EQ(stranger.changes, 0);
    EXPECT_EQ(stranger.destructions, 0);
}

TEST(Property, WithoutOwnerReadsDefaultAndIgnoresSets) {
    conceptual::Property<Owner, int, conceptual::ReadWrite> orphan(nullptr, &Owner::GetValue,
                                                                   &Owner::SetValue);
    EXPECT_EQ(orphan.Get(), 0);
    EXPECT_EQ(orphan.Set(3), 3);
    EXPECT_EQ(orphan.Get(), 0);
}

} // namespace
