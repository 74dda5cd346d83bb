/*
 * Runs three parsers over one table of location strings and checks the layout set, the sub-window
 * names and the inner location that each string yields.
 */
#include "ExplorerV3/ExplorerSubWindows.h"

#include <gtest/gtest.h>

namespace {

TEST(SubWindows, LocationsNameTheirPagesLayoutSetAndInnerLocation) {
    using explorerv3::ParseLayoutSet;
    using explorerv3::ParseSubWindowNames;
    using explorerv3::SubWindowInnerLocation;
    struct Row {
        const char* location;
        // -1 means no set was given: LAYOUTSET lacks its equals sign, or the location does not
        // start with cl::. A value that is no number gives 0, and one too long for an int stops at
        // 999999999.
        int layoutSet;
        std::set<std::string> names;
        const char* inner;
    } rows[] = {
        {"cl::IDC_DIALOG_SM_ROT_SUB_PAGE,IDC_DIALOG_PREV_NEXT,LAYOUTSET=1", 1,
         {"IDC_DIALOG_PREV_NEXT", "IDC_DIALOG_SM_ROT_SUB_PAGE"}, ""},
        {"cl::A(fs::X),B,,LAYOUTSET=1", 1, {"A", "B"}, "fs::X"},
        {"cl::IDC_DIALOG_FADES(fs::/c/Plugins/Wipes (old)/)", -1, {"IDC_DIALOG_FADES"}, "fs::/c/Plugins/Wipes (old)/"},
        {"cl::A,LAYOUTSET", -1, {"A"}, ""},
        {"cl::A,LAYOUTSET=x", 0, {"A"}, ""},
        {"cl::A,LAYOUTSET=99999999999999999999", 999999999, {"A"}, ""},
        {"cl::", -1, {}, ""},
        {"cl::A)(", -1, {"A)"}, ""},
        {"fs::C:\\LAYOUTSET=2", -1, {}, ""},
        {"", -1, {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.location);
        EXPECT_EQ(ParseLayoutSet(r.location), r.layoutSet);
        EXPECT_EQ(ParseSubWindowNames(r.location), r.names);
        EXPECT_EQ(SubWindowInnerLocation(r.location), r.inner);
    }
}

} // namespace
