// The online-service client "orveloxu.dll": its entry, its root object and the interfaces the
// program takes from it, the callback interfaces the program offers it, and the records that
// cross between them. Records begin with their own size in bytes (set by the caller) and are
// packed; texts in them are zero-terminated 8-bit texts (UTF-8 here) cut to one character less
// than their field. Pointer fields have the native width.
#pragma once

#include <oleauto.h>
#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// ---- identifiers ------------------------------------------------------------------------------
DEFINE_GUID(IID_IWoxOXUProductData, 0x454C96C2, 0x4E1A, 0x4F10, 0x9B, 0x55, 0x82, 0x84, 0x71, 0xD4, 0x01,
            0x9F);
DEFINE_GUID(IID_IWoxUserData, 0xA49D3E64, 0x01D0, 0x4C83, 0xB8, 0x1D, 0x56, 0x23, 0x91, 0x9B, 0x4E, 0xCC);
DEFINE_GUID(IID_IWoxOXUSync, 0xFABA3977, 0x0A3A, 0x4D05, 0xA0, 0x55, 0xD8, 0x07, 0x8D, 0x28, 0x2A, 0x04);
DEFINE_GUID(IID_IWoxOXUWebPage, 0x4015903C, 0x087C, 0x4CB3, 0xBB, 0x03, 0xFD, 0xEB, 0x86, 0xA2, 0xE8, 0x6E);
DEFINE_GUID(IID_IWoxOXUKnowledge, 0x435F39E8, 0xC084, 0x4E68, 0x84, 0x0D, 0xDF, 0x9E, 0x81, 0xB4, 0x0F, 0xE7);
DEFINE_GUID(IID_IWoxOXUUpload, 0xD9CBE858, 0xD498, 0x4992, 0xA9, 0x73, 0xBA, 0xA5, 0xA5, 0x53, 0xF2, 0xAA);
DEFINE_GUID(IID_IWoxOXULanguageList, 0x32FE2CF2, 0x63F4, 0x46BF, 0xBA, 0x46, 0x45, 0x15, 0x58, 0x28, 0x69,
            0x9F);
DEFINE_GUID(IID_IWoxOXUNewsFeed, 0xD46B20C7, 0xD855, 0x43BF, 0xAA, 0xA8, 0x13, 0xE5, 0x80, 0x64, 0xEB, 0x1C);

DEFINE_GUID(IID_IWoxOXUCB_AlbumEx, 0xADFC5CA8, 0x8102, 0x4028, 0xBB, 0x56, 0xA1, 0x52, 0xE9, 0x49, 0x3A,
            0x38);
DEFINE_GUID(IID_IWoxOXUCB_Album, 0xD9AED0E7, 0xDFF1, 0x48B7, 0x86, 0xF4, 0xFA, 0x98, 0x19, 0x8D, 0xA2, 0x2C);
DEFINE_GUID(IID_IWoxOXUCB_GetProductInfo, 0x40441B95, 0x1F6B, 0x487D, 0x94, 0x87, 0x88, 0x67, 0x6B, 0x97,
            0x93, 0xDC);
DEFINE_GUID(IID_IWoxOXUCB_GetParentWindow, 0x2613C53E, 0x0E92, 0x4243, 0xB3, 0xE2, 0x91, 0x46, 0x6C, 0x8E,
            0x32, 0x30);
DEFINE_GUID(IID_IWoxOXUCB_Log, 0xBE4F0673, 0x680C, 0x4729, 0xB5, 0x27, 0xD4, 0x97, 0x52, 0xE7, 0x8A, 0x23);
DEFINE_GUID(IID_IWoxOXUCB_GetDesiredLanguage, 0xE92C6E69, 0x1B03, 0x45F7, 0x98, 0xDD, 0x5A, 0xF1, 0xE8, 0x4D,
            0xB7, 0xBA);
DEFINE_GUID(IID_IWoxOXUCB_VelfetchDownload, 0x59A8B4AA, 0x1812, 0x4346, 0xB5, 0xA4, 0x7C, 0x58, 0xEA, 0x7E,
            0x07, 0x99);
DEFINE_GUID(IID_IWoxOXUCB_SelectResource, 0x613418B2, 0x6CC0, 0x408F, 0xA3, 0x0D, 0xF5, 0x1A, 0xC2, 0xC1,
            0x26, 0x4D);
DEFINE_GUID(IID_IWoxOXUCB_DataSink, 0x7E58B7C6, 0x9F2D, 0x4361, 0xBA, 0x48, 0x01, 0x75, 0x7D, 0x77, 0x26,
            0x3A);
DEFINE_GUID(IID_IWoxOXUCB_GetIESize, 0xFABCEAB4, 0xCEF6, 0x42CC, 0x9B, 0x00, 0x55, 0xAA, 0x41, 0xE0, 0x64,
            0x48);
DEFINE_GUID(IID_IWoxOXUCB_Impersonation, 0x1FF63793, 0x09A3, 0x4948, 0xAC, 0x8A, 0x02, 0x84, 0x65, 0x39, 0x2A,
            0x28);
DEFINE_GUID(IID_IWoxOXUCB_ExportInfoEx, 0x644D5A6E, 0x7C42, 0x4295, 0xB3, 0x06, 0xAB, 0x8C, 0xD6, 0x04, 0x60,
            0x3C);
DEFINE_GUID(IID_IWoxOXUCB_ExportInfo, 0x75FFF409, 0xB8DF, 0x4557, 0xB0, 0xBB, 0x8F, 0x00, 0xFA, 0x8C, 0x46,
            0x0D);
DEFINE_GUID(IID_IWoxOXUCB_PodcastInfo, 0xB41BD3CA, 0xF749, 0x412E, 0xBF, 0x57, 0xB8, 0x9F, 0xF0, 0xCE, 0x9C,
            0x06);
DEFINE_GUID(IID_IWoxOXUCB_ActionStatusInfo, 0x0E5A67F6, 0xA6B1, 0x47CC, 0x82, 0xF9, 0x54, 0x94, 0x82, 0x67,
            0x5D, 0x90);
DEFINE_GUID(IID_IWoxWap_CB, 0x6B7C628C, 0xB2D2, 0x4196, 0x86, 0xA5, 0x38, 0x5C, 0x13, 0x9A, 0xE4, 0x91);
DEFINE_GUID(IID_IWoxOXUCB_ApplicationInfo, 0x98A39FD9, 0xF39C, 0x49AA, 0x8C, 0x4E, 0x31, 0x55, 0xFA, 0xF3,
            0x30, 0x6C);
DEFINE_GUID(IID_IWoxOXUCB_NewsFeedListener, 0x745543A0, 0xC96C, 0x4DE6, 0x86, 0xFE, 0xDF, 0x54, 0xAD, 0xBF,
            0x2E, 0xA4);
DEFINE_GUID(IID_IWoxOXUCB_Tags, 0x68D20CEF, 0x2DC0, 0x41E8, 0xBE, 0x59, 0x77, 0xB5, 0xEC, 0x3A, 0xA9, 0xBE);
DEFINE_GUID(IID_IWoxUserDataCB, 0x1BC4B43F, 0xD272, 0x48ED, 0xA5, 0xEA, 0x41, 0x9A, 0x0D, 0xBB, 0x62, 0x4F);
DEFINE_GUID(IID_IWoxOXUCB_SyncInfo, 0xD8466031, 0x69A2, 0x400A, 0xA0, 0x61, 0xA4, 0x74, 0xE3, 0xDF, 0xC8,
            0x47);

// The client's answer for a buffer that is too small (the size argument then holds the need).
#define OXU_E_BUFFER_TOO_SMALL (static_cast<HRESULT>(0xE1350000L))
// RunAction's answer when the user cancelled.
#define OXU_RESULT_CANCELLED 1223
#ifndef TYPE_E_BUFFERTOOSMALL
#define TYPE_E_BUFFERTOOSMALL (static_cast<HRESULT>(0x80028016L))
#endif

// RunAction's actions and flags.
enum : int32_t {
    kOxuActionAlbumExport = 0, // upload the album list's items
    kOxuActionSecondService = 1,
    kOxuActionServiceList = 3, // fetch the list of services (and the product records)
    kOxuActionSettings = 5,    // fetch the service settings file
};
// The flags word 17 with the host's mode as the action: the impersonation list.
inline constexpr uint32_t kOxuFlagImpersonations = 17;
inline constexpr uint32_t kOxuFlagSilentProbe = 0x10000;
inline constexpr uint32_t kOxuFlagsUpload = 0x300000;

#pragma pack(push, 1)

// GetVersionInfo: 272 bytes.
struct TOXUVersionInfo {
    char text[128];
    int32_t major, minor, build, revision;
    char reserved[128];
};
static_assert(sizeof(TOXUVersionInfo) == 272 && offsetof(TOXUVersionInfo, major) == 128);

// The language record of root slot 6: 68 bytes; word 16 (the seventeenth) flags a language.
struct TOXULanguageRecord {
    int32_t words[17];
};
static_assert(sizeof(TOXULanguageRecord) == 68);

// The product record of IWoxOXUProductData slot 5 as the host keeps it (525 bytes).
inline constexpr int kOxuProductRecordSize = 525;
inline constexpr int kOxuProductTypeCountOffset = 265;
inline constexpr int kOxuProductTypesOffset = 269;
inline constexpr int kOxuProductMaxTypes = (kOxuProductRecordSize - kOxuProductTypesOffset) / 4; // 64
// The menu record of slot 6: 516 bytes, two captions of 256.
struct TOXUMenuRecord {
    int32_t size; // 516
    char caption1[256];
    char caption2[256];
};
static_assert(sizeof(TOXUMenuRecord) == 516);

// The export request: 72 bytes.
struct TOXUExportRequest {
    int32_t size; // 72
    int32_t type; // 0 own file, 1 JPEG, 2 MP3, 3 WMA, 4 WMV, 11 MP4
    int32_t sizeClass;
    int32_t minWidth;
    int32_t width;
    int32_t minHeight;
    int32_t height;
    int32_t minBytes;
    int32_t maxBytes;
    int32_t quality;
    int32_t reserved;
    int32_t audioBitRate;
    int32_t channels;
    int32_t sampleRate;
    int32_t frameRate;
    int32_t videoBitRate;
    double aspect;
};
static_assert(sizeof(TOXUExportRequest) == 72 && offsetof(TOXUExportRequest, audioBitRate) == 44 &&
              offsetof(TOXUExportRequest, aspect) == 64);

// The short export result (the full result from its fifth byte on).
struct TOXUShortResult {
    int32_t reserved;
    void* pData; // C run-time block, freed by the client through FreeBuffer
    int32_t nDataSize;
    int32_t nWidth;
    int32_t nHeight;
};
// The full export result.
struct TOXUExportResult {
    int32_t reserved0;
    TOXUShortResult part;
    char szPath[260];
};
static_assert(offsetof(TOXUExportResult, part) == 4 && offsetof(TOXUShortResult, pData) == 4);

// One extra format of GetExtraFormats: 149 bytes; the caller passes five.
struct TOXUExtraFormat {
    int32_t size; // 149
    int32_t valid;
    char name[128];
    char extension[5];
    int32_t type;
    int32_t flags;
};
static_assert(sizeof(TOXUExtraFormat) == 149);

// The file request of the second-source download interface.
struct TOXUFileRequest {
    int32_t size;
    char address[1024];
    uint8_t mode; // 1 download, 0 the settings file
    char path[260];
    char extension[256];
    char pattern[260];
    char filter[1024];
    void(STDMETHODCALLTYPE* completion)(const char* path, void* context);
    void* context;
    char key[256];
    int32_t start;
};
static_assert(offsetof(TOXUFileRequest, mode) == 1028 && offsetof(TOXUFileRequest, filter) == 1805 &&
              offsetof(TOXUFileRequest, completion) == 2829);

// The product information of GetProductInfo: 272 bytes.
struct TOXUProductInfo {
    char albumPath[128];
    int32_t major, minor, build, revision;
    char reserved[128];
};
static_assert(sizeof(TOXUProductInfo) == 272 && offsetof(TOXUProductInfo, major) == 128);

// Access data, service description and service parameters.
struct TWoxAccountData {
    int32_t size; // 2056
    char email[512];
    char password[512];
    char nickname[512];
    char fourth[512];
    int32_t reserved;
};
static_assert(sizeof(TWoxAccountData) == 2056 && offsetof(TWoxAccountData, password) == 516);

struct TWoxServiceInfo {
    int32_t size; // 3076
    char registration[512];
    char forgotten[512];
    char unused[512];
    char name[512];
    char terms[512];
    char emailLabel[512];
};
static_assert(sizeof(TWoxServiceInfo) == 3076 && offsetof(TWoxServiceInfo, name) == 1540 &&
              offsetof(TWoxServiceInfo, emailLabel) == 2564);

struct TWoxServiceParameter {
    int32_t size; // 1028
    char name[512];
    char value[512];
};
struct TWoxServiceParameters {
    int32_t size;  // 10800
    int32_t count; // 0..10
    TWoxServiceParameter entries[10];
    char address[512];
};
static_assert(sizeof(TWoxServiceParameters) == 10800 && offsetof(TWoxServiceParameters, address) == 10288);

// The podcast description: 1544 bytes.
struct TWoxPodcastInfo {
    int32_t size; // 1544
    int32_t language;
    char title[256];
    char unused1[128];
    char description[512];
    char unused2[256];
    char author[128];
    char picture[256];
};
static_assert(sizeof(TWoxPodcastInfo) == 1544 && offsetof(TWoxPodcastInfo, description) == 392 &&
              offsetof(TWoxPodcastInfo, author) == 1160 && offsetof(TWoxPodcastInfo, picture) == 1288);

// A video community with its categories: 27456 bytes.
struct TWoxCommunityCategory {
    char name[256];
    int32_t id;
};
struct TWoxCommunity {
    int32_t size; // 27456
    char name[128];
    int32_t id;
    TWoxCommunityCategory categories[100];
    char unused[1320];
};
static_assert(sizeof(TWoxCommunity) == 27456 && offsetof(TWoxCommunity, categories) == 136);

// The community upload request: 1812 bytes.
struct TWoxUploadRequest {
    int32_t size; // 1812
    char title[256];
    char description[1024];
    char keywords[256];
    int32_t category;
    int32_t community;
    int32_t isPrivate;
    char path[260];
};
static_assert(sizeof(TWoxUploadRequest) == 1812 && offsetof(TWoxUploadRequest, category) == 1540 &&
              offsetof(TWoxUploadRequest, isPrivate) == 1548 && offsetof(TWoxUploadRequest, path) == 1552);

// The album service's records (zero-filled by the program before the client fills them).
struct TOXUFolderInfo {
    int32_t size; // 313
    char name[30];
    int32_t id; // 0: the albums in no folder
    char description[271];
    int32_t albumCount;
};
static_assert(sizeof(TOXUFolderInfo) == 313 && offsetof(TOXUFolderInfo, id) == 34 &&
              offsetof(TOXUFolderInfo, albumCount) == 309);

struct TOXUAlbumInfo {
    int32_t size; // 357
    char name[30];
    int32_t id;
    int32_t folder;
    char description[255];
    char categories[56];
    int32_t mediaCount;
};
static_assert(sizeof(TOXUAlbumInfo) == 357 && offsetof(TOXUAlbumInfo, folder) == 38 &&
              offsetof(TOXUAlbumInfo, description) == 42 && offsetof(TOXUAlbumInfo, categories) == 297 &&
              offsetof(TOXUAlbumInfo, mediaCount) == 353);

struct TOXUMediaInfo {
    int32_t size; // 475
    char name[100];
    char description[255];
    int32_t id;
    int32_t reserved1;
    int32_t kind; // 1 photo, 2 audio, 4 and 6 video
    int64_t modified;
    int64_t fileSize;
    char reserved2[88];
};
static_assert(sizeof(TOXUMediaInfo) == 475 && offsetof(TOXUMediaInfo, description) == 104 &&
              offsetof(TOXUMediaInfo, id) == 359 && offsetof(TOXUMediaInfo, kind) == 367 &&
              offsetof(TOXUMediaInfo, modified) == 371 && offsetof(TOXUMediaInfo, fileSize) == 379);

// DownloadMedia's kinds.
inline constexpr int32_t kOxuDownloadThumbnail = 1;
inline constexpr int32_t kOxuDownloadFile = 5;

// One message of the news feed, as GetFirstNews and GetNextNews fill it (the caller zero-fills it
// and sets the size). Validity modes: 2 absolute (a FILETIME), 1 relative (a base and days).
struct TOXUNewsItemInfo {
    uint32_t size;      // sizeof(TOXUNewsItemInfo)
    int32_t category;   // 1 offer, 2 tip, 3 support note
    int32_t linkAction; // 1 web address, 2 program command
    int32_t validFromMode;
    union {
        FILETIME absolute;
        struct {
            int32_t base; // 1 the installation date
            int32_t days;
        } relative;
    } validFrom;
    int32_t validUntilMode;
    union {
        FILETIME absolute;
        struct {
            int32_t base; // 1 the installation date, 2 valid from
            int32_t days;
        } relative;
    } validUntil;
    char title[256];
    char text[1024];
    char link[2048];
    int32_t id;
    int32_t reserved1;
    char label[256];
    const char* content; // the message in the news markup, owned by the source; may be null
};
static_assert(offsetof(TOXUNewsItemInfo, validFrom) == 16 &&
              offsetof(TOXUNewsItemInfo, validUntilMode) == 24 && offsetof(TOXUNewsItemInfo, title) == 36 &&
              offsetof(TOXUNewsItemInfo, text) == 292 && offsetof(TOXUNewsItemInfo, link) == 1316 &&
              offsetof(TOXUNewsItemInfo, id) == 3364 && offsetof(TOXUNewsItemInfo, label) == 3372 &&
              offsetof(TOXUNewsItemInfo, content) == 3628 &&
              sizeof(TOXUNewsItemInfo) == 3628 + sizeof(void*));

#pragma pack(pop)

inline constexpr int kOxuImpersonationEntrySize = 516;

// ---- the client's interfaces ------------------------------------------------------------------
// The root object of CreateOXUInstance.
struct IWoxOXU : IUnknown {
    STDMETHOD(GetVersionInfo)(TOXUVersionInfo* info) PURE;                         // 3
    STDMETHOD(RunAction)(IUnknown* callback, int32_t action, uint32_t flags) PURE; // 4
    STDMETHOD(RootSlot5)() PURE;                                                   // 5
    STDMETHOD(GetLanguageRecord)(TOXULanguageRecord* record) PURE;                 // 6
};
struct IWoxOXUProductData : IUnknown {
    STDMETHOD(ProductSlot3)() PURE;
    STDMETHOD(ProductSlot4)() PURE;
    // The product record of the mode (starts with its size); the client keeps it.
    STDMETHOD(GetProductRecord)(int32_t mode, const void** record) PURE; // 5
    STDMETHOD(GetMenuRecord)(TOXUMenuRecord* record) PURE;               // 6
};
struct IWoxUserDataCB;
struct IWoxUserData : IUnknown {
    STDMETHOD(ReadAccount)
    (IWoxUserDataCB* cb, TWoxAccountData* data, int32_t r1, const char* key, int32_t r2, int32_t mode) PURE;
    STDMETHOD(DeleteAccount)(IWoxUserDataCB* cb, const char* key) PURE;
    STDMETHOD(WriteAccount)(IWoxUserDataCB* cb, const TWoxAccountData* data, const char* key) PURE;
    STDMETHOD(GetServiceInfo)(IWoxUserDataCB* cb, TWoxServiceInfo* info, const char* key) PURE;
    STDMETHOD(GetServiceParameters)
    (IWoxUserDataCB* cb, TWoxServiceParameters* parameters, int32_t r1, const char* key, int32_t r2,
     int32_t mode) PURE;
    STDMETHOD(GetServiceKey)(int32_t service, char* key, int32_t size) PURE;
};
struct IWoxOXUUpload : IUnknown {
    STDMETHOD(GetCommunities)(IUnknown* callback, int32_t what, TWoxCommunity* communities) PURE; // 3
    STDMETHOD(Upload)(IUnknown* host, void* resultBuffer, TWoxUploadRequest* request) PURE;       // 4
    STDMETHOD(FinishUpload)(void* resultBuffer) PURE;                                             // 5
    STDMETHOD(GetCommunityService)(int32_t community, int32_t* service) PURE;                     // 6
};
struct IWoxOXULanguageList : IUnknown {
    STDMETHOD(GetLanguageName)(int32_t number, char* buffer, int32_t size) PURE;
};

// The album service. GetFolderInfo, GetAlbumInfo, GetMediaInfo and GetAlbumMediaCount answer
// S_OK or a failure; the others COM results.
struct IWoxOXUCB_SyncInfo;
struct IWoxOXUSync : IUnknown {
    STDMETHOD(Login)
    (IWoxOXUCB_SyncInfo* cb, const char* address, const char* email, const char* password) PURE;
    STDMETHOD(Logout)() PURE;                                                          // 4
    STDMETHOD(GetFolderCount)(int32_t* count) PURE;                                    // 5
    STDMETHOD(GetFolderInfo)(int32_t number, TOXUFolderInfo* info) PURE;               // 6
    STDMETHOD(GetAlbumMediaCount)(int32_t album, int32_t* count) PURE;                 // 7
    STDMETHOD(GetAlbumInfo)(int32_t folder, int32_t number, TOXUAlbumInfo* info) PURE; // 8
    STDMETHOD(GetMediaInfo)(int32_t album, int32_t number, TOXUMediaInfo* info) PURE;  // 9
    STDMETHOD(SyncSlot10)() PURE;                                                      // 10
    STDMETHOD(DownloadMedia)
    (int32_t album, int32_t media, const char* folder, int32_t kind, char* written, int32_t size) PURE; // 11
    STDMETHOD(SyncSlot12)() PURE;
    STDMETHOD(SyncSlot13)() PURE;
    STDMETHOD(SyncSlot14)() PURE;
    STDMETHOD(SyncSlot15)() PURE;
    STDMETHOD(SyncSlot16)() PURE;
    STDMETHOD(RefreshMediaInfo)(int32_t media, TOXUMediaInfo* info) PURE; // 17
    STDMETHOD(GetWebPageAddress)(char* buffer, int32_t size) PURE;        // 18
    STDMETHOD(SyncSlot19)() PURE;
    STDMETHOD(SyncSlot20)() PURE;
    STDMETHOD(SyncSlot21)() PURE;
    STDMETHOD(SyncSlot22)() PURE;
    STDMETHOD(SyncSlot23)() PURE;
    STDMETHOD(OpenMediaStore)() PURE; // 24
};
// Service pages.
struct IWoxOXUWebPage : IUnknown {
    STDMETHOD(OpenRegistration)(const char* address, int32_t reserved, int32_t mode) PURE; // 3
    STDMETHOD(WebPageSlot4)() PURE;                                                        // 4
    STDMETHOD(SendFile)
    (const char* text, const char* file, IWoxUserDataCB* cb, int32_t reserved, int32_t mode) PURE; // 5
};
struct IWoxOXUCB_ApplicationInfo;
struct IWoxOXUKnowledge : IUnknown {
    STDMETHOD(AskCommunity)
    (int32_t mode, IWoxOXUCB_ApplicationInfo* info, const char* question, int32_t reserved) PURE; // 3
};

// ---- the program's callbacks ------------------------------------------------------------------
struct IWoxOXUCB_Album : IUnknown {
    STDMETHOD(GetAlbumCount)(int32_t* count) PURE;                            // 3
    STDMETHOD(GetAlbumName)(int32_t album, char* buffer, int32_t* size) PURE; // 4
    STDMETHOD(AlbumSlot5)() PURE;                                             // 5
    STDMETHOD(AlbumSlot6)() PURE;                                             // 6
    STDMETHOD(GetItemCount)(int32_t album, int32_t* count) PURE;              // 7
    STDMETHOD(GetItemProperty)
    (int32_t album, int32_t item, int32_t kind, void* buffer, int32_t* size) PURE; // 8
    STDMETHOD(ExportItem)
    (int32_t album, int32_t item, const TOXUExportRequest* request,
     TOXUShortResult* result) PURE;          // 9
    STDMETHOD(FreeBuffer)(void* block) PURE; // 10
};
struct IWoxOXUCB_AlbumEx : IWoxOXUCB_Album {
    STDMETHOD(ExportItemEx)
    (int32_t album, int32_t item, const TOXUExportRequest* request, TOXUShortResult* result, const char* name,
     const char* second) PURE;                        // 11
    STDMETHOD(GetAlbumUserInterface)(void** ui) PURE; // 12
    STDMETHOD(ExportItemToFile)
    (int32_t album, int32_t item, const TOXUExportRequest* request, const char* name, const char* second,
     TOXUExportResult* result) PURE; // 13
};
struct IWoxOXUCB_GetProductInfo : IUnknown {
    STDMETHOD(GetProductInfo)(TOXUProductInfo* record) PURE;
};
struct IWoxOXUCB_GetParentWindow : IUnknown {
    STDMETHOD(GetParentWindow)(HWND* window) PURE;
};
struct IWoxOXUCB_Log : IUnknown {
    STDMETHOD(GetLogLevel)(int32_t* level) PURE;
    STDMETHOD(Log)(const char* text) PURE;
};
// The desired-language list: 16 entries and a count.
struct TOXULanguageList {
    int32_t entries[16];
    int32_t count;
};
struct IWoxOXUCB_GetDesiredLanguage : IUnknown {
    STDMETHOD(AddDesiredLanguage)(TOXULanguageList* list) PURE;
};
struct IWoxOXUCB_VelfetchDownload : IUnknown {
    STDMETHOD(GetDownloadRequest)(TOXUFileRequest* request) PURE;
    STDMETHOD(GetSettingsRequest)(TOXUFileRequest* request) PURE;
};
struct IWoxOXUCB_SelectResource : IUnknown {
    STDMETHOD(GetResourceModule)(char* buffer, int32_t size) PURE;
};
struct IWoxOXUCB_DataSink : IUnknown {
    STDMETHOD(SinkReset)() PURE;
    STDMETHOD(SinkIsReady)() PURE;
    STDMETHOD(SinkWrite)(const void* data, int32_t length) PURE;
};
struct IWoxOXUCB_GetIESize : IUnknown {
    STDMETHOD(GetSize)(int32_t* width, int32_t* height) PURE;
};
struct IWoxOXUCB_Impersonation : IUnknown {
    STDMETHOD(GetImpersonation)(char* buffer, int32_t size) PURE;
    STDMETHOD(SetMandators)(const void* entries, int32_t count, int32_t blockSize) PURE;
};
struct IWoxOXUCB_ExportInfo : IUnknown {
    STDMETHOD(GetExportStatus)(int32_t* record) PURE;
};
struct IWoxOXUCB_ExportInfoEx : IWoxOXUCB_ExportInfo {
    STDMETHOD(GetExtraFormats)(TOXUExtraFormat* entries) PURE;
};
struct IWoxOXUCB_PodcastInfo : IUnknown {
    STDMETHOD(GetPodcastInfo)(TWoxPodcastInfo* record) PURE;
};
struct IWoxOXUCB_ActionStatusInfo : IUnknown {
    STDMETHOD(StatusSlot3)() PURE;
    STDMETHOD(OpenProgress)(uint32_t flags) PURE;
    STDMETHOD(Step)(int32_t value) PURE;
    STDMETHOD(CloseStatusProgress)() PURE;
    STDMETHOD(SetStatusLine)(const char* text) PURE;
};
struct IWoxWap_CB : IUnknown {
    STDMETHOD(GetWapInfo)(void* record) PURE; // 780 bytes
};
inline constexpr int kOxuWapInfoSize = 780;
struct IWoxOXUCB_ApplicationInfo : IUnknown {
    STDMETHOD(GetApplicationInfo)(void* record) PURE; // 1044 bytes
};
inline constexpr int kOxuApplicationInfoSize = 1044;
// The receiver of news deliveries; the source calls it on a thread of its own.
struct IWoxOXUCB_NewsFeedListener : IUnknown {
    STDMETHOD(OnNewsFeed)(int32_t count, uint32_t flags) PURE; // 3
};
// The client's news feed source (QueryInterface of the root object).
struct IWoxOXUNewsFeed : IUnknown {
    // Keeps the listener (one reference) and the feed address, relative to the service's base.
    STDMETHOD(OpenFeed)(IWoxOXUCB_NewsFeedListener* listener, const char* address, BOOL option) PURE; // 3
    // Asks for the feed; the delivery arrives through OnNewsFeed.
    STDMETHOD(RequestNews)(uint32_t flags) PURE;              // 4
    STDMETHOD(GetFeedStamp)(char* text, int32_t size) PURE;   // 5
    STDMETHOD(NewsSlot6)() PURE;                              // 6
    STDMETHOD(GetFirstNews)(TOXUNewsItemInfo* record) PURE;   // 7
    STDMETHOD(GetNextNews)(TOXUNewsItemInfo* record) PURE;    // 8
    STDMETHOD(GetFeedVersion)(char* text, int32_t size) PURE; // 9
};
struct IWoxOXUCB_Tags : IUnknown {
    STDMETHOD(GetItemTag)(int32_t album, int32_t item, int32_t kind, void* buffer, int32_t size) PURE;
    STDMETHOD(GetProjectTag)(int32_t kind, void* buffer, int32_t size) PURE;
};
struct IWoxUserDataCB : IUnknown {
    STDMETHOD(QueryUserData)(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) PURE;
};
struct IWoxOXUCB_SyncInfo : IUnknown {
    STDMETHOD(SyncSlot3)() PURE;
    STDMETHOD(SyncSlot4)() PURE;
    STDMETHOD(QueryMandant)(char* buffer, int32_t size) PURE;
    STDMETHOD(GetUserInterface)(void** ui) PURE;
    // While DownloadMedia runs, on its calling thread: S_OK goes on, a failure stops it.
    STDMETHOD(OnProgress)(uint64_t done, uint64_t total) PURE;
    STDMETHOD(CanContinue)() PURE;
};

// ---- the embedded browser ---------------------------------------------------------------------
// {07B64C44-A415-49EB-B218-398514BCA46F}
DEFINE_GUID(IID_IWoxOXUBrowserHost, 0x07B64C44, 0xA415, 0x49EB, 0xB2, 0x18, 0x39, 0x85, 0x14, 0xBC, 0xA4,
            0x6F);
// {B5792525-28AF-44A2-840F-02B058F518D2}, {C5AE8729-FBE7-4326-B1C7-2A92C09A5A8C},
// {0D13EE0F-B80A-4FBC-9DAF-D0D6A3BEDFD4}: the browser's events, its extended forms.
DEFINE_GUID(IID_IWoxOXUCB_WebBrowserNotifyEvents, 0xB5792525, 0x28AF, 0x44A2, 0x84, 0x0F, 0x02, 0xB0, 0x58,
            0xF5, 0x18, 0xD2);
DEFINE_GUID(IID_IWoxOXUCB_WebBrowserNotifyEventsEx, 0xC5AE8729, 0xFBE7, 0x4326, 0xB1, 0xC7, 0x2A, 0x92, 0xC0,
            0x9A, 0x5A, 0x8C);
DEFINE_GUID(IID_IWoxOXUCB_WebBrowserNotifyEventsEx2, 0x0D13EE0F, 0xB80A, 0x4FBC, 0x9D, 0xAF, 0xD0, 0xD6, 0xA3,
            0xBE, 0xDF, 0xD4);

struct IWebBrowser2;
// What the browser tells its owner, on the owner's thread, from inside the browser's calls and
// its window's messages.
struct IWoxOXUCB_WebBrowserNotifyEvents : IUnknown {
    STDMETHOD(OnBrowserCreated)(HWND window, IWebBrowser2* browser) PURE; // 3
    STDMETHOD(OnCloseRequest)(int32_t reason) PURE;                       // 4
    STDMETHOD(OnSecureConnection)(BOOL secure) PURE;                      // 5
    STDMETHOD(OnQuit)() PURE;                                             // 6
    STDMETHOD(OnSlot7)(int32_t a, int32_t b) PURE;                        // 7
    // A file of an accepted type, whole (up to 4 MB).
    STDMETHOD(OnFileDownloaded)(const char* url, const void* data, uint64_t size) PURE;   // 8
    STDMETHOD(OnContextCommand)(uint32_t command, IUnknown* element) PURE;                // 9
    STDMETHOD(OnContextCommandState)(uint32_t command, IUnknown* element) PURE;           // 10
    STDMETHOD(OnNavigationBegin)() PURE;                                                  // 11
    STDMETHOD(OnNavigationComplete)(const VARIANT* url) PURE;                             // 12
    STDMETHOD(OnStatusText)(const char* text) PURE;                                       // 13
    STDMETHOD(OnProgress)(int32_t current, int32_t maximum) PURE;                         // 14
    STDMETHOD(OnNewWindow)(const char* text, const char* url, VARIANT_BOOL* cancel) PURE; // 15
    STDMETHOD(OnSlot16)(int32_t a) PURE;                                                  // 16
    // A larger file of an accepted type, streamed: its begin (name, size or 0), end and data.
    STDMETHOD(OnStreamBegin)(const char* name, uint64_t size) PURE;  // 17
    STDMETHOD(OnStreamEnd)() PURE;                                   // 18
    STDMETHOD(OnStreamData)(const void* data, uint32_t length) PURE; // 19
};

// The browser host: makes the browser inside the owner's window.
struct IWoxOXUBrowserHost : IUnknown {
    // The browser as a child of parent at the rectangle (client coordinates); its events go to
    // events, which must outlive it (closed by CloseBrowser).
    STDMETHOD(CreateBrowser)
    (IWoxOXUCB_WebBrowserNotifyEvents* events, HWND parent, const RECT* rect, const char* caption,
     uint32_t flags) PURE;                     // 3
    STDMETHOD(Navigate)(const char* url) PURE; // 4
    STDMETHOD(HostSlot5)() PURE;               // 5
    STDMETHOD(CloseBrowser)() PURE;            // 6
    // Answers of these types (comma-separated) are downloads; addresses of these schemes
    // (semicolon-separated) are followed.
    STDMETHOD(SetAcceptedContent)(const char* types, const char* protocols) PURE; // 7
};
inline constexpr uint64_t kOxuWholeDownloadLimit = 4u << 20;

// The entry of the module.
typedef IUnknown*(STDAPICALLTYPE* PFN_CreateOXUInstance)();
