// The program's message boxes and questions: button sets, icons and default buttons from the
// Windows message-box type, the skinned requester windows underneath, the user's choice turned
// back into the answer code the caller expects, and remembered answers in the section
// "Hidden Dialogs" of the settings file under box keys, source-line keys and named keys.
//
// Texts are finished texts: shown as they stand, never used as a format.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The three-way answers.
enum RequesterAnswer { REQ_ANSWER_FIRST = 1, REQ_ANSWER_SECOND = 2, REQ_ANSWER_EXTRA = 5 };

// Box identifiers of the remembering questions.
constexpr UINT_PTR kBoxIdAskRemembered = 188;
constexpr UINT_PTR kBoxIdAskRememberedTitled = 559;
constexpr char kBoxCaption[] = "ORVEL";

// ---- Keys of remembered answers ----
// "0x%04lx" of a numeric identifier below 65536, else the name it points to; then "*" and the
// first 8 hex digits of the MD5 of caption + message (the "*" left out when both are empty).
std::string MakeBoxKey(UINT_PTR boxId, const char* caption, const char* message);
// The 32 hex digits of the MD5 of "%s%ld" of file and line; empty without a file.
std::string MakeSourceLineKey(const char* sourceFile, long line);
#define MAKE_SOURCE_LINE_KEY() MakeSourceLineKey(__FILE__, __LINE__)

// ---- Message boxes ----
namespace reqdlg {
int SkinnedMessageBox(const char* text, UINT type, UINT helpContext);
int ShowMessageByID(UINT stringId, UINT type);
int ShowMessage(const char* text, UINT type);
int AskQuestion(const char* text, UINT firstButtonId, UINT secondButtonId, UINT iconBits);
bool AskQuestionByID(UINT textId, UINT firstButtonId, UINT secondButtonId);
} // namespace reqdlg
int ReqMessageBoxByID(UINT stringId, UINT type, int helpContext);
int SkinnedMessageBoxByID(UINT stringId, UINT type, int helpContext);

// ---- Remembering questions of the message-box family: 1 first button, 2 second ----
int SkinnedAskDontShowAgain(const char* message, const char* text1, const char* text2, UINT flags, UINT_PTR boxId,
                            BOOL skip);
int AskRememberedByID(UINT messageId, UINT firstButtonId, UINT secondButtonId, UINT flags);
int SkinnedAskDontShowAgainTitled(const char* title, const char* message, const char* text1, const char* text2,
                                  UINT_PTR boxId);
BOOL AskRememberedWithTitle(const char* title, const char* message, const char* text1, const char* text2);

// ---- Questions on the requester dialog, run on the calling thread ----
BOOL AskQuestionByID2(UINT textId, UINT firstButtonId, UINT secondButtonId);
int AskThreeWay(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, UINT iconBits);
int AskThreeWayByID(UINT textId, UINT idFor1, UINT idFor2, UINT idFor5, CWnd* owner);
BOOL AskYesNoRemembered(const char* yesText, const char* noText, const char* message, const char* keyName,
                        BOOL forceYes);
void ShowNoObjectSelected(UINT kindId);

// ---- Questions and notices on the configurable requester, shown on the GUI thread ----
int AskTwoWayByID(UINT textId, UINT firstButtonId, UINT secondButtonId);
int AskTwoWayRemembered(const char* text, UINT firstButtonId, UINT secondButtonId, const char* keyName, CWnd* owner,
                        UINT iconBits);
int AskTwoWayOnce(const char* text, UINT firstButtonId, UINT secondButtonId, const char* sourceFile, long line,
                  CWnd* owner, UINT iconBits);
int AskTwoWayRememberedEx(const char* text, UINT firstButtonId, UINT secondButtonId, int valueIfRemembered,
                          const char* keyName, CWnd* owner, UINT iconBits);
int AskTwoWayOnceEx(const char* text, UINT firstButtonId, UINT secondButtonId, int valueIfRemembered,
                    const char* sourceFile, long line, CWnd* owner, UINT iconBits);
int AskThreeWayRemembered(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, const char* keyName,
                          CWnd* owner, UINT iconBits);
int AskThreeWayRememberedEx(const char* text, UINT idFor1, UINT idFor2, UINT idFor5, int valueIfRemembered,
                            const char* keyName, CWnd* owner, UINT iconBits);
void ShowNoticeRemembered(const char* text, UINT buttonId, BOOL remember, const char* keyName, CWnd* owner,
                          UINT iconBits);
void ShowNoticeOnce(const char* text, UINT buttonId, BOOL remember, const char* sourceFile, long line, CWnd* owner,
                    UINT iconBits);
