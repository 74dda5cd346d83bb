/*
 * Builds the file lists for two kinds of photo disc and hands them to the burner. For slide shows,
 * BurnSlideShows runs one TSlideShowBurn over the arrangements; its Process reads counts first,
 * then one record per sound and picture, and writes each as a line of an ".m3x" file. Files made
 * while a record is read reach the same list through g_burnList, which is set only for that phase.
 * Companion files are copied aside during the reading and written back after the burner call. The
 * JPEG disc takes a separate path: BurnJpegDisc has each shown movie's pictures rendered into a
 * new folder and lists the folders.
 */
#include "disc/DiscSlideShow.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "disc/DiscArrangementQueries.h"
#include "disc/DiscBurner.h"
#include "disc/DiscProject.h"
#include "frames/PictureFiles.h"
#include "frames/VideoFrame.h"
#include "model/LargeFileCopy.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "project/Thumbnails.h"
#include "titles/Transitions.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Points into the TSlideShowBurn on the stack of BurnSlideShows, so it must be null again before
// that object ends. The list is not owned here.
CBurnFileList* g_burnList = nullptr; // GUI thread only

// Cuts the text to N - 1 bytes and ends it with a zero, so a path longer than the record's field
// is shortened and never overruns it. A null text gives an empty field.
template <size_t N> void CopyText(char (&out)[N], const char* text) {
    const size_t n = text ? strnlen(text, N - 1) : 0;
    std::memcpy(out, text ? text : "", n);
    out[n] = '\0';
}

// Index 0 is the first track. With fewer tracks than asked for the walk ends early and the result
// is null.
SampleInfo* TrackAt(const ProjektInfo* a, int index) {
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    return t;
}

// The index counts only objects the predicate accepts, because the decrement is reached only after
// pred(o) was true. With a picture, a sound and a picture on the track, index 1 gives the third
// object.
template <typename Pred> PlayListEntry* NthObject(const ProjektInfo* a, int track, int index, Pred pred) {
    if (index < 0)
        return nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(TrackAt(a, track)); o; o = modelwalk::NextObject(o))
        if (pred(o) && index-- == 0)
            return o;
    return nullptr;
}

// Walks the same track in the same way as NthObject, so with the same predicate the indexes 0 to n
// - 1 all find an object.
template <typename Pred> uint32_t CountObjects(const ProjektInfo* a, int track, Pred pred) {
    uint32_t n = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(TrackAt(a, track)); o; o = modelwalk::NextObject(o))
        n += pred(o) ? 1 : 0;
    return n;
}

// The order matters: modelwalk::IsArrangement is asked only about a pointer that is not null and
// that IsOpenArrangement has accepted.
bool IsUsableArrangement(ProjektInfo* a) {
    return a && IsOpenArrangement(a) && modelwalk::IsArrangement(a);
}

// Reads the size from the first four bytes whatever the record type, which is why cbSize has to
// stay the first field of each record. A larger size than needed is accepted.
bool RecordFits(const void* record, uint32_t size) {
    uint32_t given = 0;
    if (!record)
        return false;
    std::memcpy(&given, record, 4);
    return given >= size;
}

// An empty folder stays empty, so callers can still recognise a missing folder; adding the slash
// there would turn it into the root.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty result means that no temporary folder could be had; callers test for it before they
// build a path.
std::string TemporaryFolderOf(const ProjektInfo* a) {
    char folder[MAX_PATH] = "";
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_TEMP, a, folder, sizeof folder, 0)))
        return std::string();
    return WithSlash(folder);
}

// The movie's file name without extension and invalid characters.
std::string CleanName(const ProjektInfo* a) {
    char name[MAX_PATH] = "";
    SanitizeFileNameCopy(name, a->pi_FileName);
    return name;
}

// Zero and negative lengths give 0. The upper limit is applied while the value is still a double,
// since converting one beyond UINT32_MAX to uint32_t is undefined.
uint32_t Milliseconds(const ProjektInfo* a, int64_t samples) {
    if (samples <= 0)
        return 0;
    return static_cast<uint32_t>(
        std::min<double>(VipSamplesToMs(a, static_cast<double>(samples)), UINT32_MAX));
}

// Without a list this does nothing, so the record operations can also be called outside a burn.
void ListLast(const char* path) {
    if (g_burnList && path && *path)
        g_burnList->AddLast(path);
}

// The program's folder in the system's temporary folder (named by the program's title), with its
// separator; empty without a temporary folder.
std::string CompanionCopyFolder() {
    char temp[MAX_PATH] = "";
    if (!GetTempPathA(sizeof temp, temp) || !temp[0])
        return std::string();
    char title[MAX_PATH] = "";
    SanitizeFileNameCopy(title,
                         SampleBase && SampleBase->sb_ProgName[0] ? SampleBase->sb_ProgName : "movanto");
    // The name falls back a second time, for a title of which SanitizeFileNameCopy leaves nothing.
    // Without that the result would be the temporary folder itself, which BurnSlideShows might
    // then try to remove.
    return WithSlash(WithSlash(temp) + (title[0] ? title : "movanto"));
}

// A copy of the companion file in that folder; empty when none could be made.
std::string CopyCompanion(const char* companion) {
    const std::string folder = CompanionCopyFolder();
    if (folder.empty())
        return std::string();
    // The result of the creation is not needed here: if the folder is still missing, the copy
    // below fails and the function returns an empty path.
    if (!IsDirectory(folder))
        ::CreateDirectoryA(folder.c_str(), nullptr);
    const char* slash = std::strrchr(companion, '/');
    const std::string base = folder + (slash ? slash + 1 : companion);
    char copy[MAX_PATH] = "";
    // The copy takes a numbered name, so companions with the same file name from different folders
    // do not overwrite each other's copies.
    if (!MakeNumberedFileName(copy, base.c_str(), nullptr, TRUE) || !CopyLargeFile(copy, companion, 0, 0))
        return std::string();
    return copy;
}

} // namespace

void SetSlideShowFileList(CBurnFileList* list) {
    g_burnList = list;
}

// Plugin transitions start at 10 with their sub-number added: sub-number 3 gives 13, and a
// negative one counts as 0 and gives 10. Kinds not listed give 0.
uint32_t SlideTransitionKind(int32_t kind, int32_t subNumber) {
    switch (kind) {
    case TRANSITION_CUT:
        return 1;
    case TRANSITION_FADE_IN:
        return 2;
    case TRANSITION_FADE_OUT:
        return 3;
    case TRANSITION_THROUGH_BLACK:
        return 4;
    case TRANSITION_PLUGIN:
        return 10u + static_cast<uint32_t>(std::max(0, subNumber));
    default:
        return 0;
    }
}

// Returns out so that the call can stand inside an expression. "C:/Photos/sea.jpg" becomes
// "/Photos/sea.jpg"; a result longer than size - 1 characters is cut.
const char* PathWithoutDrive(const char* path, char* out, size_t size) {
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    _splitpath(path, drive, dir, name, ext);
    std::snprintf(out, size, "%s%s%s", dir, name, ext);
    return out;
}

// The two counts are the loop limits for GetSlideInfo and GetSlideAudioInfo, so they use the same
// tracks and predicates as those functions.
bool GetSlideShowInfo(ProjektInfo* arrangement, TSlideShowInfo* record) {
    if (!IsUsableArrangement(arrangement) || !RecordFits(record, sizeof *record))
        return false;
    CopyText(record->folder, arrangement->pi_DirName);
    CopyText(record->name, CleanName(arrangement).c_str());
    record->pictures = CountObjects(arrangement, SLIDE_TRACK, IsPictureKindObject);
    record->sounds = CountObjects(arrangement, SLIDE_AUDIO_TRACK, IsAudioKindObject);
    return true;
}

// Tries the object's own file first and renders only when that is not a JPEG. The content of out
// counts only when the result is true.
bool ExportPictureObject(PlayListEntry* object, ProjektInfo* arrangement, char* out) {
    out[0] = '\0';
    if (!object || !object->ple_PI)
        return false;
    char own[MAX_PATH] = "";
    if (object->ple_PI->pi_FileName[0])
        CombinePath(own, object->ple_PI->pi_DirName, object->ple_PI->pi_FileName);
    // An object without a file name is refused here, also because the name of a rendering is built
    // from it.
    if (!own[0])
        return false;
    if (IsObjectJpegPictureFile(object, -1, true)) {
        std::snprintf(out, MAX_PATH, "%s", own);
        return true;
    }
    const std::string folder = TemporaryFolderOf(arrangement);
    if (folder.empty())
        return false;
    char base[MAX_PATH] = "";
    std::snprintf(base, sizeof base, "%s%s", folder.c_str(), object->ple_PI->pi_FileName);
    if (!SetExtensionJPG(base, true) || !MakeNumberedFileName(out, base, nullptr, TRUE))
        return false;
    // A byte limit of 1 has every picture fitted into the frame, whatever its own size.
    if (!BitmapObjectToJPEG(object, out, 1, 640, 480, -1))
        return false;
    // Only a finished rendering is listed here; the object's own JPEG has already returned above.
    ListLast(out);
    return true;
}

// Has the picture file settled first, since the companion's name is derived from it, and then
// works out the times. Reading a record can create files: a rendering and a companion copy.
bool GetSlideInfo(ProjektInfo* arrangement, int index, TSlideInfo* record) {
    if (!IsUsableArrangement(arrangement) || !RecordFits(record, sizeof *record))
        return false;
    PlayListEntry* o = NthObject(arrangement, SLIDE_TRACK, index, IsPictureKindObject);
    if (!o || !ExportPictureObject(o, arrangement, record->picture))
        return false;
    record->companion[0] = record->companionCopy[0] = '\0';
    char companion[MAX_PATH] = "";
    std::snprintf(companion, sizeof companion, "%s", record->picture);
    const char* slash = std::strrchr(companion, '/');
    char* dot = std::strrchr(companion, '.');
    // A dot counts as the start of an extension only behind the last slash. "/pics.old/sea"
    // therefore becomes "/pics.old/sea.jpx" and not "/pics.jpx".
    if (dot && (!slash || dot > slash))
        *dot = '\0';
    std::strncat(companion, ".jpx", sizeof companion - std::strlen(companion) - 1);
    if (IsExistingFile(companion)) {
        CopyText(record->companion, companion);
        // The copy's path is empty when copying failed; the companion itself is still reported, so
        // callers have to test the two fields separately.
        CopyText(record->companionCopy, CopyCompanion(companion).c_str());
        ListLast(record->companion);
    }
    // Only positive offsets shorten the time, negative ones count as 0. With an end of 100000, a
    // start of 20000 and offsets of 5000 and -300, 75000 samples remain. The subtraction is done
    // in 64 bits.
    const int64_t shown = int64_t{o->ple_EndZeit} - o->ple_StartZeit - std::max(0, o->ple_StartOffset) -
                          std::max(0, o->ple_EndOffset);
    uint32_t display = Milliseconds(arrangement, shown);
    uint32_t transition = Milliseconds(arrangement, transitions::GetTransitionLength(arrangement, o));
    int32_t subNumber = -1;
    const uint32_t kind = SlideTransitionKind(transitions::GetTransitionKind(o, &subNumber), subNumber);
    // A cut is written without a duration of its own, so its length goes to the picture and the
    // total time is kept: 5000 ms shown and 400 ms of transition become 5400 and 0.
    if (kind == 1) {
        display += transition;
        transition = 0;
    }
    record->displayMs = display;
    record->transitionMs = transition;
    record->transitionKind = kind;
    return true;
}

bool GetSlideAudioInfo(ProjektInfo* arrangement, int index, TSlideAudioInfo* record) {
    if (!IsUsableArrangement(arrangement) || !RecordFits(record, sizeof *record))
        return false;
    PlayListEntry* o = NthObject(arrangement, SLIDE_AUDIO_TRACK, index, IsAudioKindObject);
    if (!o || !o->ple_PI || !o->ple_PI->pi_FileName[0])
        return false;
    char path[MAX_PATH] = "";
    CombinePath(path, o->ple_PI->pi_DirName, o->ple_PI->pi_FileName);
    // The sound's wave file; one named ".wav" in any case keeps its name, which is the file's.
    const char* slash = std::strrchr(path, '/');
    // As with the companion, a dot in a folder name is not taken for the start of an extension.
    const char* dot = std::strrchr(path, '.');
    if ((!dot || (slash && dot < slash) || strcasecmp(dot, ".wav") != 0) && !SetExtensionWAV(path, true))
        return false;
    // A sound whose wave file is gone would be named on the disc without being on it.
    if (!IsExistingFile(path))
        return false;
    CopyText(record->file, path);
    return true;
}

// ---- Slide-show burn ----------------------------------------------------------------------------

namespace {

// "Impossible de créer le Photo Jukebox interactif : aucune image n'a été trouvée dans les films
// du disque."
constexpr UINT kNoSlidesText = 6571;

// What one burn gathers over all its arrangements. A cleared go ends the work, while the two error
// flags only note that an object was left out, so that BurnSlideShows can ask about it once at the
// end.
struct TSlideShowBurn {
    CBurnFileList list;
    std::vector<std::pair<std::string, std::string>> companions; // the companion and its copy
    bool go = true, slideError = false, audioError = false;

    // The slide-show file of one arrangement; false when it could not be made.
    void Process(ProjektInfo* a);
    bool Write(FILE*& file, const std::string& path, const std::string& line);
};

// Opens the file with the first line only, so a show without a usable object leaves no ".m3x" file
// behind. Binary mode keeps the line ends exactly as the callers give them. A failed opening
// clears go, which also stops the shows that follow.
bool TSlideShowBurn::Write(FILE*& file, const std::string& path, const std::string& line) {
    if (!file) {
        file = std::fopen(path.c_str(), "wb");
        if (!file) {
            TraceLog("Slideshow: can not open file %s for writing\n", path.c_str());
            go = false;
            return false;
        }
    }
    std::fwrite(line.data(), 1, line.size(), file);
    return true;
}

void TSlideShowBurn::Process(ProjektInfo* a) {
    TSlideShowInfo show{};
    // The size has to be set before the call, or RecordFits refuses the record; the same holds for
    // the sound and slide records below.
    show.cbSize = sizeof show;
    if (!GetSlideShowInfo(a, &show))
        return;
    const std::string path = WithSlash(show.folder) + show.name + ".m3x";
    TraceLog("Slideshow: process %d pictures and %d audio files of slide show %s\n",
             static_cast<int>(show.pictures), static_cast<int>(show.sounds), show.name);
    FILE* file = nullptr;
    char shown[MAX_PATH];
    // Sounds come first in the file, each as a line with nothing but its path; the pictures follow
    // with their times.
    for (uint32_t i = 0; i < show.sounds && go; ++i) {
        TSlideAudioInfo sound{};
        sound.cbSize = sizeof sound;
        if (!GetSlideAudioInfo(a, static_cast<int>(i), &sound)) {
            TraceLog("Slideshow: can not get audio info of object no %d\n", static_cast<int>(i));
            audioError = true;
            // The object is skipped and the show goes on; whether the incomplete result is burnt
            // is asked later.
            continue;
        }
        if (!Write(file, path, std::string(PathWithoutDrive(sound.file, shown, sizeof shown)) + "\r\n"))
            break;
        list.AddFirst(sound.file);
    }
    for (uint32_t i = 0; i < show.pictures && go; ++i) {
        TSlideInfo slide{};
        slide.cbSize = sizeof slide;
        if (!GetSlideInfo(a, static_cast<int>(i), &slide)) {
            TraceLog("Slideshow: can not get slide info of slide no %d\n", static_cast<int>(i));
            slideError = true;
            continue;
        }
        // Noted before the line is written, so that the copy is still written back and deleted
        // when Write fails and ends the loop.
        if (slide.companionCopy[0] && IsExistingFile(slide.companionCopy))
            companions.emplace_back(slide.companion, slide.companionCopy);
        // The 48 extra characters cover three numbers of up to 10 digits, three separators of 2,
        // the line end and the closing zero, 39 in all. A finished line reads "/Photos/sea.jpg,
        // 5000, 1000, 2".
        char line[MAX_PATH + 48];
        std::snprintf(line, sizeof line, "%s, %u, %u, %u\r\n",
                      PathWithoutDrive(slide.picture, shown, sizeof shown), slide.displayMs,
                      slide.transitionMs, slide.transitionKind);
        if (!Write(file, path, line))
            break;
        list.AddFirst(slide.picture);
        if (slide.companion[0] && IsExistingFile(slide.companion))
            list.AddFirst(slide.companion);
    }
    if (file) {
        // Closing flushes the buffered text, so a full drive may show up only here. The file is
        // listed only after a successful close.
        const bool written = std::fclose(file) == 0;
        if (go && written)
            list.AddFirst(path.c_str());
    }
}

} // namespace

int BurnSlideShows(ProjektInfo* const* arrangements, int32_t count) {
    if (!arrangements || count <= 0)
        return 0;
    // The pointers are copied first, so the caller's array is not read again once the processing
    // has begun.
    const std::vector<ProjektInfo*> shows(arrangements, arrangements + count);
    TSlideShowBurn burn;
    SetSlideShowFileList(&burn.list);
    for (ProjektInfo* a : shows) {
        if (!burn.go)
            break;
        burn.Process(a);
    }
    // The reading is over and burn ends with this function; leaving the pointer set would let a
    // later GetSlideInfo write into a dead list.
    SetSlideShowFileList(nullptr);
    // One question covers all shows. When slides and sounds both failed, only the one about the
    // slides is asked.
    if (burn.slideError)
        burn.go = AskQuestionByID(3648, 1633, 1583);
    else if (burn.audioError)
        burn.go = AskQuestionByID(3649, 1633, 1583);
    bool handed = false;
    if (burn.go && burn.list.GetCount() == 0) {
        // Nothing to burn is said to the person, not handed to the burner as an empty disc.
        TraceLog("Slideshow: the slide shows gave no file to burn\n");
        ShowMessageByID(kNoSlidesText, MB_OK | MB_ICONEXCLAMATION);
    } else if (burn.go)
        // Without the burner its download was offered: nothing was burnt.
        handed = LaunchBurnerWithSwitches(&burn.list, BURN_FOTOCD) != -1;
    else
        TraceLog("Slideshow: processing of slide shows failed, aborting\n");
    // Runs whether the disc was handed over, declined or given up. CopyLargeFile takes the target
    // first, so this is the reverse of the copy made in CopyCompanion.
    for (const auto& [companion, copy] : burn.companions) {
        CopyLargeFile(companion.c_str(), copy.c_str(), 0, 0);
        CoreFileDelete(copy.c_str(), 0);
        // Only the program's own folder goes, never the temporary folder itself.
        const std::string folder = CompanionCopyFolder();
        // The folder goes only once it is empty, so copies still to be handled keep it alive. Its
        // path is passed without the closing slash.
        if (!folder.empty() && copy.rfind(folder, 0) == 0 && IsFolderEmpty(folder.c_str()))
            ::RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
    }
    return handed ? 1 : 0;
}

// ---- JPEG disc ----------------------------------------------------------------------------------

int ExportJpegsFromVIP(ProjektInfo* arrangement, const char* folder) {
    SampleInfo* track = modelwalk::FirstTrack(arrangement);
    if (!arrangement || !folder || !*folder || !track)
        return 0;
    // One allocator serves the frames of all pictures and is released once after the loop.
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(CreateVideoAllocator(&allocator, "ExportJpegsFromVIP")) || !allocator)
        return 0;
    VideoFrameRequest request;
    // Fills the whole request from the project, so it has to come before the change to RGB24.
    InitVideoFrameRequestForProject(&request, arrangement);
    SetVideoFrameRequestRGB24(&request);
    // At most five characters of the movie's name, then the number.
    std::string name = arrangement->pi_FileName;
    const size_t dot = name.find_last_of('.');
    // "Holiday.mov" has its dot at 7, so min(7, 5) leaves "Holid"; "ab.mov" gives "ab". A name
    // without a dot is only cut to five characters.
    name.resize(std::min<size_t>(dot == std::string::npos ? name.size() : dot, 5));
    char base[MAX_PATH] = "";
    std::snprintf(base, sizeof base, "%s", name.c_str());
    SetExtensionJPG(base, true);
    const std::string target = WithSlash(folder);
    int written = 0;
    // The total is the number of all objects on the track, not just of pictures, so the step at
    // the end of the loop is also made for objects that are skipped.
    StartStatusProgress(0, static_cast<int32_t>(track->si_PlayListEntryList.count), 1544, 0, 0,
                        PROGRESS_MODE_PLAIN);
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        if (IsPictureKindObject(o)) {
            // Made when the first picture turns up, so a movie without pictures leaves no empty
            // folder.
            if (!IsDirectory(target))
                ::CreateDirectoryA(target.c_str(), nullptr);
            char path[MAX_PATH] = "";
            if (MakeNumberedFileName(path, (target + base).c_str(), nullptr, TRUE)) {
                // The picture is taken at the object's start time. Without a frame no file is
                // written for it and the loop goes on; a frame that was given is released before
                // the next object.
                if (IWOXVideoFrame* frame =
                        GetPLEVideoFrameAtPosition(o, o->ple_StartZeit, &request, 0, allocator)) {
                    if (SaveDIBAsJPEG(path, frame->GetBitmapInfo(), frame->GetBits(), 75))
                        written = 1;
                    frame->Release();
                }
            } else {
                TraceLog("ExportJpegsFromVIP: every numbered name of %s is taken in %s\n", base,
                         target.c_str());
            }
        }
        UpdateStatusProgress(-1, 1);
    }
    EndStatusProgress();
    allocator->Release();
    return written;
}

// Collects folders rather than single files: each shown movie gets one of its own, and it is
// listed only if ExportJpegsFromVIP wrote at least one picture.
int BurnJpegDisc() {
    CBurnFileList list;
    ForEachShownArrangement([&](ProjektInfo* a) {
        const std::string temp = TemporaryFolderOf(a);
        // Leaves only the lambda: this movie is skipped and the next one still gets its turn.
        if (temp.empty())
            return;
        const std::string plain = temp + CleanName(a);
        std::string folder = plain;
        // Looks for a folder name not yet in use, so pictures of an earlier run are not burnt
        // again. If "Sea" and "Sea01" exist, "Sea02" is taken. The search is bounded at 99.
        for (int n = 1; n <= 99 && IsDirectory(folder); ++n) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%02d", n);
            folder = plain + suffix;
        }
        folder += '/';
        if (ExportJpegsFromVIP(a, folder.c_str()))
            list.AddLast(folder.c_str());
    });
    if (list.GetCount() == 0) {
        ShowMessageByID(6570, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return LaunchBurner(&list, "/dirMode=4 ", 0) == -1 ? 0 : 1;
}
