// The standard font dialog over fontconfig's families.
#include "win32/fontdialog.h"

#include "win32/dialog.h"
#include "win32/messagebox.h"
#include "win32/commctrl.h"
#include "win32/present.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

constexpr int kPixelsPerInch = 96;
enum : int { kFace = 1001, kSize = 1002, kBold = 1003, kItalic = 1004, kUnderline = 1005, kStrike = 1006 };

struct Choice {
    std::string face;
    double points = 12;
    int weight = FW_NORMAL;
    bool italic = false, underline = false, strike = false;
    COLORREF colour = 0;
};

std::string Line(const Choice& c) {
    char text[LF_FACESIZE + 96];
    std::snprintf(text, sizeof text, "%s|%g|%d|%d|%d|%d|0x%06lX", c.face.c_str(), c.points, c.weight, c.italic ? 1 : 0,
                  c.underline ? 1 : 0, c.strike ? 1 : 0, static_cast<unsigned long>(c.colour));
    return text;
}

bool Parse(const std::string& line, Choice* c) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '|');)
        f.push_back(part);
    if (f.size() < 2 || f[0].empty() || f[0].size() >= LF_FACESIZE)
        return false;
    char* end = nullptr;
    const double points = std::strtod(f[1].c_str(), &end);
    if (!end || *end || !(points > 0 && points <= 1638))
        return false;
    c->face = f[0];
    c->points = points;
    const auto number = [&](size_t i, long fallback) { return i < f.size() ? std::strtol(f[i].c_str(), nullptr, 0) : fallback; };
    c->weight = static_cast<int>(std::clamp<long>(number(2, FW_NORMAL), 1, 1000));
    c->italic = number(3, 0) != 0;
    c->underline = number(4, 0) != 0;
    c->strike = number(5, 0) != 0;
    c->colour = static_cast<COLORREF>(number(6, static_cast<long>(c->colour)) & 0xFFFFFF);
    return true;
}

bool KnownFamily(const std::string& face) {
    const std::vector<std::string> families = win32::ListFontFamilies();
    return std::any_of(families.begin(), families.end(),
                       [&](const std::string& f) { return strcasecmp(f.c_str(), face.c_str()) == 0; });
}

// The box for real input: the families, the size and the styles.
INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* c = reinterpret_cast<Choice*>(GetWindowLongPtrA(box, GWLP_USERDATA));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(box, GWLP_USERDATA, lParam);
        c = reinterpret_cast<Choice*>(lParam);
        HWND list = GetDlgItem(box, kFace);
        for (const std::string& f : win32::ListFontFamilies())
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
        SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c->face.c_str()));
        char size[32];
        std::snprintf(size, sizeof size, "%g", c->points);
        SetDlgItemTextA(box, kSize, size);
        CheckDlgButton(box, kBold, c->weight >= FW_SEMIBOLD ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(box, kItalic, c->italic ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(box, kUnderline, c->underline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(box, kStrike, c->strike ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && c) {
            char face[LF_FACESIZE] = {}, size[32] = {};
            GetDlgItemTextA(box, kFace, face, sizeof face);
            GetDlgItemTextA(box, kSize, size, sizeof size);
            const double points = std::atof(size);
            if (!*face || !(points > 0))
                return TRUE;
            c->face = face;
            c->points = points;
            c->weight = IsDlgButtonChecked(box, kBold) == BST_CHECKED ? FW_BOLD : FW_NORMAL;
            c->italic = IsDlgButtonChecked(box, kItalic) == BST_CHECKED;
            c->underline = IsDlgButtonChecked(box, kUnderline) == BST_CHECKED;
            c->strike = IsDlgButtonChecked(box, kStrike) == BST_CHECKED;
            EndDialog(box, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

int RunBox(HWND owner, Choice* c) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Police";
    t.cx = 200;
    t.cy = 100;
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, kFace, 8, 8, 130, 120);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, kSize, 146, 8, 46, 14);
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    t.AddItem("Button", "Gras", check, kBold, 8, 30, 60, 12);
    t.AddItem("Button", "Italique", check, kItalic, 70, 30, 60, 12);
    t.AddItem("Button", "Souligné", check, kUnderline, 8, 46, 60, 12);
    t.AddItem("Button", "Barré", check, kStrike, 70, 46, 60, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 70, 78, 58, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 134, 78, 58, 14);
    return static_cast<int>(DialogBoxIndirectParamA(nullptr, &t, owner, &BoxProc, reinterpret_cast<LPARAM>(c)));
}

} // namespace

namespace win32 {

std::vector<std::string> ListFontFamilies() {
    std::vector<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = pattern && set ? FcFontList(nullptr, pattern, set) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
            families.emplace_back(reinterpret_cast<const char*>(family));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (set)
        FcObjectSetDestroy(set);
    if (pattern)
        FcPatternDestroy(pattern);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

} // namespace win32

BOOL ChooseFontA(LPCHOOSEFONTA cf) {
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA) || !cf->lpLogFont)
        return FALSE;
    LOGFONTA& lf = *cf->lpLogFont;
    Choice c;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        c.face = lf.lfFaceName;
        if (lf.lfHeight != 0)
            c.points = std::abs(lf.lfHeight) * 72.0 / kPixelsPerInch;
        c.weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
        c.italic = lf.lfItalic != 0;
        c.underline = lf.lfUnderline != 0;
        c.strike = lf.lfStrikeOut != 0;
    }
    if (cf->Flags & CF_EFFECTS)
        c.colour = cf->rgbColors;
    std::string answer;
    win32::Question q;
    q.kind = "ChooseFont";
    q.caption = "Police";
    q.text = Line(c);
    q.defaultAnswer = win32::GetPresenterMode() == win32::PresenterMode::Display ? 0 : IDCANCEL;
    q.pathAnswer = &answer;
    const int said = win32::Ask(q);
    if (said == IDOK) {
        if (!Parse(answer, &c) || !KnownFamily(c.face))
            return FALSE;
    } else if (said != 0 || RunBox(cf->hwndOwner, &c) != IDOK) {
        return FALSE;
    }
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, c.face.c_str(), LF_FACESIZE - 1);
    lf.lfHeight = -static_cast<LONG>(std::lround(c.points * kPixelsPerInch / 72.0));
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic ? 1 : 0;
    lf.lfUnderline = (cf->Flags & CF_EFFECTS) && c.underline ? 1 : 0;
    lf.lfStrikeOut = (cf->Flags & CF_EFFECTS) && c.strike ? 1 : 0;
    cf->iPointSize = static_cast<INT>(std::lround(c.points * 10));
    cf->nFontType = c.weight >= FW_SEMIBOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE;
    if (cf->Flags & CF_EFFECTS)
        cf->rgbColors = c.colour;
    return TRUE;
}
