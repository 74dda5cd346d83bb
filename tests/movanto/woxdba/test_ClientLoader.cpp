// The client loader: its search order over stand-in libraries, the texts it reports, and the
// system's own client with all of its entries.
#include "ibpp/gds.h"
#include "ibpp/ibpp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

const std::string kStubs = WOXDBA_STUB_DIR;
const char* kKey = "Software\\Orvel\\Common\\Database";

std::string Identity(const GDS::Loader& r) {
    auto fn = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(r.library, "stub_identity")));
    return fn ? fn() : "";
}

void SetInstance(const std::string* folder, DWORD* number = nullptr) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    if (!folder && !number)
        return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
    if (folder)
        RegSetValueExA(key, "DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                       static_cast<DWORD>(folder->size() + 1));
    else
        RegSetValueExA(key, "DefaultInstance", 0, REG_DWORD, reinterpret_cast<const BYTE*>(number), 4);
    RegCloseKey(key);
}

std::string Failure(const GDS::SearchPlaces& places, std::string* message = nullptr) {
    GDS::Loader r;
    try {
        GDS::Load(r, places);
    } catch (const IBPP::Exception& e) {
        EXPECT_FALSE(r.ready);
        if (message)
            *message = e.ErrorMessage();
        return e.Origin();
    }
    return "loaded";
}

GDS::SearchPlaces Places(const std::string& component, std::vector<std::string> system = {"no-such-client.so"}) {
    GDS::SearchPlaces p;
    p.componentFolder = component.empty() ? "" : kStubs + "/" + component;
    p.systemNames = std::move(system);
    return p;
}

TEST(ClientLoader, ComponentFolderPrefersTheEmbeddedEngine) {
    SetInstance(nullptr);
    struct Case {
        const char* folder;
        const char* loaded;
    } cases[] = {{"both", "fbembed"}, {"client", "fbclient"}};
    for (const Case& c : cases) {
        GDS::Loader r;
        GDS::Load(r, Places(c.folder));
        EXPECT_TRUE(r.ready) << c.folder;
        EXPECT_EQ(r.version, 60);
        EXPECT_EQ(Identity(r), c.loaded) << c.folder;
        EXPECT_NE(r.m_isc_encode_timestamp, nullptr);
    }
}

TEST(ClientLoader, AMissingLastEntryIsNamed) {
    std::string message;
    EXPECT_EQ(Failure(Places("partial"), &message), "GDS:gds()");
    EXPECT_EQ(message, "Entry-point isc_encode_timestamp not found");
}

TEST(ClientLoader, NothingFoundReportsEveryPlaceTried) {
    SetInstance(nullptr);
    std::string message = "x";
    EXPECT_EQ(Failure(Places(""), &message),
              "GDS::Call()\nCould not open reg key Software\\Orvel\\Common\\Database Returnvalue :2");
    EXPECT_EQ(message, "");

    DWORD number = 5;
    SetInstance(nullptr, &number);
    EXPECT_EQ(Failure(Places("")), "GDS::Call()\nCould not query reg key DefaultInstance Returnvalue :0");
    // ...and the search goes on by name.
    GDS::Loader r;
    GDS::Load(r, Places("", {"no-such-client.so", kStubs + "/client/fbclient.dll"}));
    EXPECT_EQ(Identity(r), "fbclient");

    const std::string missing = kStubs + "/none/";
    SetInstance(&missing);
    EXPECT_EQ(Failure(Places("")), "GDS::Call()\nNot loading from " + missing + ": others may write there");
    SetInstance(nullptr);
}

TEST(ClientLoader, InstalledFolderIsUsedOnlyWhenOthersCannotWriteThere) {
    const std::string folder = kStubs + "/instance/";
    chmod(folder.c_str(), 0755);
    SetInstance(&folder);
    GDS::Loader r;
    GDS::Load(r, Places(""));
    EXPECT_EQ(Identity(r), "instance");
    // Once loaded, a changed setting has no effect.
    SetInstance(nullptr);
    GDS::Load(r, Places(""));
    EXPECT_EQ(Identity(r), "instance");

    chmod(folder.c_str(), 0777);
    SetInstance(&folder);
    EXPECT_NE(Failure(Places("")).find("others may write there"), std::string::npos);
    chmod(folder.c_str(), 0755);
    SetInstance(nullptr);
}

TEST(ClientLoader, SystemClientHasEveryEntry) {
    GDS::Loader r;
    GDS::Load(r, Places("", {"libfbclient.so.2"}));
    ASSERT_TRUE(r.ready);
    EXPECT_NE(r.m_isc_create_database, nullptr);
    EXPECT_NE(r.m_isc_encode_timestamp, nullptr);
    EXPECT_EQ(Identity(r), "");
}

} // namespace
