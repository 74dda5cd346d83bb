// The MP3 reader (through the decoder component "mp3util.DLL"), the Ogg Vorbis reader (through
// the Ogg Vorbis decoder), the quick MPEG header probe and the ID3v1 lookup.
#pragma once

#include "Formate/import/AudioReader.h"
#include "Formate/import/OggVorbisDecoder.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>


// True when a valid MPEG audio frame header is found behind any ID3v2 tag (outs may be null):
// the length in sample frames, the 16-bit PCM format and the bit rate in kbit/s.
bool ProbeMP3File(const char* path, int64_t* length, WAVEFORMATEX* format, int32_t* bitRate);
// The probe's length (low 32 bits) and rate; 0 (rate untouched) when the probe fails.
uint32_t GetMP3LengthAndRate(const char* path, int32_t* rate);

// The ID3v1 texts of a file: title, artist and album (30 characters each at most) when its last
// 128 bytes are a tag. Logs under "LookUp ID3" and answers false otherwise.
struct TID3v1Texts {
    char title[31];
    char artist[31];
    char album[31];
    char year[5];
    char comment[31];
};
bool ReadID3v1Texts(const char* path, TID3v1Texts* texts);
// The ID3v1 title, artist and album of the file become the wave project's title, artist and album
// texts (the previous ones are freed). Nothing changes without a tag.
struct ProjektInfo;
void LookUpID3(const char* path, ProjektInfo* project);
// The recording side's look-up: the same checks and log lines, every text without its trailing
// blanks. The project's title, artist and album are replaced as LookUpID3 does; *year becomes the
// year field's number (0 when it holds none) and *comment a copy of the comment, allocated as the
// project's info texts are (free it with FreeID3Comment). Outs may be null. True when a tag was
// read; without one nothing changes.
bool LookUpID3Trimmed(const char* path, ProjektInfo* project, int32_t* year, char** comment);
void FreeID3Comment(char* comment);

class CMP3Reader final : public CBasicAudioReaderBase {
public:
    CMP3Reader();
    ~CMP3Reader();

    STDMETHODIMP CheckAudioFile(const char* path) override;
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* userInterface) override;
    STDMETHODIMP CloseAudio() override;
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override;
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override;
    STDMETHODIMP EndAudioRead() override;
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override;
    STDMETHODIMP GetAudioFileDetails(void* details) override;

    // Calls of the frame-table scan (tests count them).
    static int32_t FrameTableScans();

private:
    void* m_CreateFrameTable = nullptr;
    void* m_GetAudioFormat = nullptr;
    void* m_GetFrameSize = nullptr;
    void* m_DecompressData = nullptr;
    FILE* m_File = nullptr;
    WAVEFORMATEX m_Output{};
    int64_t m_FileSize = 0;
    int32_t m_FrameSize = 0;
    uint32_t* m_Table = nullptr; // GlobalAlloc memory
    int32_t m_FrameCount = 0;
    std::string m_Path;
    uint8_t* m_Decode = nullptr;
    size_t m_DecodeCapacity = 0;
    uint8_t* m_Read = nullptr;
    size_t m_ReadCapacity = 0;
    bool m_Opened = false;
    int32_t m_BitRate = 0;
    int64_t m_ProbeLength = 0;
    bool m_Probed = false;
    // Decoded samples before the first one of the file (the encoder's and the decoder's delay)
    // and the samples the file holds; a length of -1 when its first frame states no gap.
    int64_t m_StartSkip = 0;
    int64_t m_GaplessLength = -1;
    HMODULE m_Module = nullptr;
};

class COGGReader final : public CBasicAudioReaderBase {
public:
    COGGReader();
    ~COGGReader();

    STDMETHODIMP CheckAudioFile(const char* path) override;
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* userInterface) override;
    STDMETHODIMP CloseAudio() override;
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override;
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override;
    STDMETHODIMP EndAudioRead() override;
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override;
    STDMETHODIMP GetAudioFileDetails(void* details) override;

    // Seeks made by reads (tests count them).
    int32_t SeekCount() const { return m_Seeks; }

private:
    bool Open(const char* path);

    std::unique_ptr<COggVorbisDecoder> m_File; // null when closed
    int64_t m_Position = 0;
    int64_t m_Total = 0;
    long m_BitRate = 0;
    WAVEFORMATEX m_Output{};
    bool m_Alive = true;
    int32_t m_Seeks = 0;
};

IWOXBasicAudioReader* CreateMP3Reader();
IWOXBasicAudioReader* CreateOGGReader();
