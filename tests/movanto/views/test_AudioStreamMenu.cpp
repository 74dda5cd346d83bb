// The audio stream submenu of the object menu and its commands.
#include "views/AudioStreamMenu.h"

#include "views/Nelk4Doc.h"

#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

namespace {

// Ids 52700 to 52707 give streams 0 to 7 as the id less 52700, so 52703 gives 3. The ids just
// below and just above pin both ends of the range; -1 answers for an id that is no stream command.
TEST(AudioStreamMenu, OnlyItsOwnIdsChooseAStream) {
    struct Case {
        UINT id;
        int32_t stream;
    } cases[] = {{52700, 0}, {52703, 3}, {52707, 7}, {52699, -1}, {52708, -1}, {52590, -1}, {52597, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(views::AudioStreamOfCommand(c.id), c.stream) << c.id;
    // A stream command is taken even without an arrangement; other commands are not.
    EXPECT_TRUE(views::RunAudioStreamCommand(nullptr, 52701));
    EXPECT_FALSE(views::RunAudioStreamCommand(nullptr, 52590));
}

// Fewer than two streams leave nothing to choose, so counts 0 and 1 add no submenu. A current
// stream of -1 checks the first entry, and ten streams are cut to eight.
TEST(AudioStreamMenu, TheSubmenuListsAtMostEightStreamsWithTheCurrentChecked) {
    struct Case {
        int32_t count, current;
        int32_t items, checked;
    } cases[] = {{1, 0, 0, -1}, {0, -1, 0, -1}, {3, -1, 3, 0}, {3, 2, 3, 2}, {10, 4, 8, 4}};
    for (const Case& c : cases) {
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuA(menu, MF_STRING, 33001, "Couper");
        EXPECT_EQ(views::AddAudioStreamSubmenu(menu, c.count, c.current), c.items) << c.count;
        if (c.items == 0) {
            // The one item is the entry appended above, so not even an empty popup was added.
            EXPECT_EQ(::GetMenuItemCount(menu), 1);
        } else {
            // The submenu is put in front of the existing entry, hence position 0.
            HMENU popup = ::GetSubMenu(menu, 0);
            ASSERT_NE(popup, nullptr);
            ASSERT_EQ(::GetMenuItemCount(popup), c.items);
            for (int32_t n = 0; n < c.items; ++n) {
                EXPECT_EQ(::GetMenuItemID(popup, n), ID_AUDIO_STREAM_FIRST + n);
                const bool checked = (::GetMenuState(popup, n, MF_BYPOSITION) & MF_CHECKED) != 0;
                EXPECT_EQ(checked, n == c.checked) << c.count << " item " << n;
            }
            // The second entry shows a 2: labels count from 1, stream numbers from 0.
            char text[64] = {};
            ::GetMenuStringA(popup, 1, text, sizeof text, MF_BYPOSITION);
            EXPECT_NE(std::string(text).find('2'), std::string::npos);
        }
        ::DestroyMenu(menu);
    }
    EXPECT_EQ(views::AddAudioStreamSubmenu(nullptr, 3, 0), 0);
    EXPECT_EQ(views::AddAudioStreamSubmenu(::CreatePopupMenu(), nullptr), 0);
}

TEST(AudioStreamMenu, TheDocumentTakesTheStreamCommandsAndTheDrawModeUpdates) {
    CNelk4Doc doc;
    EXPECT_TRUE(doc.OnCmdMsg(52702, CN_COMMAND, nullptr, nullptr));
    class Ui : public CCmdUI {
    public:
        void Enable(BOOL on) override { enabled = on; }
        // Neither TRUE nor FALSE, so an update that never calls Enable fails the check.
        BOOL enabled = -1;
    } ui;
    // TRUE means the document handled the update, not that the command is available.
    EXPECT_TRUE(doc.OnCmdMsg(52702, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, FALSE); // no project: nothing to choose for
    // Without a project the draw-mode entries are enabled.
    EXPECT_TRUE(doc.OnCmdMsg(33512, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, TRUE);
}

} // namespace
