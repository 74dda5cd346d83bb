// Shared pieces of the security stand-in: SID records as byte vectors, the kinds of SIDs the
// layer knows, and POSIX account and group membership.
#pragma once

#include "win32/security.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win32::security {

enum class SidKind {
    Everyone,     // S-1-1-0
    Local,        // S-1-2-0
    CreatorOwner, // S-1-3-0
    CreatorGroup, // S-1-3-1
    System,       // S-1-5-18
    Admins,       // S-1-5-32-544
    Users,        // S-1-5-32-545
    Guests,       // S-1-5-32-546
    UnixUser,     // S-1-22-1-uid
    UnixGroup,    // S-1-22-2-gid
    Other
};

struct SidInfo {
    SidKind kind = SidKind::Other;
    uint32_t id = 0; // uid or gid for the POSIX kinds
};

// Bytes of a SID of count sub-authorities.
inline DWORD SidBytes(BYTE count) {
    return 8u + 4u * count;
}
// A SID record with the given authority and sub-authorities.
std::vector<BYTE> MakeSidBytes(BYTE authority, const std::vector<DWORD>& subAuthorities);
std::vector<BYTE> UnixUserSid(uint32_t uid);
std::vector<BYTE> UnixGroupSid(uint32_t gid);
std::vector<BYTE> WellKnownSid(SidKind kind);
// Checked view of a SID in memory (null or malformed gives false).
bool SidValid(const void* sid);
SidInfo ClassifySid(const void* sid);
bool SidsEqual(const void* a, const void* b);

// The groups of a user (primary group included); empty when the user is unknown.
std::vector<uint32_t> GroupsOfUser(uint32_t uid);
// The current process's effective uid and groups.
uint32_t CurrentUid();
std::vector<uint32_t> CurrentGroups();
// uid 0, or membership of sudo, adm or wheel.
bool IsAdministrator(uint32_t uid, const std::vector<uint32_t>& groups);
// Whether an entry for aceSid applies to a user with these groups.
bool SidAppliesToUser(const void* aceSid, uint32_t uid, const std::vector<uint32_t>& groups);

// LocalAlloc and LocalFree on plain pointers (fixed blocks are their own pointer).
void* LocalBytes(size_t size, bool zero = true);
void LocalRelease(const void* block);
// Copies bytes into a LocalAlloc'ed block; null (ERROR_NOT_ENOUGH_MEMORY) when that fails.
void* LocalCopy(const void* data, size_t size);

// ACEs taken apart and put together again.
struct AceRecord {
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    BYTE flags = 0;
    ACCESS_MASK mask = 0;
    std::vector<BYTE> sid;
};
bool ReadAcl(const ACL* acl, std::vector<AceRecord>* aces);
// A LocalAlloc'ed ACL holding the entries.
PACL BuildAcl(const std::vector<AceRecord>& aces);

} // namespace win32::security
