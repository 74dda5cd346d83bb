// Audio that cannot be played from its source directly, copied once into wave files that become
// wave projects: the progress callback handed to the import modules, the split of a reader's
// audio into one or three wave projects, and the factory of the default exporter.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

#define IDS_IMPORT_PROGRESS 1556     // "Importation en cours..."
#define IDS_CONVERSION_PROGRESS 1548 // "Conversion en cours..."
#define IDS_AUDIO_PROTECTED 4948     // the media path
#define IDS_SPLIT_DISK_FULL 5211     // the target path

// Bytes of samples read per step of the split.
#define SPLIT_READ_BYTES 131072

// The progress interface of the import modules' audio operation (three slots, no base).
struct WorkSimpleCallback {
    // 0: the six words of the module; the display runs from the second to the fourth.
    virtual HRESULT WorkStart(int32_t a, int32_t start, int32_t c, int32_t end, int32_t e, int32_t f) = 0;
    // 1: E_FAIL asks the module to stop.
    virtual HRESULT WorkStep(int32_t position, int32_t ignored) = 0;
    // 2
    virtual HRESULT WorkEnd() = 0;

protected:
    ~WorkSimpleCallback() = default;
};

// The program's progress display behind the module's work; Escape stops it.
class CWorkSimple final : public WorkSimpleCallback {
public:
    HRESULT WorkStart(int32_t a, int32_t start, int32_t c, int32_t end, int32_t e, int32_t f) override;
    HRESULT WorkStep(int32_t position, int32_t ignored) override;
    HRESULT WorkEnd() override;
};

// Splits the audio of a reader into count (1 or 3) wave projects named after targetPath in its
// folder: with three outputs, channels 1-2, 3-4 and 5-6 of the source, each output stereo when
// the source has more than one channel, else mono. audio may be null when readerObject answers
// IWOXBasicAudioReader; a reader without audio information is opened here (with name) and closed
// again. True when every project was completed and handed out in outputs[0 .. count). Too little
// free space is told (message 5211) before anything is made. Escape, a read error or a write
// error ends the split with false and deletes the projects it made together with their files.
bool SplitReaderAudio(IUnknown* readerObject, IWOXBasicAudioReader* audio, const char* name,
                      ProjektInfo** outputs, int32_t count, int32_t ignored, const char* targetPath,
                      uint32_t flags);

// Stream kinds of a reader's stream information (its format code) that the extraction tells apart.
#define AUDIO_KIND_PLAIN 0
#define AUDIO_KIND_OWN_FILE 1
#define AUDIO_KIND_MODULE 2
#define AUDIO_KIND_MULTICHANNEL 4
#define AUDIO_KIND_MIXED 0x20
#define AUDIO_KIND_WAX 0x200
#define AUDIO_KIND_SURROUND 0x2000
#define AUDIO_KIND_NONE 0x4000
// The source project's flag once its audio was copied into wave projects.
#define PI_FLAG_AUDIO_IMPORTED 0x20000000u

// Copies the audio of the media file that sourceProject represents (it carries the file's
// reader) into wave projects: 3 when a 6-channel source of kind 4, 0x20 or 0x2000 was split into
// three stereo projects (the first in *projectOut), -1 when that split failed, else 1 with
// *projectOut null. The target is targetWavePath with the extension ".WAV", or the wave name the
// folder rules give the media file. The other ways of extraction (the import modules' own audio
// operation, the capture engine's DirectShow load) are not part of this program yet: they are
// logged and give no project.
int32_t ImportObjectAudio(const char* mediaPath, int32_t* out1, int32_t* out2, int32_t ignored,
                          ProjektInfo* sourceProject, ProjektInfo** projectOut, int32_t mode,
                          const char* targetWavePath, uint32_t flags);

// The exporter object of the export module "woxexp.dll", or null when the module is not there or
// refuses the class.
IUnknown* CreateDefaultExporter();
