/*
 * Keeps an ordered table of import modules, finds the one that recognises a file and hands out
 * readers for it. InitialiseImportModules fills the table from built-in rows and reader factories;
 * the order matters, because FindImportModule stops at the first module that accepts the file. The
 * module id it reports is the key to GetReaderForModule and the flag calls. One process-wide
 * controller sits in an atomic pointer, while hooks, program tests and named factories share a
 * lock. Program tests and named factories have to be registered before the table is built, since
 * they are read at that moment. The extension checks and the file-dialog filters are derived from
 * the same table.
 */
#include "Formate/import/ImportController.h"

#include "Formate/import/ImportModuleTests.h"
#include "Formate/import/ImportModules.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "Formate/import/vids_jpeg.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "win32/messagebox.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

// Null before CreateFileImportController and after DestroyFileImportController; the free functions
// below that use it allow for that.
std::atomic<CFileImportController*> g_controller{nullptr};

// Guards g_services, g_programTests and the map in NamedFactories. It is not recursive, so nothing
// that takes it again may be called while it is held.
std::mutex g_servicesLock;
ImportControllerServices g_services; // set at start-up
ProgramFileTests g_programTests;     // set at start-up
std::map<std::string, ReaderFactory>& NamedFactories() {
    // Built on first use and not deleted, so factories can be registered during static
    // initialisation and looked up as late as process exit.
    static auto* factories = new std::map<std::string, ReaderFactory>;
    return *factories;
}

// Hands out a copy so that the hooks are called without the lock; a hook may then call back into
// the functions that take it.
ImportControllerServices Services() {
    std::lock_guard lock(g_servicesLock);
    return g_services;
}

// The copy comes from the COM task allocator because FreeInfoStrings returns it with
// CoTaskMemFree. A null text stays null, which keeps "no list" apart from an empty one; short
// memory gives null as well.
char* TaskCopy(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CoTaskMemAlloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

bool HasList(const char* list) {
    return list && *list;
}

// The extension without its dot, upper-cased; ".ttt" stands in for a file without one.
std::string ExtensionToken(const char* path) {
    // "clip.avi" gives "AVI" and "README" gives "TTT". The cast to unsigned char below is needed
    // because toupper is undefined for negative character values.
    char ext[MAX_PATH] = {};
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    std::string token = ext[0] ? ext : ".ttt";
    token.erase(0, 1);
    for (char& c : token)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return token;
}

// ---- internal modules ----------------------------------------------------------------------

class CImportModule final : public IWOXVideoImportPlugIn, public IWOXVideoStream {
public:
    // A module that can describe itself and test files but does not decode: its stream calls
    // answer E_NOTIMPL. The two has-flags remember whether a list was given at all, which an empty
    // std::string could not tell. The object starts with one reference, owned by whoever created
    // it.
    CImportModule(std::string name, std::string include, std::string exclude, bool hasInclude,
                  bool hasExclude, uint32_t kind, const GUID& id, const ImportFileTests& tests, int32_t type)
        : m_name(std::move(name)), m_include(std::move(include)), m_exclude(std::move(exclude)),
          m_hasInclude(hasInclude), m_hasExclude(hasExclude), m_kind(kind), m_id(id), m_tests(tests),
          m_type(type) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // The two interfaces are separate base classes with their own pointers, so each needs its
        // own cast. IUnknown goes through the plug-in base every time, as COM wants one identity
        // pointer per object.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWOXVideoImportPlugIn))
            *object = static_cast<IWOXVideoImportPlugIn*>(this);
        else if (IsEqualGUID(riid, IID_IWOXVideoStream))
            *object = static_cast<IWOXVideoStream*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        // The decremented value is kept in a local, because another thread may release the object
        // as soon as the count has dropped and m_refs must not be read again.
        const ULONG left = ULONG(--m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override {
        if (!info)
            return E_POINTER;
        // The fill clears the whole record first, so the id and the kind flags have to be written
        // after it.
        HRESULT hr = FillImportModuleInfo(info, m_hasInclude ? m_include.c_str() : nullptr,
                                          m_hasExclude ? m_exclude.c_str() : nullptr, m_name.c_str());
        info->imi_ModuleId = m_id;
        info->imi_KindFlags = m_kind;
        return hr;
    }

    // Uses the first test that is set: the path test, then the opened-file test, then a type
    // function. A yes/no test reports the row's fixed type, whereas a type function supplies its
    // own and means "not mine" by 0. A file that is not recognised, or cannot be opened, gives
    // S_FALSE and type 0 rather than an error.
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override {
        bool recognised = false;
        int32_t type = 0;
        // A row with a path test does its whole check here, without this method opening the file.
        if (path && m_tests.pathTest) {
            recognised = m_tests.pathTest(path) != 0;
            type = m_type;
        } else if (path) {
            if (HMMIO file = CoreFileOpen(path, MMIO_READ, 0)) {
                if (m_tests.openedFileTest) {
                    recognised = m_tests.openedFileTest(file, path) != 0;
                    type = m_type;
                } else if (m_tests.openedFileTypeOfHandle || m_tests.openedFileType) {
                    // The variant that takes the handle alone has precedence when both type
                    // functions are set.
                    type = m_tests.openedFileTypeOfHandle ? m_tests.openedFileTypeOfHandle(file)
                                                          : m_tests.openedFileType(file, path);
                    recognised = type != 0;
                }
                CoreFileClose(file);
            }
        }
        if (reserved)
            *reserved = 0;
        if (importType)
            *importType = recognised ? uint32_t(type) : 0u;
        return recognised ? S_OK : S_FALSE;
    }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP CloseVideoStream() override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP EndFrameRead() override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t,
                               uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }

private:
    // Private, so the object can live on the heap only and ends through Release.
    ~CImportModule() = default;

    std::string m_name, m_include, m_exclude;
    bool m_hasInclude, m_hasExclude;
    uint32_t m_kind;
    GUID m_id;
    ImportFileTests m_tests;
    int32_t m_type;
    std::atomic<int32_t> m_refs{1};
};

// ---- the table's rows ------------------------------------------------------------------------

struct InternalRow {
    const char* name;
    // Extensions separated by '|', upper case and without dots, to match what ExtensionToken
    // produces. A null list means the module states none.
    const char* include;
    const char* exclude;
    // Bit flags that also decide whether FindImportModule consults the two lists, so a list has no
    // effect there without its flag.
    uint32_t kind;
    GUID id;
    int32_t type; // the type of a test; the type functions tell their own
};

// The type is 0 because this row is given a type function, which reports the type itself; the same
// holds for the album, RIFF and OGG rows.
const InternalRow kProjectRow = {
    "Internal Project Import",
    nullptr,
    "AVI|BMP",
    6,
    {0x035144AF, 0xBFFC, 0x49F8, {0x9A, 0xB5, 0x9F, 0x42, 0xA0, 0xAC, 0x0D, 0x40}},
    0};
const InternalRow kAlbumRow = {"Internal ALB/PLR Import",
                               "ALB|PLR",
                               nullptr,
                               5,
                               {0xA8479259, 0x802B, 0x4F91, {0x83, 0xF1, 0x4B, 0x4D, 0x1A, 0xE4, 0x5C, 0xCD}},
                               0};
const InternalRow kRiffRow = {"Internal RIFF Import",
                              "WAV",
                              "AVI|BMP",
                              14,
                              {0xC943F92D, 0x1A2C, 0x4094, {0x8D, 0x6D, 0xAA, 0xB4, 0xC6, 0xAA, 0xB9, 0x2F}},
                              0};
const InternalRow kOggRow = {"Internal OGG Import",
                             "OGG",
                             nullptr,
                             13,
                             {0x86E51B68, 0x2078, 0x45B2, {0x9E, 0xB0, 0xAC, 0x4E, 0x97, 0x35, 0x96, 0xE0}},
                             0};
const InternalRow kVfxRow = {"Internal VFX Import",
                             "VFX|VXX",
                             nullptr,
                             5,
                             {0xEA85D062, 0x7590, 0x400F, {0xBC, 0x5D, 0x7B, 0x47, 0x86, 0xBE, 0x69, 0xC9}},
                             104};
// With neither list, an ordinary search runs this row's test on every file that gets this far,
// while a search by extension passes the row over.
const InternalRow kM3dRow = {"Internal M3D Import",
                             nullptr,
                             nullptr,
                             4,
                             {0x98CA90BE, 0x5C20, 0x417F, {0x94, 0xEE, 0x96, 0x8A, 0xF9, 0x2D, 0x66, 0x6B}},
                             206};
const InternalRow kT3dRow = {"Internal T3D Import",
                             nullptr,
                             nullptr,
                             4,
                             {0xE91599C5, 0x7BE5, 0x4E8E, {0x9C, 0xC0, 0x0D, 0x83, 0xCD, 0xFD, 0x74, 0x53}},
                             207};
const InternalRow kMultiAudioRow = {
    "Internal Multi-Audio Import",
    "MP3|MPG|MPA|M1A|M2A|WAV",
    nullptr,
    14,
    {0xD415EE99, 0x4ED3, 0x47EC, {0x82, 0xAA, 0x43, 0xFF, 0xE3, 0x2F, 0x4A, 0xC4}},
    53};
const InternalRow kTtlRow = {"Internal TTL Import",
                             nullptr,
                             nullptr,
                             4,
                             {0x7E940442, 0x81EE, 0x42F0, {0xA8, 0x19, 0xDD, 0xC5, 0x25, 0xC0, 0x44, 0x50}},
                             111};
const InternalRow kTptRow = {"Internal TPT Import",
                             nullptr,
                             nullptr,
                             4,
                             {0x61ADFE4C, 0x324C, 0x4C84, {0xA2, 0x55, 0xD4, 0x33, 0x4B, 0x45, 0x01, 0xB2}},
                             202};
const InternalRow kMidiRow = {"Internal MIDI Import",
                              "MID|MIDI",
                              nullptr,
                              5,
                              {0x27C14538, 0x9325, 0x4418, {0xA2, 0x4A, 0x6D, 0xA9, 0xFD, 0x4C, 0xBE, 0x4A}},
                              48};
const InternalRow kCddaRow = {"Internal CDDA Import",
                              "CDA",
                              nullptr,
                              45,
                              {0x09EE6918, 0x0541, 0x483D, {0xB2, 0xA1, 0xD9, 0xA1, 0x16, 0x15, 0x20, 0xB4}},
                              117};
// The include list ends in a separator, which BuildImportFilter allows for. The exclude list keeps
// common film and sound files away from the picture test, while other unknown extensions may still
// reach it if the kind flags permit.
const InternalRow kBitmapRow = {
    "Internal Bitmap Import",
    "BMP|GIF|DIB|RLE|JPE|JFIF|JPG|JPEG|WOXB|PCX|PNG|PPM|PGM|PSD|RAS|SUN|PDP|TGA|TIF|TIFF|PCD|",
    "AVI|WMV|ASF|MOV|MPG|M2V|MPEG|M1V|M1A|M2A|QT|MP3|OGG|VOB|WMA",
    7,
    {0xCF5CF2A8, 0x340A, 0x400C, {0xBC, 0x4F, 0x4F, 0x35, 0xF9, 0x21, 0xBB, 0xC1}},
    51};
const InternalRow kAiffRow = {"Internal Aiff Import",
                              "AIFF|AIF|AIFC",
                              nullptr,
                              13,
                              {0x86432BAF, 0x65BC, 0x469A, {0x82, 0x96, 0xF7, 0xC3, 0x67, 0x62, 0x69, 0xEB}},
                              105};
// Shares its type with the AIFF row, so the type alone does not identify the module; the module id
// does.
const InternalRow kDirectShowRow = {
    "Internal DirectShow Import",
    "MP3|WMA|WMV|ASF|MPG|MPA|M2A|M1A|WAV|AVI|QMP|MP2|AC3",
    nullptr,
    13,
    {0x0C67C614, 0xF689, 0x4B80, {0x8E, 0xE4, 0xE9, 0x88, 0x95, 0x88, 0x8E, 0xE4}},
    105};

IWOXVideoImportPlugIn* MakeInternal(const InternalRow& row, const ImportFileTests& tests) {
    return CreateInternalImportModule(row.name, row.include, row.exclude, row.kind, row.id, tests, row.type);
}

// This helper and the two after it set one test and leave the rest as constructed; CheckFile
// chooses by which one is set. A null function, as for a program test nobody registered, yields a
// row that is listed but recognises nothing.
ImportFileTests OpenedTest(BOOL (*test)(HMMIO, const char*)) {
    ImportFileTests t;
    t.openedFileTest = test;
    return t;
}
ImportFileTests OpenedType(int32_t (*type)(HMMIO, const char*)) {
    ImportFileTests t;
    t.openedFileType = type;
    return t;
}
ImportFileTests PathTest(BOOL (*test)(const char*)) {
    ImportFileTests t;
    t.pathTest = test;
    return t;
}

// Null for a name without a factory, in which case InitialiseImportModules leaves the row out.
ReaderFactory NamedFactory(const char* name) {
    std::lock_guard lock(g_servicesLock);
    const auto it = NamedFactories().find(name);
    return it == NamedFactories().end() ? nullptr : it->second;
}

void FreeInfoStrings(ImportModuleInfo& info) {
    CoTaskMemFree(info.imi_ExcludeExtensions);
    CoTaskMemFree(info.imi_IncludeExtensions);
    CoTaskMemFree(info.imi_Name);
    // Clearing the pointers makes a second call on the same record harmless.
    info.imi_ExcludeExtensions = info.imi_IncludeExtensions = info.imi_Name = nullptr;
}

// Pooling can be switched off from two places, the global mode hook or the program mode in
// SampleBase. Either is enough, and either may be absent.
bool ReaderPoolingOff() {
    const ImportControllerServices s = Services();
    if (s.globalModeFlags && (s.globalModeFlags() & GLOBAL_MODE_NO_READER_POOLING))
        return true;
    return SampleBase && SampleBase->sb_ProgramMode == PROGRAM_MODE_NO_READER_POOLING;
}

} // namespace

// ---- module descriptions -----------------------------------------------------------------------

HRESULT FillImportModuleInfo(ImportModuleInfo* info, const char* includeList, const char* excludeList,
                             const char* name) {
    if (!info)
        return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->imi_Size = IMPORT_MODULE_INFO_SIZE;
    // The three strings belong to the receiver of the record, who frees them with CoTaskMemFree.
    info->imi_IncludeExtensions = TaskCopy(includeList);
    info->imi_ExcludeExtensions = TaskCopy(excludeList);
    info->imi_Name = TaskCopy(name);
    return S_OK;
}

IWOXVideoImportPlugIn* CreateInternalImportModule(const char* name, const char* includeList,
                                                  const char* excludeList, uint32_t kindFlags,
                                                  const GUID& moduleId, const ImportFileTests& tests,
                                                  int32_t importType) {
    // Null pointers become empty strings here, so whether a list was given is recorded from the
    // pointers themselves.
    return new (std::nothrow)
        CImportModule(name ? name : "", includeList ? includeList : "", excludeList ? excludeList : "",
                      includeList != nullptr, excludeList != nullptr, kindFlags, moduleId, tests, importType);
}

// ---- the controller ----------------------------------------------------------------------------

CFileImportController::CFileImportController() = default;

CFileImportController::~CFileImportController() {
    ReleaseModules();
}

// Takes over the caller's reference: the row keeps it on success, and it is released when the
// module cannot describe itself. A null plug-in, as from a factory that failed, is skipped, so one
// missing module does not stop the others.
bool CFileImportController::AddModule(IWOXVideoImportPlugIn* plugIn, ReaderFactory factory) {
    if (!plugIn)
        return false;
    ImportModule row;
    row.im_Factory = factory;
    row.im_PlugIn = plugIn;
    if (FAILED(plugIn->GetModuleInfo(&row.im_Info))) {
        // A failed call may already have filled some of the strings.
        FreeInfoStrings(row.im_Info);
        plugIn->Release();
        return false;
    }
    m_modules.push_back(row);
    return true;
}

// Builds the table in search order, so moving a line changes which module gets a file that several
// would accept.
int32_t CFileImportController::InitialiseImportModules() {
    // Emptying the table first lets a repeated call rebuild it instead of doubling the rows.
    ReleaseModules();
    ProgramFileTests program;
    {
        // Copied in a scope of its own: NamedFactory takes the same lock further down and would
        // deadlock if it were still held. Tests registered later count from the next build.
        std::lock_guard lock(g_servicesLock);
        program = g_programTests;
    }
    // One instance is created to describe the module and stays in the table; the factory is stored
    // beside it to make further readers.
    const auto fromFactory = [this](ReaderFactory factory) {
        if (factory)
            AddModule(factory(), factory);
    };
    AddModule(MakeInternal(kProjectRow, OpenedType(program.projectImportType)), nullptr);
    AddModule(MakeInternal(kAlbumRow, OpenedType(program.albumImportType)), nullptr);
    AddModule(MakeInternal(kRiffRow, OpenedType(program.waveImportType)), nullptr);
    AddModule(MakeInternal(kOggRow, OpenedType(&OggImportTypeOfFile)), nullptr);
    AddModule(MakeInternal(kVfxRow, OpenedTest(&IsVideoEffectPlugInImportFile)), nullptr);
    AddModule(MakeInternal(kM3dRow, OpenedTest(&IsM3DImportFile)), nullptr);
    AddModule(MakeInternal(kT3dRow, OpenedTest(&IsT3DImportFile)), nullptr);
    AddModule(MakeInternal(kMultiAudioRow, OpenedTest(&IsMultiAudioImportFile)), nullptr);
    // The MPEG row: a woxmpeg2 instance describes it; its readers come from the module choice.
    if (IWOXVideoImportPlugIn* mpeg = CreateWoxMpeg2Reader())
        AddModule(mpeg, &CreateMpegModuleReader);
    fromFactory(&CreateWoxX3DReader);
    fromFactory(&CreateJpegVideoReader);
    fromFactory(NamedFactory("Internal WEB Stream Import"));
    AddModule(MakeInternal(kTtlRow, OpenedTest(&IsTitleImportFile)), nullptr);
    AddModule(MakeInternal(kTptRow, OpenedTest(&IsTitlePresetImportFile)), nullptr);
    AddModule(MakeInternal(kMidiRow, OpenedTest(&IsMidiImportFile)), nullptr);
    fromFactory(&CreateWoxAviModuleReader);
    fromFactory(&CreateAviVideoReader);
    AddModule(MakeInternal(kCddaRow, OpenedTest(&IsCdaImportFile)), nullptr);
    AddModule(MakeInternal(kBitmapRow, OpenedTest(&IsPictureImportFile)), nullptr);
    fromFactory(&CreateWoxWMSyncReader);
    fromFactory(NamedFactory("Internal DirectShow AVI Import"));
    fromFactory(NamedFactory("woxqtm"));
    // The two rows tested by path come last, so in an ordinary search a WAV or MP3 that an earlier
    // row recognises by its content does not get as far as the DirectShow row.
    AddModule(MakeInternal(kAiffRow, PathTest(&IsAiffImportFile)), nullptr);
    AddModule(MakeInternal(kDirectShowRow, PathTest(&IsDirectShowImportFile)), nullptr);
    return 0;
}

// Returns the import type, 0 when no module accepts the file, or one of the special codes for a
// missing or empty file. The module id is written on a match and otherwise left alone. With
// FIND_IMPORT_NEXT it is also an input, so passing the last result back in walks through all
// modules that accept the file.
int32_t CFileImportController::FindImportModule(const char* path, GUID* moduleId, uint32_t mode) {
    if (!path || !*path || !CoreFileExists(path))
        return IMPORT_TYPE_MISSING_FILE;
    if (GetFileSize64(path) == 0)
        return IMPORT_TYPE_EMPTY_FILE;
    const std::string token = ExtensionToken(path);

    auto row = m_modules.begin();
    if (mode & FIND_IMPORT_NEXT) {
        if (!moduleId)
            return 0;
        // The search resumes behind the given module: in a table A, B, C the id of B starts at C.
        // An unknown id ends the search with 0.
        row = std::find_if(m_modules.begin(), m_modules.end(), [&](const ImportModule& m) {
            return IsEqualGUID(m.im_Info.imi_ModuleId, *moduleId);
        });
        if (row == m_modules.end())
            return 0;
        ++row;
    }
    const bool byExtension = (mode & FIND_IMPORT_BY_EXTENSION) != 0;
    int32_t result = 0;
    for (; row != m_modules.end() && result == 0; ++row) {
        const ImportModule& m = *row;
        if (!m.im_PlugIn || (m.im_Flags & IMPORT_MODULE_DISABLED))
            continue;
        const uint32_t kind = m.im_Info.imi_KindFlags;
        const char* include = m.im_Info.imi_IncludeExtensions;
        const char* exclude = m.im_Info.imi_ExcludeExtensions;
        bool matched = false;
        if (HasList(include) && (kind & IMI_KIND_INCLUDE_LIST))
            matched = IsWholeToken(include, token.c_str());
        // An ordinary search is generous: an extension missing from the exclude list is good
        // enough, and a module without lists takes any file. With "AVI|BMP" excluded and that list
        // in force, a TXT file goes on to the test and an AVI file does not. A search by extension
        // accepts a hit in the include list and nothing else.
        if (!byExtension) {
            if (!matched && HasList(exclude) && (kind & IMI_KIND_EXCLUDE_LIST))
                matched = !IsWholeToken(exclude, token.c_str());
            const bool hasList = HasList(include) || HasList(exclude);
            if (!hasList)
                matched = true;
            else if (!matched)
                continue;
        } else if (!matched) {
            continue;
        }
        void* p = nullptr;
        if (FAILED(m.im_PlugIn->QueryInterface(IID_IWOXVideoStream, &p)) || !p)
            continue;
        auto* stream = static_cast<IWOXVideoStream*>(p);
        // In a search by extension the name settles it, except for modules flagged
        // IMI_KIND_OWN_FORMATS, which still have to check the file.
        if (byExtension && (!(kind & IMI_KIND_OWN_FORMATS) || !CoreFileExists(path))) {
            result = IMPORT_TYPE_BY_EXTENSION;
        } else {
            uint32_t reserved = 0, type = 0;
            // Type 0 from a module that accepted the file is replaced, because a result of 0 would
            // keep the loop running and read as "not found".
            if (stream->CheckFile(path, &reserved, &type) == S_OK)
                result = type ? int32_t(type) : IMPORT_TYPE_BY_EXTENSION;
        }
        // Balances the reference from QueryInterface and must be reached whether or not the file
        // was accepted.
        stream->Release();
        if (result != 0 && moduleId)
            *moduleId = m.im_Info.imi_ModuleId;
    }
    return result;
}

HRESULT CFileImportController::GetModuleCount(int32_t* count) {
    if (!count)
        return E_POINTER;
    *count = int32_t(m_modules.size());
    return S_OK;
}

// The pointer leads into the table itself, so it must not be kept across a rebuild or
// ReleaseModules.
ImportModule* CFileImportController::FindRow(const GUID& moduleId) {
    for (ImportModule& m : m_modules)
        if (IsEqualGUID(m.im_Info.imi_ModuleId, moduleId))
            return &m;
    return nullptr;
}

HRESULT CFileImportController::GetReaderForModule(GUID moduleId, IWOXVideoImportPlugIn** reader,
                                                  uint32_t requestFlags) {
    if (!reader)
        return E_POINTER;
    ImportModule* row = FindRow(moduleId);
    if (!row)
        return E_FAIL;
    // Without IMPORT_READER_OWN the caller borrows the table's own instance. No reference is
    // added, so the caller must not release it and may use it only while the table stands.
    if (!(requestFlags & IMPORT_READER_OWN)) {
        *reader = row->im_PlugIn;
        return S_OK;
    }
    // A pooled wrapper needs three things: a module for which GetModuleColour answers yes, pooling
    // not switched off, and a factory. Otherwise a factory gives a plain wrapper around a reader
    // of its own.
    if (GetModuleColour(moduleId, nullptr) && !ReaderPoolingOff() && row->im_Factory)
        *reader = CreatePooledReaderWrapper(row->im_Factory, this, requestFlags, moduleId);
    else if (row->im_Factory)
        *reader = CreateReaderWrapper(row->im_Factory);
    return S_OK;
}

HRESULT CFileImportController::GetModulePlugIn(int32_t index, IWOXVideoImportPlugIn** object, uint32_t) {
    if (!object)
        return E_POINTER;
    if (index < 0 || size_t(index) >= m_modules.size())
        return E_FAIL;
    // The plug-in is lent without an added reference, and the index is valid until the table is
    // rebuilt.
    const ImportModule& m = *std::next(m_modules.begin(), index);
    if (!m.im_PlugIn)
        return E_FAIL;
    *object = m.im_PlugIn;
    return S_OK;
}

HRESULT CFileImportController::GetModuleFlags(GUID moduleId, uint32_t* moduleFlags, uint32_t* kindFlags) {
    const ImportModule* row = FindRow(moduleId);
    if (!row)
        return E_FAIL;
    // Either output may be null when the caller wants just the other.
    if (moduleFlags)
        *moduleFlags = row->im_Flags;
    if (kindFlags)
        *kindFlags = row->im_Info.imi_KindFlags;
    return S_OK;
}

HRESULT CFileImportController::SetModuleFlags(GUID moduleId, uint32_t moduleFlags) {
    ImportModule* row = FindRow(moduleId);
    if (!row)
        return E_FAIL;
    // Replaces the whole flag word. To change one bit, such as IMPORT_MODULE_DISABLED, read the
    // present flags with GetModuleFlags first.
    row->im_Flags = moduleFlags;
    return S_OK;
}

// Releases each plug-in and frees the strings copied for its row. A further call finds an empty
// table, so DestroyFileImportController and the destructor can both come through here.
int32_t CFileImportController::ReleaseModules() {
    for (ImportModule& m : m_modules) {
        if (m.im_PlugIn)
            m.im_PlugIn->Release();
        FreeInfoStrings(m.im_Info);
    }
    m_modules.clear();
    return 0;
}

HRESULT CFileImportController::GetControllerFlags(uint32_t* flags) {
    if (!flags)
        return E_POINTER;
    *flags = m_flags;
    return S_OK;
}

int32_t CFileImportController::SetControllerFlag(uint32_t mask, BOOL on) {
    // Atomic updates, so two threads changing different bits do not lose each other's change.
    if (on)
        m_flags.fetch_or(mask);
    else
        m_flags.fetch_and(~mask);
    return 0;
}

// ---- the process-wide controller ----------------------------------------------------------------

void CreateFileImportController() {
    if (g_controller.load())
        return;
    auto* controller = new CFileImportController;
    // Published before the table is filled: code run by the factories can already reach the
    // controller, but may see a table that is still growing.
    g_controller = controller;
    controller->InitialiseImportModules();
}

void DestroyFileImportController() {
    // The exchange hands the pointer to one caller alone, so a second call finds null and nothing
    // is deleted twice.
    CFileImportController* controller = g_controller.exchange(nullptr);
    if (!controller)
        return;
    controller->ReleaseModules();
    controller->ReleaseAllPoolReaders();
    delete controller;
}

CFileImportController* GetImportController() {
    return g_controller.load();
}

void SetImportControllerServices(const ImportControllerServices* services) {
    NoteServiceSeam("SetImportControllerServices", services != nullptr);
    std::lock_guard lock(g_servicesLock);
    // A null table puts back the empty services, which the readers of the hooks treat as "not
    // provided".
    g_services = services ? *services : ImportControllerServices{};
    NoteServiceTable("SetImportControllerServices", &g_services);
}

// The tests are copied, and null clears them. A table that is already built keeps the functions it
// was given.
void SetProgramFileTests(const ProgramFileTests* tests) {
    std::lock_guard lock(g_servicesLock);
    g_programTests = tests ? *tests : ProgramFileTests{};
}

// A null factory removes the name. InitialiseImportModules looks up fixed names, so the text must
// match one of them exactly to have any effect.
void RegisterImportReaderFactory(const char* rowName, ReaderFactory factory) {
    if (!rowName)
        return;
    std::lock_guard lock(g_servicesLock);
    if (factory)
        NamedFactories()[rowName] = factory;
    else
        NamedFactories().erase(rowName);
}

bool IsHardwareReadingAllowedByController() {
    CFileImportController* controller = g_controller.load();
    uint32_t flags = 0;
    if (!controller || FAILED(controller->GetControllerFlags(&flags)))
        return false;
    const ImportControllerServices s = Services();
    // The forced flag skips both the renderer test and the off flag, but not the video option
    // below. With forced and off both set and the option clear, the answer is true.
    if (!(flags & FIC_HARDWARE_READING_FORCED)) {
        const bool renderer = s.activeVideoModeHasHardwareRenderer && s.activeVideoModeHasHardwareRenderer();
        if (!renderer || (flags & FIC_HARDWARE_READING_OFF))
            return false;
    }
    // Without the hook no option counts as set, so hardware reading stays allowed.
    const uint32_t options = s.videoOptionFlags ? s.videoOptionFlags() : 0;
    return (options & VIDEO_OPTION_NO_HARDWARE_READING) == 0;
}

MpegModule ChooseMpegModule() {
    return IsHardwareReadingAllowedByController() ? MpegModule::WoxDSRead : MpegModule::WoxMpeg2;
}

// The choice is made anew for each reader, so a changed flag or option affects the next reader and
// leaves existing ones as they are.
IWOXVideoImportPlugIn* CreateMpegModuleReader() {
    return ChooseMpegModule() == MpegModule::WoxDSRead ? CreateWoxDSReader() : CreateWoxMpeg2Reader();
}

// ---- extensions and file-dialog filters --------------------------------------------------------

bool HasImportExtension(const char* path, uint32_t required, uint32_t excluded) {
    CFileImportController* controller = g_controller.load();
    if (!controller || !path)
        return false;
    char ext[MAX_PATH] = {};
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    if (ext[0] != '.' || ext[1] == '\0')
        return false;
    for (const ImportModule& m : controller->Modules()) {
        const char* include = m.im_Info.imi_IncludeExtensions;
        const uint32_t kind = m.im_Info.imi_KindFlags;
        if (!include || std::strlen(include) <= 1)
            continue;
        // One common bit is enough to satisfy the required mask or to be barred by the excluded
        // one; a mask of 0 switches its condition off.
        if ((required && !(kind & required)) || (excluded && (kind & excluded)))
            continue;
        if (IsWholeToken(include, ext + 1))
            return true;
    }
    return false;
}

bool HasOutsideImportExtension(const char* path) {
    return HasImportExtension(path, 0, IMI_KIND_OWN_FORMATS);
}

namespace {

struct FilterPass {
    // The masks select modules as in HasImportExtension. The start text is already in pattern form
    // and goes in front of the collected extensions.
    uint32_t id, required, excluded;
    const char* start;
};

const FilterPass kFilterPasses[] = {
    {2712, 0, IMI_KIND_OWN_FORMATS, "*.OVQ;"},     {2713, IMI_KIND_AUDIO, 0, ""},
    {3604, 0, IMI_KIND_OWN_FORMATS, ""},           {6531, IMI_KIND_EXCLUDE_LIST, IMI_KIND_AUDIO, ""},
    {7359, IMI_KIND_AUDIO, IMI_KIND_AUDIO_CD, ""}, {8463, 0, IMI_KIND_OWN_FORMATS, "*.OVQ;*.MFI;"},
};

FilterPass PassOf(uint32_t id) {
    for (const FilterPass& p : kFilterPasses)
        if (p.id == id)
            return p;
    // An id without an entry sets no conditions of its own, so it gathers the extensions of all
    // modules not kept out of filters.
    return FilterPass{id, 0, 0, ""};
}

} // namespace

std::string BuildImportFilter(uint32_t filterId) {
    // A filter text the string table lacks shows its patterns as its own description.
    std::string text = LoadResStringDefault(filterId, "%|%||");
    // These two texts are returned as they stand, without any replacement of '%'.
    if (filterId == 8070 || filterId == 8072)
        return text;
    std::vector<FilterPass> passes;
    // This filter joins two selections in order. Duplicates are not removed, so an extension
    // listed by several modules appears once for each.
    if (filterId == 7868)
        passes = {PassOf(6531), PassOf(3604)};
    else
        passes = {PassOf(filterId)};

    std::string list = passes.front().start;
    bool first = true;
    if (CFileImportController* controller = g_controller.load()) {
        for (const FilterPass& pass : passes) {
            const uint32_t excluded = pass.excluded | IMI_KIND_NOT_IN_FILTERS;
            for (const ImportModule& m : controller->Modules()) {
                const char* include = m.im_Info.imi_IncludeExtensions;
                const uint32_t kind = m.im_Info.imi_KindFlags;
                if (!include || std::strlen(include) <= 1)
                    continue;
                if ((pass.required && !(kind & pass.required)) || (kind & excluded))
                    continue;
                // The first "*." is written here once; those of the later extensions come from
                // replacing the separators below.
                if (first) {
                    list += "*.";
                    first = false;
                }
                list += include;
                // A list may already end in a separator, and a doubled one would turn into an
                // empty pattern.
                if (list.back() != '|')
                    list += '|';
            }
        }
    }
    // A separator left at the end would become a dangling ";*." in the patterns.
    while (!list.empty() && list.back() == '|')
        list.pop_back();
    std::string patterns;
    for (char c : list) {
        // "*.ALB|PLR|OGG" becomes "*.ALB;*.PLR;*.OGG".
        if (c == '|')
            patterns += ";*.";
        else
            patterns += c;
    }
    std::string out;
    for (char c : text) {
        // Each '%' takes the full pattern text, while the bars of the filter text stay. With the
        // patterns "*.ALB;*.PLR", the default "%|%||" gives "*.ALB;*.PLR|*.ALB;*.PLR||".
        if (c == '%')
            out += patterns;
        else
            out += c;
    }
    return out;
}

// ---- file dialogs --------------------------------------------------------------------------

namespace {

// The chosen text through the answer hook; empty when cancelled (headless without answers).
std::string AskImportPath(const char* kind, UINT titleId, const char* folder, const char* name,
                          uint32_t filterId) {
    // The question carries the proposed path on its first line and the filter on the next. A slash
    // is put between folder and name only when both are there and the folder does not end in one.
    std::string proposal = folder ? folder : "";
    if (!proposal.empty() && proposal.back() != '/' && name && *name)
        proposal += '/';
    proposal += name ? name : "";
    proposal += "\n" + BuildImportFilter(filterId);
    std::string chosen;
    win32::Question q;
    q.kind = kind;
    q.caption = LoadResStringDefault(titleId, "");
    q.text = proposal;
    // Cancel is the default, so a question nobody answers ends as an empty path.
    q.defaultAnswer = IDCANCEL;
    q.pathAnswer = &chosen;
    return win32::Ask(q) == IDOK ? chosen : std::string();
}

} // namespace

bool BrowseForImportFile(char* outPath, UINT titleId, const char* folder, const char* name, uint32_t filterId,
                         DWORD, HWND) {
    if (!outPath)
        return false;
    // Emptied before asking, so the caller finds an empty string after a cancelled or refused
    // choice.
    outPath[0] = '\0';
    const std::string chosen = AskImportPath("FileDialog", titleId, folder, name, filterId);
    // The caller's buffer must hold MAX_PATH characters. With the terminator included, a path of
    // up to 259 characters fits; a longer one is refused, not cut.
    if (chosen.empty() || chosen.size() >= MAX_PATH)
        return false;
    std::memcpy(outPath, chosen.c_str(), chosen.size() + 1);
    return true;
}

bool BrowseForImportFiles(std::vector<std::string>* paths, UINT titleId, const char* folder, const char* name,
                          uint32_t filterId, DWORD, HWND) {
    if (!paths)
        return false;
    paths->clear();
    const std::string chosen = AskImportPath("MultiFileDialog", titleId, folder, name, filterId);
    size_t start = 0;
    // The answer holds one path per line. Empty lines and paths of MAX_PATH characters or more are
    // dropped without failing the rest: "a.avi", an empty line and "b.avi" give two paths.
    while (start < chosen.size()) {
        size_t end = chosen.find('\n', start);
        if (end == std::string::npos)
            end = chosen.size();
        if (end > start && end - start < MAX_PATH)
            paths->push_back(chosen.substr(start, end - start));
        start = end + 1;
    }
    // False means that no usable path was left, whether the dialog was cancelled or every line was
    // dropped.
    return !paths->empty();
}

uint32_t GetStreamFormatKey(IWOXVideoStream* reader) {
    if (!reader)
        return 0;
    VideoStreamInfo info = {};
    // The record states its own size before the call. A null reader and a failed call both give 0,
    // so the caller cannot tell them from a format code of 0.
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    return SUCCEEDED(reader->GetStreamInfo(&info)) ? info.vsi_FormatCode : 0u;
}
