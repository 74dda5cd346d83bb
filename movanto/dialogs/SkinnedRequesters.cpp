#include "dialogs/SkinnedRequesters.h"

#include "dialogs/FlexReq.h"
#include "dialogs/Req.h"
#include "dialogs/ReqWOXGUI.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterIds.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/Md5.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kOutOfMemoryInfo[] = "Katastrophe: Kein Speicher";
constexpr DWORD kTwoWayFlags = 0x402500;
constexpr DWORD kNoticeFlags = 0x402100;

// The string resource, empty when missing.
std::string Res(UINT id) {
    char buffer[4000]; // LoadStringA terminates what it copies and answers its length
    const int length = LoadStringA(nullptr, id, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// The string resource, or the program's own text when the table lacks it.
std::string ResOr(UINT id, const char* fallback) {
    std::string s = Res(id);
    return s.empty() ? std::string(fallback) : s;
}

bool HasApplication() {
    return !CAppServices::GetSettingsFile().IsEmpty();
}

int ReadHidden(const std::string& key) {
    if (!HasApplication() || key.empty())
        return 0;
    return CAppServices::ReadSettingInt(kHiddenDialogsSection, key.c_str(), 0);
}

void WriteHidden(const std::string& key, int value) {
    if (!HasApplication() || key.empty())
        return;
    if (!CAppServices::WriteSettingInt(kHiddenDialogsSection, key.c_str(), value))
        GlobalLogPrintf(3, "requester: answer under \"%s\" not stored", key.c_str());
}

void FocusMainFrame() {
    if (HWND frame = GetMainFrameHwnd(); frame && ::IsWindow(frame) && IsRequesterThread())
        ::SetFocus(frame);
}

std::string Hex(const unsigned char* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// A remembered answer of the box family: 1 or 2 (anything else counts as none).
int RememberedBoxAnswer(const std::string& key) {
    const int value = ReadHidden(key);
    return value == 1 || value == 2 ? value : 0;
}

// The configurable requester with two or three buttons and memory under the key (none: plain).
CFlexReq* PrepareFlex(CFlexReq& req, const char* text, const UINT* ids, int count, const char* key, DWORD flags,
                      UINT iconBits) {
    req.SetButtonCount(count);
    req.SetText(text ? text : "");
    for (int i = 0; i < count; ++i)
        req.SetButtonTextID(i, ids[i]);
    req.SetFlags(flags);
    req.SetIconStyle(static_cast<int>(iconBits));
    if (key && *key)
        req.SetCheckMode(2, key);
    return &req;
}

int TwoWay(const char* text, UINT first, UINT second, const char* key, CWnd* owner, UINT iconBits,
           bool* remembered = nullptr) {
    CFlexReq req(owner, 2);
    const UINT ids[2] = {first, second};
    PrepareFlex(req, text, ids, 2, key, kTwoWayFlags, iconBits);
    const int result = req.DoModal();
    if (remembered)
        *remembered = req.WasRemembered() != FALSE;
    return result == 0 ? 1 : 2;
}

int ThreeWayFlex(const char* text, UINT id1, UINT id2, UINT id5, const char* key, CWnd* owner, UINT iconBits,
                 bool* remembered = nullptr) {
    CFlexReq req(owner, 3);
    const UINT ids[3] = {id1, id2, id5};
    PrepareFlex(req, text, ids, 3, key, kTwoWayFlags, iconBits);
    const int result = req.DoModal();
    if (remembered)
        *remembered = req.WasRemembered() != FALSE;
    return result == 0 ? REQ_ANSWER_FIRST : result == 2 ? REQ_ANSWER_EXTRA : REQ_ANSWER_SECOND;
}

int ThreeWayReq(const char* text, UINT id1, UINT id2, UINT id5, UINT iconBits, CWnd* owner) {
    const std::string t1 = Res(id1), t5 = Res(id5), t2 = Res(id2);
    const int code = ShowRequesterShort(0x2800, text ? text : "", t1.c_str(), t5.c_str(), t2.c_str(), "",
                                        static_cast<int>(iconBits), owner);
    switch (code > 0 ? code & 7 : 0) {
    case 1: return REQ_ANSWER_FIRST;
    case 2: return REQ_ANSWER_EXTRA;
    default: return REQ_ANSWER_SECOND;
    }
}

} // namespace

// ---- Keys ----

std::string MakeBoxKey(UINT_PTR boxId, const char* caption, const char* message) {
    const std::string hashed = std::string(caption ? caption : "") + (message ? message : "");
    std::string digest;
    if (!hashed.empty()) {
        unsigned char d[16];
        MD5String(hashed.c_str(), d);
        digest = Hex(d, 16).substr(0, 8);
    }
    char head[32];
    std::string key;
    if (boxId < 65536) {
        std::snprintf(head, sizeof head, "0x%04lx", static_cast<unsigned long>(boxId));
        key = head;
    } else {
        key = reinterpret_cast<const char*>(boxId);
    }
    if (!digest.empty())
        key += "*" + digest;
    return key;
}

std::string MakeSourceLineKey(const char* sourceFile, long line) {
    if (!sourceFile || !*sourceFile)
        return std::string();
    char text[4200];
    std::snprintf(text, sizeof text, "%s%ld", sourceFile, line);
    unsigned char d[16];
    MD5String(text, d);
    return Hex(d, 16);
}

// ---- Message boxes ----

namespace reqdlg {

int SkinnedMessageBox(const char* text, UINT type, UINT helpContext) {
    struct Set {
        UINT ids[3];
        int count;
        DWORD style;
    };
    Set set{};
    switch (type & 0xF) {
    case MB_OKCANCEL: set = {{IDS_REQ_OK, IDS_REQ_CANCEL, 0}, 2, 0xA6}; break;
    case MB_ABORTRETRYIGNORE: set = {{IDS_REQ_ABORT, IDS_REQ_RETRY, IDS_REQ_IGNORE}, 3, 0x22A6}; break;
    case MB_YESNOCANCEL: set = {{IDS_REQ_YES, IDS_REQ_NO, IDS_REQ_CANCEL}, 3, 0x2A6}; break;
    case MB_YESNO: set = {{IDS_REQ_YES, IDS_REQ_NO, 0}, 2, 0x20A6}; break;
    case MB_RETRYCANCEL: set = {{IDS_REQ_RETRY, IDS_REQ_CANCEL, 0}, 2, 0xA6}; break;
    default: set = {{IDS_REQ_OK, 0, 0}, 1, 0x26}; break;
    }
    const UINT def = type & 0xF00;
    DWORD style = set.style | (def == MB_DEFBUTTON2 ? 0x100u : def == MB_DEFBUTTON3 ? 0x400u : 0x40u);
    const UINT iconBits = type & 0xF0;
    const int iconId = iconBits == 0x40 ? 32516 : iconBits == 0x20 ? 32514 : iconBits == 0x10 ? 32513 : 32515;
    const int help = static_cast<int>(helpContext);
    if (help != 0 && help != -1)
        style |= REQW_HELP;
    std::string texts[4] = {text ? text : ""};
    const char* fallbacks[] = {"OK", "Annuler"};
    for (int i = 0; i < set.count; ++i)
        texts[1 + i] = ResOr(set.ids[i], set.ids[i] == IDS_REQ_OK ? fallbacks[0] : "");
    const char* pointers[4] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str()};
    const DWORD answer = RunReqWOXGUI(pointers, 1 + set.count, style, iconId, help);
    switch (type & 0xF) {
    case MB_OKCANCEL: return (answer & REQA_BUTTON1) ? IDOK : IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return (answer & REQA_BUTTON2) ? IDRETRY : (answer & REQA_BUTTON3) ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL: return (answer & REQA_BUTTON1) ? IDYES : (answer & REQA_BUTTON2) ? IDNO : IDCANCEL;
    case MB_YESNO: return (answer & REQA_BUTTON1) ? IDYES : IDNO;
    case MB_RETRYCANCEL: return (answer & REQA_BUTTON1) ? IDRETRY : IDCANCEL;
    default: return IDOK;
    }
}

int ShowMessageByID(UINT stringId, UINT type) {
    FocusMainFrame();
    const std::string text = Res(stringId);
    if (text.empty()) {
        char missing[64];
        std::snprintf(missing, sizeof missing, "Error #%ld", static_cast<long>(stringId));
        return reqdlg::SkinnedMessageBox(missing, MB_OK, 0);
    }
    const int result = ReqMessageBoxByID(stringId, type, -1);
    if (result == 0)
        SetMainFrameInfoText(kOutOfMemoryInfo);
    return result;
}

int ShowMessage(const char* text, UINT type) {
    FocusMainFrame();
    const int result = reqdlg::SkinnedMessageBox(text, type, 0);
    if (result == 0)
        SetMainFrameInfoText(kOutOfMemoryInfo);
    return result;
}

int AskQuestion(const char* text, UINT firstButtonId, UINT secondButtonId, UINT iconBits) {
    const std::string t1 = Res(firstButtonId), t2 = Res(secondButtonId);
    const int code = ShowRequesterShort(0x2400, text ? text : "", t1.c_str(), t2.c_str(), "", "",
                                        static_cast<int>(iconBits), nullptr);
    return code > 0 && (code & 7) == 1 ? TRUE : FALSE;
}

bool AskQuestionByID(UINT textId, UINT firstButtonId, UINT secondButtonId) {
    const std::string text = Res(textId);
    return reqdlg::AskQuestion(text.c_str(), firstButtonId, secondButtonId, 0) != FALSE;
}

} // namespace reqdlg

int ReqMessageBoxByID(UINT stringId, UINT type, int helpContext) {
    return SkinnedMessageBoxByID(stringId, type, helpContext);
}

int SkinnedMessageBoxByID(UINT stringId, UINT type, int helpContext) {
    const std::string text = Res(stringId);
    return reqdlg::SkinnedMessageBox(text.c_str(), type, static_cast<UINT>(helpContext));
}

// ---- Remembering questions of the message-box family ----

int SkinnedAskDontShowAgain(const char* message, const char* text1, const char* text2, UINT flags, UINT_PTR boxId,
                            BOOL skip) {
    const bool remember = (flags & 1) != 0;
    const std::string key = remember ? MakeBoxKey(boxId, kBoxCaption, message) : std::string();
    if (remember)
        if (const int stored = RememberedBoxAnswer(key))
            return stored;
    if (skip)
        return 1;
    const std::string check = ResOr(IDS_REQ_DONT_SHOW_AGAIN, "Ne plus afficher ce message.");
    DWORD answer = 0;
    if (remember) {
        const char* texts[4] = {message ? message : "", check.c_str(), text1 ? text1 : "", text2 ? text2 : ""};
        answer = RunReqWOXGUI(texts, 4, 0xAE, 32515, 0);
    } else {
        const char* texts[3] = {message ? message : "", text1 ? text1 : "", text2 ? text2 : ""};
        answer = RunReqWOXGUI(texts, 3, 0xA6, 32515, 0);
    }
    const int result = (answer & REQA_BUTTON1) ? 1 : 2;
    if (remember && (answer & REQA_TICKED))
        WriteHidden(key, result);
    return result;
}

int AskRememberedByID(UINT messageId, UINT firstButtonId, UINT secondButtonId, UINT flags) {
    const std::string message = Res(messageId), t1 = Res(firstButtonId), t2 = Res(secondButtonId);
    return SkinnedAskDontShowAgain(message.c_str(), t1.c_str(), t2.c_str(), flags, kBoxIdAskRemembered, FALSE);
}

int SkinnedAskDontShowAgainTitled(const char* title, const char* message, const char* text1, const char* text2,
                                  UINT_PTR boxId) {
    const std::string key = MakeBoxKey(boxId, title, message);
    if (const int stored = RememberedBoxAnswer(key))
        return stored;
    const std::string check = ResOr(IDS_REQ_DONT_SHOW_AGAIN, "Ne plus afficher ce message.");
    const char* texts[5] = {message ? message : "", check.c_str(), text1 ? text1 : "", text2 ? text2 : "",
                            title ? title : ""};
    const DWORD answer = RunReqWOXGUI(texts, 5, 0x40AE, 32515, 0);
    const int result = (answer & REQA_BUTTON1) ? 1 : 2;
    if (answer & REQA_TICKED)
        WriteHidden(key, result);
    return result;
}

BOOL AskRememberedWithTitle(const char* title, const char* message, const char* text1, const char* text2) {
    if (!HasApplication())
        return FALSE;
    return SkinnedAskDontShowAgainTitled(title, message, text1, text2, kBoxIdAskRememberedTitled) != 2;
}

// ---- Requester-dialog questions ----

BOOL AskQuestionByID2(UINT textId, UINT firstButtonId, UINT secondButtonId) {
    return reqdlg::AskQuestionByID(textId, firstButtonId, secondButtonId) ? TRUE : FALSE;
}

int AskThreeWay(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, UINT iconBits) {
    return ThreeWayReq(text, idFor1, idFor2, idFor5, iconBits, nullptr);
}

int AskThreeWayByID(UINT textId, UINT idFor1, UINT idFor2, UINT idFor5, CWnd* owner) {
    const std::string text = Res(textId);
    return ThreeWayReq(text.c_str(), idFor1, idFor2, idFor5, 0, owner);
}

BOOL AskYesNoRemembered(const char* yesText, const char* noText, const char* message, const char* keyName,
                        BOOL forceYes) {
    if (!HasApplication())
        return FALSE;
    const std::string key = keyName ? keyName : "";
    const int stored = ReadHidden(key);
    if (stored == 1)
        return TRUE;
    if (stored == 2)
        return FALSE;
    if (forceYes)
        return TRUE;
    const std::string check = ResOr(IDS_REQ_DONT_SHOW_AGAIN, "Ne plus afficher ce message.");
    const int code = ShowRequesterWithCheckShort(message ? message : "", check.c_str(), yesText ? yesText : "",
                                                 noText ? noText : "", "", "", 0);
    if (code <= 0)
        return FALSE;
    const int button = code & 7;
    const bool yes = button != 2 && button != REQ_CODE_CLOSED;
    if (code & REQ_CODE_TICKED)
        WriteHidden(key, yes ? 1 : 2);
    return yes ? TRUE : FALSE;
}

void ShowNoObjectSelected(UINT kindId) {
    std::string format = ResOr(IDS_REQ_NO_OBJECT_SELECTED,
                               "Aucun objet %s sélectionné.\nPour pouvoir utiliser cette fonction, sélectionnez un objet.");
    // The kind's text goes in place of the one "%s"; nothing else of the text is a format.
    const std::string kind = Res(kindId);
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, kind);
    reqdlg::SkinnedMessageBox(format.c_str(), MB_OK, 0);
}

// ---- Configurable-requester questions ----

int AskTwoWayByID(UINT textId, UINT firstButtonId, UINT secondButtonId) {
    const std::string text = Res(textId);
    return TwoWay(text.c_str(), firstButtonId, secondButtonId, nullptr, nullptr, MB_ICONEXCLAMATION);
}

int AskTwoWayRemembered(const char* text, UINT firstButtonId, UINT secondButtonId, const char* keyName, CWnd* owner,
                        UINT iconBits) {
    return TwoWay(text, firstButtonId, secondButtonId, keyName, owner, iconBits);
}

int AskTwoWayOnce(const char* text, UINT firstButtonId, UINT secondButtonId, const char* sourceFile, long line,
                  CWnd* owner, UINT iconBits) {
    const std::string key = MakeSourceLineKey(sourceFile, line);
    return TwoWay(text, firstButtonId, secondButtonId, key.c_str(), owner, iconBits);
}

int AskTwoWayRememberedEx(const char* text, UINT firstButtonId, UINT secondButtonId, int valueIfRemembered,
                          const char* keyName, CWnd* owner, UINT iconBits) {
    bool remembered = false;
    const int result = TwoWay(text, firstButtonId, secondButtonId, keyName, owner, iconBits, &remembered);
    return remembered ? valueIfRemembered : result;
}

int AskTwoWayOnceEx(const char* text, UINT firstButtonId, UINT secondButtonId, int valueIfRemembered,
                    const char* sourceFile, long line, CWnd* owner, UINT iconBits) {
    const std::string key = MakeSourceLineKey(sourceFile, line);
    return AskTwoWayRememberedEx(text, firstButtonId, secondButtonId, valueIfRemembered, key.c_str(), owner,
                                 iconBits);
}

int AskThreeWayRemembered(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, const char* keyName,
                          CWnd* owner, UINT iconBits) {
    if (!keyName || !*keyName)
        return AskThreeWay(text, idFor1, idFor2, idFor5, MB_ICONEXCLAMATION);
    return ThreeWayFlex(text, idFor1, idFor2, idFor5, keyName, owner, iconBits);
}

int AskThreeWayRememberedEx(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, int valueIfRemembered,
                            const char* keyName, CWnd* owner, UINT iconBits) {
    bool remembered = false;
    const int result = ThreeWayFlex(text, idFor1, idFor2, idFor5, keyName, owner, iconBits, &remembered);
    return remembered ? valueIfRemembered : result;
}

void ShowNoticeRemembered(const char* text, UINT buttonId, BOOL remember, const char* keyName, CWnd* owner,
                          UINT iconBits) {
    CFlexReq req(owner, 1);
    const UINT ids[1] = {buttonId};
    PrepareFlex(req, text, ids, 1, remember ? keyName : nullptr, kNoticeFlags, iconBits);
    req.DoModal();
}

void ShowNoticeOnce(const char* text, UINT buttonId, BOOL remember, const char* sourceFile, long line, CWnd* owner,
                    UINT iconBits) {
    const std::string key = MakeSourceLineKey(sourceFile, line);
    ShowNoticeRemembered(text, buttonId, remember, key.c_str(), owner, iconBits);
}
