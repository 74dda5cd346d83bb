/*
 * Keeps a cached picture of the mounted volumes and turns paths into location records the
 * catalogue can look up. CVolumeManager reads drives on demand, one drive type at a time, and
 * indexes them by serial number or by network share; its public methods take m_lock, and the
 * private helpers count on it being held. CDBFileInfo checks a path, asks the manager which volume
 * holds it and splits the rest into folder and entry name. GetFileID and AppendVolumeCondition
 * then turn that record into SQL with bound values. InvalidateDrive must run after a mount
 * changes, since a filled drive is otherwise not read again.
 */
#include "Filesys.h"

#include "DBAccessMap.h"
#include "DBErrors.h"

#include <win32/mpr.h>
#include <win32/shellpath.h>

#include <algorithm>
#include <string_view>
#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// GetDriveBySerial and GetDriveByUNC return this whenever no drive is found, also for a location
// that has no serial map.
constexpr int32_t kNotMounted = static_cast<int32_t>(0x80000014u);

// A null buffer or a size of 0 is skipped, so callers may leave out a text they do not want.
// Longer text is cut to size - 1 bytes: 200 characters into a buffer of 129 leave 128 and the
// terminator.
void CopyTruncated(const std::string& text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The mount roots in the platform's drive order, each with its closing '/'.
std::vector<std::string> ReadRoots() {
    std::vector<std::string> roots;
    char root[MAX_PATH];
    // The first number without a root ends the list.
    for (int n = 0; PathBuildRootA(root, n); ++n)
        roots.emplace_back(root);
    return roots;
}

// The refusals of the CDBFileInfo constructor go through here, so they share one origin and one
// result code.
[[noreturn]] void BadPath(const std::string& message) {
    throw CIBPPExtensionException("CDBFileInfo::CDBFileInfo", message, dbresult::BadValue);
}

} // namespace

namespace woxdba {

// Other drive types, such as a RAM disk, become woxdbvlUnknown. Such a drive gets no index entry
// and AppendVolumeCondition refuses it.
int LocationOfDriveType(UINT driveType) {
    switch (driveType) {
    case DRIVE_FIXED:
        return woxdbvlLocalFixedHD;
    case DRIVE_REMOVABLE:
        return woxdbvlLocalRemoveable;
    case DRIVE_CDROM:
        return woxdbvlLocalCDROM;
    case DRIVE_REMOTE:
        return woxdbvlNetworkDrive;
    default:
        return woxdbvlUnknown;
    }
}

// A filled drive returns at once, so a reread needs filled set back to 0 first, as InvalidateDrive
// does.
void CDrive::Fill(const std::string& root) {
    if (filled || root.empty())
        return;
    rootPath = root;
    driveType = GetDriveTypeA(root.c_str());
    char label[256] = {}, fs[256] = {};
    volumeInfoValid = GetVolumeInformationA(root.c_str(), label, sizeof label, &volumeSerial, &maxComponentLength,
                                            &fileSystemFlags, fs, sizeof fs)
                          ? 1
                          : 0;
    // Without valid volume information the names are blanked, so nothing of an earlier medium
    // shows through; the location is still set from the drive type.
    volumeName = volumeInfoValid ? label : "";
    fileSystemName = volumeInfoValid ? fs : "";
    location = LocationOfDriveType(driveType);
    filled = 1;
    if (location != woxdbvlNetworkDrive)
        return;
    // The call puts a structure at the head of the buffer and the text it points to behind it.
    // Hence the alignment, and the copy into uncName before the buffer goes out of scope.
    alignas(UNIVERSAL_NAME_INFOA) char buffer[1000];
    DWORD size = sizeof buffer;
    const DWORD rc = WNetGetUniversalNameA(root.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer, &size);
    if (rc == NO_ERROR) {
        uncName = reinterpret_cast<UNIVERSAL_NAME_INFOA*>(buffer)->lpUniversalName;
    } else {
        // A network drive without its share name cannot be indexed. Left unfilled, it is tried
        // again at the next refresh, and until then GetLocation answers 0 for it.
        filled = 0;
        dbtrace::Line(3, "WNetGetUniversalName failed! Returned: " + std::to_string(rc) + "\n");
    }
}

CVolumeManager& CVolumeManager::Instance() {
    static CVolumeManager manager;
    return manager;
}

// Null means the location has no serial index, as for network and unknown volumes; callers use
// this as their test for a local volume.
std::map<DWORD, CDrive*>* CVolumeManager::MapOfLocation(int location) {
    switch (location) {
    case woxdbvlLocalFixedHD:
        return &m_fixedMap;
    case woxdbvlLocalRemoveable:
        return &m_removableMap;
    case woxdbvlLocalCDROM:
        return &m_cdromMap;
    default:
        return nullptr;
    }
}

const std::vector<std::string>& CVolumeManager::Roots() {
    // Read once, like every drive, until a change is reported.
    if (!m_rootsRead) {
        m_roots = ReadRoots();
        m_rootsRead = true;
    }
    return m_roots;
}

// RefreshDrivesOfType goes over the roots on every lookup, so the type is kept and the platform
// asked once per root until InvalidateDrive erases it.
UINT CVolumeManager::TypeOfRoot(const std::string& root) {
    const auto known = m_rootTypes.find(root);
    if (known != m_rootTypes.end())
        return known->second;
    return m_rootTypes[root] = GetDriveTypeA(root.c_str());
}

std::string CVolumeManager::RootOfPath(const char* path) {
    // The drive of an absolute native path: the longest mount root that holds it.
    if (!path || path[0] != '/' || path[1] == '/')
        return std::string();
    const std::string p = path;
    std::string best;
    for (const std::string& r : Roots()) {
        // With roots "/", "/mnt/" and "/mnt/usb/", the path "/mnt/usb/a" matches all three and the
        // longest wins. "/mnt/usb" matches the last one by the second test, which drops the root's
        // closing '/'; "/mnt/usbx" gets no further than "/mnt/".
        const bool holds = p.compare(0, r.size(), r) == 0 || (r.size() > 1 && p == r.substr(0, r.size() - 1));
        if (holds && r.size() > best.size())
            best = r;
    }
    return best;
}

std::string CVolumeManager::GetRoot(const char* path) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return RootOfPath(path);
}

// Reads just the drives of the wanted type that are not filled yet. The lookup in m_drives adds an
// empty record for a new root, and a std::map never moves its elements, so the index maps can hold
// plain pointers to them.
void CVolumeManager::RefreshDrivesOfType(UINT type) {
    for (const std::string& root : Roots()) {
        CDrive& drive = m_drives[root];
        if (drive.filled || TypeOfRoot(root) != type)
            continue;
        drive.Fill(root);
        InsertDriveIntoMaps(&drive);
    }
}

void CVolumeManager::InsertDriveIntoMaps(CDrive* drive) {
    // A drive without readable volume information, say an empty CD tray, has no serial to be found
    // by; it can still be reached through its path.
    if (!drive->filled || !drive->volumeInfoValid)
        return;
    if (drive->location == woxdbvlNetworkDrive) {
        m_uncMap.emplace(drive->uncName, drive); // the first drive of a share stays
        return;
    }
    if (std::map<DWORD, CDrive*>* map = MapOfLocation(drive->location)) {
        // When two mounts show the same serial, the one inserted first keeps the entry.
        map->emplace(drive->volumeSerial, drive);
        return;
    }
    dbtrace::Line(3, "CVolumeManager::InsertDriveIntoMaps wrong Location: " + std::to_string(drive->location) + "\n");
}

CDrive* CVolumeManager::GetVolumeBySerial(DWORD serial, int location) {
    // Indexed by location: 1 fixed, 2 removable, 3 CD-ROM. Slot 0 is never read, because
    // MapOfLocation gives null for every location outside 1 to 3 and the method returns before the
    // index is used.
    static const UINT kTypes[] = {0, DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_CDROM};
    std::map<DWORD, CDrive*>* map = MapOfLocation(location);
    if (!map) {
        dbtrace::Line(3, "CVolumeManager::GetVolumeBySerial! called with wrong location: " + std::to_string(location) +
                             "\n");
        return nullptr;
    }
    RefreshDrivesOfType(kTypes[location]);
    const auto it = map->find(serial);
    return it == map->end() ? nullptr : it->second;
}

// The map compares without regard to case, so "//Server/Share/" finds the drive recorded as
// "//server/share/".
CDrive* CVolumeManager::FindNetworkDrive(const std::string& root) {
    RefreshDrivesOfType(DRIVE_REMOTE);
    const auto it = m_uncMap.find(root);
    return it == m_uncMap.end() ? nullptr : it->second;
}

// The pointer leads into m_drives, so the caller must hold m_lock while using it. A drive found
// through a native path may still be unfilled when its reading failed, so callers test filled
// before they trust the fields.
CDrive* CVolumeManager::DriveOfPath(const char* path, bool invalidating) {
    if (!path || !*path)
        return nullptr;
    if (PathIsUNCA(path)) {
        char root[MAX_PATH];
        if (std::strlen(path) >= sizeof root)
            return nullptr;
        // The length test above leaves room for the terminator; PathAddBackslashA returns null if
        // the closing separator no longer fits.
        std::strcpy(root, path);
        PathStripToRootA(root);
        if (!PathAddBackslashA(root))
            return nullptr;
        (void)invalidating; // both ways look the share up among the network drives
        return FindNetworkDrive(root);
    }
    const std::string root = RootOfPath(path);
    if (root.empty())
        return nullptr;
    // This fills all drives of that type, not only the one asked for, so a later search by serial
    // finds them ready.
    RefreshDrivesOfType(TypeOfRoot(root));
    return &m_drives[root];
}

// On false none of the outputs has been touched. Each of them may be null.
bool CVolumeManager::GetVolumeInfo(const char* path, char* label, size_t labelSize, DWORD* serial,
                                   DWORD* maxComponent, DWORD* flags, char* fsName, size_t fsNameSize) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CDrive* d = DriveOfPath(path, false);
    if (!d || !d->filled || !d->volumeInfoValid)
        return false;
    CopyTruncated(d->volumeName, label, labelSize);
    CopyTruncated(d->fileSystemName, fsName, fsNameSize);
    if (serial)
        *serial = d->volumeSerial;
    if (maxComponent)
        *maxComponent = d->maxComponentLength;
    if (flags)
        *flags = d->fileSystemFlags;
    return true;
}

// 0 stands for an unknown drive type, a path on no drive and a share that is not mounted alike.
int CVolumeManager::GetLocation(const char* path) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CDrive* d = DriveOfPath(path, false);
    return d && d->filled ? d->location : 0;
}

bool CVolumeManager::GetUNCName(const char* path, char* buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CDrive* d = DriveOfPath(path, false);
    if (!d || !d->filled || d->location != woxdbvlNetworkDrive)
        return false;
    CopyTruncated(d->uncName, buffer, size);
    return true;
}

// out is written only on success; CDataSet::GetDrive relies on this to keep the recorded drive
// text.
int32_t CVolumeManager::GetDriveBySerial(DWORD serial, int location, std::string& out) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CDrive* d = GetVolumeBySerial(serial, location);
    if (!d)
        return kNotMounted;
    out = d->rootPath;
    return 0;
}

int32_t CVolumeManager::GetDriveByUNC(const char* unc, std::string& out) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CDrive* d = FindNetworkDrive(unc ? unc : "");
    if (!d)
        return kNotMounted;
    out = d->rootPath;
    return 0;
}

int32_t CVolumeManager::InvalidateDrive(const char* path) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The lookup itself may fill the drive first, which does no harm as it is marked unfilled
    // below.
    CDrive* d = DriveOfPath(path, true);
    if (!d) {
        dbtrace::Line(3, std::string("CVolumeManager::InvalidateDrive! could not get drive nr for ") +
                             (path ? path : "") + "\n");
        m_uncMap.clear();
        m_fixedMap.clear();
        m_removableMap.clear();
        m_cdromMap.clear();
        // The index maps are emptied but the records in m_drives stay, marked unfilled, and are
        // filled anew when their type is next asked for. Only this branch also forgets the list of
        // mount roots.
        for (auto& [root, drive] : m_drives)
            drive.filled = 0;
        m_roots.clear();
        m_rootsRead = false;
        m_rootTypes.clear();
        return 0;
    }
    m_rootTypes.erase(d->rootPath);
    // The index entry must go while uncName and volumeSerial still hold the values it was filed
    // under. Location 0 leads to no map, so an unfilled drive has nothing to remove.
    const int location = d->filled ? d->location : 0;
    if (location == woxdbvlNetworkDrive) {
        // Another mount of the same share may own the entry, and then it stays.
        const auto it = m_uncMap.find(d->uncName);
        if (it != m_uncMap.end() && it->second == d)
            m_uncMap.erase(it);
    } else if (std::map<DWORD, CDrive*>* map = MapOfLocation(location)) {
        // The entry under the serial goes, whichever drive of that serial it names.
        map->erase(d->volumeSerial);
    }
    d->filled = 0;
    return 0;
}

// The values are appended in the order of the question marks, so a caller must already have added
// those for earlier marks. Location 1 with serial 1234 adds the values 1 and 1234. For an unusable
// location it throws before anything is written.
void AppendVolumeCondition(std::ostream& out, CBoundValues& values, int location, int32_t serial,
                           const std::string& root) {
    CBoundValue v;
    v.kind = CBoundValue::Integer;
    v.integer = location;
    if (location >= woxdbvlLocalFixedHD && location <= woxdbvlLocalCDROM) {
        out << " C_Location=? AND C_VolumeSerial=?";
        values.push_back(v);
        v.integer = serial;
        values.push_back(v);
        return;
    }
    if (location == woxdbvlNetworkDrive) {
        out << " C_Location=? AND C_Drive=?";
        values.push_back(v);
        v.kind = CBoundValue::Text;
        v.text = root;
        // Network volumes are compared with their closing separator, so "//srv/music" is bound as
        // "//srv/music/".
        if (v.text.empty() || (v.text.back() != '/' && v.text.back() != '\\'))
            v.text += '/';
        values.push_back(v);
        return;
    }
    throw CIBPPExtensionException("CDBFileInfo::GetFileID", "unexpected Locationtype!", dbresult::BadValue);
}

// Works in a fixed order: check the text, find the volume, cut off its root, then split the rest.
// Each step relies on the one before, and a path that fails a check throws, so no half-built
// record is left.
CDBFileInfo::CDBFileInfo(const char* given, Kind kind, bool removeLastComponent) {
    path = given ? given : "";
    if (path.empty() || path.size() > kMaxPathChars)
        BadPath("Path empty or too long: " + path);
    // A network path's two leading separators are its own.
    for (size_t i = 2; i < path.size(); ++i)
        if (path[i] == '/' && path[i - 1] == '/')
            BadPath("Doubled separator in path: " + path);
    // "." and ".." would be recorded as folders of those names, beside the folders they stand for.
    for (size_t start = 0; start < path.size();) {
        // At the last component find gives npos, and min turns that into the end of the text.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        // Only whole components count: ".hidden" and "a..b" pass.
        if (part == "." || part == "..")
            BadPath("Relative component in path: " + path);
        start = end + 1;
    }
    std::string afterRoot;
    if (PathIsUNCA(path.c_str())) {
        // "//server/share/...": the share is the volume, whether or not it is mounted here.
        const size_t server = path.find('/', 2);
        // For "//srv/music/a/b.mp3" server is 5 and share is 11, so the root becomes
        // "//srv/music/" and afterRoot "a/b.mp3". "//srv/music" has no third separator and gets
        // one added.
        const size_t share = server == std::string::npos ? server : path.find('/', server + 1);
        // Refuses "//srv" and "//srv/", which name no share.
        if (server == std::string::npos || server == 2 || server + 1 >= path.size() || share == server + 1)
            BadPath("Malformed network root: " + path);
        root = share == std::string::npos ? path + "/" : path.substr(0, share + 1);
        afterRoot = share == std::string::npos ? "" : path.substr(share + 1);
        location = woxdbvlNetworkDrive;
        // Nothing is read here: serial and names stay empty, as a network volume is identified by
        // its root alone.
        volumeInfoRead = 1;
    } else {
        if (path[0] != '/')
            BadPath("Not an absolute path: " + path);
        CVolumeManager& volumes = CVolumeManager::Instance();
        location = volumes.GetLocation(path.c_str());
        char label[129] = {}, fs[129] = {};
        DWORD s = 0;
        volumeInfoRead = volumes.GetVolumeInfo(path.c_str(), label, sizeof label, &s, nullptr, nullptr, fs, sizeof fs);
        volumeName = label;
        fileSystemName = fs;
        serial = static_cast<int32_t>(s);
        root = volumes.GetRoot(path.c_str());
        if (root.empty())
            root = "/";
        // "/mnt/usb" is shorter than its root "/mnt/usb/" and stands for the volume root, so
        // nothing is left over.
        afterRoot = path.size() > root.size() ? path.substr(root.size()) : "";
        // A share mounted in the local tree gets the same record as its network path.
        // "/mnt/nas/a.mp3" on "//srv/music/" keeps afterRoot "a.mp3", which had to be cut with the
        // mount root before root is replaced here.
        if (location == woxdbvlNetworkDrive) {
            char unc[256] = {};
            if (volumes.GetUNCName(path.c_str(), unc, sizeof unc))
                root = unc;
        }
    }
    // A LocationOnly record has empty folder and entryName, and its folder length is not checked.
    if (kind == LocationOnly)
        return;
    std::string rest = afterRoot;
    const bool endsInSeparator = !rest.empty() && rest.back() == '/';
    if (kind == Entry || removeLastComponent) {
        std::string last = rest;
        // A Folder path ending in '/' names no file and stays whole. An Entry gives up its last
        // component either way: "music/rock/" becomes entry "rock" in "music/".
        if (!endsInSeparator || kind == Entry) {
            if (endsInSeparator)
                last.pop_back();
            const size_t cut = last.rfind('/');
            entryName = cut == std::string::npos ? last : last.substr(cut + 1);
            rest = cut == std::string::npos ? "" : last.substr(0, cut + 1);
        }
    }
    // The folder text starts and ends with '/'; the volume root itself is the single "/".
    folder = "/" + rest;
    if (folder.back() != '/')
        folder += '/';
    // Entry names are looked up in lower case, while the folder text keeps its case. The unsigned
    // char parameter keeps tolower defined for bytes above 127.
    if (kind == Entry)
        std::transform(entryName.begin(), entryName.end(), entryName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (folder.size() > kMaxFolderChars)
        BadPath("path-Component too long: " + folder);
}

void CDBFileInfo::AppendVolumeCondition(std::ostream& out, CBoundValues& values) const {
    woxdba::AppendVolumeCondition(out, values, location, serial, root);
}

// Needs a record built as Entry, since the query compares entryName. A caller's transaction is
// used and left open; without one, a read transaction is started and committed here.
int CDBFileInfo::GetFileID(IBPP::Transaction transaction) const {
    CDBAccess* access = CDBAccessMap::Instance().GetDBAccessPtr();
    if (!access)
        throw CIBPPExtensionException("CDBFileInfo::GetFileID", "no connection", dbresult::General);
    IBPP::Database db = access->GetDatabase();
    IBPP::Transaction tr = transaction;
    if (!tr) {
        tr = IBPP::TransactionFactory(db, IBPP::amRead);
        tr->Start();
    }
    std::ostringstream sql;
    CBoundValues values;
    CBoundValue v;
    v.kind = CBoundValue::Text;
    v.text = entryName;
    // The order of values follows the question marks: file name, folder, then the volume's two.
    values.push_back(v);
    v.text = folder;
    values.push_back(v);
    sql << "SELECT C_FileID FROM T_Files WHERE C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE "
           "C_Filename=?) AND C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND "
           "C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE";
    AppendVolumeCondition(sql, values);
    sql << "))";
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Prepare(sql.str());
    BindValues(st, values);
    st->Execute();
    int id = 0;
    // No row leaves id at 0, which means the file has no entry.
    if (st->Fetch() && !st->Get(1, id))
        throw CIBPPExtensionException("CDBDirInfo::GetDirID", "get failed", dbresult::General);
    st.reset();
    if (!transaction)
        tr->Commit();
    return id;
}

} // namespace woxdba

// A null or empty path resolves to no drive and therefore forgets all of them.
int32_t WOXDBInvalidateDrive(const char* path) {
    return woxdba::CVolumeManager::Instance().InvalidateDrive(path);
}
