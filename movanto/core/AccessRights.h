// Access rights of the program's shared folders, ini files and registry keys, and the test whether
// the current user belongs to a built-in group.
#pragma once

#include <windows.h>

// Trustee kinds of CSID.
#define SID_KIND_EVERYONE 0       // S-1-1-0
#define SID_KIND_LOCAL_USERS 1    // S-1-2-0
#define SID_KIND_CREATOR_OWNER 2  // S-1-3-0
#define SID_KIND_ADMINISTRATORS 3 // S-1-5-32-544
#define SID_KIND_LOCAL_SYSTEM 4   // S-1-5-18

// One well-known security identifier with the trustee type that goes with it.
class CSID {
public:
    explicit CSID(int kind);
    virtual ~CSID();
    CSID(const CSID&) = delete;
    CSID& operator=(const CSID&) = delete;

    // Builds the identifier of the kind (an existing one is freed first); any other kind empties it.
    void Create(int kind);
    bool IsEmpty() const { return m_pSid == nullptr; }
    PSID GetSid() const { return m_pSid; }
    TRUSTEE_TYPE GetTrusteeType() const { return m_TrusteeType; }

private:
    void Free();

    PSID m_pSid = nullptr;
    TRUSTEE_TYPE m_TrusteeType = TRUSTEE_IS_UNKNOWN;
};

// A discretionary ACL in an absolute security descriptor, handed out as SECURITY_ATTRIBUTES for
// creating files, folders and keys, applied to existing objects, and asked for effective rights.
class CSecurityAttributes {
public:
    CSecurityAttributes();
    CSecurityAttributes(int trusteeKind, int accessMask, int accessMode, int inheritance);
    // Reads the object's DACL; on any failure the object stays empty.
    CSecurityAttributes(const char* objectName, SE_OBJECT_TYPE objectType);
    virtual ~CSecurityAttributes();
    CSecurityAttributes(const CSecurityAttributes&) = delete;
    CSecurityAttributes& operator=(const CSecurityAttributes&) = delete;

    bool AddAccess(int trusteeKind, DWORD accessMask, ACCESS_MODE accessMode, DWORD inheritance);
    bool AddAccessForSid(const CSID& sid, DWORD accessMask, ACCESS_MODE accessMode, DWORD inheritance);
    bool AddEntries(EXPLICIT_ACCESS_A& entry);

    // The record (length, descriptor, not inheritable); null when there is no descriptor.
    SECURITY_ATTRIBUTES* GetSecurityAttributes();
    bool IsEmpty() const { return m_pDescriptor == nullptr; }
    PACL GetDacl() const { return m_pDacl; }

    // ERROR_INVALID_HANDLE for an empty CSID, else the result of GetEffectiveRightsFromAclA.
    DWORD GetEffectiveRights(const CSID& sid, ACCESS_MASK* rights);
    bool ApplyToNamedObject(const char* objectName, SE_OBJECT_TYPE objectType);

private:
    void FreeAll();

    SECURITY_ATTRIBUTES m_Attributes{};
    PSECURITY_DESCRIPTOR m_pDescriptor = nullptr;
    PACL m_pDacl = nullptr;
    PACL m_pSacl = nullptr;
    PSID m_pOwner = nullptr;
    PSID m_pGroup = nullptr;
};

// The functions IsUserInBuiltinGroup binds; any of them missing answers "not a member".
typedef BOOL (*AllocateAndInitializeSidFunc)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD,
                                             DWORD, DWORD, DWORD, DWORD, PSID*);
typedef BOOL (*CheckTokenMembershipFunc)(HANDLE, PSID, PBOOL);
typedef PVOID (*FreeSidFunc)(PSID);
struct TSecurityFunctions {
    AllocateAndInitializeSidFunc allocateAndInitializeSid;
    CheckTokenMembershipFunc checkTokenMembership;
    FreeSidFunc freeSid;
};
const TSecurityFunctions& GetSystemSecurityFunctions();

// Membership of the current user in the built-in group S-1-5-32-<rid> (544: administrators).
// Fails closed: false when a function is missing, the identifier cannot be built or the check fails.
bool IsUserInBuiltinGroup(DWORD rid);
bool IsUserInBuiltinGroupWith(const TSecurityFunctions& functions, DWORD rid);

// Gives a file or folder just created the DACL of the attributes it was created with (the file
// functions here create with default rights). True when there was nothing to do or it was done.
bool ApplySecurityAttributesToPath(const char* path, const SECURITY_ATTRIBUTES* attributes);
