// The colour box of ChooseColorA: three fields for red, green and blue and the colour shown.
#include <commdlg.h>
#include <windows.h>

#include "win32/dialog.h"
#include "win32/messagebox.h"
#include "win32/present.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace win32::dlg {
// Edits a working copy of the colour and writes it into the caller's record only when the choice
// is confirmed. ChooseColorA first puts the question to win32::Ask, whose answer may settle it as
// "r g b" text; only a result of 0 leads on to the dialog. There ColourProc rereads the three
// fields at each change, and Show turns the colour into the brush that paints the swatch.
void SetCommonDialogError(DWORD code);
} // namespace win32::dlg

namespace {

constexpr int kRed = 706, kGreen = 707, kBlue = 708, kSwatch = 709;

// The brush has one owner at a time: Show replaces it, and ChooseColorA deletes the last one once
// the dialog has closed.
struct ColourBox {
    COLORREF colour;
    HBRUSH brush = nullptr;
};

int Field(HWND dialog, int id) {
    char text[16] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // An empty field reads as 0 and a value that is too large is held at the top, so "300" counts
    // as 255.
    return std::clamp(std::atoi(text), 0, 255);
}

void Show(HWND dialog, ColourBox* box) {
    if (box->brush)
        DeleteObject(box->brush);
    box->brush = CreateSolidBrush(box->colour);
    // The repaint makes the swatch ask for its brush again through WM_CTLCOLORSTATIC, which then
    // hands out the new one.
    InvalidateRect(GetDlgItem(dialog, kSwatch), nullptr, TRUE);
}

INT_PTR CALLBACK ColourProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<ColourBox*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<ColourBox*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetDlgItemInt(dialog, kRed, GetRValue(box->colour), FALSE);
        SetDlgItemInt(dialog, kGreen, GetGValue(box->colour), FALSE);
        SetDlgItemInt(dialog, kBlue, GetBValue(box->colour), FALSE);
        Show(dialog, box);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // Only the swatch gets the brush; the labels are static controls too and keep their
        // default colours.
        if (box && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kSwatch))
            return reinterpret_cast<INT_PTR>(box->brush);
        return FALSE;
    case WM_COMMAND:
        if (!box)
            return FALSE;
        if (HIWORD(wParam) == EN_CHANGE) {
            box->colour = RGB(Field(dialog, kRed), Field(dialog, kGreen), Field(dialog, kBlue));
            Show(dialog, box);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The button's id becomes the dialog's result, which ChooseColorA compares with IDOK.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// "r g b" into the colour; false when it does not read as three numbers of 0 to 255.
bool ParseColour(const std::string& text, COLORREF* out) {
    // The output is written only on success, so the caller's value survives text that cannot be
    // read.
    int r = -1, g = -1, b = -1;
    if (std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b) != 3 || r < 0 || g < 0 || b < 0 || r > 255 ||
        g > 255 || b > 255)
        return false;
    *out = RGB(r, g, b);
    return true;
}

} // namespace

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    win32::dlg::SetCommonDialogError(0);
    // The size is tested before any other field is read, as a record of another size may be laid
    // out differently.
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        win32::dlg::SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    ColourBox box{(cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0)};
    char start[32];
    std::snprintf(start, sizeof start, "%d %d %d", GetRValue(box.colour), GetGValue(box.colour),
                  GetBValue(box.colour));
    std::string answer;
    win32::Question q;
    q.kind = "ChooseColor";
    q.caption = "Couleurs";
    q.text = start;
    // In display mode the default is 0, the value that goes on to the dialog below; otherwise it
    // is IDCANCEL, which ends the call with FALSE.
    q.defaultAnswer = win32::GetPresenterMode() == win32::PresenterMode::Display ? 0 : IDCANCEL;
    q.pathAnswer = &answer;
    const int said = win32::Ask(q);
    if (said == IDOK) {
        COLORREF chosen = 0;
        if (!ParseColour(answer, &chosen))
            return FALSE;
        cc->rgbResult = chosen;
        return TRUE;
    }
    if (said != 0)
        return FALSE;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.caption = "Couleurs";
    t.cx = 180;
    t.cy = 96;
    const struct {
        int id;
        const char* label;
        short y;
    } fields[] = {{kRed, "Rouge :", 8}, {kGreen, "Vert :", 26}, {kBlue, "Bleu :", 44}};
    for (const auto& f : fields) {
        // Each label sits 2 units below the top of its field so that the two texts line up: "Rouge
        // :" is at 10, its field at 8.
        t.AddItem("Static", f.label, WS_VISIBLE, -1, 8, short(f.y + 2), 36, 10);
        t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, f.id, 48, f.y, 36, 12);
    }
    t.AddItem("Static", "", WS_VISIBLE | WS_BORDER, kSwatch, 100, 8, 72, 48);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 64, 74, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 122, 74, 50, 14);
    // The call returns only after the dialog has ended, so passing the address of a local is
    // sound.
    const INT_PTR r =
        DialogBoxIndirectParamA(nullptr, &t, cc->hwndOwner, &ColourProc, reinterpret_cast<LPARAM>(&box));
    // Done before the result is examined, so that OK and cancel both free the brush.
    if (box.brush)
        DeleteObject(box.brush);
    if (r != IDOK)
        return FALSE;
    cc->rgbResult = box.colour;
    return TRUE;
}
