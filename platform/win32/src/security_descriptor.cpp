// Security descriptors in their absolute (pointers) and self-relative (offsets) forms.
#include "security_internal.h"

#include "win32/errors.h"

#include <cstring>

namespace {

using namespace win32::security;

// The pointers are borrowed: they lead into a self-relative block or to whatever an absolute
// descriptor refers to, and nothing here frees them.
struct Parts {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL sacl = nullptr;
    PACL dacl = nullptr;
};

DWORD ReadDword(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// The control word lies at byte 2 in both forms, so it can be read before the form is known.
bool IsSelfRelative(PSECURITY_DESCRIPTOR sd) {
    WORD control;
    std::memcpy(&control, static_cast<BYTE*>(sd) + 2, 2);
    return (control & SE_SELF_RELATIVE) != 0;
}

// Turns either form into plain pointers, so the getters need not care which one they were given.
// Only null and the revision are checked; whether the parts are well formed is not judged here.
bool GetParts(PSECURITY_DESCRIPTOR sd, Parts* parts) {
    if (!sd || static_cast<BYTE*>(sd)[0] != SECURITY_DESCRIPTOR_REVISION)
        return false;
    BYTE* base = static_cast<BYTE*>(sd);
    if (IsSelfRelative(sd)) {
        std::memcpy(&parts->control, base + 2, 2);
        // Offsets count from the start of the block, in the order owner, group, SACL, DACL. Zero
        // marks a missing part, since the header itself lies there.
        DWORD o = ReadDword(base + 4), g = ReadDword(base + 8), s = ReadDword(base + 12),
              d = ReadDword(base + 16);
        parts->owner = o ? base + o : nullptr;
        parts->group = g ? base + g : nullptr;
        parts->sacl = s ? reinterpret_cast<PACL>(base + s) : nullptr;
        parts->dacl = d ? reinterpret_cast<PACL>(base + d) : nullptr;
    } else {
        auto* a = static_cast<SECURITY_DESCRIPTOR*>(sd);
        parts->control = a->Control;
        parts->owner = a->Owner;
        parts->group = a->Group;
        parts->sacl = a->Sacl;
        parts->dacl = a->Dacl;
    }
    return true;
}

// The setters store pointers, for which the self-relative form has no room, so only the absolute
// form gets through. When this returns null the last error is already set.
SECURITY_DESCRIPTOR* Absolute(PSECURITY_DESCRIPTOR sd) {
    if (!sd || static_cast<BYTE*>(sd)[0] != SECURITY_DESCRIPTOR_REVISION || IsSelfRelative(sd)) {
        SetLastError(sd && IsSelfRelative(sd) ? ERROR_INVALID_SECURITY_DESCR : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<SECURITY_DESCRIPTOR*>(sd);
}

// This is the full size of the list, not the bytes in use, so copies keep its free space.
DWORD AclLength(const ACL* acl) {
    return acl ? acl->AclSize : 0;
}

} // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
    if (!descriptor || revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    // With the control word zero, the descriptor is in the absolute form and has no DACL present.
    std::memset(sd, 0, sizeof *sd);
    sd->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    Parts p;
    if (!GetParts(descriptor, &p))
        return FALSE;
    if (p.owner && !SidValid(p.owner))
        return FALSE;
    if (p.group && !SidValid(p.group))
        return FALSE;
    if (p.dacl && !IsValidAcl(p.dacl))
        return FALSE;
    return TRUE;
}

// For the absolute form this is the size of its self-relative copy, not of the memory it occupies,
// and MakeSelfRelativeSD relies on that. A 20-byte header, 12-byte owner, 16-byte group, no SACL
// and a 32-byte DACL give 80.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR descriptor) {
    Parts p;
    if (!GetParts(descriptor, &p))
        return 0;
    if (IsSelfRelative(descriptor)) {
        // The end of the farthest part.
        BYTE* base = static_cast<BYTE*>(descriptor);
        DWORD end = SECURITY_DESCRIPTOR_RELATIVE_HEADER;
        auto extend = [&](const void* part, DWORD length) {
            if (part) {
                // Parts may lie in any order, and gaps between them count: 32 bytes at offset 60
                // put the end at 92.
                DWORD e = static_cast<DWORD>(static_cast<const BYTE*>(part) - base) + length;
                if (e > end)
                    end = e;
            }
        };
        extend(p.owner, GetLengthSid(p.owner));
        extend(p.group, GetLengthSid(p.group));
        extend(p.sacl, AclLength(p.sacl));
        extend(p.dacl, AclLength(p.dacl));
        return end;
    }
    return SECURITY_DESCRIPTOR_RELATIVE_HEADER + GetLengthSid(p.owner) + GetLengthSid(p.group) +
           AclLength(p.sacl) + AclLength(p.dacl);
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL* control,
                                  LPDWORD revision) {
    Parts p;
    if (!control || !revision || !GetParts(descriptor, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *control = p.control;
    *revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

// The list is not copied, so it must live as long as the descriptor uses it. Present with a null
// dacl is a state of its own: GetEffectiveRightsFromAclA grants everything on a null list but
// nothing on an empty one.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
    SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
    if (!sd)
        return FALSE;
    if (present) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = dacl;
        if (defaulted)
            sd->Control |= SE_DACL_DEFAULTED;
        else
            sd->Control &= ~SE_DACL_DEFAULTED;
    } else {
        // The defaulted argument is ignored here, since without a DACL there is nothing it could
        // describe.
        sd->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
        sd->Dacl = nullptr;
    }
    return TRUE;
}

// *dacl points to the list in place. It is null both for an absent DACL and for a present null
// one, so the caller must look at *present to tell them apart.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl,
                               LPBOOL defaulted) {
    Parts p;
    if (!present || !dacl || !defaulted || !GetParts(descriptor, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *present = (p.control & SE_DACL_PRESENT) ? TRUE : FALSE;
    *dacl = *present ? p.dacl : nullptr;
    *defaulted = (p.control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

// Stores the pointer alone, so the SID must outlive its use through the descriptor. Null removes
// the owner.
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted) {
    SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
    if (!sd)
        return FALSE;
    sd->Owner = owner;
    sd->Control = defaulted ? (sd->Control | SE_OWNER_DEFAULTED) : (sd->Control & ~SE_OWNER_DEFAULTED);
    return TRUE;
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID* owner, LPBOOL defaulted) {
    Parts p;
    if (!owner || !defaulted || !GetParts(descriptor, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *owner = p.owner;
    *defaulted = (p.control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted) {
    SECURITY_DESCRIPTOR* sd = Absolute(descriptor);
    if (!sd)
        return FALSE;
    sd->Group = group;
    sd->Control = defaulted ? (sd->Control | SE_GROUP_DEFAULTED) : (sd->Control & ~SE_GROUP_DEFAULTED);
    return TRUE;
}

// A missing group is not an error: the call succeeds with *group null.
BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID* group, LPBOOL defaulted) {
    Parts p;
    if (!group || !defaulted || !GetParts(descriptor, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *group = p.group;
    *defaulted = (p.control & SE_GROUP_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

// Can be called first with short sizes to learn the five lengths, then again with buffers. The
// size pointers are required even for missing parts, and both the too-small and the successful
// outcome write all five.
BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR selfRelative, PSECURITY_DESCRIPTOR absolute, LPDWORD absoluteSize,
                    PACL dacl, LPDWORD daclSize, PACL sacl, LPDWORD saclSize, PSID owner, LPDWORD ownerSize,
                    PSID primaryGroup, LPDWORD primaryGroupSize) {
    Parts p;
    if (!absoluteSize || !daclSize || !saclSize || !ownerSize || !primaryGroupSize ||
        !GetParts(selfRelative, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsSelfRelative(selfRelative)) {
        SetLastError(ERROR_BAD_DESCRIPTOR_FORMAT);
        return FALSE;
    }
    DWORD needAbs = sizeof(SECURITY_DESCRIPTOR);
    DWORD needDacl = (p.control & SE_DACL_PRESENT) ? AclLength(p.dacl) : 0;
    DWORD needSacl = (p.control & SE_SACL_PRESENT) ? AclLength(p.sacl) : 0;
    DWORD needOwner = GetLengthSid(p.owner);
    DWORD needGroup = GetLengthSid(p.group);
    // A buffer may be null when its part needs no bytes. All are checked before anything is
    // copied, so one short buffer leaves the others untouched.
    bool small = (*absoluteSize < needAbs || !absolute) || *daclSize < needDacl || (needDacl && !dacl) ||
                 *saclSize < needSacl || (needSacl && !sacl) || *ownerSize < needOwner ||
                 (needOwner && !owner) || *primaryGroupSize < needGroup || (needGroup && !primaryGroup);
    if (small) {
        *absoluteSize = needAbs;
        *daclSize = needDacl;
        *saclSize = needSacl;
        *ownerSize = needOwner;
        *primaryGroupSize = needGroup;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(absolute);
    std::memset(sd, 0, sizeof *sd);
    sd->Revision = SECURITY_DESCRIPTOR_REVISION;
    // Left set, this flag would make GetParts read the new pointers as offsets.
    sd->Control = p.control & ~SE_SELF_RELATIVE;
    // A part that needs no bytes keeps the null pointer from the memset. The others point to the
    // caller's buffers, which must therefore live as long as the descriptor.
    if (needDacl) {
        std::memcpy(dacl, p.dacl, needDacl);
        sd->Dacl = dacl;
    }
    if (needSacl) {
        std::memcpy(sacl, p.sacl, needSacl);
        sd->Sacl = sacl;
    }
    if (needOwner) {
        std::memcpy(owner, p.owner, needOwner);
        sd->Owner = owner;
    }
    if (needGroup) {
        std::memcpy(primaryGroup, p.group, needGroup);
        sd->Group = primaryGroup;
    }
    *absoluteSize = needAbs;
    *daclSize = needDacl;
    *saclSize = needSacl;
    *ownerSize = needOwner;
    *primaryGroupSize = needGroup;
    return TRUE;
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative, LPDWORD size) {
    Parts p;
    if (!size || !GetParts(absolute, &p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsSelfRelative(absolute)) {
        SetLastError(ERROR_BAD_DESCRIPTOR_FORMAT);
        return FALSE;
    }
    DWORD need = GetSecurityDescriptorLength(absolute);
    if (!selfRelative || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE* out = static_cast<BYTE*>(selfRelative);
    // Clears the four offsets too, so a part that place skips reads back as missing.
    std::memset(out, 0, need);
    out[0] = SECURITY_DESCRIPTOR_REVISION;
    WORD control = p.control | SE_SELF_RELATIVE;
    std::memcpy(out + 2, &control, 2);
    DWORD offset = SECURITY_DESCRIPTOR_RELATIVE_HEADER;
    // Slot n keeps its offset at byte 4 + 4 * n, where GetParts looks for it. After a 20-byte
    // header, a 12-byte owner and a 16-byte group, a DACL without a SACL starts at 48, and that
    // number goes to byte 16.
    auto place = [&](const void* part, DWORD length, int slot) {
        if (!part || !length)
            return;
        std::memcpy(out + offset, part, length);
        std::memcpy(out + 4 + 4 * slot, &offset, 4);
        offset += length;
    };
    place(p.owner, GetLengthSid(p.owner), 0);
    place(p.group, GetLengthSid(p.group), 1);
    place(p.sacl, AclLength(p.sacl), 2);
    place(p.dacl, AclLength(p.dacl), 3);
    *size = need;
    return TRUE;
}
