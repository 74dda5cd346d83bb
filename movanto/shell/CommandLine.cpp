/*
 * Turns the argument array into one CMovantoCommandLine in a single left-to-right pass, matching
 * one-word switches against a table of member pointers without regard to case. The first file and
 * the first unknown switch are kept, while a later --screen replaces an earlier one.
 */
#include "shell/CommandLine.h"

#include <cstring>
#include <strings.h>

namespace {

struct Switch {
    const char* name; // without the leading '-' or '/'
    bool CMovantoCommandLine::*flag;
    bool slashOnly;
};

const Switch kSwitches[] = {
    {"rec", &CMovantoCommandLine::recorderMode, false},
    {"mc", &CMovantoCommandLine::recorderMode, false},
    {"register", &CMovantoCommandLine::registerServer, false},
    {"unregister", &CMovantoCommandLine::unregisterServer, false},
    {"nocheck", &CMovantoCommandLine::noInstanceCheck, false},
    {"ZUDIR_NO_HIDDEN_DIALOGS", &CMovantoCommandLine::resetHiddenDialogs, true},
};

} // namespace

CMovantoCommandLine ParseMovantoCommandLine(int argc, const char* const* argv) {
    CMovantoCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg || !*arg)
            continue;
        // "--screen NAME" names the screen shown at start; without a name it is not understood.
        if (std::strcmp(arg, "--screen") == 0) {
            // The extra step of i consumes the name, so it is not read again as a file.
            if (i + 1 < argc && argv[i + 1] && *argv[i + 1]) {
                line.screen = argv[++i];
            } else if (line.unknownSwitch.empty()) {
                line.unknownSwitch = arg;
            }
            continue;
        }
        // A path given with '/' as separator is a file, never a switch: switches are one word.
        const bool dash = arg[0] == '-';
        // "/rec" can be a switch; "/home/a" has a second slash and a lone "/" has nothing after
        // it, so both count as files.
        const bool slash = arg[0] == '/' && arg[1] && !std::strchr(arg + 1, '/');
        if (dash || slash) {
            bool known = false;
            for (const Switch& s : kSwitches) {
                if ((s.slashOnly && !slash) || strcasecmp(arg + 1, s.name) != 0)
                    continue;
                line.*s.flag = true;
                known = true;
            }
            if (known)
                continue;
            // An unmatched "-foo" is recorded as unknown, but an unmatched "/foo" falls through
            // and may be a file in the root folder.
            if (dash) {
                if (line.unknownSwitch.empty())
                    line.unknownSwitch = arg;
                continue;
            }
        }
        if (line.fileToOpen.empty())
            line.fileToOpen = arg;
    }
    return line;
}
