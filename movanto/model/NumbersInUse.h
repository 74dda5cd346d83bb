// A set of object numbers made of what was in use when numbering began (sorted once) and the
// numbers drawn since, which rise with the running counter until it wraps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class NumbersInUse {
public:
    explicit NumbersInUse(std::vector<int32_t> taken) : taken_(std::move(taken)) {
        std::sort(taken_.begin(), taken_.end());
    }
    bool Contains(int32_t n) const {
        return std::binary_search(taken_.begin(), taken_.end(), n) ||
               std::binary_search(drawn_.begin(), drawn_.end(), n);
    }
    void Add(int32_t n) {
        if (!drawn_.empty() && n <= drawn_.back()) { // the counter wrapped: keep one sorted list
            const auto middle = taken_.insert(taken_.end(), drawn_.begin(), drawn_.end());
            std::inplace_merge(taken_.begin(), middle, taken_.end());
            drawn_.clear();
        }
        drawn_.push_back(n);
    }

private:
    std::vector<int32_t> taken_, drawn_;
};
