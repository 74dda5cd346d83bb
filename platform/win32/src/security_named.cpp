// Security of named files and folders: their mode bits read as a DACL and written from one.
#include "security_internal.h"

#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace win32::security;

// Rights of one rwx triple.
ACCESS_MASK RightsOfBits(uint32_t bits) {
    // A full triple returns the complete mask, which also holds rights such as DELETE that the
    // union of the three partial masks below would lack.
    if ((bits & 7) == 7)
        return FILE_ALL_ACCESS;
    ACCESS_MASK m = 0;
    if (bits & 4)
        m |= FILE_GENERIC_READ;
    if (bits & 2)
        m |= FILE_GENERIC_WRITE | FILE_DELETE_CHILD;
    if (bits & 1)
        m |= FILE_GENERIC_EXECUTE;
    return m;
}

// Inverse of RightsOfBits, but looser: one matching right is enough to set a bit, so a mask with
// only FILE_APPEND_DATA already gives w. Generic rights are tested beside the specific ones
// because an entry may carry them unmapped. Rights without an rwx counterpart, such as
// READ_CONTROL, are dropped.
uint32_t BitsOfRights(ACCESS_MASK m, bool directory) {
    uint32_t bits = 0;
    if (m & (GENERIC_ALL | GENERIC_READ | FILE_READ_DATA))
        bits |= 4;
    if (m & (GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA))
        bits |= 2;
    if (m & (GENERIC_ALL | GENERIC_EXECUTE | FILE_EXECUTE))
        bits |= 1;
    // A folder that may be listed may be entered as well.
    if (directory && (bits & 4))
        bits |= 1;
    return bits;
}

// Builds the entries in the order owner, group, Everyone, SYSTEM. Mode 0640 gives the owner read
// and write, the group read, no Everyone entry and full access for SYSTEM. ModeFromDacl turns that
// list back into 0640, because the extra owner rights have no mode bit and the SYSTEM entry is
// skipped there.
std::vector<AceRecord> DaclOfStat(const struct stat& st) {
    std::vector<AceRecord> aces;
    uint32_t mode = st.st_mode;
    // The owner may always read and change the rights.
    aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0,
                    RightsOfBits(mode >> 6) | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                    UnixUserSid(st.st_uid)});
    // An empty triple adds no entry, since an allow entry with no rights would grant nothing.
    // RightsOfBits masks with 7, so the higher mode bits left by the shift do not matter.
    if (ACCESS_MASK g = RightsOfBits(mode >> 3))
        aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, g, UnixGroupSid(st.st_gid)});
    if (ACCESS_MASK o = RightsOfBits(mode))
        aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, o, WellKnownSid(SidKind::Everyone)});
    aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, FILE_ALL_ACCESS, WellKnownSid(SidKind::System)});
    return aces;
}

DWORD ErrorOfErrno(int err) {
    return Win32ErrorFromErrno(err);
}

} // namespace

namespace win32 {

// Folds a DACL into nine mode bits for a file owned by uid and gid. False means the list cannot be
// expressed that way, and *mode is then left unwritten.
bool ModeFromDacl(PACL dacl, uint32_t uid, uint32_t gid, bool directory, uint32_t* mode) {
    if (!mode)
        return false;
    // A null DACL means no protection at all, hence full access for every class. A DACL that is
    // present but has no entries is the opposite case: the loop adds nothing and the mode becomes
    // 0.
    if (!dacl) {
        *mode = 0777;
        return true;
    }
    std::vector<AceRecord> aces;
    if (!ReadAcl(dacl, &aces))
        return false;
    // Per class (owner, group, other): rights allowed and denied, the first entry deciding.
    ACCESS_MASK allowed[3] = {0, 0, 0};
    // A right already settled for a class is masked out of later entries, so order matters. If
    // Everyone is first denied FILE_WRITE_DATA and FILE_APPEND_DATA and the owner is then allowed
    // FILE_ALL_ACCESS, the owner ends with r-x and the mode is 0500. In the reverse order the
    // owner keeps rwx.
    ACCESS_MASK denied[3] = {0, 0, 0};
    for (const AceRecord& r : aces) {
        // Inherit-only entries apply to children and not to the object itself, so they have no say
        // in its mode.
        if (r.flags & INHERIT_ONLY_ACE)
            continue;
        SidInfo info = ClassifySid(r.sid.data());
        bool classes[3] = {false, false, false};
        switch (info.kind) {
        case SidKind::Everyone:
        case SidKind::Local:
        case SidKind::Users:
            classes[0] = classes[1] = classes[2] = true;
            break;
        case SidKind::CreatorOwner:
            classes[0] = true;
            break;
        case SidKind::CreatorGroup:
            classes[1] = true;
            break;
        case SidKind::System:
            // uid 0 may do everything anyway; a denial cannot be kept.
            if (r.type == ACCESS_DENIED_ACE_TYPE)
                return false;
            // An allowing SYSTEM entry is skipped without failing, as DaclOfStat puts one in each
            // list it builds and such a list must convert back.
            continue;
        case SidKind::UnixUser:
            // Mode bits know one owner and one group. An entry for any other id would be lost, so
            // the whole conversion is refused.
            if (info.id != uid)
                return false;
            classes[0] = true;
            break;
        case SidKind::UnixGroup:
            if (info.id != gid)
                return false;
            classes[1] = true;
            break;
        // SIDs without a place in a mode, such as Administrators or Guests, fail the conversion
        // instead of being left out, which would yield a mode that differs from the request.
        default:
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            if (!classes[c])
                continue;
            if (r.type == ACCESS_ALLOWED_ACE_TYPE)
                allowed[c] |= r.mask & ~denied[c];
            else
                denied[c] |= r.mask & ~allowed[c];
        }
    }
    *mode = (BitsOfRights(allowed[0], directory) << 6) | (BitsOfRights(allowed[1], directory) << 3) |
            BitsOfRights(allowed[2], directory);
    return true;
}

// Matches user and group entries against the effective ids of the process. False covers missing
// attributes, a missing descriptor, an absent DACL and one that ModeFromDacl refuses. A DACL
// marked present but null still succeeds, with 0777.
bool ModeFromSecurityAttributes(const SECURITY_ATTRIBUTES* attributes, bool directory, uint32_t* mode) {
    if (!attributes || !attributes->lpSecurityDescriptor)
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) || !present)
        return false;
    return ModeFromDacl(dacl, geteuid(), getegid(), directory, mode);
}

} // namespace win32

// Results are returned as an error code. The descriptor is first assembled in absolute form,
// pointing at local buffers, and then flattened into one heap block that can outlive the call.
DWORD GetNamedSecurityInfoA(LPCSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    if (!name)
        return ERROR_INVALID_PARAMETER;
    if (type != SE_FILE_OBJECT)
        return ERROR_NOT_SUPPORTED;
    if (info & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;
    // The parts point into the descriptor, which the caller frees: it must be asked for.
    if (!descriptor)
        return ERROR_INVALID_PARAMETER;
    struct stat st;
    if (stat(name, &st) != 0)
        return ErrorOfErrno(errno);

    std::vector<BYTE> ownerSid = UnixUserSid(st.st_uid);
    std::vector<BYTE> groupSid = UnixGroupSid(st.st_gid);
    PACL built = nullptr;
    if (info & DACL_SECURITY_INFORMATION) {
        built = BuildAcl(DaclOfStat(st));
        if (!built)
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    SECURITY_DESCRIPTOR abs;
    InitializeSecurityDescriptor(&abs, SECURITY_DESCRIPTOR_REVISION);
    if (info & OWNER_SECURITY_INFORMATION)
        SetSecurityDescriptorOwner(&abs, ownerSid.data(), FALSE);
    if (info & GROUP_SECURITY_INFORMATION)
        SetSecurityDescriptorGroup(&abs, groupSid.data(), FALSE);
    if (built)
        SetSecurityDescriptorDacl(&abs, TRUE, built, FALSE);
    // The call without a buffer only fetches the needed size; its failure is expected. The second
    // call does the copying.
    DWORD size = 0;
    MakeSelfRelativeSD(&abs, nullptr, &size);
    PSECURITY_DESCRIPTOR sd = LocalBytes(size);
    if (!sd || !MakeSelfRelativeSD(&abs, sd, &size)) {
        if (sd)
            LocalRelease(sd);
        if (built)
            LocalRelease(built);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (built)
        LocalRelease(built);

    // Each out pointer given is cleared first, so a part that was not asked for comes back as null
    // and not as a stale value.
    BOOL present, defaulted;
    if (owner)
        *owner = nullptr;
    if (group)
        *group = nullptr;
    if (dacl)
        *dacl = nullptr;
    if (sacl)
        *sacl = nullptr;
    // The parts are read from sd and not from abs, whose pointers refer to the local vectors and
    // to the released ACL.
    if (owner && (info & OWNER_SECURITY_INFORMATION))
        GetSecurityDescriptorOwner(sd, owner, &defaulted);
    if (group && (info & GROUP_SECURITY_INFORMATION))
        GetSecurityDescriptorGroup(sd, group, &defaulted);
    if (dacl && (info & DACL_SECURITY_INFORMATION))
        GetSecurityDescriptorDacl(sd, &present, dacl, &defaulted);
    *descriptor = sd;
    return ERROR_SUCCESS;
}

// Only the DACL can really change. Owner and group are accepted when they name the present ones,
// so a caller may write back what it read; anything else is refused before the file is touched.
DWORD SetNamedSecurityInfoA(LPSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl) {
    (void)sacl;
    if (!name)
        return ERROR_INVALID_PARAMETER;
    if (type != SE_FILE_OBJECT)
        return ERROR_NOT_SUPPORTED;
    // The protection flags in the high bits need no action here.
    info &= 0x0000FFFFu;
    if (info & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;
    struct stat st;
    if (stat(name, &st) != 0)
        return ErrorOfErrno(errno);
    if (info & OWNER_SECURITY_INFORMATION) {
        SidInfo s = ClassifySid(owner);
        if (!(s.kind == SidKind::UnixUser && s.id == st.st_uid))
            return ERROR_NOT_SUPPORTED;
    }
    if (info & GROUP_SECURITY_INFORMATION) {
        SidInfo s = ClassifySid(group);
        if (!(s.kind == SidKind::UnixGroup && s.id == st.st_gid))
            return ERROR_NOT_SUPPORTED;
    }
    if (!(info & DACL_SECURITY_INFORMATION))
        return ERROR_SUCCESS;
    // Null skips the validity test because it is a legal request here, which ModeFromDacl turns
    // into 0777.
    if (dacl && !IsValidAcl(dacl))
        return ERROR_INVALID_ACL;
    uint32_t mode = 0;
    if (!win32::ModeFromDacl(dacl, st.st_uid, st.st_gid, S_ISDIR(st.st_mode), &mode))
        return ERROR_NOT_SUPPORTED;
    // Set-user-ID, set-group-ID and sticky bits have no form in a DACL, so they are carried over
    // from the old mode. A 01777 folder given a list worth 0750 becomes 01750.
    if (chmod(name, (st.st_mode & 07000) | mode) != 0)
        return ErrorOfErrno(errno);
    return ERROR_SUCCESS;
}
