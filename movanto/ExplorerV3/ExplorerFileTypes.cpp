/*
 * Sorts files by extension into list images and preview kinds. The groups are joined once into one
 * lower-case text, and an extension's key is its offset in that text; ranges of offsets lead from
 * the key back to the group's image. FileImageIndex uses that image first and turns to
 * GenericEntryImage when the table has none, which in turn asks the system's MIME lists whether
 * the extension is registered.
 */
#include "ExplorerV3/ExplorerFileTypes.h"

#include "explorer/engine/ExplorerPaths.h"

#include "model/FileLists.h"

#include <windows.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <set>
#include <vector>

namespace explorerv3 {
namespace {

// Several extensions run together, each starting with its dot, and the image they share; -1 marks
// extensions that are known but have no image of their own.
struct Group {
    const char* entries;
    int image;
};

// In this order: an extension belongs to the first entry that begins with it.
constexpr Group kGroups[] = {
    {".wav.mp3.wma.aif.aiff.aifc.mpa.m1a.m2a.ogg", 29},
    {".avi.mov.mpg.woxv.mp2.qt.m1v.m2v.mpeg.dv.raw.dif", 30},
    {".mp4.3gp", 30},
    {".wmv.asf.vob.m2t.pva.ts.mts.m2ts", 30},
    {".vis", 40},
    {".bmp.jpg.tif.tga.jpeg.tiff.gif", 31},
    {".woxb", 31},
    {".dib.rle.jpe.jfif.pcx.png.ppm.pgm.psd.ras.sun.pdp.pcd", 31},
    {".cda", 44},
    {".mid", 33},
    {".vfx", 38},
    {".ttl", 36},
    {".RTF", 10},
    {".tpt.tfx", 36},
    {".VIP", 34},
    {".OTN", 34},
    {".OYK", 34},
    {".OVZ", 34},
    {".OVQ", 34},
    {".DIP", 47},
    {".SYN", 42},
    {".asx.url.cmf", 32},
    {".tak", 43},
    {".cfx", 45},
    {".afx", 37},
    {".ifx", 35},
    {".3fx", 41},
    {".snd.LMS", -1},
    {".alb.slq", 34},
    {".M3D.T3D", 41},
    {".SIS", -1},
    {".MTP", 10},
    {".S3D", 49},
    {".MIS", 10},
    {".LNK", 9},
    {".EDL.CTF.FLV", -1},
    {".OVK", 47},
    {".DLL", -1},
    {".MFI.OPJ", 47},
    {".x3d.tod.mod", -1},
    // Today's video containers, after every older entry so that no group key moves.
    {".mkv.webm", 30},
};

// Offsets into the joined text, begin included and end not. The first group covers 0 to 42 with
// image 29, so ".avi" has key 42 and falls in the second.
struct Range {
    size_t begin;
    size_t end;
    int image;
};

struct Table {
    std::string text;
    std::vector<Range> ranges;
};

// Built on the first call and never changed after, so references into it stay valid.
const Table& KnownTable() {
    static const Table table = [] {
        Table t;
        for (const Group& g : kGroups) {
            const size_t begin = t.text.size();
            // Lookups use lower-case extensions, so entries written as ".RTF" must be lowered too
            // or they would never be found.
            t.text += explorer::LowerAscii(g.entries);
            t.ranges.push_back({begin, t.text.size(), g.image});
        }
        return t;
    }();
    return table;
}

bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e)
            return true;
    return false;
}

// stat follows links: a link to a regular file counts, a folder does not.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

const std::string& KnownExtensions() {
    return KnownTable().text;
}

// The folder is cut off first, so a dot in it is not taken for an extension. A name without a dot
// comes back whole: "a.b/Readme" gives "readme".
std::string ExtensionOfName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return explorer::LowerAscii(dot == std::string::npos ? name : name.substr(dot));
}

int FindKnownExtension(const std::string& fileName) {
    const std::string ext = ExtensionOfName(fileName);
    if (ext.empty())
        return -1;
    // The search also accepts the beginning of a longer entry: ".jpe" gets the key of ".jpeg",
    // which stands earlier in the text.
    const size_t at = KnownExtensions().find(ext);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string KnownExtensionEntry(int key) {
    const std::string& text = KnownExtensions();
    // Only a key that stands on a dot names an entry; any other gives an empty string.
    if (key < 0 || static_cast<size_t>(key) >= text.size() || text[key] != '.')
        return {};
    const size_t next = text.find('.', key + 1);
    return text.substr(key, next == std::string::npos ? std::string::npos : next - key);
}

int ExtensionImageIndex(const std::string& fileName) {
    const int key = FindKnownExtension(fileName);
    if (key < 0)
        return -1;
    // The ranges cover the text without gaps, so a found key lands in one of them; the result can
    // still be -1, as for ".dll".
    for (const Range& r : KnownTable().ranges)
        if (static_cast<size_t>(key) >= r.begin && static_cast<size_t>(key) < r.end)
            return r.image;
    return -1;
}

PreviewKind ExtensionPreviewKind(const std::string& fileName) {
    const int key = FindKnownExtension(fileName);
    if (key < 0)
        return kPreviewNone;
    const std::string entry = KnownExtensionEntry(key);
    const int image = ExtensionImageIndex(fileName);
    // ".tod" and ".mod" belong to a group without an image, so they have to be asked for by name.
    if (image == 30 || OneOf(entry, {".tod", ".mod"}))
        return kPreviewMedia;
    if (image == 31)
        return kPreviewPicture;
    // Only ".wav" gets the wave preview; ".mp3" shares its image 29 but ends at kPreviewNone.
    if (entry == ".wav")
        return kPreviewWave;
    if (OneOf(entry, {".ovz", ".ovq", ".tak", ".ovk", ".mfi", ".opj"}))
        return kPreviewProject;
    if (image == 40 || OneOf(entry, {".vfx", ".tpt", ".tfx", ".syn", ".cfx", ".afx", ".ifx", ".3fx", ".m3d",
                                     ".t3d", ".s3d"}))
        return kPreviewIconFile;
    return kPreviewNone;
}

bool IsExtensionRegistered(const std::string& extension) {
    static std::once_flag once;
    static std::set<std::string> globs;
    // The lists are read once per process, so types registered later are not noticed. A missing
    // file adds nothing, and without both every extension counts as unregistered.
    std::call_once(once, [] {
        // globs2 lines are "weight:type:glob[:flags]", globs lines "type:glob".
        for (const char* file : {"/usr/share/mime/globs2", "/usr/share/mime/globs"}) {
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                if (line.empty() || line[0] == '#')
                    continue;
                // This pattern fits both line forms: "50:audio/x-wav:*.wav" leaves ".wav", and the
                // cut at the next colon removes any flags.
                const size_t star = line.find(":*.");
                if (star == std::string::npos)
                    continue;
                std::string glob = line.substr(star + 2);
                const size_t colon = glob.find(':');
                if (colon != std::string::npos)
                    glob.resize(colon);
                // The set is searched for exact text, so globs with further wildcards could never
                // match and are left out.
                if (glob.find_first_of("*?[") == std::string::npos)
                    globs.insert(explorer::LowerAscii(glob));
            }
        }
    });
    if (extension.size() < 2 || extension[0] != '.')
        return false;
    return globs.count(explorer::LowerAscii(extension)) != 0;
}

int GenericEntryImage(int entryKind, const std::string& fileName, int driveType) {
    switch (entryKind) {
    case 1: // a drive
        switch (driveType) {
        case DRIVE_REMOVABLE:
            return 2;
        case DRIVE_REMOTE:
            return 5;
        case DRIVE_CDROM:
            return 1;
        case DRIVE_RAMDISK:
            return 4;
        default:
            return 3;
        }
    case 2:
        return 7;
    case 3: {
        const size_t dot = fileName.find_last_of('.');
        const size_t slash = fileName.find_last_of('/');
        // A last dot before the last separator belongs to a folder: "/a.b/readme" has no extension
        // and gets 26.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            return 26;
        const std::string ext = explorer::LowerAscii(fileName.substr(dot));
        if (ext == ".exe" || ext == ".bat")
            return 19;
        return IsExtensionRegistered(ext) ? 10 : 26;
    }
    default:
        return 12;
    }
}

std::string FindEffectIconFile(const std::string& path) {
    const explorer::PathParts parts = explorer::SplitPath(path);
    if (parts.name.empty())
        return {};
    const std::string icons = parts.folder + "Icons/";
    // The effect's own picture wins over the folder's default: "fx/Glow.vfx" tries
    // "fx/Icons/Glow.jpg", then "fx/Icons/_default_.jpg".
    for (const std::string& candidate : {icons + parts.name + ".jpg", icons + "_default_.jpg"})
        if (FileExists(candidate))
            return candidate;
    return {};
}

int FileImageIndex(const std::string& path, bool isFile, int entryKind, int driveType) {
    int index = -1;
    if (isFile) {
        index = ExtensionImageIndex(path);
        const auto& files = FileListServices();
        // Asked after the table, so a style folder file gets this image whatever its extension
        // says; the hook may be unset.
        if (files.isStyleFolderFile && files.isStyleFolderFile(path.c_str(), 1))
            index = kImageStyleClipEffect;
    }
    // 0 counts as no image, just like -1; drives and folders always come here, as the table is
    // read only for files.
    if (index == -1 || index == 0)
        index = GenericEntryImage(entryKind, path, driveType);
    return index;
}

// Treats the path as a plain file (entry kind 3), for which the drive type is not read; a null
// path gives -1.
int FileTypeImageIndex(const char* path) {
    return path ? FileImageIndex(path, true, 3, 0) : -1;
}

} // namespace explorerv3
