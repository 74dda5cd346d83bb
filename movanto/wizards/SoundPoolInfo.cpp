// The sound-pool catalogue of one root: the pool list, the instrument folders of each pool, the
// loop and harmony tables of each folder, all read on first demand.
#include "wizards/SoundPoolInfo.h"

#include "core/Logger.h"
#include "wizards/HarmonyFiles.h"
#include "wizards/ObjectHarmony.h"

#include <afxwaitcursor.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <new>
#include <string>

namespace {

// Serves the sound files below a root folder by index: pools, their instrument folders, the loops
// in a folder and the variants of a loop. Scan lists the pools, LoadPool names the instruments and
// keeps each folder's listing, and LoadInstrument turns that listing into sorted tables; the
// Ensure functions run these steps in order when a lookup needs them. The tables lie in one flat
// array with a fixed block of slots per pool. The variants of one loop at a time are cached in
// m_variants, which BuildVariantList refills for another loop. The plain getters at the end do not
// load, so they give 0 or an empty text until the instrument has been loaded.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Changes A to Z alone and keeps the length, so an index found in the lowered text also fits the
// original; ParseLoopFileName relies on this.
CString Lower(const CString& text) {
    CString out(text);
    for (int i = 0; i < out.GetLength(); ++i)
        out.SetAt(i, LowerAscii(out[i]));
    return out;
}

bool EqualNoCase(const CString& a, const CString& b) {
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The length is tested first because Left(n) of a shorter text could not hold the prefix. An empty
// prefix matches whatever the text is.
bool StartsNoCase(const CString& text, const char* prefix) {
    const int n = int(std::strlen(prefix));
    return text.GetLength() >= n && EqualNoCase(text.Left(n), CString(prefix));
}

bool IsDots(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool IsDirectory(const WIN32_FIND_DATA& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name without its extension (the text before the last dot).
CString WithoutExtension(const CString& name) {
    // "a.b.wav" gives "a.b"; a name without a dot comes back whole.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

// The last folder name of a folder path (a trailing '/' ignored).
CString LastFolderName(CString folder) {
    // "pools/Techno//" gives "Techno", and a name without a slash is returned as it is.
    while (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '/')
        folder.Truncate(folder.GetLength() - 1);
    const int slash = folder.ReverseFind('/');
    return slash < 0 ? folder : folder.Mid(slash + 1);
}

// The folder of a path ('/' at its end); empty when it has none.
CString ParentFolder(const CString& path) {
    // Trailing slashes go first, so "a/b/c/" gives "a/b/" just as "a/b/c" does. Calling it again
    // on the result climbs one more level, which LocateFile uses.
    CString p(path);
    while (!p.IsEmpty() && p[p.GetLength() - 1] == '/')
        p.Truncate(p.GetLength() - 1);
    const int slash = p.ReverseFind('/');
    return slash < 0 ? CString() : p.Left(slash + 1);
}

// One slot for each possible pair of pool and instrument; a pair's slot is pool *
// SOUNDPOOL_MAX_INSTRUMENTS + instrument.
constexpr int kFolders = SOUNDPOOL_MAX_POOLS * SOUNDPOOL_MAX_INSTRUMENTS;

} // namespace

// The folder helpers above split at '/' only, so paths from callers pass through here first. Null
// becomes an empty path.
CString NormalizePoolPath(const char* path) {
    CString out(path ? path : "");
    out.Replace('\\', '/');
    return out;
}

// "Bass3.wav" gives the base "bass", the variant "3" and the harmony 3. A last letter counts from
// a = 1 modulo 10, so c is 3 and j is 0. The result is true just for a harmony above 0, but the
// outputs are written either way; a name without a dot leaves an empty base, "-" and -1.
bool ParseLoopFileName(const char* fileName, CString* base, CString* variant, int* harmony) {
    int number = -1;
    CString b, v("-");
    const CString name(fileName ? fileName : "");
    const CString lower = Lower(name);
    const int dot = lower.ReverseFind('.');
    if (!name.IsEmpty() && dot >= 0) {
        const CString stem = lower.Left(dot);
        auto endsWith = [&](const char* tail) {
            const int n = int(std::strlen(tail));
            return stem.GetLength() >= n && stem.Right(n) == tail;
        };
        // The two word endings are tested before the last character, otherwise the d of "loopend"
        // would be read as harmony 4. Here the number stays -1 and the variant "-".
        if (endsWith("end")) {
            b = stem.Left(stem.GetLength() - 3);
        } else if (endsWith("intro")) {
            b = stem.Left(stem.GetLength() - 5);
        } else if (stem.IsEmpty()) {
            b = stem;
            number = 0;
        } else {
            const char c = stem[stem.GetLength() - 1];
            const bool digit = c >= '0' && c <= '9', letter = c >= 'a' && c <= 'z';
            if (digit || letter) {
                number = digit ? c - '0' : (c - 'a' + 1) % 10;
                b = stem.Left(stem.GetLength() - 1);
                // The base is lower case, but the variant is taken from the original name and
                // keeps its case.
                v = name.Mid(dot - 1, 1);
            } else {
                // With another last character, such as a bracket, nothing is cut off: the whole
                // stem is the base.
                number = 0;
                b = stem;
            }
        }
    }
    if (base)
        *base = b;
    if (variant)
        *variant = v;
    if (harmony)
        *harmony = number;
    return number > 0;
}

// ---- Tables -------------------------------------------------------------------------------------

void CSoundPoolInfo::Folder::Empty() {
    // The records array holds raw pointers that belong to this folder, so they are deleted before
    // the array is emptied. Pointers handed out by FindFileRecord end here too.
    name.Empty();
    listed.clear();
    loops.RemoveAll();
    loopFileCounts.clear();
    files.RemoveAll();
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
        delete static_cast<WIN32_FIND_DATA*>(records.GetAt(i));
    records.RemoveAll();
    for (CStringArray& h : harmonyFiles)
        h.RemoveAll();
    introFiles.RemoveAll();
    endFiles.RemoveAll();
}

// The slots are created up front and later just swapped or emptied, so code that indexes m_folders
// finds an object in each slot. A count of -1 marks a pool that has not been read.
CSoundPoolInfo::CSoundPoolInfo() {
    for (int i = 0; i < kFolders; ++i)
        m_folders.push_back(std::make_unique<Folder>());
    m_instrumentCounts.fill(-1);
    // Seeds the generator from which GetLoopFilePath draws a random harmony.
    std::srand(unsigned(std::time(nullptr)));
}

// Emptying the folders frees the find records they own through raw pointers.
CSoundPoolInfo::~CSoundPoolInfo() {
    for (auto& f : m_folders)
        f->Empty();
}

// The pool is checked before it indexes m_instrumentCounts. An unread pool has the count -1, so no
// instrument of it is in range and FolderAt gives null.
bool CSoundPoolInfo::InRange(int pool, int instrument) const {
    return pool >= 0 && pool < SOUNDPOOL_MAX_POOLS && pool < m_poolNames.GetSize() && instrument >= 0 &&
           instrument < SOUNDPOOL_MAX_INSTRUMENTS && instrument < m_instrumentCounts[size_t(pool)];
}

// Callers have to test for null: it stands for an index out of range as well as for a pool that is
// not loaded. The pointer refers to a slot, whose contents change when pools or instruments are
// swapped.
CSoundPoolInfo::Folder* CSoundPoolInfo::FolderAt(int pool, int instrument) {
    if (!InRange(pool, instrument))
        return nullptr;
    return &(*m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS + instrument)]);
}

// The result ends with the separator, so a file name or a search pattern can be appended directly.
// An empty folder gets no leading separator.
CString CSoundPoolInfo::JoinFolder(const CString& folder, const char* name) const {
    CString out(folder);
    if (!out.IsEmpty() && out[out.GetLength() - 1] != m_separator)
        out.AppendChar(m_separator);
    out.Append(name);
    out.AppendChar(m_separator);
    return out;
}

// Drops the tables and asks for a new scan at the next EnsureScanned. The key of the variant cache
// is reset with the lists, because the same indexes may mean other loops afterwards.
void CSoundPoolInfo::Clear() {
    m_poolNames.RemoveAll();
    m_instrumentCounts.fill(-1);
    for (auto& f : m_folders)
        f->Empty(); // the harmony-capable flags stay until the folder is loaded again
    m_withHarmonies.RemoveAll();
    m_withoutHarmonies.RemoveAll();
    m_variants.RemoveAll();
    m_variantPool = m_variantInstrument = m_variantLoop = -1;
    m_needsScan = true;
    m_scanned = false;
    m_harmonyListsLoaded = false;
    m_withoutHarmoniesRead = false;
}

bool CSoundPoolInfo::IsScanned() {
    return m_scanned;
}

// Compares the text after the last dot with the extension list, ignoring case. The extensions are
// therefore held without their dot, and a name without a dot is no media file.
bool CSoundPoolInfo::IsMediaFile(const char* name) const {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return false;
    for (INT_PTR i = 0; i < m_mediaExtensions.GetSize(); ++i)
        if (m_mediaExtensions.GetAt(i).CompareNoCase(dot + 1) == 0)
            return true;
    return false;
}

// Cheap to call before each lookup: once the pools are listed, Scan returns at its first test.
bool CSoundPoolInfo::EnsureScanned() {
    if (!IsValid())
        ScanSources(true);
    return Scan();
}

// The result of the scan is not needed here, since LoadPool tests for a valid source and for the
// pool index itself.
bool CSoundPoolInfo::EnsurePoolLoaded(int pool) {
    EnsureScanned();
    return LoadPool(pool, false);
}

// True says that the pool is loaded, not that the instrument exists. LoadInstrument ignores an
// index out of range, so callers still test the folder they get from FolderAt.
bool CSoundPoolInfo::EnsureInstrumentLoaded(int pool, int instrument) {
    if (!EnsurePoolLoaded(pool))
        return false;
    LoadInstrument(pool, instrument);
    return true;
}

bool CSoundPoolInfo::Scan() {
    if (!m_needsScan)
        return true;
    CWaitCursor wait;
    const CString root = ScanSources(false);
    // m_needsScan stays set on this path, so the next call looks for a source again.
    if (root.IsEmpty()) {
        TraceLog("Song wizard can't find styles. Are you in the right directory?\n");
        return false;
    }
    const CString source = m_sourceName;
    m_root = root;
    // Clear sets m_needsScan, without which EnumeratePools would return at once, and resets
    // m_scanned, which is why that flag is set after it.
    Clear();
    m_sourceName = source;
    m_scanned = true;
    EnumeratePools();
    // LoadPool may remove pools without instruments, so the size is read again on each pass. No
    // pool is skipped: when pool 1 goes, the same LoadPool call loads the one that moves to index
    // 1.
    for (int i = 0; i < int(m_poolNames.GetSize()); ++i)
        LoadPool(i, false);
    return true;
}

// ---- Pools and instrument folders ---------------------------------------------------------------------

std::vector<CString> CSoundPoolInfo::ListSubFolders(const CString& folder) {
    // The folder must end with the separator, as JoinFolder leaves it, because the pattern is made
    // by appending "*" alone. A folder that cannot be opened gives an empty list.
    std::vector<CString> out;
    WIN32_FIND_DATA fd{};
    CString pattern(folder);
    pattern.Append("*");
    HANDLE h = FindFirstEntry(pattern, &fd);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return out;
    do {
        if (IsDirectory(fd) && !IsDots(fd.cFileName))
            out.emplace_back(fd.cFileName);
    } while (FindNextEntry(h, &fd));
    CloseFind(h);
    return out;
}

// A source label "BASIC…6A" hides the pool "OTN", "BASIC…6C" the pool "Beatbox_Files".
static bool SourceHidesPool(const CString& sourceName, const char* ending) {
    CString upper(sourceName);
    upper.MakeUpper();
    // The length of at least 7 keeps the five leading and the two closing characters from
    // overlapping. "Basic 6A" matches the ending "6A" after the change to upper case.
    return upper.GetLength() >= 7 && upper.Left(5) == "BASIC" && upper.Right(2) == ending;
}

void CSoundPoolInfo::EnumeratePools() {
    if (!m_needsScan)
        return;
    const bool valid = IsValid();
    // Cleared even when the source is not valid, so the pools are not listed again before the next
    // Clear.
    m_needsScan = false;
    if (!valid)
        return;
    const bool hideOtn = SourceHidesPool(m_sourceName, "6A");
    const bool hideBeatbox = SourceHidesPool(m_sourceName, "6C");
    for (const CString& name : ListSubFolders(m_root)) {
        // Pools beyond the limit are left out, since there are no folder slots for them.
        if (m_poolNames.GetSize() >= SOUNDPOOL_MAX_POOLS)
            break;
        if ((hideOtn && name.CompareNoCase("OTN") == 0) ||
            (hideBeatbox && name.CompareNoCase("Beatbox_Files") == 0))
            continue;
        m_poolNames.Add(name);
    }
}

// Stops at the first media file, in contrast to ListKeepingNames, which needs the whole listing. A
// folder that cannot be opened counts as having none.
bool CSoundPoolInfo::FolderHasMedia(const char* folder) {
    CString pattern(folder ? folder : "");
    if (pattern.IsEmpty() || pattern[pattern.GetLength() - 1] != m_separator)
        pattern.AppendChar(m_separator);
    pattern.Append("*.*");
    WIN32_FIND_DATA fd{};
    HANDLE h = FindFirstEntry(pattern, &fd);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
        found = IsMediaFile(fd.cFileName);
    while (!found && FindNextEntry(h, &fd));
    CloseFind(h);
    return found;
}

// One pass serves two purposes: the result tells LoadPool whether the folder is an instrument, and
// the kept names spare LoadInstrument a second listing. The names are filled even when the result
// is false, so the caller clears them then.
bool CSoundPoolInfo::ListKeepingNames(const CString& folder, std::vector<ListedName>* names) {
    names->clear();
    CString pattern(folder);
    pattern.Append("*.*");
    WIN32_FIND_DATA fd{};
    HANDLE h = FindFirstEntry(pattern, &fd);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return false;
    bool media = false;
    do {
        names->push_back({fd.cFileName, fd.dwFileAttributes});
        media = media || IsMediaFile(fd.cFileName);
    } while (FindNextEntry(h, &fd));
    CloseFind(h);
    return media;
}

// Reads the names of a pool's instrument folders without building their file tables. A pool with
// at least one instrument is not read again unless force is set. False means no valid source or no
// pool left at this index.
bool CSoundPoolInfo::LoadPool(int pool, bool force) {
    if (!IsValid())
        return false;
    if (pool >= 0 && pool < SOUNDPOOL_MAX_POOLS && m_instrumentCounts[size_t(pool)] >= 1 && !force)
        return true;
    // Runs again when the pool turned out empty and was removed, because another pool may now
    // stand at the same index.
    for (;;) {
        if (pool < 0 || pool >= m_poolNames.GetSize() || pool >= SOUNDPOOL_MAX_POOLS)
            return false;
        const CString poolPath = JoinFolder(m_root, m_poolNames.GetAt(pool));
        // A reference into the array: the lambda below counts through it, and the count doubles as
        // the index of the next free slot.
        int16_t& count = m_instrumentCounts[size_t(pool)];
        count = 0;
        for (int i = 0; i < SOUNDPOOL_MAX_INSTRUMENTS; ++i)
            (*m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS + i)]).Empty();
        auto store = [&](const CString& name) {
            (*m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS + count)]).name = name;
            ++count;
        };
        bool constructionSet = false;
        const std::vector<CString> subs = ListSubFolders(poolPath);
        for (size_t i = 0; i < subs.size() && i < size_t(SOUNDPOOL_MAX_INSTRUMENTS); ++i) {
            // The folder is noted here even if it holds no media itself; its subfolders follow
            // after the pool's direct ones.
            if (subs[i].CompareNoCase("Construction_Set") == 0)
                constructionSet = true;
            if (count < SOUNDPOOL_MAX_INSTRUMENTS) {
                Folder& next = *m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS + count)];
                // The listing goes into the next free slot before it is known whether the folder
                // counts. If it holds no media the slot is cleared and used for the next
                // candidate.
                if (ListKeepingNames(JoinFolder(poolPath, subs[i]), &next.listed))
                    store(subs[i]);
                else
                    next.listed.clear();
            }
        }
        if (constructionSet) {
            const CString setPath = JoinFolder(poolPath, "Construction_Set");
            for (const CString& name : ListSubFolders(setPath)) {
                if (count >= SOUNDPOOL_MAX_INSTRUMENTS)
                    break;
                Folder& next = *m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS + count)];
                if (ListKeepingNames(JoinFolder(setPath, name), &next.listed)) {
                    // The name keeps both folder levels, so GetInstrumentPathRaw can join it to
                    // the pool path like a plain name.
                    CString full("Construction_Set");
                    full.AppendChar(m_separator);
                    full.Append(name);
                    store(full);
                } else {
                    next.listed.clear();
                }
            }
        }
        if (count == 0) {
            // A pool without instruments goes; the next one takes its index.
            count = -1;
            m_poolNames.RemoveAt(pool);
            // Moves the later pools down by one. With pools A, B and C and B empty, C's count and
            // folders go to index 1 and B's emptied slots to index 2. Swapping instead of moving
            // leaves no slot null.
            for (int p = pool; p + 1 < SOUNDPOOL_MAX_POOLS; ++p) {
                m_instrumentCounts[size_t(p)] = m_instrumentCounts[size_t(p + 1)];
                for (int i = 0; i < SOUNDPOOL_MAX_INSTRUMENTS; ++i)
                    std::swap(m_folders[size_t(p * SOUNDPOOL_MAX_INSTRUMENTS + i)],
                              m_folders[size_t((p + 1) * SOUNDPOOL_MAX_INSTRUMENTS + i)]);
            }
            m_instrumentCounts[SOUNDPOOL_MAX_POOLS - 1] = -1;
            // The cache is keyed by pool index, and after the shift that index may belong to
            // another pool.
            m_variantPool = m_variantInstrument = m_variantLoop = -1;
            continue;
        }
        break;
    }
    // Gives the usual instruments fixed places, with one kind of rhythm folder at 0 and the next
    // kind tried just when the previous one is missing. Bass, Drums, Vocals becomes Drums, Bass,
    // Vocals: Drums changes places with Bass, Bass then stands at 1 already, and Vocals stays
    // because position 4 does not exist among three folders.
    bool drums = MoveInstrument(pool, "Drums", "Drum", "Drum", 0);
    if (!drums)
        drums = MoveInstrument(pool, "Beat", "Beat", "Beat", 0);
    if (!drums)
        drums = MoveInstrument(pool, "Perc", "Perc", nullptr, 0);
    if (!drums)
        MoveInstrument(pool, "Scratch", "Scratch", "Scratch", 0);
    MoveInstrument(pool, "Bass", "Bass", "Bass", 1);
    MoveInstrument(pool, "Harmony", "Harmon", nullptr, 2);
    MoveInstrument(pool, "Melody", "Melod", nullptr, 3);
    MoveInstrument(pool, "Vocals", "Vocal", "Vocal", 4);
    return true;
}

// Looks for one folder by three grades of likeness and swaps it into position. An exact name ends
// the search; otherwise the last name with the prefix wins, and a name merely containing part
// counts while nothing else was found. True means found, even if it already stood there; a
// position beyond the pool's count gives false without a search.
bool CSoundPoolInfo::MoveInstrument(int pool, const char* name, const char* prefix, const char* part,
                                    int position) {
    if (pool < 0 || pool >= SOUNDPOOL_MAX_POOLS)
        return false;
    const int count = m_instrumentCounts[size_t(pool)];
    if (position < 0 || position >= count)
        return false;
    std::unique_ptr<Folder>* folders = &m_folders[size_t(pool * SOUNDPOOL_MAX_INSTRUMENTS)];
    const CString lowerPart = Lower(CString(part ? part : ""));
    int found = -1;
    for (int i = 0; i < count; ++i) {
        const CString& instrument = folders[i]->name;
        if (instrument.CompareNoCase(name) == 0) {
            found = i;
            break;
        }
        if (prefix && *prefix && StartsNoCase(instrument, prefix))
            found = i;
        else if (part && *part && found == -1 && Lower(instrument).Find(lowerPart) >= 0)
            found = i;
    }
    // Whole slots change places, so the kept listing and the tables travel with the name.
    if (found != -1 && found != position)
        std::swap(folders[found], folders[position]);
    return found != -1;
}

// Builds the tables of one folder on the first call and counts harmonies on each call. Files end
// up in the intro list, the end list or the sorted file list with its records, loops and harmony
// lists. An index out of range gives 0.
int CSoundPoolInfo::LoadInstrument(int pool, int instrument) {
    Folder* f = FolderAt(pool, instrument);
    if (!f)
        return 0;
    // An empty file list stands for a folder that has not been read.
    if (f->files.GetSize() == 0) {
        const CString folder = GetInstrumentPathRaw(pool, instrument);
        CString pattern(folder);
        pattern.Append("*.*");
        // The names the pool's listing kept for this folder, else the folder listed now.
        std::vector<ListedName> names;
        // The swap takes the kept names out of the folder, so they are used once and their memory
        // is released at the end of this block.
        names.swap(f->listed);
        if (names.empty()) {
            WIN32_FIND_DATA fd{};
            HANDLE h = FindFirstEntry(pattern, &fd);
            if (h != nullptr && h != INVALID_HANDLE_VALUE) {
                do
                    names.push_back({fd.cFileName, fd.dwFileAttributes});
                while (FindNextEntry(h, &fd));
                CloseFind(h);
            }
        }
        for (const ListedName& entry : names) {
            const char* name = entry.name.c_str();
            if (!IsMediaFile(name))
                continue;
            CString base;
            int harmony = -1;
            ParseLoopFileName(name, &base, nullptr, &harmony);
            // Names containing "intro" or "end" anywhere go to their own lists and take no part in
            // files, loops or harmonies. "intro" is tested first, so a name with both is an intro.
            if (strcasestr(name, "intro")) {
                f->introFiles.Add(name);
            } else if (strcasestr(name, "end")) {
                f->endFiles.InsertSorted(name);
            } else {
                // The record starts zeroed; dwReserved0 at 0 tells FindFileRecord that sizes and
                // times are still to be read.
                auto* record = new (std::nothrow) WIN32_FIND_DATA{};
                if (!record)
                    break; // the listing ends with what was found so far
                std::snprintf(record->cFileName, sizeof record->cFileName, "%s", name);
                record->dwFileAttributes = entry.attributes;
                if (harmony >= 0 && harmony <= 9)
                    f->harmonyFiles[size_t(harmony)].Add(name);
                const INT_PTR at = f->files.InsertSorted(name);
                // Files and records share an index, so the record goes in where the sorted insert
                // put the name.
                f->records.InsertAt(at, record);
                INT_PTR loop = -1;
                // The base ignores case, so "Bass1.wav", "bass2.wav" and "BASS3.wav" make one loop
                // "bass" with a count of 3.
                for (INT_PTR k = 0; k < f->loops.GetSize() && loop < 0; ++k)
                    if (f->loops.GetAt(k).CompareNoCase(base) == 0)
                        loop = k;
                if (loop >= 0) {
                    ++f->loopFileCounts[size_t(loop)];
                } else {
                    const INT_PTR l = f->loops.InsertSorted(base);
                    // The count is inserted at the place the sorted name took, otherwise the
                    // counts behind it would belong to the wrong loops.
                    f->loopFileCounts.insert(f->loopFileCounts.begin() + l, 1);
                }
            }
        }
        if (f->files.GetSize() > 0) {
            // The records are passed along because they have to stay at the index of their file.
            f->files.SortByFileTypeTooWithWFD(nullptr, &f->records);
            // The loops are kept sorted as they come; their counts stay at their index.
            f->harmonyCapable = DetectHarmonies(pool, instrument);
            // Comes after the tables are filled, because DetectHarmonies reads the loops and files
            // of this folder.
            if (f->harmonyCapable) {
                // By harmony count, descending; equal counts keep their alphabetical order.
                std::vector<int> counts(size_t(f->loops.GetSize()));
                // Called with noLoad, since this already runs inside the loading of the
                // instrument.
                for (INT_PTR k = 0; k < f->loops.GetSize(); ++k)
                    counts[size_t(k)] = GetHarmonyCount(pool, instrument, int(k), true);
                bool swapped = true;
                while (swapped) {
                    swapped = false;
                    for (INT_PTR k = 0; k + 1 < f->loops.GetSize(); ++k) {
                        // The strict comparison leaves equal counts in place. Counts of 0, 7 and 3
                        // become 7, 3 and 0, and the names and file counts are swapped in step.
                        if (counts[size_t(k)] < counts[size_t(k + 1)]) {
                            f->loops.Swap(k, k + 1);
                            std::swap(f->loopFileCounts[size_t(k)], f->loopFileCounts[size_t(k + 1)]);
                            std::swap(counts[size_t(k)], counts[size_t(k + 1)]);
                            swapped = true;
                        }
                    }
                }
                // The sort gave the loops new indexes, so the variants cached under an old one may
                // belong to another loop.
                if (m_variantPool == pool && m_variantInstrument == instrument)
                    m_variantLoop = -1;
            }
        }
    }
    // Counts the harmonies from 1 upward that have files, stopping at the first gap: files for 1,
    // 2, 3 and 5 give 3. If all nine are present the result is 0.
    int n = 0;
    while (n < 9 && f->harmonyFiles[size_t(n + 1)].GetSize() > 0)
        ++n;
    return n == 9 ? 0 : n;
}

// Decides in three steps: a name matching the list with harmonies is accepted, then one matching
// the list without is refused, and the file names decide for the rest. It works on tables already
// filled and does not load the instrument.
bool CSoundPoolInfo::DetectHarmonies(int pool, int instrument) {
    Folder* f = FolderAt(pool, instrument);
    if (!f)
        return false;
    const CString path = GetInstrumentPathRaw(pool, instrument);
    // The flag is kept apart from the list so that an empty list is not read again for each
    // folder.
    if (!m_harmonyListsLoaded) {
        if (!path.IsEmpty())
            ReadInstrumentsWithHarmonies(path, m_sourceName, &m_withHarmonies);
        m_harmonyListsLoaded = true;
    }
    for (INT_PTR i = 0; i < m_withHarmonies.GetSize(); ++i)
        if (WildcardMatch(m_withHarmonies.GetAt(i), f->name, false))
            return true;
    // Read once for the catalogue like the list above (until the next Clear), also when it is empty.
    if (!m_withoutHarmoniesRead && !path.IsEmpty()) {
        ReadInstrumentsWithoutHarmonies(path, m_sourceName, &m_withoutHarmonies);
        m_withoutHarmoniesRead = true;
    }
    for (INT_PTR i = 0; i < m_withoutHarmonies.GetSize(); ++i)
        if (WildcardMatch(m_withoutHarmonies.GetAt(i), f->name, false))
            return false;
    bool capable = false;
    for (INT_PTR loop = 0; loop < f->loops.GetSize(); ++loop) {
        BuildVariantList(pool, instrument, int(loop));
        bool marks[8] = {};
        bool other = false;
        for (INT_PTR v = 0; v < m_variants.GetSize(); ++v) {
            const CString& file = m_variants.GetAt(v);
            const int dot = file.ReverseFind('.');
            if (dot >= 0) {
                // Takes the dot and up to three characters after it. One picture or video file
                // among the variants settles the question for the whole folder, which is why the
                // loops are still searched after a capable one was found.
                const CString ext = Lower(file.Mid(dot, 4));
                if (ext == ".avi" || ext == ".bmp")
                    return false;
            }
            const CString stem = WithoutExtension(file);
            const char c = stem.IsEmpty() ? 0 : stem[stem.GetLength() - 1];
            if (c >= '1' && c <= '7')
                marks[c - '0'] = true;
            else
                other = true;
        }
        // One loop is enough if it has files ending in 1, 2 and 3 and no ending outside 1 to 7.
        // bass1, bass2 and bass3 qualify; with bassa beside them this loop does not.
        if (marks[1] && marks[2] && marks[3] && !other)
            capable = true;
    }
    return capable;
}

// Fills the shared list m_variants for one loop. An index out of range returns without touching
// it, so the list may then still belong to another loop and callers check the range themselves.
void CSoundPoolInfo::BuildVariantList(int pool, int instrument, int loop) {
    Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize())
        return;
    if (m_variantPool == pool && m_variantInstrument == instrument && m_variantLoop == loop)
        return;
    m_variants.RemoveAll();
    const CString& base = f->loops.GetAt(loop);
    const int baseLength = base.GetLength();
    // The files whose name, without its extension and its last character, is the base.
    for (INT_PTR at = 0; at < f->files.GetSize(); ++at) {
        const CString& file = f->files.GetAt(at);
        const int dot = file.ReverseFind('.');
        const int stem = dot < 0 ? file.GetLength() : dot;
        // For the base "bass", "Bass1.wav" fits because its stem has 5 characters and 5 - 1 = 4.
        // "bass.wav" is too short and "bassline1.wav" too long, although both begin alike.
        if (stem - 1 == baseLength &&
            strncasecmp(file.GetString(), base.GetString(), size_t(baseLength)) == 0)
            m_variants.Add(file);
    }
    m_variants.Sort();
    // The key is stored last and lets the next call for the same loop return early.
    m_variantPool = pool;
    m_variantInstrument = instrument;
    m_variantLoop = loop;
}

// Compares the name with its case, so it should come from the file tables. The record still
// belongs to the folder and is valid until that folder is emptied; when the name is not found, the
// output is left alone.
bool CSoundPoolInfo::FindFileRecord(int pool, int instrument, const char* name, WIN32_FIND_DATA** record) {
    Folder* f = FolderAt(pool, instrument);
    if (!f || !name)
        return false;
    for (INT_PTR i = 0; i < f->files.GetSize(); ++i) {
        if (f->files.GetAt(i) == name) {
            auto* r = static_cast<WIN32_FIND_DATA*>(f->records.GetAt(i));
            // Listed by name and kind: its sizes and times are read when it is first handed out.
            if (r && !r->dwReserved0) {
                WIN32_FILE_ATTRIBUTE_DATA data{};
                CString path = GetInstrumentPathRaw(pool, instrument);
                path.Append(name);
                if (GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
                    r->dwFileAttributes = data.dwFileAttributes;
                    r->ftCreationTime = data.ftCreationTime;
                    r->ftLastAccessTime = data.ftLastAccessTime;
                    r->ftLastWriteTime = data.ftLastWriteTime;
                    r->nFileSizeHigh = data.nFileSizeHigh;
                    r->nFileSizeLow = data.nFileSizeLow;
                }
                // Set also when the attributes could not be read, so the disk is asked once per
                // record.
                r->dwReserved0 = 1;
            }
            if (record)
                *record = r;
            return true;
        }
    }
    return false;
}

// ---- Lookups ------------------------------------------------------------------------------------------

int CSoundPoolInfo::GetPoolCount() {
    EnsureScanned();
    return int(std::min<INT_PTR>(m_poolNames.GetSize(), SOUNDPOOL_MAX_POOLS));
}

CString CSoundPoolInfo::GetPoolName(int pool) {
    EnsureScanned();
    return pool >= 0 && pool < m_poolNames.GetSize() ? m_poolNames.GetAt(pool) : CString();
}

CString CSoundPoolInfo::GetPoolPath(int pool) {
    EnsureScanned();
    return pool >= 0 && pool < m_poolNames.GetSize() ? JoinFolder(m_root, m_poolNames.GetAt(pool))
                                                     : CString();
}

int CSoundPoolInfo::GetCurrentPool() {
    return m_currentPool;
}

// An index out of range is ignored and the old pool stays current. The call to GetPoolCount may
// start the first scan.
void CSoundPoolInfo::SetCurrentPool(int pool) {
    if (pool >= 0 && pool < GetPoolCount() && pool < SOUNDPOOL_MAX_POOLS)
        m_currentPool = pool;
}

int CSoundPoolInfo::GetInstrumentCount(int pool) {
    if (!EnsurePoolLoaded(pool))
        return 0;
    // An unread count of -1 is shown to callers as 0.
    return std::max<int>(0, m_instrumentCounts[size_t(pool)]);
}

CString CSoundPoolInfo::GetInstrumentName(int pool, int instrument) {
    if (!EnsurePoolLoaded(pool))
        return CString();
    const Folder* f = FolderAt(pool, instrument);
    return f ? f->name : CString();
}

// Does no loading, so the loading code itself can use it. The pool must have been read, otherwise
// FolderAt gives null and the path is empty.
CString CSoundPoolInfo::GetInstrumentPathRaw(int pool, int instrument) {
    const Folder* f = FolderAt(pool, instrument);
    return f ? JoinFolder(JoinFolder(m_root, m_poolNames.GetAt(pool)), f->name) : CString();
}

CString CSoundPoolInfo::GetInstrumentPath(int pool, int instrument) {
    if (!EnsurePoolLoaded(pool))
        return CString();
    return GetInstrumentPathRaw(pool, instrument);
}

int CSoundPoolInfo::GetCurrentInstrument() {
    return m_currentInstrument;
}

// The index is checked against the current pool, so the pool has to be set before the instrument.
void CSoundPoolInfo::SetCurrentInstrument(int instrument) {
    if (instrument >= 0 && instrument < GetInstrumentCount(m_currentPool) &&
        instrument < SOUNDPOOL_MAX_INSTRUMENTS)
        m_currentInstrument = instrument;
}

int CSoundPoolInfo::GetLoopCount(int pool, int instrument) {
    if (!EnsureInstrumentLoaded(pool, instrument))
        return 0;
    const Folder* f = FolderAt(pool, instrument);
    return f ? int(f->loops.GetSize()) : 0;
}

// The path output gets the file of the lowest harmony present, or an empty text if no file name
// fits. On the early returns it is not written.
CString CSoundPoolInfo::GetLoopName(int pool, int instrument, int loop, CString* path) {
    if (!EnsureInstrumentLoaded(pool, instrument))
        return CString();
    const Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize())
        return CString();
    if (path)
        *path = GetLoopFilePath(pool, instrument, loop, -1, nullptr);
    return f->loops.GetAt(loop);
}

bool CSoundPoolInfo::HasHarmonies(int pool, int instrument) {
    EnsureInstrumentLoaded(pool, instrument);
    const Folder* f = FolderAt(pool, instrument);
    return f && f->harmonyCapable;
}

// True when the file's loop as a whole has harmonies; the number of this one file is not asked
// for, hence the null.
bool CSoundPoolInfo::IsHarmonyFile(const char* path) {
    int pool = -1, instrument = -1, loop = -1;
    if (!LocateFile(CString(path ? path : ""), &pool, &instrument, &loop, nullptr))
        return false;
    return GetHarmonyCount(pool, instrument, loop, false) != 0;
}

// The number of variant files, provided that each ends in 1 to 7 and there are at least three.
// bass1 to bass3 give 3, bass1 and bass2 give 0, and adding bassa also gives 0. With noLoad
// neither the loading nor the folder's harmony flag is consulted, which the sort in LoadInstrument
// uses.
int CSoundPoolInfo::GetHarmonyCount(int pool, int instrument, int loop, bool noLoad) {
    if (!noLoad)
        EnsureInstrumentLoaded(pool, instrument);
    Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize() || !(noLoad || f->harmonyCapable))
        return 0;
    BuildVariantList(pool, instrument, loop);
    for (INT_PTR v = 0; v < m_variants.GetSize(); ++v) {
        const CString stem = WithoutExtension(m_variants.GetAt(v));
        const char c = stem.IsEmpty() ? 0 : stem[stem.GetLength() - 1];
        if (c < '1' || c > '7')
            return 0;
    }
    const int n = int(m_variants.GetSize());
    return n < 3 ? 0 : n;
}

// The result counts from zero: a stem ending in 1 gives 0 and one ending in 7 gives 6. Other
// endings and indexes out of range give -1.
int CSoundPoolInfo::GetVariantHarmony(int pool, int instrument, int loop, int variant) {
    EnsureInstrumentLoaded(pool, instrument);
    BuildVariantList(pool, instrument, loop);
    // If BuildVariantList refused the loop, the list still holds another one; comparing
    // m_variantLoop detects that.
    if (!FolderAt(pool, instrument) || m_variantLoop != loop || variant < 0 ||
        variant >= m_variants.GetSize())
        return -1;
    const CString stem = WithoutExtension(m_variants.GetAt(variant));
    const char c = stem.IsEmpty() ? 0 : stem[stem.GetLength() - 1];
    return c >= '1' && c <= '7' ? c - '1' : -1;
}

int CSoundPoolInfo::GetVariantCount(int pool, int instrument, int loop) {
    EnsureInstrumentLoaded(pool, instrument);
    const Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize())
        return 0;
    BuildVariantList(pool, instrument, loop);
    return int(m_variants.GetSize());
}

CString CSoundPoolInfo::GetVariantFile(int pool, int instrument, int loop, int variant,
                                       WIN32_FIND_DATA** record) {
    // GetVariantCount also builds the list read below, so the range test cannot be left out or
    // moved behind the access.
    if (variant < 0 || variant >= GetVariantCount(pool, instrument, loop))
        return CString();
    const CString file = m_variants.GetAt(variant);
    if (record)
        FindFileRecord(pool, instrument, file, record);
    return file;
}

// Chooses a file by harmony: a given number, a random one of those present, or with -1 the lowest
// one present. The instrument is loaded first because GetHarmonyFileName searches the tables as
// they are. An empty result means no matching file, and the record is then not written.
CString CSoundPoolInfo::GetLoopFilePath(int pool, int instrument, int loop, int harmony,
                                        WIN32_FIND_DATA** record) {
    EnsureInstrumentLoaded(pool, instrument);
    const Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize())
        return CString();
    CString file;
    if (harmony == SOUNDPOOL_RANDOM_HARMONY) {
        // The harmonies with a file are collected first, so the draw cannot hit a gap. If 1, 2 and
        // 5 exist, each has one place in the list.
        std::vector<int> present;
        for (int h = 0; h < SOUNDPOOL_HARMONIES; ++h)
            if (!GetHarmonyFileName(pool, instrument, loop, h).IsEmpty())
                present.push_back(h);
        if (!present.empty())
            file = GetHarmonyFileName(pool, instrument, loop, present[size_t(std::rand()) % present.size()]);
    } else if (harmony == -1) {
        for (int h = 0; h < SOUNDPOOL_HARMONIES && file.IsEmpty(); ++h)
            file = GetHarmonyFileName(pool, instrument, loop, h);
    } else {
        file = GetHarmonyFileName(pool, instrument, loop, harmony);
    }
    if (file.IsEmpty())
        return CString();
    if (record)
        FindFileRecord(pool, instrument, file, record);
    CString path = GetInstrumentPathRaw(pool, instrument);
    path.Append(file);
    return path;
}

int CSoundPoolInfo::GetHarmonyAtPosition(ProjektInfo* arrangement, int position) {
    return HarmonyAtPosition(arrangement, position);
}

bool CSoundPoolInfo::AdaptToHarmony(ProjektInfo* arrangement, int position, char* path) {
    return AdaptPathToHarmony(*this, arrangement, position, path);
}

// Compares the last two folder names with the pools and their instruments, ignoring case. The
// first pool of that name decides. Its index is stored before the instruments are searched, so
// pool may be set although the result is false.
bool CSoundPoolInfo::FindPoolAndInstrument(CString folder, int* pool, int* instrument) {
    folder = NormalizePoolPath(folder);
    const CString instrumentName = LastFolderName(folder);
    const CString poolName = LastFolderName(ParentFolder(folder));
    const int pools = GetPoolCount();
    for (int p = 0; p < pools; ++p) {
        if (GetPoolName(p).CompareNoCase(poolName) != 0)
            continue;
        if (pool)
            *pool = p;
        const int n = GetInstrumentCount(p);
        for (int i = 0; i < n; ++i) {
            if (GetInstrumentName(p, i).CompareNoCase(instrumentName) == 0) {
                if (instrument)
                    *instrument = i;
                return true;
            }
        }
        return false;
    }
    return false;
}

// Splits a path into pool, instrument, loop and harmony. The outputs are written as they are
// found, so a false result can leave the earlier ones set.
bool CSoundPoolInfo::LocateFile(CString path, int* pool, int* instrument, int* loop, int* harmony) {
    path = NormalizePoolPath(path);
    const CString folder = ParentFolder(path);
    if (folder.IsEmpty())
        return false;
    EnsureScanned();
    // For "root/Techno/Bass/bass3.wav" this gives "root/", which must be the catalogue's root. A
    // relative path such as "Techno/Bass/bass3.wav" has nothing two levels up and is accepted
    // without the comparison.
    const CString twoUp = ParentFolder(ParentFolder(folder));
    if (!twoUp.IsEmpty() && twoUp.CompareNoCase(m_root) != 0)
        return false;
    int p = -1, i = -1;
    const bool found = FindPoolAndInstrument(folder, &p, &i);
    if (pool && p >= 0)
        *pool = p;
    if (!found)
        return false;
    if (instrument)
        *instrument = i;
    const CString fileName = path.Mid(folder.GetLength());
    const CString stem = WithoutExtension(fileName);
    if (stem.IsEmpty())
        return false;
    // Cuts the last character whatever it is: "Bass3" and "Bass_" both give "Bass", which is then
    // compared with the loop names.
    const CString base = stem.Left(stem.GetLength() - 1);
    const int loops = GetLoopCount(p, i);
    const Folder* f = FolderAt(p, i);
    int l = -1;
    for (int k = 0; f && k < loops && l < 0; ++k)
        if (f->loops.GetAt(k).CompareNoCase(base) == 0)
            l = k;
    if (l < 0)
        return false;
    if (loop)
        *loop = l;
    // Without a harmony output, a found loop is enough for true. With one, the result also needs a
    // number above 0, though pool, instrument and loop are already set.
    if (!harmony)
        return true;
    int number = -1;
    ParseLoopFileName(fileName, &m_scratch, nullptr, &number);
    *harmony = number;
    return number > 0;
}

CString CSoundPoolInfo::GetHarmonyFileName(int pool, int instrument, int loop, int harmony) {
    const Folder* f = FolderAt(pool, instrument);
    if (!f || loop < 0 || loop >= f->loops.GetSize())
        return CString();
    CString result;
    FindHarmonyFile(pool, instrument, &result, f->loops.GetAt(loop), harmony);
    return result;
}

// Tries several spellings of a harmony number in turn; an earlier spelling wins over an earlier
// file. For the base "bass" and harmony 3 they are "bass3.", "bassc." and "bass03", and for 0
// "bass.", "bass0." and "bass00". The result is emptied first, so it stays empty when nothing
// fits.
bool CSoundPoolInfo::FindHarmonyFile(int pool, int instrument, CString* result, CString base, int harmony) {
    if (result)
        result->Empty();
    const Folder* f = FolderAt(pool, instrument);
    if (!f || f->files.GetSize() == 0)
        return false;
    const CString lowerBase = Lower(base);
    std::vector<CString> patterns;
    if (harmony == 0)
        patterns.push_back(lowerBase + ".");
    CString p;
    // The closing dot keeps harmony 1 from finding "bass10.wav".
    p.Format("%s%d.", lowerBase.GetString(), harmony);
    patterns.push_back(p);
    if (harmony >= 1 && harmony <= 26) {
        // 96 lies just before 'a' in ASCII, so 1 gives a and 26 gives z, which is why the range
        // ends there.
        p.Format("%s%c.", lowerBase.GetString(), char(harmony + 96));
        patterns.push_back(p);
    }
    p.Format("%s0%d", lowerBase.GetString(), harmony);
    patterns.push_back(p);
    for (const CString& pattern : patterns) {
        // The name must begin with the pattern: a longer base holding this one is another loop.
        for (INT_PTR at = f->files.FindText(pattern, 0, false); at >= 0;
             at = f->files.FindText(pattern, at + 1, false)) {
            const CString& file = f->files.GetAt(at);
            if (StartsNoCase(file, pattern)) {
                if (result)
                    *result = file;
                return true;
            }
        }
    }
    return false;
}

// Finds a loop in the given pool by the file's folder and base name. The base is written before
// the search, so it is set even when the result is -1.
int CSoundPoolInfo::FindLoopIndex(int pool, const char* filePath, CString* base) {
    const CString path = NormalizePoolPath(filePath);
    const CString folderName = LastFolderName(ParentFolder(path));
    const CString fileName = path.Mid(ParentFolder(path).GetLength());
    ParseLoopFileName(fileName, &m_scratch, nullptr, nullptr);
    if (base)
        *base = m_scratch;
    const int n = GetInstrumentCount(pool);
    for (int i = 0; i < n; ++i) {
        if (GetInstrumentName(pool, i).CompareNoCase(folderName) != 0)
            continue;
        const int loops = GetLoopCount(pool, i);
        const Folder* f = FolderAt(pool, i);
        // A loop whose name merely contains the base is accepted, and the first in the folder's
        // order wins. The base is already lower case, so just the loop name is lowered; an empty
        // base would be found in each name and is excluded.
        for (int l = 0; f && l < loops; ++l)
            if (!m_scratch.IsEmpty() && Lower(f->loops.GetAt(l)).Find(m_scratch) >= 0)
                return l;
        return -1;
    }
    return -1;
}

int CSoundPoolInfo::GetIntroCount(int pool, int instrument) {
    const Folder* f = FolderAt(pool, instrument);
    return f ? int(f->introFiles.GetSize()) : 0;
}

CString CSoundPoolInfo::GetIntroFile(int pool, int instrument, int index) {
    const Folder* f = FolderAt(pool, instrument);
    return f && index >= 0 && index < f->introFiles.GetSize() ? f->introFiles.GetAt(index) : CString();
}

int CSoundPoolInfo::GetEndCount(int pool, int instrument) {
    const Folder* f = FolderAt(pool, instrument);
    return f ? int(f->endFiles.GetSize()) : 0;
}

CString CSoundPoolInfo::GetEndFile(int pool, int instrument, int index) {
    const Folder* f = FolderAt(pool, instrument);
    return f && index >= 0 && index < f->endFiles.GetSize() ? f->endFiles.GetAt(index) : CString();
}

// A file is listed under the number from its last digit or letter, so "bass3.wav" and "bassc.wav"
// both count for harmony 3.
int CSoundPoolInfo::GetHarmonyFileCount(int pool, int instrument, int harmony) {
    const Folder* f = FolderAt(pool, instrument);
    return f && harmony >= 0 && harmony < SOUNDPOOL_HARMONIES
               ? int(f->harmonyFiles[size_t(harmony)].GetSize())
               : 0;
}

// Intro and end files are not included; they have their own counts.
int CSoundPoolInfo::GetFileCount(int pool, int instrument) {
    const Folder* f = FolderAt(pool, instrument);
    return f ? int(f->files.GetSize()) : 0;
}

CString CSoundPoolInfo::GetHarmonyFile(int pool, int instrument, int harmony, int index) {
    const Folder* f = FolderAt(pool, instrument);
    if (!f || harmony < 0 || harmony >= SOUNDPOOL_HARMONIES)
        return CString();
    const CStringArray& list = f->harmonyFiles[size_t(harmony)];
    return index >= 0 && index < list.GetSize() ? list.GetAt(index) : CString();
}

// The index follows the sorted file list, not the order on disk, and is the same one the records
// use.
CString CSoundPoolInfo::GetFileName(int pool, int instrument, int index) {
    const Folder* f = FolderAt(pool, instrument);
    return f && index >= 0 && index < f->files.GetSize() ? f->files.GetAt(index) : CString();
}

// Counts the files that shared the loop's base while loading. The counts were moved along when the
// loops were sorted by harmonies, so the loop index fits both.
int CSoundPoolInfo::GetLoopFileCount(int pool, int instrument, int loop) {
    const Folder* f = FolderAt(pool, instrument);
    return f && loop >= 0 && size_t(loop) < f->loopFileCounts.size() ? int(f->loopFileCounts[size_t(loop)])
                                                                     : 0;
}
