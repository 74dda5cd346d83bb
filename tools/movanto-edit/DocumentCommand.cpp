/*
 * Runs document commands with nobody at the screen by swapping in an answer hook that fills in or
 * cancels the dialogs a command raises. Both functions install their hook, run the command through
 * RunDocCommand, then put the previous hook back. The hooks capture locals by reference, so they
 * must be gone before the function returns.
 */
#include "DocumentCommand.h"

#include "objects/ObjectEd.h"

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

bool RunObjectPropertiesCommand(ProjektInfo* project, const std::string& name, FILE* out) {
    bool shown = false;
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        // FromHandlePermanent yields null for a window with no lasting CWnd object, and the cast
        // rejects other dialog classes; both are cancelled.
        auto* dialog = dynamic_cast<CObjectEd*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
        if (!dialog)
            return IDCANCEL;
        shown = true;
        HWND page = dialog->InformationPage().GetSafeHwnd();
        for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            const int id = ::GetDlgCtrlID(c);
            // 0xFFFF is the id shared by plain labels. The style bit is the control's own, so a
            // hidden page still lists its fields.
            if (id <= 0 || id == 0xFFFF || !(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE))
                continue;
            char text[1024] = {};
            ::GetWindowTextA(c, text, sizeof text);
            std::fprintf(out, "field %d \"%s\"\n", id, text);
        }
        if (name.empty())
            return IDCANCEL;
        ::SetDlgItemTextA(page, IDC_OBJED_NAME, name.c_str());
        return IDOK;
    });
    RunDocCommand(project, IDM_OBJECT_PROPERTIES);
    win32::SetAnswerHook(previous);
    return shown;
}
