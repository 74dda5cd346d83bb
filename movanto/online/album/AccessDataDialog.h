// The access-data dialog of the online services (`CWoxOXUSyncLoginDlg`): the single-service form
// the client asks through QueryUserData, and the manager form of the online menu (52012) that
// lists the services and saves, replaces or deletes their stored access data.
#pragma once

#include "WOXRuviBeautyDialog.h"
#include "legacy/StaticUrl.h"
#include "orveloxu.h"

#include <string>
#include <vector>

#define IDD_OXU_SYNC_LOGIN 6082

// The nickname an e-mail address proposes: the part before the first "@", or the whole address.
std::string NicknameOfEmail(const std::string& email);
// The first ampersand that is not already doubled, doubled.
std::string DoubleFirstAmpersand(const std::string& text);
// The texts trimmed at both ends (blanks, tabs, line breaks).
std::string TrimText(const std::string& text);
// A text cut into a 512-byte field: 511 bytes and the terminator, never a split UTF-8 sequence.
void CopyAccessText(char* field, const std::string& text);

// The offered services: 2 to 9 and 13 to 17.
bool IsOfferedService(int32_t id);
struct TListedService {
    int32_t id;
    std::string name;
};
// Adds the service unless a listed name begins with its name (any case) or it has no address.
bool AddListedService(std::vector<TListedService>& list, int32_t id, const TWoxServiceInfo& info);

class CWoxOXUSyncLoginDlg : public CWOXRuvi_BeautyDialog {
public:
    // form 0: single service; otherwise the manager.
    CWoxOXUSyncLoginDlg(CWnd* parent, int form);
    void SetServiceTexts(const char* name, const char* forgotten, const char* registration,
                         const char* emailLabel);
    BOOL OnInitDialog() override;

    std::string m_email, m_password, m_nickname;
    int m_remember = 1;    // 7963
    int m_allServices = 1; // 7964

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillServiceList();
    void ServiceChanged();
    void UpdateRememberVisibility();
    void SetLinks(const TWoxServiceInfo& info);
    void ReadFields();
    void Save();
    void Reset();
    int32_t SelectedService();
    std::string FieldText(int id);
    void SetFieldText(int id, const std::string& text);

    int m_form;
    std::string m_serviceName, m_forgotten, m_registration, m_emailLabel;
    // The two web links (the forgotten password, the registration): they open their addresses.
    CStaticUrl m_forgottenLink, m_registrationLink;
    std::vector<TListedService> m_services;
};

// The single-service question for the client (IWoxUserDataCB::QueryUserData).
HRESULT AskAccessData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info);
// The manager form over the window.
void RunAccessDataManagerDialog(HWND parent);
