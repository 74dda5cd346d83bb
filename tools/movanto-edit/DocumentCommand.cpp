#include "DocumentCommand.h"

#include "dialogs/RequesterIds.h"
#include "views/DocCommands.h"

#include <win32/messagebox.h>

bool RunDocumentCommand(ProjektInfo* project, UINT id, const std::string& number) {
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "Dialog:Nombres") {
            if (number.empty())
                return IDCANCEL;
            ::SetDlgItemTextA(::GetActiveWindow(), IDC_NUMBER_EDIT, number.c_str());
            return IDOK;
        }
        return q.defaultAnswer;
    });
    const bool ran = RunDocCommand(project, id);
    win32::SetAnswerHook(previous);
    return ran;
}
