// A camcorder media profile (MEDIAPRO.XML) read through the XML document component: whatever the
// file holds, every clip it gives is an existing file inside the profile's folder (the folder also
// holds a link leading out and a file beside it that a uri could try to reach).
#include "FuzzScratchFolder.h"

#include "explorer/disc/DiscFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string& ProfileFolder() {
    static const std::string folder = [] {
        const std::string base = fuzzscratch::Folder("fuzz_media_profile");
        const std::string bpav = base + "cam/BPAV";
        fs::create_directories(bpav + "/CLPR");
        for (const char* name : {"/CLPR/C1.MP4", "/CLPR/C2.MP4"})
            std::ofstream(bpav + name) << "clip";
        std::ofstream(base + "cam/outside.MP4") << "outside";
        fs::create_symlink(base + "cam/outside.MP4", bpav + "/CLPR/link.MP4");
        return bpav;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = ProfileFolder();
    const std::string xml = folder + "/MEDIAPRO.XML";
    {
        std::ofstream out(xml, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    for (const std::string& clip : discfolders::ReadMediaProfileClips(xml)) {
        if (clip.compare(0, folder.size() + 1, folder + "/") != 0)
            std::abort();
        const fs::path file = fs::canonical(clip, ec);
        if (ec || !fs::is_regular_file(file) || file.string().compare(0, base.string().size() + 1, base.string() + "/") != 0)
            std::abort();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<?xml version=\"1.0\"?><MediaProfile xmlns=\"urn:example:camcorder:profile\"><Contents>"
        "<Material><Component uri=\"./CLPR/C1.MP4\" type=\"MP4\"/></Material>"
        "<Material><Component uri=\"CLPR\\C2.MP4\" type=\"MP4\"/></Material>"
        "<Material><Component uri=\"./CLPR/link.MP4\" type=\"MP4\"/></Material>"
        "<Material><Component uri=\"../outside.MP4\" type=\"MP4\"/></Material></Contents></MediaProfile>",
        "<MediaProfile><Contents><Material><Component uri='CLPR/C1.MP4' type='MP4'/>"
        "<Component uri='./CLPR/./C2.MP4' type='MP4'/></Material></Contents></MediaProfile>",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
