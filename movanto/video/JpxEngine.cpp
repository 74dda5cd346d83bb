/*
 * Reaches the picture engine in a separately loaded module and answers questions about play list
 * objects with it. Two routes lead to a file: captions, angle, region and adjustments of an object
 * go through its project's long-lived session, while file queries, object sizes and frame
 * rendering open an engine of their own for one call. The session map owns one reference to each
 * session, and a borrower adds one and gives it back. AddRefJPXSession has to run for a project
 * before the session queries find anything. The module handle, the session map and a session's
 * render options are each guarded by a lock of their own.
 */
#include "video/JpxEngine.h"

#include "core/ComponentLibrary.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectSizes.h"
#include "video/PhotoProjects.h"
#include "video/VideoFrameAllocator.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

std::atomic<uint32_t (*)()> g_optionQuery{nullptr};
std::atomic<JpxCaptionTitleMaker> g_titleMaker{nullptr};

std::mutex g_moduleLock;
HMODULE g_module = nullptr;

// Guards the map and g_hookAdded. It is not held while a file is opened or closed.
std::mutex g_sessionLock;
std::unordered_map<const ProjektInfo*, CJPXSession*> g_sessions;
bool g_hookAdded = false;

// Releases whatever one engine call sequence holds: the file id, then the engine.
struct EngineFile {
    IJpxEngine* engine = nullptr;
    JPXFILEID id{};
    bool open = false;
    // The file goes before the engine, because Close is a call on that engine.
    ~EngineFile() {
        if (open)
            engine->Close(id, 0);
        if (engine)
            engine->Release();
    }
    // Module, engine and file; false when any of them cannot be had.
    bool Open(const char* fileName) {
        engine = CreateJpxEngine(LoadJpxModule());
        if (!engine)
            return false;
        // Set only on success: OpenJpxFile has already closed the id when the name fails, and the
        // destructor must not close it twice.
        open = SUCCEEDED(OpenJpxFile(engine, &id, fileName));
        return open;
    }
};

bool ProjectPicturePath(const ProjektInfo* project, char* path) {
    if (!project || !project->pi_FileName[0])
        return false;
    // The 2 stands for a separator and the terminator: 200 and 58 characters make 260 and fit
    // MAX_PATH, 200 and 59 do not.
    if (std::strlen(project->pi_DirName) + std::strlen(project->pi_FileName) + 2 > MAX_PATH)
        return false;
    CombinePath(path, project->pi_DirName, project->pi_FileName);
    return true;
}

bool IsPictureObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_PICTURE);
}

// The object's bypass bit counts only when bit 0 of mode is set; with mode 0 it is ignored.
bool Bypassed(const PlayListEntry* object, uint32_t mode) {
    return (mode & 1u) && (object->ple_FXBypassGroups & JPX_BYPASS_FLAG);
}

// GetPropertyEx with a record of this build's size; the record must come back unchanged in size.
HRESULT ReadRecord(IJpxEngine* engine, const JPXFILEID& id, REFGUID set, REFGUID property, uint32_t type,
                   uint32_t size, void* data) {
    JpxPropertyRecord record{};
    record.recordSize = sizeof record;
    record.dataSize = size;
    record.dataType = type;
    record.data = data;
    const HRESULT hr = engine->GetPropertyEx(id, set, property, JPX_PROPERTY_GET, 0, &record);
    // A changed data pointer is refused as well, since the result would then not be in the
    // caller's buffer.
    if (SUCCEEDED(hr) && (record.recordSize != sizeof record || record.data != data))
        return E_UNEXPECTED;
    return hr;
}

HRESULT ReadAngleAndRegion(IJpxEngine* engine, const JPXFILEID& id, double* angle, RECT* rect) {
    HRESULT hr = engine->SetOption(id, JPXSET_Picture, JPXOPT_PictureData, 0, 0, 1);
    if (FAILED(hr))
        return hr;
    if (angle) {
        // Read into a local, so the caller's angle keeps its value when the query fails.
        double a = 0.0;
        hr = ReadRecord(engine, id, JPXSET_Picture, JPXPROP_Angle, JPX_DATA_DOUBLE, sizeof a, &a);
        if (FAILED(hr))
            return hr;
        *angle = a;
    }
    if (rect) {
        // The record works both ways: the size goes in and the region comes back in its scale.
        // Only the extent counts, so a rectangle 10, 20, 110, 70 is sent as 0, 0, 100, 50.
        int32_t r[4] = {0, 0, int32_t(rect->right - rect->left), int32_t(rect->bottom - rect->top)};
        hr = ReadRecord(engine, id, JPXSET_Picture, JPXPROP_Region, JPX_DATA_RECT, sizeof r, r);
        if (FAILED(hr))
            return hr;
        *rect = RECT{r[0], r[1], r[2], r[3]};
    }
    return hr;
}

HRESULT ReadImageSize(IJpxEngine* engine, const JPXFILEID& id, int32_t size[2]) {
    // The property call takes the address of a pointer to the data, hence the extra variable. The
    // caller's size is written only on success.
    int32_t wh[2] = {0, 0};
    void* data = wh;
    DWORD bytes = sizeof wh;
    const HRESULT hr = engine->Property(id, JPXPROP_ImageSize, JPX_PROPERTY_GET, &data, &bytes);
    if (SUCCEEDED(hr)) {
        size[0] = wh[0];
        size[1] = wh[1];
    }
    return hr;
}

// The map is keyed by the project's address. An entry that outlived its project could be found for
// a new one placed at the same address.
void OnProjectFreed(ProjektInfo* project) {
    ReleaseProjectJPXSession(project);
}

} // namespace

void SetJpxOptionQuery(uint32_t (*query)()) {
    g_optionQuery.store(query);
}

HMODULE LoadJpxModule() {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    if (!g_module)
        g_module = LoadComponentLibrary(JPX_MODULE_NAME);
    return g_module;
}

// Engines and sessions have to be released before this, because their code lives in the module
// freed here.
void UnloadJpxModule() {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    if (!g_module)
        return;
    if (auto canUnload = reinterpret_cast<JpxCanUnloadNowFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(g_module, "CanUnloadNow"))))
        canUnload();
    FreeLibrary(g_module);
    g_module = nullptr;
}

IJpxEngine* CreateJpxEngine(HMODULE module) {
    if (!module)
        return nullptr;
    auto create = reinterpret_cast<JpxCreateEngineFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "CreateEngine")));
    if (!create)
        return nullptr;
    IJpxEngine* engine = nullptr;
    // A success code with a null engine counts as a failure too.
    if (create(0, &engine) < 0 || !engine)
        return nullptr;
    return engine;
}

// Opening takes two steps: Open hands out an id, then the file name is set on it as a property.
HRESULT OpenJpxFile(IJpxEngine* engine, JPXFILEID* id, const char* fileName) {
    if (!engine || !id || !fileName)
        return E_INVALIDARG;
    DWORD value = 0;
    HRESULT hr = engine->Open(GUID_NULL, id, CLSID_JpxPictureFile, 0, &value);
    if (FAILED(hr))
        return hr;
    // The whole zero-filled buffer is sent with its full size, not the text length. Copying at
    // most one byte less than that keeps the terminator, so a longer name is cut.
    char name[JPX_FILE_NAME_SIZE] = {};
    std::memcpy(name, fileName, std::min(std::strlen(fileName), sizeof name - 1));
    void* data = name;
    DWORD size = sizeof name;
    hr = engine->Property(*id, JPXPROP_FileName, JPX_PROPERTY_SET, &data, &size);
    // After a failure the caller has only the engine left to release.
    if (FAILED(hr))
        engine->Close(*id, 0);
    return hr;
}

CJPXSession::CJPXSession(IJpxEngine* engine, const JPXFILEID& id)
    : CUnknown("CJPXSession", nullptr), m_engine(engine), m_id(id) {}

CJPXSession::~CJPXSession() {
    if (m_engine) {
        m_engine->Close(m_id, 0);
        m_engine->Release();
    }
}

CJPXSession* CreateJPXSession(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    IJpxEngine* engine = CreateJpxEngine(LoadJpxModule());
    if (!engine)
        return nullptr;
    JPXFILEID id{};
    if (FAILED(OpenJpxFile(engine, &id, fileName))) {
        engine->Release();
        return nullptr;
    }
    // The result is ignored, so the session is kept even if the option is refused;
    // ReadAngleAndRegion sets it again and checks it.
    engine->SetOption(id, JPXSET_Picture, JPXOPT_PictureData, 0, 0, 1);
    CJPXSession* session = new (std::nothrow) CJPXSession(engine, id);
    // Without a session object no destructor runs, so the file and the engine are given back by
    // hand.
    if (!session) {
        engine->Close(id, 0);
        engine->Release();
        return nullptr;
    }
    session->AddRef();
    return session;
}

void AddRefJPXSession(ProjektInfo* project) {
    char path[MAX_PATH];
    if (!IsJpxSupportEnabled() || !ProjectPicturePath(project, path))
        return;
    {
        // This first look saves opening the file when a session exists. The lock is dropped for
        // the slow opening, so two threads can both get past it; emplace below settles which
        // session stays.
        std::lock_guard<std::mutex> lock(g_sessionLock);
        if (g_sessions.count(project))
            return;
    }
    CJPXSession* session = CreateJPXSession(path);
    if (!session)
        return;
    std::lock_guard<std::mutex> lock(g_sessionLock);
    // Added before the first session is stored, so no stored session misses its project's end. If
    // adding it fails, the next new session tries again.
    if (!g_hookAdded)
        g_hookAdded = AddProjektFreedHook(&OnProjectFreed);
    auto [it, inserted] = g_sessions.emplace(project, session);
    if (!inserted)
        session->Release(); // another thread was first
}

void ReleaseProjectJPXSession(ProjektInfo* project) {
    CJPXSession* session = nullptr;
    {
        // The entry is taken out under the lock but released after it, so closing the file does
        // not hold up other threads. A borrower's reference keeps the session alive until that is
        // released too.
        std::lock_guard<std::mutex> lock(g_sessionLock);
        auto it = g_sessions.find(project);
        if (it == g_sessions.end())
            return;
        session = it->second;
        g_sessions.erase(it);
    }
    session->Release();
}

CJPXSession* GetObjectJPXSession(const PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_sessionLock);
    auto it = g_sessions.find(object->ple_PI);
    if (it == g_sessions.end())
        return nullptr;
    // Counted while the lock is held; otherwise another thread could drop the map's reference
    // between the find and this line and destroy the session.
    it->second->AddRef();
    return it->second;
}

bool IsJpxSupportEnabled() {
    // Loaded once, so the null test and the call use the same pointer. No registered query means
    // the support is off.
    uint32_t (*query)() = g_optionQuery.load();
    return query && (query() & JPX_PROGRAM_OPTION);
}

bool IsJpxPicture(const PlayListEntry* object) {
    return IsPictureObject(object) && !(object->ple_PictureFlags2 & JPX_NO_PROCESSING_FLAG) &&
           IsJpxSupportEnabled();
}

// Reads the engine's adjustments flag with text and picture rendering switched off for the moment,
// then puts both back. If the flag is clear, a turned picture can still count as adjusted.
bool JpxHasAdjustments(const PlayListEntry* object) {
    CJPXSession* session = GetObjectJPXSession(object);
    if (!session)
        return false;
    IJpxEngine* e = session->Engine();
    const JPXFILEID& id = session->FileId();
    // Covers reading, switching and restoring as one step. Without it a second thread could read
    // both options as 0 while the first has them off, and would then skip the angle test below.
    std::unique_lock<std::mutex> optionLock(session->OptionLock());
    DWORD textD = 0, pictureD = 0;
    // An option that cannot be read counts as off, so it is neither switched off nor switched on
    // afterwards.
    if (FAILED(e->GetOption(id, JPXSET_Text, JPXOPT_Render, 0, 0, &textD)))
        textD = 0;
    if (FAILED(e->GetOption(id, JPXSET_Picture, JPXOPT_Render, 0, 0, &pictureD)))
        pictureD = 0;
    if (textD)
        e->SetOption(id, JPXSET_Text, JPXOPT_Render, 0, 0, 0);
    if (pictureD)
        e->SetOption(id, JPXSET_Picture, JPXOPT_Render, 0, 0, 0);
    uint32_t flag = 0;
    void* data = &flag;
    DWORD size = sizeof flag;
    if (FAILED(e->Property(id, JPXPROP_Adjustments, JPX_PROPERTY_GET, &data, &size)))
        flag = 0;
    // Only what was on before is switched on again.
    if (textD)
        e->SetOption(id, JPXSET_Text, JPXOPT_Render, 0, 0, 1);
    if (pictureD)
        e->SetOption(id, JPXSET_Picture, JPXOPT_Render, 0, 0, 1);
    // The angle query below does not touch the render options, so the lock is no longer needed.
    optionLock.unlock();
    bool result = flag != 0;
    // With the flag at 0 and an angle of 90 the answer is true, but only if picture rendering was
    // on; otherwise the angle is not asked for.
    if (!result && pictureD) {
        double angle = 0.0;
        result = SUCCEEDED(GetJpxObjectInfo(object, &angle, nullptr)) && angle != 0.0;
    }
    session->Release();
    return result;
}

// The cheap flag tests come first; only the last one queries the engine. A picture whose project
// has no session yields false.
bool JpxObjectNeedsRender(const PlayListEntry* object, uint32_t mode) {
    return IsJpxPicture(object) && !Bypassed(object, mode) && JpxHasAdjustments(object);
}

IWOXVideoFrame* RenderJpxFrame(IWOXVideoFrame* frame, const PlayListEntry* object, SIZE* size) {
    char path[MAX_PATH];
    // Mode 0 leaves the bypass bit out, so a caller that honours it has to test that itself.
    if (!frame || !object || !object->ple_PI || !JpxObjectNeedsRender(object, 0) ||
        !ProjectPicturePath(object->ple_PI, path))
        return nullptr;
    // A private engine and file rather than the session: the options set below need no restoring
    // and cannot disturb the session's queries.
    EngineFile file;
    if (!file.Open(path))
        return nullptr;
    IJpxEngine* e = file.engine;
    e->SetOption(file.id, JPXSET_Picture, JPXOPT_PictureData, 0, 0, 1);
    e->SetOption(file.id, JPXSET_Text, JPXOPT_Render, 0, 0, 0);
    IWOXVideoFrame* result = nullptr;
    if (SUCCEEDED(e->SetInputFrame(file.id, 0, CLSID_JpxPictureFile, frame))) {
        IWOXVideoAllocator* allocator = nullptr;
        GetGlobalVideoAllocator(&allocator);
        e->SetAllocator(file.id, allocator, 0);
        if (SUCCEEDED(e->Process(file.id, 0, CLSID_JpxPictureFile)) &&
            SUCCEEDED(e->GetOutputFrame(file.id, 0, &result)) && result && size) {
            // If the size cannot be read the frame is still returned and *size keeps its old
            // value, so callers should preset it.
            int32_t wh[2];
            if (SUCCEEDED(ReadImageSize(e, file.id, wh)))
                *size = SIZE{wh[0], wh[1]};
        }
        // The engine lets go of the allocator before our own reference to it is released.
        e->SetAllocator(file.id, nullptr, 0);
        if (allocator)
            allocator->Release();
    }
    // The reference obtained from GetOutputFrame passes to the caller.
    return result;
}

HRESULT GetJpxCaption(const PlayListEntry* object, char* heading96, char* body, uint32_t bodySize) {
    if (!object || !heading96 || !body || bodySize == 0)
        return E_INVALIDARG;
    if (!IsJpxPicture(object))
        return E_FAIL;
    CJPXSession* session = GetObjectJPXSession(object);
    if (!session)
        return E_FAIL;
    // The heading is read first, so a failing body query returns an error with heading96 already
    // filled. The buffer must hold JPX_CAPTION_HEADING_SIZE bytes.
    HRESULT hr = ReadRecord(session->Engine(), session->FileId(), JPXSET_Text, JPXPROP_CaptionHeading,
                            JPX_DATA_FIXED_TEXT, JPX_CAPTION_HEADING_SIZE, heading96);
    if (SUCCEEDED(hr))
        hr = ReadRecord(session->Engine(), session->FileId(), JPXSET_Text, JPXPROP_CaptionBody, JPX_DATA_TEXT,
                        bodySize, body);
    session->Release();
    return hr;
}

HRESULT GetJpxCaptionExtra(const PlayListEntry* object, char* extra40) {
    if (!object || !extra40)
        return E_INVALIDARG;
    if (!IsJpxPicture(object))
        return E_FAIL;
    CJPXSession* session = GetObjectJPXSession(object);
    if (!session)
        return E_FAIL;
    // The buffer must hold JPX_CAPTION_EXTRA_SIZE bytes, as that size is what the engine is told.
    const HRESULT hr = ReadRecord(session->Engine(), session->FileId(), JPXSET_Text, JPXPROP_CaptionExtra,
                                  JPX_DATA_FIXED_TEXT, JPX_CAPTION_EXTRA_SIZE, extra40);
    session->Release();
    return hr;
}

HRESULT GetJpxFileInfo(const char* fileName, double* angle, RECT* rect) {
    if (!fileName)
        return E_INVALIDARG;
    if (!IsJpxSupportEnabled())
        return E_FAIL;
    EngineFile file;
    if (!file.Open(fileName))
        return E_FAIL;
    // The query finishes before file leaves scope, which closes the id and releases the engine.
    return ReadAngleAndRegion(file.engine, file.id, angle, rect);
}

HRESULT GetJpxObjectInfo(const PlayListEntry* object, double* angle, RECT* rect) {
    if (!object)
        return E_INVALIDARG;
    if (!IsJpxPicture(object))
        return E_FAIL;
    CJPXSession* session = GetObjectJPXSession(object);
    if (!session)
        return E_FAIL;
    // Either output may be null and is then not asked for. If the region fails, an angle already
    // read stays written.
    const HRESULT hr = ReadAngleAndRegion(session->Engine(), session->FileId(), angle, rect);
    session->Release();
    return hr;
}

void GetJpxRegionRect(RECT* out, const PlayListEntry* object, uint32_t mode) {
    if (!out)
        return;
    *out = RECT{0, 0, 0, 0};
    if (!IsJpxPicture(object) || Bypassed(object, mode))
        return;
    SIZE media{0, 0};
    GetPLEMediaSize(&media, const_cast<PlayListEntry*>(object));
    if (media.cx <= 0 || media.cy <= 0)
        return;
    const RECT full{0, 0, media.cx, media.cy};
    // Starts as the full picture because the query takes its scale from it. For media of 4000 by
    // 3000, a region 500, 0, 3500, 3000 is handed out, while 0, 0, 4000, 3000 equals the full
    // picture and leaves *out empty.
    RECT region = full;
    if (FAILED(GetJpxObjectInfo(object, nullptr, &region)) || EqualRect(&region, &full))
        return;
    *out = region;
}

HRESULT GetJpxFileSize(const char* fileName, int32_t size[2]) {
    if (!fileName || !size)
        return E_INVALIDARG;
    if (!IsJpxSupportEnabled())
        return E_FAIL;
    EngineFile file;
    if (!file.Open(fileName))
        return E_FAIL;
    file.engine->SetOption(file.id, JPXSET_Picture, JPXOPT_PictureData, 0, 0, 1);
    return ReadImageSize(file.engine, file.id, size);
}

HRESULT GetJpxObjectSize(const PlayListEntry* object, int32_t size[2]) {
    if (!object)
        return E_INVALIDARG;
    char path[MAX_PATH];
    // Goes by the file path and not the session, so it also works for a project that holds none.
    if (!IsJpxPicture(object) || !ProjectPicturePath(object->ple_PI, path))
        return E_FAIL;
    return GetJpxFileSize(path, size);
}

int GetJpxFileQuarterTurn(const char* fileName) {
    double angle = 0.0;
    if (FAILED(GetJpxFileInfo(fileName, &angle, nullptr)))
        return 0;
    return AngleToQuarterTurns(angle);
}

bool AppendJpxExtension(char* out, const char* name) {
    // The 5 is the four characters of the extension and the terminator: a name of 255 characters
    // fits, one of 256 is refused.
    if (!out || !name || std::strlen(name) + 5 > MAX_PATH)
        return false;
    std::strcpy(out, name);
    std::strcat(out, ".jpx");
    return true;
}

bool MakeJpxSideFileName(char* out, const ProjektInfo* project) {
    char path[MAX_PATH];
    // The extension is added, not exchanged: "a.jp2" becomes "a.jp2.jpx".
    return ProjectPicturePath(project, path) && AppendJpxExtension(out, path);
}

void SetJpxCaptionTitleMaker(JpxCaptionTitleMaker maker) {
    g_titleMaker.store(maker);
}

void ApplyJpxSideFileCaption(PlayListEntry* object, uint32_t flags, uint32_t argument) {
    char side[MAX_PATH];
    if (!IsPictureObject(object) || !object->ple_PI || !IsJpxSupportEnabled() ||
        !MakeJpxSideFileName(side, object->ple_PI))
        return;
    struct stat st;
    // A folder of that name does not count as a side file.
    if (stat(side, &st) != 0 || !S_ISREG(st.st_mode) || !(flags & 0x80u))
        return;
    // Loaded once, so a maker registered meanwhile cannot come between the test and the call.
    if (JpxCaptionTitleMaker maker = g_titleMaker.load())
        maker(object, side, argument);
}

// The project's session stays open; only the object's cached bitmaps and its changed bit are
// touched.
void InvalidateJpxPicture(PlayListEntry* object) {
    if (!object)
        return;
    InvalidatePLEBitmapCache(object, PLE_BITMAPS_RED_EYE);
    object->ple_Flags |= PLE_CHANGED;
}
