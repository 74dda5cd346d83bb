#include "model/NumbersInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

TEST(NumbersInUse, TakenAndDrawnNumbersAcrossAWrapOfTheCounter) {
    NumbersInUse numbers({40, 7, 2147483647, 12});
    for (int32_t n : {7, 12, 40, 2147483647})
        EXPECT_TRUE(numbers.Contains(n)) << n;
    EXPECT_FALSE(numbers.Contains(8));
    numbers.Add(2147483645);
    numbers.Add(2147483646);
    // The counter starts again from 1: the numbers drawn before the wrap stay taken.
    numbers.Add(1);
    numbers.Add(3);
    for (int32_t n : {1, 3, 7, 12, 40, 2147483645, 2147483646, 2147483647})
        EXPECT_TRUE(numbers.Contains(n)) << n;
    for (int32_t n : {2, 4, 13, 2147483644})
        EXPECT_FALSE(numbers.Contains(n)) << n;
}

TEST(NumbersInUse, CopiesAndRemovalsCountLikeAMultiset) {
    NumbersInUse numbers({5, 5, 9});
    std::map<int32_t, int> expected{{5, 2}, {9, 1}};
    std::mt19937 random(3);
    int32_t counter = 10;
    for (int step = 0; step < 20000; ++step) {
        const int kind = static_cast<int>(random() % 3);
        int32_t n;
        if (kind == 0) {
            n = ++counter; // a fresh draw
        } else if (kind == 1) {
            n = static_cast<int32_t>(random() % static_cast<uint32_t>(counter)); // a copy
        } else {
            n = static_cast<int32_t>(random() % static_cast<uint32_t>(counter + 2)); // maybe absent
            numbers.Remove(n);
            if (auto it = expected.find(n); it != expected.end() && --it->second == 0)
                expected.erase(it);
            continue;
        }
        numbers.Add(n);
        ++expected[n];
    }
    for (int32_t n = 0; n <= counter + 1; ++n)
        ASSERT_EQ(numbers.Contains(n), expected.count(n) == 1) << n;
    // Every occurrence taken away again, in another order: each number stays found until its last
    // one goes, and nothing is left.
    std::vector<int32_t> all;
    for (const auto& [n, times] : expected)
        all.insert(all.end(), static_cast<size_t>(times), n);
    std::shuffle(all.begin(), all.end(), random);
    for (int32_t n : all) {
        ASSERT_TRUE(numbers.Contains(n)) << n;
        numbers.Remove(n);
        if (--expected[n] == 0) {
            ASSERT_FALSE(numbers.Contains(n)) << n;
        }
    }
    for (int32_t n = 0; n <= counter + 1; ++n)
        ASSERT_FALSE(numbers.Contains(n)) << n;
}

// Numbers spread over the whole range (copies of old files, a counter that wrapped) share places
// in the table; each is still found until its last occurrence goes.
TEST(NumbersInUse, NumbersSharingPlacesAreFoundUntilTheirLastOccurrenceGoes) {
    std::mt19937 random(11);
    std::vector<int32_t> drawn;
    for (int i = 0; i < 3000; ++i)
        drawn.push_back(static_cast<int32_t>(random()));
    NumbersInUse numbers(std::vector<int32_t>(drawn.begin(), drawn.begin() + 1000));
    std::map<int32_t, int> expected;
    for (int i = 0; i < 1000; ++i)
        ++expected[drawn[static_cast<size_t>(i)]];
    for (int step = 0; step < 30000; ++step) {
        const int32_t n = drawn[random() % drawn.size()];
        if (random() % 2) {
            numbers.Add(n);
            ++expected[n];
        } else {
            numbers.Remove(n);
            if (auto it = expected.find(n); it != expected.end() && --it->second == 0)
                expected.erase(it);
        }
        if (step % 97 == 0) {
            for (int32_t m : drawn)
                ASSERT_EQ(numbers.Contains(m), expected.count(m) == 1) << m << " at step " << step;
        }
    }
}

// Runs of consecutive numbers (what the counter draws) share blocks of the table, and numbers
// that differ only above their low bits meet in the same place of different blocks: each kind,
// noted twice (an object and its undo copy) and taken away in a shuffled order, is found exactly
// until its last occurrence goes, also across the table's growth.
TEST(NumbersInUse, RunsAndStridesSharingBlocksAreFoundUntilTheirLastOccurrenceGoes) {
    struct Pattern {
        const char* name;
        int32_t first, step, count;
    };
    const Pattern patterns[] = {
        {"a run from 1", 1, 1, 5000},
        {"a run across a block edge", 13, 1, 40},
        {"multiples of 16", 16, 16, 3000},
        {"multiples of 65536", 65536, 65536, 2000},
        {"a run below the top", 2147483647 - 2999, 1, 3000},
    };
    std::mt19937 random(5);
    for (const Pattern& p : patterns) {
        NumbersInUse numbers;
        std::vector<int32_t> all;
        for (int32_t i = 0; i < p.count; ++i)
            all.push_back(p.first + i * p.step);
        for (int copy = 0; copy < 2; ++copy)
            for (int32_t n : all)
                numbers.Add(n);
        std::vector<int32_t> order = all;
        order.insert(order.end(), all.begin(), all.end());
        std::shuffle(order.begin(), order.end(), random);
        std::map<int32_t, int> left;
        for (int32_t n : all)
            left[n] = 2;
        for (size_t i = 0; i < order.size(); ++i) {
            numbers.Remove(order[i]);
            --left[order[i]];
            if (i % 499 == 0 || i + 1 == order.size())
                for (int32_t n : all)
                    ASSERT_EQ(numbers.Contains(n), left[n] > 0) << p.name << ": " << n << " after " << i;
        }
        EXPECT_FALSE(numbers.Contains(p.first - 1)) << p.name;
    }
}
