// The file-import controller: the one object through which the program learns which import module
// takes a file, asks a module for a reader, and builds the extension filters of its file dialogs.
// It holds the ordered table of import modules (the internal modules of the program's own and
// simple formats, the built-in readers and the outside reader modules) and is the reader pool.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/ReaderPool.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Controller flags.
#define FIC_HARDWARE_READING_OFF 0x1u
#define FIC_HARDWARE_READING_FORCED 0x2u
// Module flags of a table row.
#define IMPORT_MODULE_DISABLED 0x1u
// FindImportModule modes.
#define FIND_IMPORT_BY_EXTENSION 0x1u // extensions decide; only the program's own formats are probed
#define FIND_IMPORT_NEXT 0x4u         // the first row after the given module id
// FindImportModule answers besides the import types.
#define IMPORT_TYPE_BY_EXTENSION 45
#define IMPORT_TYPE_EMPTY_FILE (-2)
#define IMPORT_TYPE_MISSING_FILE (-3)
// GetReaderForModule request flags.
#define IMPORT_READER_OWN 0x2u      // a reader of its own, not the row's representative
#define IMPORT_READER_HARDWARE 0x4u // a hardware reader is wanted
// The program-wide mode flag that switches reader pooling off.
#define GLOBAL_MODE_NO_READER_POOLING 0x4000u
// The video option bit that forbids hardware video reading.
#define VIDEO_OPTION_NO_HARDWARE_READING 0x80u
// The mode value of the program globals under which readers are not pooled.
#define PROGRAM_MODE_NO_READER_POOLING 4

// One row of the module table.
struct ImportModule {
    uint32_t im_Flags = 0; // IMPORT_MODULE_*
    ImportModuleInfo im_Info = {};
    ReaderFactory im_Factory = nullptr;         // null for the internal modules
    IWOXVideoImportPlugIn* im_PlugIn = nullptr; // the representative, one reference
};

// The controller's operations in their slot order (no IUnknown part).
class iFileImportController {
public:
    virtual int32_t InitialiseImportModules() = 0;
    virtual HRESULT Reserved(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    // The import type of the first module that takes the file, 0 when none; -3 missing, -2 empty.
    virtual int32_t FindImportModule(const char* path, GUID* moduleId, uint32_t mode) = 0;
    virtual HRESULT GetModuleCount(int32_t* count) = 0;
    virtual HRESULT GetReaderForModule(GUID moduleId, IWOXVideoImportPlugIn** reader,
                                       uint32_t requestFlags) = 0;
    // The representative is handed out without an added reference.
    virtual HRESULT GetModulePlugIn(int32_t index, IWOXVideoImportPlugIn** object, uint32_t reserved) = 0;
    virtual HRESULT GetModuleFlags(GUID moduleId, uint32_t* moduleFlags, uint32_t* kindFlags) = 0;
    virtual HRESULT SetModuleFlags(GUID moduleId, uint32_t moduleFlags) = 0;
    virtual int32_t ReleaseModules() = 0;
    virtual HRESULT GetControllerFlags(uint32_t* flags) = 0;
    virtual int32_t SetControllerFlag(uint32_t mask, BOOL on) = 0;

protected:
    ~iFileImportController() = default;
};

// The tests by which an internal module recognises a file; each row uses the one its table names.
struct ImportFileTests {
    BOOL (*openedFileTest)(HMMIO file, const char* path) = nullptr;
    int32_t (*openedFileType)(HMMIO file, const char* path) = nullptr; // the import type, 0 for none
    int32_t (*openedFileTypeOfHandle)(HMMIO file) = nullptr;
    BOOL (*pathTest)(const char* path) = nullptr;
};

class CFileImportController final : public iFileImportController, public CVideoReaderPoolManager {
public:
    CFileImportController();
    ~CFileImportController();

    int32_t InitialiseImportModules() override;
    HRESULT Reserved(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    int32_t FindImportModule(const char* path, GUID* moduleId, uint32_t mode) override;
    HRESULT GetModuleCount(int32_t* count) override;
    HRESULT GetReaderForModule(GUID moduleId, IWOXVideoImportPlugIn** reader, uint32_t requestFlags) override;
    HRESULT GetModulePlugIn(int32_t index, IWOXVideoImportPlugIn** object, uint32_t reserved) override;
    HRESULT GetModuleFlags(GUID moduleId, uint32_t* moduleFlags, uint32_t* kindFlags) override;
    HRESULT SetModuleFlags(GUID moduleId, uint32_t moduleFlags) override;
    int32_t ReleaseModules() override;
    HRESULT GetControllerFlags(uint32_t* flags) override;
    int32_t SetControllerFlag(uint32_t mask, BOOL on) override;

    // Appends a row (the table takes the representative's reference); false when the
    // representative does not describe itself. For the table's own rows and for tests.
    bool AddModule(IWOXVideoImportPlugIn* plugIn, ReaderFactory factory);
    const std::list<ImportModule>& Modules() const { return m_modules; }

private:
    ImportModule* FindRow(const GUID& moduleId);

    std::list<ImportModule> m_modules;
    std::atomic<uint32_t> m_flags{0}; // read by the readers' threads (hardware reading allowed)
};

// An internal module: describes its row and recognises files with its test, nothing else.
IWOXVideoImportPlugIn* CreateInternalImportModule(const char* name, const char* includeList,
                                                  const char* excludeList, uint32_t kindFlags,
                                                  const GUID& moduleId, const ImportFileTests& tests,
                                                  int32_t importType);
// Fills the description with copies of the given strings in task memory (a missing one stays null).
HRESULT FillImportModuleInfo(ImportModuleInfo* info, const char* includeList, const char* excludeList,
                             const char* name);

// ---- the process-wide controller --------------------------------------------------------------

// Makes the controller (empty table, pool on this thread), stores it and builds its table.
void CreateFileImportController();
// ReleaseModules, the pool emptied, the controller deleted; nothing without one.
void DestroyFileImportController();
CFileImportController* GetImportController();

// What the controller asks of the layers above: whether the active display mode offers the
// hardware renderer interface, the video option word and the program's global mode flags. Unset
// queries answer no interface and 0.
struct ImportControllerServices {
    bool (*activeVideoModeHasHardwareRenderer)() = nullptr;
    uint32_t (*videoOptionFlags)() = nullptr;
    uint32_t (*globalModeFlags)() = nullptr;
};
void SetImportControllerServices(const ImportControllerServices* services); // null: none

// The tests of the internal rows whose formats belong to the layers above (project files, wave
// files, album files); registered before the table is built. An unset test recognises nothing.
struct ProgramFileTests {
    int32_t (*projectImportType)(HMMIO file, const char* path) = nullptr;
    int32_t (*waveImportType)(HMMIO file, const char* path) = nullptr;
    int32_t (*albumImportType)(HMMIO file, const char* path) = nullptr;
};
void SetProgramFileTests(const ProgramFileTests* tests); // null: none

// Built-in readers of other units that take a row of the table: the row's factory, by the row's
// name ("Internal WEB Stream Import", "Internal DirectShow AVI Import", "woxqtm"). Registered before
// the table is built; a row without factory is left out.
void RegisterImportReaderFactory(const char* rowName, ReaderFactory factory);

// Which module reads MPEG files: woxdsread when hardware reading is allowed, else woxmpeg2.
enum class MpegModule { WoxMpeg2, WoxDSRead };
MpegModule ChooseMpegModule();
// The MPEG row's factory: an instance of the chosen module, or null.
IWOXVideoImportPlugIn* CreateMpegModuleReader();
// Whether hardware (GPU) reading is allowed: the controller exists and forces it, or the display
// mode offers the hardware renderer and the controller does not switch it off; in both cases
// only while the video options do not forbid it.
bool IsHardwareReadingAllowedByController();

// Whether some module's inclusion list holds the file's extension as a whole item (ignoring
// case). Rows are skipped unless their kind has a bit of `required` (when given) and none of
// `excluded` (when given).
bool HasImportExtension(const char* path, uint32_t required, uint32_t excluded);
bool HasOutsideImportExtension(const char* path);
// The file-dialog filter of the string resource `filterId` with the modules' extension patterns.
std::string BuildImportFilter(uint32_t filterId);

// The program's file dialog opened with the import filter of `filterId` (the question carries the
// proposed path and, on a line of its own, the filter text). outPath (MAX_PATH) is emptied first;
// true when a file was chosen (a path of 260 characters or more is refused, never cut).
bool BrowseForImportFile(char* outPath, UINT titleId, const char* folder, const char* name, uint32_t filterId,
                         DWORD dialogFlags, HWND owner);
// The multi-selection form: the chosen paths, one per line of the answer.
bool BrowseForImportFiles(std::vector<std::string>* paths, UINT titleId, const char* folder, const char* name,
                          uint32_t filterId, DWORD dialogFlags, HWND owner);

// The media format key of a reader: the format code of its stream description; 0 without reader
// or when the reader cannot describe its stream.
uint32_t GetStreamFormatKey(IWOXVideoStream* reader);
