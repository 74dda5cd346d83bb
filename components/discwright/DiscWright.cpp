// The disc-maker component: disc objects with their movies, type and video norm, their metrics,
// and the edit tab it draws into the program's window (movie list, disc type, fill level and a
// "Graver" button, "Encodeur..." for the host's encoder settings, the list of disc types and
// "Éditer le disque", which has the host load the project backup of a disc in a drive for
// editing and end that editing again; in the program's advanced mode each title's line tells
// what it holds). It reaches the program only through the callbacks of the init block.
#include "discwright.h"

#include "BurnDialogs.h"
#include "DiscAuthoring.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#define DW_API extern "C" __attribute__((visibility("default")))

namespace {

struct TDisc {
    std::string name;
    int32_t type = 0;
    uint32_t norm = 0;
    std::vector<void*> movies;
    std::vector<void*> dvdaMovies;
    std::vector<std::string> movieFiles; // movies given as video files
    std::vector<double> movieSeconds;    // their lengths
    std::vector<std::vector<double>> movieChapters; // chapter starts of each movie file, seconds
    std::string result;                  // the folder or image of the last authoring
    std::string menuTemplate;            // the main menu's template, empty for the plain menu
};

struct TState {
    bool initialised = false;
    DiscMakerCallbackTable callbacks{};
    std::string title, tempFolder, userFolder, videoFolder;
    std::map<DiscHandle, TDisc> discs;
    DiscHandle nextHandle = 1;
    DiscHandle shownDisc = 0;
    HWND tab = nullptr;
    HWND button = nullptr;
    HWND encoderButton = nullptr;
    HWND slideShowButton = nullptr;
    HWND jpegDiscButton = nullptr;
    HWND onDiscButton = nullptr;
    bool onDiscEditing = false; // the host loaded a disc's project for editing (slot 31)
    HWND typeBox = nullptr;
    uint32_t shownFlags = 0;
    int32_t working = 0;
    uint32_t nextChapter = 1;
    std::map<uint32_t, int> chapters;
    std::string tabMessage; // the outcome of the last "Graver"
    void* previewed = nullptr; // the movie of the last preview
};
TState g;

constexpr uint64_t kFixedBytes = 2u * 1024u * 1024u; // the disc's own files beside the movies
constexpr int kGraverButton = 100;
constexpr int kEncoderButton = 101;
constexpr int kSlideShowButton = 103;
constexpr int kJpegDiscButton = 104;
constexpr int kOnDiscButton = 105;
constexpr const char* kStartOnDiscText = "Éditer le disque";
constexpr const char* kEndOnDiscText = "Terminer l'édition";
constexpr int kTypeBox = 102;
// The edit tab's flag of the program's advanced mode: each title's line then tells its movie's
// name, length and chapters.
constexpr uint32_t kAdvancedModeFlag = 0x4000000u;

// The disc types the person can choose in the tab (the kinds authored here), in the list's order.
constexpr int32_t kChoosableTypes[] = {0, 1, 2, 3, 12};

void Log(const char* format, ...) {
    const char* path = std::getenv("MOVANTO_DISCWRIGHT_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        va_list args;
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

TDisc* FindDisc(DiscHandle h) {
    auto it = g.discs.find(h);
    return it == g.discs.end() ? nullptr : &it->second;
}

uint64_t CapacityOf(int32_t type) {
    switch (type) {
    case 0:
    case 8:
    case 9:
    case 13:
    case 14:
        return 4700000000ull;
    case 1:
    case 2:
    case 3:
        return 700ull * 1024 * 1024;
    default:
        return 0;
    }
}

const char* TypeName(int32_t type) {
    static const char* const names[] = {"DVD",     "VCD",    "SVCD",         "Mini-DVD", "JPEG TV",
                                        "JPEG PC", "HD 720", "HD 1080",      "WMV HD",   "WMV HD",
                                        "",        "DVD",    "Blu-ray Disc", "WMV HD",   "WMV HD"};
    return type >= 0 && type < 15 ? names[type] : "?";
}

void AuthorFromTab();
uint64_t EstimatedMovieBytes(const TDisc& disc);

// The type list shows the shown disc's type (none selected for a type it does not offer).
void SelectTypeInBox() {
    const TDisc* disc = FindDisc(g.shownDisc);
    if (!g.typeBox || !disc)
        return;
    int index = -1;
    for (int i = 0; i < static_cast<int>(std::size(kChoosableTypes)); ++i)
        if (kChoosableTypes[i] == disc->type)
            index = i;
    SendMessageA(g.typeBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The person chose a type in the list: the disc takes it and the program hears of the change
// (slot 35), which switches its encoder module to the type.
void TypeChosen() {
    TDisc* disc = FindDisc(g.shownDisc);
    const LRESULT index = SendMessageA(g.typeBox, CB_GETCURSEL, 0, 0);
    if (!disc || index < 0 || index >= static_cast<LRESULT>(std::size(kChoosableTypes)))
        return;
    if (g.working) {
        SelectTypeInBox();
        return;
    }
    disc->type = kChoosableTypes[index];
    g.tabMessage.clear();
    auto changed = reinterpret_cast<DiscCbConstant>(g.callbacks.slots[35 - 1]);
    Log("Type chosen %d result %d", disc->type, changed ? changed() : -1);
}

// The disc's movies burnt as a photo disc by the host (slot 19); 3 for no disc, 2 without the
// callback.
int32_t BurnPictureDisc(const TDisc* disc, int32_t kind) {
    if (!disc)
        return 3;
    using BurnDisc = int32_t (*)(int32_t, void* const*, int32_t);
    auto burn = reinterpret_cast<BurnDisc>(g.callbacks.slots[19 - 1]);
    if (!burn)
        return 2;
    return burn(kind, disc->movies.data(), static_cast<int32_t>(disc->movies.size()));
}

constexpr UINT_PTR kFollowTimer = 1;

// The tab fills the host's window whatever size the host's layout gives it.
void FollowHostSize(HWND tab) {
    HWND host = GetParent(tab);
    if (!host)
        return;
    RECT area{}, own{};
    GetClientRect(host, &area);
    GetClientRect(tab, &own);
    if (area.right != own.right || area.bottom != own.bottom)
        MoveWindow(tab, 0, 0, area.right, area.bottom, TRUE);
}

// The host's notifications of a preview, logged for the person's record.
int32_t PreviewNotify(int32_t source, int32_t what, int32_t value, void*) {
    Log("Preview notify %d %d %d", source, what, value);
    return 0;
}

// The preview's place: the tab's right part, 16:9 below the disc's line.
RECT PreviewPlace(HWND tab) {
    RECT client{};
    GetClientRect(tab, &client);
    return RECT{client.right - 330, 34, client.right - 10, 34 + 180};
}

// Title n (from 0) of the shown disc played from its start in the host's preview window
// (slot 7); false when there is no such movie of the program or the click was beside the list.
bool PreviewTitle(int n, int x) {
    const TDisc* disc = FindDisc(g.shownDisc);
    auto preview = reinterpret_cast<DiscCbStartRangePreview>(g.callbacks.slots[7 - 1]);
    if (!disc || !preview || !g.tab || n < 0 || x < 10 || x > 200 || static_cast<size_t>(n) >= disc->movies.size())
        return false;
    const RECT place = PreviewPlace(g.tab);
    HDC dc = GetDC(g.tab);
    TMonitorPlayRequest request{};
    request.cbSize = sizeof request;
    request.left = place.left, request.top = place.top, request.right = place.right, request.bottom = place.bottom;
    request.dc = dc;
    request.start = TDiscTime{0, 0, 0};
    request.end = TDiscTime{0, 0, 48000LL * 86400}; // to the movie's end
    request.notify = &PreviewNotify;
    const int32_t result = preview(disc->movies[n], &request);
    ReleaseDC(g.tab, dc);
    Log("Preview title %d result %d", n + 1, result);
    g.previewed = disc->movies[n];
    return true;
}

// The letter of the first disc drive holding a disc with a project backup (its content list
// "Content.plv" in the root): the drives count from 'A' in the order the system lists them, as
// the host counts them. 0 when there is none.
char BackupDiscDriveLetter() {
    char roots[4096] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof roots - 1, roots);
    if (length == 0 || length >= sizeof roots)
        return 0;
    int index = 0;
    for (const char* root = roots; *root && index < 26; root += std::strlen(root) + 1, ++index) {
        std::error_code failed;
        if (GetDriveTypeA(root) == DRIVE_CDROM &&
            std::filesystem::is_regular_file(std::filesystem::path(root) / "Content.plv", failed))
            return static_cast<char>('A' + index);
    }
    return 0;
}

void SetOnDiscEditing(bool on) {
    g.onDiscEditing = on;
    if (g.onDiscButton)
        SetWindowTextA(g.onDiscButton, on ? kEndOnDiscText : kStartOnDiscText);
}

// The host ends the on-disc editing (slot 32): the disc's movies closed, the project before it
// opened again.
void EndOnDiscEditing() {
    auto end = reinterpret_cast<DiscCbConstant>(g.callbacks.slots[32 - 1]);
    Log("EndOnDiscEditing result %d", end ? end() : -1);
    SetOnDiscEditing(false);
}

// "Éditer le disque": the host loads the project backup of the disc in the drive for editing
// (slot 31); one that did not load is ended at once, so that nothing of it stays open. While it
// runs the button ends it.
void OnDiscEditingClicked() {
    if (g.onDiscEditing) {
        EndOnDiscEditing();
        return;
    }
    const char letter = BackupDiscDriveLetter();
    auto start = reinterpret_cast<DiscCbStartOnDiscEditing>(g.callbacks.slots[31 - 1]);
    if (!letter || !start) {
        g.tabMessage = "Aucun disque avec sauvegarde de projet dans un lecteur";
        Log("StartOnDiscEditing: no backup disc");
        return;
    }
    g.tabMessage.clear();
    const int32_t result = start(letter);
    Log("StartOnDiscEditing %c result %d", letter, result);
    if (result == 0)
        SetOnDiscEditing(true);
    else
        EndOnDiscEditing();
}

// The movie's name, length (whole seconds, -1 unknown) and chapters as the program tells them
// (slot 1: a record of 120 bytes, the name at 4, the chapters at 68, the length at 72).
bool MovieDetails(void* movie, std::string* name, int64_t* seconds, int32_t* chapters) {
    using GetMovieInfo = int32_t (*)(void*, void*);
    auto get = reinterpret_cast<GetMovieInfo>(g.callbacks.slots[1 - 1]);
    unsigned char record[120] = {};
    const uint32_t size = sizeof record;
    std::memcpy(record, &size, 4);
    if (!get || get(movie, record) != 0)
        return false;
    name->assign(reinterpret_cast<const char*>(record + 4),
                 strnlen(reinterpret_cast<const char*>(record + 4), 63));
    std::memcpy(chapters, record + 68, 4);
    TDiscTime length{};
    std::memcpy(&length, record + 72, sizeof length);
    *seconds = length.unit == 0 && length.value >= 0 ? length.value / 48000 : -1;
    return true;
}

// The chapter starts (seconds) of a program movie as its chapter markers give them (slot 11: the
// n-th chapter's position, ticks of 48 kHz or milliseconds), in the markers' order.
std::vector<double> MovieChapterMarkers(void* movie) {
    using GetChapterInfo = int32_t (*)(void*, int32_t, TChapterInfo*);
    auto get = reinterpret_cast<GetChapterInfo>(g.callbacks.slots[11 - 1]);
    std::vector<double> starts;
    for (int32_t n = 0; get && n < 99; ++n) {
        TChapterInfo info{};
        if (get(movie, n, &info) != 0)
            break;
        const int64_t value = info.relPosition.value;
        if (value < 0)
            continue;
        starts.push_back(info.relPosition.unit == 1 ? value / 1000.0 : value / 48000.0);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The chapter starts of each title in the disc's order: the program's movies (their chapter
// markers), then the video files.
std::vector<std::vector<double>> TitleChapters(const TDisc& disc, size_t titles) {
    std::vector<std::vector<double>> chapters;
    for (void* movie : disc.movies)
        chapters.push_back(MovieChapterMarkers(movie));
    for (size_t n = 0; n < disc.movieFiles.size(); ++n)
        chapters.push_back(n < disc.movieChapters.size() ? disc.movieChapters[n] : std::vector<double>{});
    chapters.resize(titles);
    return chapters;
}

// A title's line: its number, and in the advanced mode what the title holds.
std::string TitleLine(const TDisc& disc, size_t i) {
    char line[300];
    std::snprintf(line, sizeof line, "Titre %zu", i + 1);
    if (!(g.shownFlags & kAdvancedModeFlag))
        return line;
    std::string name;
    int64_t seconds = -1;
    int32_t chapters = 0;
    bool known = false;
    if (i < disc.movies.size()) {
        known = MovieDetails(disc.movies[i], &name, &seconds, &chapters);
    } else if (i - disc.movies.size() < disc.movieFiles.size()) {
        const size_t n = i - disc.movies.size();
        name = std::filesystem::path(disc.movieFiles[n]).filename().string();
        seconds = n < disc.movieSeconds.size() ? static_cast<int64_t>(disc.movieSeconds[n]) : -1;
        chapters = n < disc.movieChapters.size() ? static_cast<int32_t>(disc.movieChapters[n].size()) : 0;
        known = true;
    }
    if (!known)
        return line;
    std::string text = std::string(line) + " : " + name;
    if (seconds >= 0) {
        std::snprintf(line, sizeof line, "  %lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
        text += line;
    }
    std::snprintf(line, sizeof line, "  %d chapitre%s", chapters, chapters > 1 ? "s" : "");
    return text + line;
}

LRESULT CALLBACK TabProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT client;
        GetClientRect(wnd, &client);
        HBRUSH background = CreateSolidBrush(RGB(236, 236, 236));
        FillRect(dc, &client, background);
        DeleteObject(background);
        SetBkMode(dc, TRANSPARENT);
        const TDisc* disc = FindDisc(g.shownDisc);
        char line[300];
        std::snprintf(line, sizeof line, "Disque : %s  Type : %s%s", disc ? disc->name.c_str() : "-",
                      TypeName(disc ? disc->type : 0),
                      (g.shownFlags & kAdvancedModeFlag) ? "  (mode avancé)" : "");
        TextOutA(dc, 10, 10, line, static_cast<int>(std::strlen(line)));
        int y = 34;
        const size_t movies = disc ? disc->movies.size() + disc->movieFiles.size() : 0;
        for (size_t i = 0; i < movies; ++i, y += 20) {
            const std::string title = TitleLine(*disc, i);
            TextOutA(dc, 20, y, title.c_str(), static_cast<int>(title.size()));
        }
        if (!g.tabMessage.empty()) {
            TextOutA(dc, 20, y, g.tabMessage.c_str(), static_cast<int>(g.tabMessage.size()));
            y += 20;
        } else if (disc && !disc->result.empty()) {
            TextOutA(dc, 20, y, disc->result.c_str(), static_cast<int>(disc->result.size()));
            y += 20;
        }
        if (!movies)
            TextOutA(dc, 20, y, "(no movies)", 11), y += 20;
        // The fill level: the fixed data beside the capacity of the type.
        const uint64_t capacity = disc ? CapacityOf(disc->type) : 0;
        RECT bar{10, y + 10, client.right - 10, y + 26};
        HBRUSH frame = CreateSolidBrush(RGB(80, 80, 80));
        FrameRect(dc, &bar, frame);
        DeleteObject(frame);
        if (capacity) {
            RECT fill = bar;
            fill.right =
                bar.left + 1 +
                static_cast<LONG>((bar.right - bar.left - 2) * static_cast<double>(kFixedBytes) / capacity);
            InflateRect(&fill, 0, -1);
            HBRUSH green = CreateSolidBrush(RGB(40, 160, 40));
            FillRect(dc, &fill, green);
            DeleteObject(green);
        }
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // A click on a title's line plays it in the host's preview beside the list.
        if (HIWORD(lParam) >= 34 && PreviewTitle((HIWORD(lParam) - 34) / 20, GET_X_LPARAM(lParam)))
            return 0;
        break;
    case WM_TIMER:
        if (wParam == kFollowTimer)
            FollowHostSize(wnd);
        return 0;
    case WM_SIZE:
        if (g.button)
            MoveWindow(g.button, LOWORD(lParam) - 110, HIWORD(lParam) - 40, 100, 30, TRUE);
        if (g.encoderButton)
            MoveWindow(g.encoderButton, LOWORD(lParam) - 220, HIWORD(lParam) - 40, 100, 30, TRUE);
        if (g.slideShowButton)
            MoveWindow(g.slideShowButton, 10, HIWORD(lParam) - 40, 100, 30, TRUE);
        if (g.jpegDiscButton)
            MoveWindow(g.jpegDiscButton, 120, HIWORD(lParam) - 40, 100, 30, TRUE);
        if (g.onDiscButton)
            MoveWindow(g.onDiscButton, 10, HIWORD(lParam) - 80, 210, 30, TRUE);
        if (g.typeBox) // moved only: its height is its field's, the list drops below it
            SetWindowPos(g.typeBox, nullptr, LOWORD(lParam) - 370, HIWORD(lParam) - 38, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kGraverButton) {
            Log("Graver disc=%u", g.shownDisc);
            AuthorFromTab();
            InvalidateRect(wnd, nullptr, TRUE);
            return 0;
        }
        if (LOWORD(wParam) == kTypeBox && HIWORD(wParam) == CBN_SELCHANGE) {
            TypeChosen();
            InvalidateRect(wnd, nullptr, TRUE);
            return 0;
        }
        if (LOWORD(wParam) == kSlideShowButton) {
            // The disc's movies as slide shows on an interactive photo disc.
            Log("Slide-show disc result %d", BurnPictureDisc(FindDisc(g.shownDisc), 2));
            return 0;
        }
        if (LOWORD(wParam) == kJpegDiscButton) {
            // The pictures of the shown movies as JPEG files.
            Log("JPEG disc result %d", BurnPictureDisc(FindDisc(g.shownDisc), 4));
            return 0;
        }
        if (LOWORD(wParam) == kOnDiscButton) {
            OnDiscEditingClicked();
            InvalidateRect(wnd, nullptr, TRUE);
            return 0;
        }
        if (LOWORD(wParam) == kEncoderButton) {
            // The host's dialog for the encoder of the disc's type (slot 5).
            auto show = reinterpret_cast<DiscCbConstant>(g.callbacks.slots[5 - 1]);
            Log("Encoder settings result %d", show ? show() : -1);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

void EnsureTabClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = TabProc;
    wc.lpszClassName = "DiscWrightTab";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    registered = RegisterClassA(&wc) != 0;
}

} // namespace

DW_API int32_t InitDMDLL(const TDiscMakerInit* init) {
    if (!init || init->cbSize != sizeof(TDiscMakerInit) || init->hostId != DISCWRIGHT_HOST_ID ||
        !init->callbacks || init->callbacks->cbSize != sizeof(DiscMakerCallbackTable)) {
        Log("InitDMDLL refused");
        return 3;
    }
    if (const char* fail = std::getenv("MOVANTO_DISCWRIGHT_INIT_RESULT");
        fail && *fail && std::atoi(fail) != 0)
        return std::atoi(fail);
    g.callbacks = *init->callbacks;
    g.title = init->programTitle ? init->programTitle : "";
    g.userFolder = init->userFolder ? init->userFolder : "";
    g.tempFolder = init->tempFolder ? init->tempFolder : "";
    g.videoFolder = init->videoFolder ? init->videoFolder : "";
    g.initialised = true;
    int set = 0;
    for (DiscCallback c : g.callbacks.slots)
        set += c != nullptr;
    Log("InitDMDLL options=%llu callbacks=%d", static_cast<unsigned long long>(init->options), set);
    return 0;
}

DW_API int32_t ExitDMDLL() {
    Log("ExitDMDLL discs=%zu", g.discs.size());
    if (g.tab)
        DestroyWindow(g.tab);
    g = TState();
    return 0;
}

DW_API uint32_t GetDllVersionNr() {
    if (const char* v = std::getenv("MOVANTO_DISCWRIGHT_VERSION"); v && *v)
        return static_cast<uint32_t>(std::strtoul(v, nullptr, 0));
    return 0x20006;
}

DW_API int32_t SetTempDir(const char* folder) {
    g.tempFolder = folder ? folder : "";
    return 0;
}

DW_API int32_t SetSkin(int32_t, const char*, const char*) {
    return 0;
}

DW_API DiscHandle CreateVideoDisc(DiscHostRecord* record) {
    if (!g.initialised || !record || record->cbSize != sizeof(DiscHostRecord))
        return 0;
    const DiscHandle h = g.nextHandle++;
    TDisc& disc = g.discs[h];
    disc.name.assign(record->discName, strnlen(record->discName, sizeof record->discName));
    disc.norm = record->videoNorm;
    Log("CreateVideoDisc %u name=%s", h, disc.name.c_str());
    return h;
}

DW_API int32_t DeleteVideoDisc(DiscHandle h, DiscHostRecord* record) {
    if (!record || record->cbSize != sizeof(DiscHostRecord))
        return 3;
    if (!g.discs.erase(h))
        return 1;
    Log("DeleteVideoDisc %u", h);
    return 0;
}

DW_API int32_t SetDiscType(DiscHandle h, int32_t type) {
    TDisc* disc = FindDisc(h);
    if (!disc || type < 0 || type > 14)
        return 3;
    disc->type = type;
    Log("SetDiscType %u %d", h, type);
    if (h == g.shownDisc)
        SelectTypeInBox();
    if (g.tab)
        InvalidateRect(g.tab, nullptr, TRUE);
    return 0;
}

namespace {

// What the movies will take: the program's estimate of each of its movies (the conversion
// callback in estimate mode), the own estimate of each movie file at the type's bitrates.
uint64_t EstimatedMovieBytes(const TDisc& disc) {
    uint64_t bytes = 0;
    if (auto convert = reinterpret_cast<DiscCbConvertMovie>(g.callbacks.slots[2 - 1])) {
        for (void* movie : disc.movies) {
            auto info = std::make_unique<TConvertInfo>();
            info->cbSize = sizeof(TConvertInfo);
            info->estimateOnly = 1;
            info->splitPoint = -1;
            if (convert(movie, disc.type, info.get(), nullptr, nullptr, nullptr, nullptr) == 0 &&
                info->sizeValid && info->size > 0)
                bytes += static_cast<uint64_t>(info->size);
        }
    }
    const int64_t video = discwright::DefaultVideoBitrate(disc.type);
    const int64_t audio = discwright::DefaultAudioBitrate(disc.type);
    if (video > 0 && audio > 0)
        for (double seconds : disc.movieSeconds)
            bytes += static_cast<uint64_t>(seconds * static_cast<double>(video + audio) / 8 * 1.08);
    return bytes;
}

} // namespace

DW_API int32_t QueryDiscMetrics(DiscHandle h, TDiscMetrics* metrics) {
    const TDisc* disc = FindDisc(h);
    if (!disc || !metrics || metrics->cbSize != sizeof(TDiscMetrics))
        return 3;
    metrics->discType = static_cast<uint32_t>(disc->type);
    if (!metrics->typeOnly) {
        metrics->usedSize = kFixedBytes + EstimatedMovieBytes(*disc);
        metrics->capacity = CapacityOf(disc->type);
        metrics->isDiscSizeValid = metrics->capacity ? 1 : 0;
    }
    return 0;
}

DW_API int32_t GetVideoDiscProp(DiscHandle h, DiscHostRecord* record) {
    const TDisc* disc = FindDisc(h);
    if (!disc || !record || record->cbSize != sizeof(DiscHostRecord))
        return 3;
    std::snprintf(record->discName, sizeof record->discName, "%s", disc->name.c_str());
    record->videoNorm = disc->norm;
    return 0;
}

DW_API int32_t SetVideoDiscProp(DiscHandle h, const DiscHostRecord* record, uint32_t mask) {
    TDisc* disc = FindDisc(h);
    if (!disc || !record || record->cbSize != sizeof(DiscHostRecord))
        return 3;
    if (mask & 0x1)
        disc->name.assign(record->discName, strnlen(record->discName, sizeof record->discName));
    if (mask & DISC_PROP_NORM)
        disc->norm = record->videoNorm;
    Log("SetVideoDiscProp %u mask=%u name=%s norm=%u", h, mask, disc->name.c_str(), disc->norm);
    return 0;
}

DW_API int32_t ShowEditTabExtForMode(void* parent, DiscHandle h, int32_t, const TEditTabInfo* info,
                                     uint32_t flags, int32_t) {
    if (!FindDisc(h) || !info)
        return 3;
    g.shownDisc = h;
    g.shownFlags = flags;
    HWND host = static_cast<HWND>(parent);
    RECT area{0, 0, 720, 480};
    if (host)
        GetClientRect(host, &area);
    EnsureTabClass();
    if (!g.tab) {
        g.tab = CreateWindowExA(0, "DiscWrightTab", "DiscWright", (host ? WS_CHILD : WS_POPUP) | WS_VISIBLE,
                                0, 0, area.right, area.bottom, host, nullptr, nullptr, nullptr);
        g.button = CreateWindowExA(
            0, "BUTTON", "Graver", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, area.right - 110, area.bottom - 40,
            100, 30, g.tab, reinterpret_cast<HMENU>(static_cast<intptr_t>(kGraverButton)), nullptr, nullptr);
        g.encoderButton = CreateWindowExA(
            0, "BUTTON", "Encodeur...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, area.right - 220, area.bottom - 40,
            100, 30, g.tab, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEncoderButton)), nullptr, nullptr);
        g.slideShowButton = CreateWindowExA(
            0, "BUTTON", "Diaporama", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, area.bottom - 40, 100, 30, g.tab,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(kSlideShowButton)), nullptr, nullptr);
        g.jpegDiscButton = CreateWindowExA(
            0, "BUTTON", "Disque JPEG", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 120, area.bottom - 40, 100, 30, g.tab,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(kJpegDiscButton)), nullptr, nullptr);
        g.onDiscButton = CreateWindowExA(
            0, "BUTTON", g.onDiscEditing ? kEndOnDiscText : kStartOnDiscText, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
            10, area.bottom - 80, 210, 30, g.tab, reinterpret_cast<HMENU>(static_cast<intptr_t>(kOnDiscButton)),
            nullptr, nullptr);
        g.typeBox = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                                    area.right - 370, area.bottom - 38, 140, 160, g.tab,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kTypeBox)), nullptr, nullptr);
        for (int32_t type : kChoosableTypes)
            SendMessageA(g.typeBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TypeName(type)));
        if (host)
            SetTimer(g.tab, kFollowTimer, 250, nullptr);
    } else {
        FollowHostSize(g.tab);
        ShowWindow(g.tab, SW_SHOW);
        InvalidateRect(g.tab, nullptr, TRUE);
    }
    SelectTypeInBox();
    Log("ShowEditTab %u flags=0x%x", h, flags);
    return 0;
}

DW_API int32_t HideEditTab(void* record) {
    auto* info = static_cast<TDiscHideInfo*>(record);
    if (!info || info->cbSize != sizeof(TDiscHideInfo))
        return 3;
    if (g.tab)
        ShowWindow(g.tab, SW_HIDE);
    Log("HideEditTab");
    return 0;
}

DW_API int32_t DMDLLNotification(int32_t code, const void* record) {
    const auto* move = static_cast<const TWindowMoveInfo*>(record);
    if (code != 1 || !move || move->cbSize != sizeof(TWindowMoveInfo))
        return 3;
    Log("WindowMoved %d %d %d %d", move->x, move->y, move->dx, move->dy);
    return 0;
}

DW_API int32_t GetWorkState() {
    return g.working;
}

DW_API int32_t CallFunction(int32_t id, void* argument) {
    Log("CallFunction %d", id);
    if (id == 5) {
        // The movie the host's preview window shows: the one last previewed.
        auto* query = static_cast<TPreviewQuery*>(argument);
        if (!query || query->cbSize != sizeof(TPreviewQuery) || !g.previewed)
            return 2;
        query->arrangement = g.previewed;
        return 0;
    }
    return id == 0 || id == 1 || id == 4 ? 0 : 2;
}

namespace {

int32_t AddTo(std::vector<void*>& list, void* arrangement) {
    if (!arrangement)
        return 3;
    if (std::find(list.begin(), list.end(), arrangement) == list.end())
        list.push_back(arrangement);
    if (g.tab)
        InvalidateRect(g.tab, nullptr, TRUE);
    return 0;
}

int32_t RemoveFrom(std::vector<void*>& list, void* arrangement) {
    auto it = std::find(list.begin(), list.end(), arrangement);
    if (it == list.end())
        return 1;
    list.erase(it);
    return 0;
}

} // namespace

DW_API int32_t AddMovieToDisc(DiscHandle h, void* arrangement) {
    TDisc* disc = FindDisc(h);
    const int32_t r = disc ? AddTo(disc->movies, arrangement) : 3;
    Log("AddMovieToDisc %u -> %d", h, r);
    return r;
}

DW_API int32_t AddDvdaToDisc(DiscHandle h, void* arrangement) {
    TDisc* disc = FindDisc(h);
    return disc ? AddTo(disc->dvdaMovies, arrangement) : 3;
}

DW_API int32_t RemoveMovieFromDisc(DiscHandle h, void* arrangement) {
    TDisc* disc = FindDisc(h);
    return disc ? RemoveFrom(disc->movies, arrangement) : 3;
}

DW_API int32_t RemoveDvdaFromDisc(DiscHandle h, void* arrangement) {
    TDisc* disc = FindDisc(h);
    return disc ? RemoveFrom(disc->dvdaMovies, arrangement) : 3;
}

DW_API uint32_t CreateChapterData() {
    const uint32_t h = g.nextChapter++;
    g.chapters[h] = 0;
    return h;
}

DW_API uint32_t DuplicateChapterData(uint32_t h) {
    auto it = g.chapters.find(h);
    if (it == g.chapters.end())
        return 0;
    const int value = it->second;
    const uint32_t copy = CreateChapterData();
    g.chapters[copy] = value;
    return copy;
}

DW_API int32_t DeleteChapterData(uint32_t h) {
    return g.chapters.erase(h) ? 0 : 1;
}

// A chapter's data in its "mcin" chunk: "DWCH", the record's size (12) and the chapter's value.
constexpr uint32_t kChapterMagic = 0x48435744u; // "DWCH"
constexpr uint32_t kChapterRecordSize = 12;

DW_API int32_t SaveChapterData(uint32_t h, TChapterDataFile* record) {
    auto it = g.chapters.find(h);
    if (it == g.chapters.end() || !record || !record->file)
        return 3;
    const uint32_t data[3] = {kChapterMagic, kChapterRecordSize, static_cast<uint32_t>(it->second)};
    HMMIO file = static_cast<HMMIO>(record->file);
    return mmioWrite(file, reinterpret_cast<const char*>(data), sizeof data) == static_cast<LONG>(sizeof data) ? 0 : 1;
}

DW_API int32_t LoadChapterData(uint32_t h, TChapterDataFile* record) {
    auto it = g.chapters.find(h);
    if (it == g.chapters.end() || !record || !record->file)
        return 3;
    uint32_t data[3] = {};
    if (record->size < sizeof data)
        return 1;
    HMMIO file = static_cast<HMMIO>(record->file);
    if (mmioRead(file, reinterpret_cast<HPSTR>(data), sizeof data) != static_cast<LONG>(sizeof data) ||
        data[0] != kChapterMagic || data[1] < kChapterRecordSize || data[1] > record->size)
        return 1;
    it->second = static_cast<int>(data[2]);
    return 0;
}

// For the tests: a chapter's value, -1 for an unknown handle.
DW_API int32_t DwChapterValue(uint32_t h) {
    auto it = g.chapters.find(h);
    return it == g.chapters.end() ? -1 : it->second;
}
DW_API int32_t DwSetChapterValue(uint32_t h, int32_t value) {
    auto it = g.chapters.find(h);
    if (it == g.chapters.end())
        return 1;
    it->second = value;
    return 0;
}

// Monitor play comes with the authoring: not available here.
DW_API int32_t StartMonitorPlay(int32_t, void*) {
    return 2;
}
namespace {

// The disc data the component keeps in a project file's "DPIN" chunk: "DWDI", version 1, type,
// norm, then the name and each movie file as a 32-bit length and its characters.
constexpr uint32_t kDiscDataMagic = 0x49445744u; // "DWDI"
constexpr uint32_t kDiscDataVersion = 1;
constexpr uint32_t kMaxText = 4096;
constexpr uint32_t kMaxMovieFiles = 4096;

void PutWord(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}
void PutText(std::string& out, const std::string& text) {
    PutWord(out, static_cast<uint32_t>(text.size()));
    out += text;
}

std::string DiscData(const TDisc& disc) {
    std::string out;
    PutWord(out, kDiscDataMagic);
    PutWord(out, kDiscDataVersion);
    PutWord(out, static_cast<uint32_t>(disc.type));
    PutWord(out, disc.norm);
    PutText(out, disc.name);
    PutWord(out, static_cast<uint32_t>(disc.movieFiles.size()));
    for (const std::string& file : disc.movieFiles)
        PutText(out, file);
    return out;
}

// The movie files of a loaded disc with their lengths; a file that no longer opens is left out,
// and so is a name that is no plain file (a device, a pipe, a folder or an address the media
// library would go and fetch): only a file's length is read.
void TakeMovieFiles(TDisc* disc, const std::vector<std::string>& files) {
    disc->movieFiles.clear();
    disc->movieSeconds.clear();
    disc->movieChapters.clear();
    for (const std::string& file : files) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            Log("movie %s not found", file.c_str());
            continue;
        }
        const double seconds = discwright::MovieSeconds(file.c_str());
        if (seconds < 0) {
            Log("movie %s not found", file.c_str());
            continue;
        }
        disc->movieFiles.push_back(file);
        disc->movieSeconds.push_back(seconds);
    }
}

// The bytes of the file behind its position (which stays); -1 when that cannot be told.
int64_t BytesLeft(HMMIO file) {
    const LONG at = mmioSeek(file, 0, SEEK_CUR);
    const LONG end = at < 0 ? -1 : mmioSeek(file, 0, SEEK_END);
    if (at < 0 || mmioSeek(file, at, SEEK_SET) != at || end < at)
        return -1;
    return int64_t{end} - at;
}

// A text of the disc data holds no control characters: the name and the movie files are written
// into profile files and shown, where a line break would start a line of its own.
bool IsCleanText(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Reads the disc data from an open file positioned at it: 0, or 1 for data that is not ours. The
// size the chunk claims is taken only as far as the file holds it.
int32_t ReadDiscData(HMMIO file, uint32_t size, TDisc* disc) {
    const int64_t left = BytesLeft(file);
    if (size < 24 || size > 64u * 1024 * 1024 || left < 0 || int64_t{size} > left)
        return 1;
    std::string data(size, '\0');
    if (mmioRead(file, data.data(), static_cast<LONG>(size)) != static_cast<LONG>(size))
        return 1;
    size_t at = 0;
    auto word = [&](uint32_t* v) {
        if (data.size() - at < 4)
            return false;
        std::memcpy(v, data.data() + at, 4);
        at += 4;
        return true;
    };
    auto text = [&](std::string* t) {
        uint32_t n = 0;
        if (!word(&n) || n > kMaxText || data.size() - at < n)
            return false;
        t->assign(data.data() + at, n);
        at += n;
        return IsCleanText(*t);
    };
    uint32_t magic = 0, version = 0, type = 0, norm = 0, count = 0;
    TDisc read;
    if (!word(&magic) || magic != kDiscDataMagic || !word(&version) || version != kDiscDataVersion ||
        !word(&type) || type > 14 || !word(&norm) || !text(&read.name) || !word(&count) || count > kMaxMovieFiles)
        return 1;
    for (uint32_t i = 0; i < count; ++i) {
        std::string movie;
        if (!text(&movie))
            return 1;
        read.movieFiles.push_back(movie);
    }
    disc->type = static_cast<int32_t>(type);
    disc->norm = norm;
    disc->name = read.name;
    TakeMovieFiles(disc, read.movieFiles);
    return 0;
}

} // namespace

namespace {

// The program's own movie files ("*.OVQ", "*.MFI", any case) the host opens (slot 4); other
// files are video files the disc takes itself.
bool IsHostMovieFile(const std::string& file) {
    const std::string extension = std::filesystem::path(file).extension().string();
    return strcasecmp(extension.c_str(), ".OVQ") == 0 || strcasecmp(extension.c_str(), ".MFI") == 0;
}

// Slot 4 asked for each of the disc project's movies, with the host's record (its path the
// movie's) and the disc project's path for a movie that moved with it: the number opened.
int OpenHostMovies(const std::vector<std::string>& movies, const char* dipPath, const void* hostRecord) {
    auto open = reinterpret_cast<DiscCbLoadProjectForDisc>(g.callbacks.slots[4 - 1]);
    int opened = 0;
    for (const std::string& movie : movies) {
        TDiscProjectFileInfo record{};
        if (hostRecord)
            std::memcpy(&record, hostRecord, sizeof record);
        else
            record.marker = 63;
        std::memset(record.path, 0, sizeof record.path);
        std::snprintf(record.path, sizeof record.path, "%s", movie.c_str());
        void* arrangement = open ? open(&record, nullptr, dipPath) : nullptr;
        Log("LoadProjectForDisc %s restore=%d -> %s", movie.c_str(), record.forRestore,
            arrangement ? "opened" : "none");
        if (arrangement)
            ++opened;
    }
    return opened;
}

} // namespace

// The ".DIP": [COMMON] "Movies" and a "Movie%d" section with "Moviefile" for each movie file, the
// disc itself under [DISC].
DW_API int32_t LoadVideoDisc(DiscHandle h, const char* path, int32_t, void* hostRecord) {
    TDisc* disc = FindDisc(h);
    if (!disc || !path || !*path)
        return 3;
    if (!std::filesystem::exists(path))
        return 1;
    const int movies = static_cast<int>(GetPrivateProfileIntA("COMMON", "Movies", 0, path));
    std::vector<std::string> files, hostMovies;
    for (int n = 0; n < std::min(movies, static_cast<int>(kMaxMovieFiles)); ++n) {
        char section[32], file[MAX_PATH] = {};
        std::snprintf(section, sizeof section, "Movie%d", n);
        GetPrivateProfileStringA(section, "Moviefile", "", file, sizeof file, path);
        if (!file[0])
            continue;
        (IsHostMovieFile(file) ? hostMovies : files).push_back(file);
    }
    const int type = static_cast<int>(GetPrivateProfileIntA("DISC", "Type", disc->type, path));
    if (type >= 0 && type <= 14)
        disc->type = type;
    disc->norm = static_cast<uint32_t>(GetPrivateProfileIntA("DISC", "Norm", static_cast<int>(disc->norm), path));
    char name[MAX_PATH] = {};
    if (GetPrivateProfileStringA("DISC", "Name", "", name, sizeof name, path))
        disc->name = name;
    TakeMovieFiles(disc, files);
    OpenHostMovies(hostMovies, path, hostRecord);
    Log("LoadVideoDisc %s", path);
    return 0;
}

DW_API int32_t SaveVideoDisc(DiscHandle h, const char* path) {
    TDisc* disc = FindDisc(h);
    if (!disc || !path || !*path)
        return 3;
    const std::string temp = std::string(path) + ".tmp";
    std::remove(temp.c_str());
    char number[32];
    std::snprintf(number, sizeof number, "%zu", disc->movieFiles.size());
    bool ok = WritePrivateProfileStringA("COMMON", "Movies", number, temp.c_str()) != FALSE;
    for (size_t n = 0; ok && n < disc->movieFiles.size(); ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "Movie%zu", n);
        ok = WritePrivateProfileStringA(section, "Moviefile", disc->movieFiles[n].c_str(), temp.c_str()) != FALSE;
    }
    std::snprintf(number, sizeof number, "%d", disc->type);
    ok = ok && WritePrivateProfileStringA("DISC", "Type", number, temp.c_str());
    std::snprintf(number, sizeof number, "%u", disc->norm);
    ok = ok && WritePrivateProfileStringA("DISC", "Norm", number, temp.c_str());
    ok = ok && WritePrivateProfileStringA("DISC", "Name", disc->name.c_str(), temp.c_str());
    std::error_code error;
    if (ok)
        std::filesystem::rename(temp, path, error);
    if (!ok || error) {
        std::remove(temp.c_str());
        return 1;
    }
    Log("SaveVideoDisc %s", path);
    return 0;
}

DW_API int32_t SaveVideoDiscToChunk(DiscHandle h, void* file, const char*, int32_t, void*) {
    TDisc* disc = FindDisc(h);
    if (!disc || !file)
        return 3;
    HMMIO mmio = static_cast<HMMIO>(file);
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('D', 'P', 'I', 'N');
    if (mmioCreateChunk(mmio, &chunk, 0) != MMSYSERR_NOERROR)
        return 1;
    const std::string data = DiscData(*disc);
    if (mmioWrite(mmio, data.data(), static_cast<LONG>(data.size())) != static_cast<LONG>(data.size()) ||
        mmioAscend(mmio, &chunk, 0) != MMSYSERR_NOERROR)
        return 1;
    Log("SaveVideoDiscToChunk %zu", data.size());
    return 0;
}

// The file is inside the "DPIN" chunk the host found, at its data.
DW_API int32_t LoadVideoDiscFromChunk(DiscHandle h, void* file, const char*, int32_t, void*) {
    TDisc* disc = FindDisc(h);
    if (!disc || !file)
        return 3;
    HMMIO mmio = static_cast<HMMIO>(file);
    // The chunk's size stands in the 4 bytes before its data.
    const LONG start = mmioSeek(mmio, 0, SEEK_CUR);
    uint32_t size = 0;
    if (start < 4 || mmioSeek(mmio, start - 4, SEEK_SET) != start - 4 ||
        mmioRead(mmio, reinterpret_cast<HPSTR>(&size), 4) != 4)
        return 1;
    const int32_t r = ReadDiscData(mmio, size, disc);
    Log("LoadVideoDiscFromChunk %d", r);
    return r;
}

// For the tests: the number of movies of a disc and its type, -1 for an unknown disc.
DW_API int32_t DwDiscMovieCount(DiscHandle h) {
    const TDisc* disc = FindDisc(h);
    return disc ? static_cast<int32_t>(disc->movies.size()) : -1;
}
// The chapter starts (seconds) of a movie file of the disc; 3 for an unknown disc or movie.
// The main menu is made from this template (a movie file of the program), empty: the plain one.
DW_API int32_t DwSetMenuTemplate(DiscHandle h, const char* path) {
    TDisc* disc = FindDisc(h);
    if (!disc)
        return 3;
    disc->menuTemplate = path ? path : "";
    return 0;
}

// The chapters of a program movie are its chapter markers.
DW_API int32_t DwSetMovieChapters(DiscHandle h, int32_t movie, const double* starts, int32_t count) {
    TDisc* disc = FindDisc(h);
    if (!disc || movie < 0 || static_cast<size_t>(movie) >= disc->movieFiles.size() || count < 0 ||
        (count && !starts) || count > 99)
        return 3;
    disc->movieChapters.resize(disc->movieFiles.size());
    disc->movieChapters[static_cast<size_t>(movie)].assign(starts, starts + count);
    return 0;
}

// For the tool: the length of a movie file of the disc in seconds, -1 for none.
DW_API double DwMovieFileSeconds(DiscHandle h, int32_t movie) {
    const TDisc* disc = FindDisc(h);
    return disc && movie >= 0 && static_cast<size_t>(movie) < disc->movieSeconds.size()
               ? disc->movieSeconds[static_cast<size_t>(movie)]
               : -1.0;
}

DW_API int32_t DwDiscMovieFileCount(DiscHandle h) {
    const TDisc* disc = FindDisc(h);
    return disc ? static_cast<int32_t>(disc->movieFiles.size()) : -1;
}
DW_API int32_t DwDiscType(DiscHandle h) {
    const TDisc* disc = FindDisc(h);
    return disc ? disc->type : -1;
}
DW_API const char* DwDiscName(DiscHandle h) {
    const TDisc* disc = FindDisc(h);
    return disc ? disc->name.c_str() : nullptr;
}
DW_API uint32_t DwDiscNorm(DiscHandle h) {
    const TDisc* disc = FindDisc(h);
    return disc ? disc->norm : 0xFFFFFFFFu;
}
// The callbacks as handed over: entry n, or null.
DW_API DiscCallback DwCallback(int32_t index) {
    return index >= 1 && index <= DISCWRIGHT_CALLBACK_SLOTS ? g.callbacks.slots[index - 1] : nullptr;
}
// Sets the work state (tests of the idle gate).
DW_API void DwSetWorking(int32_t state) {
    g.working = state;
}
DW_API const char* DwTempFolder() {
    return g.tempFolder.c_str();
}

// The disc's movies burnt as a photo disc by the host (slot 19): kinds 2 and 3 slide shows, 4
// their pictures as JPEG files; the host's answer, 2 without the callback, 3 for an unknown disc.
DW_API int32_t DwBurnPictureDisc(DiscHandle h, int32_t kind) {
    return BurnPictureDisc(FindDisc(h), kind);
}

namespace {

std::string g_lastError;
int32_t AuthorFailed(const std::string& text, int32_t code);

// The progress window of a burn started from the tab; none while the host's own calls author.
std::unique_ptr<discwright::CBurnProgress> g_burnProgress;

// The step of the burn the progress window shows, with its part of the bar.
void BurnStep(const std::string& text, int low, int high) {
    if (g_burnProgress)
        g_burnProgress->Step(text, low, high);
}

// The pushed stream of a buffered conversion, written to the title's file.
int32_t WritePushedData(const void* data, uint32_t size, void* user) {
    FILE* file = static_cast<FILE*>(user);
    return file && std::fwrite(data, 1, size, file) == size ? 0 : 1;
}

// The percent of the conversion, logged as it changes; MOVANTO_DISCWRIGHT_CANCEL_AT answers 1
// (cancel) from that percent on.
int32_t ReportProgress(int32_t percent, void*) {
    static int32_t last = -1;
    if (percent != last)
        Log("Progress %d", percent);
    last = percent;
    if (g_burnProgress)
        g_burnProgress->Percent(percent);
    const char* cancel = std::getenv("MOVANTO_DISCWRIGHT_CANCEL_AT");
    if (cancel && *cancel && percent >= std::atoi(cancel)) {
        Log("Cancel at %d", percent);
        return 1;
    }
    return 0;
}

// The produced files of a conversion: the buffer's entries, a bare name in the folder of the
// entry before it.
std::vector<std::string> ProducedFiles(const TConvertInfo& info) {
    std::vector<std::string> files;
    std::string folder;
    for (size_t at = 0; at < sizeof info.destinationFiles && info.destinationFiles[at];) {
        const std::string entry(info.destinationFiles + at, strnlen(info.destinationFiles + at, sizeof info.destinationFiles - at));
        const size_t slash = entry.find_last_of('/');
        if (slash != std::string::npos)
            folder = entry.substr(0, slash + 1);
        files.push_back(slash != std::string::npos ? entry : folder + entry);
        at += entry.size() + 1;
    }
    return files;
}

// The program's movies are converted by the program: the bitrate fitted to the disc
// (function 16), then per movie "encoding starts" (function 9), the conversion (callback 2, or 48
// with the stream pushed into the title's file) and "encoding ended" (10). The files of each
// movie, and whether the first is 16:9.
int32_t ConvertArrangementsThroughHost(const TDisc& disc, const std::string& streams, bool buffered,
                                       std::vector<std::vector<std::string>>* titles, bool* wide) {
    auto callFunction = reinterpret_cast<DiscCbCallFuncNr>(g.callbacks.slots[16 - 1]);
    auto convert = reinterpret_cast<DiscCbConvertMovie>(g.callbacks.slots[2 - 1]);
    auto convertBuf = reinterpret_cast<DiscCbConvertMovieBuf>(g.callbacks.slots[48 - 1]);
    if (buffered ? !convertBuf : !convert)
        return AuthorFailed(buffered ? "le programme ne convertit pas les films en mémoire"
                                     : "le programme ne convertit pas les films",
                            2);
    const bool vcd = disc.type == 1 || disc.type == 2;
    // HD discs take transport streams (content kind 6), their clips numbered from 00000.
    const bool hd = discwright::IsHdType(disc.type);
    const int32_t kind = hd ? 6 : disc.type;
    const char* const pattern = hd ? "/%05zu.m2ts" : vcd ? "/AVSEQ%02zu.MPG" : "/title_%02zu.mpg";
    const size_t first = hd ? 0 : 1;
    if (callFunction) {
        uint32_t record[2] = {8, 0};
        const int32_t fitted = callFunction(DISC_FN_ADAPT_BITRATE_VARIANT, record);
        Log("Bitrate adaption %d low=%u", fitted, record[1] & 1);
    }
    // The encoding takes the bar's first 80 percent, a part per movie.
    const size_t count = disc.movies.size() + disc.movieFiles.size();
    auto encodingStep = [count](size_t i) {
        BurnStep("Encodage du film " + std::to_string(i + 1) + " sur " + std::to_string(count) + "...",
                 static_cast<int>(80 * i / count), static_cast<int>(80 * (i + 1) / count));
    };
    for (size_t i = 0; i < disc.movies.size(); ++i) {
        encodingStep(i);
        char name[64];
        std::snprintf(name, sizeof name, pattern, i + first);
        const std::string target = streams + name;
        TContentFormat format{};
        format.cbSize = sizeof format;
        if (callFunction && callFunction(DISC_FN_ENCODING_STARTS, nullptr) != 0)
            return AuthorFailed("le programme a refusé l'encodage", 1);
        int32_t code = 0;
        std::vector<std::string> files;
        if (buffered) {
            FILE* out = std::fopen(target.c_str(), "wb");
            if (!out) {
                if (callFunction)
                    callFunction(DISC_FN_ENCODING_ENDED, nullptr);
                return AuthorFailed("impossible d'écrire " + target, 1);
            }
            TConvertInfoBuf info{};
            info.cbSize = sizeof info;
            const TProgressParms parms{sizeof(TProgressParms), &ReportProgress, nullptr, nullptr};
            code = convertBuf(disc.movies[i], kind, &info, &format, &parms, &WritePushedData, out);
            if (std::fclose(out) != 0 && code == 0)
                code = 1;
            files.push_back(target);
        } else {
            auto info = std::make_unique<TConvertInfo>();
            info->cbSize = sizeof(TConvertInfo);
            info->fileName = target.c_str();
            info->splitPoint = -1;
            code = convert(disc.movies[i], kind, info.get(), &format, &ReportProgress, nullptr, nullptr);
            if (code == 0)
                files = ProducedFiles(*info);
        }
        if (callFunction)
            callFunction(DISC_FN_ENCODING_ENDED, nullptr);
        if (code != 0)
            return AuthorFailed("le film " + std::to_string(i + 1) + " n'a pas pu être converti (code " +
                                    std::to_string(code) + ")",
                                code == 4 ? 4 : 1);
        if (files.empty())
            return AuthorFailed(
                "la conversion du film " + std::to_string(i + 1) + " n'a produit aucun fichier", 1);
        if (i == 0 && wide)
            *wide = format.layout == 0 ? format.aspect == 0 : format.aspectRatio > 1.55f;
        for (const std::string& f : files)
            Log("Converted %s", f.c_str());
        titles->push_back(files);
    }
    // Video files beside the program's movies are converted by the program too (callback 27).
    auto convertFile = reinterpret_cast<DiscCbConvertVideofile>(g.callbacks.slots[27 - 1]);
    for (size_t i = 0; i < disc.movieFiles.size(); ++i) {
        if (!convertFile)
            return AuthorFailed("le programme ne convertit pas les fichiers vidéo", 2);
        encodingStep(disc.movies.size() + i);
        char name[64];
        std::snprintf(name, sizeof name, pattern, titles->size() + first);
        const std::string target = streams + name;
        auto info = std::make_unique<TConvertInfo>();
        info->cbSize = sizeof(TConvertInfo);
        info->fileName = disc.movieFiles[i].c_str();
        info->splitPoint = -1;
        if (i < disc.movieChapters.size() && !disc.movieChapters[i].empty()) {
            info->chapterStarts = disc.movieChapters[i].data();
            info->chapterCount = static_cast<uint32_t>(disc.movieChapters[i].size());
        }
        TContentFormat format{};
        format.cbSize = sizeof format;
        if (callFunction && callFunction(DISC_FN_ENCODING_STARTS, nullptr) != 0)
            return AuthorFailed("le programme a refusé l'encodage", 1);
        const int32_t code =
            convertFile(target.c_str(), kind, info.get(), &format, &ReportProgress, nullptr, nullptr);
        if (callFunction)
            callFunction(DISC_FN_ENCODING_ENDED, nullptr);
        if (code != 0)
            return AuthorFailed(disc.movieFiles[i] + " n'a pas pu être converti (code " +
                                    std::to_string(code) + ")",
                                code == 4 ? 4 : 1);
        std::vector<std::string> files = ProducedFiles(*info);
        if (files.empty())
            return AuthorFailed("la conversion de " + disc.movieFiles[i] + " n'a produit aucun fichier", 1);
        for (const std::string& f : files)
            Log("Converted %s", f.c_str());
        titles->push_back(files);
    }
    return 0;
}
int64_t g_videoBitrate = 0, g_audioBitrate = 0;

// A packed bitmap (info header, then the pixels) of a 24-bit GDI drawing at the menu's size.
class CMenuDrawing {
public:
    // 24 bits, or 32 bits handed over with their three bit-field masks.
    explicit CMenuDrawing(int bits = 24) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = discwright::kMenuWidth;
        info.bmiHeader.biHeight = discwright::kMenuHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_dc && m_bitmap)
            m_old = SelectObject(m_dc, m_bitmap);
        m_header = info.bmiHeader;
    }
    ~CMenuDrawing() {
        if (m_dc && m_old)
            SelectObject(m_dc, m_old);
        if (m_bitmap)
            DeleteObject(m_bitmap);
        if (m_dc)
            DeleteDC(m_dc);
    }
    bool Ok() const { return m_dc && m_bitmap && m_bits; }
    void Fill(const discwright::MenuBox& b, COLORREF colour) {
        const RECT r{b.left, b.top, b.right, b.bottom};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(m_dc, &r, brush);
        DeleteObject(brush);
    }
    void Text(int x, int y, const std::string& text, COLORREF colour) {
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, colour);
        TextOutA(m_dc, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    std::vector<uint8_t> Packed() {
        GdiFlush();
        const size_t stride = (static_cast<size_t>(discwright::kMenuWidth) * m_header.biBitCount / 8 + 3) / 4 * 4;
        const size_t image = stride * discwright::kMenuHeight;
        BITMAPINFOHEADER h = m_header;
        h.biSizeImage = static_cast<DWORD>(image);
        const uint32_t masks[3] = {0xFF0000u, 0xFF00u, 0xFFu};
        const size_t table = h.biBitCount == 32 ? sizeof masks : 0;
        if (table)
            h.biCompression = BI_BITFIELDS;
        std::vector<uint8_t> packed(sizeof h + table + image);
        std::memcpy(packed.data(), &h, sizeof h);
        std::memcpy(packed.data() + sizeof h, masks, table);
        std::memcpy(packed.data() + sizeof h + table, m_bits, image);
        return packed;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
    BITMAPINFOHEADER m_header{};
};

// The main menu made by the program: a menu arrangement (callback 49) of two seconds at the disc's
// aspect (54), the picture with a button per title and its mask drawn here and handed over (61),
// encoded in the disc's format (62) and closed again (51). 0 with the stream's path; 2 when the
// program makes no menus (the component's own still menu is made then); else the failure.
int32_t MakeMenuThroughHost(const std::vector<std::string>& labels, bool wide, const std::string& folder,
                            const std::string& name, std::string* stream, const std::string& menuTemplate = {}) {
    auto newMenu = reinterpret_cast<DiscCbNewMenu>(g.callbacks.slots[49 - 1]);
    auto loadTemplate = reinterpret_cast<void* (*)(const char*, void*, int32_t)>(g.callbacks.slots[50 - 1]);
    auto close = reinterpret_cast<DiscCbArrangement>(g.callbacks.slots[51 - 1]);
    auto common = reinterpret_cast<DiscCbMenuCommon>(g.callbacks.slots[54 - 1]);
    auto render = reinterpret_cast<DiscCbRenderMenuBitmaps>(g.callbacks.slots[61 - 1]);
    auto encode = reinterpret_cast<DiscCbEncodeMenu>(g.callbacks.slots[62 - 1]);
    if (!newMenu || !close || !common || !render || !encode)
        return 2;
    // From a template the program fills its placeholders with excerpts of the movies, which the
    // picture would cover: the buttons are then the subpicture's alone.
    const bool fromTemplate = !menuTemplate.empty();
    if (fromTemplate && !loadTemplate)
        return 2;
    void* menu = fromTemplate ? loadTemplate(menuTemplate.c_str(), nullptr, 0) : newMenu();
    if (!menu)
        return AuthorFailed(fromTemplate ? menuTemplate + " : le modèle de menu n'a pas pu être chargé"
                                         : std::string("the program made no menu arrangement"),
                            1);
    struct TClose {
        DiscCbArrangement close;
        void* menu;
        ~TClose() { close(menu); }
    } closer{close, menu};
    TMenuCommon c{};
    c.cbSize = sizeof c;
    c.aspectRatio = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
    c.length = TDiscTime{0, 0, fromTemplate ? -1 : 2 * 48000}; // a template keeps its own length
    if (common(menu, &c) != 0)
        return AuthorFailed("le programme a refusé la durée du menu", 1);
    CMenuDrawing picture, mask(32);
    if (!picture.Ok() || !mask.Ok())
        return AuthorFailed("impossible de dessiner le menu", 1);
    picture.Fill({0, 0, discwright::kMenuWidth, discwright::kMenuHeight}, RGB(20, 30, 80));
    mask.Fill({0, 0, discwright::kMenuWidth, discwright::kMenuHeight}, RGB(0, 0, 0));
    for (size_t i = 0; i < labels.size(); ++i) {
        const discwright::MenuBox b = discwright::MenuButtonBox(i);
        picture.Fill(b, RGB(200, 200, 200));
        picture.Text(b.left + 12, b.top + 6, labels[i], RGB(20, 30, 80));
        mask.Fill(b, RGB(255, 255, 255));
    }
    const std::vector<uint8_t> picturePacked = picture.Packed(), maskPacked = mask.Packed();
    if (render(menu, fromTemplate ? nullptr : picturePacked.data(), fromTemplate ? nullptr : maskPacked.data()) != 0)
        return AuthorFailed("le programme n'a pas pris les images du menu", 1);
    const std::string target = discwright::MenuWorkFolder(folder) + "/" + name + ".mpg";
    TEncodeOptions options{};
    options.cbSize = sizeof options;
    options.progress = &ReportProgress;
    TContentFormat format{};
    format.cbSize = sizeof format;
    const int32_t code = encode(menu, target.c_str(), &options, &format);
    if (code != 0)
        return AuthorFailed("le menu n'a pas pu être encodé (code " + std::to_string(code) + ")",
                            code == 4 ? 4 : 1);
    Log("Menu encoded %s", target.c_str());
    *stream = target;
    return 0;
}


int32_t AuthorFailed(const std::string& text, int32_t code) {
    g_lastError = text;
    Log("AuthorDisc failed: %s", text.c_str());
    return code;
}

} // namespace

// A movie given as a video file (the headless authoring tool).
DW_API int32_t DwAddMovieFile(DiscHandle h, const char* path) {
    TDisc* disc = FindDisc(h);
    if (!disc || !path || !*path)
        return 3;
    const double seconds = discwright::MovieSeconds(path);
    if (seconds < 0)
        return AuthorFailed(std::string(path) + " : impossible d'ouvrir le film", 1);
    disc->movieFiles.push_back(path);
    disc->movieSeconds.push_back(seconds);
    return 0;
}

namespace {

// A Blu-ray disc: every movie converted by the program into a clip of the BDMV folder, the
// structure over them written by hdauthor; with flag 1 the image beside the folder.
int32_t AuthorHdDisc(DiscHandle h, TDisc& disc, const std::string& out, uint32_t flags) {
    // The program has no encoder module for the HD 720 and HD 1080 kinds: no content kind of
    // its conversion turns into them, so no movie of theirs can be encoded.
    if (disc.type == 6 || disc.type == 7)
        return AuthorFailed(std::string("le type de disque ") + TypeName(disc.type) +
                                " n'est pas pris en charge : le programme n'encode aucun film pour lui",
                            2);
    g.working = 1;
    struct TWork {
        ~TWork() { g.working = 0; }
    } work;
    std::error_code ec;
    std::filesystem::remove_all(out + "/BDMV", ec);
    const std::string streams = out + "/BDMV/STREAM";
    std::filesystem::create_directories(streams, ec);
    if (ec)
        return AuthorFailed("impossible de créer " + streams, 1);
    std::vector<std::vector<std::string>> titles;
    bool wide = true;
    const int32_t code = ConvertArrangementsThroughHost(disc, streams, (flags & 2) != 0, &titles, &wide);
    if (code != 0)
        return code;
    for (size_t i = 0; i < titles.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05zu.m2ts", i);
        if (titles[i].size() != 1 || titles[i][0] != streams + name)
            return AuthorFailed("le film " + std::to_string(i + 1) + " a été coupé en plusieurs fichiers", 1);
    }
    std::string error;
    const std::vector<std::vector<double>> chapters = TitleChapters(disc, titles.size());
    BurnStep("Création de la structure du disque...", 85, 92);
    if (!discwright::AuthorBluRayFolder(disc.type, titles.size(), chapters, out, &error))
        return AuthorFailed(error, 1);
    disc.result = out;
    if (flags & 1) {
        BurnStep("Création de l'image du disque...", 92, 97);
        const std::string image = out + ".iso";
        if (!discwright::MakeDiscImage(out, image, &error, false))
            return AuthorFailed(error, 1);
        disc.result = image;
    }
    Log("AuthorDisc %u -> %s", h, disc.result.c_str());
    if (g.tab)
        InvalidateRect(g.tab, nullptr, TRUE);
    return 0;
}

} // namespace

// The disc's main menu alone, made by the program (from the disc's template when it has one) into
// the folder's work files: 0 with the stream's path in out (MAX_PATH bytes), 2 when the program
// makes no menus, else 1.
DW_API int32_t DwMakeMainMenu(DiscHandle h, const char* folder, char* out) {
    TDisc* disc = FindDisc(h);
    if (!disc || !folder || !*folder || !out)
        return 3;
    const size_t titles = disc->movies.size() + disc->movieFiles.size();
    if (titles == 0 || titles > discwright::kMenuButtons)
        return AuthorFailed("un menu contient de 1 à 12 titres", 1);
    std::vector<std::string> labels;
    for (size_t i = 0; i < titles; ++i)
        labels.push_back("Titre " + std::to_string(i + 1));
    std::string stream;
    const int32_t code = MakeMenuThroughHost(labels, true, folder, "menu", &stream, disc->menuTemplate);
    if (code != 0)
        return code == 2 ? AuthorFailed("le programme ne crée pas de menus", 2) : code;
    std::snprintf(out, MAX_PATH, "%s", stream.c_str());
    return 0;
}

// A menu's sound: the program converts the file into Windows Media sound (callback 44) and says
// first how large it will be. 0, 2 when the program converts no sound, else 1.
DW_API int32_t DwConvertMenuAudio(const char* source, const char* output, int64_t* estimate) {
    auto convert = reinterpret_cast<DiscCbConvertAudiofile>(g.callbacks.slots[44 - 1]);
    if (!convert)
        return AuthorFailed("le programme ne convertit pas le son des menus", 2);
    if (!source || !*source || !output || !*output)
        return AuthorFailed("aucun fichier son", 1);
    TAudioConvertInfo info{};
    info.cbSize = sizeof info;
    info.source = source;
    info.estimateOnly = 1;
    if (estimate && convert(output, nullptr, &info, &ReportProgress, nullptr, nullptr) == 0)
        *estimate = info.size;
    info.estimateOnly = 0;
    const int32_t code = convert(output, nullptr, &info, &ReportProgress, nullptr, nullptr);
    if (code != 0)
        return AuthorFailed(
            std::string(source) + " : le son n'a pas été converti (code " + std::to_string(code) + ")", 1);
    Log("Menu sound %s", output);
    return 0;
}

// Authors the disc into the folder: each movie converted, a DVD-Video folder for the DVD kinds or
// the program streams for the video CDs, and with flag 1 the image beside the folder.
DW_API int32_t DwAuthorDisc(DiscHandle h, const char* folder, uint32_t flags) {
    TDisc* disc = FindDisc(h);
    if (!disc || !folder || !*folder)
        return 3;
    const bool hd = discwright::IsHdType(disc->type);
    if (!discwright::IsAuthoredType(disc->type) && !hd)
        return AuthorFailed(
            std::string("le type de disque ") + TypeName(disc->type) + " n'est pas pris en charge ici", 2);
    if (disc->movies.empty() && disc->movieFiles.empty())
        return AuthorFailed("le disque ne contient aucun film", 1);
    if (hd)
        return AuthorHdDisc(h, *disc, folder, flags);
    if ((flags & 2) && disc->movies.empty())
        return AuthorFailed("la conversion en mémoire n'est pas disponible pour les fichiers vidéo", 2);
    g.working = 1;
    struct TWork {
        ~TWork() { g.working = 0; }
    } work;
    const std::string out = folder;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const bool dvd = disc->type == 0 || disc->type == 3;
    const std::string streams = dvd ? out + "/.titles" : out;
    std::filesystem::create_directories(streams, ec);
    std::vector<std::vector<std::string>> titles;
    bool wide = true;
    if (!disc->movies.empty()) {
        // The program's movies first, then the video files, all converted by the program.
        const int32_t code = ConvertArrangementsThroughHost(*disc, streams, (flags & 2) != 0, &titles, &wide);
        if (code != 0) {
            if (dvd)
                std::filesystem::remove_all(streams, ec);
            return code;
        }
    } else {
        // The movies fitted to the disc: the video bitrate lowered when they do not fit at the type's.
        double total = 0;
        for (const std::string& m : disc->movieFiles) {
            const double seconds = discwright::MovieSeconds(m);
            if (seconds < 0)
                return AuthorFailed(m + " : impossible d'ouvrir le film", 1);
            total += seconds;
        }
        const uint64_t capacity = CapacityOf(disc->type);
        const int64_t video = capacity > kFixedBytes
                                  ? discwright::FittedVideoBitrate(disc->type, capacity - kFixedBytes, total)
                                  : -1;
        if (video < 1000000)
            return AuthorFailed("les films ne tiennent pas sur le disque, même au débit le plus bas", 1);
        g_videoBitrate = video;
        g_audioBitrate = discwright::DefaultAudioBitrate(disc->type);
        // The first movie's aspect is the disc's: the others are letterboxed or pillarboxed to it.
        wide = !disc->movieFiles.empty() && discwright::MovieFileIsWide(disc->movieFiles[0], disc->type);
        Log("Video bitrate %lld audio %lld", static_cast<long long>(g_videoBitrate),
            static_cast<long long>(g_audioBitrate));
        for (size_t i = 0; i < disc->movieFiles.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, dvd ? "/title_%02zu.mpg" : "/AVSEQ%02zu.MPG", i + 1);
            const std::string target = streams + name;
            double seconds = 0;
            std::string error;
            const std::vector<double> noChapters;
            const std::vector<double>& chapters =
                i < disc->movieChapters.size() ? disc->movieChapters[i] : noChapters;
            if (!discwright::ConvertMovieFile(disc->movieFiles[i], target, disc->type, video, &seconds,
                                              &error, wide ? 1 : 0, chapters))
                return AuthorFailed(disc->movieFiles[i] + ": " + error, 1);
            Log("Converted %s %.2f s", target.c_str(), seconds);
            titles.push_back({target});
        }
    }
    disc->result = out;
    if (dvd) {
        std::string error;
        const std::vector<std::vector<double>> chapters = TitleChapters(*disc, titles.size());
        // The program makes the main menu, a button per title, and a chapter menu for each title
        // with chapters, a button per chapter.
        std::string menuStream;
        std::vector<std::string> chapterMenus(titles.size());
        if ((flags & 4) && !titles.empty() && titles.size() <= discwright::kMenuButtons) {
            BurnStep("Création des menus...", 80, 85);
            std::vector<std::string> labels;
            for (size_t i = 0; i < titles.size(); ++i)
                labels.push_back("Titre " + std::to_string(i + 1));
            int32_t code = MakeMenuThroughHost(labels, wide, out, "menu", &menuStream, disc->menuTemplate);
            for (size_t i = 0; code == 0 && i < titles.size(); ++i) {
                const size_t count = discwright::MenuChapterCount(chapters[i]);
                if (count < 2)
                    continue;
                labels.clear();
                for (size_t k = 0; k < std::min(count, discwright::kMenuButtons); ++k)
                    labels.push_back("Chapitre " + std::to_string(k + 1));
                code = MakeMenuThroughHost(labels, wide, out, "chapters_" + std::to_string(i + 1), &chapterMenus[i]);
            }
            if (code != 0 && code != 2) {
                std::filesystem::remove_all(streams, ec);
                return code;
            }
            if (code == 2)
                menuStream.clear();
        }
        BurnStep("Création de la structure du disque...", 85, 92);
        const bool ok = discwright::AuthorDvdFolder(titles, wide, out, &error, chapters, (flags & 4) != 0, menuStream,
                                                    chapterMenus);
        std::filesystem::remove_all(streams, ec);
        if (!ok)
            return AuthorFailed(error, 1);
        if (flags & 1) {
            BurnStep("Création de l'image du disque...", 92, 97);
            const std::string image = out + ".iso";
            if (!discwright::MakeDiscImage(out, image, &error))
                return AuthorFailed(error, 1);
            disc->result = image;
        }
    }
    Log("AuthorDisc %u -> %s", h, disc->result.c_str());
    if (g.tab)
        InvalidateRect(g.tab, nullptr, TRUE);
    return 0;
}

DW_API const char* DwAuthorError() {
    return g_lastError.c_str();
}

namespace {

// The window the tab lies in at the top: the owner of the burn's dialogs.
HWND TopWindowOfTab() {
    HWND top = g.tab;
    while (top && GetParent(top))
        top = GetParent(top);
    return top;
}

// A folder path without its closing slashes.
std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// "Graver": the person chooses where the disc goes (a writer, or a folder on the hard disk with or
// without its image); the disc is authored there (a DVD with its menus) while a window shows the
// progress, and burnt when a writer was chosen. The end message names what was written; the
// outcome is shown in the tab and logged.
void AuthorFromTab() {
    TDisc* disc = FindDisc(g.shownDisc);
    if (!disc || g.working)
        return;
    const std::string name = disc->name.empty() ? std::string("disc") : disc->name;
    const std::string work = Trimmed(g.tempFolder.empty() ? std::string("/tmp") : g.tempFolder) + "/DiscWright";
    const std::string proposed = (g.videoFolder.empty() ? work : Trimmed(g.videoFolder)) + "/" + name;
    const HWND owner = TopWindowOfTab();
    discwright::BurnChoice choice;
    if (!discwright::AskBurnTarget(owner, discwright::ListDiscWriters(work), proposed, &choice)) {
        Log("Graver cancelled");
        return;
    }
    Log("Graver to %s%s%s", choice.folder.c_str(), choice.image ? " with image" : "",
        choice.device.empty() ? "" : (" burnt on " + choice.device).c_str());
    const bool burn = !choice.device.empty();
    int32_t code = 0;
    std::string error;
    {
        g_burnProgress = std::make_unique<discwright::CBurnProgress>(owner);
        struct TClose {
            ~TClose() { g_burnProgress.reset(); }
        } closer;
        // A DVD gets its main menu, a button per movie, made by the program.
        code = DwAuthorDisc(g.shownDisc, choice.folder.c_str(), (choice.image || burn ? 1u : 0u) | 4u);
        if (code == 0 && burn) {
            BurnStep("Gravure sur " + choice.device + "...", 97, 100);
            if (!discwright::BurnDiscImage(disc->result, choice.device, &error))
                code = 1;
        }
    }
    std::string text;
    if (code == 4) {
        g.tabMessage = "interrompu";
        text = "La gravure a été interrompue.";
    } else if (code != 0) {
        g.tabMessage = error.empty() ? g_lastError : error;
        text = "Le disque n'a pas pu être écrit :\n" + g.tabMessage;
    } else {
        const bool image = disc->result != choice.folder;
        g.tabMessage = burn ? "gravé : " + disc->result : disc->result;
        text = burn ? "Le disque a été gravé sur " + choice.device + ".\n\n" : std::string();
        text += "Le disque a été écrit dans le dossier :\n" + choice.folder;
        if (image)
            text += "\n\nSon image ISO :\n" + disc->result;
    }
    Log("Graver result: %s", code == 0 ? g.tabMessage.c_str() : ("failed: " + g.tabMessage).c_str());
    if (g.tab)
        InvalidateRect(g.tab, nullptr, TRUE);
    discwright::ShowBurnEnd(owner, text, code != 0);
}

} // namespace

// The bitrates of the last authoring.
DW_API void DwLastBitrates(int64_t* video, int64_t* audio) {
    if (video)
        *video = g_videoBitrate;
    if (audio)
        *audio = g_audioBitrate;
}

// A photo page of the disc: a 24-bit BMP file encoded by the host as a still of the disc's type
// (slot 17) into out (its extension made ".mpg" in place; MAX_PATH characters), lasting duration
// in unit (0 samples at 48 kHz, 1 milliseconds, other: frames). 0 done, 1 refused or failed, 2
// no host still encoder, 3 a file that is not a 24-bit BMP.
DW_API int32_t DwEncodeStill(DiscHandle h, const char* bmpPath, char* out, int32_t unit, int64_t duration,
                             int32_t ntsc) {
    const TDisc* disc = FindDisc(h);
    auto encode = reinterpret_cast<DiscCbEncodeStillImage>(g.callbacks.slots[17 - 1]);
    if (!disc || !out || !bmpPath)
        return 3;
    if (!encode)
        return 2;
    FILE* f = std::fopen(bmpPath, "rb");
    if (!f)
        return 3;
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    BITMAPINFOHEADER header{};
    uint32_t offset = 0;
    if (file.size() < 14 + sizeof header || file[0] != 'B' || file[1] != 'M')
        return 3;
    std::memcpy(&offset, file.data() + 10, 4);
    std::memcpy(&header, file.data() + 14, sizeof header);
    const int64_t width = header.biWidth, height = std::llabs(static_cast<int64_t>(header.biHeight));
    const int64_t stride = (width * 3 + 3) & ~int64_t(3);
    if (header.biSize < sizeof header || header.biBitCount != 24 || header.biCompression != BI_RGB || width <= 0 ||
        width > 16384 || height <= 0 || height > 16384 || offset < 14 + header.biSize ||
        offset + stride * height > static_cast<int64_t>(file.size()))
        return 3;
    // The header followed by the rows, as the host takes a picture; the host works the image size
    // out over whole groups of four pixels, so the rows have room for that.
    const int64_t room = ((width + 3) & ~int64_t(3)) * 3 * height;
    header.biSize = sizeof header;
    header.biClrUsed = 0;
    header.biSizeImage = static_cast<DWORD>(stride * height);
    std::vector<uint8_t> picture(sizeof header + static_cast<size_t>(std::max(room, stride * height)));
    std::memcpy(picture.data(), &header, sizeof header);
    std::memcpy(picture.data() + sizeof header, file.data() + offset, static_cast<size_t>(stride * height));
    // The picture kind of the disc's type: DVD 0, VCD 1, SVCD 2, Mini-DVD 3.
    const int32_t kind = disc->type >= 0 && disc->type <= 3 ? disc->type : 0;
    TStillImageRequest request{picture.data(), kind, ntsc, out, unit, duration, nullptr, nullptr};
    const int32_t result = encode(&request);
    Log("Still %s -> %s: %d", bmpPath, out, result);
    return result;
}
