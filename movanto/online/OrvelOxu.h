// The online-service host object: binds the client "orveloxu.dll" for one piece of work, holds
// the items the client may fetch (the album list) and answers every callback the client calls.
// Not reference counted: its creator owns it (AddRef answers 1, Release 0). The client calls back
// only from inside the calls made into it, on the GUI thread.
#pragma once

#include "orveloxu.h"

#include <afx.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// Item type codes of ClassifyFile.
enum : int32_t {
    kOxuTypeNone = 0,
    kOxuTypePicture = 1,
    kOxuTypeMp3 = 2,
    kOxuTypeWma = 3,
    kOxuTypeWmv = 4,
    kOxuTypeProjectVideo = 5,
    kOxuTypeProjectAudio = 6,
    kOxuTypeDp4 = 7,
    kOxuTypeFlv = 8,
    kOxuTypeVideo45 = 9,
    kOxuTypeAudio = 10,
    kOxuTypeMp4 = 11,
};
// Category bits.
enum : int32_t {
    kOxuCategoryPictures = 1,
    kOxuCategoryVideo = 2,
    kOxuCategoryAudio = 4,
    kOxuCategoryMixed = 8,
    kOxuCategoryDisc = 16,
};

// The item type of a file: the extension tests, then project files, then the import type. With
// flag the import's image bit 3.
int32_t ClassifyFile(const char* path, bool* flag, bool video);
bool IsOxuPictureType(int32_t type);
bool IsOxuAudioType(int32_t type, bool withProjects);
bool IsOxuVideoType(int32_t type, bool withProjects);
// The category of the type combined into bits (0 takes it, 16 and 32 stay, a difference gives 8).
int32_t CategoryOfType(int32_t type, int32_t* bits);
// Copies a text by the size protocol: null buffer gives the need; too small the need and
// OXU_E_BUFFER_TOO_SMALL; else the copy, the size set and 0.
HRESULT CopyBySizeProtocol(const void* value, int32_t length, void* buffer, int32_t* size);

// The WMV buffer window in seconds for a video bit rate (below 1: quality-based).
double WmvBufferWindowSeconds(int32_t videoBitRate);
// "WebDVD_<LD|SD>_<16to9|4to3>_<30FPS|25FPS>.prs" for min(width, 768); E_INVALIDARG above 768.
HRESULT ChooseWebDvdPreset(int32_t width, double frameRate, double aspect, CString* name, int32_t* usedWidth);

// The picture scale of an export: the target size for a source inside the boxes.
struct TPictureBoxes {
    int32_t maxWidth, maxHeight, minWidth, minHeight, quality;
};
// The boxes of a request for a source size (maximum box by size class, lowered by the request's
// width and height; minimum box at least 1x1; quality 85 or the request's, at most 100). False
// for a null or 0-sized source.
bool PictureBoxesOfRequest(const TOXUExportRequest& request, int32_t width, int32_t height,
                           TPictureBoxes* boxes);
// The target size: the largest scale inside the maximum box, the mean of both scales when the
// minimum box does not fit; width rounded to a multiple of 4.
void ScalePictureToBoxes(int32_t width, int32_t height, const TPictureBoxes& boxes, int32_t* targetWidth,
                         int32_t* targetHeight);
// Encodes a bottom-up 24-bit bitmap to JPEG at the quality, searching the quality for the byte
// limits (0: none). The block is malloc'ed (freed by the caller with free).
HRESULT EncodeJpegToSize(const BITMAPINFOHEADER* bitmap, const BYTE* bits, int32_t quality, int32_t minBytes,
                         int32_t maxBytes, void** data, int32_t* size, int32_t* finalQuality = nullptr);
// The whole file into a malloc'ed block; false (both 0) on any failure, and for 2 GiB and more.
bool ReadWholeFile(const char* path, void** data, int32_t* size);

class COrvelOxu : public IWoxOXUCB_AlbumEx,
                  public IWoxOXUCB_GetProductInfo,
                  public IWoxOXUCB_GetParentWindow,
                  public IWoxOXUCB_Log,
                  public IWoxOXUCB_GetDesiredLanguage,
                  public IWoxOXUCB_VelfetchDownload,
                  public IWoxOXUCB_SelectResource,
                  public IWoxOXUCB_DataSink,
                  public IWoxOXUCB_GetIESize,
                  public IWoxOXUCB_Impersonation,
                  public IWoxOXUCB_ExportInfoEx,
                  public IWoxOXUCB_PodcastInfo,
                  public IWoxOXUCB_ActionStatusInfo,
                  public IWoxWap_CB,
                  public IWoxOXUCB_ApplicationInfo,
                  public IWoxOXUCB_Tags,
                  public IWoxUserDataCB,
                  public IWoxOXUCB_SyncInfo {
public:
    struct _TExtPicInfo {
        ProjektInfo* pProject = nullptr;
        PlayListEntry* pObject = nullptr;
        CString strSourcePath;
        bool bEdited = false;
        int32_t nType = 0;
        CString strFile;
        CString strCompanion;
        CString strAlbum;
        CString strTitle;
        SampleInfo* pMediaInfo = nullptr;
        int64_t nDuration = 0;
        int32_t nWidth = 0, nHeight = 0;
        int32_t reserved1 = 0, reserved2 = 0;
        int32_t nSampleRate = 0, nFrameRate = 0, reserved3 = 0;
        double dAspect = 0;
        int32_t nCategory = 0;
    };

    explicit COrvelOxu(int32_t mode);
    virtual ~COrvelOxu();
    COrvelOxu(const COrvelOxu&) = delete;
    COrvelOxu& operator=(const COrvelOxu&) = delete;

    bool IsInstalled() const { return m_pClient != nullptr; }
    const CString& GetError() const { return m_strError; }
    int32_t GetMode() const { return m_nMode; }
    IUnknown* GetClient() const { return m_pClient; }
    bool IsTypeOffered(int32_t type) const;
    bool ClassifyForService(const char* path, int32_t* type) const;
    HRESULT GetMenuCaptions(TOXUMenuRecord* record) const;
    HRESULT ShowServices(uint32_t flags);
    HRESULT UpdateServiceList(bool force);
    HRESULT ListImpersonations(std::vector<std::vector<char>>* entries);
    HRESULT RunWindowAction(HWND window, bool flag);
    const CString& GetResultPath() const { return m_strResultPath; }
    void SetPodcastInfo(const TWoxPodcastInfo* record);
    HRESULT QueryLanguageRecord(TOXULanguageRecord* record);
    void SetBrowserSize(int32_t width, int32_t height) {
        m_nBrowserWidth = width;
        m_nBrowserHeight = height;
    }

    // The album list.
    struct TItemEntry {
        ProjektInfo* project = nullptr;
        PlayListEntry* object = nullptr;
        CString path;
        bool edited = false;
    };
    bool AddItem(const TItemEntry& entry, bool video, int32_t mode);
    bool AddFile(const char* path, bool video, int32_t mode);
    bool AddDiscProjectFile(ProjektInfo* project, const char* path, const char* discProjectName);
    int32_t ItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    int32_t AlbumCount() const { return static_cast<int32_t>(m_Albums.size()); }
    const _TExtPicInfo* Item(int32_t album, int32_t item) const;

    // Album item export.
    HRESULT GetItemFileInfo(const _TExtPicInfo& item, TOXUExportResult* result, bool readData);
    HRESULT RenderPictureItem(const _TExtPicInfo& item, const TOXUExportRequest* request,
                              TOXUExportResult* result);
    HRESULT ExportItemMedia(const _TExtPicInfo& item, const TOXUExportRequest* request, const char* second,
                            const char* name, TOXUExportResult* result, bool readData);

    // IUnknown: the twenty ids of the callbacks, never IUnknown's own.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 0; }

    // IWoxOXUCB_AlbumEx
    STDMETHODIMP GetAlbumCount(int32_t* count) override;
    STDMETHODIMP GetAlbumName(int32_t album, char* buffer, int32_t* size) override;
    STDMETHODIMP AlbumSlot5() override { return E_FAIL; }
    STDMETHODIMP AlbumSlot6() override { return S_OK; }
    STDMETHODIMP GetItemCount(int32_t album, int32_t* count) override;
    STDMETHODIMP GetItemProperty(int32_t album, int32_t item, int32_t kind, void* buffer,
                                 int32_t* size) override;
    STDMETHODIMP ExportItem(int32_t album, int32_t item, const TOXUExportRequest* request,
                            TOXUShortResult* result) override;
    STDMETHODIMP FreeBuffer(void* block) override;
    STDMETHODIMP ExportItemEx(int32_t album, int32_t item, const TOXUExportRequest* request,
                              TOXUShortResult* result, const char* name, const char* second) override;
    STDMETHODIMP GetAlbumUserInterface(void** ui) override { return GetUserInterface(ui); }
    STDMETHODIMP ExportItemToFile(int32_t album, int32_t item, const TOXUExportRequest* request,
                                  const char* name, const char* second, TOXUExportResult* result) override;
    // IWoxOXUCB_GetProductInfo
    STDMETHODIMP GetProductInfo(TOXUProductInfo* record) override;
    // IWoxOXUCB_GetParentWindow
    STDMETHODIMP GetParentWindow(HWND* window) override;
    // IWoxOXUCB_Log
    STDMETHODIMP GetLogLevel(int32_t* level) override;
    STDMETHODIMP Log(const char* text) override;
    // IWoxOXUCB_GetDesiredLanguage
    STDMETHODIMP AddDesiredLanguage(TOXULanguageList* list) override;
    // IWoxOXUCB_VelfetchDownload
    STDMETHODIMP GetDownloadRequest(TOXUFileRequest* request) override;
    STDMETHODIMP GetSettingsRequest(TOXUFileRequest* request) override;
    // IWoxOXUCB_SelectResource
    STDMETHODIMP GetResourceModule(char* buffer, int32_t size) override;
    // IWoxOXUCB_DataSink
    STDMETHODIMP SinkReset() override;
    STDMETHODIMP SinkIsReady() override;
    STDMETHODIMP SinkWrite(const void* data, int32_t length) override;
    // IWoxOXUCB_GetIESize
    STDMETHODIMP GetSize(int32_t* width, int32_t* height) override;
    // IWoxOXUCB_Impersonation
    STDMETHODIMP GetImpersonation(char* buffer, int32_t size) override;
    STDMETHODIMP SetMandators(const void* entries, int32_t count, int32_t blockSize) override;
    // IWoxOXUCB_ExportInfoEx
    STDMETHODIMP GetExportStatus(int32_t* record) override;
    STDMETHODIMP GetExtraFormats(TOXUExtraFormat* entries) override;
    // IWoxOXUCB_PodcastInfo
    STDMETHODIMP GetPodcastInfo(TWoxPodcastInfo* record) override;
    // IWoxOXUCB_ActionStatusInfo
    STDMETHODIMP StatusSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(uint32_t flags) override;
    STDMETHODIMP Step(int32_t value) override;
    STDMETHODIMP CloseStatusProgress() override;
    STDMETHODIMP SetStatusLine(const char* text) override;
    // IWoxWap_CB
    STDMETHODIMP GetWapInfo(void* record) override;
    // IWoxOXUCB_ApplicationInfo
    STDMETHODIMP GetApplicationInfo(void* record) override;
    // IWoxOXUCB_Tags
    STDMETHODIMP GetItemTag(int32_t album, int32_t item, int32_t kind, void* buffer, int32_t size) override;
    STDMETHODIMP GetProjectTag(int32_t kind, void* buffer, int32_t size) override;
    // IWoxUserDataCB
    STDMETHODIMP QueryUserData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) override;
    // IWoxOXUCB_SyncInfo
    STDMETHODIMP SyncSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP QueryMandant(char* buffer, int32_t size) override;
    STDMETHODIMP GetUserInterface(void** ui) override;
    STDMETHODIMP OnProgress(uint64_t, uint64_t) override { return E_NOTIMPL; }
    STDMETHODIMP CanContinue() override { return E_NOTIMPL; }

    // The IUnknown handed to the client (the album interface's).
    IUnknown* AsCallback() { return static_cast<IWoxOXUCB_AlbumEx*>(this); }

private:
    void ReleaseClient();
    IWoxOXU* Root() const { return static_cast<IWoxOXU*>(m_pClient); }
    int32_t CountAllItems() const;
    _TExtPicInfo* ItemAt(int32_t album, int32_t item);
    void AppendToAlbum(int32_t index, bool combineCategories);
    static void STDMETHODCALLTYPE OnFileReady(const char* path, void* context);

    CString m_strError;
    int32_t m_nMode = 0;
    IUnknown* m_pClient = nullptr;
    uint8_t m_ProductRecord[kOxuProductRecordSize] = {};
    uint8_t m_MenuRecord[kOxuProductRecordSize] = {};
    std::vector<_TExtPicInfo> m_Items;
    std::vector<std::vector<int32_t>> m_Albums;
    CString m_strDownloadUrl, m_strDownloadTarget;
    bool m_bDownloadBitmap = false;
    HWND m_hParentWnd = nullptr;
    CString m_strResultPath;
    std::vector<uint8_t>* m_pDataSink = nullptr;
    int32_t m_nBrowserWidth = 0, m_nBrowserHeight = 0;
    std::vector<std::vector<char>>* m_pMandators = nullptr;
    int32_t m_nExportStatus = 0;
    bool m_bHasPodcastInfo = false;
    TWoxPodcastInfo m_PodcastInfo = {};
};

// The access-data question the client asks through IWoxUserDataCB (the program's dialog). Set by
// the online album's dialogs at start-up; without one the question is answered E_FAIL.
using QueryUserDataFunction = HRESULT (*)(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info);
void SetQueryUserDataHandler(QueryUserDataFunction handler);
// The main frame's window message after a service-list update.
inline constexpr UINT WM_OXU_SERVICES_UPDATED = 2069;
// Releases the process-wide client (at program exit).
void ReleaseProcessOxuClient();
// The name of the client module in the component folder.
inline constexpr char kOxuModuleName[] = "orveloxu.dll";
