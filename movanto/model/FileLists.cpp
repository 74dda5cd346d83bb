/*
 * Takes raw paths to classified lists and then to open projects or placed objects. ExpandFileList
 * fills two parallel arrays, paths and import types, and counts them; ReduceProjectFiles relies on
 * those counts to decide which kind survives, and OpenProjectFiles opens the projects left over.
 * ExplorerOpenFile is the separate route for one path and tries projects, effects, preview,
 * template and plain insert in turn, then writes tag texts. Calls into the views, explorer and
 * readers go through the shared g_services record, whose entries may be null and are tested before
 * use.
 */
#include "model/FileLists.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "core/ID3v2.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/ProgramPaths.h"
#include "core/ResultCodes.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/InsertModeLog.h"
#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TFileListServices g_services{}; // GUI thread only

// Index i of both arrays describes the same file, so each removal has to hit both; the list
// functions refuse a pair of unequal length with E_FAIL before changing anything.
bool SameLength(const CStringArray* paths, const CFileTypeArray* types) {
    return paths->GetSize() == types->GetSize();
}

// Decides by exclusion, so FT_UNKNOWN and FT_ARRANGEMENT_LIKE count as media too.
// ReduceProjectFiles depends on this when it subtracts dropped unknown entries from fk_Media.
bool IsMediaKind(int32_t type) {
    return type != FT_ARRANGEMENT && type != FT_DISC_PROJECT && type != FT_MOVIE;
}

// The file's extension with its dot, or an empty text.
std::string ExtensionOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* sep = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    // A dot before the last separator belongs to a folder name: "/a.b/file" has no extension,
    // while "/a.b/file.mid" gives ".MID".
    if (!dot || (sep && dot < sep))
        return std::string();
    std::string ext = dot;
    // Upper case throughout, because callers compare the result exactly with upper-case literals.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// What never goes into an insert list: movie projects (".OVQ" and its backup form ".OV_"),
// project-family files, MIDI and effect files.
bool IsExcludedFromInsert(const char* path) {
    // Entries need the dot and upper case, since they are compared exactly with what ExtensionOf
    // returns.
    static const char* const kExcluded[] = {".OVQ", ".OV_", ".DIP", ".LMS", ".CTF", ".ALB", ".SLQ", ".MID",
                                            ".AFX", ".3FX", ".IFX", ".VFX", ".M3D", ".T3D", ".CFX"};
    const std::string ext = ExtensionOf(path);
    for (const char* e : kExcluded)
        if (ext == e)
            return true;
    // Catches files that the classifier calls movie projects although their extension is not in
    // the table.
    return ImportGetImportType(path, nullptr) == FT_MOVIE;
}

// Returns a pointer into the argument, so it lives only as long as that text. Without a separator
// the whole text comes back; after a trailing separator the result is empty.
const char* LastComponent(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool StartsWithNoCase(const char* text, const char* prefix, size_t length) {
    return std::strlen(text) >= length && strncasecmp(text, prefix, length) == 0;
}

// The copy comes from the counted heap and must be released with CountedFree, as DropTagTexts
// does. Null stays null, and a failed allocation gives null as well.
char* CountedCopy(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(CountedMalloc(n, "FileLists", __LINE__));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Each pointer is cleared after its block is freed, so a second call, or a later replacement of
// the texts, does not free it again.
void DropTagTexts(PlayListEntry* o) {
    for (void*& block : o->ple_HeapBlocks) {
        CountedFree(block);
        block = nullptr;
    }
}

// Holds a text the tag readers allocated with new[], so it is released with delete[] on every
// return path. An empty text counts as not present, which lets the defaults take its place.
struct OwnedText {
    std::unique_ptr<char[]> text;
    bool present() const { return text && text[0]; }
    const char* get() const { return text.get(); }
};

} // namespace

void SetFileListServices(const TFileListServices* services) {
    NoteServiceSeam("SetFileListServices", services != nullptr);
    g_services = services ? *services : TFileListServices{};
    NoteServiceTable("SetFileListServices", &g_services);
}
const TFileListServices& FileListServices() {
    return g_services;
}

// A picture is counted twice, as media and as picture: the types 51, 51, 100 give fk_Media 2,
// fk_Pictures 2 and fk_Arrangements 1.
HRESULT CountFileKinds(TFileKindCounts* k, const CStringArray* paths, const CFileTypeArray* types) {
    if (!k || !paths || !types)
        return E_POINTER;
    if (!SameLength(paths, types))
        return E_FAIL;
    // The folder depth cannot be worked out from the two lists, so it is carried over the reset.
    const int32_t depth = k->fk_FolderDepth;
    *k = TFileKindCounts{};
    k->fk_FolderDepth = depth;
    for (INT_PTR i = 0; i < types->GetSize(); ++i) {
        const int32_t t = types->GetAt(i);
        if (IsMediaKind(t))
            ++k->fk_Media;
        if (t == FT_ARRANGEMENT)
            ++k->fk_Arrangements;
        if (t == FT_DISC_PROJECT)
            ++k->fk_DiscProjects;
        if (t == FT_PICTURE)
            ++k->fk_Pictures;
        if (t == FT_MOVIE)
            ++k->fk_Movies;
    }
    return S_OK;
}

HRESULT RemoveFilesOfType(CStringArray* paths, CFileTypeArray* types, int32_t* removedCount, int32_t type) {
    if (!paths || !types)
        return E_POINTER;
    if (!SameLength(paths, types))
        return E_FAIL;
    int32_t removed = 0;
    // Runs from the end so that a removal shifts only entries already looked at; going forward,
    // the entry after a removed one would be skipped.
    for (INT_PTR i = types->GetSize() - 1; i >= 0; --i)
        if (types->GetAt(i) == type) {
            types->RemoveAt(i);
            paths->RemoveAt(i);
            ++removed;
        }
    if (removedCount)
        *removedCount = removed;
    return S_OK;
}

HRESULT KeepFirstOfType(CStringArray* paths, CFileTypeArray* types, int32_t type) {
    if (!paths || !types)
        return E_POINTER;
    if (!SameLength(paths, types))
        return E_FAIL;
    INT_PTR first = -1;
    for (INT_PTR i = 0; i < types->GetSize() && first < 0; ++i)
        if (types->GetAt(i) == type)
            first = i;
    if (first < 0)
        return E_FAIL;
    // Stops above the first match, so that entry stays. With the types 208, 51, 208 and type 208,
    // first is 0, index 2 goes and 208, 51 remain.
    for (INT_PTR i = types->GetSize() - 1; i > first; --i)
        if (types->GetAt(i) == type) {
            types->RemoveAt(i);
            paths->RemoveAt(i);
        }
    return S_OK;
}

// Expects the counts CountFileKinds made for these same lists. Media win over arrangement
// projects, either of them wins over movies and disc projects, and a movie wins over disc
// projects. Only fk_Media and fk_DiscProjects are updated on the way; the other counts still
// describe the list as it came in, so count again before relying on them.
HRESULT ReduceProjectFiles(TFileKindCounts* k, CStringArray* paths, CFileTypeArray* types) {
    if (!k || !paths || !types)
        return E_POINTER;
    if (!SameLength(paths, types))
        return E_FAIL;
    HRESULT result = PLR_NO_PROJECT;
    // Unknown entries are dropped only when at least two entries count as media; a single one
    // stays and counts as media. Two unknown entries alone leave an empty list, fk_Media 0 and the
    // answer PLR_NO_PROJECT.
    if (k->fk_Media >= 2) {
        int32_t removed = 0;
        result = RemoveFilesOfType(paths, types, &removed, FT_UNKNOWN);
        k->fk_Media -= removed;
    }
    // Taken after the unknown entries are gone, so that they cannot push out a movie or disc
    // project. With the types 0, 0, 208 this is false and the movie stays.
    const bool others = k->fk_Arrangements > 0 || k->fk_Media > 0;
    int32_t removeType = -1;
    if (k->fk_Movies >= 1) {
        RemoveFilesOfType(paths, types, nullptr, FT_DISC_PROJECT);
        k->fk_DiscProjects = 0;
        if (others) {
            removeType = FT_MOVIE;
        } else if (k->fk_Movies == 1) {
            return S_OK;
        } else {
            const HRESULT kept = KeepFirstOfType(paths, types, FT_MOVIE);
            if (kept != PLR_NO_PROJECT)
                return kept;
        }
    } else if (k->fk_DiscProjects >= 1) {
        if (others)
            removeType = FT_DISC_PROJECT;
        else if (k->fk_DiscProjects == 1)
            return S_OK;
        else {
            const HRESULT kept = KeepFirstOfType(paths, types, FT_DISC_PROJECT);
            if (kept != PLR_NO_PROJECT)
                return kept;
        }
    } else if (result != S_OK && result != PLR_NO_PROJECT) {
        // Dropping the unrecognised entries only decides the list when it failed: after a
        // successful drop, media still win over arrangement projects.
        return result;
    }
    // Reached with a type set only when arrangements or media are present. For 208, 208, 51 both
    // movies go here and the picture alone remains, with S_OK.
    if (removeType >= 0) {
        const HRESULT removed = RemoveFilesOfType(paths, types, nullptr, removeType);
        if (removed != S_OK && removed != PLR_NO_PROJECT)
            return removed;
    }
    // Arrangement projects against media: media win.
    if (k->fk_Arrangements == 0 && k->fk_Media == 0)
        return PLR_NO_PROJECT;
    if (k->fk_Arrangements == 0 || k->fk_Media == 0)
        return S_OK;
    return RemoveFilesOfType(paths, types, nullptr, FT_ARRANGEMENT);
}

// Works on paths alone. Use it before the types are built, because an existing type array would no
// longer match and the other list functions would answer E_FAIL.
HRESULT FilterInsertableFiles(CStringArray* paths) {
    if (!paths)
        return E_POINTER;
    for (INT_PTR i = paths->GetSize() - 1; i >= 0; --i) {
        const CString path = paths->GetAt(i);
        if (IsExcludedFromInsert(path)) {
            INSERT_LOG("File '%s' removed from insert list.\n", static_cast<const char*>(path));
            paths->RemoveAt(i);
        }
    }
    return S_OK;
}

int IsPictureType(int32_t importType) {
    return importType == FT_PICTURE ? 1 : 0;
}

HRESULT CollectFolderFiles(CStringArray* paths, CFileTypeArray* types, FileTypeFilter filter,
                           TFileKindCounts* counts, int32_t depth, int32_t* maxDepth, const char* folder) {
    (void)counts;
    if (!paths || !types)
        return E_POINTER;
    if (!folder || !*folder)
        return E_POINTER;
    if (!filter)
        filter = &IsPictureType;
    const int32_t level = depth + 1;
    std::string base = folder;
    // The folder is known to be non-empty here, which back() requires. The separator is added only
    // when missing, and the same base then prefixes every name found.
    if (base.back() != '/' && base.back() != '\\')
        base += '/';
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder that vanished (or cannot be listed) gives nothing, which is no error.
        INSERT_LOG("CollectFolderFiles WARNING folder '%s' cannot be listed\n", folder);
        return S_OK;
    }
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // Both size words: a file of a multiple of 4 GiB is not empty.
        if (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)
            continue;
        names.push_back(base + data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The search returns names in the order of the file system, so they are sorted to make the
    // insert order predictable. Names that differ only in case compare equal and keep the order in
    // which they were found.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    for (const std::string& name : names) {
        const int32_t type = ImportGetImportType(name.c_str(), nullptr);
        // Only exactly 1 accepts; a filter that returns another non-zero value refuses the file.
        if (filter(type) != 1)
            continue;
        paths->Add(CString(name.c_str()));
        types->Add(type);
        // Raised only for an accepted file, so a folder that contributes nothing leaves the depth
        // as it was.
        if (maxDepth && *maxDepth < level)
            *maxDepth = level;
    }
    return S_OK;
}

bool IsEscapePressed() {
    // The high bit says the key is down at this moment; the low bit, which tells of earlier
    // presses, is masked out.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

// Appends to the output lists without clearing them, and the counts then cover their whole
// content, earlier entries included.
HRESULT ExpandFileList(CStringArray* pathsOut, CFileTypeArray* typesOut, TFileKindCounts* counts,
                       const CStringArray* pathsIn, FileTypeFilter filter) {
    if (!pathsOut || !typesOut || !pathsIn)
        return E_POINTER;
    if (pathsIn->GetSize() == 0)
        return PLR_NO_PROJECT;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int32_t depth = 0;
    HRESULT result = S_OK;
    for (INT_PTR i = 0; i < pathsIn->GetSize(); ++i) {
        // Asked once per input entry, so a folder already being read is finished first. Leaving by
        // break rather than return makes sure the cursor is restored and the counts are filled
        // after Escape too.
        if (IsEscapePressed()) {
            INSERT_LOG("ExpandFileList INFO stopped by Escape after %ld of %ld entries\n",
                       static_cast<int32_t>(i), static_cast<int32_t>(pathsIn->GetSize()));
            result = E_ABORT;
            break;
        }
        const CString path = pathsIn->GetAt(i);
        if (IsDirectory(path)) {
            CollectFolderFiles(pathsOut, typesOut, filter ? filter : &IsPictureType, counts, 0, &depth, path);
        } else {
            pathsOut->Add(path);
            // The filter applies only to files found in folders; a path given directly is taken
            // whatever its type, even FT_UNKNOWN.
            typesOut->Add(ImportGetImportType(path, nullptr));
        }
    }
    SetCursor(previous);
    if (counts) {
        CountFileKinds(counts, pathsOut, typesOut);
        // Set after the count, since CountFileKinds keeps the depth value it finds in the record.
        counts->fk_FolderDepth = depth;
    }
    return result;
}

// Every arrangement in the list is offered to the document service, but at most one disc or movie
// project is loaded. Media entries are passed over, and one successful opening is enough for S_OK.
HRESULT OpenProjectFiles(const CStringArray* paths, const CFileTypeArray* types) {
    if (!paths || !types)
        return E_POINTER;
    if (!SameLength(paths, types))
        return E_FAIL;
    bool opened = false;
    bool first = true;
    bool loadedOne = false;
    for (INT_PTR i = 0; i < types->GetSize(); ++i) {
        const int32_t t = types->GetAt(i);
        const CString path = paths->GetAt(i);
        if (t == FT_ARRANGEMENT || t == FT_ARRANGEMENT_LIKE) {
            if (g_services.openArrangementDocument &&
                g_services.openArrangementDocument(path, t, first ? 1 : 0))
                opened = true;
            // Cleared even if that opening failed, so the flag marks the first arrangement entry
            // and not the first success.
            first = false;
        } else if ((t == FT_DISC_PROJECT || t == FT_MOVIE) && !loadedOne) {
            // Set before loading, so a project that fails to load is not followed by an attempt at
            // the next one.
            loadedOne = true;
            if (ImportLoadProjektFile(path, LOAD_MODE_ALONE, nullptr, 0, 0, -1, 120.0f)) {
                NotifyProjectListeners(GetCurrentArrangement(), nullptr, PE_PROJECT_CONTENT_ARRIVED, 0);
                ImportCountUsage("DIP_ACTIONS", "ExplorerDragDrop");
                opened = true;
            }
        }
    }
    return opened ? S_OK : PLR_NO_PROJECT;
}

char** GetObjectTagTexts(PlayListEntry* object) {
    // Gives the object's own array and not a copy: slots 0, 1 and 2 are album, artist and title.
    // The pointers end with the next DropTagTexts on the object.
    return object ? reinterpret_cast<char**>(object->ple_HeapBlocks) : nullptr;
}

void ReplaceObjectTagTexts(PlayListEntry* o, const char* album, const char* artist, const char* title) {
    if (!o)
        return;
    // The old texts are freed before the new ones are copied, so the arguments must not point to
    // this object's own texts.
    DropTagTexts(o);
    char** texts = GetObjectTagTexts(o);
    texts[0] = album ? CountedCopy(album) : nullptr;
    texts[1] = artist ? CountedCopy(artist) : nullptr;
    texts[2] = title ? CountedCopy(title) : nullptr;
}

// Tag values go before the defaults, field by field, and the title falls back to the last
// component of name, or of file when name is null. For "C:/Music/song.wav" without a tag, the
// title starts as "song.wav".
void SetObjectTagTexts(PlayListEntry* o, const char* file, const char* defaultAlbum,
                       const char* defaultArtist, const char* name) {
    if (!o || !file)
        return;
    if (!name)
        name = file;
    const int32_t type = ImportGetImportType(file, nullptr);
    if (type == FT_MEDIA_45)
        return;
    OwnedText album, artist, title;
    bool hasTag = false;
    if (type == FT_TYPE_124) {
        if (g_services.readType124Tags) {
            char *a = nullptr, *r = nullptr, *t = nullptr;
            g_services.readType124Tags(file, &a, &r, &t);
            album.text.reset(a);
            artist.text.reset(r);
            title.text.reset(t);
        }
    } else if (HasID3v2Tag(file)) {
        hasTag = true;
        album.text.reset(GetID3v2Album(file));
        title.text.reset(GetID3v2Title(file));
        artist.text.reset(GetID3v2Artist(file));
    }
    const bool readSomething = album.present() || title.present() || artist.present();
    if (title.present())
        name = title.get();
    // A type-124 file or a tagged file whose three fields are all empty leaves the object's
    // present texts untouched. The same happens for type 124 when no reader is registered.
    if (!readSomething && (type == FT_TYPE_124 || hasTag))
        return;
    const char* newAlbum = album.present() ? album.get() : defaultAlbum;
    const char* newArtist = artist.present() ? artist.get() : defaultArtist;
    DropTagTexts(o);
    char** texts = GetObjectTagTexts(o);
    texts[0] = CountedCopy(newAlbum);
    texts[1] = CountedCopy(newArtist);
    texts[2] = CountedCopy(LastComponent(name));
    if (type == FT_TYPE_124 || hasTag)
        return;
    // Without a tag the second reader may know more; what is still the defaults says nothing.
    const std::string component = LastComponent(name);
    if (g_services.secondTagReader)
        g_services.secondTagReader(file, o);
    auto same = [](const char* a, const char* b) {
        return std::string(a ? a : "") == std::string(b ? b : "");
    };
    // Only when all three texts still equal the defaults are they dropped, leaving the object with
    // none; a single text changed by the second reader keeps all three. Null and empty count as
    // equal.
    if (same(texts[2], component.c_str()) && same(texts[0], defaultAlbum) && same(texts[1], defaultArtist))
        DropTagTexts(o);
}

bool CountFileImportModule(const char* path, int ignored) {
    (void)ignored;
    // Leaves room for the extension and the terminator in the module buffer: a path of 255
    // characters passes (259 < 260), one of 256 does not.
    if (!path || std::strlen(path) + 4 >= MAX_PATH)
        return false;
    char module[MAX_PATH];
    std::snprintf(module, sizeof module, "%s", path);
    if (SetExtensionWX(module, true) && CoreFileExists(module))
        ImportCountUsage("MODULES", "NelkFileImport");
    return false;
}

uint32_t GetTemplateLoadFlags(const char* path) {
    if (!path)
        return 32;
    const bool style = (g_services.isStyleFile && g_services.isStyleFile(path)) ||
                       (g_services.isStyleFolderFile && g_services.isStyleFolderFile(path, 1));
    // 160 is 128 + 32, so style files get one more bit than others. ExplorerOpenFile both merges
    // the value into its load flags and compares it with 160 to recognise style files.
    return style ? 160 : 32;
}

void ListLogicalDrives(CStringArray* strings) {
    if (!strings)
        return;
    // One entry such as "C:\" takes four bytes with its terminator, so 26 drives need 104, plus
    // one for the null that closes the list.
    char buffer[4 * 26 + 2] = {};
    const DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
    // Zero means failure; a value of the buffer size or more is the size that would have been
    // needed, and the buffer then holds no usable list.
    if (n == 0 || n >= sizeof buffer)
        return;
    // Steps from one null-terminated entry to the next until an empty one. From "C:\" only "C:" is
    // added.
    for (const char* p = buffer; *p; p += std::strlen(p) + 1)
        if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':')
            strings->Add(CString(p, 2));
}

// Projects and type 104 are dealt with first and need no current arrangement; everything after
// that does. While path may be replaced by a name from the naming component, pathIn keeps the file
// the user chose and is handed on as the original.
intptr_t ExplorerOpenFile(const char* pathIn, int32_t track, uint32_t flags) {
    if (!pathIn || !*pathIn || std::strlen(pathIn) >= MAX_PATH)
        return 0;
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", pathIn);
    int32_t type = ImportGetImportType(path, nullptr);
    if (type == FT_MEDIA_45) {
        const char* slides = g_services.slideFolder ? g_services.slideFolder() : nullptr;
        const size_t slideLength = slides ? std::strlen(slides) : 0;
        // One character less than the folder is compared, so a trailing separator does not matter:
        // for "C:/Slides/" (10 characters) the first 9 decide.
        if (slideLength >= 2 && slideLength <= 259 && StartsWithNoCase(path, slides, slideLength - 1))
            return 0;
        const size_t length = std::strlen(path);
        if (length >= 2 && length <= 259 &&
            (std::strstr(path, "\\Plugins") || std::strstr(path, "/Plugins")) &&
            g_services.pluginsFolderHasVfxFiles && g_services.pluginsFolderHasVfxFiles(path))
            return 1;
    } else if (type == FT_ARRANGEMENT || type == FT_ARRANGEMENT_LIKE) {
        return g_services.openArrangementDocument
                   ? reinterpret_cast<intptr_t>(g_services.openArrangementDocument(path, type, 1))
                   : 0;
    } else if (type == FT_DISC_PROJECT || type == FT_MOVIE) {
        ProjektInfo* loaded = ImportLoadProjektFile(path, LOAD_MODE_ALONE, nullptr, 0, 0, -1, 120.0f);
        if (loaded) {
            NotifyProjectListeners(GetCurrentArrangement(), nullptr, PE_PROJECT_CONTENT_ARRIVED, 0);
            if (!(flags & 0x80000))
                ImportCountUsage("DIP_ACTIONS", "ExplorerDoubleClick");
        }
        return reinterpret_cast<intptr_t>(loaded);
    }
    if (type == FT_TYPE_104)
        return type;
    ProjektInfo* a = GetCurrentArrangement();
    if (!a)
        return 0;
    if (g_services.stopMediaPreview)
        g_services.stopMediaPreview(0);
    // A non-zero answer ends the call here, before the file is inserted, redrawn or put on the
    // undo history.
    if (g_services.applyEffectFileToSelection)
        if (const intptr_t applied = g_services.applyEffectFileToSelection(path, 0))
            return applied;
    int32_t trackIndex = GetDefaultTrackForFile(a, path);
    // The caller's track counts only if the arrangement has it; a value such as -1 leaves the
    // default track for this file.
    if (track >= 0 && track < a->pi_SampleInfoList.count)
        trackIndex = track;
    if (g_services.namingClaims && g_services.namingClaims(path) && g_services.namingPath) {
        int32_t number = g_services.namingNumber ? g_services.namingNumber(path) : 0;
        if (number == 0 && g_services.namingTakePosition) {
            int32_t position = 0;
            int32_t onTrack = trackIndex;
            // 0x9000 is 0x1000 with 0x8000 added, chosen when the program option 0x10000000 is
            // set.
            const uint32_t appendFlags =
                (g_services.programOptions && (g_services.programOptions() & 0x10000000u)) ? 0x9000u
                                                                                           : 0x1000u;
            FindAppendPositionForTracks(a, 0, &position, &onTrack, 0, 1, nullptr, nullptr, 0, appendFlags);
            number = g_services.namingTakePosition(path, position);
            if (number == -1)
                number = 1;
        }
        char named[MAX_PATH] = "";
        // Numbers count from 1 and indexes from 0, so number 3 asks for index 2. A number of zero
        // or less, an empty name or the same name leaves the path alone.
        if (number > 0 && g_services.namingPath(number - 1, named, MAX_PATH) && named[0] &&
            std::strcmp(named, path) != 0) {
            std::snprintf(path, sizeof path, "%s", named);
            // The new name can be of another kind, and the choices below go by type and extension,
            // so it is classified again.
            type = ImportGetImportType(path, nullptr);
        }
    }
    PlayListEntry* o = nullptr;
    bool taken = false;
    const std::string ext = ExtensionOf(path);
    const bool previewKind =
        type == FT_WAVE || ext == ".TAK" || type == FT_TYPE_124 || (type == FT_TYPE_105 && ext == ".MP3");
    if (previewKind && g_services.smartPreviewOn && g_services.smartPreviewOn() &&
        g_services.smartPreviewPlace) {
        o = g_services.smartPreviewPlace(a, path, trackIndex);
    } else {
        // Gives 0x20001020 for an ordinary file and 0x200010A0 for a style file, before the
        // caller's flags are merged in.
        const uint32_t c = GetTemplateLoadFlags(path) | 0x20001000u;
        CountFileImportModule(path, 0);
        if ((type == FT_PICTURE || type == FT_MEDIA_45) && g_services.addFilesToTemplate) {
            CStringArray one;
            one.Add(CString(path));
            // When the placeholders take the file, no object is created here: o stays null, and
            // taken is what marks the call as a success at the end.
            taken = g_services.addFilesToTemplate(a, &one, 0) == S_OK;
        }
        if (!taken)
            o = LoadFileIntoArrangement(path, pathIn, trackIndex, 2147483647, nullptr, 2, 1, 0, flags | c,
                                        -1);
    }
    const char* unknown = LoadResStringDefault(IDS_UNKNOWN_TAG, "inconnu");
    // With no object this returns at once, so the call needs no test of its own.
    SetObjectTagTexts(o, path, unknown, unknown, nullptr);
    if (o) {
        char loops[MAX_PATH] = "";
        ResolveProgramContentPathInto("My Audio Video/Video-Loops/aquarium", loops, MAX_PATH, 0);
        const size_t loopsLength = std::strlen(loops);
        // An empty folder path would match every file as a prefix, hence the length test. The flag
        // test keeps a loop that is already set up from being overwritten by the object's full
        // range.
        if (o->ple_PI && loopsLength && !(o->ple_Flags & PLE_LOOP_SET_UP) &&
            StartsWithNoCase(o->ple_PI->pi_SourceFileName, loops, loopsLength)) {
            o->ple_Flags |= PLE_LOOP_SET_UP;
            o->ple_LoopStart = o->ple_StartSample;
            o->ple_LoopEnd = o->ple_EndSample;
            o->ple_OrigLoopStart = o->ple_OrigStartSample;
            o->ple_OrigLoopEnd = o->ple_OrigEndSample;
        }
        // Finishing an object from its file: the keying its name asks for.
        ApplyKeyingFromFileName(o);
        // Asked of pathIn, not path, because the object is to remember the object file that was
        // opened, even if another name was loaded.
        if (ImportGetImportType(pathIn, nullptr) == FT_OBJECT_FILE) {
            std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%.259s", pathIn);
            if (o->ple_Sample)
                InvalidateTrackViews(o->ple_Sample, -1);
        }
    }
    RedrawArrangement(a, 0);
    PushUndoProjekt(a);
    if (type == FT_VIDEO_PRESET || GetTemplateLoadFlags(path) == 160)
        if (PlayListEntry* selected = FindFirstSelectedObjectAndTrack(a, nullptr))
            DrawRealTimeBMPandAvi(a, selected->ple_StartZeit, 0);
    // Only an import with neither an object nor a template placement counts as failed.
    if (!o && !taken)
        return 0;
    return g_services.explorerRefreshUsedMarks ? g_services.explorerRefreshUsedMarks() : 1;
}
