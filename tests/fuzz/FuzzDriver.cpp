// Stand-alone driver for the fuzz targets when libFuzzer is not used: runs the files named on
// the command line and the seeds the target offers through FuzzSeeds (weak, optional) as they
// are, then a fixed number of deterministic inputs — random bytes, and mutations of the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target may offer well-formed inputs to start mutating from.
extern "C" __attribute__((weak)) const char* const* FuzzSeeds(size_t* count);

int main(int argc, char** argv) {
    long runs = 2000;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::strtol(argv[i] + 7, nullptr, 10);
        else
            files.emplace_back(argv[i]);
    }
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::vector<std::string> seeds;
    if (FuzzSeeds) {
        size_t n = 0;
        const char* const* s = FuzzSeeds(&n);
        for (size_t i = 0; i < n; ++i)
            seeds.emplace_back(s[i]);
    }
    for (const std::string& seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    std::mt19937_64 rng(0x6d6f76616e746fULL);
    for (long r = 0; r < runs; ++r) {
        std::string input;
        if (!seeds.empty() && r % 4 != 0) {
            input = seeds[rng() % seeds.size()];
            int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits && !input.empty(); ++e) {
                size_t at = rng() % input.size();
                switch (rng() % 4) {
                case 0: input[at] = static_cast<char>(rng()); break;
                case 1: input.erase(at, 1 + rng() % 4); break;
                case 2: input.insert(at, 1, static_cast<char>(rng())); break;
                default: input.resize(at); break;
                }
            }
        } else {
            input.resize(rng() % 512);
            for (char& c : input)
                c = static_cast<char>(rng());
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::printf("%ld inputs ran without a fault\n", runs + static_cast<long>(files.size() + seeds.size()));
    return 0;
}
