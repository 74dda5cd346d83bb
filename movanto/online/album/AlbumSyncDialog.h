// The online album dialog (`CWoxOXUSyncDlg`, "ORVEL Album en ligne"): the album service's folders,
// albums and media on the left, filled in the background behind a pulsing waiting picture; the
// media of the chosen node with their thumbnails on the right; the checked ones downloaded below
// the download folder with progress, the overwrite question and the free-space test.
//
// Threads: the population worker, one selection loader at a time (a new selection cancels the
// one before) and the download worker, each with COM initialised, only read records from the
// client and hand them to the GUI thread through the dialog's queue; the GUI thread alone builds
// the tree and the lists and touches the windows. The running flag is atomic; the download run
// holds the list lock for its whole run; closing cancels the workers and joins them.
#pragma once

#include "WOXRuviBeautyDialog.h"
#include "online/album/AlbumSyncWorkers.h"
#include "online/album/SyncDlgListbox.h"
#include "orveloxu.h"

#include <afxcmn.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CDIB;
class COrvelOxu;

#define IDD_OXU_SYNC_DIALOG 6073

class CWoxOXUSyncDlg : public CWOXRuvi_BeautyDialog,
                       public IWoxOXUCB_SyncInfo,
                       public IWoxUserDataCB,
                       public IWoxOXUCB_GetProductInfo,
                       public CWOX_WOXTLCBaseListboxListener {
public:
    // The client instance (referenced for the dialog's life), the album address, the access data
    // to try first (empty: the stored ones) and the host object whose answers the dialog shares.
    CWoxOXUSyncDlg(IUnknown* client, const char* address, const char* email, const char* password,
                   COrvelOxu* host, CWnd* parent);
    ~CWoxOXUSyncDlg() override;

    BOOL OnInitDialog() override;
    // The folder of the last file fetched (empty when nothing was).
    const std::string& GetLastDownloadFolder() const { return m_lastDownloadFolder; }

    // IUnknown (one count for the three callback interfaces)
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IWoxOXUCB_SyncInfo
    STDMETHODIMP SyncSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP QueryMandant(char* buffer, int32_t size) override;
    STDMETHODIMP GetUserInterface(void** ui) override;
    STDMETHODIMP OnProgress(uint64_t done, uint64_t total) override;
    STDMETHODIMP CanContinue() override;
    // IWoxUserDataCB
    STDMETHODIMP QueryUserData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) override;
    // IWoxOXUCB_GetProductInfo
    STDMETHODIMP GetProductInfo(TOXUProductInfo* record) override;

    // The list boxes' listener.
    void OnSelectionChanged(const CWOX_Sender& sender, int cause) override;
    void OnCheckChanged(const CWOX_Sender& sender, CWOX_WOXTLCViewItem* item, BOOL checked,
                        BOOL hierarchical) override;
    void OnItemHover(const CWOX_Sender& sender, CWOX_WOXTLCViewItem* item) override;

    // For the checks: the lists and the state the GUI thread keeps.
    CWoxOXUSyncDlgBaseListbox* FolderTree() const { return m_tree.get(); }
    CWoxOXUSyncDlgBaseListbox* MediaList() const { return m_media.get(); }
    bool IsRunning() const { return m_running.load(); }
    int AnimationStep() const { return m_step; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnCancel() override;
    void OnOK() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Posted {
        enum Kind { Record, Row, PopulationEnded, LoadEnded, RunEnded } kind = Record;
        AlbumTreeRecord record;
        AlbumListRow row;
        uint64_t generation = 0;
        AlbumDownloadResult result;
    };
    class PopulationSink;
    class LoaderSink;
    class DownloadHost;

    bool LogIn();
    void ReadFolders();
    bool CreateLists();
    void Post(Posted&& posted);
    void DrainQueue();
    void AddRecord(const AlbumTreeRecord& record);
    void AddRow(const AlbumListRow& row);
    void SelectionChanged();
    void StartLoader(CWoxOXUSyncDlgTreeViewItem* selected);
    void ClearMediaList();
    void StartDownload();
    void RunEnded(const AlbumDownloadResult& result);
    void ToggleAll();
    void CancelJob();
    bool FillCancelled(uint64_t generation) const;
    void UpdateSelectAllText();
    void ChooseDownloadFolder();
    void UpdateFolderLabel();
    void ShowTitleButtons(bool maximised);
    void ShowProgress();
    void RememberSelectedNode();
    void RestoreRememberedNode();
    void StartAnimation();
    void StopAnimation();
    void AnimationTick();
    void StopWorkers();
    int AnswerOverwriteQuestion();

    IUnknown* m_client = nullptr;
    IWoxOXUSync* m_sync = nullptr;
    IWoxUserData* m_user = nullptr;
    COrvelOxu* m_host = nullptr;
    std::string m_address, m_email, m_password;
    std::string m_downloadFolder, m_cacheFolder, m_lastDownloadFolder;
    std::atomic<LONG> m_refs{1};

    // The running flag: set while a fill of the media list or a download runs; cleared by
    // button 6080 or closing (any thread reads it).
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_closing{false};
    bool m_downloading = false; // GUI thread only
    bool m_refillPending = false;
    bool m_allChecked = false;

    std::unique_ptr<CWoxOXUSyncDlgBaseListbox> m_tree, m_media;
    HIMAGELIST m_kindIcons = nullptr;
    CImageList m_expandIcons, m_checkIcons;
    CToolTipCtrl m_treeTip, m_mediaTip;
    HFONT m_treeFont = nullptr, m_mediaFont = nullptr;
    std::unique_ptr<CDIB> m_waitPicture;
    int m_step = -1;
    DWORD m_animationStart = 0; // when the step counter started from 0
    UINT_PTR m_timer = 0;
    int m_loadsRunning = 0;

    // The tree as the GUI thread built it.
    CWoxOXUSyncDlgTreeViewItem* m_currentFolder = nullptr;
    CWoxOXUSyncDlgTreeViewItem* m_currentAlbum = nullptr;
    std::set<CWoxOXUSyncDlgTreeViewItem*> m_albumItems;
    std::map<std::pair<CWoxOXUSyncDlgTreeViewItem*, int32_t>, CWoxOXUSyncDlgTreeViewItem*> m_mediaItems;

    // The queue from the workers to the GUI thread.
    std::mutex m_queueLock;
    std::vector<Posted> m_queue;
    bool m_queuePosted = false;

    // The list lock: held by the download run for its whole run and by the GUI thread while it
    // changes the media list.
    std::mutex m_listLock;
    std::atomic<uint64_t> m_generation{0};
    // The last fill generation cancelled by the user (button 6080, Escape, closing).
    std::atomic<uint64_t> m_cancelledFill{0};
    std::thread m_population, m_loader, m_download;

    // The download run's question and progress, shared with the download thread.
    std::mutex m_askLock;
    std::condition_variable m_asked;
    int m_answer = -1;
    bool m_answerReady = false;
    std::mutex m_statusLock;
    std::string m_statusName;
    int64_t m_statusSize = 0;
    int64_t m_statusStart = 0;
    std::atomic<uint64_t> m_done{0}, m_total{0};
    std::atomic<bool> m_progressPosted{false};
};

// The album dialog of the "Services" menu (with its host object): the folder of the last file
// fetched, empty when nothing was; -1 as result when it could not open.
int RunAlbumSyncDialog(COrvelOxu* host, const char* address, HWND parent, std::string* lastFolder);
