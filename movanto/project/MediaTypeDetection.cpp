/*
 * Answers what kind of file a path or open RIFF handle is. Path questions go to the registered
 * import controller, and GetIFIType remembers its last ordinary answer. RIFF questions are
 * answered here by walking the chunks of the KVOR form and comparing their ids with a table.
 * Registering a controller clears the remembered answer, since that came from the previous one.
 */
#include "project/MediaTypeDetection.h"

#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <cstring>
#include <string>

namespace {

// Not owned: it is never deleted here, so the registering side must keep it alive while it is set.
IFileImportController* g_controller = nullptr; // set at start-up

// The one-entry memory of GetIFIType (GUI thread only).
struct TRemembered {
    // An empty name means that nothing is remembered.
    std::string name;
    int32_t type = 0;
    DWORD info[4] = {};
} g_remembered;

struct TChunkType {
    FOURCC id;
    int32_t type;
};

const TChunkType kTypeChunks[] = {
    {mmioFOURCC('O', 'V', 'K', 'H'), IFI_TYPE_MOVIE_FILE},
    {mmioFOURCC('S', 'O', 'B', 'J'), IFI_TYPE_OBJECT_FILE},
    {mmioFOURCC('S', 'R', 'A', 'P'), IFI_TYPE_RAM_WAVE_PROJECT},
    {mmioFOURCC('S', 'H', 'D', 'P'), IFI_TYPE_HD_WAVE_PROJECT},
    {mmioFOURCC('S', 'V', 'I', 'P'), IFI_TYPE_ARRANGEMENT},
    {mmioFOURCC('S', '3', 'F', 'X'), IFI_TYPE_3D_EFFECT},
    {mmioFOURCC('M', 'A', 'F', 'X'), IFI_TYPE_AUDIO_EFFECT},
    {mmioFOURCC('S', 'A', 'F', 'X'), IFI_TYPE_AUDIO_EFFECT},
    {mmioFOURCC('S', 'I', 'F', 'X'), IFI_TYPE_IMAGE_EFFECT},
    {mmioFOURCC('t', 'r', 'n', 's'), IFI_TYPE_TRANSITION},
};

// Not the same set as kTypeChunks: OVKH is absent, while SCFX and STFX appear only here. An id
// from this list therefore need not have an import type in the other.
const FOURCC kProjectChunks[] = {
    mmioFOURCC('S', 'O', 'B', 'J'), mmioFOURCC('S', 'R', 'A', 'P'), mmioFOURCC('S', 'H', 'D', 'P'),
    mmioFOURCC('S', 'V', 'I', 'P'), mmioFOURCC('S', '3', 'F', 'X'), mmioFOURCC('M', 'A', 'F', 'X'),
    mmioFOURCC('S', 'A', 'F', 'X'), mmioFOURCC('S', 'C', 'F', 'X'), mmioFOURCC('S', 'I', 'F', 'X'),
    mmioFOURCC('S', 'T', 'F', 'X'), mmioFOURCC('t', 'r', 'n', 's'),
};

// Walks the top-level chunks of the KVOR form; the first id accepted by `pick` (non-zero) wins.
template <class Pick> auto WalkKvor(HMMIO file, Pick pick) -> decltype(pick(FOURCC{})) {
    MMCKINFO form{};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    // Rewinds first, because the caller's handle may stand anywhere in the file.
    if (mmioSeek(file, 0, SEEK_SET) != 0 ||
        mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    MMCKINFO chunk{};
    // Passing the form as parent keeps the search inside it; the loop ends when no further chunk
    // is found.
    while (mmioDescend(file, &chunk, &form, 0) == MMSYSERR_NOERROR) {
        if (auto found = pick(chunk.ckid))
            return found;
        // Moves past the rejected chunk's data. Without it the next descend would read that data
        // as a chunk header.
        if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
    return 0;
}

} // namespace

void SetFileImportController(IFileImportController* controller) {
    g_controller = controller;
    ForgetRememberedIFIType();
}

IFileImportController* GetFileImportController() {
    return g_controller;
}

void ForgetRememberedIFIType() {
    g_remembered = TRemembered();
}

int32_t GetIFIType(const char* file, const char* callerFile, LONG callerLine, DWORD* info, DWORD flags) {
    (void)callerFile;
    (void)callerLine;
    if (!file)
        return 0;
    // Names are compared without regard to case. IFI_TYPE_CANNOT_OPEN is not reused, so a file
    // that was locked or absent is tried again, whereas a remembered 0 is returned until it is
    // forgotten or another file is asked about.
    if (!(flags & IFI_FLAG_NO_MEMORY) && !g_remembered.name.empty() &&
        _stricmp(g_remembered.name.c_str(), file) == 0 && g_remembered.type != IFI_TYPE_CANNOT_OPEN) {
        // The record is handed out only with a positive type; otherwise the caller's own stays as
        // it was.
        if (g_remembered.type > 0 && info)
            std::memcpy(info, g_remembered.info, sizeof(g_remembered.info));
        return g_remembered.type;
    }
    if (flags & IFI_FLAG_NO_MEMORY) {
        // Asked again: the controller continues after the filter the caller's record names, and
        // the answer remembered for the file stays.
        if (!g_controller)
            return 0;
        DWORD record[4] = {};
        if (info)
            std::memcpy(record, info, sizeof record);
        // Works on a copy, so a failed query cannot disturb the caller's record, and with it the
        // place to continue from.
        const int32_t type = g_controller->QueryType(file, record, flags);
        if (type > 0 && info)
            std::memcpy(info, record, sizeof record);
        return type;
    }
    // The old answer is replaced before the query, so the new name is never paired with the
    // previous file's type or record.
    g_remembered.name = file;
    g_remembered.type = 0;
    std::memset(g_remembered.info, 0, sizeof(g_remembered.info));
    if (!g_controller)
        return 0;
    g_remembered.type = g_controller->QueryType(file, g_remembered.info, flags);
    if (g_remembered.type > 0 && info)
        std::memcpy(info, g_remembered.info, sizeof(g_remembered.info));
    return g_remembered.type;
}

int32_t GetIFITypeAndInfo(const char* file, const char* callerFile, LONG callerLine, DWORD* info) {
    return GetIFIType(file, callerFile, callerLine, info, 0);
}

int32_t GetIFITypeOfFile(const char* file, const char* callerFile, LONG callerLine) {
    return GetIFIType(file, callerFile, callerLine, nullptr, 0);
}

int32_t GetIFITypeDirect(const char* file, DWORD* info) {
    if (!g_controller || !file)
        return 0;
    // The controller fills a four-word record in any case, so a caller without one gets a
    // throwaway.
    DWORD scratch[4] = {};
    return g_controller->QueryType(file, info ? info : scratch, 0);
}

BOOL HasImportPropertyBit3(DWORD a, DWORD b, DWORD c, DWORD d) {
    if (!g_controller)
        return 0;
    // Brings bit 3 down to 0 or 1: a property word of 0x0C gives 1, 0x04 gives 0.
    return (g_controller->QueryProperty(a, b, c, d) >> 3) & 1;
}

int32_t GetIFIModeChannels(const char* file, BOOL logErrors) {
    const int32_t channels = (g_controller && file) ? g_controller->QueryModeChannels(file) : 0;
    if (channels <= 0 && logErrors)
        TraceLog("%s(%ld) GetIFI ERROR: FileInfo for %s doesn't exist or unable to GetIFI for that file\n",
                 __FILE__, __LINE__, file ? file : "");
    // Negative counts become 0, so callers have a single value for "not known".
    return channels > 0 ? channels : 0;
}

BOOL HasImportFilterForExtension(const char* file) {
    if (!g_controller || !file)
        return 0;
    char ext[MAX_PATH] = {};
    _splitpath(file, nullptr, nullptr, nullptr, ext);
    // Without an extension there is nothing to match, so the controller is not asked.
    if (ext[0] == '\0')
        return 0;
    return g_controller->HasFilterForExtension(file) ? 1 : 0;
}

int32_t GetIFITypeOfRiff(HMMIO file, const char* fileName) {
    if (!file)
        return 0;
    // The order of chunks in the file decides, not the order of the table: the first chunk with a
    // known id sets the type.
    const int32_t type = WalkKvor(file, [](FOURCC id) -> int32_t {
        for (const TChunkType& c : kTypeChunks)
            if (c.id == id)
                return c.type;
        return 0;
    });
    if (type)
        return type;
    // The walk leaves the position somewhere inside the file, and the AUFX form has to be searched
    // for from the start.
    mmioSeek(file, 0, SEEK_SET);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('A', 'U', 'F', 'X');
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
        return IFI_TYPE_AUDIO_EFFECT;
    // The name is the last resort, used only when neither form identified the file.
    return (fileName && HasExtension(fileName, ".DIP")) ? IFI_TYPE_DISC_PROJECT : 0;
}

FOURCC GetRiffProjectChunkId(const char* fileName) {
    if (!fileName)
        return 0;
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return 0;
    const FOURCC id = WalkKvor(file, [](FOURCC ckid) -> FOURCC {
        for (FOURCC known : kProjectChunks)
            if (known == ckid)
                return ckid;
        return 0;
    });
    // The walk hands back its result instead of leaving the function, so the handle is closed
    // whether or not a known chunk was found.
    CoreFileClose(file);
    return id;
}
