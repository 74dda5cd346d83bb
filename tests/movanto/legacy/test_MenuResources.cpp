// Menu templates written as .rc, compiled by windres (binutils-mingw-w64) into a .res file,
// walked here from the file format's table and read by the platform's loader
// (LoadMenuIndirect): the same entries, ids and levels as python's read of the .rc; a skinned
// menu built from the loaded template keeps them.
#include "legacy/TN_Menu.h"

#include <win32/menuresource.h>
#include <win32/menutemplate.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindres = "/usr/bin/x86_64-w64-mingw32-windres";

const char kRc[] = R"(7001 MENU
BEGIN
    POPUP "&Fichier"
    BEGIN
        MENUITEM "&Ouvrir un film...\tCtrl+O", 36791
        MENUITEM "Enregistrer ""tout""", 33134, GRAYED
        MENUITEM SEPARATOR
        POPUP "Exporter"
        BEGIN
            MENUITEM "Vidéo", 33473
            POPUP "Plus"
            BEGIN
                MENUITEM "Son à part", 33474
            END
        END
        MENUITEM SEPARATOR
        MENUITEM "&Quitter", 57665
    END
END
)";

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        if (pclose(p) != 0)
            return "FAILED";
    }
    return out;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// The data of resource (type, id) in a .res file: a sequence of headers (data size, header size,
// type and name as 0xFFFF + id or a text, version, flags, language, version, characteristics),
// each header and each data DWORD-aligned.
std::vector<uint8_t> ResData(const std::vector<uint8_t>& res, uint16_t type, uint16_t id) {
    for (size_t at = 0; at + 8 <= res.size();) {
        const uint32_t dataSize = U32(res, at), headerSize = U32(res, at + 4);
        if (headerSize < 16 || at + headerSize + dataSize > res.size())
            break;
        const bool ordinalType = U16(res, at + 8) == 0xFFFF;
        const uint16_t t = ordinalType ? U16(res, at + 10) : 0;
        // The name follows the type (4 bytes for an ordinal).
        const size_t name = at + 8 + (ordinalType ? 4 : 0);
        const bool ordinalName = ordinalType && U16(res, name) == 0xFFFF;
        if (ordinalType && ordinalName && t == type && U16(res, name + 2) == id)
            return std::vector<uint8_t>(res.begin() + long(at + headerSize),
                                        res.begin() + long(at + headerSize + dataSize));
        at += headerSize + dataSize;
        at = (at + 3) & ~size_t(3);
    }
    return {};
}

// The menu in python's lines.
void Walk(HMENU menu, int depth, std::string& out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = "";
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i)) {
            out += std::to_string(depth) + " popup " + text + "\n";
            Walk(sub, depth + 1, out);
        } else if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out += std::to_string(depth) + " sep\n";
        } else {
            out += std::to_string(depth) + " " + std::to_string(GetMenuItemID(menu, i)) + " " + text + "\n";
        }
    }
}

TEST(MenuResources, WindresMenusReadAsPythonReadsTheRcFile) {
    if (!std::filesystem::exists(kWindres))
        GTEST_SKIP() << "windres is not installed";
    const auto folder = std::filesystem::temp_directory_path() / ("menures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto rc = folder / "menus.rc", res = folder / "menus.res";
    std::ofstream(rc) << kRc;
    ASSERT_NE(RunCommand(std::string(kWindres) + " -c 65001 -i " + rc.string() + " -O res -o " +
                         res.string() + " 2>&1"),
              "FAILED");
    const std::string expected = RunCommand("/usr/bin/python3 " + std::string(MOVANTO_SOURCE_DIR) +
                                            "/tests/movanto/legacy/rc_menu.py " + rc.string() + " 7001");
    ASSERT_NE(expected, "FAILED");
    std::ifstream in(res, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> data = ResData(bytes, 4 /* RT_MENU */, 7001);
    ASSERT_FALSE(data.empty());
    HMENU bar = LoadMenuIndirectBounded(data.data(), data.size());
    ASSERT_NE(bar, nullptr);
    std::string read;
    Walk(bar, 0, read);
    EXPECT_EQ(read, expected);
    EXPECT_NE(GetMenuState(GetSubMenu(bar, 0), 33134, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Cut short anywhere, the template is refused, never read past its end.
    for (size_t cut : {size_t(2), size_t(5), data.size() / 2, data.size() - 1})
        EXPECT_EQ(LoadMenuIndirectBounded(data.data(), cut), nullptr) << cut;

    // A skinned menu built from the loaded template holds its entries and levels.
    win32::MenuTemplate t;
    std::function<void(HMENU, std::vector<win32::MenuItemTemplate>&)> take = [&](HMENU m, auto& items) {
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            char text[256] = "";
            GetMenuStringA(m, UINT(i), text, sizeof text, MF_BYPOSITION);
            win32::MenuItemTemplate item{text,
                                         GetSubMenu(m, i) ? 0u : GetMenuItemID(m, i),
                                         GetMenuState(m, UINT(i), MF_BYPOSITION) & (MF_SEPARATOR | MF_GRAYED),
                                         {}};
            if (HMENU sub = GetSubMenu(m, i))
                take(sub, item.popup);
            items.push_back(item);
        }
    };
    take(bar, t.items);
    win32::RegisterMenuTemplate(7001, t);
    TN_Menu menu;
    ASSERT_TRUE(menu.BuildFromResource(7001));
    std::string built;
    Walk(menu.m_hMenu, 1, built);
    EXPECT_EQ(built, expected.substr(expected.find('\n') + 1));
    win32::UnregisterMenuTemplate(7001);
    DestroyMenu(bar);
    std::filesystem::remove_all(folder);
}

} // namespace
