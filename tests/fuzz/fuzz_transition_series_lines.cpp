// 3D transition series and 3D transition files are text written by hand: any file must give its
// lengths (the defaults for what it lacks, whatever its lines' lengths) and a preview file inside
// its own folder or none, and any line the key parser sees must give a value within bounds.
#include "titles/Transitions.h"

#include "FuzzScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzzscratch::Folder("fuzz_transition_series_lines");
    const std::string path = folder + "Series.S3D";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    const int32_t length = transitions::ReadDefaultLength(path);
    const int32_t still = transitions::ReadStaticLength(path);
    (void)length;
    (void)still;
    const std::string preview = transitions::ReadPreviewFile(path);
    if (!preview.empty() && preview.compare(0, folder.size(), folder) != 0)
        std::abort(); // a preview outside the series' folder
    (void)transitions::GetDefaultLengthSamples(path, 48000);

    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string value;
    if (transitions::ParseKeyLine(line.c_str(), "DefaultLength", &value) && value.size() >= TRANSITION_PATH_SIZE)
        std::abort();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        " DefaultLength = 2500\n StaticLength = 1500\n PreviewFile = preview.avi\n",
        "DefaultLength=-5\r\nStaticLength = 99999999999999999999\r\n",
        " PreviewFile = ../../etc/passwd\n DefaultLength = \n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
