/*
 * Saves and restores the disc encoder's state with a project: the disc type, the module's opaque
 * state blob where the type has one, and the settings record. Saving goes either to chunks of an
 * open target or to the project's INI section; loading takes each part from text handed in or,
 * without it, from the same INI section. The type is handled first because the table row it
 * selects decides whether a blob follows and which preset goes with it. Inner steps throw
 * CInfoException, which the save and load functions log and turn into a result code.
 */
#include "disc/DiscEncoderSettings.h"

#include "Formate/ExportSettingsStore.h"
#include "Formate/import/ImportInterfaces.h"
#include "RuViCore/CoreFile.h"
#include "audio/Riffsupp.h"
#include "core/Exceptions.h"
#include "core/ProgramPaths.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"
#include "project/ProjectFileName.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kSection[] = "ENCODERSETTINGS";
constexpr char kMainSection[] = "DiscMaker";
constexpr DWORD kMainSettingsFile = PROFILE_USE_SECONDARY | PROFILE_SECONDARY_SETTINGS;
constexpr FOURCC kLastSettingChunk = mmioFOURCC('D', 'P', 'L', 'S');
constexpr FOURCC kEncoderStateChunk = mmioFOURCC('D', 'P', 'E', 'S');
constexpr FOURCC kSettingsHostChunk = mmioFOURCC('D', 'P', 'S', 'H');

// A disc type, the preset passed to the module with its blob, and whether a blob is stored for it
// at all.
struct StoredType {
    int32_t type;
    int32_t preset;
    bool blob;
};
// The first row is also the fallback for unlisted types, so it must stay first. Type 9, for
// example, has no row and is treated as type 0 with preset 27 and a blob.
const StoredType kStored[] = {{0, 27, true},  {1, 28, true},  {2, 29, true},   {3, 31, true},
                              {4, 0, false},  {5, 0, false},  {6, 0, false},   {7, 0, false},
                              {8, 53, true},  {11, 46, true}, {12, 73, false}, {13, 93, true},
                              {14, 92, true}};

const StoredType& RowOf(int32_t type) {
    for (const StoredType& row : kStored)
        if (row.type == type)
            return row;
    return kStored[0];
}

// The module's IWOXStatus, released at the end of the scope.
class StatusOfModule {
public:
    // Throws unless it ends with a usable pointer. A throwing constructor runs no destructor, so
    // the destructor can release without a null test.
    StatusOfModule() {
        IWOXVideoExport* module = GetDiscEncoderModule();
        if (!module)
            throw CInfoException(E_FAIL, "no disc encoder module");
        const HRESULT hr = module->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&m_status));
        if (FAILED(hr))
            throw CInfoException(hr, "no IWOXStatus");
        if (!m_status)
            throw CInfoException(E_POINTER, "no IWOXStatus");
    }
    ~StatusOfModule() { m_status->Release(); }
    // A copy would release the same reference twice.
    StatusOfModule(const StatusOfModule&) = delete;
    StatusOfModule& operator=(const StatusOfModule&) = delete;
    IWOXStatus* operator->() const { return m_status; }

private:
    IWOXStatus* m_status = nullptr;
};

// The module's blob size (code 1 when it does not answer one that fits the stores).
uint32_t BlobSize(const StatusOfModule& status) {
    // A null buffer asks for the size only. The upper limit of 0x1000000 (16 MiB) also keeps the
    // narrowing to 32 bits lossless.
    int64_t size = 0;
    if (FAILED(status->GetStatus(nullptr, &size, 0)) || size <= 0 || size > 0x1000000)
        throw CInfoException(1, "no encoder settings size");
    return static_cast<uint32_t>(size);
}

// Stricter than FAILED: a success code other than S_OK, such as S_FALSE, also throws, as E_FAIL,
// so callers never get a positive code from here.
void Check(HRESULT hr, const char* what) {
    if (hr != S_OK)
        throw CInfoException(FAILED(hr) ? hr : E_FAIL, what);
}

const char* PathOrNull(const char* file) {
    return file && *file ? file : nullptr;
}

std::string g_inWork; // GUI thread only

} // namespace

// Only the low byte of the type enters the key, as at least two lower-case hex digits:
// "SettingsHost" with type 11 gives "SettingsHost-0b".
std::string DiscSettingsKeyName(const char* key, int32_t type) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%.2x", key ? key : "", static_cast<unsigned>(type) & 0xFF);
    return name;
}

int32_t StoredDiscType(int32_t type) {
    return RowOf(type).type;
}

int32_t StoredDiscTypePreset(int32_t type) {
    return RowOf(type).preset ? RowOf(type).preset : 0;
}

bool StoredDiscTypeHasBlob(int32_t type) {
    return RowOf(type).blob;
}

// The destination depends on the arguments: a file with target and id writes a chunk, a file alone
// its INI section, and no file the program's own settings under a key for the current type. The
// record is written as raw bytes, so its layout is the stored format.
HRESULT SaveDiscSettingsRecord(const char* file, HMMIO target, FOURCC id) {
    const DiscSettingsRecord& record = CurrentDiscSettingsRecord();
    if (PathOrNull(file) && target && id)
        return ConvertWoxStatusToBase64(target, id, &record, sizeof record) == S_OK ? S_OK : E_FAIL;
    if (PathOrNull(file))
        return SaveWoxStatusToIniFile(file, kSection, "SettingsHost", &record, sizeof record) == S_OK ? S_OK
                                                                                                        : E_FAIL;
    int32_t type = 0;
    GetCurrentDiscType(&type);
    return ProfileWriteBinary(kMainSettingsFile, kMainSection, DiscSettingsKeyName("SettingsHost", type).c_str(),
                              &record, sizeof record)
               ? S_OK
               : E_FAIL;
}

// Reads into a local record first, so a failure leaves the current one untouched. The text counts
// only together with a file name; without one the program's settings for the current type are
// read.
HRESULT LoadDiscSettingsRecord(const char* file, const char* text) {
    DiscSettingsRecord record;
    uint32_t size = sizeof record;
    if (PathOrNull(file)) {
        const HRESULT hr = text ? ConvertBase64ToWoxStatus(text, &record, &size)
                                : LoadWoxStatusFromIniFile(file, kSection, "SettingsHost", &record, &size);
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    } else {
        int32_t type = 0;
        GetCurrentDiscType(&type);
        DWORD n = sizeof record;
        if (ProfileReadBinary(kMainSettingsFile, kMainSection, DiscSettingsKeyName("SettingsHost", type).c_str(),
                              &record, &n) != 0)
            return E_FAIL;
    }
    // The record carries its own size, which rejects data stored with a differently sized layout.
    if (record.dsr_Size != sizeof record)
        return E_FAIL;
    CurrentDiscSettingsRecord() = record;
    return S_OK;
}

// Needs a file name even when a target is given, since the record's writer chooses the chunk only
// if both are there.
HRESULT SaveDiscEncoderSettings(const char* file, HMMIO target) {
    try {
        if (!GetDiscEncoderModule() || !PathOrNull(file))
            throw CInfoException(E_FAIL, "no encoder module or file");
        int32_t type = 0;
        GetCurrentDiscType(&type);
        char text[8];
        std::snprintf(text, sizeof text, "%d", type);
        text[4] = '\0';
        if (target) {
            if (!WriteStringChunk(text, kLastSettingChunk, target))
                throw CInfoException(E_FAIL, "disc type not written");
        } else if (!WritePrivateProfileStringA(kSection, "LastSetting", text, file)) {
            throw CInfoException(E_FAIL, "disc type not written");
        }
        // An unlisted type counts as type 0 here and so gets a blob, matching what loading does
        // with the number.
        if (StoredDiscTypeHasBlob(type)) {
            StatusOfModule status;
            int64_t size = BlobSize(status);
            std::vector<uint8_t> blob(static_cast<size_t>(size));
            // The second call must fill exactly the size announced by the first; a changed size is
            // refused rather than stored short.
            if (FAILED(status->GetStatus(blob.data(), &size, 0)) || size != static_cast<int64_t>(blob.size()))
                throw CInfoException(1, "encoder settings not read");
            Check(target ? ConvertWoxStatusToBase64(target, kEncoderStateChunk, blob.data(),
                                                    static_cast<uint32_t>(blob.size()))
                         : SaveWoxStatusToIniFile(file, kSection, "EncoderState", blob.data(),
                                                  static_cast<uint32_t>(blob.size())),
                  "encoder settings not written");
        }
        Check(SaveDiscSettingsRecord(file, target, kSettingsHostChunk), "settings record not written");
        return S_OK;
    } catch (const CInfoException& e) {
        LogDiscMaker("SaveDiscEncoderSettings: %s (0x%X)", e.GetInfo(), static_cast<unsigned>(e.GetResult()));
        return e.GetResult();
    }
}

HRESULT LoadDiscEncoderSettings(const char* file, const char* typeText, const char* blobText,
                                const char* recordText) {
    try {
        if (!PathOrNull(file) || !CoreFileExists(file))
            throw CInfoException(E_FAIL, "no project file");
        // A missing key or text that is no number gives 0, and an unlisted number is mapped to
        // type 0 as well.
        const int32_t stored =
            typeText ? std::atoi(typeText) : static_cast<int32_t>(GetPrivateProfileIntA(kSection, "LastSetting", 0, file));
        const int32_t type = StoredDiscType(stored);
        // The type is applied before the blob and the record, so the stored values are set on top
        // of it. A later failure does not undo it.
        ApplyDiscType(type, 1, 0);
        if (StoredDiscTypeHasBlob(type)) {
            StatusOfModule status;
            uint32_t size = BlobSize(status);
            std::vector<uint8_t> blob(size);
            HRESULT hr;
            if (blobText) {
                hr = ConvertBase64ToWoxStatus(blobText, blob.data(), &size);
            } else {
                hr = LoadWoxStatusFromIniFile(file, kSection, "EncoderState", blob.data(), &size);
            }
            if (hr != S_OK)
                throw CInfoException(E_FAIL, "encoder settings text refused");
            if (FAILED(status->SetStatus(blob.data(), size, static_cast<uint32_t>(StoredDiscTypePreset(type)))))
                throw CInfoException(1, "encoder settings not taken");
        }
        Check(LoadDiscSettingsRecord(file, recordText), "settings record refused");
        return S_OK;
    } catch (const CInfoException& e) {
        LogDiscMaker("LoadDiscEncoderSettings: %s (0x%X)", e.GetInfo(), static_cast<unsigned>(e.GetResult()));
        return e.GetResult();
    }
}

// A null path clears the entry, as an empty one does.
void SetDiscProjectFileInWork(const char* path) {
    g_inWork = path ? path : "";
}

// The pointer belongs to the stored string and holds only until the next SetDiscProjectFileInWork.
const char* GetDiscProjectFileInWork() {
    return g_inWork.empty() ? nullptr : g_inWork.c_str();
}

int32_t CBLoadDiscEncoderSettings(void*, const char* file) {
    // While a movie file is in work, nothing is loaded and the current settings stay; the answer
    // is still 0.
    if (const char* inWork = GetDiscProjectFileInWork())
        if (CProjectFileName(inWork).IsMovieFile(0))
            return 0;
    const HRESULT hr = LoadDiscEncoderSettings(file, nullptr, nullptr, nullptr);
    // A negative code falls back to disc type 0 and answers 1.
    if (hr < 0) {
        LogDiscMaker("encoder settings of %s not loaded (0x%X)", file ? file : "", static_cast<unsigned>(hr));
        ApplyDiscType(0, 0, 0);
        return 1;
    }
    return 0;
}
