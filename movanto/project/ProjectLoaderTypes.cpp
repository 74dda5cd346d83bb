// The import controller the loader relies on while the media import brings none: it tells apart
// the kinds the loader builds or refuses by their own headers (the program's RIFF forms, RIFF
// WAVE, Ogg, standard MIDI), by the extensions that name the program's effect and title files,
// and by what the media probe finds in any other file (video, audio, pictures). It knows one
// filter per file: asked for the next one it has none.
#include "project/ProjectLoaderTypes.h"

#include "core/FileStamp.h"
#include "project/MediaTypeDetection.h"
#include "project/OggImport.h"
#include "project/ProjectLoader.h"
#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"
#include "core/TextHelpers.h"

#include "dshow/MediaProbe.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace {

bool ReadHead(const char* path, unsigned char* head, size_t size) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    const bool ok = std::fread(head, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

struct TExtensionType {
    const char* extension;
    int32_t type;
};

// A RIFF WAVE file without usable audio: no import filter takes it, whatever its name says.
constexpr int32_t kRefusedWave = -100;

// Files the program knows by their name alone.
const TExtensionType kByExtension[] = {
    {".VFX", PLT_VIDEO_EFFECT},   {".VXX", PLT_VIDEO_EFFECT}, {".TFX", PLT_TITLE},
    {".TPT", PLT_TITLE_TEMPLATE}, {".cda", PLT_CD_TRACK},     {".M3D", PLT_3D_EFFECT},
    {".T3D", PLT_3D_TRANSITION},
};

const char* const kPictureExtensions[] = {".jpg", ".jpeg", ".jpx", ".png", ".bmp", ".gif", ".tif", ".tiff"};

int32_t TypeByHeader(const char* path) {
    unsigned char head[16] = {};
    if (!ReadHead(path, head, 12))
        return 0;
    if (std::memcmp(head, "RIFF", 4) == 0) {
        if (std::memcmp(head + 8, "WAVE", 4) == 0) {
            WaveFileInfo info;
            // A usable format with sample data; anything less is no wave file to import.
            return GetWaveFileInfo(path, &info) == S_OK && info.wfi_DataSize > 0 && info.wfi_Channels > 0
                       ? IFI_TYPE_WAVE
                       : kRefusedWave;
        }
        if (std::memcmp(head + 8, "MAKE", 4) == 0)
            return PLT_ALBUM;
        HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
        if (!file)
            return 0;
        const int32_t type = GetIFITypeOfRiff(file, path);
        CoreFileClose(file);
        return type;
    }
    if (std::memcmp(head, "OggS", 4) == 0)
        return PLT_OGG;
    if (std::memcmp(head, "MThd", 4) == 0 && ReadHead(path, head, 10)) {
        const int format = (head[8] << 8) | head[9];
        return format <= 2 ? PLT_MIDI_0 + format : 0;
    }
    return 0;
}

// What the files' headers told, kept while each file keeps its stamp: a file dropped, classified
// by the import and loaded is read for its kind and channels once.
constexpr int32_t kNotAsked = INT32_MIN;
constexpr size_t kRememberedFiles = 1024;
struct TRememberedFile {
    TFileStamp stamp;
    int32_t type = kNotAsked;
    int32_t channels = kNotAsked;
};
std::mutex g_RememberedLock;
std::unordered_map<std::string, TRememberedFile> g_Remembered; // guarded by g_RememberedLock

// The answer remembered for the file in its present state, else the one asked now.
template <typename Ask>
int32_t RememberedAnswer(const char* path, const TFileStamp& stamp, int64_t readStart,
                         int32_t TRememberedFile::*field, Ask ask) {
    {
        std::lock_guard<std::mutex> lock(g_RememberedLock);
        const auto it = g_Remembered.find(path);
        if (it != g_Remembered.end() && it->second.stamp == stamp && it->second.*field != kNotAsked)
            return it->second.*field;
    }
    const int32_t answer = ask();
    // Kept only when a change made while or after the file was read shows in its stamp.
    if (!FileStampSettled(stamp, readStart))
        return answer;
    std::lock_guard<std::mutex> lock(g_RememberedLock);
    if (g_Remembered.size() >= kRememberedFiles && !g_Remembered.count(path))
        g_Remembered.clear();
    TRememberedFile& r = g_Remembered[path];
    if (!(r.stamp == stamp))
        r = TRememberedFile{stamp};
    r.*field = answer;
    return answer;
}

int32_t TypeOfFileContent(const char* path, const TFileStamp& stamp) {
    if (stamp.size == 0)
        return PLT_EMPTY;
    if (const int32_t type = TypeByHeader(path))
        return type == kRefusedWave ? 0 : type;
    for (const TExtensionType& e : kByExtension)
        if (HasExtension(path, e.extension))
            return e.type;
    if (HasExtension(path, ".DIP"))
        return IFI_TYPE_DISC_PROJECT;
    for (const char* e : kPictureExtensions)
        if (HasExtension(path, e))
            return PLT_PICTURE;
    // The program's own project forms hold no media: probing them would only read them in vain.
    unsigned char head[12] = {};
    if (ReadHead(path, head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "KVOR", 4) == 0)
        return 0;
    dshow::MediaProbe probe;
    if (!dshow::ProbeMediaFile(path, &probe))
        return 0;
    if (probe.hasVideo)
        return PLT_VIDEO;
    return probe.hasAudio ? PLT_EXTRACTED_AUDIO : 0;
}

int32_t TypeOfFile(const char* path) {
    // Any change from here on gives the file a stamp later than this.
    const int64_t start = FileStampClockNs();
    TFileStamp stamp;
    if (!path || !*path || !ReadFileStamp(path, &stamp) || stamp.isDirectory)
        return IFI_TYPE_CANNOT_OPEN;
    return RememberedAnswer(path, stamp, start, &TRememberedFile::type,
                            [&] { return TypeOfFileContent(path, stamp); });
}

int32_t ModeChannelsOfFile(const char* file) {
    const int32_t type = TypeByHeader(file);
    WaveFileInfo info;
    if (type == IFI_TYPE_WAVE && GetWaveFileInfo(file, &info) == S_OK)
        return info.wfi_Channels > 0 ? info.wfi_Channels : 0;
    TOggStreamInfo ogg;
    if (type == PLT_OGG && GetOggStreamInfo(file, &ogg) == S_OK)
        return ogg.channels > 0 ? ogg.channels : 0;
    dshow::MediaProbe probe;
    if (type == 0 && dshow::ProbeMediaFile(file, &probe) && probe.hasAudio)
        return probe.channels;
    return 0;
}

class CLoaderImportController : public IFileImportController {
public:
    int32_t QueryType(const char* file, DWORD info[4], DWORD flags) override {
        if (flags & IFI_FLAG_NO_MEMORY)
            return 0; // one filter per file: there is no next one
        if (info)
            std::memset(info, 0, 4 * sizeof(DWORD));
        return TypeOfFile(file);
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char* file) override {
        if (!file)
            return 0;
        const int64_t start = FileStampClockNs();
        TFileStamp stamp;
        if (!ReadFileStamp(file, &stamp) || stamp.isDirectory)
            return ModeChannelsOfFile(file);
        return RememberedAnswer(file, stamp, start, &TRememberedFile::channels,
                                [&] { return ModeChannelsOfFile(file); });
    }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

CLoaderImportController g_Controller;

} // namespace

int32_t LoaderImportTypeOfFile(const char* path) {
    return TypeOfFile(path);
}

void RegisterLoaderImportController() {
    if (!GetFileImportController())
        SetFileImportController(&g_Controller);
}

bool IsLoaderImportController(const IFileImportController* controller) {
    return controller == &g_Controller;
}
