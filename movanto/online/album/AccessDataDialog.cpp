// The access-data dialog.
#include "online/album/AccessDataDialog.h"

#include "online/OnlineUrl.h"
#include "online/OrvelOxu.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// The form number picks the skin description in OnInitDialog: the first for form 0, the second for
// any other value.
constexpr char kSkinSingle[] = "CWoxOXUSyncLoginDlg.ini";
constexpr char kSkinManager[] = "CWoxOXUSyncLoginDlg2.ini";

enum : int {
    IDC_OXU_OK = 34961,
    IDC_OXU_SAVE = 34962,
    IDC_OXU_RESET = 34969,
    IDC_OXU_EMAIL_LABEL = 8058,
    IDC_OXU_EMAIL = 6085,
    IDC_OXU_PASSWORD_LABEL = 8060,
    IDC_OXU_PASSWORD = 186,
    IDC_OXU_NICK_LABEL = 8062,
    IDC_OXU_NICK = 187,
    IDC_OXU_GROUP = 7298,
    IDC_OXU_REMEMBER = 7963,
    IDC_OXU_MANAGED = 8054,
    IDC_OXU_FORGOTTEN = 8055,
    IDC_OXU_REGISTER = 8057,
    IDC_OXU_INSTRUCTION = 8172,
    IDC_OXU_MANAGER_TEXT = 8183,
    IDC_OXU_CHOOSE_LABEL = 8184,
    IDC_OXU_SERVICES = 8185,
    IDC_OXU_ALL = 7964,
};

// Builds one template for both forms, so controls that exclude each other share a place: the OK
// and save buttons both sit at 74, 210 and the two instruction texts both at 8, 6. OnInitDialog
// hides the set the form does not use. A template already registered under the number is kept, so
// a second dialog adds nothing.
void RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OXU_SYNC_LOGIN)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Le Monde en Ligne de ORVEL";
    t.cx = 280;
    t.cy = 232;
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    t.AddItem("Static", "Veuillez indiquer ici vos donnés d'accès pour ce\nService en ligne :", WS_VISIBLE,
              IDC_OXU_INSTRUCTION, 8, 6, 264, 18);
    t.AddItem("Static",
              "Indiquez ici les données d'accès de vos services du Monde en Ligne de ORVEL afin de permettre "
              "la connexion automatique.",
              WS_VISIBLE, IDC_OXU_MANAGER_TEXT, 8, 6, 264, 18);
    t.AddItem("Static", "Sélectionnez un service :", WS_VISIBLE, IDC_OXU_CHOOSE_LABEL, 8, 28, 90, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_OXU_SERVICES, 100,
              26, 172, 120);
    t.AddItem("Button", "Vos données d'accès :", WS_VISIBLE | BS_GROUPBOX, IDC_OXU_GROUP, 4, 44, 272, 100);
    t.AddItem("Static", "Adresse e-mail :", WS_VISIBLE, IDC_OXU_EMAIL_LABEL, 12, 60, 80, 10);
    t.AddItem("Edit", "", edit, IDC_OXU_EMAIL, 96, 58, 172, 14);
    t.AddItem("Static", "Mot de passe :", WS_VISIBLE, IDC_OXU_PASSWORD_LABEL, 12, 80, 80, 10);
    t.AddItem("Edit", "", edit | ES_PASSWORD, IDC_OXU_PASSWORD, 96, 78, 172, 14);
    // The nickname's label and field start hidden, and no code here shows them. The field still
    // works as storage: OnCommand fills it from the e-mail address and ReadFields takes it from
    // there.
    t.AddItem("Static", "Surnom :", 0, IDC_OXU_NICK_LABEL, 12, 100, 80, 10);
    t.AddItem("Edit", "", edit & ~WS_VISIBLE, IDC_OXU_NICK, 96, 98, 172, 14);
    // SS_NOTIFY makes a static control report its clicks; the STN_CLICKED test in OnCommand
    // depends on it.
    t.AddItem("Static", "Mot de passe oublié ?", WS_VISIBLE | SS_NOTIFY, IDC_OXU_FORGOTTEN, 12, 122, 120, 10);
    t.AddItem("Static", "Enregistrement", WS_VISIBLE | SS_NOTIFY, IDC_OXU_REGISTER, 150, 122, 118, 10);
    t.AddItem("Button", "Enregistrer les données d'accès pour la connexion automatique", check,
              IDC_OXU_REMEMBER, 8, 150, 264, 12);
    t.AddItem("Static", "(Gestion via le menu En Ligne)", WS_VISIBLE, IDC_OXU_MANAGED, 20, 164, 252, 10);
    t.AddItem("Button", "Ces données sont valables pour tous mes Services du Monde en ligne", check,
              IDC_OXU_ALL, 8, 178, 264, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDC_OXU_OK, 74, 210, 64, 14);
    t.AddItem("Button", "Sauvegarder ", WS_VISIBLE | WS_TABSTOP, IDC_OXU_SAVE, 74, 210, 64, 14);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, IDC_OXU_RESET, 142, 210, 64, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 210, 210, 64, 14);
    win32::RegisterDialogTemplate(IDD_OXU_SYNC_LOGIN, t);
}

// The client's user data, from a temporary host object (null without a client).
struct UserData {
    // A member is destroyed after the destructor's body has run, so the host outlives the
    // interface pointer that was taken from its client.
    COrvelOxu host{0};
    IWoxUserData* data = nullptr;
    UserData() {
        // Without a client, or when the query fails, data stays null; the callers test it or go
        // through Key.
        if (IUnknown* client = host.GetClient())
            client->QueryInterface(IID_IWoxUserData, reinterpret_cast<void**>(&data));
    }
    ~UserData() {
        if (data)
            data->Release();
    }
    // The client's account calls take this key, not the service number. True also proves that data
    // is not null: ServiceChanged uses data after it without a test of its own.
    bool Key(int32_t service, char key[128]) {
        std::memset(key, 0, 128);
        return data && SUCCEEDED(data->GetServiceKey(service, key, 128));
    }
    IWoxUserDataCB* Callback() { return static_cast<IWoxUserDataCB*>(&host); }
};

// The client's texts end inside their fields, whatever it left there.
void Terminate(TWoxAccountData& account) {
    account.email[sizeof account.email - 1] = 0;
    account.password[sizeof account.password - 1] = 0;
    account.nickname[sizeof account.nickname - 1] = 0;
}

} // namespace

// Only the first @ counts, so "a@b@c" gives "a". A text that starts with @ gives an empty
// nickname, and that keeps the remember box hidden in UpdateRememberVisibility.
std::string NicknameOfEmail(const std::string& email) {
    const size_t at = email.find('@');
    return at == std::string::npos ? email : email.substr(0, at);
}

// A lone ampersand in a control's text marks an access key and is not drawn, hence the doubling.
// Pairs are stepped over as already done: "A&B" becomes "A&&B", and "A&&B&C" becomes "A&&B&&C".
std::string DoubleFirstAmpersand(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text.substr(0, i) + "&" + text.substr(i);
    }
    return text;
}

std::string TrimText(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    // A text of blanks only has nothing to keep. Without this test substr would get npos as its
    // start and throw.
    if (start == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// The field must hold 512 bytes. With a 600-byte text whose bytes 510 and 511 form one character,
// n starts at 511, finds a continuation byte there and steps back to 510, so that character is
// dropped whole. A text of up to 511 bytes is copied uncut.
void CopyAccessText(char* field, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), 511);
    // Never end inside a UTF-8 sequence.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The loops in this file that count down from 18 rely on this filter: their first real number is
// 17, and 10 to 12 are passed over.
bool IsOfferedService(int32_t id) {
    return (id >= 2 && id <= 9) || (id >= 13 && id <= 17);
}

// The name test is one-sided: with "Album Plus" listed, "album" is refused, but with "Album"
// listed, "Album Plus" is still added. The result depends on the order of calls; FillServiceList
// goes from high numbers to low, so among equal names the higher number stays. Names are compared
// with their ampersand doubled, as they are stored.
bool AddListedService(std::vector<TListedService>& list, int32_t id, const TWoxServiceInfo& info) {
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    if (name.empty() || (!info.registration[0] && !info.forgotten[0]))
        return false;
    const std::string shown = DoubleFirstAmpersand(name);
    for (const auto& s : list)
        if (s.name.size() >= shown.size() && strncasecmp(s.name.c_str(), shown.c_str(), shown.size()) == 0)
            return false;
    list.push_back({id, shown});
    return true;
}

// Registering here covers both functions at the end of the file that open the dialog, since
// DoModal needs the template under its number.
CWoxOXUSyncLoginDlg::CWoxOXUSyncLoginDlg(CWnd* parent, int form)
    : CWOXRuvi_BeautyDialog(IDD_OXU_SYNC_LOGIN, parent), m_form(form) {
    RegisterTemplate();
}

// Has to be called before DoModal, because OnInitDialog reads these texts. Null counts as empty,
// and empty means no override: the group title and e-mail label keep their texts, and SetLinks
// takes the addresses from the client's service record.
void CWoxOXUSyncLoginDlg::SetServiceTexts(const char* name, const char* forgotten, const char* registration,
                                          const char* emailLabel) {
    m_serviceName = DoubleFirstAmpersand(name ? name : "");
    m_forgotten = forgotten ? forgotten : "";
    m_registration = registration ? registration : "";
    m_emailLabel = emailLabel ? emailLabel : "";
}

// A missing control gives an empty text, as if nothing had been typed.
std::string CWoxOXUSyncLoginDlg::FieldText(int id) {
    CString text;
    if (CWnd* w = GetDlgItem(id))
        w->GetWindowText(text);
    return TrimText(static_cast<const char*>(text));
}

// Setting an edit control's text raises EN_CHANGE, which OnCommand handles. For the e-mail field
// that rewrites the nickname, so code that loads an account must write the nickname after the
// address.
void CWoxOXUSyncLoginDlg::SetFieldText(int id, const std::string& text) {
    if (CWnd* w = GetDlgItem(id))
        w->SetWindowText(TrimText(text).c_str());
}

// An address given through SetServiceTexts wins over the one in the record. The manager form gives
// none, so its links follow the selected service.
void CWoxOXUSyncLoginDlg::SetLinks(const TWoxServiceInfo& info) {
    // Both keep their texts (option bit 0): only the addresses change.
    m_forgottenLink.SetUrl(
        (!m_forgotten.empty() ? m_forgotten : std::string(info.forgotten, strnlen(info.forgotten, 512)))
            .c_str());
    m_registrationLink.SetUrl((!m_registration.empty()
                                   ? m_registration
                                   : std::string(info.registration, strnlen(info.registration, 512)))
                                  .c_str());
}

BOOL CWoxOXUSyncLoginDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription(m_form ? kSkinManager : kSkinSingle, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    for (auto [link, id] : {std::pair{&m_forgottenLink, int(IDC_OXU_FORGOTTEN)},
                            std::pair{&m_registrationLink, int(IDC_OXU_REGISTER)}}) {
        link->SetOptions(1);
        link->SubclassDlgItem(id, this);
    }
    // The address from the settings is a starting value; a stored account read below replaces it.
    m_email = TrimText(static_cast<const char*>(CAppServices::ReadSettingString("oxvu", "username", "")));
    SetFieldText(IDC_OXU_EMAIL, m_email);
    SetFieldText(IDC_OXU_NICK, NicknameOfEmail(m_email));
    {
        UserData user;
        // These resource texts are not final: the manager form replaces both further down, and the
        // single form replaces the group title when it was given a service name.
        if (user.host.IsInstalled()) {
            SetDlgItemText(IDC_OXU_GROUP, LoadResString(8059));
            SetWindowText(LoadResString(8061));
        }
        if (m_form) {
            FillServiceList();
        } else if (user.data) {
            // The single form reads service 2. If the key or the account cannot be read, the
            // starting values from the settings stay in the fields.
            char key[128];
            if (user.Key(2, key)) {
                TWoxAccountData account{};
                account.size = sizeof account;
                if (SUCCEEDED(user.data->ReadAccount(user.Callback(), &account, 0, key, 0, 1))) {
                    Terminate(account);
                    // An account without an address leaves the one from the settings standing,
                    // while password and nickname are taken over even when empty.
                    if (account.email[0])
                        SetFieldText(IDC_OXU_EMAIL, account.email);
                    SetFieldText(IDC_OXU_PASSWORD, account.password);
                    SetFieldText(IDC_OXU_NICK, account.nickname);
                }
                std::memset(&account, 0, sizeof account);
                TWoxServiceInfo info{};
                info.size = sizeof info;
                user.data->GetServiceInfo(user.Callback(), &info, key);
                SetLinks(info);
            }
        }
    }
    // These lists split the shared template by form. The note under the remember box is in
    // neither, because UpdateRememberVisibility hides it in the manager form.
    const int hideManager[] = {IDC_OXU_REMEMBER, IDC_OXU_OK, IDC_OXU_INSTRUCTION};
    const int hideSingle[] = {IDC_OXU_SAVE,     IDC_OXU_MANAGER_TEXT, IDC_OXU_CHOOSE_LABEL,
                              IDC_OXU_SERVICES, IDC_OXU_ALL,          IDC_OXU_RESET};
    if (m_form) {
        for (int id : hideManager)
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(IDC_OXU_SAVE))
            w->SetFocus();
        SetDlgItemText(IDC_OXU_GROUP, LoadResString(8188));
        SetWindowText(LoadResString(8189));
    } else {
        for (int id : hideSingle)
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(IDC_OXU_OK))
            w->SetFocus();
        if (!m_serviceName.empty())
            SetDlgItemText(IDC_OXU_GROUP, m_serviceName.c_str());
    }
    CheckDlgButton(IDC_OXU_REMEMBER, m_remember ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OXU_ALL, m_allServices ? BST_CHECKED : BST_UNCHECKED);
    // Runs after the fields are filled, since it decides from the texts they hold now.
    UpdateRememberVisibility();
    if (!m_emailLabel.empty())
        SetDlgItemText(IDC_OXU_EMAIL_LABEL, m_emailLabel.c_str());
    // FALSE leaves the focus on the button chosen above; TRUE would let the dialog manager give it
    // to its default control.
    return FALSE;
}

// Rebuilds m_services and the combo box together. A service whose key or record cannot be read is
// skipped and the others are still listed.
void CWoxOXUSyncLoginDlg::FillServiceList() {
    m_services.clear();
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_OXU_SERVICES));
    if (!list)
        return;
    list->ResetContent();
    UserData user;
    if (!user.data)
        return;
    for (int32_t id = 18; id >= 2; --id) {
        char key[128];
        if (!IsOfferedService(id) || !user.Key(id, key))
            continue;
        TWoxServiceInfo info{};
        info.size = sizeof info;
        if (FAILED(user.data->GetServiceInfo(user.Callback(), &info, key)))
            continue;
        if (AddListedService(m_services, id, info)) {
            // The service number travels as item data, so SelectedService does not depend on list
            // positions or on gaps between the numbers.
            const int index = list->AddString(m_services.back().name.c_str());
            list->SetItemData(index, static_cast<DWORD_PTR>(id));
        }
    }
    // SetCurSel sends no CBN_SELCHANGE, so the first entry's account has to be loaded by a direct
    // call.
    if (list->GetCount() > 0) {
        list->SetCurSel(0);
        ServiceChanged();
    }
}

// Answers -1 when nothing is selected. ServiceChanged returns on it, and in Reset it matches no
// number of the loop.
int32_t CWoxOXUSyncLoginDlg::SelectedService() {
    CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_OXU_SERVICES));
    if (!list || list->GetCurSel() < 0)
        return -1;
    return static_cast<int32_t>(list->GetItemData(list->GetCurSel()));
}

void CWoxOXUSyncLoginDlg::ServiceChanged() {
    const int32_t id = SelectedService();
    if (id < 0)
        return;
    UserData user;
    char key[128];
    if (user.Key(id, key)) {
        TWoxAccountData account{};
        account.size = sizeof account;
        const bool read = SUCCEEDED(user.data->ReadAccount(user.Callback(), &account, 0, key, 0, 1));
        Terminate(account);
        // A failed read empties the fields. Left alone they would still show the previous
        // service's account, and Save would store it under the new number.
        SetFieldText(IDC_OXU_EMAIL, read ? account.email : "");
        SetFieldText(IDC_OXU_PASSWORD, read ? account.password : "");
        SetFieldText(IDC_OXU_NICK, read ? account.nickname : "");
        std::memset(&account, 0, sizeof account);
        TWoxServiceInfo info{};
        info.size = sizeof info;
        user.data->GetServiceInfo(user.Callback(), &info, key);
        SetLinks(info);
    }
    SetDlgItemText(IDC_OXU_FORGOTTEN, LoadResString(8187));
    SetDlgItemText(IDC_OXU_REGISTER, LoadResString(8186));
    // Service 17 hides the password and both links. The other services show them again, since the
    // selection may have come from 17.
    const int show = id == 17 ? SW_HIDE : SW_SHOW;
    for (int control : {IDC_OXU_PASSWORD, IDC_OXU_PASSWORD_LABEL, IDC_OXU_FORGOTTEN, IDC_OXU_REGISTER})
        if (CWnd* w = GetDlgItem(control))
            w->ShowWindow(show);
    Invalidate();
}

// All three texts must be present in the single form before the box appears; the nickname counts
// although its field is hidden.
void CWoxOXUSyncLoginDlg::UpdateRememberVisibility() {
    const bool show = m_form == 0 && !FieldText(IDC_OXU_EMAIL).empty() &&
                      !FieldText(IDC_OXU_PASSWORD).empty() && !FieldText(IDC_OXU_NICK).empty();
    for (int control : {IDC_OXU_REMEMBER, IDC_OXU_MANAGED})
        if (CWnd* w = GetDlgItem(control))
            w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Copies the controls into the members while the window exists. AskAccessData reads the members
// after DoModal, so this has to come before EndDialog wherever the values are used.
void CWoxOXUSyncLoginDlg::ReadFields() {
    m_email = FieldText(IDC_OXU_EMAIL);
    m_password = FieldText(IDC_OXU_PASSWORD);
    m_nickname = FieldText(IDC_OXU_NICK);
    m_remember = IsDlgButtonChecked(IDC_OXU_REMEMBER) == BST_CHECKED ? 1 : 0;
    m_allServices = IsDlgButtonChecked(IDC_OXU_ALL) == BST_CHECKED ? 1 : 0;
}

BOOL CWoxOXUSyncLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_OXU_EMAIL:
        if (code == EN_CHANGE) {
            // Typing "jo@x" sets the nickname to "jo". An emptied address leaves the nickname
            // alone, and the call below then hides the remember box.
            const std::string email = FieldText(IDC_OXU_EMAIL);
            if (!email.empty())
                SetFieldText(IDC_OXU_NICK, NicknameOfEmail(email));
            UpdateRememberVisibility();
        }
        return TRUE;
    case IDC_OXU_PASSWORD:
    case IDC_OXU_NICK:
        if (code == EN_CHANGE)
            UpdateRememberVisibility();
        return TRUE;
    case IDC_OXU_SERVICES:
        if (code == CBN_SELCHANGE)
            ServiceChanged();
        return TRUE;
    case IDC_OXU_REMEMBER:
        ReadFields();
        if (CWnd* w = GetDlgItem(m_form ? IDC_OXU_SAVE : IDC_OXU_OK))
            w->SetFocus();
        return TRUE;
    case IDC_OXU_FORGOTTEN:
    case IDC_OXU_REGISTER:
        // A link the skin keeps as its own window tells its clicks here; a subclassed one opens
        // itself.
        if (CStaticUrl& link = id == IDC_OXU_FORGOTTEN ? m_forgottenLink : m_registrationLink;
            code == STN_CLICKED && !link.GetSafeHwnd())
            link.Activate();
        return TRUE;
    case IDC_OXU_OK:
        OnOK();
        return TRUE;
    case IDC_OXU_SAVE:
        Save();
        return TRUE;
    case IDC_OXU_RESET:
        Reset();
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

// The single form writes only the address to the settings; the password waits in its member for
// AskAccessData. Ending with 0 means confirmed, and AskAccessData takes any other result as a
// refusal.
void CWoxOXUSyncLoginDlg::OnOK() {
    if (m_form) {
        Save();
        return;
    }
    ReadFields();
    CAppServices::WriteSettingString("oxvu", "username", m_email.c_str());
    EndDialog(0);
}

void CWoxOXUSyncLoginDlg::OnCancel() {
    EndDialog(1);
}

// Without an installed client the dialog closes and stores nothing. With no service listed it
// stays open and writes nothing.
void CWoxOXUSyncLoginDlg::Save() {
    UserData user;
    if (!user.host.IsInstalled()) {
        EndDialog(0);
        return;
    }
    if (!user.data || m_services.empty())
        return;
    ReadFields();
    // Stores the fields under one service number. An empty address means removal, so the stored
    // account is deleted instead of being overwritten with blanks. A number without a key is
    // passed over and does not stop the run over the others.
    auto store = [&](int32_t id) {
        char key[128];
        if (!user.Key(id, key))
            return;
        if (m_email.empty()) {
            user.data->DeleteAccount(user.Callback(), key);
            return;
        }
        TWoxAccountData account{};
        account.size = sizeof account;
        CopyAccessText(account.email, m_email);
        CopyAccessText(account.password, m_password);
        CopyAccessText(account.nickname, m_nickname);
        user.data->WriteAccount(user.Callback(), &account, key);
        std::memset(&account, 0, sizeof account);
    };
    // The box covers the offered numbers, not just the listed ones, so a service that
    // FillServiceList left out for its repeated name gets the same data.
    if (m_allServices) {
        for (int32_t id = 18; id >= 2; --id)
            if (IsOfferedService(id))
                store(id);
    } else {
        store(SelectedService());
    }
    std::fill(m_password.begin(), m_password.end(), '\0');
    EndDialog(0);
}

// Deletes the selected service's account, or those of all offered services when the box is
// checked. ReadFields is needed here because it brings the box's state into m_allServices.
void CWoxOXUSyncLoginDlg::Reset() {
    UserData user;
    ReadFields();
    if (user.data) {
        for (int32_t id = 18; id >= 2; --id) {
            if (!IsOfferedService(id) || (!m_allServices && id != SelectedService()))
                continue;
            char key[128];
            if (user.Key(id, key))
                user.data->DeleteAccount(user.Callback(), key);
        }
    }
    EndDialog(0);
}

// Blocks until the user answers. The outputs are written only after a confirmed dialog, so on
// E_FAIL the caller's record is unchanged. A null info is allowed and leaves the dialog its own
// texts.
HRESULT AskAccessData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) {
    if (!data || !save)
        return E_FAIL;
    CWoxOXUSyncLoginDlg dialog(CWnd::FromHandle(GetMainFrameHwnd()), 0);
    if (info) {
        // The client's texts end inside their fields even when it left them unterminated.
        auto field = [](const char* text, size_t size) { return std::string(text, strnlen(text, size)); };
        dialog.SetServiceTexts(field(info->name, sizeof info->name).c_str(),
                               field(info->forgotten, sizeof info->forgotten).c_str(),
                               field(info->registration, sizeof info->registration).c_str(),
                               field(info->emailLabel, sizeof info->emailLabel).c_str());
    }
    if (dialog.DoModal() != 0)
        return E_FAIL;
    CopyAccessText(data->email, dialog.m_email);
    CopyAccessText(data->password, dialog.m_password);
    CopyAccessText(data->nickname, dialog.m_nickname);
    data->fourth[0] = '\0';
    *save = dialog.m_remember;
    std::fill(dialog.m_password.begin(), dialog.m_password.end(), '\0');
    return S_OK;
}

// The result is dropped because Save and Reset hand their changes to the client themselves before
// the dialog closes.
void RunAccessDataManagerDialog(HWND parent) {
    CWoxOXUSyncLoginDlg dialog(CWnd::FromHandle(parent), 1);
    dialog.DoModal();
}
