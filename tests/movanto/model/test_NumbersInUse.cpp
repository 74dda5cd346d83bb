#include "model/NumbersInUse.h"

#include <gtest/gtest.h>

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
