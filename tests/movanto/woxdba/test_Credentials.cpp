// A server's credentials over a fake service: made once per machine, kept enciphered, the
// administrator's password changed before the database user is added; a failed step removes what
// it wrote; a server found with its initial password again has the old values removed, one per
// operation.
#include "Credentials.h"
#include "DBAccessMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Services come and go with each connection, so the password in force and the list of calls are
// kept here, where they outlast them.
struct FakeServer {
    std::string adminPassword = "initial";
    std::vector<std::string> calls;
    bool failAddUser = false;
};
// The fake services reach the running test's server through this pointer, which is valid only
// between SetUp and TearDown.
FakeServer* g_server = nullptr;

class FakeService : public IBPP::IService {
public:
    FakeService(std::string user, std::string password) : m_user(std::move(user)), m_password(std::move(password)) {}
    void Connect() override {
        // The attempt is noted before the login is checked, so rejected logins are in the list
        // too.
        g_server->calls.push_back("connect " + m_password);
        if (m_user != "SYSDBA" || m_password != g_server->adminPassword)
            throw IBPP::SQLException("Service::Connect", "login rejected", -902, 335544472);
    }
    void Disconnect() override {}
    void AddUser(const std::string& name, const std::string& password) override {
        g_server->calls.push_back("add " + name);
        if (g_server->failAddUser)
            throw IBPP::SQLException("Service::AddUser", "refused", -901, 335544321);
        // Set only when the user was really added. The member is static because the service is
        // gone by the time a test looks at it.
        added = password;
    }
    void ModifyUser(const std::string& name, const std::string& password) override {
        g_server->calls.push_back("modify " + name);
        // From here on only the new password is accepted, so the code under test has to connect
        // again with it.
        g_server->adminPassword = password;
    }
    static std::string added;

private:
    std::string m_user, m_password;
};
std::string FakeService::added;

IBPP::Service MakeFake(const std::string&, const std::string& user, const std::string& password) {
    return std::make_shared<FakeService>(user, password);
}

class Credentials : public ::testing::Test {
protected:
    FakeServer server;
    void SetUp() override {
        g_server = &server;
        IBPP::ReplaceServiceFactory(MakeFake);
        const char* initial = "initial";
        // The size of 8 covers the seven letters of "initial" and the terminating zero.
        CDBAccess::RegSetValueDB("AdministratorInitialPassword", REG_SZ, initial, 8, HKEY_LOCAL_MACHINE);
        // Stored values would survive from one test to the next, so both are removed to make each
        // test start as a fresh machine.
        CDBAccess::RegDeleteValueDB("Password", HKEY_LOCAL_MACHINE);
        CDBAccess::RegDeleteValueDB("Returnvalue", HKEY_LOCAL_MACHINE);
        CDBAccessMap::Instance().ResetForTesting();
        CDBAccessMap::Instance().SetServerName("localhost");
    }
    void TearDown() override {
        // The fake factory is withdrawn before g_server becomes null, as a fake service used after
        // that would read through it.
        IBPP::ReplaceServiceFactory(nullptr);
        CDBAccessMap::Instance().ResetForTesting();
        g_server = nullptr;
    }
    // The size goes in as the room available and comes back as the length stored, so anything but
    // exactly 32 bytes counts as not stored.
    static bool Stored(const char* name, uint8_t out[32]) {
        DWORD size = 32;
        return CDBAccess::RegQueryValueDB(name, out, &size, nullptr, HKEY_LOCAL_MACHINE) == 0 && size == 32;
    }
};

TEST_F(Credentials, FreshMachineChangesTheAdministratorAndAddsTheUser) {
    CDBAccessMap::Instance().GetPasssword();
    const std::string user = CDBAccessMap::Instance().Password();
    ASSERT_EQ(user.size(), 31u);
    EXPECT_EQ(user, FakeService::added);
    // A set drops duplicates, so 31 entries for 31 characters mean that none is repeated.
    EXPECT_EQ(std::set<char>(user.begin(), user.end()).size(), 31u);
    for (char c : user) {
        EXPECT_TRUE(c >= '!' && c <= '~');
        EXPECT_EQ(std::string("\"'-?").find(c), std::string::npos);
    }
    EXPECT_NE(server.adminPassword, "initial");
    // The order matters: the second connection uses the changed password, which proves the change
    // took effect before the user is added.
    EXPECT_EQ(server.calls, (std::vector<std::string>{"connect initial", "modify SYSDBA",
                                                      "connect " + server.adminPassword, "add orvel"}));
    uint8_t stored[32];
    ASSERT_TRUE(Stored("Password", stored));
    // Finding even the first eight characters would mean that the password was stored as plain
    // text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 31).find(user.substr(0, 8)), std::string::npos);
    std::string back;
    ASSERT_TRUE(woxdba::DecipherPassword(stored, back));
    EXPECT_EQ(back, user);

    // The next process reads it back without the server.
    CDBAccessMap::Instance().ResetForTesting();
    // With the list emptied, any contact with the server during the second read would show up in
    // it.
    server.calls.clear();
    CDBAccessMap::Instance().GetPasssword();
    EXPECT_EQ(CDBAccessMap::Instance().Password(), user);
    EXPECT_TRUE(server.calls.empty());
}

TEST_F(Credentials, AFailedAddUserRemovesItsValue) {
    server.failAddUser = true;
    EXPECT_THROW(CDBAccessMap::Instance().GetPasssword(), IBPP::Exception);
    uint8_t stored[32];
    // The value is gone after the failure, so a later start will not read a password that the
    // server never received. Returnvalue has to stay, since it belongs to a change the server has
    // already made.
    EXPECT_FALSE(Stored("Password", stored));
    EXPECT_TRUE(Stored("Returnvalue", stored)); // the administrator was changed
    EXPECT_TRUE(CDBAccessMap::Instance().Password().empty());
}

TEST_F(Credentials, GarbageCredentialsAreResetOncePerOperation) {
    uint8_t garbage[32];
    // The product passes 255 from i = 20 on and wraps in the cast: 260 becomes 4.
    for (int i = 0; i < 32; ++i)
        garbage[i] = static_cast<uint8_t>(i * 13);
    CDBAccess::RegSetValueDB("Password", REG_BINARY, garbage, 32, HKEY_LOCAL_MACHINE);
    CDBAccess::RegSetValueDB("Returnvalue", REG_BINARY, garbage, 32, HKEY_LOCAL_MACHINE);
    CDBAccess access;
    access.SetServerName("localhost");
    // The state belongs to one operation and remembers that a reset was done. That is why the
    // second call with it returns 0, while a fresh state allows the other value to be removed.
    CDBRetryState state;
    EXPECT_EQ(access.HandleException(IBPP::SQLException("Database::Connect", "login", -902, 335544472), state), 1);
    uint8_t stored[32];
    EXPECT_FALSE(Stored("Password", stored));
    EXPECT_TRUE(Stored("Returnvalue", stored));
    // The same operation does not reset again.
    EXPECT_EQ(access.HandleException(IBPP::SQLException("Database::Connect", "login", -902, 335544472), state), 0);
    EXPECT_TRUE(Stored("Returnvalue", stored));
    // The next operation removes the other value.
    CDBRetryState next;
    EXPECT_EQ(access.HandleException(IBPP::SQLException("Database::Connect", "login", -902, 335544472), next), 1);
    EXPECT_FALSE(Stored("Returnvalue", stored));
}

TEST_F(Credentials, TheEmbeddedEngineResetsNothing) {
    CDBAccess access;
    CDBRetryState state;
    // No server name was set, so the same login error removes nothing and no service is contacted.
    EXPECT_EQ(access.HandleException(IBPP::SQLException("Database::Connect", "login", -902, 335544472), state), 0);
    EXPECT_TRUE(server.calls.empty());
}

} // namespace
