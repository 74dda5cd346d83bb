// The requester dialog for questions with free button texts: a message fitted into a pleasant
// block, one to four buttons, an optional check box, an icon, Enter and Escape mapped to chosen
// buttons, help buttons, and an input guard against a key held from before.
#pragma once

#include "dialogs/RequesterWindow.h"

#include <string>

// Requester style bits (the break bits and 0x100 are those of ReqTextFit.h).
constexpr DWORD REQ_CHECKED = 0x1;
constexpr DWORD REQ_ESCAPE1 = 0x200, REQ_ESCAPE2 = 0x400, REQ_ESCAPE3 = 0x800, REQ_ESCAPE4 = 0x1000;
constexpr DWORD REQ_ENTER1 = 0x2000, REQ_ENTER2 = 0x4000, REQ_ENTER3 = 0x8000, REQ_ENTER4 = 0x10000;
constexpr DWORD REQ_INPUT_GUARD = 0x200000;

// Result codes: the button 1-4, REQ_CODE_CLOSED without a button, plus REQ_CODE_TICKED.
constexpr int REQ_CODE_CLOSED = 6;
constexpr int REQ_CODE_TICKED = 8;

constexpr UINT kReqGuardTimer = 1;
constexpr UINT kReqGuardDelay = 100; // ms after opening
constexpr UINT kReqGuardPoll = 20;   // ms between looks at a held Escape

class CReq : public CRequesterWindow {
public:
    // layoutId: 2872, 2864, 2875, 2877 (one to four buttons), 2873, 2874, 2876, 2878 (with check box).
    CReq(DWORD style, int layoutId, const char* message, const char* checkText, const char* const texts[4],
         const int help[4], int iconBits, CWnd* owner);
    ~CReq() override;

    INT_PTR DoModal() override;
    int GetCode() const { return m_code; }
    BOOL IsInputReady() const { return m_inputReady; }
    const std::string& GetMessageText() const { return m_message; }
    DWORD GetVisibleParts() const { return m_visibleParts; }

    // The visibility bits of a requester layout number; 0 for an unknown number.
    static DWORD VisiblePartsOf(int layoutId);
    // The answer code for Enter (0 when Enter is ignored) and Escape by the style.
    static int EnterButton(DWORD style);
    static int EscapeCode(DWORD style);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void End(int button);
    bool Ticked() const;
    void FitMessage();
    win32::Question MakeQuestion() const;
    int CodeOfHookAnswer(int answer) const;

    DWORD m_style;
    std::string m_message;
    std::string m_checkText;
    std::string m_buttonTexts[4];
    int m_buttonHelp[4] = {0, 0, 0, 0};
    BOOL m_inputReady = TRUE;
    UINT_PTR m_guardTimer = 0;
    int m_layoutId;
    DWORD m_visibleParts = 0;
    int m_iconBits;
    int m_iconId = 32515;
    int m_code = -1;
};

// -1 when the message or the first button text is null.
int ShowRequester(DWORD style, const char* message, const char* text1, int help1, const char* text2, int help2,
                  const char* text3, int help3, const char* text4, int help4, int iconBits, CWnd* owner);
// -1 when the message, the check text or the first button text is null.
int ShowRequesterWithCheck(DWORD style, const char* message, const char* checkText, const char* text1, int help1,
                           const char* text2, int help2, const char* text3, int help3, const char* text4,
                           int help4, int iconBits, CWnd* owner);
int ShowRequesterShort(DWORD style, const char* message, const char* text1, const char* text2, const char* text3,
                       const char* text4, int iconBits, CWnd* owner);
int ShowRequesterWithCheckShort(const char* message, const char* checkText, const char* text1, const char* text2,
                                const char* text3, const char* text4, int iconBits);
