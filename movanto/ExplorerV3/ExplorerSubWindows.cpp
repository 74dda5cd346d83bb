#include "ExplorerV3/ExplorerSubWindows.h"

#include <cctype>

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

} // namespace explorerv3
