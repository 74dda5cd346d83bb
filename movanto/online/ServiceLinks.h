// The service pages and dialogs of the "Services" and "Aide" menus and of the crash dialog: the
// online album, the user's web page, the media store, the service links, registration, the
// knowledge community and sending a file to the service. Each builds a host object, asks the
// client for the interface it needs and counts its use under "ONLINE_SERVICES".
#pragma once

#include "orveloxu.h"

#include <afx.h>

#include <string>

class COrvelOxu;

// The address of an installation key of section "WEB" (the user setting "SyncURL" of "WEB"
// comes before the installation's).
CString AlbumSyncAddress();
// The link key and usage key of a service number (null for a number without a link).
const char* ServiceLinkKey(int32_t service);
const char* ServiceLinkUsageKey(int32_t service);
// The address a service link opens: the service's replacement address, else the default; then
// each of the first count parameters as name=value. Empty when both addresses are empty.
std::string BuildServiceLinkAddress(const std::string& defaultAddress, const TWoxServiceParameters& parameters);

bool GetServiceLogin(COrvelOxu& host, int32_t service, TWoxAccountData* account, TWoxServiceParameters* parameters);
void OpenOnlineMediaStore();
void RegisterService(const char* address);
bool SendFileToService(const char* file, const char* text, const char* successText, const char* failureText);
void OpenAlbumSyncDialog();
void OpenMyWebPage();
// mode 1 asks the question first (nothing happens without one).
void OpenKnowledgeBase(int32_t mode);
void OpenServiceLink(int32_t service);

// The crash dialog's sending: the report as "CrashLog.zip" beside it, sent with texts 9296 and
// 9300.
bool SendCrashReport(const char* reportPath);

// The explorer shows the folder the album dialog fetched into (filled at start-up).
void SetAlbumFolderShower(void (*show)(const char* folder));
// The folder shown in the media explorer through that shower; false without one.
bool ShowFolderInExplorer(const char* folder);
