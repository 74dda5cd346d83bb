// The hard-disk cleaner's entries, file kinds and folder rules.
#include "dialogs/CleanerEntries.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"

#include <win32/file_probe.h>
#include <win32/find_names.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

// ---- Status reads -----------------------------------------------------------------------------

namespace {

// Remembers the last status read of this thread while a CHDCStatusScope is open. It holds one
// path, so asking for a, b and a again reads three times.
struct TStatusMemo {
    int depth = 0;
    bool valid = false;
    std::string path;
    struct stat st {};
    int error = 0; // errno of a failed read, 0 when it succeeded
};

thread_local TStatusMemo t_StatusMemo;

} // namespace

// Scopes may nest: the outermost one alone forgets the remembered read, on entry and on exit, so
// no result from outside a scope is used inside it.
CHDCStatusScope::CHDCStatusScope() {
    if (t_StatusMemo.depth++ == 0)
        t_StatusMemo.valid = false;
}

CHDCStatusScope::~CHDCStatusScope() {
    if (--t_StatusMemo.depth == 0)
        t_StatusMemo.valid = false;
}

int CleanerLinkStatus(const char* path, struct stat* st) {
    TStatusMemo& m = t_StatusMemo;
    // A remembered failure is answered like a fresh one, with -1 and the same errno, so callers
    // can't tell the two apart.
    if (m.depth > 0 && m.valid && m.path == path) {
        if (m.error) {
            errno = m.error;
            return -1;
        }
        *st = m.st;
        return 0;
    }
    const int r = lstat(path, st);
    if (m.depth > 0) {
        m.valid = true;
        m.path = path;
        m.error = r == 0 ? 0 : errno;
        if (r == 0)
            m.st = *st;
    }
    return r;
}

int CleanerStatus(const char* path, struct stat* st) {
    // A name that cannot be read without following cannot be read following either; one that
    // is no link reads the same both ways.
    const int r = CleanerLinkStatus(path, st);
    if (r != 0 || !S_ISLNK(st->st_mode))
        return r;
    // Reached for links alone; this second read follows the link and is not remembered.
    return stat(path, st);
}

// ---- Folder listings --------------------------------------------------------------------------

namespace {

struct TListings {
    int depth = 0;
    // An unordered_map leaves its elements in place when it grows, so a pointer to a listing stays
    // good until the outermost scope empties the table.
    std::unordered_map<std::string, CHDCFolderListing> folders; // listed ones, by folder
    std::unordered_map<std::string, bool> unlisted;             // folders that cannot be listed
    // The folder asked last (the handlers ask about one folder many times in a row) and its
    // listing, null when it cannot be listed; the listings never move while the scope lasts.
    bool lastValid = false;
    std::string lastFolder;
    const CHDCFolderListing* last = nullptr;
};

thread_local TListings t_Listings;

} // namespace

// Listings are looked up by the text of the folder, so two spellings of one folder must not both
// pass. "/a/b.txt" and "/a/.b" are plain; "/a//b", "/a/", "/a/./b" and a lone "/" are not.
bool IsPlainAbsolutePath(const char* path) {
    // Every part a plain name: no '\\', no empty part ("//", a trailing '/'), no "." or ".." part.
    if (!path || path[0] != '/' || std::strchr(path, '\\'))
        return false;
    for (const char* slash = path; slash; slash = std::strchr(slash + 1, '/')) {
        const char* part = slash + 1;
        if (part[0] == '/' || part[0] == '\0')
            return false;
        if (part[0] == '.' && (part[1] == '/' || part[1] == '\0' ||
                               (part[1] == '.' && (part[2] == '/' || part[2] == '\0'))))
            return false;
    }
    return true;
}

CHDCListingScope::CHDCListingScope() {
    ++t_Listings.depth;
}

// When the outermost scope ends, the listings are freed and the pointers that CleanerFolderListing
// returned go with them.
CHDCListingScope::~CHDCListingScope() {
    if (--t_Listings.depth == 0)
        t_Listings = TListings{};
}

uint64_t CHDCFolderListing::HashName(const char* name, size_t length) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
    // The slot is taken from the low bits, so the high bits are folded into them.
    return h ^ (h >> 29);
}

// Builds an open-addressed table over the finished entries. A slot holds the entry's index plus
// one, 0 meaning free. The size is a power of two and at least twice the count, which lets a mask
// replace the division and leaves free slots to end a search: 20 entries need 40, so the size goes
// 16, 32, 64.
void CHDCFolderListing::IndexNames() {
    size_t size = 16;
    while (size < entries.size() * 2)
        size *= 2;
    m_Slots.assign(size, 0);
    const size_t mask = size - 1;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const std::string& n = entries[i].name;
        size_t at = static_cast<size_t>(HashName(n.data(), n.size())) & mask;
        while (m_Slots[at] != 0) {
            if (entries[m_Slots[at] - 1].name == n)
                break; // a name listed twice: the first one answers
            at = (at + 1) & mask;
        }
        if (m_Slots[at] == 0)
            m_Slots[at] = i + 1;
    }
}

// Compares the exact bytes, with no case folding. Without an index from IndexNames the answer is
// -1, as for a name that isn't listed.
int CHDCFolderListing::Find(const char* name) const {
    if (m_Slots.empty() || !name)
        return -1;
    const size_t length = std::strlen(name);
    const size_t mask = m_Slots.size() - 1;
    for (size_t at = static_cast<size_t>(HashName(name, length)) & mask; m_Slots[at] != 0;
         at = (at + 1) & mask) {
        const std::string& n = entries[m_Slots[at] - 1].name;
        if (n.size() == length && std::memcmp(n.data(), name, length) == 0)
            return static_cast<int>(m_Slots[at] - 1);
    }
    return -1;
}

const CHDCFolderListing* CleanerFolderListing(const char* folder) {
    TListings& l = t_Listings;
    if (l.depth == 0 || !folder)
        return nullptr;
    const std::string key = folder;
    if (auto it = l.folders.find(key); it != l.folders.end())
        return &it->second;
    if (l.unlisted.count(key))
        return nullptr;
    CHDCFolderListing listed;
    win32::FoundName found;
    HANDLE find = win32::FindFirstName((key + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // Unreadable or missing: every question goes to the file system.
        l.unlisted.emplace(key, true);
        return nullptr;
    }
    do
        listed.entries.push_back({found.name, found.folder, found.link, found.hidden, found.regular});
    while (win32::FindNextName(find, &found));
    FindClose(find);
    // Has to follow the last push_back, since the table is sized by the number of entries and
    // refers to them by index.
    listed.IndexNames();
    return &l.folders.emplace(key, std::move(listed)).first->second;
}

namespace {

// The listing's entry of a plain absolute path inside a listing scope; null with *known false
// when only the file system can tell, null with *known true when the folder lists no such name.
const CHDCFolderListing::Entry* ListedEntry(const char* path, bool* known) {
    *known = false;
    TListings& l = t_Listings;
    if (l.depth == 0 || !path || path[0] != '/')
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash + 1;
    // The folder part keeps its slash: "/a/b.txt" splits into "/a/" with length 3 and the name
    // "b.txt".
    const size_t folderLength = static_cast<size_t>(name - path);
    if (l.lastValid && l.lastFolder.size() == folderLength &&
        std::memcmp(l.lastFolder.data(), path, folderLength) == 0) {
        // The folder was found plain before: only the name is looked at.
        if (!name[0] || std::strchr(name, '\\') || (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))))
            return nullptr;
    } else {
        if (!IsPlainAbsolutePath(path))
            return nullptr;
        // Stored after the whole path has passed the test, so a later match with lastFolder proves
        // the folder part plain.
        l.lastFolder.assign(path, folderLength);
        l.last = CleanerFolderListing(l.lastFolder.c_str());
        // Set even when the folder can't be listed; last is then null and further questions about
        // this folder end quickly as unknown.
        l.lastValid = true;
    }
    const CHDCFolderListing* f = l.last;
    if (!f)
        return nullptr;
    *known = true;
    const int i = f->Find(name);
    return i < 0 ? nullptr : &f->entries[static_cast<size_t>(i)];
}

} // namespace

// Gives -1 when the file system must be asked, 0 when the folder lists no such name, 1 for
// something other than a folder and 2 for a folder. A link gives -1, because its listing entry
// doesn't tell what it points at.
int CleanerListedKind(const char* path) {
    bool known = false;
    const CHDCFolderListing::Entry* e = ListedEntry(path, &known);
    if (!known)
        return -1;
    if (!e)
        return 0;
    return e->link ? -1 : e->folder ? 2 : 1;
}

// True is a firm answer, but false also covers paths the listing knows nothing about, so false
// doesn't prove that there is no regular file.
bool CleanerListedRegularFile(const char* path) {
    bool known = false;
    const CHDCFolderListing::Entry* e = ListedEntry(path, &known);
    return e && e->regular && !e->link && !e->folder;
}

// ---- Folder texts -----------------------------------------------------------------------------

std::string FoldPathCase(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        c = static_cast<char>(FoldedPathByte(c));
    return s;
}

// ---- Entries by path --------------------------------------------------------------------------

namespace {

} // namespace

namespace {

// Eight bytes of a path under FoldedPathByte's rule at once: 'A'-'Z' gain the 0x20 bit, every
// other byte (bytes of 0x80 and up too) stays as it is.
inline uint64_t FoldedWord(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // With the high bits cleared, the additions below can't carry into the next byte: the largest
    // sum is 0x7F + 0x3F = 0xBE.
    const uint64_t low7 = w & ~kHigh;
    const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes; // high bit: byte >= 'A'
    const uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes; // high bit: byte > 'Z'
    // 'A' is 0x41 and 0x41 + 0x3F = 0x80 sets the high bit, while '@' reaches just 0x7F. 'Z' is
    // 0x5A and 0x5A + 0x25 = 0x7F stays clear of the second mark, while '[' sets it. The ~w term
    // takes out bytes of 0x80 and up.
    const uint64_t upper = atLeastA & ~pastZ & ~w & kHigh;
    // Moves the mark 0x80 down to 0x20, the bit between the cases: 0x41 becomes 0x61, 'a'.
    return w | (upper >> 2);
}

// Whether b, known to be length bytes long, folds to the same text as a; a word at a time.
bool SameFolded(const char* a, const char* b, size_t length) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        // memcpy reads the word without asking for an aligned address.
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y && FoldedWord(x) != FoldedWord(y))
            return false;
    }
    // The bytes left over when the length is no multiple of 8: of 11 bytes, one word is compared
    // above and three bytes here.
    for (; i < length; ++i)
        if (FoldedPathByte(a[i]) != FoldedPathByte(b[i]))
            return false;
    return true;
}

} // namespace

// Has to fold exactly as SameFolded does. If the two differed, paths that count as equal could get
// different hashes and Locate would miss the entry.
uint64_t CHDCEntryIndex::HashFolded(const char* text, size_t length) {
    // The folded text a word at a time (the last word zero-padded, the length mixed in), then a
    // finishing mix so that the low bits (the slot) depend on every byte.
    uint64_t h = 14695981039346656037ull ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        h = (h ^ FoldedWord(w)) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    if (i < length) {
        // The bytes not filled stay 0, which the folding leaves alone, so the same tail gives the
        // same word each time.
        uint64_t w = 0;
        std::memcpy(&w, text + i, length - i);
        h = (h ^ FoldedWord(w)) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Returns the slot holding this path or the free slot where it belongs. The table must not be
// empty and must have a free slot, or the search wouldn't end; Find checks the count first and Put
// grows the table first. The length is compared before SameFolded, which reads that many bytes
// from both texts.
size_t CHDCEntryIndex::Locate(const char* path, size_t length, uint64_t hash) const {
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& s = m_Slots[i];
        if (!s.entry || (s.hash == hash && s.length == length && SameFolded(path, s.entry->GetPath(), length)))
            return i;
    }
}

IDelFile* CHDCEntryIndex::Find(const char* path) const {
    uint64_t hash = 0;
    return Find(path, &hash);
}

// The hash is handed out even when nothing is found, so the caller can pass it to Put without
// hashing the path again. A null path leaves it untouched.
IDelFile* CHDCEntryIndex::Find(const char* path, uint64_t* hash) const {
    if (!path)
        return nullptr;
    const size_t length = std::strlen(path);
    *hash = HashFolded(path, length);
    if (m_Count == 0)
        return nullptr;
    return m_Slots[Locate(path, length, *hash)].entry;
}

void CHDCEntryIndex::Put(IDelFile* entry) {
    if (entry)
        Put(entry, HashFolded(entry->GetPath(), std::strlen(entry->GetPath())));
}

// The hash must be the one HashFolded gives for the entry's path, since it is stored unchecked.
void CHDCEntryIndex::Put(IDelFile* entry, uint64_t hash) {
    if (!entry)
        return;
    // At most half the slots are taken, so every probe ends at a free slot soon.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const char* path = entry->GetPath();
    const size_t length = std::strlen(path);
    Slot& s = m_Slots[Locate(path, length, hash)];
    // An entry whose path differs from a stored one just in case takes over that slot, and the
    // count stays the same.
    if (!s.entry)
        ++m_Count;
    s.hash = hash;
    s.length = length;
    // The slot keeps a pointer and reads the path through it, so the entry must stay alive with
    // its path unchanged while it is indexed.
    s.entry = entry;
}

// The table starts with 1024 slots and doubles when more than half would be taken: the 513th entry
// gives 1026 > 1024, hence 2048.
void CHDCEntryIndex::Grow() {
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const size_t mask = m_Slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.entry)
            continue;
        // The stored hash is enough to place an entry again; no paths are compared, because the
        // old slots already hold different ones.
        size_t i = static_cast<size_t>(s.hash) & mask;
        while (m_Slots[i].entry)
            i = (i + 1) & mask;
        m_Slots[i] = s;
    }
}

// Forgets the entries without deleting them.
void CHDCEntryIndex::Clear() {
    m_Slots.clear();
    m_Count = 0;
}

// Gives an absolute folder that begins and ends with '/', or an empty text for a null, empty or
// relative one. "/a\b/../c" grows as "/a/", "/a/b/", "/a/", "/a/c/".
std::string NormaliseRuleFolder(const char* folder) {
    if (!folder || folder[0] == '\0')
        return {};
    std::string in = folder;
    for (char& c : in)
        if (c == '\\')
            c = '/';
    if (in[0] != '/')
        return {};
    std::string out = "/";
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find('/', i);
        if (j == std::string::npos)
            j = in.size();
        std::string part = in.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Lexically, as the path normaliser does; above the root stays at the root.
            if (out.size() > 1) {
                // Takes off the last part: "/a/b/" loses its slash, then everything behind the
                // slash before "b" goes, leaving "/a/".
                out.pop_back();
                out.erase(out.rfind('/') + 1);
            }
            continue;
        }
        out += part;
        out += '/';
    }
    // The root is refused, because as a rule it would match every absolute path.
    if (out == "/")
        return {};
    return out;
}

// Both texts must be folded beforehand. The folder's closing slash keeps the match to whole names:
// "/a/b/" holds "/a/b/x" but not "/a/bc".
bool PathInFolder(const std::string& foldedPath, const std::string& foldedFolder) {
    return !foldedFolder.empty() && foldedPath.size() >= foldedFolder.size() &&
           foldedPath.compare(0, foldedFolder.size(), foldedFolder) == 0;
}

namespace {

void AddFolder(std::vector<std::string>& list, const char* folder) {
    std::string n = NormaliseRuleFolder(folder);
    // Folded here once, so that the comparisons have to fold the path alone.
    if (!n.empty())
        list.push_back(FoldPathCase(n.c_str()));
}

void AddFolders(std::vector<std::string>& list, const std::vector<std::string>& raw) {
    for (const std::string& f : raw)
        AddFolder(list, f.c_str());
}

// A folder that can't be read or was not set up gives an empty text, which AddFolder drops, so it
// makes no rule.
std::string Configured(int kind) {
    char buffer[MAX_PATH] = {};
    if (GetConfiguredDirectory(kind, nullptr, buffer, MAX_PATH, 0) != S_OK)
        return {};
    if (std::strcmp(buffer, CONFIGURED_DIR_NOT_INITIALIZED) == 0)
        return {};
    return buffer;
}

std::string ProgramSubfolder(const char* name) {
    char buffer[MAX_PATH] = {};
    MakeProgramSubfolderPath(buffer, name, MAX_PATH);
    return buffer;
}

bool IsExt(const CProjectFileName& n, std::initializer_list<const char*> exts) {
    for (const char* e : exts)
        if (n.HasExtension(e))
            return true;
    return false;
}

} // namespace

// Takes a snapshot of the settings and the installed products. Entries that share it don't notice
// later changes to either.
std::shared_ptr<const CHDCFolderRules> CHDCFolderRules::Read() {
    auto r = std::make_shared<CHDCFolderRules>();
    AddFolder(r->program, CString(GetProgramFolder()).GetString());
    CString content, userData;
    ResolveContentPath(content, "", RESOLVE_FOLDER);
    ResolveUserDataPath(userData, "", RESOLVE_FOLDER);
    AddFolder(r->program, content.GetString());
    AddFolder(r->program, userData.GetString());
    AddFolder(r->styleAudio,
              CAppServices::ReadSettingString("Paths", "AudioDirectoryForStyles", "").GetString());
    AddFolder(r->exportDir, Configured(CONFIGURED_DIR_EXPORT).c_str());
    AddFolder(r->discImages, ProgramSubfolder("Disc Images/").c_str());
    AddFolder(r->myRecord, ProgramSubfolder("My Record/").c_str());
    AddFolder(r->temp, Configured(CONFIGURED_DIR_TEMP).c_str());
    AddFolder(r->capture, Configured(CONFIGURED_DIR_CAPTURE).c_str());
    AddFolder(r->download, GetDownloadDirectory());

    std::vector<std::string> raw;
    CollectInstalledProductFolders(&raw, "My Audio Video", "Paths", "VipDirectory");
    CollectInstalledProductFolders(&raw, "Disc Images", "Paths", "TempDirectory");
    CollectInstalledProductFolders(&raw, "My Record", "VideoCapture", "CaptureDirectory");
    AddFolders(r->productUnprotected, raw);
    // The collector appends to its list, so without this the folders of one group would slip into
    // the next.
    raw.clear();
    // For each product this takes the configured directory or, failing that, the named subfolder.
    // The call after it passes no section and so adds the plain "Disc Images" folder as well.
    CollectInstalledProductFolders(&raw, "My Audio Video/Disc Images", "Paths", "TempDirectory");
    CollectInstalledProductFolders(&raw, "Disc Images", nullptr, nullptr);
    AddFolders(r->productDiscImages, raw);
    raw.clear();
    CollectInstalledProductFolders(&raw, "My Audio Video/My Record", "VideoCapture", "CaptureDirectory");
    CollectInstalledProductFolders(&raw, "My Record", nullptr, nullptr);
    AddFolders(r->productCapture, raw);
    raw.clear();
    CollectInstalledProductFolders(&raw, "My Audio Video/Downloaded Media", "OCL", "LastDownloadDirectory");
    AddFolders(r->productDownload, raw);
    raw.clear();
    // With no name, section or key, the program folders themselves are collected.
    CollectInstalledProductFolders(&raw, nullptr, nullptr, nullptr);
    AddFolders(r->productPrograms, raw);
    return r;
}

// ---- File names -------------------------------------------------------------------------------

CHDCFileName::CHDCFileName(const char* path, unsigned optionWord,
                           std::shared_ptr<const CHDCFolderRules> rules)
    : CProjectFileName(path), m_Options(optionWord), m_Rules(std::move(rules)) {}

CHDCFileName::~CHDCFileName() = default;

// An entry made without rules reads its own on first use; handing in one shared snapshot spares it
// the settings and registry reads.
const CHDCFolderRules& CHDCFileName::Rules() const {
    if (!m_Rules)
        m_Rules = CHDCFolderRules::Read();
    return *m_Rules;
}

bool CHDCFileName::In(const std::vector<std::string>& folders) const {
    // The folders are folded already; the path is folded byte by byte as it is compared.
    const char* path = GetPath();
    for (const std::string& f : folders) {
        if (f.empty())
            continue;
        size_t i = 0;
        // The check of path[i] stops at the end of a shorter path, which then isn't inside.
        // "/A/b.txt" matches all three characters of "/a/" and is.
        while (i < f.size() && path[i] && FoldedPathByte(path[i]) == static_cast<unsigned char>(f[i]))
            ++i;
        if (i == f.size())
            return true;
    }
    return false;
}

BOOL CHDCFileName::IsOwnProjectFile() const {
    return IsExt(*this, {".OVZ", ".OTN", ".OYK", ".OVQ"}) ? TRUE : FALSE;
}

BOOL CHDCFileName::IsOtherFile() const {
    // The tests by extension need no file access, so they come before the movie test, which may
    // open the file.
    if (IsExt(*this, {".AVD", ".HDP", ".H0", ".DIP", ".LMS", ".ALB", ".SLQ", ".VIS", ".SYN", ".TFX", ".TPT",
                      ".VFX", ".M3D", ".T3D"}))
        return FALSE;
    if (IsOwnProjectFile())
        return FALSE;
    // The content test opens the file: only for a regular file (a FIFO would block the open).
    if (IsMovieFile(TRUE))
        return FALSE;
    return TRUE;
}

BOOL CHDCFileName::IsMovieFileByContent() const {
    return IsMovieFileContent(GetPath());
}

bool CHDCFileName::HasDiscImageExtension() const {
    return IsExt(*this, {".VOB", ".BUP", ".IFO", ".AOB", ".PLV"});
}

// The order decides. The listed extensions are protected anywhere; other files must lie in a
// program folder. There the style audio folder and ".LNK" win over the export, disc image and
// record folders, so a ".LNK" in the export folder is still protected. What no exception names is
// protected.
BOOL CHDCFileName::IsProtectedFile(BOOL searchInstalled) const {
    if (IsExt(*this, {".VIS", ".TFX", ".TPT", ".VFX", ".M3D", ".T3D"}))
        return TRUE;
    if (!IsInProgramFolder(searchInstalled))
        return FALSE;
    const CHDCFolderRules& r = Rules();
    if (In(r.styleAudio) || HasExtension(".LNK"))
        return TRUE;
    if (In(r.exportDir) || In(r.discImages) || In(r.myRecord))
        return FALSE;
    if (!searchInstalled)
        return TRUE;
    if (In(r.productUnprotected))
        return FALSE;
    return TRUE;
}

// The extension alone is not enough: the file must also lie in the temp folder or, when asked for,
// in a product's disc image folder.
BOOL CHDCFileName::IsDiscImageFile(BOOL searchInstalled) const {
    if (!HasDiscImageExtension())
        return FALSE;
    const CHDCFolderRules& r = Rules();
    if (In(r.temp))
        return TRUE;
    return searchInstalled && In(r.productDiscImages) ? TRUE : FALSE;
}

BOOL CHDCFileName::IsInCaptureFolder(BOOL searchInstalled) const {
    const CHDCFolderRules& r = Rules();
    if (In(r.capture))
        return TRUE;
    // The folders of installed products count just when the caller asks for them; the download and
    // program folder tests work the same way.
    return searchInstalled && In(r.productCapture) ? TRUE : FALSE;
}

BOOL CHDCFileName::IsInDownloadFolder(BOOL searchInstalled) const {
    const CHDCFolderRules& r = Rules();
    if (In(r.download))
        return TRUE;
    return searchInstalled && In(r.productDownload) ? TRUE : FALSE;
}

BOOL CHDCFileName::IsInProgramFolder(BOOL searchInstalled) const {
    const CHDCFolderRules& r = Rules();
    if (In(r.program))
        return TRUE;
    return searchInstalled && In(r.productPrograms) ? TRUE : FALSE;
}

// ---- Entry sets -------------------------------------------------------------------------------

bool CDelFileSet::Insert(IDelFile* entry) {
    // m_Order holds the entries in the order they came. m_Members stays empty while there are at
    // most kLinearMost of them; the next one copies them all into it, and from then on it answers
    // Contains.
    if (Contains(entry))
        return false;
    m_Order.push_back(entry);
    if (!m_Members.empty())
        m_Members.insert(entry);
    else if (m_Order.size() > kLinearMost)
        m_Members.insert(m_Order.begin(), m_Order.end());
    return true;
}

bool CDelFileSet::Contains(const IDelFile* entry) const {
    if (!m_Members.empty())
        return m_Members.count(entry) != 0;
    return std::find(m_Order.begin(), m_Order.end(), entry) != m_Order.end();
}

void CDelFileSet::Remove(IDelFile* entry) {
    auto it = std::find(m_Order.begin(), m_Order.end(), entry);
    if (it == m_Order.end())
        return;
    m_Order.erase(it);
    // Does nothing while the hash set is unused. Once filled, it becomes empty together with the
    // list, so an empty set can go on meaning a linear search.
    m_Members.erase(entry);
}

// ---- Entries ----------------------------------------------------------------------------------

CDelFileBase::CDelFileBase(const char* path, unsigned optionWord,
                           std::shared_ptr<const CHDCFolderRules> rules)
    : CHDCFileName(path, optionWord, std::move(rules)) {}

CDelFileBase::~CDelFileBase() = default;

// Adds the user and, through it, everything that uses it in turn. If B uses this entry and C uses
// B, both are added. Users that B gains later are not passed on.
void CDelFileBase::AddUser(IDelFile* user) {
    if (!user)
        return;
    if (user->GetUsers().IsEmpty()) {
        // Nobody uses the user (the common case): it alone is added.
        if (user != this)
            m_Users.Insert(user);
        return;
    }
    std::unordered_set<const IDelFile*> walked;
    std::vector<IDelFile*> pending{user};
    while (!pending.empty()) {
        IDelFile* u = pending.back();
        pending.pop_back();
        // An entry is expanded once, so two entries that use each other don't keep the loop going.
        if (!walked.insert(u).second)
            continue;
        if (u != this)
            m_Users.Insert(u);
        for (IDelFile* further : u->GetUsers())
            pending.push_back(further);
    }
}

BOOL CDelFileBase::HasUser(IDelFile* x) const {
    return m_Users.Contains(x) ? TRUE : FALSE;
}

// Takes out this one entry; those that AddUser brought in through it stay.
void CDelFileBase::RemoveUser(IDelFile* x) {
    if (x)
        m_Users.Remove(x);
}

void CDelFileBase::SetParent(IDelFile* x) {
    // An entry can't be its own parent; null clears the parent.
    if (x != this)
        m_Parent = x;
}

void CDelFileBase::SetNote(const char* note) {
    if (note)
        m_Note = note;
}

void CDelFileBase::AddRequired(IDelFile* x) {
    // Unlike AddUser, this doesn't follow what the required entry requires itself.
    if (x && x != this)
        m_Required.Insert(x);
}

CDelFile::CDelFile(const char* path, unsigned optionWord, std::shared_ptr<const CHDCFolderRules> rules)
    : CDelFileBase(path, optionWord, std::move(rules)) {
    UpdateSize();
}

CDelFile::CDelFile(const char* path, unsigned optionWord, std::shared_ptr<const CHDCFolderRules> rules,
                   bool readSize)
    : CDelFileBase(path, optionWord, std::move(rules)) {
    // Without the read the size stays 0 until UpdateSize or UpdateSizeOfRegularFile sets it.
    if (readSize)
        UpdateSize();
    else
        m_Size = 0;
}

CDelFile::~CDelFile() = default;

void CDelFile::UpdateSize() {
    // Stays 0 for a missing path, for anything but a regular file or link, and for a file that
    // neither open below can read.
    m_Size = 0;
    struct stat st {};
    if (CleanerLinkStatus(GetPath(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        // Deleting a link frees the link, never what it points at.
        m_Size = static_cast<uint64_t>(st.st_size);
        return;
    }
    if (!S_ISREG(st.st_mode))
        return; // no open of a FIFO or device: it could block or act
    // The opens for reading, each closed again at once: the size is the opened file's.
    uint64_t size = 0;
    // An open that shares nothing fails while another handle is open on the file, so its failure
    // marks the entry as in use. The second open allows other readers, to get the size all the
    // same.
    if (!win32::ProbeReadOpen(GetPath(), 0, &size)) {
        SetFlags(GetFlags() | static_cast<int>(HDC_FLAG_IN_USE));
        if (!win32::ProbeReadOpen(GetPath(), FILE_SHARE_READ, &size))
            return;
    }
    m_Size = size;
}

bool CDelFile::UpdateSizeOfRegularFile() {
    // A regular file opened without sharing is what UpdateSize would find after its status read.
    uint64_t size = 0;
    // On failure the size and flags stay as they were, so the caller can still turn to UpdateSize.
    if (!win32::ProbeReadOpenRegular(GetPath(), 0, &size))
        return false;
    m_Size = size;
    return true;
}

// ---- Installed products -----------------------------------------------------------------------

BOOL ReadProductIniString(const char* programFile, const char* section, const char* key, char* out,
                          int size) {
    if (!programFile || !section || !key)
        return FALSE;
    char ini[MAX_PATH] = {};
    SafeStrCopy(ini, programFile, MAX_PATH);
    // The settings lie beside the program under its name: "/p/app.exe" gives "/p/app.ini".
    if (!SetFileExtension(ini, ".ini", true))
        return FALSE;
    if (GetFileAttributesA(ini) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    std::vector<char> value(4096, '\0');
    GetPrivateProfileStringA(section, key, "", value.data(), 4096, ini);
    // With an empty default, a missing key and an empty value look alike, and both count as not
    // found.
    if (value[0] == '\0')
        return FALSE;
    // A null out is allowed; the result then just tells whether there is a value.
    if (out && size > 0)
        SafeStrCopy(out, value.data(), size);
    return TRUE;
}

void CollectInstalledProductFolders(std::vector<std::string>* list, const char* folderName,
                                    const char* section, const char* key) {
    if (!list)
        return;
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORVEL", 0, KEY_ENUMERATE_SUB_KEYS | KEY_READ, &root) !=
        ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[MAX_PATH] = {};
        // Set anew in each round, because the call replaces it with the length of the name. One
        // byte less than the buffer keeps a closing zero.
        DWORD nameSize = MAX_PATH - 1;
        if (RegEnumKeyExA(root, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY product = nullptr;
        if (RegOpenKeyExA(root, name, 0, KEY_QUERY_VALUE, &product) != ERROR_SUCCESS)
            continue;
        char path[MAX_PATH] = {}, exe[MAX_PATH] = {};
        DWORD type1 = 0, type2 = 0, size1 = MAX_PATH - 1, size2 = MAX_PATH - 1;
        // Both values must be there as plain strings, or the product is skipped. The sizes leave
        // the last byte of the zeroed buffers alone, since registry text need not end in a zero.
        const bool ok = RegQueryValueExA(product, "ProgramPath", nullptr, &type1,
                                         reinterpret_cast<BYTE*>(path), &size1) == ERROR_SUCCESS &&
                        type1 == REG_SZ &&
                        RegQueryValueExA(product, "ProgramEXE", nullptr, &type2, reinterpret_cast<BYTE*>(exe),
                                         &size2) == ERROR_SUCCESS &&
                        type2 == REG_SZ;
        RegCloseKey(product);
        if (!ok || path[0] == '\0')
            continue;
        std::string folder = path;
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        const std::string programFile = folder + exe;
        char value[MAX_PATH] = {};
        // For the path "/p" and the name "My Record", the list gets the value from the settings
        // file or else "/p/My Record/". With no name, section or key it gets "/p/". A section and
        // key that yield no value, with no name given, add nothing.
        if (section && key && ReadProductIniString(programFile.c_str(), section, key, value, MAX_PATH))
            list->push_back(value);
        else if (folderName)
            list->push_back(folder + folderName + "/");
        else if (!section && !key)
            list->push_back(folder);
    }
    RegCloseKey(root);
}

char* MakeProgramSubfolderPath(char* out, const char* name, int size) {
    if (!out || size <= 0)
        return out;
    out[0] = '\0';
    // A returned length of size or more means the path didn't fit. The text is then empty, and
    // AddFolder makes no rule from it.
    if (GetProgramFilePath(out, name ? name : "", size) >= size)
        out[0] = '\0'; // never a cut path
    return out;
}
