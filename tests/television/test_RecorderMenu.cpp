// The recorder's right-button menu as a table of window states: what is left of menu 4133, in
// order, with the separators that remain.
#include "television/RecorderMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ids left, "-" for a separator.
std::string Ids(const std::vector<RecorderMenuItem>& items) {
    std::string out;
    // The blank goes before every entry but the first, so the text can be compared whole. An id of
    // 0 becomes "-": the ids 34267, 0, 34377 give "34267 - 34377".
    for (const RecorderMenuItem& i : items)
        out += (out.empty() ? "" : " ") + (i.id ? std::to_string(i.id) : std::string("-"));
    return out;
}

} // namespace

TEST(RecorderMenu, TheWindowsStateLeavesItsEntriesOfTheMenu) {
    const struct {
        const char* what;
        // In order: full screen, NTSC, a tuner present, capturing, and the recording size, where
        // -1 by -1 means that no size is known.
        RecorderMenuState state;
        // One text holds the entries, their order and the separators, so a swapped pair or a "-"
        // left at an end fails the row just as a missing entry does.
        const char* ids;
    } cases[] = {
        {"PAL window with a tuner",
         {false, false, true, false, {-1, -1}},
         "34516 - 34263 33208 - 34985 - 35002 35001 - 34377"},
        {"NTSC window with a tuner",
         {false, true, true, false, {-1, -1}},
         "34516 - 34263 33208 - 34990 - 35002 35001 - 34377"},
        {"full screen: no sizes, the controls instead of the standard size",
         {true, false, true, false, {800, 700}},
         "34516 - 34267 34263 - 35002 35001 - 34377"},
        {"the recording size known",
         {false, false, true, false, {790, 760}},
         "34516 - 34263 33208 - 34418 34985 - 35002 35001 - 34377"},
        {"no tuner: no current programme nor its separator",
         {false, false, false, false, {-1, -1}},
         "34263 33208 - 34985 - 35002 35001 - 34377"},
        {"no tuner while capturing: no edge filter",
         {false, false, false, true, {-1, -1}},
         "34263 33208 - 34985 - 35002 - 34377"},
        {"no tuner in full screen",
         {true, true, false, false, {-1, -1}},
         "34267 34263 - 35002 35001 - 34377"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(PruneRecorderMenu(RecorderMenuItems(), c.state)), c.ids) << c.what;
}

TEST(RecorderMenu, TheRecordingSizeEntryShowsTheSizeAndDoubledSeparatorsGo) {
    const auto items = PruneRecorderMenu(RecorderMenuItems(), {false, false, true, false, {790, 760}});
    // Looked up by id, since the position depends on what was pruned before it. The check against
    // end() has to come before the text is read.
    const auto size = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.id == 34418; });
    ASSERT_NE(size, items.end());
    EXPECT_EQ(size->text, "790 x 760 (Taille de l'enregistrement)");
    // A menu made only of separators around one entry keeps the entry alone.
    const std::vector<RecorderMenuItem> sparse{{0, ""}, {0, ""}, {34377, "Fermer"}, {0, ""}, {0, ""}};
    // Both leading and both trailing separators must go, as neither pair has an entry on its other
    // side to divide from.
    EXPECT_EQ(Ids(PruneRecorderMenu(sparse, {false, false, true, false, {-1, -1}})), "34377");
}
