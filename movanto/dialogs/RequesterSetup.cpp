/*
 * Connects the requesters to the services that the core and the model call, and takes them away
 * again at exit. InitRequesters registers templates first and creates the host window last;
 * ExitRequesters withdraws the services before the host window goes.
 */
#include "dialogs/RequesterSetup.h"

#include "dialogs/NumberRequesters.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterTemplates.h"
#include "dialogs/SkinnedRequesters.h"

#include "core/AppServices.h"
#include "model/ViewServices.h"

#include <cstdio>

namespace {

bool PromptByRenameDialog(char* result, int32_t size, HWND parent, UINT titleId, const char* initialText) {
    if (!result || size <= 0)
        return false;
    bool confirmed = false;
    const CString name = RunRenameDialog(parent ? CWnd::FromHandle(parent) : nullptr, static_cast<int>(titleId),
                                         initialText, &confirmed);
    // The name is cut to fit and always terminated: with size 5, "Marker" becomes "Mark". The
    // buffer is written even when the dialog was not confirmed, so callers must go by the return
    // value.
    std::snprintf(result, static_cast<size_t>(size), "%s", static_cast<const char*>(name));
    return confirmed;
}

// Only the address of this table is handed over, hence its static lifetime.
const TMessageServices kServices = {
    &reqdlg::SkinnedMessageBox, &reqdlg::ShowMessageByID, &reqdlg::ShowMessage, &reqdlg::AskQuestion,
    &reqdlg::AskQuestionByID,
};

} // namespace

BOOL InitRequesters() {
    RegisterRequesterTemplates();
    SetMessageServices(&kServices);
    SetTextPromptService(&PromptByRenameDialog);
    return CreateRequesterHost();
}

void ExitRequesters() {
    SetTextPromptService(nullptr);
    SetMessageServices(nullptr);
    DestroyRequesterHost();
}
