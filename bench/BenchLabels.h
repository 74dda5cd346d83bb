// The list benchmarks' labels: `count` random 12-letter words of mixed case, the same on every run.
#pragma once

#include <random>
#include <string>
#include <vector>

inline std::vector<std::string> RandomMixedCaseLabels(int count) {
    std::mt19937 rng(12);
    std::vector<std::string> labels(static_cast<size_t>(count));
    for (auto& s : labels) {
        s.resize(12);
        for (char& c : s)
            c = static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
    }
    return labels;
}
