// Reading the media player's album files and finding their media files again.
#include "Formate/audioimport/SolenAlbumFile.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/TextHelpers.h"

#include <afxexcept.h>
#include <win32/messagebox.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Turns an album file into an arrangement. The loader clears the object's state, reads the chunks
// into file entries and slide parameters, sorts the entries into pictures and music while finding
// each file on disk, and then has the arrangement built from them. The steps share m_contents, and
// the sorted lists hold indices into its files, so that vector must not be reordered between
// reading and building. Failures travel as a CFileException cause up to the loader, which shows
// them and clears the state again.
const FOURCC kMake = mmioFOURCC('M', 'A', 'K', 'E');
const FOURCC kWxfi = mmioFOURCC('W', 'X', 'F', 'I');
const FOURCC kFmfi = mmioFOURCC('F', 'M', 'F', 'I');
const FOURCC kWxfm = mmioFOURCC('W', 'X', 'F', 'M');
const FOURCC kWxpe = mmioFOURCC('W', 'X', 'P', 'E');
const FOURCC kPles = mmioFOURCC('P', 'L', 'E', 'S');
const FOURCC kSlid = mmioFOURCC('S', 'L', 'I', 'D');

// Put together byte by byte, so neither the alignment of the record nor the byte order of the
// machine matters: 10 27 00 00 gives 10000.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A read of a record that fills its start and leaves the rest zero; false with the cause.
bool ReadRecord(HMMIO file, const MMCKINFO& chunk, uint8_t* record, uint32_t size, int* cause) {
    // A chunk shorter than the record leaves its last fields zero, and these then read as not
    // given.
    std::memset(record, 0, size);
    // A longer chunk is read only up to the record's size; the ascend in ForEachChunk skips the
    // rest.
    const LONG want = static_cast<LONG>(std::min<DWORD>(chunk.cksize, size));
    const LONG got = mmioRead(file, reinterpret_cast<HPSTR>(record), want);
    if (got == want)
        return true;
    *cause = got < 0 ? CFileException::genericException : CFileException::endOfFile;
    return false;
}

// Walks the chunks of a parent: fn(chunk) per chunk, false from fn or an mmio error stops.
template <typename Fn> bool ForEachChunk(HMMIO file, MMCKINFO* parent, int* cause, Fn fn) {
    for (;;) {
        // Each descend starts with a fresh structure, as the previous chunk's values have no
        // meaning for the next one.
        MMCKINFO chunk{};
        const UINT r = mmioDescend(file, &chunk, parent, 0);
        if (r == MMIOERR_CHUNKNOTFOUND)
            return true; // the parent's end
        if (r != 0) {
            *cause = FileErrorCauseOfMmio(r);
            return false;
        }
        // fn has set the cause itself if there is one. No ascend is made here, because the whole
        // read is given up.
        if (!fn(chunk))
            return false;
        // Moves to the chunk's end from wherever fn stopped, so fn may read a part of the chunk or
        // nothing at all.
        const UINT a = mmioAscend(file, &chunk, 0);
        if (a != 0) {
            *cause = FileErrorCauseOfMmio(a);
            return false;
        }
    }
}

} // namespace

// The length is bounded by the field, so a text that fills it without a terminating zero does not
// run into the next field.
std::string FMFileInfo::Text(int offset) const {
    const char* p = reinterpret_cast<const char*>(fi_Record + offset);
    return std::string(p, strnlen(p, FMFI_TEXT));
}

uint32_t FMFileInfo::Word(int offset) const {
    return Le32(fi_Record + offset);
}

void FMFileInfo::SetLocatedPath(const std::string& path) {
    // The whole field is cleared first, so nothing of a longer earlier path remains. At most
    // FMFI_TEXT - 1 bytes are copied, which keeps the terminating zero; a longer path is cut.
    std::memset(fi_Record + FMFI_LOCATED, 0, FMFI_TEXT);
    std::memcpy(fi_Record + FMFI_LOCATED, path.data(), std::min<size_t>(path.size(), FMFI_TEXT - 1));
}

uint32_t TSlideShowParameter::Seconds() const {
    return Le32(sp_Record + SLID_SECONDS);
}
uint32_t TSlideShowParameter::TransitionMs() const {
    return Le32(sp_Record + SLID_TRANSITION_MS);
}
// Two 32-bit words, the low one first: low 0 and high 1 give 4294967296.
int64_t TSlideShowParameter::Samples() const {
    return static_cast<int64_t>(static_cast<uint64_t>(Le32(sp_Record + SLID_SAMPLES)) |
                                static_cast<uint64_t>(Le32(sp_Record + SLID_SAMPLES + 4)) << 32);
}

// Picture also covers videos; BuildArrangement tells them apart by the flags of the loaded sample.
EAlbumMediaClass ClassifyAlbumMediaType(uint32_t type) {
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 19:
    case 22:
    case 24:
    case 26:
    case 31:
        return EAlbumMediaClass::Music;
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
    case 25:
    case 28:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
        return EAlbumMediaClass::Skip;
    default:
        // The numbers from 5 to 37 not listed above, such as 5, 11 or 37, count as pictures.
        // Anything outside that range, such as 0, 1 or 38, is skipped.
        return type >= 5 && type <= 37 ? EAlbumMediaClass::Picture : EAlbumMediaClass::Skip;
    }
}

int FileErrorCauseOfMmio(UINT mmioError) {
    switch (mmioError) {
    case MMIOERR_FILENOTFOUND:
        return CFileException::fileNotFound;
    case MMIOERR_OUTOFMEMORY:
        return CFileException::diskFull;
    case MMIOERR_CANNOTOPEN:
    case MMIOERR_ACCESSDENIED:
        return CFileException::accessDenied;
    case MMIOERR_CANNOTREAD:
    case MMIOERR_CANNOTWRITE:
    case MMIOERR_NETWORKERROR:
        return CFileException::hardIO;
    case MMIOERR_CANNOTSEEK:
        return CFileException::badSeek;
    // Comes up when the file holds no MAKE form. Inside ForEachChunk the same code is the normal
    // end of a parent and never gets here.
    case MMIOERR_CHUNKNOTFOUND:
        return CFileException::endOfFile;
    case MMIOERR_SHARINGVIOLATION:
        return CFileException::sharingViolation;
    case MMIOERR_TOOMANYOPENFILES:
        return CFileException::tooManyOpenFiles;
    case MMIOERR_INVALIDFILE:
        return CFileException::invalidFile;
    default:
        return CFileException::genericException;
    }
}

// Expects a RIFF form MAKE. Its list WXFI holds the file entries (FMFI) and the album's own entry
// (WXFM); its list WXPE holds lists PLES with the slides (SLID). Other chunks are passed over.
// After a failure the contents may be partly filled.
bool ReadAlbumContents(HMMIO file, TAlbumContents* contents, int* cause) {
    int unused = 0;
    if (!cause)
        cause = &unused;
    *cause = CFileException::none;
    if (!file || !contents) {
        *cause = CFileException::genericException;
        return false;
    }
    *contents = TAlbumContents{};
    MMCKINFO form{};
    form.fccType = kMake;
    if (const UINT r = mmioDescend(file, &form, nullptr, MMIO_FINDRIFF)) {
        *cause = FileErrorCauseOfMmio(r);
        return false;
    }
    const bool ok = ForEachChunk(file, &form, cause, [&](MMCKINFO& list) {
        // True means go on with the next chunk, so unknown chunks do not end the reading.
        if (list.ckid != FOURCC_LIST)
            return true;
        if (list.fccType == kWxfi)
            return ForEachChunk(file, &list, cause, [&](MMCKINFO& chunk) {
                if (chunk.ckid != kFmfi && chunk.ckid != kWxfm)
                    return true;
                FMFileInfo info;
                if (!ReadRecord(file, chunk, info.fi_Record, FM_FILE_INFO_SIZE, cause))
                    return false;
                // The album entry is needed for its saved path, from which LocateFile works out
                // how the media lay relative to the album. If there are several, the last one
                // counts.
                if (chunk.ckid == kWxfm)
                    contents->ac_Album = info;
                else
                    contents->ac_Files.push_back(info);
                return true;
            });
        if (list.fccType == kWxpe)
            return ForEachChunk(file, &list, cause, [&](MMCKINFO& inner) {
                if (inner.ckid != FOURCC_LIST || inner.fccType != kPles)
                    return true;
                return ForEachChunk(file, &inner, cause, [&](MMCKINFO& chunk) {
                    if (chunk.ckid != kSlid)
                        return true;
                    TSlideShowParameter slide;
                    if (!ReadRecord(file, chunk, slide.sp_Record, SLIDE_PARAMETER_SIZE, cause))
                        return false;
                    // File order is kept here as for the entries, because BuildArrangement pairs
                    // slides and files by index.
                    contents->ac_Slides.push_back(slide);
                    return true;
                });
            });
        return true;
    });
    if (!ok)
        return false;
    if (const UINT r = mmioAscend(file, &form, 0)) {
        *cause = FileErrorCauseOfMmio(r);
        return false;
    }
    return true;
}

// ---- locating moved media ------------------------------------------------------------------

namespace {

// A path as its root ("C:", "//host/share", "/" or "") and its folder names.
struct TSplitPath {
    std::string root;
    std::vector<std::string> folders;
    std::string file;
};

// Takes Windows and Unix paths alike: C:\Music\a.mp3 gives root "C:", folder "Music" and file
// "a.mp3". A path without a root stays relative, with an empty root.
TSplitPath SplitAny(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    TSplitPath s;
    size_t at = 0;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        s.root = p.substr(0, 2);
        at = 2;
    } else if (p.compare(0, 2, "//") == 0) {
        // For //host/share/x/a.jpg the root ends before the slash that follows the share, giving
        // //host/share. Without such a slash the whole path is the root, and folders and file stay
        // empty.
        const size_t host = p.find('/', 2);
        const size_t share = host == std::string::npos ? std::string::npos : p.find('/', host + 1);
        s.root = p.substr(0, share);
        at = share == std::string::npos ? p.size() : share;
    }
    if (at < p.size() && p[at] == '/') {
        if (s.root.empty())
            s.root = "/";
        ++at;
    }
    std::vector<std::string> parts;
    // The comparison includes the end, so a path with a trailing slash takes one more round and
    // gets an empty file name.
    while (at <= p.size()) {
        const size_t next = p.find('/', at);
        const std::string part = p.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) {
            s.file = part;
            break;
        }
        // Drops the empty parts made by doubled slashes, so folder lists can be compared name by
        // name.
        if (!part.empty())
            parts.push_back(part);
        at = next + 1;
    }
    s.folders = parts;
    return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The native path of root, folders[0..count) and a file name.
std::string JoinNative(const TSplitPath& base, size_t count, const std::vector<std::string>& more,
                       const std::string& file) {
    // The root "/" already ends in a slash, a drive or share gets one, and an empty root adds
    // nothing, so a relative path stays relative.
    std::string out = base.root == "/" ? "/" : base.root.empty() ? "" : base.root + "/";
    for (size_t i = 0; i < count && i < base.folders.size(); ++i)
        out += base.folders[i] + "/";
    for (const std::string& f : more)
        out += f + "/";
    return out + file;
}

// Paths of MAX_PATH characters or more count as not found.
bool FileExists(const std::string& path) {
    return !path.empty() && path.size() < MAX_PATH && CoreFileExists(path.c_str());
}

CLoggerRegistryItem& AlbumLog() {
    // Made at first use and never deleted, so it can be used at any time while the program runs.
    static auto* item = new CLoggerRegistryItem("Solen Import Module", 1);
    return *item;
}

} // namespace

CSolenAlbumFile::CSolenAlbumFile() = default;
CSolenAlbumFile::~CSolenAlbumFile() = default;

// Only forgets the arrangement and does not delete it. Asking is switched on again, so "ignore
// all" holds for one album only.
void CSolenAlbumFile::Reset() {
    m_albumPath.clear();
    m_contents = TAlbumContents{};
    m_pictures.clear();
    m_music.clear();
    m_searchFolders.clear();
    m_objectToIndex.clear();
    m_indexToObject.clear();
    m_askMissing = true;
    m_arrangement = nullptr;
}

int CSolenAlbumFile::CheckFileType(HMMIO file, const char* fileName) {
    GlobalLogPrintf(AlbumLog().GetLevel(), "CSolenAlbumFile::CheckFileType(hmmio=0x%08lx, fileName=%s)",
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file)), fileName ? fileName : "NULL");
    if (!file)
        return 0;
    const LONG start = mmioSeek(file, 0, SEEK_CUR);
    MMCKINFO form{};
    form.fccType = kMake;
    int type = 0;
    // The ascend must succeed too, so a matching header alone is not enough.
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == 0 && mmioAscend(file, &form, 0) == 0)
        type = ALBUM_FILE_TYPE;
    // Puts the file back where it was, so the caller can go on with the same handle whatever the
    // answer.
    if (start >= 0)
        mmioSeek(file, start, SEEK_SET);
    return type;
}

// Tries the cheap places first and asks the user last. On success the path is in the entry's
// located field, from which BuildArrangement loads; on failure the entry is unchanged.
bool CSolenAlbumFile::LocateFile(FMFileInfo& entry) {
    const std::string name = entry.Name();
    if (name.empty())
        return false;
    // 1. Where it was found before, or where it was saved.
    if (FileExists(entry.LocatedPath()))
        return true;
    if (FileExists(entry.SavedPath())) {
        entry.SetLocatedPath(entry.SavedPath());
        return true;
    }
    // 2. Moved together with the album: the same layout below the folder they shared.
    const TSplitPath albumSaved = SplitAny(m_contents.ac_Album.SavedPath());
    const TSplitPath saved = SplitAny(entry.SavedPath());
    const TSplitPath current = SplitAny(m_albumPath);
    // The layout can be compared only when album and file were saved under the same root. An album
    // loaded without a name has no current root and skips this step.
    if (!albumSaved.root.empty() && SameNoCase(albumSaved.root, saved.root) && !current.root.empty()) {
        // Album saved in C:/Media/Albums, picture in C:/Media/Pics: one folder is shared, "Pics"
        // lies below it for the picture and "Albums" for the album. With the album now in
        // D:/Backup/Albums, the first candidate folder is D:/Backup/Pics.
        size_t shared = 0;
        while (shared < albumSaved.folders.size() && shared < saved.folders.size() &&
               SameNoCase(albumSaved.folders[shared], saved.folders[shared]))
            ++shared;
        const std::vector<std::string> below(saved.folders.begin() + static_cast<std::ptrdiff_t>(shared),
                                             saved.folders.end());
        const std::vector<std::string> albumBelow(
            albumSaved.folders.begin() + static_cast<std::ptrdiff_t>(shared), albumSaved.folders.end());
        std::vector<std::string> candidates;
        // The album's own sub-path replaced in its current folder...
        const size_t n = current.folders.size();
        // Applies only if the current folder still ends in the album's old sub-path. If the album
        // lay directly in the shared folder, that sub-path is empty and the candidate starts at
        // the current folder itself, which the upward walk leaves out.
        if (albumBelow.size() <= n &&
            std::equal(albumBelow.begin(), albumBelow.end(),
                       current.folders.end() - static_cast<std::ptrdiff_t>(albumBelow.size()), SameNoCase))
            candidates.push_back(JoinNative(current, n - albumBelow.size(), below, name));
        // ...then each folder above the album's, walking upwards.
        for (size_t k = n; k-- > 0;)
            candidates.push_back(JoinNative(current, k, below, name));
        // The first hit wins, so the closest match to the old layout comes before the folders
        // higher up.
        for (const std::string& c : candidates)
            if (c.size() < MAX_PATH && FileExists(c)) {
                entry.SetLocatedPath(c);
                return true;
            }
    }
    // 3. The folders the user pointed at, newest first.
    for (const std::string& folder : m_searchFolders) {
        // The stored folders end in a slash, as JoinNative made them.
        const std::string c = folder + name;
        if (FileExists(c)) {
            entry.SetLocatedPath(c);
            return true;
        }
    }
    // 4. The user.
    while (m_askMissing) {
        int answer = 0;
        const std::string chosen = AskForFile(entry, &answer);
        if (answer == 2) {
            m_askMissing = false;
            return false;
        }
        if (answer != 1)
            return false;
        if (chosen.empty())
            continue;
        TSplitPath at = SplitAny(chosen);
        // Only the folder of the chosen file counts: choosing D:/Pics/b.jpg while a.jpg is missing
        // looks for D:/Pics/a.jpg.
        const std::string folder = JoinNative(at, at.folders.size(), {}, "");
        const std::string c = folder + name;
        if (FileExists(c)) {
            entry.SetLocatedPath(c);
            // Put in front, so further missing files are looked for here first and the user is not
            // asked for each one.
            m_searchFolders.insert(m_searchFolders.begin(), folder);
            return true;
        }
    }
    return false;
}

// The requester of a missing file: *answer 1 search by hand (the chosen path returned, empty when
// the dialog was cancelled), 2 ignore all, 3 ignore this file.
std::string CSolenAlbumFile::AskForFile(const FMFileInfo& entry, int* answer) {
    const std::string name = entry.Name();
    const TSplitPath saved = SplitAny(entry.SavedPath());
    std::string savedFolder = saved.root == "/" ? "/" : saved.root.empty() ? "" : saved.root + "\\";
    for (const std::string& f : saved.folders)
        savedFolder += f + "\\";
    std::string text = LoadResString(IDS_ALBUM_FILE_MISSING);
    // The search goes on behind the inserted value, so a file name that itself contains "%1"
    // cannot make the replacement endless.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%1", name}, {"%2", savedFolder}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    win32::Question q;
    q.kind = "Requester";
    q.text = text;
    q.type = MB_ICONQUESTION;
    // LocateFile tests the answers by number, so the order of the buttons must match 1, 2 and 3.
    q.buttons = {LoadResString(IDS_ALBUM_SEARCH_MANUALLY), LoadResString(IDS_ALBUM_IGNORE_ALL),
                 LoadResString(IDS_ALBUM_IGNORE_FILE)};
    q.defaultAnswer = 3; // unanswered: skip the file
    *answer = IsGuiThread() ? win32::Ask(q) : 3;
    if (*answer != 1)
        return {};
    const TSplitPath album = SplitAny(m_albumPath);
    win32::Question d;
    d.kind = "FileDialog";
    d.caption = LoadResString(IDS_ALBUM_SEARCH_TITLE);
    // Starts the dialog in the album's current folder with the missing name filled in.
    d.text = JoinNative(album, album.folders.size(), {}, name);
    std::string chosen;
    d.pathAnswer = &chosen;
    d.defaultAnswer = IDCANCEL;
    return win32::Ask(d) == IDOK ? chosen : std::string();
}

void CSolenAlbumFile::SortEntries() {
    for (size_t i = 0; i < m_contents.ac_Files.size(); ++i) {
        FMFileInfo& e = m_contents.ac_Files[i];
        const EAlbumMediaClass c = ClassifyAlbumMediaType(e.Type());
        // The class is tested first, so the user is never asked for a file that would be skipped
        // anyway. The located path goes into the entry in m_contents, as e is a reference.
        if (c == EAlbumMediaClass::Skip || !LocateFile(e))
            continue;
        (c == EAlbumMediaClass::Music ? m_music : m_pictures).push_back(static_cast<int>(i));
    }
}

// Reads from the given handle and leaves it open, or opens the named file itself. Returns the new
// arrangement, or null after showing the error.
ProjektInfo* CSolenAlbumFile::AlbLoadRiffProjectFromFile(const char* name, HMMIO file, uint32_t windowFlag,
                                                         ProjektInfo* parent, int32_t channel,
                                                         int32_t position, int32_t showRequester,
                                                         uint32_t openFlags, char upgrade) {
    GlobalLogPrintf(AlbumLog().GetLevel(),
                    "CSolenAlbumFile::AlbLoadRiffProjectFromFile(Name=%s, hmmioIn=%08lx, WindowFlag=0x%08lx, "
                    "ParentPI=0x%08lx, Channel=%ld, Position=%ld, bShowRequester=%ld, OpenFlags=0x%08lx, "
                    "pchUpgradeProject=%c)",
                    name ? name : "NULL", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file)),
                    windowFlag, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)), channel, position,
                    showRequester, openFlags, upgrade ? upgrade : ' ');
    Reset();
    // Needed before the entries are sorted: LocateFile compares the folders with it, and the
    // arrangement takes its name from it.
    if (name)
        m_albumPath = name;
    HMMIO own = nullptr;
    int cause = CFileException::none;
    bool ok = false;
    if (!file && name) {
        own = mmioOpenA(const_cast<char*>(name), nullptr, MMIO_READ | MMIO_ALLOCBUF);
        if (!own)
            cause = CFileException::fileNotFound;
    }
    if (HMMIO f = file ? file : own) {
        ok = ReadAlbumContents(f, &m_contents, &cause);
    }
    // Everything needed is in m_contents by now, so the file is not kept open while the user is
    // asked for missing media.
    if (own)
        mmioClose(own, 0);
    if (ok) {
        SortEntries();
        ok = BuildArrangement();
        if (!ok)
            cause = -1; // no arrangement: out of memory
    }
    if (!ok) {
        // The value -1 lies outside the causes of CFileException and serves here only to choose
        // the memory message.
        if (cause == -1) {
            CMemoryException error(FALSE);
            error.ReportError(MB_ICONEXCLAMATION);
        } else {
            CFileException error(cause, -1, name);
            error.ReportError(MB_ICONEXCLAMATION);
        }
        Reset();
        return nullptr;
    }
    // Taken before Reset, which sets the member to null.
    ProjektInfo* made = m_arrangement;
    Reset();
    return made;
}
