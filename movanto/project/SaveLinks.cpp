#include "project/SaveLinks.h"

#include "AudioEffects/ChainSetFiles.h"

#include "project/KeptChunks.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectWriter.h"
#include "project/WaveProjectLoading.h"

#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"

#include <cstdio>
#include <cstring>

// A kept "LIST" payload (list type first) written back as it was read.
static int WriteKeptList(ProjektInfo* project, FOURCC listType, const char* fileName, HMMIO file) {
    const std::vector<uint8_t>* kept = FindKeptChunk(project, {listType, 0});
    if (!kept || kept->size() < 4)
        return -1;
    MMCKINFO list;
    if (!OpenListChunk(file, &list, listType))
        return 0;
    if (!WriteChunkData(file, kept->data() + 4, static_cast<int32_t>(kept->size() - 4), fileName))
        return 0;
    return CloseChunk(file, &list);
}

int WritePhysList(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags,
                  int32_t* counter) {
    return WritePhysicalProjectList(arrangement, fileName, file, 1, flags, counter);
}

int WriteMasterEffectChain(ProjektInfo* arrangement, const char* fileName, HMMIO file) {
    if (arrangement && arrangement->pi_MasterAudioFXChains)
        return SaveMasterChains(file, arrangement, 0) ? 1 : 0;
    int kept = WriteKeptList(arrangement, CKID_AUFX, fileName, file);
    return kept >= 0 ? kept : 1; // no chain: nothing to write
}

int SaveProjektAsWaveFile(ProjektInfo* project) {
    // Its own path: the wave file it was made from, else its file name as a wave file.
    if (!project)
        return 0;
    char path[MAX_PATH] = {};
    if (project->pi_OriginalFileNameForHDP[0]) {
        std::snprintf(path, sizeof path, "%s", project->pi_OriginalFileNameForHDP);
    } else {
        CombinePath(path, project->pi_DirName, project->pi_FileName);
        char* dot = std::strrchr(path, '.');
        if (dot && !std::strchr(dot, '/'))
            *dot = '\0';
        if (std::strlen(path) + 4 >= sizeof path)
            return 0;
        std::strcat(path, ".WAV");
    }
    return SaveProjektAsWaveFile(path, project);
}

static StandardMidiFileWriter gMidiFileWriter = nullptr;

void SetStandardMidiFileWriter(StandardMidiFileWriter writer) {
    gMidiFileWriter = writer;
}

int WriteStandardMidiFile(ProjektInfo* midiProject, const char* fileName, double tempo) {
    if (!gMidiFileWriter) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return gMidiFileWriter(midiProject, fileName, tempo);
}

// The mark is kept with the project's other kept data, so a freed project's mark never passes
// to a new record at the same address.
static const KeptChunkKey kOnDiscMark = {0, 0};

void SetVIPHasDiscProject(ProjektInfo* project) {
    KeepChunk(project, kOnDiscMark, nullptr, 0);
}

void SetVIPHasDiscProject(ProjektInfo* project, int flag) {
    if (flag)
        SetVIPHasDiscProject(project);
    else
        ForgetKeptChunk(project, kOnDiscMark);
}

int VIPHasDiscProject(const ProjektInfo* project) {
    return FindKeptChunk(project, kOnDiscMark) ? 1 : 0;
}
