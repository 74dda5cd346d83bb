// The hard-disk cleaner's file handlers: what belongs to one file (the media an arrangement
// references, the arrangements of a movie or disc project, backups, previews, wave-project and
// video-description side files, disc-image folders), and the two readers of project files.
#include "dialogs/HardDiskCleaner.h"

#include "RuViCore/CoreFile.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "project/ChunkWalk.h"
#include "project/CompanionFiles.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFinder.h"
#include "project/ProjectFormWalk.h"

#include <win32/find_names.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr FOURCC kDipr = mmioFOURCC('d', 'i', 'p', 'r');
constexpr FOURCC kCmmn = mmioFOURCC('c', 'm', 'm', 'n');
constexpr FOURCC kOutd = mmioFOURCC('o', 'u', 't', 'd');
constexpr FOURCC kOvkh = mmioFOURCC('O', 'V', 'K', 'H');

// A null or empty path answers false before any status is read, so callers may pass a path that
// was never filled in.
bool IsRegularFile(const char* path) {
    struct stat st {};
    return path && path[0] && CleanerLinkStatus(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const char* path) {
    return CHardDiskCleaner::PathExists(path, FALSE) != FALSE;
}

std::unique_ptr<_t_projectFindInfo> FreshRecord() {
    return std::make_unique<_t_projectFindInfo>(); // every field empty
}

void SetField(char* field, const char* text) {
    SafeStrCopy(field, text ? text : "", MAX_PATH);
}

// The slots, as this code fills them: 0 is the file itself, 1 the project that refers to it, 2 its
// source or media file, 3 the parent video. Slot 4 is passed along but not set here.
CProjectFinder FinderOf(const _t_projectFindInfo& r) {
    return CProjectFinder(r.path[0], r.path[1], r.path[2], r.path[3], r.path[4]);
}

// Bytes a file is read into: the read fills them, so they are not cleared first.
template <class T> struct TUnclearedAllocator : std::allocator<T> {
    // Before C++20 std::allocator has a rebind of its own. Without this one a container could be
    // led back to the plain allocator, which clears its elements.
    template <class U> struct rebind { using other = TUnclearedAllocator<U>; };
    TUnclearedAllocator() = default;
    template <class U> TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
    // There are no parentheses after U, so a byte is left as it is instead of being set to zero.
    // This is the form a resize without a value uses.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TFileBytes = std::vector<uint8_t, TUnclearedAllocator<uint8_t>>;

// The whole of a regular file (never a FIFO or device, never through a link), up to 256 MB.
bool LoadFile(const char* path, TFileBytes* bytes) {
    if (!IsRegularFile(path))
        return false;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return false;
    // The result of the first seek is taken as the length, a negative one meaning failure. The
    // second seek must land on 0, or the read would not begin at the start of the file. Exactly
    // 268435456 bytes is still accepted, one more is not.
    const int32_t length = CoreFileSeek(file, 0, 3);
    bool ok = length >= 0 && length <= (256 << 20) && CoreFileSeek(file, 0, 1) == 0;
    if (ok) {
        bytes->resize(size_t(length));
        // An empty file loads successfully without a read. A read that brings fewer bytes than
        // asked for fails the whole load, so a caller does not work on half a file.
        ok = length == 0 || CoreFileRead(file, bytes->data(), length, path, 0) == length;
    }
    CoreFileClose(file);
    return ok;
}

// The contents of the file's "KVOR" form (after its type), cut to the file.
bool LoadForm(const char* path, TFileBytes* bytes, const uint8_t** data, size_t* size) {
    // On success data points into the storage of bytes, so bytes must outlive it and must not be
    // resized or cleared while data is in use.
    return LoadFile(path, bytes) && ProjectFormContents(bytes->data(), bytes->size(), data, size);
}

// A path recorded as folder and name; empty when either is empty.
void JoinRecorded(char* out, const char* folder, const char* name) {
    out[0] = '\0';
    if (!name[0])
        return;
    char joined[MAX_PATH * 2 + 2];
    // A name recorded without a folder is passed on by itself.
    if (folder[0])
        CombinePath(joined, folder, name);
    else
        SafeStrCopy(joined, name, sizeof joined);
    // A joined path too long for MAX_PATH leaves the result empty instead of cut, since a cut path
    // could name a different file.
    if (std::strlen(joined) < MAX_PATH)
        std::strcpy(out, joined);
}

} // namespace

// Gives the text back only when it can serve as a single folder or file name, and an empty string
// otherwise. "MY_FILM" comes back unchanged; "..", "a/b" and "c:x" come back empty. Callers that
// must tell an empty input from a refused one have to look at the input as well.
std::string CHardDiskCleaner::PlainComponent(const char* text) {
    if (!text || !text[0])
        return {};
    const std::string s = text;
    if (s == "." || s == ".." || s.find('/') != std::string::npos || s.find('\\') != std::string::npos ||
        s.find(':') != std::string::npos || s.size() >= MAX_PATH)
        return {};
    return s;
}

BOOL IsMovieFileContent(const char* path) {
    // Only the chunk heads of the form are read: media files may be gigabytes long. A file too
    // short for the form's head is answered from its status alone, without an open.
    struct stat st {};
    // The head of a form is 12 bytes: its id, its size and its type, four bytes each.
    if (!path || !path[0] || CleanerLinkStatus(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 12)
        return FALSE;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return FALSE;
    const bool movie = ProjectFormHasChunk(file, path, kOvkh);
    CoreFileClose(file);
    return movie ? TRUE : FALSE;
}

bool CHardDiskCleaner::IsWaveProjectName(const std::string& name) {
    // An ASCII name is matched by its end, any other by the folder search's own rule.
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return win32::MatchFileNamePattern("*.HDP", name.c_str());
    static const char kEnd[] = ".hdp";
    if (name.size() < 4)
        return false;
    // Compares the last four bytes after folding, so "Song.HDP" and "song.hdp" both match. The
    // length test above keeps the index from going below zero.
    for (size_t i = 0; i < 4; ++i)
        if (FoldedPathByte(name[name.size() - 4 + i]) != static_cast<unsigned char>(kEnd[i]))
            return false;
    return true;
}

// A cheap question asked before the finder is put to work: AddMediaFile skips the search for a
// media file's wave project when this answers false.
bool CHardDiskCleaner::FolderMayHoldWaveProjects(const char* mediaPath) {
    // The finder looks in the media file's folder, the HD folder and the export folder.
    char own[MAX_PATH] = {};
    const char* slash = mediaPath ? std::strrchr(mediaPath, '/') : nullptr;
    if (slash && mediaPath[0] == '/' && !std::strchr(mediaPath, '\\') &&
        static_cast<size_t>(slash - mediaPath) + 1 < sizeof own) {
        // The slash is copied too, and the zeroed buffer supplies the terminator. For "/a/b.wav"
        // the slash is at index 2, so three bytes are copied and own becomes "/a/". The strict
        // size test above keeps room for the zero.
        std::memcpy(own, mediaPath, static_cast<size_t>(slash - mediaPath) + 1);
    } else {
        // Relative paths, paths with backslashes, overlong folders and a null path go through the
        // general path splitter.
        CProjectFileName n(mediaPath);
        JoinPathParts(own, n.GetDrive(), n.GetDirectory(), "", "");
    }
    // Media files come folder by folder: the answer for the folder asked last is kept.
    if (m_LastWaveFolderAsked && m_LastWaveFolder == own)
        return m_LastWaveAnswer;
    m_LastWaveFolderAsked = true;
    m_LastWaveFolder = own;
    m_LastWaveAnswer = AnyWaveProjectFor(own);
    return m_LastWaveAnswer;
}

bool CHardDiskCleaner::AnyWaveProjectFor(const char* own) {
    // The two configured folders are looked up once and then kept, always as two elements, because
    // the loop below indexes both.
    if (m_WaveSearchFolders.empty()) {
        char hd[MAX_PATH] = {}, exportDir[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd, MAX_PATH, 0);
        GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, exportDir, MAX_PATH, 0);
        m_WaveSearchFolders = {hd, exportDir};
    }
    for (const char* folder :
         {static_cast<const char*>(own), m_WaveSearchFolders[0].c_str(), m_WaveSearchFolders[1].c_str()}) {
        // An empty folder must be skipped here: f.back() below may not be called on an empty
        // string.
        if (!folder[0])
            continue;
        std::string f = folder;
        // The ending slash makes "/a" and "/a/" one key in m_WaveProjectFolders, and lets the
        // search pattern be appended directly.
        if (f.back() != '/')
            f += '/';
        auto it = m_WaveProjectFolders.find(f);
        if (it == m_WaveProjectFolders.end()) {
            bool any = false;
            // A folder listing is used when there is one; otherwise the folder is searched by
            // pattern, and a single hit is enough.
            if (const CHDCFolderListing* listing = CleanerFolderListing(f.c_str())) {
                for (const CHDCFolderListing::Entry& e : listing->entries)
                    any = any || IsWaveProjectName(e.name);
            } else {
                WIN32_FIND_DATAA data;
                HANDLE find = FindFirstFileA((f + "*.HDP").c_str(), &data);
                any = find != INVALID_HANDLE_VALUE;
                if (any)
                    FindClose(find);
            }
            // A negative answer is stored as well, so a folder without wave projects is not
            // searched again for the next media file.
            it = m_WaveProjectFolders.emplace(f, any).first;
        }
        if (it->second)
            return true;
    }
    return false;
}

// ---- Dispatch ---------------------------------------------------------------------------------

BOOL CHardDiskCleaner::AddFile(const char* path, IDelFile* user, unsigned flags) {
    if (!path)
        return FALSE;
    // The file's status is read once for all its handler asks.
    CHDCStatusScope statusReads;
    _t_projectFindInfo record;
    std::memset(&record, 0, sizeof record);
    // Only slot 0 is filled. The handlers therefore see a file without a referring project, source
    // or parent video, unlike the records read from a project.
    SetField(record.path[0], path);
    return ClassifyAndAdd(&record, user, flags);
}

// Chooses the handler by the kind of file; what no test claims is treated as media. The wave and
// media handlers get the whole record, since they use its other slots and may rewrite them, while
// the others get only the path. ExamineReferences comes back here for each reference, so
// cancelling takes effect between files, by an exception that passes through the handlers.
BOOL CHardDiskCleaner::ClassifyAndAdd(_t_projectFindInfo* record, IDelFile* user, unsigned flags) {
    ThrowIfCancelled();
    if (!record)
        return FALSE;
    // A file that is an entry under this very path already is classified by the entry's name.
    std::optional<CHDCFileName> own;
    // An entry's name is borrowed only if its path equals this one byte for byte. Otherwise the
    // name is built in own, which is declared out here so that it lives as long as the reference
    // to it.
    const CHDCFileName* known = nullptr;
    if (IsPlainAbsolutePath(record->path[0]))
        if (IDelFile* e = m_ByKey.Find(record->path[0]); e && std::strcmp(e->GetPath(), record->path[0]) == 0)
            known = e->GetName();
    const CHDCFileName& name = known ? *known : own.emplace(record->path[0], 0, m_Rules);
    if (name.IsArrangementFile(FALSE))
        return AddArrangementFile(record->path[0], user, flags);
    if (name.HasExtension(".DIP"))
        return AddDiscProject(record->path[0], user, flags);
    if (name.HasExtension(".HDP"))
        return AddWaveProject(record, user, flags);
    if (name.HasExtension(".AVD"))
        return AddVideoDescriptionFile(record->path[0], user, flags);
    if (name.HasExtension(".H0"))
        return AddWaveCompanionFile(record->path[0], user, flags);
    if (name.IsMovieFile(TRUE))
        return AddMovieFile(record->path[0], user, flags);
    return AddMediaFile(record, user, flags);
}

// ---- Media and side files ---------------------------------------------------------------------

BOOL CHardDiskCleaner::AddMediaFile(_t_projectFindInfo* record, IDelFile* user, unsigned flags) {
    flags |= HDC_FLAG_MEDIA;
    char out[MAX_PATH] = {};
    bool exists = record->path[0][0] && Exists(record->path[0]);
    if (record->path[0][0]) {
        // An existing file is checked for a wave project that uses it, and that project is added
        // with its side files before the media itself. A missing file is searched for instead, and
        // the path found replaces slot 0, so the rest of the method and the caller work with the
        // new place.
        if (exists && FolderMayHoldWaveProjects(record->path[0]) &&
            FinderOf(*record).FindHdProjectOfMedia(out, nullptr, 0) == S_OK) {
            auto wave = FreshRecord();
            SetField(wave->path[0], out);
            // Slot 2 is where AddWaveProject expects the media, so the recorded source is handed
            // over there.
            SetField(wave->path[2], record->path[2]);
            AddWaveProject(wave.get(), user, flags);
        } else if (!exists) {
            DWORD options[2] = {0, 0};
            if (FinderOf(*record).FindMissingFile(out, options, nullptr) == S_OK) {
                SetField(record->path[0], out);
                exists = Exists(record->path[0]);
            }
        }
    }
    // The result speaks of the media file alone: a description or preview found beside a missing
    // media file does not make it TRUE.
    BOOL result = FALSE;
    IDelFile* media = nullptr;
    if (exists) {
        media = CreateEntry(record->path[0], user, flags, -1, nullptr);
        result = TRUE;
    }
    char avd[MAX_PATH];
    // The description's name can be built in two ways; the second is tried only when the first
    // names no file.
    MakeAvdFileName(avd, record->path[0], FALSE);
    bool haveAvd = Exists(avd);
    if (!haveAvd) {
        MakeAvdFileName(avd, record->path[0], TRUE);
        haveAvd = Exists(avd);
    }
    // Without a media entry the group is looked up by the media path instead.
    if (haveAvd)
        CreateEntry(avd, user, flags, media ? media->GetGroupNumber() : GetGroupNumber(record->path[0]),
                    media);
    AddPreviewFile(record->path[0], flags);
    return result;
}

// Goes the opposite way to AddMediaFile: from the description to the media it describes. The
// result tells only whether the description itself exists.
BOOL CHardDiskCleaner::AddVideoDescriptionFile(const char* path, IDelFile* user, unsigned flags) {
    flags |= HDC_FLAG_WAVE_PROJECT;
    BOOL result = FALSE;
    IDelFile* description = nullptr;
    if (path && path[0] && Exists(path)) {
        description = CreateEntry(path, user, flags, -1, nullptr);
        result = TRUE;
    }
    if (!path)
        return result;
    // The description's entry holds the path's parts already when it is under this very path.
    std::optional<CProjectFileName> own;
    const CProjectFileName& n = description && std::strcmp(description->GetPath(), path) == 0
                                    ? *description->GetName()
                                    : own.emplace(path);
    const char* name = n.GetName();
    // The last underscore separates the media's name from its extension. "my_clip_avi" gives the
    // base "my_clip" and the extension "avi"; splitting at the first underscore would break names
    // that contain one. A name without an underscore leads to no media file.
    const char* underscore = std::strrchr(name, '_');
    if (!underscore)
        return result;
    const std::string base(name, static_cast<size_t>(underscore - name));
    char media[MAX_PATH];
    if (!JoinPathParts(media, n.GetDrive(), n.GetDirectory(), base.c_str(), underscore + 1))
        return result;
    if (Exists(media)) {
        CreateEntry(media, user, flags, description ? description->GetGroupNumber() : GetGroupNumber(path),
                    description);
        AddPreviewFile(path, flags);
    }
    return result;
}

// Adds the wave project of the same name first, even if the companion itself is gone. The result
// is about the companion only; that of the wave project is dropped.
BOOL CHardDiskCleaner::AddWaveCompanionFile(const char* path, IDelFile* user, unsigned flags) {
    if (!path)
        return FALSE;
    auto wave = FreshRecord();
    SetField(wave->path[0], path);
    SetExtensionHDP(wave->path[0], true);
    AddWaveProject(wave.get(), user, flags | HDC_FLAG_WAVE_PROJECT);
    if (!Exists(path))
        return FALSE;
    CreateEntry(path, user, flags | HDC_FLAG_WAVE_PROJECT, -1, nullptr);
    return TRUE;
}

// Settles all paths first and creates the entries afterwards. Slot 0 is the project, slot 2 its
// media and slot 3 a further file whose companion is wanted. The result is TRUE only when the
// project exists in the end, even if other files were entered.
BOOL CHardDiskCleaner::AddWaveProject(_t_projectFindInfo* record, IDelFile* user, unsigned flags) {
    char out[MAX_PATH] = {};
    if (record->path[0][0] && !Exists(record->path[0])) {
        // The search runs first with replacements forbidden, so that the real project wins over a
        // substitute. Only when it fails are replacements allowed.
        DWORD plain[2] = {0, PFO1_NO_REPLACEMENT};
        DWORD replacing[2] = {0, 0};
        if (FinderOf(*record).FindMissingFile(out, plain, nullptr) == S_OK) {
            SetField(record->path[0], out);
        } else if (FinderOf(*record).FindMissingFile(out, replacing, nullptr) == S_OK) {
            SetField(record->path[0], out);
            // A replacement is taken as the media too. If a wave project for it is found, that
            // project then takes over slot 0.
            SetField(record->path[2], out);
            if (Exists(record->path[2])) {
                CProjectFinder media(record->path[2], record->path[1], nullptr, nullptr, nullptr);
                if (media.FindHdProjectOfMedia(out, nullptr, 0) == S_OK)
                    SetField(record->path[0], out);
            }
        }
    }
    // Taken after the search above, which may have changed slot 0; the steps below rely on this
    // one answer.
    const bool projectThere = Exists(record->path[0]);
    if (!Exists(record->path[2])) {
        HRESULT r =
            projectThere ? FinderOf(*record).CheckWaveProjectMedia(out, TRUE, nullptr) : PLR_NO_PROJECT;
        // A media path that could not be confirmed is emptied, so that no entry is made for a
        // stale one. Media found in another place than recorded is accepted.
        SetField(record->path[2], (r == S_OK || r == PLR_FOUND_ELSEWHERE) ? out : "");
    }
    char mediaOfProject[MAX_PATH] = {}, companion[MAX_PATH] = {}, further[MAX_PATH] = {};
    // Asked again with FALSE, and here only S_OK counts. The file found may differ from slot 2, so
    // it is kept separately and its own companion is looked for, under two possible names.
    if (projectThere && FinderOf(*record).CheckWaveProjectMedia(out, FALSE, nullptr) == S_OK && Exists(out)) {
        SafeStrCopy(mediaOfProject, out, MAX_PATH);
        MakeH0FileName(companion, mediaOfProject, FALSE);
        if (!Exists(companion))
            MakeH0FileName(companion, mediaOfProject, TRUE);
    }
    // The companion's name is built from the file in slot 3 where it stands, or from the place
    // where the search finds it.
    if (record->path[3][0]) {
        CProjectFinder finder(record->path[3], record->path[1], record->path[2], record->path[3], nullptr);
        DWORD options[2] = {0, 0};
        if (Exists(record->path[3]))
            MakeH0FileName(further, record->path[3], FALSE);
        else if (finder.FindMissingFile(out, options, nullptr) == S_OK)
            MakeH0FileName(further, out, FALSE);
    }
    flags |= HDC_FLAG_WAVE_PROJECT;
    IDelFile* media = nullptr;
    // The media's group is passed on to the project and the side files, which is why the media
    // entry is made first. Without media the group is looked up from the project's path once its
    // entry has been made.
    int group = -1;
    if (Exists(record->path[2])) {
        media = CreateEntry(record->path[2], user, flags, -1, nullptr);
        if (media)
            group = media->GetGroupNumber();
    }
    BOOL result = FALSE;
    if (projectThere) {
        CreateEntry(record->path[0], user, flags, group, media);
        if (group == -1)
            group = GetGroupNumber(record->path[0]);
        result = TRUE;
    }
    for (const char* p : {mediaOfProject, companion, further})
        if (Exists(p))
            CreateEntry(p, user, flags, group, media);
    AddPreviewFile(record->path[0], flags);
    return result;
}

// The preview has the file's path with the extension .PRV. A missing preview is no failure: FALSE
// is returned only for a null path.
BOOL CHardDiskCleaner::AddPreviewFile(const char* path, unsigned flags) {
    if (!path)
        return FALSE;
    char preview[MAX_PATH];
    SafeStrCopy(preview, path, MAX_PATH);
    if (!preview[0] || !SetFileExtension(preview, ".PRV", true))
        return TRUE;
    if (Exists(preview)) {
        // For an obsolete file the kept mark is taken off its preview: obsolete and kept together
        // become obsolete alone. Other flags pass unchanged.
        const unsigned f = (flags & HDC_FLAG_OBSOLETE) ? flags & ~HDC_FLAG_KEPT : flags;
        CreateEntry(preview, nullptr, f, GetGroupNumber(path), nullptr);
    }
    return TRUE;
}

// ---- Projects ---------------------------------------------------------------------------------

BOOL CHardDiskCleaner::ReadReferencedFilesIn(const char* path, const uint8_t* data, size_t size,
                                             std::vector<std::unique_ptr<_t_projectFindInfo>>* list) {
    if (!data || !list)
        return FALSE;
    // Kept outside the walks so that a short entry deep inside reaches the final result and also
    // stops the outer walk.
    bool ok = true;
    // One record serves every entry: each is loaded over it, the rest of it cleared.
    CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
    const bool walked = ForEachFormChunk(data, size, [&](const TFormChunk& ck) {
        if (ck.id != FOURCC_LIST || ck.type != CKID_phys)
            return true;
        ok = ForEachFormChunk(ck.data, ck.size,
                          [&](const TFormChunk& entry) {
                              if (entry.id != CKID_file)
                                  return true;
                              // A cut chunk claims more bytes than the file holds, so it is made
                              // to ask for a full record. With 100 bytes present and a larger
                              // record, a cut chunk fails the test below, while a whole chunk of
                              // 100 bytes asks for just 100 and passes. A cut chunk that still
                              // holds a full record passes too.
                              const size_t want =
                                  entry.cut ? size_t(FILE_PHYSICAL_PROJECT_SIZE) + 1 : entry.size;
                              const size_t count = want < FILE_PHYSICAL_PROJECT_SIZE
                                                       ? want
                                                       : size_t(FILE_PHYSICAL_PROJECT_SIZE);
                              if (entry.size < count)
                                  return false; // a short read ends the reading
                              r.Load(entry.data, count);
                              if (count < r.Size()) // a shorter chunk leaves zeros
                                  std::memset(r.Data() + count, 0, r.Size() - count);
                              // Names end inside their fields whatever the file held.
                              for (const TextField& f :
                                   {fpp::ShortFolder, fpp::ShortName, fpp::ShortVolume, fpp::SourceFolder,
                                    fpp::SourceName, fpp::ParentVideo, fpp::Folder, fpp::Name, fpp::Volume})
                                  r.Terminate(f);
                              // Must come after the names are terminated and before they are read
                              // out below.
                              FixFileEntryNames(r);
                              char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
                              auto info = FreshRecord();
                              r.Get(fpp::Folder, folder, sizeof folder);
                              r.Get(fpp::Name, name, sizeof name);
                              JoinRecorded(info->path[0], folder, name);
                              r.Get(fpp::SourceFolder, folder, sizeof folder);
                              r.Get(fpp::SourceName, name, sizeof name);
                              JoinRecorded(info->path[2], folder, name);
                              r.Get(fpp::ParentVideo, info->path[3], MAX_PATH);
                              // Records which project the reference came from, for a later search
                              // by the finder.
                              SetField(info->path[1], path);
                              list->push_back(std::move(info));
                              return true;
                          }) &&
             ok;
        return ok;
    });
    // Records read before a failure stay in the list, and callers that ignore the result still
    // work with them.
    return walked && ok ? TRUE : FALSE;
}

BOOL CHardDiskCleaner::ReadReferencedFiles(const char* path, HMMIO file, const MMCKINFO* form,
                                           std::vector<std::unique_ptr<_t_projectFindInfo>>* list) {
    if (!file || !form || !list)
        return FALSE;
    const bool isList = form->ckid == FOURCC_RIFF || form->ckid == FOURCC_LIST;
    // The data of a RIFF or LIST chunk begins with a four-byte type that its size counts. A size
    // of 104 therefore means 100 bytes, read from four bytes further on. A size below 4 is
    // refused, as the subtraction would wrap around.
    const uint32_t skip = isList ? 4u : 0u;
    if (form->cksize < skip || form->cksize > (256u << 20))
        return FALSE;
    std::vector<uint8_t> bytes(form->cksize - skip);
    if (mmioSeek(file, static_cast<LONG>(form->dwDataOffset + skip), SEEK_SET) == -1)
        return FALSE;
    const LONG got = bytes.empty() ? 0
                                   : mmioRead(file, reinterpret_cast<HPSTR>(bytes.data()),
                                              static_cast<LONG>(bytes.size()));
    if (got < 0)
        return FALSE;
    // Only the bytes really read are walked; a short read is not an error by itself.
    return ReadReferencedFilesIn(path, bytes.data(), size_t(got), list);
}

// Adds each reference with owner as its user and counts the outcome for the caller. A missing file
// that is protected is not held against the owner: of five references with three found and one
// missing but protected, required ends as 4 and found as 3. The list is empty afterwards.
void CHardDiskCleaner::ExamineReferences(IDelFile* owner,
                                         std::vector<std::unique_ptr<_t_projectFindInfo>>& list,
                                         unsigned flags, int* required, int* found) {
    *required = static_cast<int>(list.size());
    *found = 0;
    for (auto& record : list) {
        // This call may rewrite slot 0, so the protection test below judges the path as the search
        // left it.
        if (ClassifyAndAdd(record.get(), owner, flags))
            ++*found;
        else if (CHDCFileName(record->path[0], 0, m_Rules).IsProtectedFile(TRUE))
            --*required;
        record.reset();
    }
    list.clear();
}

BOOL CHardDiskCleaner::AddArrangementFile(const char* path, IDelFile* user, unsigned flags) {
    if (!path || !IsRegularFile(path))
        return FALSE;
    // A file that is no form still is the arrangement: its entry, without references.
    TFileBytes bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<std::unique_ptr<_t_projectFindInfo>> list;
    if (LoadForm(path, &bytes, &data, &size))
        ReadReferencedFilesIn(path, data, size, &list);
    // The list holds its own copies, so data, which pointed into these bytes, must not be used
    // from here on.
    bytes.clear();
    IDelFile* arrangement = CreateEntry(path, user, flags, -1, nullptr);
    CProjectFileName n(path);
    char ext3[4] = {};
    std::snprintf(ext3, sizeof ext3, "%.3s", n.GetExtension());
    const int group = arrangement ? arrangement->GetGroupNumber() : GetGroupNumber(path);
    // Ten backup names are tried, -1 standing for the one without a digit. For the name "Song" and
    // an ext3 of "VIP" they are "Song_BAKVIP_", then "Song_BAK0VIP_" up to "Song_BAK8VIP_".
    for (int i = -1; i <= 8; ++i) {
        char name[MAX_PATH + 16], backup[MAX_PATH];
        const int length = i < 0 ? std::snprintf(name, sizeof name, "%s_BAK%.3s_", n.GetName(), ext3)
                                 : std::snprintf(name, sizeof name, "%s_BAK%d%.3s_", n.GetName(), i, ext3);
        // A name that would be too long is passed over, as a cut one could match some other file.
        if (length < 0 || length >= MAX_PATH ||
            !JoinPathParts(backup, n.GetDrive(), n.GetDirectory(), name, ""))
            continue;
        // The backups get the arrangement as their user and share its group.
        if (Exists(backup))
            CreateEntry(backup, arrangement, flags | HDC_FLAG_ARRANGEMENT, group, nullptr);
    }
    int required = 0, found = 0;
    ExamineReferences(arrangement, list, flags | HDC_FLAG_ARRANGEMENT, &required, &found);
    // In a search for obsolete files an arrangement that has lost a reference is selected: 4
    // required and 3 found selects it, 4 and 4 does not. One without references is left alone.
    if (required > 0 && found < required && (flags & HDC_FLAG_OBSOLETE))
        SetSelected(arrangement, TRUE);
    return arrangement ? TRUE : FALSE;
}

// Collects the references from the VIPL lists inside OVKL into the list, and hands each DPIN chunk
// inside SDIP to visitDpin. The bytes given to visitDpin belong to this call and are gone when it
// returns. TRUE means the form could be loaded, even if nothing was collected or a list ended
// early.
BOOL CHardDiskCleaner::ReadMovieFile(const char* path, std::vector<std::unique_ptr<_t_projectFindInfo>>* list,
                                     const std::function<void(const uint8_t*, size_t)>& visitDpin) {
    TFileBytes bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!list || !LoadForm(path, &bytes, &data, &size))
        return FALSE;
    ForEachFormChunk(data, size, [&](const TFormChunk& ck) {
        if (ck.id != FOURCC_LIST)
            return true;
        if (ck.type == CKID_OVKL)
            return ForEachFormChunk(ck.data, ck.size, [&](const TFormChunk& vipl) {
                if (vipl.id != FOURCC_LIST || vipl.type != CKID_VIPL)
                    return true;
                return ReadReferencedFilesIn(path, vipl.data, vipl.size, list) != FALSE;
            });
        if (ck.type == CKID_SDIP)
            return ForEachFormChunk(ck.data, ck.size, [&](const TFormChunk& dpin) {
                if (dpin.id == CKID_DPIN && visitDpin)
                    visitDpin(dpin.data, dpin.size);
                return true;
            });
        return true;
    });
    return TRUE;
}

BOOL CHardDiskCleaner::AddMovieFile(const char* path, IDelFile* user, unsigned flags) {
    if (!Exists(path))
        return FALSE;
    // The entry is made before the file is read, so a movie that cannot be read still gets one
    // although FALSE is returned.
    IDelFile* movie = CreateEntry(path, user, flags, -1, nullptr);
    std::vector<std::unique_ptr<_t_projectFindInfo>> list;
    // The disc image folders are added while the file is being read, before the references are
    // examined.
    if (!ReadMovieFile(path, &list, [&](const uint8_t* dpin, size_t size) {
            AddDiscImageFolders(path, flags, dpin, size);
        }))
        return FALSE;
    int required = 0, found = 0;
    ExamineReferences(movie, list, flags | HDC_FLAG_DISC | HDC_FLAG_ARRANGEMENT, &required, &found);
    if (required > 0 && found < required && (flags & HDC_FLAG_OBSOLETE))
        SetSelected(movie, TRUE);
    // Tells whether references remained to be required, not whether an entry was made, so a movie
    // without references gives FALSE.
    return required > 0 ? TRUE : FALSE;
}

BOOL CHardDiskCleaner::ReadDiscProjectMovies(const char* path, std::vector<std::string>* list) {
    if (!path || !list || !IsRegularFile(path))
        return FALSE;
    // The count is bounded by the sections the file has: a negative or huge "Movies" reads
    // no more than is there.
    std::vector<char> names(65536, '\0');
    const DWORD length = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path);
    int sections = 0;
    // The names lie one after another, each ended by a zero. With "COMMON" and "Movie0" i goes 0,
    // 7, 14, and two sections are counted.
    for (DWORD i = 0; i < length; i += static_cast<DWORD>(std::strlen(names.data() + i)) + 1)
        ++sections;
    const int movies = static_cast<int>(GetPrivateProfileIntA("COMMON", "Movies", 0, path));
    // Every section counts towards the limit, COMMON included. With COMMON, Movie0 and Movie1
    // present, a "Movies" of 900 reads three entries.
    const int n = movies < 0 ? 0 : (movies > sections ? sections : movies);
    for (int i = 0; i < n; ++i) {
        char section[32], file[MAX_PATH] = {};
        std::snprintf(section, sizeof section, "Movie%d", i);
        GetPrivateProfileStringA(section, "Moviefile", "", file, MAX_PATH, path);
        // A section without a file name adds an empty string, which still counts as a listed
        // movie.
        list->push_back(file);
    }
    return list->empty() ? FALSE : TRUE;
}

BOOL CHardDiskCleaner::AddDiscProject(const char* path, IDelFile* user, unsigned flags) {
    if (!Exists(path))
        return FALSE;
    IDelFile* dip = CreateEntry(path, user, flags, -1, nullptr);
    // A .DIP file names its folder in its own settings, so no DPIN data is needed.
    AddDiscImageFolders(path, flags, nullptr, 0);
    std::vector<std::string> movies;
    if (!ReadDiscProjectMovies(path, &movies))
        return FALSE;
    int found = 0;
    for (const std::string& m : movies) {
        auto record = FreshRecord();
        SetField(record->path[0], m.c_str());
        if (!Exists(record->path[0])) {
            // The search is told which project listed the movie, as with references read from a
            // form.
            SetField(record->path[1], path);
            char out[MAX_PATH] = {};
            DWORD options[2] = {0, 0};
            if (record->path[0][0] && FinderOf(*record).FindMissingFile(out, options, nullptr) == S_OK)
                SetField(record->path[0], out);
        }
        if (Exists(record->path[0])) {
            // A movie file is read as one (its arrangements live in its "VIPL" lists); any other
            // listed file as an arrangement.
            CHDCFileName name(record->path[0], 0, m_Rules);
            if (name.IsMovieFile(TRUE))
                AddMovieFile(record->path[0], dip, flags | HDC_FLAG_DISC);
            else
                AddArrangementFile(record->path[0], dip, flags | HDC_FLAG_DISC);
            // Counts the file for being there, whatever its handler returned, since AddMovieFile
            // gives FALSE for a movie without references.
            ++found;
        }
    }
    // In a search for obsolete files the project is selected as soon as one listed movie is
    // missing.
    if (found < static_cast<int>(movies.size()) && (flags & HDC_FLAG_OBSOLETE))
        SetSelected(dip, TRUE);
    return TRUE;
}

BOOL CHardDiskCleaner::AddDiscImageFolders(const char* path, unsigned flags, const uint8_t* dpin,
                                           size_t dpinSize) {
    // The image folders are left out of a search for obsolete files.
    if (flags & HDC_FLAG_OBSOLETE)
        return TRUE;
    if (!path)
        return FALSE;
    char raw[MAX_PATH + 1] = {};
    CProjectFileName n(path);
    if (n.HasExtension(".DIP")) {
        GetPrivateProfileStringA("COMMON", "OutDirName", "", raw, MAX_PATH, path);
    } else {
        // The folder's name lies three levels down: outd within cmmn within dipr. If one of them
        // is missing there is no name, and nothing is added.
        TFormChunk dipr, cmmn, outd;
        if (!dpin || !FindFormChunk(dpin, dpinSize, kDipr, &dipr) ||
            !FindFormChunk(dipr.data, dipr.size, kCmmn, &cmmn) || !FindFormChunk(cmmn.data, cmmn.size, kOutd, &outd))
            return FALSE;
        // At most MAX_PATH bytes are taken, and the buffer has one more for the zero. A cut chunk
        // is asked for the full MAX_PATH, so it fails unless that many bytes are really there.
        const size_t count = outd.cut ? MAX_PATH : (outd.size < MAX_PATH ? outd.size : MAX_PATH);
        if (outd.size < count)
            return FALSE; // a short read
        std::memcpy(raw, outd.data, count);
        raw[MAX_PATH] = '\0';
    }
    char temp[MAX_PATH] = {};
    // Without an absolute temporary folder there is nowhere to look, which is not counted as a
    // failure.
    if (GetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, temp, MAX_PATH, 0) != S_OK || temp[0] != '/')
        return TRUE;
    std::string base = temp;
    if (base.back() != '/')
        base += '/';
    // Names read from files name one folder inside the temporary folder, never a path.
    std::string name = PlainComponent(raw);
    // An empty name is usable and leaves the bare prefix as the folder's name. A name that was
    // given but refused, such as "a/b", is not: it must not pass for an empty one.
    bool nameUsable = raw[0] == '\0' || !name.empty();
    for (const char* prefix : {"DVD Image ", "AudioDVD Image "}) {
        // With "/tmp" and "FILM" the folders tried are "/tmp/DVD Image FILM" and "/tmp/AudioDVD
        // Image FILM".
        std::string folder = base + prefix + name;
        struct stat st {};
        if (!nameUsable || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            char title[MAX_PATH] = {};
            // If that folder does not exist, the menu title is tried with its spaces turned into
            // underscores: "My Film" becomes "My_Film". It has to pass the same check as the first
            // name.
            GetPrivateProfileStringA("MAINMENU", "Title", "", title, MAX_PATH, path);
            for (char* c = title; *c; ++c)
                if (*c == ' ')
                    *c = '_';
            name = PlainComponent(title);
            nameUsable = title[0] == '\0' || !name.empty();
            folder = base + prefix + name;
        }
        // A linked folder is not listed: its files are not the disc project's.
        if (!nameUsable || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        folder += '/';
        std::vector<std::string> files;
        std::vector<_tSHDResult> groups = {{nullptr, &files, nullptr}};
        // The pass mark is off during this inner scan and then put back to what it was, since this
        // method can be reached with it either set or clear.
        const bool inPass = m_InPass;
        m_InPass = false;
        ScanFolder(folder.c_str(), &groups, 0x04, 0, 5);
        m_InPass = inPass;
        // The files are added only after the scan has finished, without a user, and each goes
        // through the full choice of handler.
        for (const std::string& f : files)
            AddFile(f.c_str(), nullptr, flags | HDC_FLAG_DISC);
    }
    return TRUE;
}
