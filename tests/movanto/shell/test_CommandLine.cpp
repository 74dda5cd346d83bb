#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CMovantoCommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "movanto");
    return ParseMovantoCommandLine(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(CommandLine, SwitchTable) {
    struct Case {
        const char* arg;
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
        EXPECT_TRUE(line.fileToOpen.empty()) << c.arg;
    }
}

TEST(CommandLine, FileToOpenIsTheFirstNonSwitch) {
    CMovantoCommandLine line = Parse({"-nocheck", "/home/u/Films/Noël.ovq", "/tmp/second.ovq", "-bogus"});
    EXPECT_TRUE(line.noInstanceCheck);
    EXPECT_EQ(line.fileToOpen, "/home/u/Films/Noël.ovq");
    EXPECT_EQ(line.unknownSwitch, "-bogus");
    EXPECT_FALSE(line.EndsProgram());
    // A one-word absolute path is a file, not a switch, unless it is one of the switches.
    EXPECT_EQ(Parse({"/film.ovq"}).fileToOpen, "/film.ovq");
    // The dash form of the slash-only switch is not that switch.
    EXPECT_FALSE(Parse({"-ZUDIR_NO_HIDDEN_DIALOGS"}).resetHiddenDialogs);
}
