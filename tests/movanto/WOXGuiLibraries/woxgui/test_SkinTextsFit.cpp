// Every text of the shipped skin's dialogs and tool bars fits its control: each description is
// built headless, and each button's and static's text is measured with the font its painter
// selects, the way the painter measures before drawing. A text wider or taller than its control
// is drawn clipped or shortened with dots, so it fails here, named by file and control.
#include "TestSupport.h"
#include "WOXBeautyDialogDesigner.h"
#include "WOXBeautyDialogDesignerListener.h"
#include "WOXGuiLibraryInit.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXStatic.h"
#include "WOXTemplateClasses.h"
#include "WOXUniButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kSkinFolder = std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/";
constexpr UINT kHostTemplateId = 7433;

class CWOXFitHostDialog : public CWOXRuvi_BeautyDialog {
public:
    CWOXFitHostDialog() : CWOXRuvi_BeautyDialog(kHostTemplateId, nullptr) {}
};

// The skin's dialog and tool-bar descriptions: the files with a [dialog] section, relative to
// the skin folder.
std::vector<std::string> DialogDescriptions() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSkinFolder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".ini")
            continue;
        const std::string text = testsupport::ReadFileText(entry.path().string());
        if (text.find("\n[dialog]") == std::string::npos && text.rfind("[dialog]", 0) != 0)
            continue;
        files.push_back(std::filesystem::relative(entry.path(), kSkinFolder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

SIZE ClientSize(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The skinned button's bevel: a text running into it looks cut at its first and last letters.
constexpr int kButtonFrame = 2;

// What does not fit, or an empty text: a button's ideal size (text and the painter's offsets)
// with the bevel on each side, beside its window.
std::string ButtonMisfit(CWOX_UniButton& button) {
    CWOX_UniButtonGUIBase* painter = button.GetPainter();
    const CString text = button.GetText();
    if (!painter || text.IsEmpty())
        return {};
    CWOXSize ideal = painter->CalcIdealSize(&button);
    ideal.cx += 2 * kButtonFrame;
    const SIZE have = ClientSize(button.GetSafeHwnd());
    if (ideal.cx <= have.cx && ideal.cy <= have.cy)
        return {};
    return "\"" + std::string(static_cast<const char*>(text)) + "\" needs " + std::to_string(ideal.cx) + "x" +
           std::to_string(ideal.cy) + ", has " + std::to_string(have.cx) + "x" + std::to_string(have.cy);
}

// A static's text laid out as its painter draws it: word-wrapped for a multi-line static, one
// line otherwise.
std::string StaticMisfit(CWOX_Static& control) {
    CWOX_StaticGUIBase* painter = control.GetPainter();
    CWOX_ControlBase& base = control;
    const CString text = base.GetText();
    if (!painter || text.IsEmpty())
        return {};
    const CWOXSize size = base.GetSize();
    const CRect insets = base.GetInsets();
    const SIZE have{size.cx - insets.left - insets.right, size.cy - insets.top - insets.bottom};
    HDC dc = ::CreateCompatibleDC(nullptr);
    SmartPointer<CFont> font = painter->GetFontObject();
    HGDIOBJ previous = font && font->GetSafeHandle() ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
    const bool multiline = (base.GetStyle() & WOXS_MULTILINE) != 0;
    RECT laid{0, 0, multiline ? have.cx : 0, 0};
    ::DrawTextA(dc, text, text.GetLength(), &laid,
                DT_CALCRECT | DT_NOPREFIX | (multiline ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE));
    if (previous)
        ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    const LONG cx = laid.right - laid.left, cy = laid.bottom - laid.top;
    if (cx <= have.cx && cy <= have.cy)
        return {};
    return "\"" + std::string(static_cast<const char*>(text)) + "\" needs " + std::to_string(cx) + "x" +
           std::to_string(cy) + ", has " + std::to_string(have.cx) + "x" + std::to_string(have.cy);
}

// Texts the program gives controls at run time from its string table, in place of the
// description's empty text: file, control, string.
struct RunTimeText {
    const char* file;
    const char* control;
    UINT string;
};
constexpr RunTimeText kRunTimeTexts[] = {
    {"mainscreen/CImportWindow.ini", "IDC_STC_RECDEC", 2735},
    {"mainscreen/CImportWindow.ini", "IDC_STC_IMPORT_MEDIA", 2736},
    {"mainscreen/CImportWindow.ini", "IDC_STC_REC_ANALOG", 1787},
    {"mainscreen/CImportWindow.ini", "IDC_STC_DISCCOPYDEC", 2759},
    {"mainscreen/CImportWindow.ini", "IDC_STC_VIDREC_LAYOUT", 2771},
    // The description line shows the pressed button's text; 2736 is the one of two lines.
    {"mainscreen/CImportWindow.ini", "IDC_STC_DESCRIPTION", 2736},
    // The explorer's tabs: "Médias", "Transitions", "Titre", "Effets", "Déplacer".
    {"explorer/CExplorerToolBarWindowHRTQ.ini", "IDC_BUTTON_IMPORT", 2538},
    {"explorer/CExplorerToolBarWindowHRTQ.ini", "IDC_BUTTON_PLUGINS", 5816},
    {"explorer/CExplorerToolBarWindowHRTQ.ini", "IDC_BUTTON_TITLES", 5815},
    {"explorer/CExplorerToolBarWindowHRTQ.ini", "IDC_BUTTON_EFFECTS", 2540},
    {"explorer/CExplorerToolBarWindowHRTQ.ini", "IDC_BUTTON_MOVE", 7822},
};

void GiveRunTimeTexts(const std::string& file, CWOX_BeautyDialogDesigner& designer) {
    for (const RunTimeText& t : kRunTimeTexts) {
        if (file != t.file)
            continue;
        char text[1024] = {};
        ASSERT_GT(LoadStringA(nullptr, t.string, text, sizeof text), 0) << t.string;
        const int id = designer.GetControlId(t.control);
        CWnd* control = nullptr;
        for (int i = 0; i < designer.GetControlCount() && !control; ++i) {
            const WOXControlDescription* d = designer.GetControlDescription(i);
            if (d && d->strName == t.control)
                control = d->pControl;
        }
        auto* base = dynamic_cast<CWOX_ControlBase*>(control);
        ASSERT_NE(base, nullptr) << file << " has no control " << t.control << " (" << id << ")";
        base->SetText(text);
    }
}

TEST(SkinTextsFit, EveryTextOfEverySkinDescriptionFitsItsControl) {
    ASSERT_TRUE(RegisterBuiltInTemplateClasses());
    InitWoxGuiLibrary();
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.caption = "Movanto";
    t.cx = 100;
    t.cy = 60;
    win32::RegisterDialogTemplate(kHostTemplateId, t);

    const std::vector<std::string> files = DialogDescriptions();
    ASSERT_GT(files.size(), 20u) << "the skin's descriptions were not found in " << kSkinFolder;
    int measured = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CWOXFitHostDialog dlg;
        ASSERT_TRUE(dlg.CreateModeless(kHostTemplateId, nullptr));
        if (!dlg.LoadDialogDescription(file.c_str(), TRUE, kSkinFolder.c_str(), TRUE)) {
            ADD_FAILURE() << file << " does not load";
            dlg.DestroyWindow();
            continue;
        }
        CWOX_BeautyDialogDesigner& designer = dlg.GetDesigner();
        GiveRunTimeTexts(file, designer);
        for (int i = 0; i < designer.GetControlCount(); ++i) {
            const WOXControlDescription* d = designer.GetControlDescription(i);
            if (!d || !d->pControl || !d->pControl->GetSafeHwnd())
                continue;
            std::string misfit;
            if (auto* button = dynamic_cast<CWOX_UniButton*>(d->pControl)) {
                misfit = ButtonMisfit(*button);
                ++measured;
            } else if (auto* control = dynamic_cast<CWOX_Static*>(d->pControl)) {
                misfit = StaticMisfit(*control);
                ++measured;
            }
            EXPECT_TRUE(misfit.empty()) << file << " [" << d->strName << "]: " << misfit;
        }
        dlg.DestroyWindow();
    }
    EXPECT_GT(measured, 100) << "too few controls were measured: the walk missed the skin's controls";
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
}

} // namespace
