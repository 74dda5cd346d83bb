/*
 * Finds a separate burner program and hands it files to put on disc. The commands mostly fill a
 * CBurnFileList, turn their options into switches and go through LaunchBurner, which writes the
 * paths to an exchange file and gives the job to a burner already running or starts a new one.
 * After a start the main window is minimised and the call blocks until the burner ends;
 * BurnProjectImageAgain instead starts it directly and does not wait. The found paths and the
 * job-accepted flag are plain globals that belong to the GUI thread. ConnectDiscToBurner puts the
 * commands into the document's service table and keeps the former entries for putting them back.
 */
#include "disc/DiscBurner.h"

#include "disc/CompanionChannel.h"

#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/SampleFileNames.h"
#include "model/UndoHistory.h"
#include "project/MediaTypeDetection.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectSaver.h"
#include "RuViCore/CoreFile.h"
#include "shell/UsageCounters.h"
#include "views/DocCommands.h"

#include <windows.h>
#include <shellapi.h>
#include "win32/process.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// ---- The file list ----

CBurnFileList::CBurnFileList(const char* text) : m_cursor(m_entries.end()) {
    if (text)
        AddQuoted(text);
}

CBurnFileList::~CBurnFileList() {
    Clear();
}

// A linear, case-sensitive search that leaves m_cursor alone, so Add may call it in the middle of
// a First/Next walk.
bool CBurnFileList::Contains(const char* path) const {
    for (const std::string& e : m_entries)
        if (e == path)
            return true;
    return false;
}

// Walks from quote to quote, jumping past the closing one so that it is not taken for the next
// opening one. The count covers parts of usable length, also those AddFirst refuses as already
// listed: "a" x "b" gives 2 and the order b, a, while "a" "a" gives 2 with one entry held.
int CBurnFileList::AddQuoted(const char* text) {
    int found = 0;
    if (!text)
        return 0;
    const char* p = text;
    while ((p = std::strchr(p, '"')) != nullptr) {
        const char* close = std::strchr(p + 1, '"');
        if (!close)
            break;
        const size_t length = static_cast<size_t>(close - p - 1);
        // The limit of 259 characters leaves room for the closing zero in a buffer of MAX_PATH
        // (260). An empty pair of quotes is passed over without counting.
        if (length > 0 && length <= 259) {
            ++found;
            AddFirst(std::string(p + 1, length).c_str());
        }
        p = close + 1;
    }
    return found;
}

// The one place where entries come in, so the rule of no empty and no equal paths is kept here. A
// list insert leaves m_cursor valid; the joined text goes stale and is marked so. A refused path
// changes nothing.
int CBurnFileList::Add(const char* path, bool front) {
    if (!path || !*path || Contains(path))
        return 0;
    m_entries.insert(front ? m_entries.begin() : m_entries.end(), path);
    m_joinedValid = false;
    return 1;
}

int CBurnFileList::AddFirst(const char* path) {
    return Add(path, true);
}

int CBurnFileList::AddLast(const char* path) {
    return Add(path, false);
}

// Starts the one walk the list supports: the cursor is shared, so a nested First on the same list
// would upset an outer loop. The pointer returned is the entry's own text and dies with Clear or
// the list.
const char* CBurnFileList::First() {
    m_cursor = m_entries.begin();
    return m_cursor == m_entries.end() ? nullptr : m_cursor->c_str();
}

const char* CBurnFileList::Next() {
    // The test for the end comes before the step, because moving past end() is undefined. Next
    // therefore keeps returning null after the last entry, and also on a new list where First was
    // not called.
    if (m_cursor == m_entries.end() || ++m_cursor == m_entries.end())
        return nullptr;
    return m_cursor->c_str();
}

// Builds the text with its own loop and not with First/Next, so a walk in progress keeps its
// place. The pointer refers to m_joined and holds only until the next rebuild or Clear.
const char* CBurnFileList::JoinQuoted() {
    if (!m_joinedValid) {
        m_joined.clear();
        for (const std::string& e : m_entries) {
            if (!m_joined.empty())
                m_joined += ',';
            m_joined += win32::QuoteCommandLineArgument(e);
        }
        if (m_joined.empty())
            m_joined = win32::QuoteCommandLineArgument("");
        m_joinedValid = true;
    }
    return m_joined.c_str();
}

void CBurnFileList::Clear() {
    m_entries.clear();
    // Clearing the list invalidates iterators to its entries, so the cursor has to be set to the
    // end again before Next may look at it.
    m_cursor = m_entries.end();
    m_joined.clear();
    m_joinedValid = false;
}

// ---- Finding the programs ----

namespace {

// An empty string in either buffer means not found yet. Only successes are stored, so a failed
// search is repeated on the next call.
char g_burnerPath[MAX_PATH] = "";   // GUI thread only
char g_shrinkerName[MAX_PATH] = ""; // GUI thread only
// Carries the answer out of the companion channel: LaunchBurner clears it, SetBurnerJobAccepted
// sets it during the query, and LaunchBurner reads it right after.
bool g_jobAccepted = false;         // GUI thread only

// Index 0 asks the version language, 1 is always the e name, and 2 or more the last one. A
// language not listed gives an empty string, so callers trying index 0 must cope with a name that
// is empty.
const char* ByLanguage(int index, const char* d, const char* e, const char* f, const char* nl,
                       const char* last) {
    if (index == 1)
        return e;
    if (index >= 2)
        return last;
    switch (GetVersionLanguageId()) {
    case 1031:
    case 1041:
        return d;
    case 1033:
    case 1034:
    case 1045:
    case 1053:
    case 2057:
    case 3082:
        return e;
    case 1036:
        return f;
    case 1043:
        return nl;
    default:
        return "";
    }
}

// The folder of the program file, with its separator.
std::string ProgramFileFolder() {
    char self[MAX_PATH] = "";
    if (!GetModuleFileNameA(nullptr, self, sizeof self))
        return std::string();
    std::string folder = self;
    const size_t slash = folder.find_last_of('/');
    // The separator is kept, so callers append a name directly. Without a module name or a slash
    // in it the result is empty, which the finders take as nothing to search.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

bool OpensForReading(const std::string& path) {
    struct stat st {};
    // Opening alone would not do, since fopen can succeed on a directory. The check also drops the
    // candidate that ends in "woxcdr/" when the language gives no burner name.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

void CopyPath(char* buffer, const std::string& path) {
    std::snprintf(buffer, MAX_PATH, "%s", path.c_str());
}

void CountModuleUse(const char* name) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(name, "MODULES", USAGE_NAME_AS_IS, 0, 1);
}

// The program's title and key as the installation names them (empty before the settings).
const char* ProgramTitle() {
    return SampleBase ? SampleBase->sb_ProgName : "";
}
const char* ProgramKey() {
    return SampleBase ? SampleBase->sb_RegKey : "";
}

// Waits for the process while keeping the windows drawn: paint messages only are handled.
void WaitDrawingOnly(HANDLE process) {
    for (;;) {
        MSG msg;
        // The queue is emptied of paint messages before waiting, as the wait wakes for newly
        // arrived ones. Other posted messages, such as keys and clicks, are not fetched here and
        // stay queued until the burner has ended.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
            ::DispatchMessageA(&msg);
        // With one handle, WAIT_OBJECT_0 means the process ended and WAIT_OBJECT_0 + 1 that
        // painting is due. Any other result, a failed wait included, also ends the loop, so it
        // cannot spin on an invalid handle.
        const DWORD r = ::MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_PAINT);
        if (r != WAIT_OBJECT_0 + 1)
            return;
    }
}

} // namespace

bool StartProgramFile(const std::string& program, const std::string& commandLine, DWORD flags, WORD show,
                      HANDLE* process) {
    // Cleared before anything can fail, so the caller finds null and never a stale handle when the
    // start does not succeed.
    if (process)
        *process = nullptr;
    if (program.empty())
        return false;
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = show;
    PROCESS_INFORMATION pi{};
    // CreateProcess takes the command line as a writable buffer, hence a copy of the caller's
    // constant string.
    std::string line = commandLine;
    if (!::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                          &start, &pi))
        return false;
    if (pi.hThread)
        ::CloseHandle(pi.hThread);
    // The process handle has one owner: the caller if it asked for it, otherwise it is closed at
    // once. Closing it does not end the program.
    if (process)
        *process = pi.hProcess;
    else
        ::CloseHandle(pi.hProcess);
    return true;
}

const char* GetBurnerProgramName(int index) {
    return ByLanguage(index, "woxcdr_d.exe", "woxcdr_e.exe", "woxcdr_f.exe", "woxcdr_nl.exe", "Pesk.exe");
}

const char* GetShrinkerProgramName(int index) {
    return ByLanguage(index, "shrinker_d.exe", "shrinker_e.exe", "shrinker_f.exe", "shrinker_nl.exe",
                      "shrinker.exe");
}

// Emptying both buffers makes the finders search again. Pointers they returned earlier refer to
// these buffers and then read as empty strings.
void ForgetFoundBurner() {
    g_burnerPath[0] = '\0';
    g_shrinkerName[0] = '\0';
}

const char* FindBurnerProgram() {
    if (g_burnerPath[0])
        return g_burnerPath;
    char configured[260] = "";
    ProfileReadText(configured, sizeof configured, 0x70009, "install", "BurnerPath", "");
    // A configured path of five characters or more decides alone: if its file is missing the
    // answer is null, without a look beside the program. Only a shorter or empty setting leads to
    // the folder search below.
    if (std::strlen(configured) >= 5) {
        if (!CoreFileExists(configured))
            return nullptr;
        CopyPath(g_burnerPath, configured);
        return g_burnerPath;
    }
    const std::string folder = ProgramFileFolder();
    if (folder.empty())
        return nullptr;
    // Tries the name for the version language first, then the e name, then the general one. The
    // first regular file that can be opened wins and is remembered.
    for (int i = 0; i < 3; ++i) {
        const std::string candidate = folder + "woxcdr/" + GetBurnerProgramName(i);
        if (OpensForReading(candidate)) {
            CopyPath(g_burnerPath, candidate);
            return g_burnerPath;
        }
    }
    return nullptr;
}

const char* FindShrinkerProgram() {
    if (g_shrinkerName[0])
        return g_shrinkerName;
    const std::string folder = ProgramFileFolder();
    if (folder.empty())
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        const char* name = GetShrinkerProgramName(i);
        // An empty name would leave just the folder, so it is skipped. Unlike FindBurnerProgram
        // the result is the bare file name; LaunchShrinker puts the program folder in front again.
        if (*name && OpensForReading(folder + name)) {
            CopyPath(g_shrinkerName, name);
            return g_shrinkerName;
        }
    }
    return nullptr;
}

// Goes from the lowest bit up, so the order of switches does not depend on how the mask was put
// together: 0x104 gives "/backup /disableJukebox ". Bits without a case add nothing. The text is
// appended, which lets BurnProjectImageAgain pass a line already begun.
void BuildBurnerSwitches(CString& out, uint32_t mask) {
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        switch (1u << bit) {
        case BURN_VIP:
            out += "/burnvip ";
            break;
        case BURN_BACKUP:
            out += "/backup ";
            break;
        case BURN_AUDIOCD:
            out += "/audiocd ";
            break;
        case BURN_FOTOCD:
            out += "/fotocd ";
            break;
        case BURN_SKIP_OPTIONS:
            out += "/skipOptionsPage ";
            break;
        case BURN_DISABLE_JUKEBOX:
            out += "/disableJukebox ";
            break;
        case BURN_DISK_TEMP: {
            CString temp;
            GetConfiguredDirectoryStr(5, GetCurrentArrangement(), temp, 0);
            out += "/burndisktemp /tempdir=";
            out += win32::QuoteCommandLineArgument(static_cast<const char*>(temp)).c_str();
            out += " ";
            break;
        }
        case BURN_CD_COPY:
            out += "/cdcopy ";
            break;
        case BURN_START_SHRINKER:
            out += "/startshrinker ";
            break;
        default:
            break;
        }
    }
}

// Tries the temporary folder first, then the current one. It walks the list with First/Next and so
// moves the cursor. An empty list still succeeds and leaves an empty file, and an older file of
// that name is overwritten.
bool WriteBurnerExchangeFile(CBurnFileList& list, std::string& path) {
    path.clear();
    char temp[MAX_PATH] = "";
    std::vector<std::string> places;
    if (GetTempPathA(sizeof temp, temp) && temp[0])
        places.push_back(std::string(temp) + "WOXCDRExchange.txt");
    char here[MAX_PATH] = "";
    if (::getcwd(here, sizeof here))
        places.push_back(std::string(here) + "/WOXCDRExchange.txt");
    for (const std::string& place : places) {
        FILE* f = std::fopen(place.c_str(), "wb");
        if (!f)
            continue;
        bool ok = true;
        // The previous ok stands last in the condition, so the lines go on being written after a
        // failure, but a later success cannot turn the result back to true.
        for (const char* e = list.First(); e; e = list.Next())
            ok = std::fputs(e, f) >= 0 && std::fputs("\r\n", f) >= 0 && ok;
        // Buffered text may reach the disk only on closing, so a full disk can show up here first.
        // A file that failed is removed before the next place is tried.
        ok = std::fclose(f) == 0 && ok;
        if (ok) {
            path = place;
            return true;
        }
        std::remove(place.c_str());
    }
    return false;
}

CString MakeBurnerCommandLine(const char* burner, const CString& arguments, int jobKind,
                              CBurnFileList* inlineList) {
    // The program's path is followed by a blank: the arguments then begin a word of their own
    // whatever the path holds.
    CString line = win32::QuoteCommandLineArgument(burner ? burner : "").c_str();
    line += " ";
    line += arguments;
    // The kind is compared as a whole value, not as bits. LaunchBurnerWithSwitches passes its mask
    // here, so BURN_BACKUP alone (4) gives "Backup CD", while 0x84, with BURN_SKIP_OPTIONS added,
    // gives "Trovix CD".
    line += (jobKind == 2 || jobKind == 4) ? "Backup CD" : "Trovix CD";
    if (inlineList)
        line += inlineList->JoinQuoted();
    line += " /appkey=";
    line += win32::QuoteCommandLineArgument(ProgramKey()).c_str();
    return line;
}

int LaunchBurner(CBurnFileList* list, const char* switches, int jobKind) {
    const char* burner = FindBurnerProgram();
    if (!burner) {
        OfferBurnerProgram();
        return -1;
    }
    // A copy, because FindBurnerProgram returns its shared buffer and ForgetFoundBurner could
    // empty that before the path is used below.
    const std::string burnerPath = burner;
    CountModuleUse("CallWOXCDR");
    // Preview and sample projects are closed only once a burner is known to exist; when there is
    // none, the early return leaves them as they were.
    StopPreview(true);
    StopAndCloseSampleProjekts();

    CString a = switches ? switches : "";
    if (!a.IsEmpty())
        a += " ";
    a += "/apptitle=";
    a += win32::QuoteCommandLineArgument(ProgramTitle()).c_str();
    a += " ";
    char temp[MAX_PATH] = "";
    if (GetTempPathA(sizeof temp, temp) && temp[0]) {
        if (!a.IsEmpty())
            a += " ";
        a += "/tempdir=";
        a += win32::QuoteCommandLineArgument(temp).c_str();
        a += " ";
    }
    bool exchangeWritten = false;
    // A null list and an empty one differ: null adds no file switch at all, while an empty list
    // still gets an exchange file. If the file cannot be written, the paths travel on the command
    // line instead.
    if (list) {
        std::string exchange;
        exchangeWritten = WriteBurnerExchangeFile(*list, exchange);
        if (exchangeWritten) {
            a += "/loadfilesfrom=";
            a += win32::QuoteCommandLineArgument(exchange).c_str();
            a += " /deletetextfile";
        }
        if (!a.IsEmpty())
            a += " ";
    }

    // A burner already running may take the job: it answers the query while it is sent.
    if (companion::GetPeerCount() > 0) {
        // The flag must be cleared before the query, or a yes from an earlier job would count for
        // this one. It must be read straight after, since the answer arrives while the query is
        // being sent.
        g_jobAccepted = false;
        companion::SendPeerJobQuery();
        if (g_jobAccepted) {
            // The arguments go first as one text, then one text for each path. A job handed over
            // this way returns at once: no minimising and no waiting, as the running burner is not
            // our child process.
            if (!a.IsEmpty())
                companion::SendPeerText(a);
            if (list)
                for (const char* path = list->First(); path; path = list->Next())
                    companion::SendPeerText(win32::QuoteCommandLineArgument(path).c_str());
            companion::FocusFirstPeer();
            return 0;
        }
    }

    const CString line =
        MakeBurnerCommandLine(burnerPath.c_str(), a, jobKind, list && !exchangeWritten ? list : nullptr);
    if (!CoreFileExists(burnerPath.c_str()))
        ShowMessageByID(195, MB_OK | MB_ICONEXCLAMATION);
    HANDLE process = nullptr;
    if (StartProgramFile(burnerPath, static_cast<const char*>(line),
                         CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, SW_SHOW, &process)) {
        // The window is minimised only after a successful start and restored once the burner has
        // ended. The handle came from StartProgramFile and is ours to close.
        HWND frame = GetMainFrameHwnd();
        if (frame)
            ::ShowWindow(frame, SW_MINIMIZE);
        WaitDrawingOnly(process);
        if (frame)
            ::ShowWindow(frame, SW_RESTORE);
        CloseHandle(process);
    }
    return 0;
}

int LaunchBurnerWithSwitches(CBurnFileList* list, uint32_t mask) {
    CString switches;
    BuildBurnerSwitches(switches, mask);
    return LaunchBurner(list, switches, static_cast<int>(mask));
}

void SetBurnerJobAccepted() {
    g_jobAccepted = true;
}

// ---- Companion files ----

namespace {

// The dot counts only after the last slash, so a dot in a folder name is left alone: "/a.b/clip"
// with ".avd" becomes "/a.b/clip.avd", and "/a/clip.wav" with ".HDP" becomes "/a/clip.HDP".
std::string WithExtension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + extension;
}

} // namespace

void AddCompanionFiles(CBurnFileList& list, bool ask) {
    // The entries are copied first, since the loop below adds to the same list. Files added here
    // are thus not examined for companions of their own.
    std::vector<std::string> media;
    for (const char* e = list.First(); e; e = list.Next())
        media.emplace_back(e);
    int answer = ask ? -1 : 1; // -1: not asked yet
    // Asks at most once for the whole list and remembers the reply. Callers test that the
    // companion file exists before calling it, so no question appears when there is nothing to
    // add. Without ask the answer is yes from the start.
    auto yes = [&] {
        if (answer < 0)
            answer = AskRememberedByID(2525, 1647, 2527, 0) == 1 ? 1 : 0;
        return answer == 1;
    };
    for (const std::string& path : media) {
        const int32_t type = GetIFITypeOfFile(path.c_str(), __FILE__, __LINE__);
        // The length limit fits the MAX_PATH header buffer below. Both additions go in front, so
        // the header file ends up before the project, and both before the media already listed.
        if ((type == 40 || type == 53) && path.size() < 260) {
            const std::string project = WithExtension(path, ".HDP");
            if (CoreFileExists(project.c_str()) && yes()) {
                list.AddFirst(project.c_str());
                char header[MAX_PATH] = "";
                MakeSampleHeaderFileName(header, path.c_str(), 0);
                list.AddFirst(header);
            }
        } else if (type == 45) {
            const std::string side = WithExtension(path, ".avd");
            if (CoreFileExists(side.c_str()) && yes())
                list.AddFirst(side.c_str());
        }
    }
}

// ---- The shrinker ----

void LaunchShrinker(CBurnFileList* list) {
    if (const char* burner = FindBurnerProgram()) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(burner, &handle);
        std::vector<BYTE> block(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // A burner whose major version is 5 or higher does the shrinking itself. The major number
        // is the high word: 0x00050001 is version 5.1 and gives 5. The fixed pointer refers into
        // block, which must outlive its use. With no version data the separate shrinker is tried.
        if (size && GetFileVersionInfoA(burner, 0, size, block.data()) &&
            VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) &&
            length >= sizeof(VS_FIXEDFILEINFO) && HIWORD(fixed->dwFileVersionMS) >= 5) {
            if (LaunchBurnerWithSwitches(nullptr, BURN_START_SHRINKER) != -1)
                return;
        }
    }
    const char* shrinker = FindShrinkerProgram();
    if (!shrinker || !list)
        return;
    CountModuleUse("CallDVDShrinker");
    const std::string file = ProgramFileFolder() + shrinker;
    HINSTANCE r = ::ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32; the returned handle is not a real one
    // and must not be closed.
    if (reinterpret_cast<uintptr_t>(r) <= 32)
        ShowMessageByID(195, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Offering the burner ----

bool OfferCompanionProgram(const char* linkKey, const char* programPath) {
    // An existing file settles the matter: the result is that of the start, and a failed start
    // does not go on to offer the download.
    if (programPath && *programPath && CoreFileExists(programPath)) {
        CountModuleUse("CallExternalProgram");
        return StartProgramFile(programPath, win32::QuoteCommandLineArgument(programPath), 0,
                                SW_SHOWMAXIMIZED, nullptr);
    }
    if (!AskQuestionByID(9016, 9017, 1583))
        return false;
    char link[1024] = "";
    ProfileReadText(link, sizeof link, 0x70009, "install", linkKey ? linkKey : "", "");
    if (!link[0])
        return false;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    info.lpFile = link;
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExA(&info) != FALSE;
}

// Reads the setting itself and not through FindBurnerProgram, which has usually just returned null
// when this is called. A missing file at that path leads on to the download question.
void OfferBurnerProgram() {
    char configured[260] = "";
    ProfileReadText(configured, sizeof configured, 0x70009, "install", "BurnerPath", "");
    OfferCompanionProgram("BrenvoDownloadLink", configured);
}

// ---- Commands ----

namespace {

// Files the saver names but which are not on disk are left out, and AddLast keeps the saver's
// order. A saver with no files at all starts no burner.
void LaunchSavedFiles(const CProjectSaver& saver) {
    CBurnFileList list;
    for (const std::string& file : saver.GetFiles())
        if (CoreFileExists(file.c_str()))
            list.AddLast(file.c_str());
    if (!saver.GetFiles().empty())
        LaunchBurnerWithSwitches(&list, BURN_BACKUP);
}

void BurnMovieAndMedia(ProjektInfo* p) {
    if (!modelwalk::IsArrangement(p))
        return;
    // Without a disc project the movie's own folder takes the backup.
    std::string folder = HasDiscProject() ? GetDiscProjectFolder() : p->pi_DirName;
    if (folder.size() > 255)
        folder.resize(255);
    // The change count is taken before the backup and put back after it, so that making the copy
    // does not alter whether the movie counts as changed.
    const int32_t changes = GetProjektChangeCount(p);
    CProjectSaver saver(p);
    const int32_t options[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 0, 1};
    saver.SaveProjectWithMedia(folder.c_str(), options);
    SetProjektChangeCount(p, changes);
    LaunchSavedFiles(saver);
}

void BurnProjectAndMedia() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!disc || !HasDiscProject())
        return;
    std::string folder = GetDiscProjectFolder();
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += GetDiscProjectFileName();
    // The disc project is saved first because the backup should hold its current state; if that
    // fails, nothing is burned.
    if (!SaveVIPWithDiscProject(disc, path.c_str(), 0))
        return;
    const size_t slash = path.find_last_of('/');
    // Cutting at the last slash gives the folder without its trailing separator: "/films/" and
    // "a.x" join to "/films/a.x" and come back as "/films".
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    CProjectSaver saver(nullptr);
    const int32_t options[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 1, 1};
    saver.SaveMovieWithMedia(disc, folder.c_str(), options);
    LaunchSavedFiles(saver);
}

void BurnProgramFolder() {
    CBurnFileList list;
    list.AddFirst(ProgramFileFolder().c_str());
    CString switches;
    BuildBurnerSwitches(switches, BURN_DISABLE_JUKEBOX);
    CString size;
    size.Format("/fmaxsize=%d ", 10485760);
    switches += size;
    switches += "/ffand /dirMode=3 /lockDirMode /backup ";
    // Kind 0 is passed although "/backup" stands among the switches, so the label is "Trovix CD".
    // The list has a single entry, the program's folder itself.
    LaunchBurner(&list, switches, 0);
}

void BurnProjectImageAgain() {
    const char* burner = FindBurnerProgram();
    if (!burner)
        return;
    CountModuleUse("CallWOXCDR");
    const std::string program = burner;
    CString line = win32::QuoteCommandLineArgument(program).c_str();
    line += " ";
    // Appends straight to the command line, which already holds the quoted program and a blank. No
    // title, key or file list is added on this path.
    BuildBurnerSwitches(line, BURN_DISK_TEMP);
    // Started without a wait, as the shell would.
    if (!StartProgramFile(program, static_cast<const char*>(line), 0, SW_SHOWDEFAULT, nullptr))
        ShowMessageByID(195, MB_OK | MB_ICONEXCLAMATION);
}

bool g_connected = false;      // GUI thread only
DocumentNeighbours g_before{}; // GUI thread only

bool RunDiscTaskEntry(ProjektInfo* p, UINT id) {
    // Our ids are tried first, then the handler that was there before. RunBurnerCommand says true
    // for an id it knows even if nothing was burned, so the earlier handler does not see those
    // ids.
    if (RunBurnerCommand(p, id))
        return true;
    return g_before.runDiscTask ? g_before.runDiscTask(p, id) : false;
}

bool RunShrinkerEntry(const char*) {
    return RunBurnerCommand(nullptr, 34180);
}

bool BurnerThere() {
    return FindBurnerProgram() != nullptr;
}

} // namespace

// The result tells whether the id belongs here, not whether a burner started: 33404 without an
// arrangement still gives true.
bool RunBurnerCommand(ProjektInfo* p, unsigned id) {
    switch (id) {
    case 33390:
        LaunchBurner(nullptr, "", 0);
        return true;
    case 33404:
        BurnMovieAndMedia(p);
        return true;
    case 34287:
        BurnProjectAndMedia();
        return true;
    case 33551:
        BurnProgramFolder();
        return true;
    case 34286:
        BurnProjectImageAgain();
        return true;
    case 34179: {
        if (IsPlaying(nullptr, 0))
            StopPlaybackAndSetMarker(p, 1);
        CBurnFileList empty;
        LaunchBurnerWithSwitches(&empty, BURN_CD_COPY);
        return true;
    }
    case 34180: {
        if (IsPlaying(nullptr, 0))
            StopPlaybackAndSetMarker(p, 1);
        CBurnFileList empty;
        LaunchShrinker(&empty);
        return true;
    }
    default:
        return false;
    }
}

void BurnSelectedFiles(const char* quotedPaths) {
    // A cut at 65534 characters can split the last path; it then lacks its closing quote and
    // AddQuoted drops it, so no shortened path gets into the list.
    std::string text = quotedPaths ? std::string(quotedPaths).substr(0, 65534) : std::string();
    CBurnFileList list(text.c_str());
    AddCompanionFiles(list, true);
    LaunchBurnerWithSwitches(&list, 0);
}

// Works on a copy of the service table, which takes effect only with the final call. Connecting
// twice or disconnecting twice returns early; otherwise a second connect would save our own
// functions as the former ones, and RunDiscTaskEntry would call itself without end.
void ConnectDiscToBurner(bool on) {
    DocumentNeighbours n = GetDocumentNeighbours();
    if (on && !g_connected) {
        g_before = n;
        n.isBurnerAvailable = &BurnerThere;
        n.runDiscTask = &RunDiscTaskEntry;
        n.runDiscShrinker = &RunShrinkerEntry;
        if (!n.runOrDownload)
            n.runOrDownload = &OfferCompanionProgram;
        companion::ConnectCompanionChannel(true);
        g_connected = true;
    } else if (!on && g_connected) {
        // These three go back to the saved entries whoever holds them now, so an owner that
        // connected later has to disconnect first. runOrDownload is restored only if it is still
        // ours.
        n.isBurnerAvailable = g_before.isBurnerAvailable;
        n.runDiscTask = g_before.runDiscTask;
        n.runDiscShrinker = g_before.runDiscShrinker;
        if (n.runOrDownload == &OfferCompanionProgram)
            n.runOrDownload = g_before.runOrDownload;
        companion::ConnectCompanionChannel(false);
        g_connected = false;
    } else {
        return;
    }
    SetDocumentNeighbourServices(&n);
}
