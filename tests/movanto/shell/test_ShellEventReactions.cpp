/*
 * Installs the shell's reactions and sends events through the global notify functions, watching
 * the settings file and a counting listener. The listener accumulator must be set before the
 * reactions are installed, and the removal is proved by sending the same event again.
 */
#include "shell/ShellEventReactions.h"

#include "ShellTestFixture.h"
#include "core/ProgramListeners.h"

#include <gtest/gtest.h>

namespace {
struct Listener : IProjectListener {
    int calls = 0;
    void OnProjectEvent(int, TProgramEvent, ProjektInfo*, void*) override { ++calls; }
};
} // namespace

TEST(ShellEventReactions, EventFiftyOneClearsHiddenDialogsAndUnknownProjectsAreIgnored) {
    shelltest::SettingsFile f;
    ASSERT_TRUE(CNelk4App::WriteSettingString("Hidden Dialogs", "DONT_SHOW_AGAIN_X", "1"));
    ASSERT_TRUE(CNelk4App::WriteSettingString("Special", "Keep", "1"));
    CGeneralProgramListenerAccu accu;
    SetProgramListenerAccu(&accu);
    Listener l;
    accu.AddProjectListener(&l);
    InstallShellEventReactions();
    // The second call must add nothing, so the single removal below is enough to stop the
    // reactions.
    InstallShellEventReactions(); // once only

    NotifyApplicationStateListeners(0, PE_APP_CLEAR_HIDDEN_DIALOGS);
    EXPECT_STREQ(CNelk4App::ReadSettingString("Hidden Dialogs", "DONT_SHOW_AGAIN_X", "gone"), "gone");
    EXPECT_STREQ(CNelk4App::ReadSettingString("Special", "Keep", ""), "1");

    // A pointer that is no open project never reaches the listeners.
    int notAProject = 0;
    NotifyProjectListeners(reinterpret_cast<ProjektInfo*>(&notAProject), nullptr, PE_PROJECT_NEW_FINISHED);
    EXPECT_EQ(l.calls, 0);
    // Null is let through, unlike an unknown pointer: the count goes from 0 to 1.
    NotifyProjectListeners(nullptr, nullptr, PE_PROJECT_NEW_FINISHED);
    EXPECT_EQ(l.calls, 1);

    RemoveShellEventReactions();
    ASSERT_TRUE(CNelk4App::WriteSettingString("Hidden Dialogs", "A", "1"));
    NotifyApplicationStateListeners(0, PE_APP_CLEAR_HIDDEN_DIALOGS);
    EXPECT_STREQ(CNelk4App::ReadSettingString("Hidden Dialogs", "A", ""), "1");
    // The accumulator is a local object, so the global pointer to it must be cleared before it
    // goes.
    SetProgramListenerAccu(nullptr);
}
