#include "ExplorerV3/ExplorerSubWindows.h"

#include <cctype>
#include <map>

namespace explorerv3 {

namespace {

constexpr const char kScheme[] = "cl::";
constexpr const char kLayoutSet[] = "LAYOUTSET";

bool IsSubWindowLocation(const std::string& location) {
    return location.compare(0, 4, kScheme) == 0;
}

} // namespace

std::vector<std::string> SplitItems(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find(separator, start);
        items.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            return items;
        start = cut + 1;
    }
}

int ParseLayoutSet(const std::string& location) {
    if (!IsSubWindowLocation(location))
        return -1;
    const size_t key = location.find(kLayoutSet, 4);
    if (key == std::string::npos)
        return -1;
    const size_t eq = location.find('=', key + sizeof kLayoutSet - 1);
    if (eq == std::string::npos)
        return -1;
    int value = 0;
    for (size_t i = eq + 1; i < location.size() && std::isdigit(static_cast<unsigned char>(location[i])); ++i) {
        if (value > 100000000)
            break; // a layout set has no such number; stop before the value overflows
        value = value * 10 + (location[i] - '0');
    }
    return value;
}

std::set<std::string> ParseSubWindowNames(const std::string& location) {
    std::set<std::string> names;
    if (!IsSubWindowLocation(location))
        return names;
    for (const std::string& item : SplitItems(location.substr(4), ',')) {
        if (item.find(kLayoutSet) == std::string::npos) {
            const std::string name = item.substr(0, item.find('('));
            if (!name.empty())
                names.insert(name);
        }
    }
    return names;
}

std::string SubWindowInnerLocation(const std::string& location) {
    if (!IsSubWindowLocation(location))
        return {};
    const size_t open = location.find('(');
    const size_t close = location.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return location.substr(open + 1, close - open - 1);
}

bool IsSubWindowName(const std::string& name) {
    return name.compare(0, 11, "IDC_DIALOG_") == 0;
}

SubWindowKind SubWindowKindOf(const std::string& dialogName) {
    using K = SubWindowPageKind;
    static const std::map<std::string, SubWindowKind> kKinds = {
        {"IDC_DIALOG_SM_ROT_SUB_PAGE", {K::kEffectPage, 6873, true}},
        {"IDC_DIALOG_SM_MOVE_SUB_PAGE", {K::kEffectPage, 6868, true}},
        {"IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE", {K::kEffectPage, 7820, true}},
        {"IDC_DIALOG_SM_DECORATE_SUB_PAGE", {K::kEffectPage, 7793, false}},
        {"IDC_DIALOG_SM_ONECLICK_SUB_PAGE", {K::kNone, 7828, false}},
        {"IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_DEK_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_COM_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_POI_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_TEX_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_BOR_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_FUL_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_SM_DECORATE_MIX_SUB_PAGE", {K::kEffectPage, 7793, true}},
        {"IDC_DIALOG_TITLES", {K::kTitleHost, 7831, false}},
        {"IDC_DIALOG_FADES", {K::kFadeHost, 7831, false}},
        {"IDC_DIALOG_EFFECT_VIEW_CONTROL_BUTTONS", {K::kNone, 8588, false}},
        {"IDC_DIALOG_EFFECT_VIEW_DLG", {K::kNone, 8585, true}},
        {"IDC_DIALOG_PREV_NEXT", {K::kPrevNextRow, 7827, false}},
        {"IDC_DIALOG_SM_DISTORTION_SUB_PAGE", {K::kEffectPage, 8618, true}},
        {"IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE", {K::kEffectPage, 8631, true}},
        {"IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE", {K::kEffectPage, 8667, true}},
        {"IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE", {K::kEffectPage, 8670, true}},
        {"IDC_DIALOG_SM_SIZEPOS_SUB_PAGE", {K::kEffectPage, 8777, true}},
        {"IDC_DIALOG_SM_3DDIST_SUB_PAGE", {K::kEffectPage, 8778, true}},
        {"IDC_DIALOG_SM_COLOR_CORRECTION", {K::kNone, 8976, true}},
        {"IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE", {K::kEffectPage, 8930, true}},
        {"IDC_DIALOG_SM_SHARPEN_SUB_PAGE", {K::kEffectPage, 8931, true}},
        {"IDC_DIALOG_SM_COLOR_SUB_PAGE", {K::kEffectPage, 8932, true}},
        {"IDC_DIALOG_SM_VPM", {K::kEffectPage, 9000, true}},
    };
    const auto it = kKinds.find(dialogName);
    return it == kKinds.end() ? SubWindowKind() : it->second;
}

bool IsScrolledSubPage(const std::string& dialogName) {
    return SubWindowKindOf(dialogName).scrolled;
}

} // namespace explorerv3
