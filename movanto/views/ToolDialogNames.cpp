/*
 * Keeps one fixed table of id and name pairs and a process-wide set of button window handles. The
 * table answers lookups by name, feeds a dialog's designer, and tells the button registration
 * which child controls to look for. Registering adds a window's matching skinned buttons to the
 * set, forgetting takes them out, and the membership test reads it, all three under the same
 * mutex. The help hit test uses neither table nor set: it inspects the live child window under the
 * point.
 */
#include "views/ToolDialogNames.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXUniButton.h"

#include <afxwin.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

namespace {

// Lookups scan from the top, so the first entry with a name decides its id. ID_EXPORT_ARRANGEMENT
// stands here twice with the same id 33473: the reported count includes both entries and the
// designer is handed the pair twice, but a lookup gives 33473 either way and the button set keeps
// a handle only once.
const TMainScreenName kNames[] = {
    {34736, "ID_DRAWMODE_ARRANGER"}, {34735, "ID_DRAWMODE_STORYBOARD"}, {34734, "ID_DRAWMODE_MLSTORYBOARD"},
    {36832, "ID_MULTICAM"}, {33070, "ID_EDIT2_UNDO"}, {33071, "ID_EDIT2_REDO"}, {33485, "ID_TOOLS_CUT_OBJECT"},
    {33486, "ID_TOOLS_COPY_OBJECT"}, {33487, "ID_TOOLS_PASTE_OBJECT"}, {33120, "ID_DELETE_OBJECTS"},
    {34411, "ID_EASYFX_DLG"}, {33289, "ID_TITLE_EDITOR"}, {33122, "ID_PANIC"}, {33584, "ID_ROTATE_RIGHT"},
    {34737, "ID_MAXIMIZE_VIEW"}, {34740, "ID_MINIMIZE_VIEW"}, {33121, "ID_DUPLICATE_OBJECTS"},
    {34597, "ID_VIEW_HOR_ZOOM_OUT"}, {34596, "ID_VIEW_HOR_ZOOM_IN"}, {1206, "IDC_VIP_MOVIE_TITLE"},
    {4945, "IDC_FOV_CONTENT"}, {5711, "IDC_STATIC_VIP_TEXT"}, {5701, "IDC_ZOOM_ARRANGEMENT"},
    {33490, "ID_VIP_MOVIE_MENU_BUTTON"}, {34741, "ID_STATIC_STORYBOARD_TRACKS"},
    {33370, "ID_OPEN_IMAGE_ENHANCEMENT"}, {34178, "ID_VIDEO_STYLE_WIZARD"}, {1077, "IDC_VELNET_TAB4"},
    {1076, "IDC_VELNET_TAB3"}, {1075, "IDC_VELNET_TAB2"}, {1074, "IDC_VELNET_TAB1"},
    {34377, "ID_VIDEO_RECORDER_LAYOUT"}, {34745, "ID_IMPORT_MEDIA"}, {33405, "ID_RECORD_AV"},
    {33049, "ID_DISCCOPYDEC"}, {33048, "ID_RECDEC"}, {8181, "IDC_STC_DESCRIPTION"}, {5728, "IDC_STC_RECDEC"},
    {5729, "IDC_STC_IMPORT_MEDIA"}, {9237, "IDC_STC_REC_ANALOG"}, {5730, "IDC_STC_DISCCOPYDEC"},
    {5731, "IDC_STC_VIDREC_LAYOUT"}, {5732, "IDC_STC_HEADLINE"}, {5819, "IDC_PBMENU_DATEI"},
    {5820, "IDC_PBMENU_BEARB"}, {5821, "IDC_PBMENU_EFFEKTE"}, {5822, "IDC_PBMENU_FENSTER"},
    {5826, "IDC_PBMENU_SERVICES"}, {5823, "IDC_PBMENU_HILFE"}, {5825, "IDC_PBMENU_WIZARD"},
    {5827, "IDC_PBMENU_VELNET"}, {33280, "ID_MAIN_MAXIMIZE"}, {33281, "ID_MAIN_MINIMIZE"},
    {34956, "ID_MAIN_RESTORE"}, {33282, "ID_MAIN_CLOSE"}, {1013, "IDC_VIP_PLAY_POSITION"},
    {1223, "IDC_EDIT_CPU_LOAD"}, {6542, "IDC_EDIT_CPU_LOAD_TEXT"}, {1016, "IDC_VIP_ZOOM_DISPLAY"},
    {1015, "IDC_VIP_ZOOM_MENU_BUTTON"}, {482, "eMouseModeIntelli"}, {483, "eMouseModeObject"},
    {489, "eMouseModeOneTrack"}, {490, "eMouseModeAllTracks"}, {484, "eMouseModeRubber"},
    {485, "eMouseModeStretch"}, {486, "eMouseModePreview"}, {487, "eMouseModeScrubb"},
    {488, "eMouseModeContext"}, {491, "eMouseModeObjectSwap"}, {33513, "ID_CREATE_CHAPTER_MARKERS_AUTO"},
    {33512, "ID_CREATE_ONE_CHAPTER_MARKER"}, {34544, "ID_SWITCH_OBJECT_RASTER"}, {32984, "ID_OBJECTS_UNGROUP"},
    {32983, "ID_OBJECTS_BUILDGROUP"}, {5830, "IDC_WORK_DISPLAY"}, {33114, "ID_RUVI_NEW_VIP"},
    {33115, "ID_RUVI_LOAD_VIP"}, {33116, "ID_RUVI_SAVE_VIP"}, {32827, "ID_WIZARD_BUTTON"},
    {33169, "ID_VIEW_MIXER"}, {57669, "ID_CONTEXT_HELP"}, {32980, "ID_SETUP_PATHS"},
    {33134, "ID_SAVE_COMPLETE"}, {33135, "ID_SAVE_COMPLETE_DIP"}, {33312, "ID_SETUP_TIME_WINDOW_SHOW"},
    {5734, "IDC_STC_VIP_NAME"}, {33591, "ID_OPEN_MASTER_SFX"}, {34963, "ID_BTN_MUTE"},
    {33478, "ID_NEW_DISC_PROJECT"}, {33471, "ID_SAVE_DISC_PROJECT"}, {33470, "ID_LOAD_DISC_PROJECT"},
    {34263, "ID_RES_MAXIMIZE"}, {1214, "IDC_EDIT_PROJECT_NAME"}, {33473, "ID_EXPORT_ARRANGEMENT"},
    {32783, "ID_INTERNET_BUTTON"}, {6538, "IDC_STC_BKG_ANI"}, {7055, "ID_MAIN_LED"},
    {34216, "ID_EASYMOUSEMODE_ENABLESINGLEOBJECT"}, {33482, "ID_CUT_SCENE"}, {33489, "ID_OPEN_CUT_MENU"},
    {35288, "ID_SWITCH_TO_PREVIOUS_PROJECT"}, {35289, "ID_SWITCH_TO_NEXT_PROJECT"}, {33213, "ID_SEND_BITMAP"},
    {35299, "ID_OPEN_ZARKEL_WITH_TIME_CONTENT"}, {8050, "IDC_PROJECT_NAME_TAB1"},
    {8051, "IDC_PROJECT_NAME_TAB2"}, {8052, "IDC_PROJECT_NAME_TAB3"}, {8044, "IDC_CHECK_EDIT_MODE_BURN_TAB"},
    {52016, "ID_SERVICE_017"}, {8158, "IDC_GENERALCONTROLS_STC_CAPTION"},
    {8500, "IDC_GENERALCONTROLS_STC_CAPTION_DOC_TITLE"}, {8245, "IDC_POS_DISPLAY_RANGE_START"},
    {8246, "IDC_POS_DISPLAY_RANGE_END"}, {8247, "IDC_POS_DISPLAY_RANGE_LENGTH"},
    {8364, "IDC_POS_DISPLAY_RANGE_VIP_LENGTH"}, {36790, "ID_NEW_OVK_PROJECT"}, {36791, "ID_LOAD_OVK_PROJECT"},
    {36792, "ID_SAVE_OVK_PROJECT"}, {2224, "IDC_PLACEHOLDER"}, {33066, "ID_EDIT2_PLAYPARAMS"},
    {33473, "ID_EXPORT_ARRANGEMENT"}, {8614, "IDC_ACTIVE_FRAME"},
};

// Held for the whole of each scan or change of the set, so a reader never sees it half updated.
std::mutex g_buttonsLock;
// Plain window handles, not owned: an entry can outlive its window until the next
// ForgetMainScreenButtons call sweeps it out.
std::set<HWND> g_buttons; // guarded by g_buttonsLock

} // namespace

const TMainScreenName* GetMainScreenNames(size_t* count) {
    if (count)
        *count = std::size(kNames);
    // The table has static storage, so the pointer stays valid for the program's life and must not
    // be freed; the count is optional.
    return kNames;
}

size_t GetMainScreenNameCount() {
    return std::size(kNames);
}

// The comparison is exact and case-sensitive: "ID_MAIN_LED" gives 7055, "id_main_led" gives 0. No
// entry has the id 0, so 0 can only mean a null or unknown name.
UINT FindMainScreenNameId(const char* name) {
    if (!name)
        return 0;
    for (const TMainScreenName& n : kNames)
        if (std::strcmp(n.name, name) == 0)
            return n.id;
    return 0;
}

void RegisterMainScreenNames(CWOXRuvi_BeautyDialog& dialog) {
    for (const TMainScreenName& n : kNames)
        dialog.RegisterControl(n.name, static_cast<int>(n.id));
}

// Can be called again after more controls are created: handles already in the set are not counted,
// so a repeat without new buttons returns 0.
int RegisterMainScreenButtons(CWnd& window) {
    if (!window.GetSafeHwnd())
        return 0;
    int added = 0;
    std::lock_guard<std::mutex> g(g_buttonsLock);
    for (const TMainScreenName& n : kNames) {
        // Finds direct children only; a table id the window has no control for gives null and is
        // passed over.
        HWND control = ::GetDlgItem(window.m_hWnd, static_cast<int>(n.id));
        // The permanent map yields only controls with a lasting C++ object and creates no
        // temporary wrapper, so the class test sees the real type. A control that is not attached,
        // or is of another class, is left out.
        if (control && DYNAMIC_DOWNCAST(CWOX_UniButton, CWnd::FromHandlePermanent(control)))
            added += g_buttons.insert(control).second ? 1 : 0;
    }
    return added;
}

// Needs the window's handle to be still valid, since entries are matched by their parent; without
// a handle nothing is removed.
void ForgetMainScreenButtons(CWnd& window) {
    if (!window.GetSafeHwnd())
        return;
    std::lock_guard<std::mutex> g(g_buttonsLock);
    for (auto it = g_buttons.begin(); it != g_buttons.end();)
        it = (!::IsWindow(*it) || ::GetParent(*it) == window.m_hWnd) ? g_buttons.erase(it) : std::next(it);
}

bool IsMainScreenButton(HWND button) {
    std::lock_guard<std::mutex> g(g_buttonsLock);
    return button && g_buttons.count(button) != 0;
}

LRESULT MainScreenHelpHitTest(CWnd& window, POINT point) {
    if (!window.GetSafeHwnd())
        return 0;
    // Gives the window itself when the point hits no child, and null when it lies outside; both
    // become id 0 below. Hidden children are skipped, but disabled ones still count, so a greyed
    // button can give its help.
    HWND child = ::ChildWindowFromPointEx(window.m_hWnd, point, CWP_SKIPINVISIBLE);
    const int id = child && child != window.m_hWnd ? ::GetDlgCtrlID(child) : 0;
    // The control is fetched again by its id, so the first child with that id decides. A button
    // with id 33070 (0x812E) answers 0x1812E.
    if (id && dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(window.m_hWnd, id))))
        return 0x10000 + id;
    // Reached for empty space and for children that are not skinned buttons: a window with control
    // id 1692 (0x69C) answers 0x5069C.
    return 0x50000 + ::GetDlgCtrlID(window.m_hWnd);
}
