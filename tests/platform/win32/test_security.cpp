// The security stand-in: SIDs over POSIX users and groups, ACL merging, effective rights, and
// DACLs read from and written to file mode bits.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    // An unreadable SID becomes a marker text, so a comparison fails with something visible in the
    // message. The converted string belongs to the caller and is copied before LocalFree releases
    // it.
    if (!ConvertSidToStringSidA(sid, &text))
        return "<invalid>";
    std::string out = text;
    LocalFree(reinterpret_cast<HLOCAL>(text));
    return out;
}

// A SID made from its text form, freed with the object.
struct Sid {
    // A constructor cannot hold an ASSERT, so a bad text is only recorded here. The member's null
    // initialiser runs before this body.
    explicit Sid(const char* text) { EXPECT_TRUE(ConvertStringSidToSidA(text, &sid)) << text; }
    ~Sid() { LocalFree(reinterpret_cast<HLOCAL>(sid)); }
    // A copy would hold the same pointer, and both destructors would free it.
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;
    PSID sid = nullptr;
};

// With TRUSTEE_IS_SID the name field carries the SID pointer itself, not a string. The entry only
// borrows it, so the SID must stay alive until the entry has been used.
EXPLICIT_ACCESS_A Entry(PSID sid, DWORD mask, ACCESS_MODE mode, DWORD inheritance = NO_INHERITANCE) {
    EXPLICIT_ACCESS_A e{};
    e.grfAccessPermissions = mask;
    e.grfAccessMode = mode;
    e.grfInheritance = inheritance;
    e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    e.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    e.Trustee.ptstrName = static_cast<LPSTR>(sid);
    return e;
}

// One entry of an ACL copied out by value, with the SID as text, so it stays usable after the list
// is freed.
struct AceView {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::string sid;
};

// Entries come out in list order, which the tests rely on to see denials placed first. A null list
// gives an empty result.
std::vector<AceView> Aces(PACL acl) {
    std::vector<AceView> out;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        EXPECT_TRUE(GetAce(acl, i, &ace));
        // Allowed and denied entries share one layout of header, mask and SID, so this cast serves
        // for both; the type field tells them apart. SidStart is the first part of the SID stored
        // in the entry, so its address is the SID's address.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        out.push_back(
            {allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask, SidText(&allowed->SidStart)});
    }
    return out;
}

// The rights the ACL gives one trustee, once grants and denials are weighed. A failed call is
// recorded and yields 0.
DWORD Rights(PACL acl, PSID sid) {
    TRUSTEE_A t{};
    t.TrusteeForm = TRUSTEE_IS_SID;
    t.ptstrName = static_cast<LPSTR>(sid);
    ACCESS_MASK mask = 0;
    EXPECT_EQ(GetEffectiveRightsFromAclA(acl, &t, &mask), static_cast<DWORD>(ERROR_SUCCESS));
    return mask;
}

// Works out from POSIX alone whether the process counts as an administrator, as the expected value
// to hold CheckTokenMembership against. Root counts without any group.
bool InAdminGroup() {
    if (geteuid() == 0)
        return true;
    // A size of 0 only asks for the number of groups. The extra slot keeps the vector from being
    // empty when there are none, and the resize below trims it to what the second call filled in.
    std::vector<gid_t> groups(getgroups(0, nullptr) + 1);
    int n = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(n > 0 ? n : 0);
    // getgroups need not list the effective group, so it is added by hand.
    groups.push_back(getegid());
    // One matching group is enough. A name this system does not have gives null from getgrnam and
    // is passed over.
    for (const char* name : {"sudo", "adm", "wheel"})
        if (struct group* g = getgrnam(name))
            for (gid_t id : groups)
                if (id == g->gr_gid)
                    return true;
    return false;
}

std::string CurrentUserName() {
    char name[257];
    DWORD size = sizeof name;
    EXPECT_TRUE(GetUserNameA(name, &size));
    return name;
}

} // namespace

TEST(SecuritySid, WellKnownSidsRoundTripThroughText) {
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
    PSID admins = nullptr;
    PSID everyone = nullptr;
    // The count says how many of the eight sub-authority arguments are used: with 2, only 32 and
    // 544 enter the SID and the zeros are ignored.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                         0, 0, 0, 0, &admins));
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPECT_EQ(SidText(admins), "S-1-5-32-544");
    EXPECT_EQ(SidText(everyone), "S-1-1-0");
    // A SID has 8 fixed bytes (revision, count and a 6-byte authority) and 4 for each
    // sub-authority: 8 + 2 * 4 = 16.
    EXPECT_EQ(GetLengthSid(admins), 16u);
    Sid again("S-1-5-32-544");
    EXPECT_TRUE(EqualSid(admins, again.sid));
    EXPECT_FALSE(EqualSid(admins, everyone));
    // FreeSid answers null when it succeeds.
    EXPECT_EQ(FreeSid(admins), nullptr);
    FreeSid(everyone);

    PSID tooMany = nullptr;
    // The function takes eight sub-authorities, so a count of 9 has to be refused.
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &tooMany));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SecuritySid, MalformedSidTextIsRefused) {
    // Besides cut-off and non-numeric texts, the list has a wrong revision (S-2), a sub-authority
    // too large for 32 bits, and at the end more sub-authorities than the fifteen a SID can hold.
    for (const char* text : {"", "S-", "S-1", "S-1-", "X-1-5", "S-2-5-32", "S-1-5-", "S-1-5-x",
                             "S-1-5-32-544-", "S-1-5-99999999999", "S-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1"}) {
        PSID sid = nullptr;
        // Clearing the error each round keeps the code left by the previous text from satisfying
        // the check below.
        SetLastError(0);
        EXPECT_FALSE(ConvertStringSidToSidA(text, &sid)) << text;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID)) << text;
    }
}

TEST(SecuritySid, AccountNamesMapToPosixIdentifiers) {
    std::string user = CurrentUserName();
    BYTE sid[SECURITY_MAX_SID_SIZE];
    char domain[64];
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use;
    // Asking for the sizes first.
    EXPECT_FALSE(LookupAccountNameA(nullptr, user.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(sidSize, 16u);
    ASSERT_GT(domainSize, 0u);
    // The sizes go in as capacities and come back as lengths, so they are set again before each
    // further call; otherwise the next lookup would see a buffer as small as the last result.
    sidSize = sizeof sid;
    domainSize = sizeof domain;
    ASSERT_TRUE(LookupAccountNameA(nullptr, user.c_str(), sid, &sidSize, domain, &domainSize, &use));
    // Under authority 22, sub-authority 1 introduces a user id and 2 a group id. The name and the
    // number must both describe the effective user for this to hold.
    EXPECT_EQ(SidText(sid), "S-1-22-1-" + std::to_string(geteuid()));
    EXPECT_EQ(use, SidTypeUser);

    char name[64];
    DWORD nameSize = sizeof name;
    domainSize = sizeof domain;
    // The way back from SID to name must give the name the test started with.
    ASSERT_TRUE(LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use));
    EXPECT_EQ(std::string(name), user);

    sidSize = sizeof sid;
    domainSize = sizeof domain;
    ASSERT_TRUE(
        LookupAccountNameA(nullptr, "BUILTIN\\Administrators", sid, &sidSize, domain, &domainSize, &use));
    EXPECT_EQ(SidText(sid), "S-1-5-32-544");

    sidSize = sizeof sid;
    domainSize = sizeof domain;
    EXPECT_FALSE(
        LookupAccountNameA(nullptr, "no-such-account-xyz", sid, &sidSize, domain, &domainSize, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST(SecuritySid, TokenMembershipFollowsPosixAccount) {
    struct Case {
        std::string sid;
        bool member;
    };
    // S-1-3-0, the creator owner, is a placeholder in ACLs and not an account, so no one is a
    // member. S-1-5-18, the local system, goes with root. Adding 4242 to the user id makes a SID
    // for a different user.
    std::vector<Case> cases = {
        {"S-1-1-0", true},
        {"S-1-2-0", true},
        {"S-1-3-0", false},
        {"S-1-5-32-544", InAdminGroup()},
        {"S-1-5-18", geteuid() == 0},
        {"S-1-22-1-" + std::to_string(geteuid()), true},
        {"S-1-22-1-" + std::to_string(geteuid() + 4242), false},
        {"S-1-22-2-" + std::to_string(getegid()), true},
    };
    for (const Case& c : cases) {
        Sid sid(c.sid.c_str());
        // A call that succeeded without writing its answer would leave 2, which reads as a member
        // and fails the rows expecting false.
        BOOL member = 2;
        ASSERT_TRUE(CheckTokenMembership(nullptr, sid.sid, &member)) << c.sid;
        EXPECT_EQ(member != FALSE, c.member) << c.sid;
    }
    Sid everyone("S-1-1-0");
    BOOL member = FALSE;
    // Null stands for the caller's own token; a made-up handle must fail, even for a SID that
    // everyone belongs to.
    EXPECT_FALSE(CheckTokenMembership(reinterpret_cast<HANDLE>(1), everyone.sid, &member));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SecurityAcl, EntriesMergeByAccessMode) {
    Sid everyone("S-1-1-0");
    Sid local("S-1-2-0");
    PACL acl = nullptr;
    // Passing no old list starts from an empty ACL, so this gives one entry with read rights.
    EXPLICIT_ACCESS_A grant = Entry(everyone.sid, FILE_GENERIC_READ, GRANT_ACCESS);
    ASSERT_EQ(SetEntriesInAclA(1, &grant, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));

    // A second grant adds rights to the same entry; another trustee gets its own entry.
    PACL acl2 = nullptr;
    EXPLICIT_ACCESS_A more[2] = {
        Entry(everyone.sid, FILE_GENERIC_WRITE, GRANT_ACCESS),
        Entry(local.sid, GENERIC_ALL, SET_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)};
    // The old list is only read and the result is a new allocation, which is why each of the three
    // lists is freed on its own at the end. The grant for everyone must become read | write in one
    // entry, not a second entry beside the first.
    ASSERT_EQ(SetEntriesInAclA(2, more, acl, &acl2), static_cast<DWORD>(ERROR_SUCCESS));
    auto aces = Aces(acl2);
    ASSERT_EQ(aces.size(), 2u);
    EXPECT_EQ(aces[0].sid, "S-1-1-0");
    EXPECT_EQ(aces[0].mask, FILE_GENERIC_READ | FILE_GENERIC_WRITE);
    EXPECT_EQ(aces[1].sid, "S-1-2-0");
    EXPECT_EQ(aces[1].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);

    // SET replaces the trustee's entries; DENY goes in front; REVOKE removes the allowed entry.
    PACL acl3 = nullptr;
    // The result has two entries. Everyone's read and write give way to execute alone. The other
    // trustee gains a denial and then loses its allowed entry: the revoke leaves the denial
    // standing, although both name the same SID.
    EXPLICIT_ACCESS_A change[3] = {Entry(everyone.sid, FILE_GENERIC_EXECUTE, SET_ACCESS),
                                   Entry(local.sid, FILE_WRITE_DATA, DENY_ACCESS),
                                   Entry(local.sid, 0, REVOKE_ACCESS)};
    ASSERT_EQ(SetEntriesInAclA(3, change, acl2, &acl3), static_cast<DWORD>(ERROR_SUCCESS));
    aces = Aces(acl3);
    ASSERT_EQ(aces.size(), 2u);
    EXPECT_EQ(aces[0].type, ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(aces[0].sid, "S-1-2-0");
    EXPECT_EQ(aces[1].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(aces[1].mask, FILE_GENERIC_EXECUTE);
    // The old lists are left as they were.
    EXPECT_EQ(Aces(acl).size(), 1u);

    LocalFree(reinterpret_cast<HLOCAL>(acl));
    LocalFree(reinterpret_cast<HLOCAL>(acl2));
    LocalFree(reinterpret_cast<HLOCAL>(acl3));
}

TEST(SecurityAcl, EffectiveRightsCountGroupsAndDenials) {
    Sid everyone("S-1-1-0");
    std::string me = "S-1-22-1-" + std::to_string(geteuid());
    std::string myGroup = "S-1-22-2-" + std::to_string(getegid());
    Sid user(me.c_str());
    Sid group(myGroup.c_str());
    Sid system("S-1-5-18");
    // The denial is given last on purpose: SetEntriesInAclA has to move it ahead of the grants for
    // it to take effect.
    EXPLICIT_ACCESS_A entries[3] = {Entry(group.sid, FILE_GENERIC_READ | FILE_GENERIC_WRITE, GRANT_ACCESS),
                                    Entry(everyone.sid, FILE_EXECUTE, GRANT_ACCESS),
                                    Entry(user.sid, FILE_WRITE_DATA, DENY_ACCESS)};
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(3, entries, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    // The user is named only in the denial, so each right found here comes through the group or
    // everyone. The group's write grant also includes FILE_APPEND_DATA, which the denial of
    // FILE_WRITE_DATA leaves in place.
    DWORD mine = Rights(acl, user.sid);
    EXPECT_TRUE(mine & FILE_READ_DATA);
    EXPECT_TRUE(mine & FILE_EXECUTE);
    EXPECT_FALSE(mine & FILE_WRITE_DATA); // the denial comes first
    EXPECT_TRUE(mine & FILE_APPEND_DATA);
    // A trustee that is no user only gets what it is named for and what everyone gets.
    EXPECT_EQ(Rights(acl, group.sid), FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_EXECUTE);
    LocalFree(reinterpret_cast<HLOCAL>(acl));

    // The trustee claims to hold a SID but its pointer is null, and the ACL is null as well; the
    // call must report this and not follow either pointer.
    TRUSTEE_A none{};
    none.TrusteeForm = TRUSTEE_IS_SID;
    ACCESS_MASK mask;
    EXPECT_EQ(GetEffectiveRightsFromAclA(nullptr, &none, &mask), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SecurityDescriptor, SelfRelativeAndAbsoluteFormsCarryTheDacl) {
    Sid everyone("S-1-1-0");
    EXPLICIT_ACCESS_A e = Entry(everyone.sid, GENERIC_READ, SET_ACCESS);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(1, &e, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR abs;
    ASSERT_TRUE(InitializeSecurityDescriptor(&abs, SECURITY_DESCRIPTOR_REVISION));
    // The absolute descriptor keeps a pointer to the ACL, not a copy, so the list must live at
    // least until the self-relative form is made.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&abs, TRUE, acl, FALSE));
    DWORD size = 0;
    // The first call only asks for the size. The self-relative form is one block with the ACL
    // copied into it, so the vector can be passed on as a whole.
    EXPECT_FALSE(MakeSelfRelativeSD(&abs, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> relative(size);
    ASSERT_TRUE(MakeSelfRelativeSD(&abs, relative.data(), &size));
    EXPECT_TRUE(IsValidSecurityDescriptor(relative.data()));

    DWORD absSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    // Again a call for sizes. The descriptor has no owner, group or SACL, so those buffers can
    // stay null in the second call too, and only the DACL needs room.
    EXPECT_FALSE(MakeAbsoluteSD(relative.data(), nullptr, &absSize, nullptr, &daclSize, nullptr, &saclSize,
                                nullptr, &ownerSize, nullptr, &groupSize));
    EXPECT_EQ(daclSize, acl->AclSize);
    SECURITY_DESCRIPTOR back;
    // The rebuilt descriptor points into this vector, and so does the ACL read back from it below,
    // so neither may be used once the vector is gone.
    std::vector<BYTE> dacl(daclSize);
    ASSERT_TRUE(MakeAbsoluteSD(relative.data(), &back, &absSize, reinterpret_cast<PACL>(dacl.data()),
                               &daclSize, nullptr, &saclSize, nullptr, &ownerSize, nullptr, &groupSize));
    // Both flags start opposite to the expected answer, so they pass only if the call writes them.
    BOOL present = FALSE, defaulted = TRUE;
    PACL got = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&back, &present, &got, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    auto aces = Aces(got);
    ASSERT_EQ(aces.size(), 1u);
    // The generic right comes through both conversions as given, not expanded into file rights.
    EXPECT_EQ(aces[0].mask, GENERIC_READ);
    // The absolute setters refuse the self-relative form.
    EXPECT_FALSE(SetSecurityDescriptorDacl(relative.data(), TRUE, acl, FALSE));
    LocalFree(reinterpret_cast<HLOCAL>(acl));
}

TEST(SecurityNamed, FileModeReadsAsDacl) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("a.ini");
    testsupport::WriteFileText(file, "x");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The DACL returned lies inside the descriptor, so only the descriptor is freed, and only
    // after the last use of the DACL.
    ASSERT_EQ(GetNamedSecurityInfoA(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    auto aces = Aces(dacl);
    ASSERT_EQ(aces.size(), 3u); // owner, group, local system; nothing for everyone
    EXPECT_EQ(aces[0].sid, "S-1-22-1-" + std::to_string(geteuid()));
    // An entry may carry more rights than the mode shows, so only the bits that mirror it are
    // compared: 6 for the owner gives read and write without execute, 4 for the group gives read
    // without write.
    EXPECT_EQ(aces[0].mask & (FILE_READ_DATA | FILE_WRITE_DATA | FILE_EXECUTE),
              FILE_READ_DATA | FILE_WRITE_DATA);
    EXPECT_EQ(aces[1].mask & (FILE_READ_DATA | FILE_WRITE_DATA), static_cast<DWORD>(FILE_READ_DATA));
    EXPECT_EQ(aces[2].sid, "S-1-5-18");
    Sid system("S-1-5-18");
    // Mode bits have no class for the local system, yet its entry must at least let it read the
    // descriptor.
    EXPECT_TRUE(Rights(dacl, system.sid) & READ_CONTROL);
    LocalFree(reinterpret_cast<HLOCAL>(sd));

    EXPECT_EQ(GetNamedSecurityInfoA(dir.file("missing").c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Only the object type matters here: registry keys are refused as not supported, which is a
    // different answer from a missing file.
    EXPECT_EQ(GetNamedSecurityInfoA("SOFTWARE\\Orvel", SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(SecurityNamed, DaclWritesModeBits) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("f");
    std::string folder = dir.file("d");
    testsupport::WriteFileText(file, "x");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // S-1-3-0 stands for whoever owns the file, so one ACL serves for the file and the folder
    // without naming a user.
    Sid owner("S-1-3-0");
    Sid everyone("S-1-1-0");
    EXPLICIT_ACCESS_A entries[2] = {Entry(owner.sid, GENERIC_READ | GENERIC_WRITE, SET_ACCESS),
                                    Entry(everyone.sid, GENERIC_READ, SET_ACCESS)};
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(2, entries, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    struct stat st;
    // The name parameter is a pointer to writable characters, hence data() and not c_str().
    ASSERT_EQ(SetNamedSecurityInfoA(file.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Read and write for the owner give 6. No entry names the group, but everyone includes it, so
    // group and others both get 4.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(SetNamedSecurityInfoA(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Each class that can read also gets the execute bit: 6, 4, 4 becomes 7, 5, 5. The folder
    // began as 0700, so the bits for group and others come from the ACL.
    EXPECT_EQ(st.st_mode & 0777, 0755u); // a folder that may be read may be entered
    LocalFree(reinterpret_cast<HLOCAL>(acl));

    // An entry for another user cannot be kept in mode bits: refused, the file unchanged.
    std::string other = "S-1-22-1-" + std::to_string(geteuid() + 4242);
    Sid stranger(other.c_str());
    EXPLICIT_ACCESS_A strange = Entry(stranger.sid, GENERIC_ALL, SET_ACCESS);
    // The pointer is used again for a fresh list, which is possible because the first one has
    // already been freed.
    ASSERT_EQ(SetEntriesInAclA(1, &strange, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(SetNamedSecurityInfoA(file.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    acl, nullptr),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // The mode must still be the 0644 written earlier: the refusal has to come before any change,
    // not after the part that would fit has been applied.
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    LocalFree(reinterpret_cast<HLOCAL>(acl));
}
