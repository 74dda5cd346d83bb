// Security identifiers over POSIX users and groups.
#include "security_internal.h"

#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win32::security {

namespace {

// Sub-authorities start at byte 8, after revision, count and the six authority bytes. The copy
// through memcpy allows a SID at any alignment. The index is not checked, so callers must compare
// it with the count byte first.
DWORD ReadSub(const BYTE* sid, DWORD index) {
    DWORD v;
    std::memcpy(&v, sid + 8 + 4 * index, 4);
    return v;
}

// The authority is stored with its highest byte first, unlike the sub-authorities, so it is
// shifted together byte by byte: 0,0,0,0,0,5 gives 5.
uint64_t AuthorityOf(const BYTE* sid) {
    uint64_t a = 0;
    for (int i = 2; i < 8; ++i)
        a = (a << 8) | sid[i];
    return a;
}

// The call returns 0 with a null result when the name is unknown, which is why both are tested. A
// lookup error and an unknown name look alike to the caller, and *gid is written only on success.
bool LookupGroupId(const char* name, uint32_t* gid) {
    struct group gr;
    struct group* result = nullptr;
    std::vector<char> buf(16384);
    if (getgrnam_r(name, &gr, buf.data(), buf.size(), &result) != 0 || !result)
        return false;
    *gid = result->gr_gid;
    return true;
}

// The gid pointer may be null when the primary group is of no interest; uid may not.
bool LookupUser(const char* name, uint32_t* uid, uint32_t* gid) {
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwnam_r(name, &pw, buf.data(), buf.size(), &result) != 0 || !result)
        return false;
    *uid = result->pw_uid;
    if (gid)
        *gid = result->pw_gid;
    return true;
}

// The strings of the entry live in buf, so the name is copied into the caller's string before buf
// goes away.
bool UserName(uint32_t uid, std::string* name, uint32_t* gid) {
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || !result)
        return false;
    *name = result->pw_name;
    if (gid)
        *gid = result->pw_gid;
    return true;
}

bool GroupName(uint32_t gid, std::string* name) {
    struct group gr;
    struct group* result = nullptr;
    std::vector<char> buf(16384);
    if (getgrgid_r(gid, &gr, buf.data(), buf.size(), &result) != 0 || !result)
        return false;
    *name = result->gr_name;
    return true;
}

// One row ties an account name and its domain to a kind and to the use value reported with it.
struct WellKnownName {
    const char* name;
    const char* domain;
    SidKind kind;
    SID_NAME_USE use;
};

// Searched by name in LookupAccountNameA and by kind in LookupAccountSidA. Names and kinds are
// unique here, so the order of rows does not affect a result; a new row needs a matching case in
// WellKnownSid and in ClassifySid.
const WellKnownName kWellKnown[] = {
    {"Everyone", "", SidKind::Everyone, SidTypeWellKnownGroup},
    {"LOCAL", "", SidKind::Local, SidTypeWellKnownGroup},
    {"CREATOR OWNER", "", SidKind::CreatorOwner, SidTypeWellKnownGroup},
    {"CREATOR GROUP", "", SidKind::CreatorGroup, SidTypeWellKnownGroup},
    {"SYSTEM", "NT AUTHORITY", SidKind::System, SidTypeWellKnownGroup},
    {"Administrators", "BUILTIN", SidKind::Admins, SidTypeAlias},
    {"Users", "BUILTIN", SidKind::Users, SidTypeAlias},
    {"Guests", "BUILTIN", SidKind::Guests, SidTypeAlias},
};

// The casts to unsigned char are needed because tolower is undefined for negative values other
// than EOF.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the end of the shorter text, so equality holds only if both ended
    // together: "User" against "Users" compares the terminator with 's' and fails.
    return *a == *b;
}

// Copies a name into a caller buffer with the Windows size rules.
bool PutName(const std::string& text, LPSTR buffer, LPDWORD size, bool* tooSmall) {
    // The size counts the terminator on failure but leaves it out on success. "Users" asks for 6
    // and, once copied, reports 5.
    DWORD need = static_cast<DWORD>(text.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        *tooSmall = true;
        return false;
    }
    std::memcpy(buffer, text.c_str(), need);
    *size = need - 1;
    return true;
}

} // namespace

// Lays out revision, count, six authority bytes and then four bytes per sub-authority, so two of
// them make 16 bytes. The count has to fit its single byte and should stay within
// SID_MAX_SUB_AUTHORITIES, or SidValid rejects the result.
std::vector<BYTE> MakeSidBytes(BYTE authority, const std::vector<DWORD>& subAuthorities) {
    std::vector<BYTE> sid(SidBytes(static_cast<BYTE>(subAuthorities.size())), 0);
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(subAuthorities.size());
    // Only the lowest authority byte is set, which covers values up to 255. ConvertStringSidToSidA
    // passes 0 and fills in all six bytes itself.
    sid[7] = authority;
    for (size_t i = 0; i < subAuthorities.size(); ++i)
        std::memcpy(&sid[8 + 4 * i], &subAuthorities[i], 4);
    return sid;
}

// The id is stored unchanged as the last sub-authority, and ClassifySid reads it back from there.
// No account with this uid needs to exist.
std::vector<BYTE> UnixUserSid(uint32_t uid) {
    return MakeSidBytes(22, {SECURITY_UNIX_USER_RID, uid});
}
std::vector<BYTE> UnixGroupSid(uint32_t gid) {
    return MakeSidBytes(22, {SECURITY_UNIX_GROUP_RID, gid});
}

// Kinds that need an id, such as UnixUser, have no fixed SID and give an empty vector, which must
// not be used as a SID.
std::vector<BYTE> WellKnownSid(SidKind kind) {
    switch (kind) {
    case SidKind::Everyone:
        return MakeSidBytes(1, {SECURITY_WORLD_RID});
    case SidKind::Local:
        return MakeSidBytes(2, {SECURITY_LOCAL_RID});
    case SidKind::CreatorOwner:
        return MakeSidBytes(3, {SECURITY_CREATOR_OWNER_RID});
    case SidKind::CreatorGroup:
        return MakeSidBytes(3, {SECURITY_CREATOR_GROUP_RID});
    case SidKind::System:
        return MakeSidBytes(5, {SECURITY_LOCAL_SYSTEM_RID});
    case SidKind::Admins:
        return MakeSidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    case SidKind::Users:
        return MakeSidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
    case SidKind::Guests:
        return MakeSidBytes(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_GUESTS});
    default:
        return {};
    }
}

// Looks at the first two bytes only. Whether the memory really extends over the announced
// sub-authorities cannot be seen from the pointer, so the caller has to guarantee it.
bool SidValid(const void* sid) {
    if (!sid)
        return false;
    const BYTE* p = static_cast<const BYTE*>(sid);
    return p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Maps a SID to the kind that the rest of the code switches on. An invalid or unrecognised SID
// leaves info as constructed. Each test checks the count before calling ReadSub, so nothing beyond
// the announced sub-authorities is read.
SidInfo ClassifySid(const void* sid) {
    SidInfo info;
    if (!SidValid(sid))
        return info;
    const BYTE* p = static_cast<const BYTE*>(sid);
    uint64_t authority = AuthorityOf(p);
    BYTE count = p[1];
    if (authority == 1 && count == 1 && ReadSub(p, 0) == SECURITY_WORLD_RID)
        info.kind = SidKind::Everyone;
    else if (authority == 2 && count == 1 && ReadSub(p, 0) == SECURITY_LOCAL_RID)
        info.kind = SidKind::Local;
    else if (authority == 3 && count == 1 && ReadSub(p, 0) == SECURITY_CREATOR_OWNER_RID)
        info.kind = SidKind::CreatorOwner;
    else if (authority == 3 && count == 1 && ReadSub(p, 0) == SECURITY_CREATOR_GROUP_RID)
        info.kind = SidKind::CreatorGroup;
    else if (authority == 5 && count == 1 && ReadSub(p, 0) == SECURITY_LOCAL_SYSTEM_RID)
        info.kind = SidKind::System;
    else if (authority == 5 && count == 2 && ReadSub(p, 0) == SECURITY_BUILTIN_DOMAIN_RID) {
        DWORD rid = ReadSub(p, 1);
        if (rid == DOMAIN_ALIAS_RID_ADMINS)
            info.kind = SidKind::Admins;
        else if (rid == DOMAIN_ALIAS_RID_USERS)
            info.kind = SidKind::Users;
        else if (rid == DOMAIN_ALIAS_RID_GUESTS)
            info.kind = SidKind::Guests;
    } else if (authority == 22 && count == 2) {
        DWORD what = ReadSub(p, 0);
        if (what == SECURITY_UNIX_USER_RID)
            info.kind = SidKind::UnixUser;
        else if (what == SECURITY_UNIX_GROUP_RID)
            info.kind = SidKind::UnixGroup;
        // The id has a meaning only together with the kind UnixUser or UnixGroup, so check the
        // kind before using it.
        info.id = ReadSub(p, 1);
    }
    return info;
}

// Two invalid SIDs are never equal, not even a null pointer to itself. Lengths are compared first,
// so that memcmp stays inside both.
bool SidsEqual(const void* a, const void* b) {
    if (!SidValid(a) || !SidValid(b))
        return false;
    DWORD la = SidBytes(static_cast<const BYTE*>(a)[1]);
    DWORD lb = SidBytes(static_cast<const BYTE*>(b)[1]);
    return la == lb && std::memcmp(a, b, la) == 0;
}

// Returns the groups from the account database, including the primary one, which is handed to
// getgrouplist. An unknown uid gives an empty list.
std::vector<uint32_t> GroupsOfUser(uint32_t uid) {
    std::string name;
    uint32_t gid = 0;
    if (!UserName(uid, &name, &gid))
        return {};
    int count = 64;
    std::vector<gid_t> groups(count);
    // A negative result means the array was too small. With glibc, count then holds the number
    // needed: for 70 groups the first call fails with 64, the array grows to 86, and the second
    // call sets count to 70, to which the list is cut.
    while (getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
        groups.resize(count + 16);
        count = static_cast<int>(groups.size());
    }
    groups.resize(count);
    return std::vector<uint32_t>(groups.begin(), groups.end());
}

uint32_t CurrentUid() {
    return geteuid();
}

// The effective group is added separately because getgroups need not include it. It can therefore
// appear twice, which does not disturb a membership search.
std::vector<uint32_t> CurrentGroups() {
    std::vector<uint32_t> out;
    out.push_back(getegid());
    int n = getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> g(n);
        // The second call can fail if the set grew in between; n is then -1 and the loop does not
        // run.
        n = getgroups(n, g.data());
        for (int i = 0; i < n; ++i)
            out.push_back(g[i]);
    }
    return out;
}

// Stands in for membership of Administrators: uid 0, or one of the named groups. Groups that do
// not exist on the system are passed over, and gid is read only after its lookup succeeded.
bool IsAdministrator(uint32_t uid, const std::vector<uint32_t>& groups) {
    if (uid == 0)
        return true;
    for (const char* name : {"sudo", "adm", "wheel"}) {
        uint32_t gid;
        if (LookupGroupId(name, &gid) && std::find(groups.begin(), groups.end(), gid) != groups.end())
            return true;
    }
    return false;
}

// Decides whether an entry concerns a user. The groups list must already contain the primary
// group, since it is not looked up here. Creator SIDs are placeholders for an owner, so they match
// nobody and fall to the default, as Guests does.
bool SidAppliesToUser(const void* aceSid, uint32_t uid, const std::vector<uint32_t>& groups) {
    SidInfo info = ClassifySid(aceSid);
    switch (info.kind) {
    case SidKind::Everyone:
    case SidKind::Local:
    case SidKind::Users:
        return true;
    case SidKind::System:
        return uid == 0;
    case SidKind::Admins:
        return IsAdministrator(uid, groups);
    case SidKind::UnixUser:
        return info.id == uid;
    case SidKind::UnixGroup:
        return std::find(groups.begin(), groups.end(), info.id) != groups.end();
    default:
        return false;
    }
}

// Both flags ask for fixed memory, where the handle is the address itself; that makes the cast to
// a pointer valid.
void* LocalBytes(size_t size, bool zero) {
    return reinterpret_cast<void*>(LocalAlloc(zero ? LPTR : LMEM_FIXED, size));
}

void LocalRelease(const void* block) {
    if (block)
        LocalFree(reinterpret_cast<HLOCAL>(const_cast<void*>(block)));
}

// An empty copy still allocates one byte, so null always means failure. The last error is set
// here, which lets callers simply return FALSE.
void* LocalCopy(const void* data, size_t size) {
    void* block = LocalBytes(size ? size : 1, false);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (size)
        std::memcpy(block, data, size);
    return block;
}

} // namespace win32::security

using namespace win32::security;

// Builds the SID in a block of its own, to be released with FreeSid. Sub-authority arguments
// beyond the count are ignored.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD sub0,
                              DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6,
                              DWORD sub7, PSID* sid) {
    if (!authority || !sid || subAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    DWORD size = SidBytes(subAuthorityCount);
    BYTE* p = static_cast<BYTE*>(LocalBytes(size));
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    p[0] = SID_REVISION;
    p[1] = subAuthorityCount;
    // The six bytes are already in SID order, highest first, so they need no conversion.
    std::memcpy(p + 2, authority->Value, 6);
    for (BYTE i = 0; i < subAuthorityCount; ++i)
        std::memcpy(p + 8 + 4 * i, &subs[i], 4);
    *sid = p;
    return TRUE;
}

// The null result reports success, as on Windows, and does not mean a failure.
PVOID FreeSid(PSID sid) {
    if (sid)
        LocalRelease(sid);
    return nullptr;
}

BOOL IsValidSid(PSID sid) {
    return SidValid(sid) ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID sid) {
    return SidValid(sid) ? SidBytes(static_cast<BYTE*>(sid)[1]) : 0;
}

// The last error is cleared on every call, so that after FALSE no code left by an earlier call is
// taken for the reason.
BOOL EqualSid(PSID sid1, PSID sid2) {
    SetLastError(ERROR_SUCCESS);
    return SidsEqual(sid1, sid2) ? TRUE : FALSE;
}

// The length comes from the source header, hence the validity check before it. Nothing is written
// when the destination is too short.
BOOL CopySid(DWORD destinationLength, PSID destination, PSID source) {
    if (!SidValid(source) || !destination) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD length = GetLengthSid(source);
    if (destinationLength < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(destination, source, length);
    return TRUE;
}

// The returned pointer leads into the SID itself. It lives no longer than the SID, and writing
// through it changes the SID.
PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid) {
    return SidValid(sid) ? reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE*>(sid) + 2) : nullptr;
}

BYTE* GetSidSubAuthorityCount(PSID sid) {
    return SidValid(sid) ? static_cast<BYTE*>(sid) + 1 : nullptr;
}

// With a count of 2, indexes 0 and 1 are accepted and 2 gives null. The result points into the
// SID.
DWORD* GetSidSubAuthority(PSID sid, DWORD index) {
    if (!SidValid(sid) || index >= static_cast<BYTE*>(sid)[1])
        return nullptr;
    return reinterpret_cast<DWORD*>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

// The text is a separate block that the caller releases with LocalFree. A null text pointer is
// reported with the same error as an invalid SID.
BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) {
    if (!text || !SidValid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(sid);
    uint64_t authority = AuthorityOf(p);
    char buf[256];
    int n;
    // Authorities of 32 bits or less are written in decimal, larger ones as twelve hex digits,
    // following the Windows notation.
    if (authority < (1ull << 32))
        n = std::snprintf(buf, sizeof buf, "S-1-%llu", static_cast<unsigned long long>(authority));
    else
        n = std::snprintf(buf, sizeof buf, "S-1-0x%012llX", static_cast<unsigned long long>(authority));
    // The buffer cannot overflow: 15 sub-authorities of at most 11 characters each make 165, and
    // the longest prefix has 18.
    for (BYTE i = 0; i < p[1]; ++i)
        n += std::snprintf(buf + n, sizeof buf - n, "-%u", ReadSub(p, i));
    void* out = LocalCopy(buf, static_cast<size_t>(n) + 1);
    if (!out)
        return FALSE;
    *text = static_cast<LPSTR>(out);
    return TRUE;
}

// Parses "S-1-", an authority and any number of sub-authorities up to the limit. "S-1-5-32-544"
// gives authority 5 and the values 32 and 544, a SID of 16 bytes.
BOOL ConvertStringSidToSidA(LPCSTR text, PSID* sid) {
    if (!text || !sid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((text[0] != 'S' && text[0] != 's') || text[1] != '-' || text[2] != '1' || text[3] != '-') {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    const char* p = text + 4;
    // Reads one decimal number at p and moves p behind it only on success. The digit test comes
    // first because strtoull would also accept blanks and a sign. Overflow shows only in errno, so
    // that has to be cleared beforehand.
    auto readNumber = [&](uint64_t* value, uint64_t limit) {
        if (*p < '0' || *p > '9')
            return false;
        errno = 0;
        char* end = nullptr;
        unsigned long long v = std::strtoull(p, &end, 10);
        if (errno || v > limit)
            return false;
        *value = v;
        p = end;
        return true;
    };
    uint64_t authority;
    if (!readNumber(&authority, 0xFFFFFFFFFFFFull)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::vector<DWORD> subs;
    // Each dash must be followed by a number, so "S-1-5-" is refused, while "S-1-5" is valid
    // without sub-authorities. The size test runs before the append and keeps the list within the
    // limit.
    while (*p == '-') {
        ++p;
        uint64_t v;
        if (!readNumber(&v, 0xFFFFFFFFull) || subs.size() == SID_MAX_SUB_AUTHORITIES) {
            SetLastError(ERROR_INVALID_SID);
            return FALSE;
        }
        subs.push_back(static_cast<DWORD>(v));
    }
    if (*p != '\0') {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::vector<BYTE> bytes = MakeSidBytes(0, subs);
    // Writes the lowest byte at index 7 and works down to 2, giving the highest-first order that
    // AuthorityOf expects.
    for (int i = 7; i >= 2; --i, authority >>= 8)
        bytes[i] = static_cast<BYTE>(authority & 0xFF);
    void* out = LocalCopy(bytes.data(), bytes.size());
    if (!out)
        return FALSE;
    *sid = out;
    return TRUE;
}

// Resolves names on this machine only, so a non-empty system name is refused. Built-in names are
// tried first, then users, then groups.
BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domain,
                        LPDWORD domainSize, PSID_NAME_USE use) {
    if (systemName && *systemName) {
        SetLastError(ERROR_NO_SUCH_DOMAIN);
        return FALSE;
    }
    if (!accountName || !sidSize || !domainSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // "DOMAIN\name": only the name counts here.
    const char* name = accountName;
    if (const char* slash = std::strrchr(accountName, '\\'))
        name = slash + 1;

    std::vector<BYTE> bytes;
    std::string dom;
    SID_NAME_USE kind = SidTypeUnknown;
    // Built-in names win over accounts of the same name regardless of case: a Unix group called
    // "users" resolves to BUILTIN Users.
    for (const WellKnownName& w : kWellKnown) {
        if (EqualNoCase(name, w.name)) {
            bytes = WellKnownSid(w.kind);
            dom = w.domain;
            kind = w.use;
            break;
        }
    }
    uint32_t id = 0;
    if (bytes.empty() && *name) {
        // A name shared by a user and a group gives the user.
        if (LookupUser(name, &id, nullptr)) {
            bytes = UnixUserSid(id);
            dom = "Unix User";
            kind = SidTypeUser;
        } else if (LookupGroupId(name, &id)) {
            bytes = UnixGroupSid(id);
            dom = "Unix Group";
            kind = SidTypeGroup;
        }
    }
    if (bytes.empty()) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    DWORD needSid = static_cast<DWORD>(bytes.size());
    DWORD needDomain = static_cast<DWORD>(dom.size() + 1);
    // One short buffer is enough to report both sizes and write no data, so a caller can ask with
    // null buffers and then call again. "Unix User" needs 10 characters here and is reported as 9
    // on success.
    if (!sid || *sidSize < needSid || !domain || *domainSize < needDomain) {
        *sidSize = needSid;
        *domainSize = needDomain;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(sid, bytes.data(), needSid);
    *sidSize = needSid;
    std::memcpy(domain, dom.c_str(), needDomain);
    *domainSize = needDomain - 1;
    if (use)
        *use = kind;
    return TRUE;
}

BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameSize, LPSTR domain,
                       LPDWORD domainSize, PSID_NAME_USE use) {
    if (systemName && *systemName) {
        SetLastError(ERROR_NO_SUCH_DOMAIN);
        return FALSE;
    }
    if (!SidValid(sid) || !nameSize || !domainSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SidInfo info = ClassifySid(sid);
    std::string account;
    std::string dom;
    SID_NAME_USE kind = SidTypeUnknown;
    // Without a break, yet at most one row can match, as each kind occurs once.
    for (const WellKnownName& w : kWellKnown) {
        if (w.kind == info.kind) {
            account = w.name;
            dom = w.domain;
            kind = w.use;
        }
    }
    if (info.kind == SidKind::UnixUser && UserName(info.id, &account, nullptr)) {
        dom = "Unix User";
        kind = SidTypeUser;
    } else if (info.kind == SidKind::UnixGroup && GroupName(info.id, &account)) {
        dom = "Unix Group";
        kind = SidTypeGroup;
    }
    // A Unix id without an account entry leaves the name empty and is reported as unmapped,
    // although its SID is valid.
    if (account.empty()) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    bool tooSmall = false;
    DWORD nameIn = *nameSize;
    DWORD domainIn = *domainSize;
    // Both sizes are reported when either buffer is short.
    if (!name || nameIn < account.size() + 1 || !domain || domainIn < dom.size() + 1) {
        *nameSize = static_cast<DWORD>(account.size() + 1);
        *domainSize = static_cast<DWORD>(dom.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Both sizes were checked above, so these calls cannot fail and tooSmall needs no look.
    PutName(account, name, nameSize, &tooSmall);
    PutName(dom, domain, domainSize, &tooSmall);
    if (use)
        *use = kind;
    return TRUE;
}

// Only a null token is accepted, and it stands for the caller. The answer comes from the effective
// uid and the process groups, by the same rules as SidAppliesToUser.
BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
    if (token != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!SidValid(sid) || !isMember) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *isMember = SidAppliesToUser(sid, CurrentUid(), CurrentGroups()) ? TRUE : FALSE;
    return TRUE;
}
