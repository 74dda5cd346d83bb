#include "shell/ImportControllerSetup.h"

#include "Formate/import/ImportController.h"
#include "Formate/import/ImportModuleTests.h"
#include "Formate/import/ImportModules.h"
#include "Formate/import/vids_dshow.h"
#include "Formate/import/vids_web.h"
#include "Formate/audioimport/SolenAlbumFile.h"
#include "audio/MidiImportExport.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLookup.h"
#include "project/WaveFileCheck.h"
#include "video/VideoOutput.h"

#include <cstring>

namespace {

uint32_t VideoOptionFlags() {
    return SaveSampleBase.ssb_VideoOptions;
}

// The import controller as the project files see it: the import type with the module id as its
// information, the next module when asked again.
class CImportControllerTypes final : public IFileImportController {
public:
    IFileImportController* previous = nullptr;

    int32_t QueryType(const char* file, DWORD info[4], DWORD flags) override {
        CFileImportController* controller = GetImportController();
        if (!controller || !file)
            return 0;
        GUID id = {};
        if (info)
            std::memcpy(&id, info, sizeof id);
        // The next module after the one named in the information; without one (the question of a
        // caller that only wants a fresh answer) the search starts at the first row.
        static const GUID none = {};
        const uint32_t mode = (flags & IFI_FLAG_NO_MEMORY) && !IsEqualGUID(id, none) ? FIND_IMPORT_NEXT : 0u;
        const int32_t type = controller->FindImportModule(file, &id, mode);
        if (type > 0 && info)
            std::memcpy(info, &id, sizeof id);
        return type;
    }
    DWORD QueryProperty(DWORD a, DWORD b, DWORD c, DWORD d) override {
        CFileImportController* controller = GetImportController();
        return controller ? DWORD(controller->Reserved(a, b, c, d)) : DWORD(E_NOTIMPL);
    }
    int32_t QueryModeChannels(const char* file) override {
        return previous ? previous->QueryModeChannels(file) : 0;
    }
    BOOL HasFilterForExtension(const char* file) override {
        return HasOutsideImportExtension(file) ? TRUE : FALSE;
    }
};

CImportControllerTypes g_types;

// The media format key of a project's reader.
uint32_t ReaderFormatKey(const ProjektInfo* project) {
    return project ? GetStreamFormatKey(project->pi_VideoReader) : 0u;
}

} // namespace

void StartFileImportController() {
    ImportControllerServices services;
    services.activeVideoModeHasHardwareRenderer = &ActiveVideoModeHasAsyncDisplay;
    services.videoOptionFlags = &VideoOptionFlags;
    SetImportControllerServices(&services);
    ProgramFileTests tests;
    tests.projectImportType = &GetIFITypeOfRiff;
    tests.waveImportType = &CheckWaveFile;
    tests.albumImportType = &CSolenAlbumFile::CheckFileType;
    SetProgramFileTests(&tests);
    // The built-in readers of the DirectShow, web-stream and QuickTime rows take their rows here,
    // before the table is built.
    RegisterImportReaderFactory("Internal WEB Stream Import", &CreateWebStream);
    RegisterImportReaderFactory("Internal DirectShow AVI Import", &CreateDShowVideoReader);
    RegisterImportReaderFactory("woxqtm", &CreateQuickTimeImportModule);
    // MIDI files are the MIDI engine's to recognise.
    SetMidiHeaderProbe(&IsMidiFileHeader);
    CreateFileImportController();
    if (GetFileImportController() != &g_types)
        g_types.previous = GetFileImportController();
    SetFileImportController(&g_types);
    SetMediaFormatKeyQuery(&ReaderFormatKey);
}

void StopFileImportController() {
    SetMediaFormatKeyQuery(nullptr);
    if (GetFileImportController() == &g_types)
        SetFileImportController(g_types.previous);
    g_types.previous = nullptr;
    DestroyFileImportController();
    SetProgramFileTests(nullptr);
    SetImportControllerServices(nullptr);
}
