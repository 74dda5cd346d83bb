// Recorded takes: one recording or snapshot with its start, its files on disk (physical files,
// each with its scene markers) and its state, and the take list of the capture engine and the
// capture dialog (index 0 is always the newest take).
#pragma once

#include <com/unknown.h>
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// {B79C8B6C-394A-47A1-A777-F461AEAF1EB5}
DEFINE_GUID(IID_IWOXRecordItem, 0xB79C8B6C, 0x394A, 0x47A1, 0xA7, 0x77, 0xF4, 0x61, 0xAE, 0xAF, 0x1E, 0xB5);

// State bits of a take.
constexpr uint32_t kTakeRecording = 0x4; // StartRecording
constexpr uint32_t kTakeHasFiles = 0x8;  // UpdateTakeState found physical files

// The fields a take's users read (GetTakeInfo copies these).
struct RecordTakeInfo {
    // Analogue takes and snapshots: the address of the creator's start time; DV takes: the start
    // position on tape.
    uint64_t start;
    // Analogue takes: the address of the planned start of a timed recording or 0; DV takes: the
    // end position on tape.
    uint64_t plannedOrEnd;
    uint32_t state;
    char basePath[MAX_PATH];
    char secondPath[MAX_PATH]; // the take's separate wave file, or empty
    uint32_t flags;            // the record flags of the recording; 0 for snapshots
    uint64_t freeBytes;        // free bytes of the capture drive at the start
    char name[256];
};

struct RecordItemBaseInfo : RecordTakeInfo {
    uint32_t objectFlags;
    char text1[256];
    char text2[512];
    char text3[256];
    char text4[256];
    uint16_t lastWord;
};

// A scene marker of a physical file, as the scene collector hands it over.
struct SceneMarkerInfo {
    int64_t position;
    uint32_t kind;
};

// One file of a take and the scene markers it owns.
struct CPhysFile {
    int32_t value = 0;
    std::string path;
    std::vector<SceneMarkerInfo*> markers;
    ~CPhysFile();
};

struct IWOXRecordItem : public IUnknown {
    STDMETHOD(GetTakeInfo)(RecordTakeInfo* out) PURE;
    STDMETHOD(GetBaseInfoPtr)(RecordItemBaseInfo** out) PURE;
    STDMETHOD(StartRecording)() PURE;
    STDMETHOD(AddPhysFile)(const char* path, int32_t value) PURE;
    STDMETHOD(ClearPhysFiles)() PURE;
    STDMETHOD(UpdateTakeState)() PURE;
    STDMETHOD(GetStartPosition)(uint64_t* out) PURE;
    STDMETHOD(GetEndPosition)(uint64_t* out) PURE;
};

class RecordItem final : public CUnknown, public IWOXRecordItem {
public:
    RecordItem(const char* name, IUnknown* outer, HRESULT* result);
    ~RecordItem() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

    STDMETHODIMP GetTakeInfo(RecordTakeInfo* out) override;
    STDMETHODIMP GetBaseInfoPtr(RecordItemBaseInfo** out) override;
    STDMETHODIMP StartRecording() override;
    STDMETHODIMP AddPhysFile(const char* path, int32_t value) override;
    STDMETHODIMP ClearPhysFiles() override;
    STDMETHODIMP UpdateTakeState() override;
    STDMETHODIMP GetStartPosition(uint64_t* out) override;
    STDMETHODIMP GetEndPosition(uint64_t* out) override;

    RecordItemBaseInfo& Info() { return m_info; }
    const std::vector<CPhysFile*>& PhysFiles() const { return m_files; }
    // The scene marker goes to the physical file (which then owns it); false for a bad index.
    bool AddSceneMarker(size_t file, SceneMarkerInfo* marker);

private:
    RecordItemBaseInfo m_info{};
    std::vector<CPhysFile*> m_files;
};

// A new take with one reference for its creator, or null.
RecordItem* CreateRecordItem();

class CCaptureFileManager {
public:
    explicit CCaptureFileManager(void* owner = nullptr) : m_owner(owner) {}
    ~CCaptureFileManager();
    CCaptureFileManager(const CCaptureFileManager&) = delete;
    CCaptureFileManager& operator=(const CCaptureFileManager&) = delete;

    // Adds the take as the newest (index 0) with a reference of the list.
    void AddTake(RecordItem* take);
    BOOL GetTake(int index, RecordItem** out) const;
    // Deletes the take's files (its wave file and every physical file) and drops it from the
    // list; nothing for a take the list does not hold.
    void RemoveItemWithFiles(RecordItem* take);
    BOOL TakeHasFiles(RecordItem* take) const;
    int Count() const { return int(m_takes.size()); }
    void* Owner() const { return m_owner; }

private:
    std::deque<RecordItem*> m_takes;
    void* m_owner;
};
