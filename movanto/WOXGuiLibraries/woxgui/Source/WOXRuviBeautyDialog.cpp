/*
 * Loads a dialog's skin description and supplies the colours its caption is painted with.
 * LoadDialogDescription resolves the folder, checks the file and hands both to the designer;
 * OnDescriptionLoaded fills the colours and the brush. OnCtlColor uses them for the controls
 * entered through SetControlSkinFont, which are kept by name and looked up in the designer, so a
 * control must be known there before it can get a font. The active state kept by OnActivate picks
 * between the two text colours.
 */
#include "WOXRuviBeautyDialog.h"

#include "WOXTemplateCache.h"
#include "WOXTemplateValues.h"

#include "core/AppServices.h"
#include "core/IniFileReader.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CWOXRuvi_BeautyDialog, CWOX_BeautyDialog)

BEGIN_MESSAGE_MAP(CWOXRuvi_BeautyDialog, CWOX_BeautyDialog)
ON_WM_ACTIVATE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr char kInitSection[] = "initialization";
// "Description de dialogue introuvable :\n%s"
constexpr UINT kIdsDescriptionMissing = 48120;

// Follows symbolic links, so a link to a file counts; a folder or a path that stat cannot reach
// answers false.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithSlashes(const char* text) {
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// An empty folder stays empty, since a lone '/' would turn it into the root.
void EnsureTrailingSlash(std::string& folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
}

// The colour of key when present in the reader's section.
bool ReadColorKey(CWOXIniFileReader* reader, const char* key, COLORREF* colour) {
    std::string value;
    if (!reader || !ReadTemplateString(reader, kInitSection, key, &value))
        return false;
    // A value the parser rejects counts as absent, so the caller goes on to the next reader.
    return ParseColorFromString(value.c_str(), colour);
}

void ReportMissingDescription(const std::string& path) {
    char format[256] = {};
    // LoadStringA answers 0 when the string resource is missing; the built-in text then serves. It
    // is copied through "%s" so that its own placeholder survives for Format to fill with the
    // path.
    if (LoadStringA(nullptr, kIdsDescriptionMissing, format, sizeof format) <= 0)
        std::snprintf(format, sizeof format, "%s", "Description de dialogue introuvable :\n%s");
    CString text;
    text.Format(format, path.c_str());
    ShowMessage(text, MB_OK | MB_ICONERROR);
}

TLayoutWindowQuery g_layoutWindowQuery = nullptr; // set at start-up

} // namespace

void SetLayoutWindowQuery(TLayoutWindowQuery query) {
    g_layoutWindowQuery = query;
}

bool IsLayoutWindow(CWnd* window) {
    return window && g_layoutWindowQuery && g_layoutWindowQuery(window);
}

CWOXRuvi_BeautyDialog::CWOXRuvi_BeautyDialog() = default;

CWOXRuvi_BeautyDialog::CWOXRuvi_BeautyDialog(UINT nIDTemplate, CWnd* pParentWnd, DWORD flags)
    : CWOX_BeautyDialog(nIDTemplate, pParentWnd), m_dwConstructionFlags(flags) {}

CWOXRuvi_BeautyDialog::~CWOXRuvi_BeautyDialog() {
    // Messages sent while the window is destroyed can still reach this class's handlers, which use
    // the brush and the font list; after this destructor both are gone.
    if (GetSafeHwnd())
        DestroyWindow();
}

INT_PTR CWOXRuvi_BeautyDialog::DoModal() {
    // A layout window as owner would be disabled under the dialog; the main window takes its place.
    if (IsLayoutWindow(m_pParentWnd)) {
        HWND main = GetMainFrameHwnd();
        if (!main && AfxGetMainWnd())
            main = AfxGetMainWnd()->GetSafeHwnd();
        // The given owner stays when no main window is found or when it is the main window itself.
        if (main && main != m_pParentWnd->GetSafeHwnd())
            m_pParentWnd = CWnd::FromHandle(main);
    }
    return CWOX_BeautyDialog::DoModal();
}

// ---- description ----

std::string CWOXRuvi_BeautyDialog::ResolveSkinFolder(const char* skinFolder) {
    std::string folder = WithSlashes(skinFolder && *skinFolder ? skinFolder : WOX_SKIN_FOLDER);
    if (folder.front() != '/') {
        char buffer[4 * MAX_PATH] = {};
        const int n = GetProgramFilePath(buffer, folder.c_str(), sizeof buffer);
        // Only a length that fits the buffer is accepted; otherwise the relative name stays and
        // file calls resolve it against the current directory.
        if (n > 0 && n < static_cast<int>(sizeof buffer))
            folder = buffer;
    }
    EnsureTrailingSlash(folder);
    return folder;
}

BOOL CWOXRuvi_BeautyDialog::LoadDialogDescription(const char* iniName, BOOL apply, const char* skinFolder,
                                                  BOOL quiet) {
    const std::string folder = ResolveSkinFolder(skinFolder);
    const std::string file = WithSlashes(iniName);
    const std::string path = folder + file;
    // Checked before the designer is called, so a missing file leaves it untouched. A name such as
    // "vcr\CEPGOverView.ini" has become "vcr/CEPGOverView.ini" by now.
    if (file.empty() || !IsRegularFile(path)) {
        TraceLog("skin: dialog description %s missing", path.c_str());
        if (!quiet)
            ReportMissingDescription(path);
        return FALSE;
    }
    BOOL loaded = FALSE;
    if (apply) {
        loaded = LoadDescription(folder.c_str(), file.c_str());
    } else {
        // Described only: the controls are neither created nor placed.
        loaded = GetDesigner().LoadDescription(folder.c_str(), file.c_str(), nullptr) ? TRUE : FALSE;
    }
    if (!loaded && !quiet)
        ReportMissingDescription(path);
    return loaded;
}

void CWOXRuvi_BeautyDialog::OnDescriptionLoaded(const CWOX_Sender& /*sender*/, CWOXIniFileReader* description,
                                                CWOXControlTemplateCacheEntry* controlTemplates,
                                                CWOXControlTemplateCacheEntry* dialogControlTemplates) {
    // In order of precedence; an entry may be null, which ReadColorKey treats like a missing key.
    CWOXIniFileReader* readers[] = {description,
                                    dialogControlTemplates ? dialogControlTemplates->GetReader() : nullptr,
                                    controlTemplates ? controlTemplates->GetReader() : nullptr};
    struct Key {
        const char* name;
        COLORREF* colour;
    };
    const Key keys[] = {{"captionColor", &m_crCaption},
                        {"captionInactiveColor", &m_crCaptionInactive},
                        {"captionBackground", &m_crCaptionBackground},
                        {"diagramColor", &m_crDiagram},
                        {"diagramBackground", &m_crDiagramBackground}};
    // Each key is searched on its own, so captionColor may come from the description and
    // diagramColor from a template file. A key found in no reader keeps its present value, which
    // after an earlier load is the one read then.
    for (const Key& key : keys)
        for (CWOXIniFileReader* reader : readers)
            if (ReadColorKey(reader, key.name, key.colour))
                break;
    // On a repeated load the old brush has to go first, because CreateSolidBrush attaches its
    // handle to an object that must not hold one.
    if (m_captionBrush.GetSafeHandle())
        m_captionBrush.DeleteObject();
    // Without a background colour the brush stays null, which OnCtlColor takes as the sign to draw
    // the text transparently.
    if (m_crCaptionBackground != WOXBDLG_NO_COLOR)
        m_captionBrush.CreateSolidBrush(m_crCaptionBackground);
}

// ---- skin fonts ----

BOOL CWOXRuvi_BeautyDialog::SetControlSkinFont(const char* controlName, const char* fontName, int flags1,
                                               int flags2) {
    if (!controlName || !*controlName || !fontName || !*fontName)
        return FALSE;
    if (GetDesigner().GetControlInfo(controlName, nullptr) < 0)
        return FALSE;
    // The fonts folder lies in the skin folder the description came from, else next to the program.
    std::string fonts = GetDesigner().GetFolder();
    if (fonts.empty())
        fonts = ResolveSkinFolder(nullptr);
    // Appended without a separator, so the folder must already end with '/', as ResolveSkinFolder
    // arranges.
    fonts += "fonts/";
    std::string path;
    // The first file found wins: with both title.ini and title.png present, title.ini is taken.
    for (const char* extension : {".ini", ".png", ".bmp"}) {
        if (IsRegularFile(fonts + fontName + extension)) {
            path = fonts + fontName + extension;
            break;
        }
    }
    if (path.empty()) {
        TraceLog("skin: font %s missing in %s", fontName, fonts.c_str());
        return FALSE;
    }
    WOXControlSkinFont font;
    font.strControl = controlName;
    font.strFont = fontName;
    font.strPath = path;
    font.nFlags1 = flags1;
    font.nFlags2 = flags2;
    // Names match without regard to case, so a font for "Title" and then one for "title" leave a
    // single entry holding the second.
    auto same = [&](const WOXControlSkinFont& f) {
        return strcasecmp(f.strControl.c_str(), controlName) == 0;
    };
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(), same);
    if (it != m_fonts.end())
        *it = font;
    else
        m_fonts.push_back(font);
    // The caption may have just gained its skin colours, so it is marked for repainting; without a
    // caption window there is nothing to mark.
    if (HWND caption = FindCaptionControl())
        ::InvalidateRect(caption, nullptr, TRUE);
    return TRUE;
}

// The pointer leads into m_fonts, so a later SetControlSkinFont may overwrite the entry or, by
// growing the vector, make the pointer invalid. Null when the control has no font.
const WOXControlSkinFont* CWOXRuvi_BeautyDialog::GetControlSkinFont(const char* controlName) const {
    if (!controlName)
        return nullptr;
    for (const WOXControlSkinFont& f : m_fonts)
        if (strcasecmp(f.strControl.c_str(), controlName) == 0)
            return &f;
    return nullptr;
}

HWND CWOXRuvi_BeautyDialog::FindCaptionControl() const {
    WOXControlDescription info;
    if (GetDesigner().GetControlInfo(WOX_CAPTION_CONTROL_NAME, &info) < 0)
        return nullptr;
    // The handle recorded in the description goes first, then that of the control object; null
    // while neither has a window.
    return info.hWnd ? info.hWnd : (info.pControl ? info.pControl->GetSafeHwnd() : nullptr);
}

bool CWOXRuvi_BeautyDialog::IsSkinFontControl(HWND window) const {
    if (!window)
        return false;
    // The names are resolved to windows on each call, so a control whose window is created after
    // its font was set is still recognised. Names the designer no longer knows are skipped.
    for (const WOXControlSkinFont& f : m_fonts) {
        WOXControlDescription info;
        if (GetDesigner().GetControlInfo(f.strControl.c_str(), &info) < 0)
            continue;
        if (info.hWnd == window || (info.pControl && info.pControl->GetSafeHwnd() == window))
            return true;
    }
    return false;
}

// ---- caption colours ----

void CWOXRuvi_BeautyDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWOX_BeautyDialog::OnActivate(nState, pWndOther, bMinimized);
    // Activation by mouse and by other means both count as active, so only a real change of state
    // repaints the caption.
    const bool active = nState != WA_INACTIVE;
    if (active == m_bActive)
        return;
    m_bActive = active;
    if (HWND caption = FindCaptionControl())
        ::InvalidateRect(caption, nullptr, TRUE);
}

HBRUSH CWOXRuvi_BeautyDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (pDC && pWnd && IsSkinFontControl(pWnd->GetSafeHwnd())) {
        pDC->SetTextColor(m_bActive ? m_crCaption : m_crCaptionInactive);
        // The brush and the text background share one colour, so no differing box shows behind the
        // letters. The dialog keeps ownership of the brush; the system does not delete it.
        if (m_captionBrush.GetSafeHandle()) {
            pDC->SetBkColor(m_crCaptionBackground);
            return GetCaptionBrush();
        }
        // Here the base class still chooses the brush, and since it runs last, whatever it sets on
        // the device context overrides the values set above.
        pDC->SetBkMode(TRANSPARENT);
    }
    return CWOX_BeautyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
