// ID3v2 tags (versions 2.2, 2.3 and 2.4) at the start of MP3 files: reading the tag, where the
// audio begins, the title, artist and album texts, and the repair of a file whose first audio
// frame does not follow its tag.
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

class ID3V2Tag;

class ID3V2Frame {
public:
    ID3V2Frame(ID3V2Tag* tag, const char id[4], uint16_t flags, const uint8_t* data, int32_t size);
    virtual ~ID3V2Frame();
    ID3V2Frame(const ID3V2Frame&) = delete;
    ID3V2Frame& operator=(const ID3V2Frame&) = delete;

    const char* GetId() const { return m_id; }
    uint16_t GetFlags() const { return m_flags; }
    int32_t GetKey() const { return m_key; }
    const uint8_t* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }
    int32_t GetTotalSize() const { return m_size + 10; }
    bool IsValid() const;
    // The text of a text frame, as UTF-8 (the first string for frames holding several); empty
    // for other frames and for data that are not text.
    std::string GetText() const;

private:
    char m_id[5];
    uint16_t m_flags;
    int32_t m_key;
    ID3V2Tag* m_tag;
    uint8_t* m_data;
    int32_t m_size;
};

class CommentFrame : public ID3V2Frame {
public:
    using ID3V2Frame::ID3V2Frame;
};
// A frame whose content is text: GetText decodes it by its encoding byte.
class TextFrame : public ID3V2Frame {
public:
    using ID3V2Frame::ID3V2Frame;
};
// A text frame that carries a date ("TDRC", "TYER").
class TimeStampFrame : public TextFrame {
public:
    using TextFrame::TextFrame;
};

class ID3V2Tag {
public:
    ID3V2Tag(); // an empty tag: version 3, no frames
    virtual ~ID3V2Tag();
    ID3V2Tag(const ID3V2Tag&) = delete;
    ID3V2Tag& operator=(const ID3V2Tag&) = delete;

    // Reads the 10-byte header. False on a stream error or when it is no tag header (the tag
    // stays empty).
    bool ReadHeader(FILE* stream);
    uint8_t GetVersion() const { return m_version; }
    uint8_t GetRevision() const { return m_revision; }
    uint8_t GetFlags() const { return m_flags; }
    int32_t GetSize() const { return m_size; }
    // Header, body and (2.4) footer.
    int64_t GetTotalSize() const { return m_total; }
    int GetIdLength() const;
    bool IsValidFrameId(const char* id) const;
    // Takes the frame; false (frame deleted) when it has no data or no valid id.
    bool AddFrame(ID3V2Frame* frame);
    ID3V2Frame* GetFrame(const char* id) const;
    size_t GetFrameCount() const { return m_frames.size(); }
    void Clear();

private:
    uint8_t m_version = 3;
    uint8_t m_revision = 0;
    uint8_t m_flags = 0;
    int32_t m_size = 0;
    int64_t m_total = 10;
    std::multimap<int32_t, ID3V2Frame*> m_frames;
};

class ID3V2Tags {
public:
    ID3V2Tags();
    explicit ID3V2Tags(const char* path);
    virtual ~ID3V2Tags();

    // Reads the tag and checks that the first audio frame follows it; offers the repair
    // (without asking when noQuestion is set). 1 when the check ran and the file is sound or was
    // repaired; 0 when it could not run, the user declined or the repair failed (the file is
    // then unchanged).
    int CheckAndRepair(const char* path, BOOL noQuestion);
    bool HasTag() const { return m_hasTag; }
    int GetTotalSize() const { return m_hasTag && m_tag ? static_cast<int>(m_tag->GetTotalSize()) : 0; }
    ID3V2Frame* GetFrame(const char* id) const { return m_tag ? m_tag->GetFrame(id) : nullptr; }
    bool AddFrame(ID3V2Frame* frame);
    // New zero-terminated UTF-8 texts (freed with delete[]); empty when the frame is missing.
    char* GetTitle() const;
    char* GetArtist() const;
    char* GetAlbum() const;
    ID3V2Tag* GetTag() const { return m_tag.get(); }

private:
    // Reads header and frames from the open file. The end of the frames is returned in *end.
    bool ReadTag(FILE* file, int64_t fileSize, int64_t* end);
    char* TextOf(const char* id) const;

    CString m_path;
    std::unique_ptr<ID3V2Tag> m_tag;
    bool m_hasTag = false;
};

BOOL HasID3v2Tag(const char* path);
char* GetID3v2Title(const char* path);
char* GetID3v2Artist(const char* path);
char* GetID3v2Album(const char* path);

// The file offset of the first MPEG audio frame at or after from (two frame headers in a row),
// or -1.
int64_t FindAudioStart(FILE* stream, int64_t from, int64_t fileSize);
// The length of the MPEG audio frame the header begins, 0 when it is no frame header (the
// imaging library's MPEG audio reader tells the rest of a header: imaging/MpegAudio.h).
int GetMpegFrameLength(const unsigned char header[4]);
// Replaces the first cutLength bytes of the file by the data: a new file is written beside it
// and renamed over it, so a failure leaves the file as it was.
bool ReplaceFileHead(const char* path, int64_t cutLength, const void* data, int32_t dataLength);
