// The online media catalogue "Zarkel": a modal dialog around the online-service client's embedded
// browser, with its navigation buttons, address box and history, status line and download-folder
// line. What the browser hands over is stored in the download folders and used
// (CCatalogueDownloads).
#pragma once

#include "online/OrvelOxu.h"
#include "online/catalogue/CatalogueDownloads.h"

#include "WOXRuviBeautyDialog.h"
#include "exdisp.h"
#include "orveloxu.h"

#include <cstdint>
#include <string>

#pragma pack(push, 1)
// What an opener asks of the catalogue (308 bytes).
struct TZarkelOpenRequest {
    uint32_t size;                // 308
    int32_t kind;                 // content kind 0..19
    uint8_t reserved[40];         // zero
    char lastDownloadFolder[260]; // on return
};
#pragma pack(pop)
static_assert(sizeof(TZarkelOpenRequest) == catalogue::kOpenRequestSize);

enum : int {
    IDC_ZARKEL_BROWSER_AREA = 7512,
    IDC_ZARKEL_STATUS = 7513,
    IDC_ZARKEL_SSLLOCK = 7514,
    IDC_ZARKEL_CHOOSE_FOLDER = 7516,
    IDC_ZARKEL_DOWNLOAD_PATH = 7518,
    IDC_ZARKEL_CLOSE = 7519,
    IDC_ZARKEL_TAKE_FILES = 7544,
    IDC_ZARKEL_ADDRESS = 7712,
    IDC_ZARKEL_BACK = 7713,
    IDC_ZARKEL_FORWARD = 7714,
    IDC_ZARKEL_HOME = 7715,
    IDC_ZARKEL_RELOAD = 7716,
    IDC_ZARKEL_STOP = 7717,
    IDC_ZARKEL_ZOOM = 7789,
};

class CWoxZarkel : public CWOXRuvi_BeautyDialog, public IWoxOXUCB_WebBrowserNotifyEvents {
public:
    CWoxZarkel(CWnd* parent, UINT dialogId);
    ~CWoxZarkel() override;

    BOOL OnInitDialog() override;

    // The request of the opener, copied in before DoModal.
    TZarkelOpenRequest m_request{};
    // 1 when a download was used.
    int32_t UsedFlag() const { return m_downloads.UsedFlag(); }
    // The folder of the last used download ("" when none).
    std::string LastHandledFolder() const;
    // The start address with its parameters.
    std::string BuildStartUrl() const;

    // The browser's events.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 0; }
    STDMETHODIMP OnBrowserCreated(HWND window, IWebBrowser2* browser) override;
    STDMETHODIMP OnCloseRequest(int32_t reason) override;
    STDMETHODIMP OnSecureConnection(BOOL secure) override;
    STDMETHODIMP OnQuit() override;
    STDMETHODIMP OnSlot7(int32_t, int32_t) override { return S_OK; }
    STDMETHODIMP OnFileDownloaded(const char* url, const void* data, uint64_t size) override;
    STDMETHODIMP OnContextCommand(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnContextCommandState(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnNavigationBegin() override;
    STDMETHODIMP OnNavigationComplete(const VARIANT* url) override;
    STDMETHODIMP OnStatusText(const char* text) override;
    STDMETHODIMP OnProgress(int32_t current, int32_t maximum) override;
    STDMETHODIMP OnNewWindow(const char* text, const char* url, VARIANT_BOOL* cancel) override;
    STDMETHODIMP OnSlot16(int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OnStreamBegin(const char* name, uint64_t size) override;
    STDMETHODIMP OnStreamEnd() override;
    STDMETHODIMP OnStreamData(const void* data, uint32_t length) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool IsBusy() const;
    void NavigateTo(const std::string& address);
    void NavigateFromAddressBox();
    void UpdateDownloadFolderLine();
    void ChooseDownloadFolder();
    void LoadHistory();
    void DeleteHistory(bool all);
    bool TextZoom() const;
    bool SetZoom(int32_t value);
    bool StepZoom(bool in);
    void ShowZoom();
    void SaveHistory();
    void Layout();
    void CloseBrowser();

    bool m_extended;
    std::string m_section;
    std::string m_startAddress;
    std::string m_types = "application/octet-stream,orvel/content";
    std::string m_protocols = "http;https";
    std::string m_suggestion;
    std::string m_downloadFolder;
    bool m_secure = false;
    COrvelOxu m_client{0};
    IWoxOXUBrowserHost* m_browserHost = nullptr;
    IWebBrowser2* m_browser = nullptr;
    HWND m_browserWindow = nullptr;
    catalogue::CCatalogueDownloads m_downloads{catalogue::DefaultDownloadHost()};
};

// The openers: the catalogue (document command 34408), the extended catalogue (the media
// explorer's button) and the suggestion of a screen that lacks material (the question first).
void OpenZarkelCatalogue(CWnd* owner, bool openExplorerAfterwards, bool timeContentKey);
void OpenZarkelCatalogueEx();
int32_t OpenZarkelSuggestion(CWnd* owner, bool openExplorerAfterwards, TZarkelOpenRequest* request,
                             const char* text, bool ask);
// The folder in the media explorer (an empty one: the last download folder).
void ShowLastDownloadInExplorer(const std::string& folder);
