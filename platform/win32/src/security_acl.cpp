// Access-control lists: the Windows binary records, merging explicit entries, effective rights.
#include "security_internal.h"

#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cstring>

#ifndef ERROR_ALLOTTED_SPACE_EXCEEDED
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#endif

namespace win32::security {

namespace {

WORD ReadWord(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}

void WriteWord(BYTE* p, WORD v) {
    std::memcpy(p, &v, 2);
}

// Bytes of the ACL in use, or 0 when the record is malformed.
DWORD UsedBytes(const ACL* acl) {
    // Zero can stand for failure because even an empty list uses its header of sizeof(ACL) bytes.
    const BYTE* base = reinterpret_cast<const BYTE*>(acl);
    DWORD offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        if (offset + sizeof(ACE_HEADER) > acl->AclSize)
            return 0;
        WORD size = ReadWord(base + offset + 2);
        // Refusing sizes below the header's also rules out 0, so the offset advances with each
        // entry and stays within AclSize.
        if (size < sizeof(ACE_HEADER) || offset + size > acl->AclSize)
            return 0;
        offset += size;
    }
    return offset;
}

// Appends one entry behind those in use; the order of entries is up to the caller. A refused call
// leaves the list as it was and sets the last error.
bool AddAce(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid) {
    if (!acl || !IsValidAcl(acl) || !SidValid(sid) ||
        (revision != ACL_REVISION && revision != ACL_REVISION_DS) ||
        (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    DWORD used = UsedBytes(acl);
    DWORD sidLength = GetLengthSid(sid);
    // Four bytes of entry header and four of mask come before the SID. A SID with two
    // sub-authorities has 8 + 4 * 2 = 16 bytes, so its entry takes 24.
    DWORD aceSize = 8 + sidLength;
    if (used + aceSize > acl->AclSize) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        return false;
    }
    BYTE* p = reinterpret_cast<BYTE*>(acl) + used;
    p[0] = type;
    p[1] = static_cast<BYTE>(flags);
    WriteWord(p + 2, static_cast<WORD>(aceSize));
    std::memcpy(p + 4, &mask, 4);
    std::memcpy(p + 8, sid, sidLength);
    // UsedBytes walks AceCount entries, so the new one joins the list only here, after its bytes
    // are complete.
    acl->AceCount++;
    return true;
}

} // namespace

// The records own copies of their SIDs and do not depend on acl afterwards. A null list gives true
// and no records, so a caller to whom null means something else must test for it first. Entries
// other than allow and deny are stepped over. On false, aces may hold the entries read so far.
bool ReadAcl(const ACL* acl, std::vector<AceRecord>* aces) {
    aces->clear();
    if (!acl)
        return true;
    if (!IsValidAcl(const_cast<PACL>(acl)))
        return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(acl);
    DWORD offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        const BYTE* p = base + offset;
        WORD size = ReadWord(p + 2);
        AceRecord r;
        r.type = p[0];
        r.flags = p[1];
        if (r.type == ACCESS_ALLOWED_ACE_TYPE || r.type == ACCESS_DENIED_ACE_TYPE) {
            // The entry must have room for the mask and the fixed eight bytes of a SID before
            // p[9], the sub-authority count, is read; then the whole SID must fit.
            if (size < 8 + 8 || !SidValid(p + 8) || 8 + SidBytes(p[8 + 1]) > size)
                return false;
            std::memcpy(&r.mask, p + 4, 4);
            r.sid.assign(p + 8, p + 8 + SidBytes(p[8 + 1]));
            aces->push_back(std::move(r));
        }
        offset += size;
    }
    return true;
}

// Sizes the list exactly, leaving no free space: SIDs of 12 and 16 bytes need 8 + 20 + 24 = 52
// bytes. The block belongs to the caller; null means failure, with the last error set.
PACL BuildAcl(const std::vector<AceRecord>& aces) {
    DWORD size = sizeof(ACL);
    for (const AceRecord& r : aces)
        size += 8 + static_cast<DWORD>(r.sid.size());
    if (size > 0xFFFF) {
        SetLastError(ERROR_INVALID_ACL);
        return nullptr;
    }
    PACL acl = static_cast<PACL>(LocalBytes(size));
    if (!acl) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    InitializeAcl(acl, size, ACL_REVISION);
    for (const AceRecord& r : aces)
        AddAce(acl, ACL_REVISION, r.type, r.flags, r.mask, const_cast<BYTE*>(r.sid.data()));
    return acl;
}

} // namespace win32::security

using namespace win32::security;

// Writes only the header; whatever lies behind it is outside the list while AceCount is 0. The
// length must be a multiple of four and fit the WORD AclSize.
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
    if (!acl || length < sizeof(ACL) || length > 0xFFFF || (length & 3) ||
        (revision != ACL_REVISION && revision != ACL_REVISION_DS)) {
        SetLastError(acl && length < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    acl->AclRevision = static_cast<BYTE>(revision);
    acl->Sbz1 = 0;
    acl->AclSize = static_cast<WORD>(length);
    acl->AceCount = 0;
    acl->Sbz2 = 0;
    return TRUE;
}

BOOL IsValidAcl(PACL acl) {
    if (!acl || (acl->AclRevision != ACL_REVISION && acl->AclRevision != ACL_REVISION_DS) ||
        acl->AclSize < sizeof(ACL))
        return FALSE;
    // This judges the layout of the entries, not their types or SIDs. An empty list passes, as its
    // header counts as used.
    return UsedBytes(acl) != 0 ? TRUE : FALSE;
}

// Hands out a pointer into the list, not a copy, so it lives no longer than the list. Entries vary
// in length, so the wanted one is found by adding up the sizes before it, which IsValidAcl has
// already bounded.
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
    if (!IsValidAcl(acl) || !ace || index >= acl->AceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE* base = reinterpret_cast<BYTE*>(acl);
    DWORD offset = sizeof(ACL);
    for (DWORD i = 0; i < index; ++i) {
        WORD size;
        std::memcpy(&size, base + offset + 2, 2);
        offset += size;
    }
    *ace = base + offset;
    return TRUE;
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
    return AddAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid) ? TRUE : FALSE;
}

BOOL AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
    return AddAce(acl, revision, ACCESS_DENIED_ACE_TYPE, flags, mask, sid) ? TRUE : FALSE;
}

BOOL GetAclInformation(PACL acl, LPVOID info, DWORD length, ACL_INFORMATION_CLASS infoClass) {
    if (!IsValidAcl(acl) || !info || infoClass != AclSizeInformation ||
        length < sizeof(ACL_SIZE_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* out = static_cast<ACL_SIZE_INFORMATION*>(info);
    out->AceCount = acl->AceCount;
    out->AclBytesInUse = UsedBytes(acl);
    out->AclBytesFree = acl->AclSize - out->AclBytesInUse;
    return TRUE;
}

namespace {

// The trustee's SID (looked up for the name form); false for a trustee we cannot use.
bool TrusteeSid(const TRUSTEE_A& trustee, std::vector<BYTE>* sid) {
    if (trustee.pMultipleTrustee || trustee.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE ||
        !trustee.ptstrName)
        return false;
    // In this form ptstrName is no string but carries the SID pointer.
    if (trustee.TrusteeForm == TRUSTEE_IS_SID) {
        if (!SidValid(trustee.ptstrName))
            return false;
        const BYTE* p = reinterpret_cast<const BYTE*>(trustee.ptstrName);
        sid->assign(p, p + SidBytes(p[1]));
        return true;
    }
    if (trustee.TrusteeForm == TRUSTEE_IS_NAME) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        char domain[256];
        DWORD sidSize = sizeof buffer;
        DWORD domainSize = sizeof domain;
        SID_NAME_USE use;
        if (!LookupAccountNameA(nullptr, trustee.ptstrName, buffer, &sidSize, domain, &domainSize, &use))
            return false;
        sid->assign(buffer, buffer + sidSize);
        return true;
    }
    return false;
}

} // namespace

// Works on records copied from oldAcl, which stays untouched. Entries are applied in turn, so each
// sees the changes made by those before it. Failure comes back as an error code, and past the
// first argument check it leaves *newAcl null.
DWORD SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl) {
    if (!newAcl || (count && !entries))
        return ERROR_INVALID_PARAMETER;
    *newAcl = nullptr;
    std::vector<AceRecord> aces;
    if (!ReadAcl(oldAcl, &aces))
        return ERROR_INVALID_ACL;

    for (ULONG i = 0; i < count; ++i) {
        const EXPLICIT_ACCESS_A& e = entries[i];
        if (e.grfAccessMode == NOT_USED_ACCESS)
            continue;
        std::vector<BYTE> sid;
        if (!TrusteeSid(e.Trustee, &sid))
            return e.Trustee.TrusteeForm == TRUSTEE_IS_NAME ? ERROR_NONE_MAPPED : ERROR_INVALID_PARAMETER;
        BYTE flags = static_cast<BYTE>(e.grfInheritance & VALID_INHERIT_FLAGS);
        // Inherited entries are kept even when the trustee matches. The matching explicit ones are
        // left behind in aces and vanish after the swap.
        auto removeTrustee = [&](bool allowed, bool denied) {
            std::vector<AceRecord> kept;
            for (AceRecord& r : aces) {
                bool match = r.sid == sid && !(r.flags & INHERITED_ACE) &&
                             ((allowed && r.type == ACCESS_ALLOWED_ACE_TYPE) ||
                              (denied && r.type == ACCESS_DENIED_ACE_TYPE));
                if (!match)
                    kept.push_back(std::move(r));
            }
            aces.swap(kept);
        };
        // Rights are joined only when type, flags and SID all agree: granting 0x2 where 0x1 is
        // held gives 0x3. Other inheritance flags need an entry of their own, because the flags
        // apply to the whole mask.
        auto mergeInto = [&](BYTE type) {
            for (AceRecord& r : aces) {
                if (r.type == type && r.flags == flags && r.sid == sid) {
                    r.mask |= e.grfAccessPermissions;
                    return;
                }
            }
            aces.push_back(AceRecord{type, flags, e.grfAccessPermissions, sid});
        };
        switch (e.grfAccessMode) {
        case GRANT_ACCESS:
            mergeInto(ACCESS_ALLOWED_ACE_TYPE);
            break;
        case SET_ACCESS:
            // Unlike a grant, a set replaces the trustee's explicit entries, denials included.
            removeTrustee(true, true);
            aces.push_back(AceRecord{ACCESS_ALLOWED_ACE_TYPE, flags, e.grfAccessPermissions, sid});
            break;
        case DENY_ACCESS:
            mergeInto(ACCESS_DENIED_ACE_TYPE);
            break;
        case REVOKE_ACCESS:
            // Explicit denials survive a revoke.
            removeTrustee(true, false);
            break;
        default:
            return ERROR_INVALID_PARAMETER; // audit entries belong to a SACL
        }
    }

    // Canonical order: explicit denied, explicit allowed, then the inherited ones in the same order.
    std::vector<AceRecord> ordered;
    // Explicit allow A, inherited deny B and explicit deny C come out as C, A, B. Entries of the
    // same kind keep their order. The order matters because the first entry naming a right decides
    // it.
    for (int inherited = 0; inherited < 2; ++inherited)
        for (BYTE type :
             {static_cast<BYTE>(ACCESS_DENIED_ACE_TYPE), static_cast<BYTE>(ACCESS_ALLOWED_ACE_TYPE)})
            for (const AceRecord& r : aces)
                if (r.type == type && ((r.flags & INHERITED_ACE) != 0) == (inherited != 0))
                    ordered.push_back(r);
    PACL acl = BuildAcl(ordered);
    if (!acl)
        return GetLastError();
    *newAcl = acl;
    return ERROR_SUCCESS;
}

DWORD GetEffectiveRightsFromAclA(PACL acl, PTRUSTEE_A trustee, PACCESS_MASK rights) {
    if (!trustee || !rights)
        return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> sid;
    if (!TrusteeSid(*trustee, &sid))
        return trustee->TrusteeForm == TRUSTEE_IS_NAME ? ERROR_NONE_MAPPED : ERROR_INVALID_PARAMETER;
    // This test must precede ReadAcl, which turns null into no records: an empty list grants
    // nothing, a null one everything.
    if (!acl) {
        // No DACL: everybody may do everything.
        *rights = GENERIC_ALL | STANDARD_RIGHTS_ALL | 0xFFFFu;
        return ERROR_SUCCESS;
    }
    std::vector<AceRecord> aces;
    if (!ReadAcl(acl, &aces))
        return ERROR_INVALID_ACL;

    // Who the trustee is: a POSIX user is judged with its groups; any other SID matches itself,
    // everyone, and (for the local system) what applies to uid 0.
    SidInfo info = ClassifySid(sid.data());
    bool isUser = info.kind == SidKind::UnixUser || info.kind == SidKind::System;
    uint32_t uid = info.kind == SidKind::System ? 0 : info.id;
    std::vector<uint32_t> groups;
    if (isUser)
        groups = GroupsOfUser(uid);
    // A right enters one of these masks and stays there. Deny 0x2 followed by allow 0x3 gives 0x1;
    // the other way round gives 0x3.
    ACCESS_MASK allowed = 0;
    ACCESS_MASK denied = 0;
    for (const AceRecord& r : aces) {
        // Inherit-only entries are there for child objects and do not count for the object itself.
        if (r.flags & INHERIT_ONLY_ACE)
            continue;
        bool applies = r.sid == sid;
        if (!applies) {
            SidKind k = ClassifySid(r.sid.data()).kind;
            if (isUser)
                applies = SidAppliesToUser(r.sid.data(), uid, groups);
            else
                applies = k == SidKind::Everyone;
        }
        if (!applies)
            continue;
        // The first entry that names a right decides it.
        if (r.type == ACCESS_ALLOWED_ACE_TYPE)
            allowed |= r.mask & ~denied;
        else
            denied |= r.mask & ~allowed;
    }
    *rights = allowed;
    return ERROR_SUCCESS;
}
