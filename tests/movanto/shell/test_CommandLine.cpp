/*
 * Checks how ParseMovantoCommandLine sorts arguments into switch flags, a file to open, a screen
 * name and an unknown switch. Each test passes its arguments through Parse and reads the fields of
 * the returned object. The tests share no state, so their order does not matter.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the program-name slot, so {"-rec"} arrives as argc 2 with the switch at index 1.
CMovantoCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "movanto");
    return ParseMovantoCommandLine(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(CommandLine, SwitchTable) {
    struct Case {
        const char* arg;
        // A pointer to member lets one loop read a different flag for each row.
        bool CMovantoCommandLine::*flag;
        bool ends;
    } cases[] = {
        {"-rec", &CMovantoCommandLine::recorderMode, false},
        {"/REC", &CMovantoCommandLine::recorderMode, false},
        {"-mc", &CMovantoCommandLine::recorderMode, false},
        {"/mc", &CMovantoCommandLine::recorderMode, false},
        {"-register", &CMovantoCommandLine::registerServer, true},
        {"/register", &CMovantoCommandLine::registerServer, true},
        {"-unregister", &CMovantoCommandLine::unregisterServer, true},
        {"/unregister", &CMovantoCommandLine::unregisterServer, true},
        {"-nocheck", &CMovantoCommandLine::noInstanceCheck, false},
        {"/nocheck", &CMovantoCommandLine::noInstanceCheck, false},
        {"/ZUDIR_NO_HIDDEN_DIALOGS", &CMovantoCommandLine::resetHiddenDialogs, true},
    };
    for (const Case& c : cases) {
        CMovantoCommandLine line = Parse({c.arg});
        EXPECT_TRUE(line.*c.flag) << c.arg;
        EXPECT_EQ(line.EndsProgram(), c.ends) << c.arg;
        // Matters most for the slash forms, which could also be read as absolute paths.
        EXPECT_TRUE(line.fileToOpen.empty()) << c.arg;
    }
}

TEST(CommandLine, FileToOpenIsTheFirstNonSwitch) {
    CMovantoCommandLine line = Parse({"-nocheck", "/home/u/Films/Noël.ovq", "/tmp/second.ovq", "-bogus"});
    EXPECT_TRUE(line.noInstanceCheck);
    // The second path does not replace the first, and parsing goes on behind it, as the switch
    // found at the end shows.
    EXPECT_EQ(line.fileToOpen, "/home/u/Films/Noël.ovq");
    EXPECT_EQ(line.unknownSwitch, "-bogus");
    EXPECT_FALSE(line.EndsProgram());
    // A one-word absolute path is a file, not a switch, unless it is one of the switches.
    EXPECT_EQ(Parse({"/film.ovq"}).fileToOpen, "/film.ovq");
    // The dash form of the slash-only switch is not that switch.
    EXPECT_FALSE(Parse({"-ZUDIR_NO_HIDDEN_DIALOGS"}).resetHiddenDialogs);
}

TEST(CommandLine, ScreenTakesTheNextArgumentAndIsNoFile) {
    CMovantoCommandLine line = Parse({"--screen", "vcr", "/tmp/film.ovq"});
    EXPECT_EQ(line.screen, "vcr");
    // "vcr" was consumed as the screen name; otherwise it would be the first non-switch and take
    // this place.
    EXPECT_EQ(line.fileToOpen, "/tmp/film.ovq");
    EXPECT_TRUE(line.unknownSwitch.empty());
    // Without a name the switch is not understood and nothing after it is lost.
    line = Parse({"--screen"});
    EXPECT_TRUE(line.screen.empty());
    EXPECT_EQ(line.unknownSwitch, "--screen");
    EXPECT_TRUE(line.fileToOpen.empty());
}
