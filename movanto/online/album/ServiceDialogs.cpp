#include "online/album/ServiceDialogs.h"

#include "online/OnlineUrl.h"
#include "online/ServiceLinks.h"
#include "online/OrvelOxu.h"
#include "online/album/AccessDataDialog.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <cstring>

namespace {

enum : int {
    IDC_WEBPAGE_ADDRESS = 6376,
    IDC_WEBPAGE_TEXT = 6377,
    IDC_WEBPAGE_LABEL = 6378,
    IDC_KNOWLEDGE_HEADING = 8164,
    IDC_KNOWLEDGE_TEXT = 8166,
    IDC_KNOWLEDGE_MORE = 8167,
    IDC_KNOWLEDGE_FIELD = 8170,
    IDC_KNOWLEDGE_NOTE = 8171,
};

constexpr int kAlbumService = 2;

void RegisterTemplates() {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OXU_MY_WEBPAGE))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = "Mon site Web ORVEL";
        t.cx = 280;
        t.cy = 96;
        t.AddItem("Static", "", WS_VISIBLE, IDC_WEBPAGE_TEXT, 8, 8, 264, 28);
        t.AddItem("Static", "URL :", WS_VISIBLE, IDC_WEBPAGE_LABEL, 8, 44, 30, 10);
        t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_WEBPAGE_ADDRESS, 40, 42,
                  232, 14);
        t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 140, 74, 64, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 208, 74, 64, 14);
        win32::RegisterDialogTemplate(IDD_OXU_MY_WEBPAGE, t);
    }
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OXU_KNOWLEDGE))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = "Trouver des savoirs";
        t.cx = 280;
        t.cy = 150;
        t.AddItem("Static", "- La Communauté de savoirs multimédia", WS_VISIBLE, IDC_KNOWLEDGE_HEADING, 8, 8, 264,
                  10);
        t.AddItem("Static",
                  "Vous avez une question, un problème particulier ou vous cherchez des conseils && astuces sur "
                  "le thème du multimédia ?",
                  WS_VISIBLE, IDC_KNOWLEDGE_TEXT, 8, 22, 264, 20);
        t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_KNOWLEDGE_FIELD, 8, 50, 264,
                  14);
        t.AddItem("Static", "*Connexion Internet requise", WS_VISIBLE, IDC_KNOWLEDGE_NOTE, 8, 70, 264, 10);
        t.AddItem("Button", "Poser des questions", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 8, 128, 100,
                  14);
        t.AddItem("Button", "Plus d´infos", WS_VISIBLE | WS_TABSTOP, IDC_KNOWLEDGE_MORE, 112, 128, 80, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 208, 128, 64, 14);
        win32::RegisterDialogTemplate(IDD_OXU_KNOWLEDGE, t);
    }
}

std::string FieldText(CWnd* dialog, int id) {
    CString text;
    if (CWnd* w = dialog->GetDlgItem(id))
        w->GetWindowText(text);
    return static_cast<const char*>(text);
}

} // namespace

// ---- the web page -----------------------------------------------------------------------------

CWoxOXUMyWebpageDlg::CWoxOXUMyWebpageDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_OXU_MY_WEBPAGE, parent) {
    RegisterTemplates();
}

STDMETHODIMP CWoxOXUMyWebpageDlg::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_FAIL;
    *object = nullptr;
    if (riid == IID_IWoxOXUCB_SyncInfo)
        *object = static_cast<IWoxOXUCB_SyncInfo*>(this);
    else if (riid == IID_IWoxUserDataCB)
        *object = static_cast<IWoxUserDataCB*>(this);
    else if (riid == IID_IWoxOXUCB_GetProductInfo)
        *object = static_cast<IWoxOXUCB_GetProductInfo*>(this);
    else
        return E_FAIL;
    return S_OK;
}

STDMETHODIMP CWoxOXUMyWebpageDlg::QueryMandant(char* buffer, int32_t size) {
    return m_host ? m_host->QueryMandant(buffer, size) : E_FAIL;
}

STDMETHODIMP CWoxOXUMyWebpageDlg::QueryUserData(TWoxAccountData* data, int32_t* save,
                                                const TWoxServiceInfo* info) {
    return m_host ? m_host->QueryUserData(data, save, info) : E_FAIL;
}

STDMETHODIMP CWoxOXUMyWebpageDlg::GetProductInfo(TOXUProductInfo* record) {
    return m_host ? m_host->GetProductInfo(record) : E_FAIL;
}

void CWoxOXUMyWebpageDlg::AskServiceForAddress(COrvelOxu& host) {
    IUnknown* client = host.GetClient();
    if (!client)
        return;
    IWoxOXUSync* sync = nullptr;
    IWoxUserData* user = nullptr;
    client->QueryInterface(IID_IWoxOXUSync, reinterpret_cast<void**>(&sync));
    client->QueryInterface(IID_IWoxUserData, reinterpret_cast<void**>(&user));
    char key[128] = {};
    TWoxAccountData account{};
    account.size = sizeof account;
    if (sync && user && SUCCEEDED(user->GetServiceKey(kAlbumService, key, sizeof key)) &&
        SUCCEEDED(user->ReadAccount(this, &account, 0, key, 0, 0))) {
        account.email[sizeof account.email - 1] = 0;
        account.password[sizeof account.password - 1] = 0;
        TWoxServiceParameters parameters{};
        parameters.size = sizeof parameters;
        CString address = AlbumSyncAddress();
        if (SUCCEEDED(user->GetServiceParameters(this, &parameters, 0, key, 0, 0))) {
            parameters.address[sizeof parameters.address - 1] = 0;
            if (parameters.address[0])
                address = parameters.address;
        }
        if (SUCCEEDED(sync->Login(this, address, account.email, account.password))) {
            char page[1024] = {};
            if (SUCCEEDED(sync->GetWebPageAddress(page, sizeof page))) {
                page[sizeof page - 1] = 0;
                m_address = page;
            }
            sync->Logout();
        }
    }
    std::memset(&account, 0, sizeof account);
    if (sync)
        sync->Release();
    if (user)
        user->Release();
}

BOOL CWoxOXUMyWebpageDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CWoxOXUMyWebpageDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    SetDlgItemText(IDC_WEBPAGE_TEXT,
                   LoadResStringDefault(6379, "Pour ouvrir votre site Web ORVEL, entrez l'adresse Internet (URL) "
                                              "correspondante puis cliquez sur « OK »."));
    m_address = static_cast<const char*>(CAppServices::ReadSettingString("oxvu", "my_webpage", ""));
    if (m_address.empty()) {
        COrvelOxu host(0);
        m_host = &host;
        if (host.IsInstalled())
            AskServiceForAddress(host);
        m_host = nullptr;
    }
    SetDlgItemText(IDC_WEBPAGE_ADDRESS, m_address.c_str());
    return TRUE;
}

void CWoxOXUMyWebpageDlg::OnOK() {
    const std::string address = TrimText(FieldText(this, IDC_WEBPAGE_ADDRESS));
    if (address.empty())
        return;
    m_address = address;
    CAppServices::WriteSettingString("oxvu", "my_webpage", m_address.c_str());
    OpenUrlInBrowser(m_address.c_str());
    EndDialog(0);
}

void CWoxOXUMyWebpageDlg::OnCancel() {
    EndDialog(1);
}

// ---- the knowledge question -------------------------------------------------------------------

CWoxKnowledgeDialog::CWoxKnowledgeDialog(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_OXU_KNOWLEDGE, parent) {
    RegisterTemplates();
}

BOOL CWoxKnowledgeDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CWoxKnowledgeDialog.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    m_question = LoadResStringDefault(8163, "Entrez ici vos questions / critères de recherche :*");
    SetDlgItemText(IDC_KNOWLEDGE_FIELD, m_question.c_str());
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetFocus();
    return FALSE;
}

BOOL CWoxKnowledgeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_KNOWLEDGE_FIELD && HIWORD(wParam) == EN_SETFOCUS && !m_edited) {
        // The prompt goes the first time the field gets the cursor.
        m_edited = true;
        m_question.clear();
        SetDlgItemText(IDC_KNOWLEDGE_FIELD, "");
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CWoxKnowledgeDialog::OnOK() {
    m_question = m_edited ? FieldText(this, IDC_KNOWLEDGE_FIELD) : std::string();
    EndDialog(IDOK);
}
