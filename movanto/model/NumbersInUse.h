// A multiset of object numbers kept as sorted runs: what was in use when it was made (sorted
// once), the numbers added since in rising order (the running counter until it wraps), and two
// small sorted runs of numbers added out of order (copies) and taken away, folded into the first
// run when they grow, so that no change moves the whole set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

class NumbersInUse {
public:
    NumbersInUse() = default;
    explicit NumbersInUse(std::vector<int32_t> taken) : taken_(std::move(taken)) {
        std::sort(taken_.begin(), taken_.end());
    }
    bool Contains(int32_t n) const {
        return Occurrences(taken_, n) + Occurrences(drawn_, n) + Occurrences(added_, n) >
               Occurrences(removed_, n);
    }
    // May throw std::bad_alloc; the set is then unchanged.
    void Add(int32_t n) {
        if (drawn_.empty() || n >= drawn_.back()) {
            drawn_.push_back(n);
            return;
        }
        added_.insert(std::upper_bound(added_.begin(), added_.end(), n), n);
        FoldWhenLarge();
    }
    // One occurrence of n goes; nothing when n is not in the set. May throw std::bad_alloc.
    void Remove(int32_t n) {
        if (!Contains(n))
            return;
        if (!drawn_.empty() && drawn_.back() == n) {
            drawn_.pop_back();
            return;
        }
        removed_.insert(std::upper_bound(removed_.begin(), removed_.end(), n), n);
        FoldWhenLarge();
    }

private:
    static size_t Occurrences(const std::vector<int32_t>& run, int32_t n) {
        const auto [first, last] = std::equal_range(run.begin(), run.end(), n);
        return static_cast<size_t>(last - first);
    }
    void FoldWhenLarge() {
        const size_t side = added_.size() + removed_.size();
        if (side <= 64 + (taken_.size() + drawn_.size()) / 16)
            return;
        std::vector<int32_t> all;
        all.reserve(taken_.size() + drawn_.size() + added_.size());
        std::merge(taken_.begin(), taken_.end(), drawn_.begin(), drawn_.end(), std::back_inserter(all));
        const auto middle = all.insert(all.end(), added_.begin(), added_.end());
        std::inplace_merge(all.begin(), middle, all.end());
        std::vector<int32_t> kept;
        kept.reserve(all.size());
        std::set_difference(all.begin(), all.end(), removed_.begin(), removed_.end(),
                            std::back_inserter(kept));
        taken_ = std::move(kept);
        drawn_.clear();
        added_.clear();
        removed_.clear();
    }

    std::vector<int32_t> taken_, drawn_, added_, removed_;
};
