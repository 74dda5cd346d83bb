// The task-script interpreter: "task.ini" scripts that install the content of packages (file,
// ini and registry changes, program runs, questions), chosen by the program's version.
//
// Scripts come from packages, so the interpreter trusts none of them blindly: it runs only
// scripts whose origin is known (a package the program fetched, a file the user opened, or the
// program's own script), writes and deletes only inside the program's folders, starts only
// programs that lie in the program folder, and asks before it changes the registry.
#pragma once

#include "core/InfoZip.h"

#include <afx.h>

#include <map>
#include <string>
#include <vector>

enum TTaskScriptOrigin {
    TASK_ORIGIN_UNKNOWN = 0,  // refused
    TASK_ORIGIN_DOWNLOAD = 1, // a package the program fetched itself
    TASK_ORIGIN_USER = 2,     // a file the user opened
    TASK_ORIGIN_PROGRAM = 3,  // the program's own script (the bootstrap lines)
};

// The interpreter's zip access (its progress dialog comes with the shell's dialogs).
class CTaskIniInfoZip : public CInfoZip {};

class CTaskIniParser {
public:
    CTaskIniParser();
    virtual ~CTaskIniParser();
    CTaskIniParser(const CTaskIniParser&) = delete;
    CTaskIniParser& operator=(const CTaskIniParser&) = delete;

    // Zero-separated "section|key|value" lines ended by an empty string; a line that starts
    // with "|" continues the section before. Clears the script first.
    virtual void LoadScriptLines(const char* lines);
    // Reads a script file (clears the script first); false when it cannot be read.
    virtual bool LoadTaskIni(const char* path);
    virtual void SetVariable(const char* name, const char* value);
    virtual CString GetVariable(const char* name) const;
    // Every "#name#" of a known variable (or program folder name "ssb_...") replaced by its value.
    virtual CString ExpandVariables(const char* text) const;
    // The expanded value, or the default.
    virtual CString GetValue(const char* section, const char* key, const char* defaultValue) const;
    // Runs the first applicable item of "start"; true only when its product section ran
    // every task successfully.
    virtual bool Parse();
    // Runs the current task by its "task" value and advances the current-task index.
    virtual bool RunTask();

    void SetOrigin(TTaskScriptOrigin origin) { m_origin = origin; }
    TTaskScriptOrigin GetOrigin() const { return m_origin; }
    // Folders the script may write into and delete from (besides the program's own).
    void AddAllowedFolder(const char* folder);
    // The program's version as "major.minor.build" for the version ranges; taken from the
    // version resource when not set.
    void SetProgramVersion(const char* version) { m_version = version ? version : ""; }

    int m_nCurrentTask = 0;        // index of the task the product section runs next
    bool m_bProjectOpened = false; // a task opened a project
    CString m_CurrentTaskSection;  // the section of the task being run
    CString m_LastError;           // why the last task failed

    // Opens a project file for the "openproject" task; set by the program. True when opened.
    using ProjectOpener = bool (*)(const char* path);
    static void SetProjectOpener(ProjectOpener opener);

protected:
    virtual bool RunTaskSection(const CString& section, const CString& task);
    bool TaskDeflate(const CString& section);
    bool TaskCopy(const CString& section);
    bool TaskDelete(const CString& section);
    bool TaskMakeFolder(const CString& section);
    bool TaskIni(const CString& section);
    bool TaskRegistry(const CString& section);
    bool TaskRun(const CString& section);
    bool TaskQuestion(const CString& section);
    bool TaskSetVariable(const CString& section);
    bool TaskOpenProject(const CString& section);
    bool Fail(const char* format, const char* detail);

    // The script path in the file system ('\' becomes '/'; relative to "installdir").
    std::string NativePath(const CString& scriptPath) const;
    // True when the path lies inside one of the allowed folders (after resolving links).
    bool IsWritablePath(const std::string& path) const;
    bool IsApplicable(const CString& itemSection) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    const std::vector<Entry>* Section(const char* name) const;
    bool HasKey(const char* section, const char* key) const;
    void Add(const std::string& section, const std::string& key, const std::string& value);

    std::map<std::string, std::vector<Entry>> m_script; // by lower-case section name
    std::map<std::string, std::string> m_variables;     // by lower-case name
    std::vector<std::string> m_allowed;
    TTaskScriptOrigin m_origin = TASK_ORIGIN_UNKNOWN;
    std::string m_version;
};
