// The two small dialogs of the online menus: the user's own web page at the album service
// (`CWoxOXUMyWebpageDlg`, "Mon site Web ORVEL") and the question for the knowledge community
// (`CWoxKnowledgeDialog`, "Trouver des savoirs").
#pragma once

#include "WOXRuviBeautyDialog.h"
#include "orveloxu.h"

#include <string>

class COrvelOxu;

#define IDD_OXU_MY_WEBPAGE 6375
#define IDD_OXU_KNOWLEDGE 8163

class CWoxOXUMyWebpageDlg : public CWOXRuvi_BeautyDialog,
                            public IWoxOXUCB_SyncInfo,
                            public IWoxUserDataCB,
                            public IWoxOXUCB_GetProductInfo {
public:
    explicit CWoxOXUMyWebpageDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    const std::string& GetAddress() const { return m_address; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 0; }
    STDMETHODIMP SyncSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP QueryMandant(char* buffer, int32_t size) override;
    STDMETHODIMP GetUserInterface(void**) override { return E_NOTIMPL; }
    STDMETHODIMP OnProgress(uint64_t, uint64_t) override { return E_NOTIMPL; }
    STDMETHODIMP CanContinue() override { return E_NOTIMPL; }
    STDMETHODIMP QueryUserData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) override;
    STDMETHODIMP GetProductInfo(TOXUProductInfo* record) override;

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    // Asks the album service for the address with the stored access data.
    void AskServiceForAddress(COrvelOxu& host);
    std::string m_address;
    COrvelOxu* m_host = nullptr; // the temporary host while the service is asked
};

class CWoxKnowledgeDialog : public CWOXRuvi_BeautyDialog {
public:
    explicit CWoxKnowledgeDialog(CWnd* parent);
    BOOL OnInitDialog() override;
    // The question confirmed: empty unless the user put the cursor into the field first.
    const std::string& GetQuestion() const { return m_question; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    std::string m_question;
    bool m_edited = false;
};
