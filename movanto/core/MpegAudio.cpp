// MPEG audio frame lengths and the first audio frame of a file, over the imaging library's MPEG
// audio reader.
#include "core/ID3v2.h"

#include "imaging/MpegAudio.h"

int GetMpegFrameLength(const unsigned char header[4]) {
    return MpegFrameLength(header);
}

int64_t FindAudioStart(FILE* stream, int64_t from, int64_t fileSize) {
    if (!stream || from < 0 || fseeko(stream, from, SEEK_SET) != 0)
        return -1;
    unsigned char window[4];
    if (fread(window, 1, 4, stream) != 4)
        return -1;
    for (int64_t p = from; p < fileSize; ++p) {
        const int length = GetMpegFrameLength(window);
        if (length > 0) {
            unsigned char next[4];
            if (fseeko(stream, p + length, SEEK_SET) == 0 && fread(next, 1, 4, stream) == 4 &&
                GetMpegFrameLength(next) > 0)
                return p;
            if (fseeko(stream, p + 4, SEEK_SET) != 0)
                return -1;
        }
        const int c = fgetc(stream);
        if (c == EOF)
            return -1;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = window[3];
        window[3] = static_cast<unsigned char>(c);
    }
    return -1;
}
