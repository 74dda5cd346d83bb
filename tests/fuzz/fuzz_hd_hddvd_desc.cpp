// HD DVD descriptions are written by hand or by other programs: any file reads into a project or
// fails with a clean code.
#include "FuzzScratchFolder.h"
#include "hddvd/HdDvdDescription.h"
#include "support/HdString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Fixed on the first call, so one file serves the whole run and is rewritten for each input.
const std::string& DescPath() {
    static const std::string path = fuzzscratch::Folder("fuzz_hddvd_desc") + "disc.ini";
    return path;
}

// A PAL disc with a menu, a button and a title set kept in a file of its own, and an NTSC disc
// with a language and chapter times.
const char* const kSeeds[] = {
    "[COMMON]\ntype=HDDVD\nmode=PAL\n[VMG]\nmenus=1\ntitlesets=1\n[VMG_MENU_1]\nbackground=bg.evo\n"
    "buttons=1\nbutton1=10,100,20,60,1,1,1,1\n[VTS_1]\nfile=title1.ini\n",
    "[COMMON]\ntype=HDDVD\nmode=NTSC\nlanguage=de\n[VTS_1]\nchapters=3\nchapter1=0\nchapter2=90000\n",
};

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    *count = sizeof(kSeeds) / sizeof(kSeeds[0]);
    return kSeeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The block ends the stream's life, so the data is on disk before the reader opens the
        // path.
        std::ofstream out(DescPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring desc = hdauthor::Utf8ToWide(DescPath().c_str());
    // The smart pointer frees the project on return, whether or not the description could be read.
    // The reader's result is ignored because refusing the file is a valid outcome.
    auto project = hdauthor::NewHdDvdProject();
    if (project)
        hdauthor::ReadHdDvdDescription(project.get(), desc.c_str());
    return 0;
}
