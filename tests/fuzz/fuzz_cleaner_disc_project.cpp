// Disc projects come from anywhere: the movie list must stay within the sections the file has,
// whatever "Movies" says, and every name must be a terminated path.
#include "dialogs/HardDiskCleaner.h"

#include "FuzzScratchFolder.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-dip") + "disc.DIP";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    // Half the inputs start with a real head, so that the count and sections are reached.
    if (size && (data[0] & 1))
        std::fputs("[COMMON]\nMovies=", f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<std::string> movies;
    CHardDiskCleaner::ReadDiscProjectMovies(path.c_str(), &movies);
    if (movies.size() > size + 1)
        std::abort(); // more movies than the file could name sections for
    for (const std::string& m : movies)
        if (m.size() >= MAX_PATH)
            std::abort();
    return 0;
}
