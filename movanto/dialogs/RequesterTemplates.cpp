/*
 * Builds the four dialog templates in code and hands them to the dialog manager under their
 * resource numbers. Base supplies the shared style, font and size, and one function per dialog
 * adds its controls. Positions and sizes are dialog units, which the dialog font turns into
 * pixels.
 */
#include "dialogs/RequesterTemplates.h"

#include "dialogs/RequesterIds.h"

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <mutex>

namespace {

// DS_SETFONT makes the face and point size set in Base count; WS_CLIPCHILDREN keeps the dialog's
// own painting off its controls.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN;

win32::DialogTemplate Base(const char* caption, short cx, short cy) {
    win32::DialogTemplate t;
    t.style = kPopup;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

// The message box: the window lays its controls out again from their sizes here.
win32::DialogTemplate Requester() {
    win32::DialogTemplate t = Base("", 220, 92);
    // The skin draws the caption and its close box (the template's own items): no system one.
    t.style &= ~(WS_CAPTION | WS_SYSMENU);
    // The frames are the skin's: they carry no drawing of their own.
    t.AddItem("Static", "", 0, IDC_REQ_FRAME, 0, 0, 220, 92);
    // The upper area and the band leave one unit of frame around them: 1 + 70 = 71 is the band's
    // top, and 71 + 20 = 91 ends one unit above the bottom at 92.
    t.AddItem("Static", "", 0, IDC_REQ_UPPER, 1, 1, 218, 70);
    t.AddItem("Static", "", 0, IDC_REQ_BAND, 1, 71, 218, 20);
    t.AddItem("Static", "", SS_NOPREFIX, IDC_REQ_CAPTION, 5, 2, 150, 9);
    t.AddItem("Button", "x", WS_VISIBLE | BS_PUSHBUTTON, IDC_REQ_CLOSE, 205, 2, 10, 11);
    t.AddItem("Static", "", WS_VISIBLE | SS_ETCHEDHORZ, IDC_REQ_SEPARATOR, 5, 14, 210, 1);
    // Stays hidden: it only marks the place where PaintBackground draws the icon.
    t.AddItem("Static", "", 0, IDC_REQ_ICON, 7, 20, 21, 20);
    // SS_NOPREFIX shows an ampersand in a message as it is, instead of underlining the next
    // letter.
    t.AddItem("Static", "", WS_VISIBLE | SS_NOPREFIX, IDC_REQ_MESSAGE, 35, 20, 100, 16);
    t.AddItem("Button", "", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_REQ_CHECK, 35, 44, 150, 10);
    // Steps of 52 units: a 48-unit button and a gap of 4. The last one ends at 212, as far from
    // the right edge as the first is from the left.
    const short x[4] = {8, 60, 112, 164};
    for (int i = 0; i < 4; ++i)
        t.AddItem("Button", "", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kReqButtonIds[i], x[i], 74, 48, 14);
    // Starts hidden and shares its place with the fourth button; the layout gives each shown
    // button a place of its own.
    t.AddItem("Button", "Aide", WS_TABSTOP | BS_PUSHBUTTON, IDC_REQ_HELP, 164, 74, 40, 14);
    return t;
}

win32::DialogTemplate Rename() {
    win32::DialogTemplate t = Base("Entrer le nom du marqueur ", 186, 62);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_RENAME_EDIT, 7, 10, 172, 13);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 74, 38, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 129, 38, 50, 14);
    return t;
}

win32::DialogTemplate Number() {
    win32::DialogTemplate t = Base("Nombres", 186, 66);
    t.AddItem("Static", "Texte", WS_VISIBLE | SS_NOPREFIX, IDC_NUMBER_TEXT, 7, 7, 172, 18);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_NUMBER_EDIT, 7, 27, 80, 13);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 74, 46, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 129, 46, 50, 14);
    return t;
}

win32::DialogTemplate CountDown() {
    win32::DialogTemplate t = Base("Compte à rebours", 186, 62);
    t.AddItem("Static", "L'ordinateur va s'éteindre.", WS_VISIBLE | SS_NOPREFIX, IDC_COUNTDOWN_TEXT, 7, 8, 172, 18);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOPREFIX, IDC_COUNTDOWN_REMAINING, 7, 26, 172, 9);
    // The only button is also the default one, so Return cancels the count-down just as Escape
    // does.
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 129, 42, 50, 14);
    return t;
}

} // namespace

void RegisterRequesterTemplates() {
    static std::once_flag once;
    // Each requester window's constructor calls this too, possibly on several threads at once.
    // Later callers wait until the first has registered all four templates.
    std::call_once(once, [] {
        win32::RegisterDialogTemplate(IDD_REQ_WOXGUI, Requester());
        win32::RegisterDialogTemplate(IDD_RENAME, Rename());
        win32::RegisterDialogTemplate(IDD_NUMBER, Number());
        win32::RegisterDialogTemplate(IDD_COUNTDOWN_TIMER, CountDown());
    });
}
