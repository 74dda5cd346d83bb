// Data discs go to the outside burner program ("woxcdr"): how it is found, the switches and the
// exchange file of paths it is handed, the hand-over to a burner already running, the wait for
// it, and the document commands that start it or the disc shrinker.
#pragma once

#include <afx.h>

#include <cstdint>
#include <list>
#include <string>

struct ProjektInfo;

// The paths handed to the burner: no entry empty, no two equal (byte-wise).
class CBurnFileList {
public:
    // With text: every double-quoted part of it (AddQuoted).
    explicit CBurnFileList(const char* text = nullptr);
    ~CBurnFileList();
    CBurnFileList(const CBurnFileList&) = delete;
    CBurnFileList& operator=(const CBurnFileList&) = delete;

    // Each double-quoted part of the text goes in front (so the list holds them in reverse);
    // text outside quotes, an unclosed quote and parts over 259 characters are skipped. The
    // number of parts found.
    int AddQuoted(const char* text);
    // 1 when the copy was put in front (AddFirst) or at the end (AddLast); 0 for a null or empty
    // path or one already listed.
    int AddFirst(const char* path);
    int AddLast(const char* path);
    // The first entry, then each following one; null at the end.
    const char* First();
    const char* Next();
    // "\"a\",\"b\"" (two quote characters for an empty list), each entry quoted by the command
    // line's rules (win32::QuoteCommandLineArgument); kept until the list changes.
    const char* JoinQuoted();
    void Clear();
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    bool Contains(const char* path) const;
    int Add(const char* path, bool front);

    std::list<std::string> m_entries;
    std::list<std::string>::const_iterator m_cursor;
    std::string m_joined;
    bool m_joinedValid = false;
};

// Switch bits (the same value is the job kind that picks the disc label).
constexpr uint32_t BURN_VIP = 0x1;
constexpr uint32_t BURN_BACKUP = 0x4;
constexpr uint32_t BURN_AUDIOCD = 0x8;
constexpr uint32_t BURN_FOTOCD = 0x10;
constexpr uint32_t BURN_SKIP_OPTIONS = 0x80;
constexpr uint32_t BURN_DISABLE_JUKEBOX = 0x100;
constexpr uint32_t BURN_DISK_TEMP = 0x1000;
constexpr uint32_t BURN_CD_COPY = 0x2000;
constexpr uint32_t BURN_START_SHRINKER = 0x40000000;

// The burner's file name for index 0 (by the version resource's language), 1 and 2.
const char* GetBurnerProgramName(int index);
const char* GetShrinkerProgramName(int index);
// The burner's full path ("BurnerPath" of the installation, else "woxcdr/<name>" beside the
// program), or null. A found path is kept until ForgetFoundBurner.
const char* FindBurnerProgram();
// The shrinker's file name beside the program, or null.
const char* FindShrinkerProgram();
void ForgetFoundBurner();
// Appends the switches of the mask, each followed by a blank; a value is quoted by the command
// line's rules.
void BuildBurnerSwitches(CString& out, uint32_t mask);
// The exchange file's lines: every entry, CR LF after each. False when it cannot be written
// into the user's temporary folder nor the current folder; path then stays empty.
bool WriteBurnerExchangeFile(CBurnFileList& list, std::string& path);
// The command line LaunchBurner starts: the quoted burner and a blank, the arguments, the label of
// the job kind, the inline list when no exchange file was written, and the program's key. Every
// path and text goes in quoted by the command line's rules, so that one holding quotes or blanks
// stays one argument.
CString MakeBurnerCommandLine(const char* burner, const CString& arguments, int jobKind,
                              CBurnFileList* inlineList);
// Starts the program file with the command line (its first word the program, then the arguments
// by the Windows rules), the program named apart so that nothing in its path can become an
// argument; no shell. With process the caller gets the process handle to wait on and close, else
// it is closed here. False when the program did not start.
bool StartProgramFile(const std::string& program, const std::string& commandLine, DWORD flags, WORD show,
                      HANDLE* process);
// -1 when there is no burner (its download offered), else 0 (also when it did not start).
int LaunchBurner(CBurnFileList* list, const char* switches, int jobKind);
int LaunchBurnerWithSwitches(CBurnFileList* list, uint32_t mask);
// Adds the program's own files that belong to the listed media (wave projects, sample headers,
// side files); with ask the user chooses once whether they go too.
void AddCompanionFiles(CBurnFileList& list, bool ask);
void LaunchShrinker(CBurnFileList* list);
// Called by the companion channel when a running burner takes the job.
void SetBurnerJobAccepted();

// Without a burner: starts the one the installation names, else offers its download.
void OfferBurnerProgram();
// A companion program: started maximised from its path when that file exists, else its download
// offered (question 9016) and the address of the installation's link key opened; true when
// something was started.
bool OfferCompanionProgram(const char* linkKey, const char* programPath);

// The document's burn commands by id (33390, 33404, 34287, 33551, 34286, 34179, 34180); false
// for another id.
bool RunBurnerCommand(ProjektInfo* arrangement, unsigned id);
// The explorer's burn button: the selected files as double-quoted paths.
void BurnSelectedFiles(const char* quotedPaths);

// The document reaches the burner commands, whether the burner is there and, unless another
// owner answers it, the companion programs' start or download.
void ConnectDiscToBurner(bool on);
