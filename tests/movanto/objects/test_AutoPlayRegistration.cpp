// The AutoPlay handler entries written and removed, read back from the machine-wide store by an
// outside reader; the registry helpers' answers for their root names. The program's start, exit
// and installer switches are checked on the program itself (tests/tools).
#include "objects/AutoPlayRegistration.h"

#include "TestSupport.h"
#include "core/SystemInfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// MOVANTO_SHARED_DIR has to be set in the environment before these tests run, as the result of
// getenv goes straight into the string.
std::string MachineStore() {
    return std::string(std::getenv("MOVANTO_SHARED_DIR")) + "/registry/machine.reg";
}

// The path of the running test program, passed to the reader as the program the entries belong to.
std::string ProgramPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// The outside reader finds exactly what the operations so far must leave.
void ExpectStore(const std::vector<std::string>& ops) {
    std::string command = "/usr/bin/python3 '" + std::string(MOVANTO_SOURCE_DIR) +
                          "/tests/movanto/objects/autoplay_registry_check.py' '" + MachineStore() + "' '" +
                          ProgramPath() + "' '" + static_cast<const char*>(GetProductNameString()) + "'";
    std::string said;
    // The operations are passed as the whole history in order, not just the last step, so the
    // reader can work out what should be left. Each has the form name:flag, the flag being the
    // bool given to the call.
    for (const std::string& op : ops) {
        command += " " + op;
        said += op + " ";
    }
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command + " 2>&1", &out), 0) << said << "\n" << out;
}

// Stands in for the system's version query; TRUE tells the caller that the structure has been
// filled.
BOOL OldWindows(OSVERSIONINFOA* info) {
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 2195;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

} // namespace

TEST(AutoPlayRegistration, SharedHandlerKeyIsWrittenOnceAndJoinsFourEvents) {
    RegisterAutoPlayHandlers(false);
    ExpectStore({"register:0"});
    const char* key =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\"
        "WoxLurekShowPicturesOnArrival";
    char verb[32] = {};
    // The handler key sits under the machine's root, so it is read there directly, besides the
    // check by the outside reader.
    EXPECT_GT(RegReadString(HKEY_LOCAL_MACHINE, key, "InvokeVerb", verb, sizeof verb), 0u);
    EXPECT_STREQ(verb, "Show");
    int events = 0;
    for (const char* event : {"ShowPicturesOnArrival", "PlayCDAudioOnArrival", "GenericVolumeArrival",
                              "MixedContentOnArrival"}) {
        HKEY k = nullptr;
        const std::string path =
            std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\EventHandlers\\") +
            event;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS) << event;
        // With no buffers the query only asks whether the value exists. Each hit adds 1, so the
        // sum reaches 4 only if the handler is named under all four events.
        events += RegQueryValueExA(k, "WoxLurekShowPicturesOnArrival", nullptr, nullptr, nullptr, nullptr) ==
                  ERROR_SUCCESS;
        RegCloseKey(k);
    }
    EXPECT_EQ(events, 4);
    // Takes the entries away again, so the next test starts from its own registration.
    UnregisterAutoPlayHandlers(true);
    ExpectStore({"register:0", "unregister:1"});
}

TEST(AutoPlayRegistration, OlderSystemsGetNothingWrittenOrRemoved) {
    RegisterAutoPlayHandlers(false);
    VersionQueryFunc previous = SetVersionQueryForTesting(&OldWindows);
    // Asked while the substitute is in place. If the check has kept an earlier answer, the
    // substitute has no effect and the test cannot show anything.
    const bool old = !IsWindows2000OrLater();
    UnregisterAutoPlayHandlers(true);
    RegisterAutoPlayHandlers(true);
    // Put back before the possible skip, which leaves the test at once; later tests would
    // otherwise go on with the substitute.
    SetVersionQueryForTesting(previous);
    if (!old)
        GTEST_SKIP() << "the system check keeps the version it read first";
    // The store still has to look as after the first registration: neither the removal nor the
    // second registration under the old version may have touched it.
    ExpectStore({"register:0"});
    // With the real query back, this call does remove the entries.
    UnregisterAutoPlayHandlers(true);
}

TEST(AutoPlayRegistration, RegistryHelpersAnswerForTheirRootNames) {
    const char* path = "Software\\Orvel\\AutoPlayProbe";
    struct Case {
        const char* root;
        bool written;
    } cases[] = {
        {"HKEY_CURRENT_USER", true},   {"HKEY_LOCAL_MACHINE", true}, {"HKEY_CLASSES_ROOT", true},
        {"HKEY_USERS", true},          {"HKEY_DYN_DATA", false},     {"HKEY_CURRENT_CONFIG", false},
        {"hkey_current_user", false},  {"HKEY_NOWHERE", false},      {nullptr, false},
    };
    // Root names have to match exactly: the lower-case spelling, an unknown name and null are
    // refused by each helper. For the refused roots all calls answer false; for the others the
    // steps build on each other, from writing to deleting the tree.
    for (const Case& c : cases) {
        const char* name = c.root ? c.root : "(null)";
        EXPECT_EQ(SetRegistryString(c.root, path, "Text", "été"), c.written) << name;
        // A null value name means the key's default value in the Windows registry. It keeps the
        // key from being without values when Text is deleted.
        EXPECT_EQ(SetRegistryString(c.root, path, nullptr, ""), c.written) << name;
        EXPECT_EQ(DeleteRegistryValue(c.root, path, "Text"), c.written) << name;
        // The value is gone: a second deletion fails.
        EXPECT_FALSE(DeleteRegistryValue(c.root, path, "Text")) << name;
        EXPECT_EQ(DeleteRegistryTree(c.root, path), c.written) << name;
        // The default value written above went with the tree, so deleting it by its empty name
        // fails.
        EXPECT_FALSE(DeleteRegistryValue(c.root, path, "")) << name;
    }
    // The written text carries its terminating zero.
    ASSERT_TRUE(SetRegistryString("HKEY_CURRENT_USER", path, "Text", "abc"));
    DWORD type = 0, size = 0;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    // A null data pointer asks for type and size without the text: three letters and the zero make
    // 4.
    EXPECT_EQ(RegQueryValueExA(k, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(DeleteRegistryTree("HKEY_CURRENT_USER", path));
}

TEST(AutoPlayRegistration, TablesFindTheirEventsAndTheCameraIsOnDemand) {
    size_t events = 0, handlers = 0;
    // Only the count matters here; the table itself is not looked at.
    GetAutoPlayEvents(&events);
    const TAutoPlayHandler* h = GetAutoPlayHandlers(&handlers);
    EXPECT_EQ(events, 9u);
    EXPECT_EQ(handlers, 7u);
    // There are nine events, so 9 and -1 are the nearest numbers outside 0 to 8; both give null.
    EXPECT_EQ(FindAutoPlayEvent(9), nullptr);
    EXPECT_EQ(FindAutoPlayEvent(-1), nullptr);
    ASSERT_NE(FindAutoPlayEvent(6), nullptr);
    EXPECT_EQ(FindAutoPlayEvent(6)->mode, 1);
    EXPECT_TRUE(AnyHandlerOnDemand());
    // Handlers of event type 6 are the ones left out at program start, and all others must be
    // registered then. This is also why AnyHandlerOnDemand answers true.
    for (size_t i = 0; i < handlers; ++i)
        EXPECT_EQ(h[i].registeredAtStart, h[i].eventType != 6) << h[i].handlerName;
}
