#include "ExplorerV3/ExplorerTabPages.h"

#include <cstring>
#include <map>

namespace explorerv3 {

namespace {

const std::map<int, std::vector<std::string>>& Table() {
    static const std::map<int, std::vector<std::string>> table = {
    {1391, {"IDC_BUTTON_MYOWN", "IDC_RECORDS", "IDC_BUTTON_TAKES", "IDC_BUTTON_OWN_VIDEOS", "IDC_BUTTON_OWN_PICTURES", "IDC_BUTTON_OWN_MUSIC", "IDC_BUTTON_OWN_FILES", "IDC_BUTTON_FRAMES", "IDC_BUTTON_ONLINE_MEDIA", "IDC_BUTTON_DATABASE", "IDC_BUTTON_DOWNLOADS", "IDC_BUTTON_ONLINE_ALBUM", "IDC_BUTTON_DECORATION", "IDC_BUTTON_EPISODES", "IDC_BUTTON_DRIVES", "IDC_BUTTON_CDROM", "IDC_BUTTON_HISTORIC_MUSIC_TITLES", "IDC_BUTTON_HISTORIC_AUDIO_COMMENT", "IDC_BUTTON1_ALIGNMENT2", "IDC_BUTTON1_ALIGNMENT3", "IDC_BUTTON1_ALIGNMENT4", "IDC_EXPLORER_BUTTON_TOOLS", "IDC_EXPLORER_BUTTON_COMPUTER", "IDC_EXPLORER_BUTTON_MYFOLDER", "IDC_BTN_FENMAR"}},
    {1392, {"IDC_BUTTON_PLUGINS_STANDARD", "IDC_BUTTON2_ALIGNMENT2", "IDC_BUTTON_3D_SERIES", "IDC_BUTTON_3D_MORPH", "IDC_BUTTON_3D_TILES", "IDC_BUTTON_3D_STANDARD", "IDC_BUTTON_SYMMETRY", "IDC_BUTTON_WIPES", "IDC_BUTTON_SLIDES", "IDC_BUTTON_OBJECTS", "IDC_BUTTON_OBJECTS1", "IDC_BUTTON_OBJECTS2", "IDC_BUTTON_IRIS", "IDC_BUTTON_RANDOM", "IDC_BUTTON_WIDESCREEN", "IDC_BUTTON_PIP", "IDC_BUTTON_TRANSITION", "IDC_BUTTON2_ALIGNMENT3"}},
    {1393, {"IDC_BUTTON_TITLES_STANDARD", "IDC_BUTTON_MOVING", "IDC_BUTTON_ROTATION", "IDC_BUTTON_FONTS", "IDC_BUTTON_COMBINATIONS", "IDC_BUTTON_SUBTITLES", "IDC_TITLE", "IDC_BUTTON_TITLE3D", "IDC_BUTTON_TITLE3D_2DSHAPES", "IDC_BUTTON_TITLE3D_ANIMATED", "IDC_BUTTON_TITLE3D_GOLD", "IDC_BUTTON_TITLE3D_LIGHTING", "IDC_BUTTON_TITLE3D_PLAIN", "IDC_BUTTON_TITLE3D_WOODEN"}},
    {1394, {"IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE", "IDC_BUTTON_EFFECTS_STANDARD", "IDC_VIDEOFX", "IDC_AUDIOFX", "IDC_VIDEOMIXFX", "IDC_STYLEFX", "IDC_AUDIOFX_3D", "IDC_BUTTON_SM_OPTIMIZE_SUB_PAGE", "IDC_BUTTON_SM_DECORATE_SUB_PAGE", "IDC_BUTTON_SM_ONECLICK_SUB_PAGE", "IDC_BUTTON_ALIGNMENT2", "IDC_BUTTON4_ALIGNMENT2", "IDC_BUTTON4_ALIGNMENT3", "IDC_BUTTON4_ALIGNMENT4", "IDC_BUTTON_EFFECTS_1CLICK_ANIMATION", "IDC_BUTTON_EFFECTS_1CLICK_OPTIMIZATION", "IDC_BUTTON_MULTIPIP", "IDC_BUTTON_PORTRAIT_FX", "IDC_BUTTON_COLLAGEN_FX", "IDC_VISUALS", "IDC_BUTTON_INTROS_OUTROS", "IDC_BUTTON_BACKGROUNDS", "IDC_BUTTON_GRAPHIC_ELEMENTS", "IDC_BUTTON_EFFECTS_MOVE", "IDC_BUTTON_USER_PRESETS", "IDC_BUTTON_DISTORTION", "IDC_BUTTON_FUN", "IDC_BUTTON_DEKO", "IDC_BUTTON_COMIC", "IDC_BUTTON_POINTER", "IDC_BUTTON_TEXT", "IDC_BUTTON_BORDER", "IDC_BUTTON_FULL", "IDC_BUTTON_MIX", "IDC_BUTTON_SM_DISTORTION_SUB_PAGE", "IDC_BUTTON_SM_CREATIVE", "IDC_BUTTON_SM_ARTFILTERS_SUB_PAGE", "IDC_BUTTON_SM_PLAYSPEED_SUB_PAGE", "IDC_BUTTON_SM_CHROMAKEY_SUB_PAGE", "IDC_BUTTON_SM_MOVE_SUB_PAGE", "IDC_BUTTON_SM_ROT_SUB_PAGE", "IDC_BUTTON_SM_SIZEPOS_SUB_PAGE", "IDC_BUTTON_SM_MOVEHL_SUB_PAGE", "IDC_BUTTON_SM_3DDIST_SUB_PAGE", "IDC_BUTTON_SM_COLOR_CORRECTION", "IDC_BUTTON_SM_SHARPEN_SUB_PAGE", "IDC_BUTTON_SM_COLOR_SUB_PAGE", "IDC_BUTTON_DECORATE_PRO", "IDC_BUTTON_SM_VPM", "IDC_AUDIOFX_MAIN", "IDC_BUTTON_SYNTHESIZER"}},
    };
    return table;
}

const std::pair<int, const char*> kToolBars[] = {{1391, "IDC_TOOLBAR_IMPORT"},
                                                 {1392, "IDC_TOOLBAR_PLUGINS"},
                                                 {1393, "IDC_TOOLBAR_TITLES"},
                                                 {1394, "IDC_TOOLBAR_EFFECTS"},
                                                 {1395, "IDC_TOOLBAR_MOVE"}};

} // namespace

const std::vector<std::string>& TabPageButtons(int viewId) {
    static const std::vector<std::string> none;
    const auto it = Table().find(viewId);
    return it == Table().end() ? none : it->second;
}

int FindViewOfPageButton(const char* buttonName) {
    if (!buttonName)
        return -1;
    for (const auto& [view, names] : Table())
        for (const std::string& name : names)
            if (name == buttonName)
                return view;
    return -1;
}

const char* GetDefaultPageButton(int viewId) {
    const std::vector<std::string>& names = TabPageButtons(viewId);
    return names.empty() ? nullptr : names.front().c_str();
}

std::string ToolBarNameOfView(int viewId) {
    for (const auto& [view, name] : kToolBars)
        if (view == viewId)
            return name;
    return {};
}

int ViewOfToolBarName(const char* name) {
    if (!name)
        return -1;
    if (std::strcmp(name, "IDC_TOOLBAR_IMPORT_1ST_TAB") == 0)
        return 1391;
    for (const auto& [view, toolBar] : kToolBars)
        if (std::strcmp(name, toolBar) == 0)
            return view;
    return -1;
}

} // namespace explorerv3
