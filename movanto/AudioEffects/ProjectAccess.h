// Project access for effects: value handles that copy the figures an effect needs and carry the
// record pointer for the next call, and the project operations effects may use.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
class CAudioHost;

struct TProjectHandle {
    int32_t sampleRate;
    int32_t kindBits; // 0x1 open arrangement, 0x2 type arrangement, 0x4 type wave project
    int32_t trackCount;
    int32_t zero3;
    int64_t size; // pi_Size
    ProjektInfo* project;
#if INTPTR_MAX == INT32_MAX
    int32_t zero7;
#endif
};

struct TTrackHandle {
    int32_t length;
    int32_t adding;
    int32_t bytesPerSample;
    int32_t channels;
    SampleInfo* track;
#if INTPTR_MAX == INT32_MAX
    int32_t zero5;
#endif
};

// The mark of every project: -1 when not marked.
int32_t GetProjectMark(const ProjektInfo* project);
void SetProjectMark(const ProjektInfo* project, int32_t mark);
// Every open wave project's mark := -1.
void ClearAllProjectMarks();

// Whether an effect may have the files of this wave project deleted: only noise-sample projects
// in the noise-sample folder and files in the user's temporary folder.
bool IsDeletableEffectProjectPath(const char* path);

class CProjectAccess {
public:
    explicit CProjectAccess(CAudioHost* host) : m_host(host) {}

    bool GetProjectFilePath(TProjectHandle project, char* buffer, int32_t size);  // 0
    TProjectHandle* FindNoiseSampleProject(TProjectHandle* out, int32_t variant); // 4
    TProjectHandle* GetExternalNoiseSampleProject(TProjectHandle* out);           // 7
    TProjectHandle* GetFirstArrangement(TProjectHandle* out);                     // 13
    void ClearProjectHandle(TProjectHandle* handle);                              // 17
    TProjectHandle* GetProjectHandle(TProjectHandle* out, ProjektInfo* project);  // 18
    ProjektInfo* GetProjectPointer(TProjectHandle project);                       // 19
    bool IsWaveProject(TProjectHandle project);                                   // 28
    bool DeleteProjectFiles(const char* file, int32_t withData);                  // 29
    int32_t CloseMarkedProjects(TProjectHandle project);                          // 34
    // Kinds 0, 1 (range), 4, 6, 7, 9 to 12, 14, 20 and 21; false for the others and a null project.
    bool GetProjectProperty(TProjectHandle project, int32_t kind, int64_t* value, double* real, char* text,
                            int32_t length);                                     // 47
    TTrackHandle* GetFirstTrack(TTrackHandle* out, TProjectHandle project);      // 43
    TTrackHandle* GetNextTrack(TTrackHandle* out, TTrackHandle track);           // 45
    TProjectHandle* GetNextProject(TProjectHandle* out, TProjectHandle project); // 46

    // Kinds 0, 1, 6 to 9, 11, 12, 14 and 21; kind 8 counts a change and answers false.
    bool SetProjectProperty(TProjectHandle project, int32_t kind, const int64_t* value, const double* real,
                            const char* text, int32_t length); // 50

    uint32_t ErrorFlags() const { return m_errors; }

private:
    CAudioHost* m_host;
    uint32_t m_errors = 0;
};

TTrackHandle MakeTrackHandle(SampleInfo* track);
