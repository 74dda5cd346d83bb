// Volumes and the location records of paths. A drive is a mount root the platform lists (its
// drive number is its place in that list); a local volume is known by its serial number and
// location type, a network volume by its "//server/share/" root, whatever it is mounted under.
#pragma once

#include "Conditions.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <strings.h>
#include <vector>

// Location types of volumes (C_Location).
enum WOXDBVolumeLocation {
    woxdbvlUnknown = 0,
    woxdbvlLocalFixedHD = 1,
    woxdbvlLocalRemoveable = 2,
    woxdbvlLocalCDROM = 3,
    woxdbvlNetworkDrive = 4,
};

namespace woxdba {

// The longest path the catalogue takes, without its terminator; the longest folder text.
constexpr size_t kMaxPathChars = 259;
constexpr size_t kMaxFolderChars = 252;

int LocationOfDriveType(UINT driveType);

class CDrive {
public:
    virtual ~CDrive() = default;
    // Reads the drive at root unless it is filled.
    void Fill(const std::string& root);

    int filled = 0;
    std::string rootPath;
    std::string volumeName;
    std::string fileSystemName;
    UINT driveType = 0;
    DWORD volumeSerial = 0;
    DWORD maxComponentLength = 0;
    DWORD fileSystemFlags = 0;
    int location = 0;
    std::string uncName;
    int volumeInfoValid = 0;
};

class CVolumeManager {
public:
    virtual ~CVolumeManager() = default;
    static CVolumeManager& Instance();

    bool GetVolumeInfo(const char* path, char* label, size_t labelSize, DWORD* serial, DWORD* maxComponent,
                       DWORD* flags, char* fsName, size_t fsNameSize);
    int GetLocation(const char* path);
    bool GetUNCName(const char* path, char* buffer, size_t size);
    // 0 and the mount root (with its closing '/') now holding the volume; 0x80000014 when none.
    int32_t GetDriveBySerial(DWORD serial, int location, std::string& out);
    int32_t GetDriveByUNC(const char* unc, std::string& out);
    int32_t InvalidateDrive(const char* path);
    // The mount root (with its closing '/') that holds an absolute native path; empty for none.
    std::string GetRoot(const char* path);

private:
    const std::vector<std::string>& Roots();
    UINT TypeOfRoot(const std::string& root);
    std::string RootOfPath(const char* path);
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }
    };
    CDrive* DriveOfPath(const char* path, bool invalidating);
    void RefreshDrivesOfType(UINT type);
    void InsertDriveIntoMaps(CDrive* drive);
    CDrive* GetVolumeBySerial(DWORD serial, int location);
    CDrive* FindNetworkDrive(const std::string& root);
    std::map<DWORD, CDrive*>* MapOfLocation(int location);

    std::recursive_mutex m_lock;
    std::map<std::string, CDrive> m_drives; // by mount root
    std::map<std::string, CDrive*, NoCase> m_uncMap;
    std::map<DWORD, CDrive*> m_fixedMap, m_removableMap, m_cdromMap;
    std::vector<std::string> m_roots; // the mount roots as last read
    bool m_rootsRead = false;
    std::map<std::string, UINT> m_rootTypes;
};

// The location record of a path: its volume, its folder text relative to the volume root ('/'
// at both ends) and its entry name. Values reach statements as bound values.
class CDBFileInfo {
public:
    enum Kind { LocationOnly, Folder, Entry };
    // Throws CIBPPExtensionException 0x8000000B for a path over kMaxPathChars characters, a folder
    // text over kMaxFolderChars, a doubled separator or a malformed network root.
    CDBFileInfo(const char* path, Kind kind = LocationOnly, bool removeLastComponent = false);

    // " C_Location=? AND C_VolumeSerial=?" or " C_Location=? AND C_Drive=?"; 0x8000000B for a
    // location that is no volume's.
    void AppendVolumeCondition(std::ostream& out, CBoundValues& values) const;
    // The file's id, 0 when it has no entry (nothing is inserted here). transaction may be null.
    int GetFileID(IBPP::Transaction transaction) const;

    std::string root; // the mount root, or "//server/share/"
    std::string volumeName;
    std::string fileSystemName;
    int32_t serial = 0;
    int location = 0;
    int volumeInfoRead = 0;
    std::string folder;
    std::string entryName;
    std::string path;
};

void AppendVolumeCondition(std::ostream& out, CBoundValues& values, int location, int32_t serial,
                           const std::string& root);

} // namespace woxdba

// Forgets the drive of the path (all drives without one) so that it is read again; always 0.
int32_t WOXDBInvalidateDrive(const char* path);
