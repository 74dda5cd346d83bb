// Well-known identifiers, DACLs handed out as security attributes, and the built-in group test.
#include "core/AccessRights.h"

#include <cstring>

namespace {

void* LocalBlock(size_t size) {
    return reinterpret_cast<void*>(LocalAlloc(LPTR, size ? size : 1));
}

void LocalRelease(void* block) {
    if (block)
        LocalFree(reinterpret_cast<HLOCAL>(block));
}

} // namespace

// ---- CSID -------------------------------------------------------------------------------------

CSID::CSID(int kind) {
    Create(kind);
}

CSID::~CSID() {
    Free();
}

void CSID::Free() {
    if (m_pSid)
        FreeSid(m_pSid);
    m_pSid = nullptr;
    m_TrusteeType = TRUSTEE_IS_UNKNOWN;
}

void CSID::Create(int kind) {
    Free();
    SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
    SID_IDENTIFIER_AUTHORITY local = {SECURITY_LOCAL_SID_AUTHORITY};
    SID_IDENTIFIER_AUTHORITY creator = {SECURITY_CREATOR_SID_AUTHORITY};
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    BOOL ok = FALSE;
    TRUSTEE_TYPE type = TRUSTEE_IS_UNKNOWN;
    switch (kind) {
    case SID_KIND_EVERYONE:
        ok = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid);
        type = TRUSTEE_IS_WELL_KNOWN_GROUP;
        break;
    case SID_KIND_LOCAL_USERS:
        ok = AllocateAndInitializeSid(&local, 1, SECURITY_LOCAL_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid);
        type = TRUSTEE_IS_WELL_KNOWN_GROUP;
        break;
    case SID_KIND_CREATOR_OWNER:
        ok = AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid);
        type = TRUSTEE_IS_WELL_KNOWN_GROUP;
        break;
    case SID_KIND_ADMINISTRATORS:
        ok = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                      0, 0, 0, &m_pSid);
        type = TRUSTEE_IS_GROUP;
        break;
    case SID_KIND_LOCAL_SYSTEM:
        ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid);
        type = TRUSTEE_IS_WELL_KNOWN_GROUP;
        break;
    default:
        break;
    }
    if (ok)
        m_TrusteeType = type;
    else
        m_pSid = nullptr;
}

// ---- CSecurityAttributes ------------------------------------------------------------------------

CSecurityAttributes::CSecurityAttributes() = default;

CSecurityAttributes::CSecurityAttributes(int trusteeKind, int accessMask, int accessMode, int inheritance) {
    AddAccess(trusteeKind, static_cast<DWORD>(accessMask), static_cast<ACCESS_MODE>(accessMode),
              static_cast<DWORD>(inheritance));
}

CSecurityAttributes::CSecurityAttributes(const char* objectName, SE_OBJECT_TYPE objectType) {
    if (!objectName)
        return;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR relative = nullptr;
    if (GetNamedSecurityInfoA(objectName, objectType, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &relative) != ERROR_SUCCESS)
        return;
    DWORD absSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    MakeAbsoluteSD(relative, nullptr, &absSize, nullptr, &daclSize, nullptr, &saclSize, nullptr, &ownerSize,
                   nullptr, &groupSize);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        m_pDescriptor = LocalBlock(absSize);
        m_pDacl = static_cast<PACL>(LocalBlock(daclSize));
        m_pSacl = static_cast<PACL>(LocalBlock(saclSize));
        m_pOwner = LocalBlock(ownerSize);
        m_pGroup = LocalBlock(groupSize);
        if (!m_pDescriptor || !m_pDacl || !m_pSacl || !m_pOwner || !m_pGroup ||
            !MakeAbsoluteSD(relative, m_pDescriptor, &absSize, m_pDacl, &daclSize, m_pSacl, &saclSize,
                            m_pOwner, &ownerSize, m_pGroup, &groupSize))
            FreeAll();
    }
    LocalRelease(relative);
}

CSecurityAttributes::~CSecurityAttributes() {
    FreeAll();
}

void CSecurityAttributes::FreeAll() {
    LocalRelease(m_pDacl);
    LocalRelease(m_pDescriptor);
    LocalRelease(m_pSacl);
    LocalRelease(m_pOwner);
    LocalRelease(m_pGroup);
    m_pDacl = nullptr;
    m_pDescriptor = nullptr;
    m_pSacl = nullptr;
    m_pOwner = nullptr;
    m_pGroup = nullptr;
}

bool CSecurityAttributes::AddAccess(int trusteeKind, DWORD accessMask, ACCESS_MODE accessMode,
                                    DWORD inheritance) {
    CSID sid(trusteeKind);
    if (sid.IsEmpty())
        return false;
    return AddAccessForSid(sid, accessMask, accessMode, inheritance);
}

bool CSecurityAttributes::AddAccessForSid(const CSID& sid, DWORD accessMask, ACCESS_MODE accessMode,
                                          DWORD inheritance) {
    if (sid.IsEmpty())
        return false;
    EXPLICIT_ACCESS_A entry{};
    entry.grfAccessPermissions = accessMask;
    entry.grfAccessMode = accessMode;
    entry.grfInheritance = inheritance;
    entry.Trustee.pMultipleTrustee = nullptr;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = sid.GetTrusteeType();
    entry.Trustee.ptstrName = static_cast<LPSTR>(sid.GetSid());
    return AddEntries(entry);
}

bool CSecurityAttributes::AddEntries(EXPLICIT_ACCESS_A& entry) {
    PACL newDacl = nullptr;
    if (SetEntriesInAclA(1, &entry, m_pDacl, &newDacl) != ERROR_SUCCESS)
        return false;
    if (!m_pDescriptor) {
        m_pDescriptor = LocalBlock(SECURITY_DESCRIPTOR_MIN_LENGTH);
        if (!m_pDescriptor || !InitializeSecurityDescriptor(m_pDescriptor, SECURITY_DESCRIPTOR_REVISION)) {
            LocalRelease(m_pDescriptor);
            m_pDescriptor = nullptr;
            LocalRelease(newDacl);
            return false;
        }
    }
    LocalRelease(m_pDacl);
    m_pDacl = newDacl;
    return SetSecurityDescriptorDacl(m_pDescriptor, TRUE, m_pDacl, FALSE) != FALSE;
}

SECURITY_ATTRIBUTES* CSecurityAttributes::GetSecurityAttributes() {
    if (!m_pDescriptor)
        return nullptr;
    m_Attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    m_Attributes.lpSecurityDescriptor = m_pDescriptor;
    m_Attributes.bInheritHandle = FALSE;
    return &m_Attributes;
}

DWORD CSecurityAttributes::GetEffectiveRights(const CSID& sid, ACCESS_MASK* rights) {
    if (sid.IsEmpty())
        return ERROR_INVALID_HANDLE;
    TRUSTEE_A trustee{};
    trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    trustee.TrusteeForm = TRUSTEE_IS_SID;
    trustee.TrusteeType = sid.GetTrusteeType();
    trustee.ptstrName = static_cast<LPSTR>(sid.GetSid());
    return GetEffectiveRightsFromAclA(m_pDacl, &trustee, rights);
}

bool CSecurityAttributes::ApplyToNamedObject(const char* objectName, SE_OBJECT_TYPE objectType) {
    if (!objectName)
        return false;
    return SetNamedSecurityInfoA(const_cast<LPSTR>(objectName), objectType, DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, m_pDacl, nullptr) == ERROR_SUCCESS;
}

// ---- Built-in groups ----------------------------------------------------------------------------

const TSecurityFunctions& GetSystemSecurityFunctions() {
    static const TSecurityFunctions functions = {&AllocateAndInitializeSid, &CheckTokenMembership, &FreeSid};
    return functions;
}

bool IsUserInBuiltinGroupWith(const TSecurityFunctions& functions, DWORD rid) {
    // Without the functions nobody can be shown to be a member: the answer is no.
    if (!functions.allocateAndInitializeSid || !functions.checkTokenMembership || !functions.freeSid)
        return false;
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    PSID group = nullptr;
    if (!functions.allocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0,
                                            &group) ||
        !group)
        return false;
    BOOL member = FALSE;
    if (!functions.checkTokenMembership(nullptr, group, &member))
        member = FALSE;
    functions.freeSid(group);
    return member != FALSE;
}

bool IsUserInBuiltinGroup(DWORD rid) {
    return IsUserInBuiltinGroupWith(GetSystemSecurityFunctions(), rid);
}

bool ApplySecurityAttributesToPath(const char* path, const SECURITY_ATTRIBUTES* attributes) {
    if (!path || !attributes || !attributes->lpSecurityDescriptor)
        return true;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) || !present)
        return true;
    return SetNamedSecurityInfoA(const_cast<LPSTR>(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, dacl, nullptr) == ERROR_SUCCESS;
}
