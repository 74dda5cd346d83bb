/*
 * Decides whether a location can still be shown and which files a folder scan lists. The listing
 * test uses a fixed set of extensions inside the titles folder, and elsewhere hides wave files
 * that stand for another file. For that it walks the RIFF chunks of a companion project through a
 * read callback, so that one walk serves both bytes in memory and files. Nothing is cached: each
 * test of a wave file opens its companion again.
 */
#include "ExplorerV3/ExplorerLocations.h"

#include "ExplorerV3/ExplorerContentFolders.h"
#include "explorer/engine/ExplorerPaths.h"
#include "project/ProjectHeaderChunks.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

namespace explorerv3 {
namespace {

// Reads size bytes at an offset; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* out, size_t size)>;

// Joins single bytes, so neither the alignment of p nor the byte order of the machine matters.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Gives the value Le32 reads for the same four characters: "RIFF" becomes 0x46464952. The array
// type admits only texts of exactly four characters.
constexpr uint32_t Id(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

constexpr uint32_t kStandInFlag = 0x2000000u; // bit 25 of the project flags
// Limits the buffer for a name, whose size is read from the file.
constexpr uint32_t kMaxName = 4096;

// One pass from front to back. The first HOVN chunk decides: it counts only if SHDP and a PROI
// with the flag set came before it, otherwise the answer is empty.
std::string WalkCompanion(const ReadAt& read, uint64_t total) {
    uint8_t head[12];
    if (!read(0, head, sizeof head) || Le32(head) != Id("RIFF") || Le32(head + 8) != Id("KVOR"))
        return {};
    // The RIFF size leaves out its own 8 bytes, so a size of 100 ends at 108, or earlier if the
    // data is shorter. The 64-bit sum cannot wrap even for the largest size.
    const uint64_t end = std::min<uint64_t>(total, 8ull + Le32(head + 4));
    bool header = false, standIn = false;
    // The first chunk follows the 12 bytes of id, size and form type. A rest of fewer than 8 bytes
    // holds no chunk header and ends the walk.
    for (uint64_t at = 12; at + 8 <= end;) {
        uint8_t ck[8];
        if (!read(at, ck, sizeof ck))
            return {};
        const uint32_t id = Le32(ck), size = Le32(ck + 4);
        const uint64_t data = at + 8;
        if (data + size > end)
            return {}; // cut short
        if (id == Id("SHDP")) {
            header = true;
        } else if (id == Id("PROI")) {
            uint8_t flags[4];
            // The size test keeps the four flag bytes inside this chunk; a short one would yield
            // bytes of the next.
            if (size < PROI_FLAGS + 4 || !read(data + PROI_FLAGS, flags, 4))
                return {};
            standIn = (Le32(flags) & kStandInFlag) != 0;
        } else if (id == Id("HOVN")) {
            if (!header || !standIn || size == 0 || size > kMaxName)
                return {};
            // The extra zero ends a name stored without a terminator; one with a terminator is cut
            // at its first zero.
            std::vector<char> name(size + 1, '\0');
            if (!read(data, name.data(), size))
                return {};
            return std::string(name.data());
        }
        // Chunks start at even offsets: data at 20 with size 5 is followed by a pad byte, and the
        // next chunk is at 26. Each round moves on by at least 8, so the loop ends.
        at = data + size + (size & 1);
    }
    return {};
}

} // namespace

std::string CompanionSourceOfBytes(const uint8_t* data, size_t size) {
    if (!data)
        return {};
    return WalkCompanion(
        [&](uint64_t offset, void* out, size_t n) {
            // The offset is tested first, so that size - offset cannot wrap below zero.
            if (offset > size || n > size - offset)
                return false;
            std::memcpy(out, data + offset, n);
            return true;
        },
        size);
}

std::string CompanionSourceOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    std::string source;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        source = WalkCompanion(
            [&](uint64_t offset, void* out, size_t n) {
                // A short read counts as a failure, as ReadAt demands.
                return ::pread(fd, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
            },
            static_cast<uint64_t>(st.st_size));
    ::close(fd);
    return source;
}

} // namespace explorerv3

namespace {

// Only the text is lowered, so the tail must be passed in lower case.
bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && explorer::LowerAscii(text.substr(text.size() - n)) == tail;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool ExplorerLocationExists(const char* location) {
    if (!location || !*location)
        return false;
    const std::string text(location);
    switch (explorer::SchemeOf(text)) {
    case kSchemeFileSystem: {
        // Drops the four characters of "fs::"; what is left is a plain path.
        const std::string path = text.substr(4);
        if (path.empty() || path == explorer::kDriveListPath)
            return true; // the list of drives
        // Through the platform, which also knows the CD drives of disc images.
        return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    case kSchemeDatabase:
    case kSchemeAlbum:
    case kSchemeSubWindows:
    case kSchemeDisc:
        return true;
    default:
        return false;
    }
}

bool ExplorerFilterFile(const char* folder, const char* fileName) {
    if (!folder || !fileName)
        return false;
    const std::string lowerFolder = explorer::LowerAscii(folder);
    const std::string titles = explorer::LowerAscii(explorerv3::CurrentContentFolders()[explorerv3::kFolderTitles]);
    // The titles folder is compared with and without its trailing separator.
    const std::string titlesBare = titles.size() > 1 && titles.back() == '/' ? titles.substr(0, titles.size() - 1)
                                                                            : titles;
    // A plain substring search, so sub-folders of the titles folder follow its rule too. There the
    // extension list alone decides, and the companion test is not reached.
    if (!titlesBare.empty() && lowerFolder.find(titlesBare) != std::string::npos) {
        if (lowerFolder.find("icons") != std::string::npos)
            return false;
        const std::string name(fileName);
        for (const char* ext : {".ttl", ".rtf", ".tpt", ".tfx", ".cfx"})
            if (EndsWithNoCase(name, ext))
                return true;
        return false;
    }
    return !IsCompanionWaveFile(folder, fileName);
}

bool IsCompanionWaveFile(const char* folder, const char* fileName) {
    if (!folder || !fileName)
        return false;
    const std::string name(fileName);
    if (!EndsWithNoCase(name, ".wav"))
        return false;
    const std::string path = explorer::WithSeparator(folder) + name;
    // Swaps the last four characters, so "song.wav" looks for "song.HDP" in the same folder.
    const std::string companion = path.substr(0, path.size() - 4) + ".HDP";
    const std::string source = explorerv3::CompanionSourceOfFile(companion);
    // If the named source is gone, the wave file stays listed, since nothing else would stand for
    // the sound.
    return !source.empty() && IsRegularFile(source);
}
