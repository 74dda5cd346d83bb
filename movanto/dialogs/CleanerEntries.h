// The hard-disk cleaner's entries: a found file with its kind predicates, size, flags, the
// entries that use it and those it requires; the folder rules that say which files are never
// offered ("protected"), which are disc images and which lie in capture, download or program
// folders; and the folders of the maker's other installed products.
//
// Folders are matched as prefixes of normalised absolute paths ending at a separator ("/Rec/"
// never matches "/Records/"), case folded by one locale-free rule; empty, relative and root
// folders match nothing.
#pragma once

#include "project/ProjectFileName.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <unordered_set>
#include <vector>

// Entry flags.
#define HDC_FLAG_KEPT 0x01u         // not among the results to delete
#define HDC_FLAG_OBSOLETE 0x02u     // found by the obsolete-file search
#define HDC_FLAG_WAVE_PROJECT 0x04u // belongs to a wave project or a video description
#define HDC_FLAG_DISC 0x08u         // found through a disc project
#define HDC_FLAG_ARRANGEMENT 0x10u  // referenced by an arrangement, or a backup of one
#define HDC_FLAG_MEDIA 0x20u        // examined as a media file
#define HDC_FLAG_IN_USE 0x40u       // a file of an open project, or one another program holds
#define HDC_FLAG_LISTED 0x80u       // listed by the user for deletion

// The locale-free case fold of paths: ASCII letters only, so that every thread and every
// setting of the process locale gives the same key.
std::string FoldPathCase(const char* path);
// One byte of a path under that fold.
inline unsigned char FoldedPathByte(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}
// An absolute path whose every part is a plain name (no '\\', no empty, "." or ".." part): its
// folder is the text before the last '/', and it names what it says without normalising.
bool IsPlainAbsolutePath(const char* path);
// A folder text as the rules compare it: '\' read as '/', duplicate separators and "." parts
// dropped, a trailing '/'. Empty for an empty, relative or root folder (they match nothing).
std::string NormaliseRuleFolder(const char* folder);
// True when the folded path starts with the normalised, folded folder.
bool PathInFolder(const std::string& foldedPath, const std::string& foldedFolder);

// Status reads while one found file is handled. The handlers ask for the same file's status
// several times in a row (its kind, whether it exists, its entry, its size); inside a scope the
// last answer is kept and given again for the same path. Scopes nest; outside every scope each
// call reads the status anew. Per thread.
class CHDCStatusScope {
public:
    CHDCStatusScope();
    ~CHDCStatusScope();
    CHDCStatusScope(const CHDCStatusScope&) = delete;
    CHDCStatusScope& operator=(const CHDCStatusScope&) = delete;
};
// lstat, answered from the scope's last status of the same path.
int CleanerLinkStatus(const char* path, struct stat* st);
// stat, answered from the scope's last status of the same path when that is no link.
int CleanerStatus(const char* path, struct stat* st);

// Folder listings while a search runs: each folder is listed once per search and the listing
// serves the scan and the handlers' many looks for side files that may exist, which then cost
// no status read each. The search sees each folder as it was when it first listed it. Nests;
// per thread.
class CHDCListingScope {
public:
    CHDCListingScope();
    ~CHDCListingScope();
    CHDCListingScope(const CHDCListingScope&) = delete;
    CHDCListingScope& operator=(const CHDCListingScope&) = delete;
};
// One folder's names in win32::FindFirstName's order, with its kinds.
struct CHDCFolderListing {
    struct Entry {
        std::string name;
        bool folder, link, hidden, regular; // as win32::FoundName
    };
    std::vector<Entry> entries;
    // The index of the entry of exactly that name; -1 when there is none.
    int Find(const char* name) const;
    // Makes the look-up table of the entries' names (once the entries are all there).
    void IndexNames();

private:
    static uint64_t HashName(const char* name, size_t length);
    // Open addressing over the names' hashes: entry index + 1, 0 for a free slot; at most half
    // the slots are taken.
    std::vector<uint32_t> m_Slots;
};
// The listing of a folder (ending with '/') inside a listing scope; null outside one or when
// the folder cannot be listed.
const CHDCFolderListing* CleanerFolderListing(const char* folder);
// Inside a listing scope, for a plain absolute path: 0 when its folder lists no such name, 1 for
// an entry that is neither folder nor link, 2 for a folder; -1 when only the file system can
// tell (outside a scope, a link, a path with "." or ".." parts, a folder that cannot be listed).
int CleanerListedKind(const char* path);
// Inside a listing scope, for a plain absolute path: true when its folder's listing has it as a
// regular file (the name itself, not what a link leads to); false otherwise or outside a scope.
bool CleanerListedRegularFile(const char* path);

// The folders the kind tests compare with, read once (per search) from the configured folders,
// the settings, the program's own folders and the installed products.
struct CHDCFolderRules {
    // Each list holds normalised, case-folded folders (see NormaliseRuleFolder).
    std::vector<std::string> program;    // program, shared content and user-data folders
    std::vector<std::string> styleAudio; // "Paths" "AudioDirectoryForStyles"
    std::vector<std::string> exportDir;  // configured kind 7
    std::vector<std::string> discImages; // the program folder's "Disc Images"
    std::vector<std::string> myRecord;   // the program folder's "My Record"
    std::vector<std::string> temp;       // configured kind 5
    std::vector<std::string> capture;    // configured kind 2
    std::vector<std::string> download;   // "Paths" "DownloadDirectory"
    // The installed products' folders for each question.
    std::vector<std::string> productUnprotected; // My Audio Video, Disc Images, My Record
    std::vector<std::string> productDiscImages;
    std::vector<std::string> productCapture;
    std::vector<std::string> productDownload;
    std::vector<std::string> productPrograms;

    // Reads every folder now.
    static std::shared_ptr<const CHDCFolderRules> Read();
};

class CHDCFileName : public CProjectFileName {
public:
    // rules: the search's folders; null reads them anew for every question.
    CHDCFileName(const char* path, unsigned optionWord,
                 std::shared_ptr<const CHDCFolderRules> rules = nullptr);
    ~CHDCFileName() override;

    virtual BOOL IsOwnProjectFile() const;
    virtual BOOL IsOtherFile() const;
    virtual BOOL IsProtectedFile(BOOL searchInstalled) const;
    virtual BOOL IsDiscImageFile(BOOL searchInstalled) const;
    virtual BOOL IsInCaptureFolder(BOOL searchInstalled) const;
    virtual BOOL IsInDownloadFolder(BOOL searchInstalled) const;
    virtual BOOL IsInProgramFolder(BOOL searchInstalled) const;
    virtual BOOL GetOptionBit0() const { return (m_Options & 1u) ? TRUE : FALSE; }
    virtual BOOL GetOptionBit1() const { return (m_Options & 2u) ? TRUE : FALSE; }

    // True when the extension is one of the disc-image extensions.
    bool HasDiscImageExtension() const;
    // A "KVOR" form with a movie header, read here (any thread; only regular files are opened).
    BOOL IsMovieFileByContent() const override;

private:
    const CHDCFolderRules& Rules() const;
    bool In(const std::vector<std::string>& folders) const;

    unsigned m_Options;
    mutable std::shared_ptr<const CHDCFolderRules> m_Rules;
};

class IDelFile;

// A set of entries in the order they were added (a walk gives the same order every run).
class CDelFileSet {
public:
    bool Insert(IDelFile* entry); // false when it was there
    bool Contains(const IDelFile* entry) const;
    void Remove(IDelFile* entry);
    size_t Size() const { return m_Order.size(); }
    bool IsEmpty() const { return m_Order.empty(); }
    std::vector<IDelFile*>::const_iterator begin() const { return m_Order.begin(); }
    std::vector<IDelFile*>::const_iterator end() const { return m_Order.end(); }

private:
    // Most sets hold a few entries, a project's required files some dozens: they are searched in
    // order; a larger one also keeps a hash set of its members.
    static constexpr size_t kLinearMost = 64;
    std::vector<IDelFile*> m_Order;
    std::unordered_set<const IDelFile*> m_Members; // empty while the set holds kLinearMost or fewer
};

class IDelFile {
public:
    virtual ~IDelFile() = default;
    virtual void AddUser(IDelFile* user) = 0;
    virtual BOOL HasUser(IDelFile* x) const = 0;
    virtual void RemoveUser(IDelFile* x) = 0;
    virtual const CDelFileSet& GetUsers() const = 0;
    virtual const char* GetPath() const = 0;
    virtual int GetFlags() const = 0;
    virtual void SetFlags(int flags) = 0;
    virtual void SetParent(IDelFile* x) = 0;
    virtual IDelFile* GetParent() const = 0;
    virtual CHDCFileName* GetName() = 0;
    virtual const char* GetNote() const = 0;
    virtual void SetNote(const char* note) = 0;
    virtual int64_t GetSize() const = 0;
    virtual void UpdateSize() = 0;
    virtual void SetGroupNumber(int group) = 0;
    virtual int GetGroupNumber() const = 0;
    virtual void AddRequired(IDelFile* x) = 0;
    virtual const CDelFileSet& GetRequired() const = 0;
};

class CDelFileBase : public IDelFile, public CHDCFileName {
public:
    CDelFileBase(const char* path, unsigned optionWord,
                 std::shared_ptr<const CHDCFolderRules> rules = nullptr);
    ~CDelFileBase() override;

    // Records the user and every file that uses it, directly or through others; each entry is
    // walked once per call, so a cycle of users ends. Null and the entry itself are ignored.
    void AddUser(IDelFile* user) override;
    BOOL HasUser(IDelFile* x) const override;
    void RemoveUser(IDelFile* x) override;
    const CDelFileSet& GetUsers() const override { return m_Users; }
    const char* GetPath() const override { return CProjectFileName::GetPath(); }
    int GetFlags() const override { return m_Flags; }
    void SetFlags(int flags) override { m_Flags = flags; }
    void SetParent(IDelFile* x) override;
    IDelFile* GetParent() const override { return m_Parent; }
    CHDCFileName* GetName() override { return this; }
    const char* GetNote() const override { return m_Note.c_str(); }
    void SetNote(const char* note) override;
    int64_t GetSize() const override { return 0; }
    void UpdateSize() override {}
    void SetGroupNumber(int group) override { m_Group = group; }
    int GetGroupNumber() const override { return m_Group; }
    void AddRequired(IDelFile* x) override;
    const CDelFileSet& GetRequired() const override { return m_Required; }

private:
    CDelFileSet m_Users;
    CDelFileSet m_Required;
    int m_Flags = 0;
    IDelFile* m_Parent = nullptr;
    std::string m_Note;
    int m_Group = 0;
};

class CDelFile : public CDelFileBase {
public:
    // Reads the size at once.
    CDelFile(const char* path, unsigned optionWord, std::shared_ptr<const CHDCFolderRules> rules = nullptr);
    // With readSize false the size is 0 until UpdateSize reads it.
    CDelFile(const char* path, unsigned optionWord, std::shared_ptr<const CHDCFolderRules> rules,
             bool readSize);
    ~CDelFile() override;
    int64_t GetSize() const override { return static_cast<int64_t>(m_Size); }
    // Size 0, then an open without sharing; when that fails, flag 0x40 and an open with read
    // sharing. A link is never followed: its size is that of the link itself.
    void UpdateSize() override;
    // As UpdateSize for a name listed as a regular file, when the open without sharing finds
    // one and is allowed; false with nothing changed otherwise (UpdateSize then decides).
    bool UpdateSizeOfRegularFile();

private:
    uint64_t m_Size = ~0ull;
};

// The search's entries by path, case folded by FoldPathCase's rule: one entry per key, the last
// one put. The keys are the entries' own paths (compared folded, never copied), so a look-up
// allocates nothing and reads one slot and, on a hash match, the entry's path.
class CHDCEntryIndex {
public:
    // The entry whose path folds to the same text as path; null when none.
    IDelFile* Find(const char* path) const;
    // As Find, also giving the hash of the path's key for a Put under that very path.
    IDelFile* Find(const char* path, uint64_t* hash) const;
    // Adds the entry under its path's key, in place of an entry of the same key.
    void Put(IDelFile* entry);
    // As Put, with the hash Find gave for the entry's path.
    void Put(IDelFile* entry, uint64_t hash);
    void Clear();
    size_t Size() const { return m_Count; }

    // The hash of the folded text.
    static uint64_t HashFolded(const char* text, size_t length);

private:
    struct Slot {
        uint64_t hash = 0;
        size_t length = 0; // of the entry's path
        IDelFile* entry = nullptr;
    };
    size_t Locate(const char* path, size_t length, uint64_t hash) const;
    void Grow();
    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
};

// Appends the installed products' folders (HKLM "Software\ORVEL", one sub-key per product with
// "ProgramPath" and "ProgramEXE"). Null list: nothing.
void CollectInstalledProductFolders(std::vector<std::string>* list, const char* folderName,
                                    const char* section, const char* key);
// The key of the product's "<program>.ini"; false when the file is missing or the value empty.
BOOL ReadProductIniString(const char* programFile, const char* section, const char* key, char* out, int size);
// True for a regular file holding a "KVOR" form with a movie header.
BOOL IsMovieFileContent(const char* path);
// The program folder followed by name.
char* MakeProgramSubfolderPath(char* out, const char* name, int size);
