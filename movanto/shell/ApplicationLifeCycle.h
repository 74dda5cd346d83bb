// The application's start-up and shut-down as ordered step tables. Every step is announced in
// the timed start-up log; steps whose subsystem is not built yet say "not available" instead of
// pretending to run, and are filled as those subsystems land.
#pragma once

#include "shell/CommandLine.h"
#include "shell/Forward.h"

#include <windows.h>

#include <string>
#include <vector>

enum TLifeCycleResult {
    LIFECYCLE_DONE,          // the step ran
    LIFECYCLE_NOT_AVAILABLE, // its subsystem is not built yet
    LIFECYCLE_END_OK,        // the step did its work and the program ends (installer switches)
    LIFECYCLE_END_FAILED,    // the program cannot go on
};

struct TLifeCycleRecord {
    int step; // the start-up step (1-9) or 0 for the shut-down
    std::string name;
    TLifeCycleResult result;
    double milliseconds;
};

class CApplicationLifeCycle {
public:
    CApplicationLifeCycle();  // the settings reader and the date names
    ~CApplicationLifeCycle(); // frees the settings reader and the configuration manager

    // Runs the start-up steps in order. TRUE when the program goes on; FALSE when it ends
    // (GetExitCode tells how).
    BOOL InitInstance(int argc, const char* const* argv);
    // Runs the shut-down steps of what the start-up did; the exit code.
    int ExitInstance();
    int GetExitCode() const { return m_exitCode; }

    const CMovantoCommandLine& GetCommandLine() const { return m_commandLine; }
    const std::vector<TLifeCycleRecord>& GetLog() const { return m_log; }

    // Opens the file named on the command line; set by the program once its loaders exist.
    using FileOpener = bool (*)(const char* path);
    static void SetFileOpener(FileOpener opener);
    // Opens a file the way the command line's is opened (the menus' recent files and demo
    // project); false without an opener or when the file did not open.
    static bool OpenFileAsAtStartUp(const char* path);
    // Creates the screen layout manager with the main screen to restore (true when it exists)
    // and deletes it at exit, saving the layouts; set by the program from the screen layout.
    using LayoutManagerCreator = bool (*)(int initialNumber);
    using LayoutManagerDeleter = void (*)();
    static void SetLayoutManagerCreator(LayoutManagerCreator create, LayoutManagerDeleter destroy);

    // A step the program's windows provide: the step of that name (start-up or shut-down) runs
    // it in place of its own; null gives the step back its own.
    using StepFunction = TLifeCycleResult (*)(CApplicationLifeCycle& app);
    static void SetStepFunction(const char* name, StepFunction run);
    // Called right after the settings were read at start-up (null: none); the production wizards
    // refresh the shortcut to the style music folder with it.
    static void SetSettingsLoadedHook(void (*hook)());

    // The AutoPlay handler entries, written at start and by the register switch and removed at
    // exit and by the unregister switch; set by the object editing once it is there.
    struct TAutoPlayHooks {
        void (*registerHandlers)(bool onlyOnDemand);
        void (*unregisterHandlers)(bool all);
    };
    static void SetAutoPlayHooks(const TAutoPlayHooks* hooks);

    // The program's own filters and COM modules of "RegModule", registered by the register
    // switch and unregistered by the unregister switch (never at a plain start); set by the
    // capture engine. Each answers how many modules it reached.
    struct TModuleRegistrationHooks {
        int (*registerModules)();
        int (*unregisterModules)();
    };
    static void SetModuleRegistrationHooks(const TModuleRegistrationHooks* hooks);

    // The named mutex that marks a running instance.
    static const char* const kInstanceMutexName;

    struct TStep {
        int step;
        const char* name;
        TLifeCycleResult (*run)(CApplicationLifeCycle& app);
    };

private:
    bool RunSteps(const TStep* steps, size_t count);
    friend struct LifeCycleSteps;

    CMovantoCommandLine m_commandLine;
    std::vector<TLifeCycleRecord> m_log;
    HANDLE m_instanceMutex = nullptr;
    CUsageCounters* m_usageCounters = nullptr;
    bool m_iniRegistry = false;
    bool m_running = false; // the start-up ran (also in part): the shut-down is owed
    bool m_locks = false;
    bool m_sampleBase = false;
    bool m_settingsLoaded = false;
    bool m_lastRunEndedNormally = true; // read by the settings step, before it marks this run
    int m_exitCode = 0;
};
