// The crash handling: a report "Crash.log" and crash backups of the open projects in the folder
// "Crash", the crash dialog (the program's own requester on the screen; OK ends the process with
// -1), and an immediate end after more than 100 exceptions.
#pragma once

#include <windows.h>

#include <string>

// The folder "Crash" below the user-data folder (created when missing), with a separator.
std::string GetCrashFolder();
// Writes the report and the backups; returns the path of the report ("" when it failed).
std::string WriteCrashReport(DWORD exceptionCode, const char* where);
// Handles one structured exception: counts it, writes the report, asks, and ends the process.
// The answer of the crash dialog is taken through the answer hook.
void HandleCrash(DWORD exceptionCode, void* exceptionPointers);
int GetCrashCount();

// Writes crash backups of the open projects into the folder; set by the project files.
using CrashBackupWriter = int (*)(const char* folder);
void SetCrashBackupWriter(CrashBackupWriter writer);
// Sends the written report to the service (the online services set it at start-up); the crash
// dialog then offers the sending.
using CrashReportSender = bool (*)(const char* reportPath);
void SetCrashReportSender(CrashReportSender sender);
// How the process ends (tests replace it); null restores _exit.
using ProcessTerminator = void (*)(int code);
void SetCrashTerminator(ProcessTerminator terminator);
void ResetCrashCount();
// A crash log or crash backup newer than the last check: recovery is offered at start-up.
bool IsCrashRecoveryDue();
// Remembers that the crash files were looked at now.
void MarkCrashFilesChecked();
// Installs the signal handlers that turn faults of this process into HandleCrash, and the
// multimedia timers' hook (InstallTimerCrashHook).
void InstallCrashSignalHandlers();
// A timer callback that throws (the plug-in feeder, the video clock) comes to HandleCrash with
// TIMER_CALLBACK_EXCEPTION_CODE; the timer is not called again.
#define TIMER_CALLBACK_EXCEPTION_CODE 0xE06D7363u
void InstallTimerCrashHook();
