/*
 * Turns the raw records of the album service into what the dialog can show or store: identifiers
 * and texts, tree places, target paths, progress lines and thumbnail names. A record starts in one
 * of the node factories, is filled by the client and goes through Terminate before its texts are
 * used as C strings. Download paths are built in one place, which cleans each name, chooses the
 * extension and tests the result against the download folder on disk. Apart from the log-in
 * counter nothing here keeps state between calls; only the path test and the thumbnail removal
 * touch the file system.
 */
#include "online/album/AlbumSyncRules.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The length search stops at the field's size, so a field the client filled to its last byte is
// read whole and not beyond. It therefore works even before Terminate has run.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// A text that fills the field loses its last byte; a shorter one stays as it is.
template <size_t N> void TerminateField(char (&field)[N]) {
    field[N - 1] = '\0';
}

// Only A to Z change. Bytes of accented UTF-8 letters pass through untouched, and the result does
// not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

constexpr char kThumbnailPrefix[] = "oxu-thumb-";

} // namespace

// The kind stays 0 here, so Id gives 0 and the text methods give empty strings until a factory has
// set a kind.
TOXUNode::TOXUNode() {
    std::memset(&media, 0, sizeof media);
}

// The factories set kind and the record's own size together, so the record can be handed to the
// client at once. Id, Name, Description and Terminate pick the union member by kind, which must
// match the member that was filled.
TOXUNode TOXUNode::Folder() {
    TOXUNode n;
    n.kind = kOxuNodeFolder;
    n.folder.size = sizeof n.folder;
    return n;
}

TOXUNode TOXUNode::Album() {
    TOXUNode n;
    n.kind = kOxuNodeAlbum;
    n.album.size = sizeof n.album;
    return n;
}

TOXUNode TOXUNode::Media() {
    TOXUNode n;
    n.kind = kOxuNodeMedia;
    n.media.size = sizeof n.media;
    return n;
}

int32_t TOXUNode::Id() const {
    switch (kind) {
    case kOxuNodeFolder:
        return folder.id;
    case kOxuNodeAlbum:
        return album.id;
    case kOxuNodeMedia:
        return media.id;
    default:
        return 0;
    }
}

std::string TOXUNode::Name() const {
    switch (kind) {
    case kOxuNodeFolder:
        return FieldText(folder.name, sizeof folder.name);
    case kOxuNodeAlbum:
        return FieldText(album.name, sizeof album.name);
    case kOxuNodeMedia:
        return FieldText(media.name, sizeof media.name);
    default:
        return {};
    }
}

std::string TOXUNode::Description() const {
    switch (kind) {
    case kOxuNodeFolder:
        return FieldText(folder.description, sizeof folder.description);
    case kOxuNodeAlbum:
        return FieldText(album.description, sizeof album.description);
    case kOxuNodeMedia:
        return FieldText(media.description, sizeof media.description);
    default:
        return {};
    }
}

// Has to run after each call that fills the record and before its texts are used as plain C
// strings. Only the member named by kind is written, since the members share their memory.
void TOXUNode::Terminate() {
    switch (kind) {
    case kOxuNodeFolder:
        TerminateField(folder.name);
        TerminateField(folder.description);
        break;
    case kOxuNodeAlbum:
        TerminateField(album.name);
        TerminateField(album.description);
        TerminateField(album.categories);
        break;
    case kOxuNodeMedia:
        TerminateField(media.name);
        TerminateField(media.description);
        break;
    default:
        break;
    }
}

AlbumTreePlace PlaceOfFolder(const TOXUFolderInfo& folder) {
    return folder.id != 0 ? AlbumTreePlace::TopExpanded : AlbumTreePlace::Hidden;
}

// Both identifiers must be set: album 5 of folder 0 goes to the top because its folder is hidden,
// and album 0 of folder 7 goes to the top as well.
AlbumTreePlace PlaceOfAlbum(const TOXUFolderInfo& folder, const TOXUAlbumInfo& album) {
    return folder.id != 0 && album.id != 0 ? AlbumTreePlace::BelowFolder : AlbumTreePlace::Top;
}

// A count of -5 becomes 0 and 250000 becomes 100000, so a broken count from the client can neither
// start a wrong loop nor keep a worker busy without end.
int32_t SaneCount(int32_t count) {
    return std::clamp<int32_t>(count, 0, kOxuMaxRecordsPerLevel);
}

const char* NodeTypeName(int32_t kind) {
    switch (kind) {
    case kOxuNodeMedia:
        return "media";
    case kOxuNodeAlbum:
        return "album";
    case kOxuNodeFolder:
        return "folder";
    default:
        return "";
    }
}

bool IsRememberedNode(const TOXUNode& node, int32_t id, const std::string& type) {
    // Identifier 0 or an empty type means that nothing is remembered. Without this test a node of
    // unknown kind, with Id 0 and an empty type name, would match.
    if (id == 0 || type.empty())
        return false;
    return node.Id() == id && type == NodeTypeName(node.kind);
}

bool LoginAttempts::MayTry(const std::string& email, const std::string& password) const {
    if (m_refusals >= 3)
        return false;
    // The flag keeps an empty email and password from matching the members' empty start values
    // before the first refusal.
    return !(m_any && email == m_lastEmail && password == m_lastPassword);
}

// MayTry changes nothing itself, so the caller has to report each refused log-in here for the
// limit of three to work.
void LoginAttempts::Refused(const std::string& email, const std::string& password) {
    ++m_refusals;
    m_any = true;
    m_lastEmail = email;
    m_lastPassword = password;
}

// Takes the media's own kind, not the node kind of TOXUNode. The empty result for other values
// makes ComputeAlbumTarget refuse the media.
const char* MediaKindExtension(int32_t kind) {
    switch (kind) {
    case 1:
        return ".jpg";
    case 2:
        return ".mp3";
    case 4:
        return ".wmv";
    case 6:
        return ".flv";
    default:
        return "";
    }
}

bool IsKnownMediaExtension(const std::string& extension) {
    const std::string e = Lower(extension);
    return e == ".jpg" || e == ".mp3" || e == ".wmv" || e == ".flv";
}

std::string CleanPathComponent(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        // The unsigned value matters where char is signed: UTF-8 bytes from 128 up would be
        // negative there, count as control bytes and vanish from the name.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || c == '?' || c == '~')
            continue;
        switch (c) {
        case '"':
            out += '\'';
            break;
        case '*':
        case '/':
        case '\\':
            out += '-';
            break;
        case ':':
            out += ';';
            break;
        case '<':
            out += '(';
            break;
        case '>':
            out += ')';
            break;
        case '|':
            out += '!';
            break;
        default:
            out += ch;
        }
    }
    // Tested after the removals, because "?.." only becomes ".." through them. Such a component
    // would lead to the parent folder; a name that lost all its characters ends here too.
    if (out.find_first_not_of('.') == std::string::npos)
        return {};
    return out;
}

// With download folder "/d", folder "Trips", album "Rome" and a media of kind 1, "Sea.JPG" gives
// "/d/Trips/Rome/Sea.JPG" and "Sea.png" gives "/d/Trips/Rome/Sea.jpg". The target is written only
// on success.
bool ComputeAlbumTarget(const std::string& downloadFolder, const std::string& folderName,
                        const std::string& albumName, const std::string& mediaName, int32_t kind,
                        AlbumTarget* target) {
    if (!target || downloadFolder.empty() || albumName.empty() || mediaName.empty())
        return false;
    // The base name and the extension of the media's name; a known extension of the kind is kept
    // as it is written.
    const std::string name = CleanPathComponent(mediaName);
    // Only the last dot counts, so "v1.5" of kind 1 becomes "v1.jpg". A dot in first place starts
    // no extension: ".cover" becomes ".cover.jpg".
    const size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string own = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    const std::string kindExtension = MediaKindExtension(kind);
    std::string extension;
    if (!own.empty() && IsKnownMediaExtension(own) && Lower(own) == kindExtension)
        extension = own;
    else
        extension = kindExtension;
    if (extension.empty())
        return false;
    // Cutting the extension can leave dots only: "...jpg" passes the first cleaning, but its base
    // is "..", which this second one empties, so the media is refused.
    base = CleanPathComponent(base);
    const std::string album = CleanPathComponent(albumName);
    const std::string folder = CleanPathComponent(folderName);
    if (base.empty() || album.empty())
        return false;
    std::string at = downloadFolder;
    if (at.back() != '/')
        at += '/';
    // A folder name that is empty, or empty once cleaned, just drops its level; an empty album or
    // base name has already ended the call.
    if (!folder.empty())
        at += folder + '/';
    at += album + '/';
    const std::string path = at + base + extension;
    // Clean names are not enough, as an existing folder on the way may be a link that leads out of
    // the download folder.
    if (!LiesBelowFolder(path, downloadFolder))
        return false;
    target->folder = at;
    target->path = path;
    return true;
}

// Both paths are resolved with their links as far as they exist, the rest by its text alone, so
// the file need not be there yet. Comparing whole elements keeps "/d/albums2" from counting as
// below "/d/albums". A path that cannot be resolved counts as outside.
bool LiesBelowFolder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        return false;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return false;
    auto r = root.begin();
    auto p = resolved.begin();
    // An empty last element of the root is its trailing separator.
    for (; r != root.end(); ++r, ++p) {
        if (r->empty())
            continue;
        if (p == resolved.end() || *p != *r)
            return false;
    }
    // Something must be left after the root's elements: the folder itself does not lie below
    // itself.
    return p != resolved.end();
}

std::string FormatAlbumSize(int64_t size) {
    static const char* const kUnits[] = {"%.2f KB", "%.2f MB", "%.2f GB", "%.2f TB"};
    double value = static_cast<double>(size);
    int divisions = 0;
    // 1023 stays plain "1023", 1536 gives "1.50 KB". The limit of four divisions keeps the index
    // inside kUnits, so anything larger stays in TB. A negative size is never divided.
    while (divisions < 4 && static_cast<int64_t>(value / 1024.0) >= 1) {
        value /= 1024.0;
        ++divisions;
    }
    char text[64];
    if (divisions == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(size));
    else
        std::snprintf(text, sizeof text, kUnits[divisions - 1], value);
    return text;
}

std::string FormatDownloadStatus(const std::string& name, uint64_t done, uint64_t total, int64_t elapsed,
                                 int64_t fileSize) {
    if (done == 0 || total == 0 || elapsed <= 0 || done > total || fileSize <= 0)
        return {};
    // Progress is scaled to the file's size, so done and total may use another unit. With 50 of
    // 200 and a file of 4000000 bytes, 1000000 are fetched. The floating type keeps the product
    // from overflowing 64 bits.
    const int64_t fetched =
        static_cast<int64_t>(static_cast<long double>(done) * fileSize / static_cast<long double>(total));
    if (fetched <= 0)
        return {};
    // Elapsed counts seconds, as the split into hours below shows. After 10 seconds the example
    // runs at 100000 bytes a second and has 30 seconds left, "00:00:30". A rate below one byte a
    // second becomes 0 and must end here, before the division.
    const int64_t rate = fetched / elapsed;
    if (rate <= 0)
        return {};
    const int64_t remaining = (fileSize - fetched) / rate;
    char time[48];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", static_cast<long long>(remaining / 3600),
                  static_cast<long long>(remaining / 60 % 60), static_cast<long long>(remaining % 60));
    CString text;
    // A translated string 6562 has to keep four "%s" in this order: name, fetched size, full size,
    // time left.
    text.Format(LoadResStringDefault(6562, "%s  %s de %s; %s restant"), name.c_str(),
                FormatAlbumSize(fetched).c_str(), FormatAlbumSize(fileSize).c_str(), time);
    return static_cast<const char*>(text);
}

std::string SelectAllButtonText(bool running, bool allChecked) {
    if (running)
        return static_cast<const char*>(LoadResStringDefault(1583, "Annuler"));
    return static_cast<const char*>(allChecked ? LoadResStringDefault(6551, "Annuler la sélection")
                                               : LoadResStringDefault(6550, "Sélectionner tous les médias"));
}

double WaitPictureOpacity(int step) {
    if (step <= 20)
        return 0.05 * step;
    // From step 20 on the pulse repeats every 40 steps: full at 20, half at 40, full again at 60.
    // Both branches meet at 0.5, so the picture does not jump.
    const int a = (step - 20) % 40;
    return a < 20 ? 1.0 - 0.025 * a : 0.5 + 0.025 * (a - 20);
}

std::string AlbumToolTipText(const TOXUNode& node) {
    std::string text = node.Name() + "\n" + node.Description() + "\n";
    if (node.kind == kOxuNodeMedia && node.media.fileSize != 0)
        text += FormatAlbumSize(node.media.fileSize);
    if (text.size() > 1023) {
        size_t n = 1023;
        // text[n] is the first byte cut off. If it continues a UTF-8 character, the cut moves back
        // to that character's start: one lying on bytes 1022 to 1024 is dropped whole and 1022
        // bytes remain.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        text.resize(n);
    }
    return text;
}

std::string AlbumThumbnailFolder(const std::string& cacheRoot) {
    // An empty root must not turn into a path from the file system's root; RunAlbumLoadJob fetches
    // no thumbnails when its folder is empty.
    if (cacheRoot.empty())
        return {};
    std::string folder = cacheRoot;
    if (folder.back() != '/')
        folder += '/';
    return folder + "movanto/album-thumbnails/";
}

bool IsAlbumThumbnailName(const std::string& name) {
    return name.rfind(kThumbnailPrefix, 0) == 0;
}

void ClearAlbumThumbnails(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Only this level is walked. A missing folder sets ec at once and the loop does not start; an
    // error on a single entry goes to the other code and does not stop the walk.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // is_regular_file follows links, so the second test is what leaves a link alone, whatever
        // its name.
        if (it->is_regular_file(kind) && !it->is_symlink(kind) &&
            IsAlbumThumbnailName(it->path().filename().string()))
            fs::remove(it->path(), kind);
    }
}
