// Access rights: well-known identifiers, DACLs handed out and applied, the built-in group test.
#include "core/AccessRights.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Gives the textual form of an identifier, or an empty string when the pointer is null or the
// conversion fails, so that an empty CSID compares equal to the "" rows of the case table.
std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidA(sid, &text))
        return "";
    std::string out = text;
    // ConvertSidToStringSidA allocates the text and leaves it to the caller to free, so it is
    // copied into out before LocalFree.
    LocalFree(reinterpret_cast<HLOCAL>(text));
    return out;
}

// Works out from the system's own groups what IsUserInBuiltinGroup should say about
// administrators, without going through the code under test. Root counts as a member; any other
// account needs one of the three named groups.
bool InAdminGroup() {
    if (geteuid() == 0)
        return true;
    // The first call only asks for the number of groups. The extra element keeps the second call
    // from passing size 0, which would be another query.
    std::vector<gid_t> groups(getgroups(0, nullptr) + 1);
    int n = getgroups(static_cast<int>(groups.size()), groups.data());
    // A failed call returns -1; the list is then cut to nothing.
    groups.resize(n > 0 ? n : 0);
    // POSIX lets getgroups leave out the effective group, so it is added by hand. A duplicate does
    // no harm to the search.
    groups.push_back(getegid());
    // A name that does not exist on this machine gives null from getgrnam and is passed over.
    for (const char* name : {"sudo", "adm", "wheel"})
        if (struct group* g = getgrnam(name))
            for (gid_t id : groups)
                if (id == g->gr_gid)
                    return true;
    return false;
}

constexpr DWORD kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

} // namespace

TEST(AccessRights, TrusteeKindsGiveTheirIdentifiers) {
    struct Case {
        int kind;
        const char* sid;
        TRUSTEE_TYPE type;
    };
    // Kinds 0 to 4 have an identifier; 5 and -1 lie just outside that range on either side and
    // must give an empty one with an unknown trustee type.
    const Case cases[] = {
        {0, "S-1-1-0", TRUSTEE_IS_WELL_KNOWN_GROUP},
        {1, "S-1-2-0", TRUSTEE_IS_WELL_KNOWN_GROUP},
        {2, "S-1-3-0", TRUSTEE_IS_WELL_KNOWN_GROUP},
        {3, "S-1-5-32-544", TRUSTEE_IS_GROUP},
        {4, "S-1-5-18", TRUSTEE_IS_WELL_KNOWN_GROUP},
        {5, "", TRUSTEE_IS_UNKNOWN},
        {-1, "", TRUSTEE_IS_UNKNOWN},
    };
    for (const Case& c : cases) {
        CSID sid(c.kind);
        // An empty text in the row doubles as the mark that no identifier is expected.
        EXPECT_EQ(sid.IsEmpty(), c.sid[0] == '\0') << c.kind;
        EXPECT_EQ(SidText(sid.GetSid()), c.sid) << c.kind;
        EXPECT_EQ(sid.GetTrusteeType(), c.type) << c.kind;
    }
    // Building again replaces the identifier; an unknown kind empties it.
    CSID sid(0);
    sid.Create(3);
    EXPECT_EQ(SidText(sid.GetSid()), "S-1-5-32-544");
    sid.Create(9);
    EXPECT_TRUE(sid.IsEmpty());
}

TEST(AccessRights, EntriesAccumulateInOneDacl) {
    CSecurityAttributes empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetSecurityAttributes(), nullptr);
    // Kind 5 has no identifier, so the entry is refused and the object stays as empty as before,
    // without a half-built DACL.
    EXPECT_FALSE(empty.AddAccess(5, GENERIC_ALL, SET_ACCESS, kInherit));
    EXPECT_TRUE(empty.IsEmpty());

    CSecurityAttributes sa(SID_KIND_LOCAL_USERS, static_cast<int>(GENERIC_ALL), SET_ACCESS, kInherit);
    ASSERT_TRUE(sa.AddAccess(SID_KIND_LOCAL_SYSTEM, GENERIC_READ, GRANT_ACCESS, kInherit));
    SECURITY_ATTRIBUTES* record = sa.GetSecurityAttributes();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_FALSE(record->bInheritHandle);
    ASSERT_NE(sa.GetDacl(), nullptr);
    // The second entry names another trustee, so it joins the first one: one entry from the
    // constructor and one from AddAccess make 2.
    EXPECT_EQ(sa.GetDacl()->AceCount, 2);

    ACCESS_MASK rights = 0;
    CSID local(SID_KIND_LOCAL_USERS);
    EXPECT_EQ(sa.GetEffectiveRights(local, &rights), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(rights, GENERIC_ALL);
    // Kind 7 gives an empty identifier, which is answered with an error code and not with empty
    // rights.
    CSID none(7);
    EXPECT_EQ(sa.GetEffectiveRights(none, &rights), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(AccessRights, NamedObjectDaclIsReadExtendedAndWrittenBack) {
    testsupport::ScopedTempDir dir;
    std::string folder = dir.file("db");
    // The folder starts with rights for its owner alone, so the group and other bits checked
    // further down can only come from the applied DACL.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    // The media database's check: local system lacks nothing here, so nothing needs granting.
    CSecurityAttributes existing(folder.c_str(), SE_FILE_OBJECT);
    ASSERT_FALSE(existing.IsEmpty());
    CSID system(SID_KIND_LOCAL_SYSTEM);
    ACCESS_MASK rights = 0;
    ASSERT_EQ(existing.GetEffectiveRights(system, &rights), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(rights & READ_CONTROL);

    // Shared data: the owner writes, everyone reads.
    CSecurityAttributes shared(SID_KIND_CREATOR_OWNER, static_cast<int>(GENERIC_READ | GENERIC_WRITE),
                               SET_ACCESS, kInherit);
    ASSERT_TRUE(shared.AddAccess(SID_KIND_EVERYONE, GENERIC_READ, SET_ACCESS, kInherit));
    ASSERT_TRUE(shared.ApplyToNamedObject(folder.c_str(), SE_FILE_OBJECT));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Read and write become 7 for the owner, and read for everyone becomes 5 for group and others.
    // On a folder the search bit comes along; the plain file in the next test gets 0644 from the
    // same two entries.
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // A path that does not exist leaves the object empty when read and makes applying fail;
    // neither call creates it.
    CSecurityAttributes missing(dir.file("nothing").c_str(), SE_FILE_OBJECT);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_FALSE(shared.ApplyToNamedObject(dir.file("nothing").c_str(), SE_FILE_OBJECT));
}

TEST(AccessRights, NewFileGetsTheAttributesRights) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("shared.ini");
    testsupport::WriteFileText(file, "");
    // Set explicitly because the umask shapes the mode of a new file. From 0666 the result 0644
    // shows that rights are taken away too, not only added.
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    CSecurityAttributes shared(SID_KIND_CREATOR_OWNER, static_cast<int>(GENERIC_READ | GENERIC_WRITE),
                               SET_ACCESS, kInherit);
    shared.AddAccess(SID_KIND_EVERYONE, GENERIC_READ, SET_ACCESS, kInherit);
    EXPECT_TRUE(ApplySecurityAttributesToPath(file.c_str(), shared.GetSecurityAttributes()));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(ApplySecurityAttributesToPath(file.c_str(), nullptr)); // nothing to do
}

namespace {

// Stands for a membership check that breaks down. It leaves the member flag unwritten, so a caller
// must go by the return value.
BOOL FailingCheck(HANDLE, PSID, PBOOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Says yes for whatever group it is asked about, without looking at the token or the identifier.
BOOL YesCheck(HANDLE, PSID, PBOOL member) {
    *member = TRUE;
    return TRUE;
}

// Fails without writing the identifier pointer, so there is nothing for the caller to use or free.
BOOL FailingAllocate(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                     PSID*) {
    return FALSE;
}

} // namespace

// The answer may be true only when the identifier was built and the check both succeeded and said
// yes. Each step is broken in turn in a copy of the function table, which leaves the system's
// table untouched.
TEST(AccessRights, BuiltinGroupTestFailsClosed) {
    EXPECT_EQ(IsUserInBuiltinGroup(DOMAIN_ALIAS_RID_ADMINS), InAdminGroup());
    EXPECT_TRUE(IsUserInBuiltinGroup(DOMAIN_ALIAS_RID_USERS));

    const TSecurityFunctions& system = GetSystemSecurityFunctions();
    TSecurityFunctions missing = system;
    missing.checkTokenMembership = nullptr;
    EXPECT_FALSE(IsUserInBuiltinGroupWith(missing, DOMAIN_ALIAS_RID_USERS));
    TSecurityFunctions noSid = system;
    noSid.allocateAndInitializeSid = &FailingAllocate;
    // Paired with an allocation that fails: this check would say yes if it were reached, so the
    // expected false shows that the missing identifier ends the test first.
    noSid.checkTokenMembership = &YesCheck;
    EXPECT_FALSE(IsUserInBuiltinGroupWith(noSid, DOMAIN_ALIAS_RID_ADMINS));
    TSecurityFunctions failing = system;
    failing.checkTokenMembership = &FailingCheck;
    EXPECT_FALSE(IsUserInBuiltinGroupWith(failing, DOMAIN_ALIAS_RID_USERS));
    TSecurityFunctions yes = system;
    yes.checkTokenMembership = &YesCheck;
    // With the check replaced, the result no longer depends on the account running the tests,
    // unlike the comparison with InAdminGroup above.
    EXPECT_TRUE(IsUserInBuiltinGroupWith(yes, DOMAIN_ALIAS_RID_ADMINS));
}
