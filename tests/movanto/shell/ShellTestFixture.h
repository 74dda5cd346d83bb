// Small fixtures of the shell's tests: a settings file of its own, scripted answers and a
// program folder of its own.
#pragma once

#include "shell/AppObject.h"
#include "core/ConfigurationManager.h"

#include "TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace shelltest {

struct SettingsFile {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("movanto.ini");
    SettingsFile() { CNelk4App::SetSettingsFile(path.c_str()); }
    ~SettingsFile() { CNelk4App::SetSettingsFile(nullptr); }
    std::string Text() const { return testsupport::ReadFileText(path); }
};

struct ScriptedAnswers {
    std::vector<win32::Question> asked;
    int answer;
    explicit ScriptedAnswers(int a) : answer(a) {
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q);
            return answer;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(nullptr); }
};

// Points the program folder at a temporary folder for the test's lifetime.
struct ProgramFolder {
    testsupport::ScopedTempDir dir;
    std::string previous;
    bool hadPrevious;
    ProgramFolder() {
        const char* p = std::getenv("MOVANTO_PROGRAM_DIR");
        hadPrevious = p != nullptr;
        previous = p ? p : "";
        setenv("MOVANTO_PROGRAM_DIR", dir.str().c_str(), 1);
        ReleaseConfigurationManager(); // it keeps the program folder it found first
    }
    ~ProgramFolder() {
        if (hadPrevious)
            setenv("MOVANTO_PROGRAM_DIR", previous.c_str(), 1);
        else
            unsetenv("MOVANTO_PROGRAM_DIR");
        ReleaseConfigurationManager();
    }
    std::string file(const std::string& name) const { return dir.file(name); }
};

} // namespace shelltest
