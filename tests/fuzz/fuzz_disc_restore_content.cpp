// A backup disc's content list of any content, and the restore of its tracks' media from a disc
// with a clip and a title set into a fresh folder. The list keeps to its limit of tracks, a path
// on the disc never leaves the disc, and every copy lands inside the folder: nothing is written
// anywhere else, whatever the list names.
#include "disc/DiscRestore.h"

#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const std::string& Scratch() {
    static const std::string folder = fuzzscratch::Folder("fuzz_disc_restore_content");
    return folder;
}

// The disc: a clip at its root and title set 1 of three parts with its part 0.
const std::string& DiscRoot() {
    static const std::string root = [] {
        const std::string r = Scratch() + "disc";
        fs::create_directories(r + "/VIDEO_TS");
        for (const char* name : {"/clip.mpg", "/VIDEO_TS/VTS_01_0.VOB", "/VIDEO_TS/VTS_01_1.VOB",
                                 "/VIDEO_TS/VTS_01_2.VOB", "/VIDEO_TS/VTS_02_1.VOB"})
            std::ofstream(r + name, std::ios::binary) << name;
        return r;
    }();
    return root;
}

std::set<std::string> FilesOf(const std::string& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        files.insert(it->path().string());
    return files;
}

bool HasDotDot(const std::string& path) {
    for (const auto& part : fs::path(path))
        if (part == "..")
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = DiscRoot();
    const std::string list = Scratch() + "Content.plv";
    const std::string folder = Scratch() + "restored/";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    {
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        // Half the inputs start with a real head, so that the tracks are reached.
        if (size && (data[0] & 1))
            out << "[DISK]\nName=Disque\n[Track_1]\nOrigin=";
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::set<std::string> before = FilesOf(Scratch());
    DiscContentList content;
    const bool read = ReadDiscContentList(list.c_str(), content);
    if (!read && (!content.name.empty() || !content.tracks.empty()))
        std::abort(); // a refused list hands nothing back
    if (read && content.name.empty())
        std::abort();
    if (content.tracks.size() > size_t(kMaxContentTracks))
        std::abort();
    int number = 0;
    for (const DiscContentTrack& track : content.tracks) {
        if (++number > 4)
            break; // a few tracks are enough to reach every kind of path
        const std::string onDisc = DiscPathOnDrive(root.c_str(), track.path);
        if (!onDisc.empty() && (onDisc.compare(0, root.size() + 1, root + "/") != 0 || HasDotDot(onDisc)))
            std::abort(); // a path of the list stays on the disc
        if (OnDiscSourcePath(track.path).size() != track.path.size())
            std::abort();
        if (IsPlainFileName(track.origin) && fs::path(track.origin).has_parent_path())
            std::abort();
        std::vector<std::string> restored;
        const int result = RestoreTrackFiles(root.c_str(), folder, track, number, &restored);
        if ((result == RESTORE_DONE) != !restored.empty())
            std::abort();
        for (const std::string& copy : restored)
            if (fs::path(copy).parent_path() != fs::path(folder).parent_path() || !fs::is_regular_file(copy))
                std::abort(); // every copy is a file of the folder
    }
    // Nothing new outside the folder.
    for (const std::string& file : FilesOf(Scratch()))
        if (!before.count(file) && file.compare(0, folder.size(), folder) != 0)
            std::abort();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Lists as the disc maker writes them: a clip and a title set, a name already taken twice,
    // and lists that try to leave the folder or the disc.
    static const char* const seeds[] = {
        "[DISK]\nName=Vacances\n[Track_1]\nOrigin=clip.mpg\nFile=Film1\nPath=E:\\clip.mpg\n"
        "[Track_2]\nOrigin=Film2.mpg\nFile=Film2\nPath=E:\\VIDEO_TS\\VTS_01_1.VOB\n",
        "[DISK]\nName=D\n[Track_1]\nOrigin=a.mpg\nFile=A\nPath=E:/clip.mpg\n[Track_2]\nOrigin=a.mpg\nFile=A\n"
        "Path=E:/clip.mpg\n[Track_3]\nOrigin=a.mpg\nFile=A\nPath=E:/clip.mpg\n",
        "[DISK]\nName=D\n[Track_1]\nOrigin=..\\..\\x.mpg\nFile=A\nPath=E:\\clip.mpg\n"
        "[Track_2]\nOrigin=/tmp/x\nFile=B\nPath=E:\\..\\..\\clip.mpg\n"
        "[Track_3]\nOrigin=c.mpg\nFile=C\nPath=E:\\VIDEO_TS\\..\\clip.mpg\n",
        "[DISK]\nName=D\n[Track_1]\nOrigin=v.VOB\nFile=V\nPath=E:\\VIDEO_TS\\vts_01_1.vob\n[Track_2]\n"
        "Origin=w.mpg\nFile=W\nPath=clip.mpg\n[Track_3]\nOrigin=\nFile=\nPath=E:\\\n",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
