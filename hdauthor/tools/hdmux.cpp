// hdmux: writes a Blu-ray clip stream (.m2ts) from elementary-stream files, through the
// library's exported multiplexer; with --ps an HD DVD program stream (.evo/.vob) instead.
//
//   hdmux -o out.m2ts (--h264 FILE | --mpeg2 FILE) [--ac3 FILE]... [--lpcm FILE.wav]...
//         [--graphics FILE]... [--piece BYTES] [--ps] [-q]
#include "hdauthor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Input {
    std::string path;
    uint32_t flags = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t begin = 0; // first byte of the elementary data (after a WAVE header)
    size_t end = 0;
    size_t pos = 0;
    MuxStream stream = nullptr;
    std::vector<uint8_t> waveFormat; // 18-byte WAVEFORMATEX of an LPCM input
    bool mpeg2 = false;
    bool graphics = false;
    bool waiting = false; // its next piece found no room in the multiplexer
};

// Maps the input file; on failure *why says what is wrong with it.
bool MapFile(Input& in, std::string* why) {
    const int fd = open(in.path.c_str(), O_RDONLY);
    if (fd < 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
        *why = S_ISREG(st.st_mode) ? "the file is empty" : "not a file";
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    const int mapError = errno;
    close(fd);
    if (p == MAP_FAILED) {
        *why = std::string("cannot be read: ") + std::strerror(mapError);
        return false;
    }
    in.data = static_cast<const uint8_t*>(p);
    in.size = static_cast<size_t>(st.st_size);
    in.end = in.size;
    return true;
}

uint32_t Le16(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}

// Finds the fmt and data chunks of a WAVE file; an extensible PCM format is given as plain PCM.
bool ReadWave(Input& in, std::string* why) {
    const uint8_t* d = in.data;
    if (in.size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        *why = "not a WAVE file";
        return false;
    }
    size_t pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= in.size) {
        const uint32_t size = Le32(d + pos + 4);
        const size_t body = pos + 8;
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && size >= 16 && body + 16 <= in.size) {
            in.waveFormat.assign(d + body, d + body + 16);
            in.waveFormat.resize(18, 0);
            const uint32_t tag = Le16(d + body);
            if (tag == 0xFFFE && size >= 40 && body + 26 <= in.size && Le16(d + body + 24) == 1)
                in.waveFormat[0] = 1, in.waveFormat[1] = 0;
            haveFormat = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0 && haveFormat) {
            in.begin = in.pos = body;
            in.end = body + size <= in.size ? body + size : in.size;
            if (in.end == in.begin) {
                *why = "WAVE file without samples";
                return false;
            }
            return true;
        }
        pos = body + size + (size & 1);
    }
    *why = "WAVE file without fmt and data chunks";
    return false;
}

bool StartCodeAt(const uint8_t* d, size_t i, size_t n) {
    return i + 4 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

// The next MPEG-2 unit from pos: one picture, a sequence header with the picture after it, or
// the sequence end code alone.
size_t NextMpeg2Unit(const Input& in) {
    const uint8_t* d = in.data;
    const size_t n = in.end;
    size_t i = in.pos;
    if (StartCodeAt(d, i, n) && d[i + 3] == 0xB7)
        return i + 4;
    bool pictureSeen = StartCodeAt(d, i, n) && d[i + 3] == 0x00;
    for (i += 4; i + 4 <= n; ++i) {
        if (d[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (!StartCodeAt(d, i, n))
            continue;
        const uint8_t code = d[i + 3];
        if (code == 0xB3 || code == 0xB7)
            return i;
        if (code == 0x00) {
            if (pictureSeen)
                return i;
            pictureSeen = true;
        }
    }
    return n;
}

// Whether a sequence header comes before some picture start.
bool HoldsMpeg2Picture(const Input& in) {
    bool header = false;
    for (size_t i = in.begin; i + 4 <= in.end; ++i) {
        if (in.data[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (!StartCodeAt(in.data, i, in.end))
            continue;
        if (in.data[i + 3] == 0xB3)
            header = true;
        else if (in.data[i + 3] == 0x00 && header)
            return true;
    }
    return false;
}

// Where an H.264 stream's last access unit begins, and whether that unit is whole. Nothing in
// the stream says where a picture ends: the last one is decoded (with the parameter sets before
// it), and one whose slices run out of bytes or need concealing was cut short.
struct LastPicture {
    size_t start = 0;
    bool cut = false;
};

LastPicture CheckLastH264Picture(const Input& in) {
    LastPicture last;
    const uint8_t* d = in.data;
    const size_t n = in.end;
    // NAL units: (first byte after the start code, start of the start code).
    std::vector<std::pair<size_t, size_t>> units;
    for (size_t i = in.begin; i + 3 < n; ++i) {
        if (d[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            units.emplace_back(i + 3, i > in.begin && d[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    const auto type = [&](size_t k) { return static_cast<uint32_t>(d[units[k].first] & 0x1F); };
    const auto vcl = [&](size_t k) { return type(k) == 1 || type(k) == 5; };
    // The last slice that begins a picture (first_mb_in_slice 0), and the units before it that
    // open its access unit.
    size_t k = units.size();
    while (k > 0 && !(vcl(k - 1) && units[k - 1].first + 1 < n && (d[units[k - 1].first + 1] & 0x80)))
        --k;
    if (k == 0)
        return last;
    size_t first = k - 1;
    while (first > 0 && !vcl(first - 1))
        --first;
    last.start = units[first].second;
    // The parameter sets in force: the last of each before the access unit.
    std::vector<uint8_t> bytes;
    for (uint32_t wanted : {7u, 8u}) {
        for (size_t j = first; j-- > 0;) {
            if (type(j) != wanted)
                continue;
            const size_t end = units[j + 1].second;
            bytes.insert(bytes.end(), {0, 0, 1});
            bytes.insert(bytes.end(), d + units[j].first, d + end);
            break;
        }
    }
    bytes.insert(bytes.end(), d + last.start, d + n);
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (ctx && packet && frame && av_new_packet(packet, static_cast<int>(bytes.size())) == 0) {
        ctx->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
        ctx->flags2 |= AV_CODEC_FLAG2_SHOW_ALL; // shown without the pictures it refers to
        ctx->thread_count = 1;
        std::memcpy(packet->data, bytes.data(), bytes.size());
        if (avcodec_open2(ctx, codec, nullptr) == 0) {
            last.cut = avcodec_send_packet(ctx, packet) == AVERROR_INVALIDDATA;
            avcodec_send_packet(ctx, nullptr);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                last.cut = last.cut || frame->decode_error_flags != 0;
                av_frame_unref(frame);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return last;
}

bool IsMarker(const uint8_t* p, size_t left) {
    return left >= 4 && (std::memcmp(p, "RIFF", 4) == 0 || std::memcmp(p, "END ", 4) == 0);
}

// The clip is written under a temporary name beside the output and renamed once it is
// complete, so a failed run leaves no partial file behind. The multiplexer hands over
// 6144-byte units; they go out in blocks of kBlock, as one write() each costs as much kernel
// time for 4 KiB as for a block. A thread of its own writes the blocks while the next ones
// are made: the kernel's share of a write (page cache, the file system's blocks) is as large
// as the multiplexer's.
struct Output {
    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kBlocks = 4;

    std::string path;
    std::string temp;  // empty when the output is written directly
    std::string final; // what the temporary is renamed to
    int fd = -1;

    // Blocks in ring order: the one being filled, then those handed to the writer
    // [firstHanded, firstHanded + handed), each with its length.
    std::vector<uint8_t> blocks;
    size_t current = 0;
    size_t filled = 0;
    size_t lengths[kBlocks] = {};
    size_t firstHanded = 0;
    size_t handed = 0;
    bool closing = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread writer;
    std::atomic<int> writeError{0};

    bool Open(std::string* why) {
        blocks.resize(kBlocks * kBlock);
        if (!OpenFile(why))
            return false;
        try {
            writer = std::thread([this] { WriteBlocks(); });
        } catch (const std::system_error& e) {
            *why = e.what();
            return false;
        }
        return true;
    }

    bool OpenFile(std::string* why) {
        // A link keeps pointing at the clip: the temporary goes beside the file it names.
        std::string target = path;
        bool direct = false;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char* real = realpath(path.c_str(), nullptr);
            direct = real == nullptr; // a link to nothing yet is written through
            if (real)
                target = real;
            std::free(real);
        }
        // A device or pipe cannot be replaced by a rename either.
        if (direct || (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
            fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0)
                *why = std::strerror(errno);
            return fd >= 0;
        }
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string pattern = folder + "." + name + ".XXXXXX";
        fd = mkstemp(pattern.data());
        if (fd < 0) {
            *why = std::strerror(errno);
            return false;
        }
        temp = pattern;
        final = target;
        // mkstemp makes the file private; the clip gets the permissions of any new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return true;
    }

    // The writer: each handed block in turn, until closing with none left. After a failure the
    // blocks are only given back.
    void WriteBlocks() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return handed > 0 || closing; });
            if (handed == 0)
                return;
            const uint8_t* data = blocks.data() + firstHanded * kBlock;
            const size_t length = lengths[firstHanded];
            held.unlock();
            int error = 0;
            for (size_t done = 0; done < length && writeError.load() == 0;) {
                const ssize_t n = write(fd, data + done, length - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = n < 0 ? errno : EIO;
                    break;
                }
                done += static_cast<size_t>(n);
            }
            held.lock();
            if (error && writeError.load() == 0)
                writeError.store(error);
            firstHanded = (firstHanded + 1) % kBlocks;
            --handed;
            changed.notify_all();
        }
    }

    // Hands the filled part of the current block to the writer and takes the next free one.
    void Hand() {
        std::unique_lock<std::mutex> held(lock);
        lengths[current] = filled;
        ++handed;
        changed.notify_all();
        changed.wait(held, [this] { return handed < kBlocks; });
        current = (firstHanded + handed) % kBlocks;
        filled = 0;
    }

    // Waits for the blocks handed so far; their write error, or 0.
    int WriteError() {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return handed == 0; });
        return writeError.load();
    }

    bool Put(const uint8_t* data, size_t length) {
        if (writeError.load())
            return false;
        while (length > 0) {
            const size_t n = std::min(length, kBlock - filled);
            std::memcpy(blocks.data() + current * kBlock + filled, data, n);
            filled += n;
            data += n;
            length -= n;
            if (filled == kBlock)
                Hand();
        }
        return true;
    }

    // Ends the writer once it wrote what it was handed.
    void StopWriter() {
        if (!writer.joinable())
            return;
        {
            std::lock_guard<std::mutex> held(lock);
            closing = true;
        }
        changed.notify_all();
        writer.join();
    }

    // Writes the rest, closes and renames the complete clip; false with *why when that fails.
    bool Commit(std::string* why) {
        if (filled > 0)
            Hand();
        StopWriter();
        const int error = writeError.load();
        const bool closed = close(fd) == 0;
        const int closeError = errno;
        fd = -1;
        if (error || !closed) {
            *why = std::strerror(error ? error : closeError);
            return false;
        }
        if (temp.empty())
            return true;
        // An earlier clip is swapped with the new one and then removed: a rename over it would
        // have ext4 write the whole new clip out before returning.
        if (syscall(SYS_renameat2, AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) == 0) {
            unlink(temp.c_str());
            temp.clear();
            return true;
        }
        if (std::rename(temp.c_str(), final.c_str()) != 0) {
            *why = std::strerror(errno);
            return false;
        }
        temp.clear();
        return true;
    }

    ~Output() {
        // A failed run: what is still handed is not written.
        int none = 0;
        writeError.compare_exchange_strong(none, ECANCELED);
        StopWriter();
        if (fd >= 0)
            close(fd);
        if (!temp.empty())
            unlink(temp.c_str());
    }
};

uint32_t WriteOut(uintptr_t user, const uint8_t* data, uint32_t length) {
    Output& out = *reinterpret_cast<Output*>(user);
    return out.Put(data, length) ? 0 : 29; // ERROR_WRITE_FAULT
}

constexpr HdErrorCode kEndOfVideo = 0x04010BBCu; // no picture in the video input
constexpr HdErrorCode kQueueOverflow = 0x04010BC9u; // no room for the piece in its stream's queue

// The H.264 header parser's codes, which have no text of their own.
bool IsH264ParserCode(HdErrorCode code) {
    return (code >> 24) == 0x85;
}

// Prints the failure with the name of the file it concerns and the code's text.
int Fail(const std::string& file, HdErrorCode code) {
    char text[512] = {};
    ErrorToString(code, text, sizeof text);
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = '\0';
    const char* shown = n                        ? text
                        : IsH264ParserCode(code) ? "H.264 data cannot be parsed"
                                                 : "error without text";
    std::fprintf(stderr, "hdmux: %s: 0x%08X %s\n", file.c_str(), code, shown);
    return 2;
}

int Fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "hdmux: %s: %s\n", file.c_str(), why.c_str());
    return 2;
}

void Usage() {
    std::fprintf(stderr, "usage: hdmux -o out.m2ts (--h264 FILE | --mpeg2 FILE) [--ac3 FILE]... "
                         "[--lpcm FILE.wav]... [--graphics FILE]... [--piece BYTES] [--ps] [-q]\n");
}

// Closes the multiplexer after a failure and reports it; the temporary output goes with `out`.
int Abandon(MuxerContext mux, const std::string& file, HdErrorCode code, Output& out) {
    ExitMuxer(mux);
    if (const int error = out.WriteError())
        return Fail(out.path, std::string("cannot be written: ") + std::strerror(error));
    return Fail(file, code);
}

} // namespace

int main(int argc, char** argv) {
    Output out;
    std::vector<Input> inputs;
    size_t piece = 65536;
    bool quiet = false;
    bool program = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        Input in;
        if (a == "-q") {
            quiet = true;
            continue;
        }
        if (a == "--ps") {
            program = true;
            continue;
        }
        if (!hasValue) {
            Usage();
            return 1;
        }
        const std::string v = argv[++i];
        if (a == "-o") {
            out.path = v;
            continue;
        }
        if (a == "--piece") {
            piece = std::strtoul(v.c_str(), nullptr, 10);
            if (piece < 16 || piece > (1u << 24)) {
                Usage();
                return 1;
            }
            continue;
        }
        in.path = v;
        if (a == "--h264")
            in.flags = MUX_STREAM_H264;
        else if (a == "--mpeg2")
            in.flags = MUX_STREAM_MPEG2, in.mpeg2 = true;
        else if (a == "--ac3")
            in.flags = MUX_STREAM_AC3;
        else if (a == "--lpcm")
            in.flags = MUX_STREAM_LPCM;
        else if (a == "--graphics")
            in.flags = MUX_STREAM_BD_GRAPHICS, in.graphics = true;
        else {
            Usage();
            return 1;
        }
        inputs.push_back(in);
    }
    size_t videos = 0;
    for (const Input& in : inputs)
        videos += (in.flags == MUX_STREAM_H264 || in.mpeg2) ? 1 : 0;
    if (out.path.empty() || videos != 1) {
        Usage();
        return 1;
    }
    // The video stream goes first.
    for (size_t k = 0; k < inputs.size(); ++k)
        if (inputs[k].flags == MUX_STREAM_H264 || inputs[k].mpeg2)
            std::swap(inputs[0], inputs[k]);
    for (Input& in : inputs) {
        std::string why;
        if (!MapFile(in, &why))
            return Fail(in.path, why);
        if (in.flags == MUX_STREAM_LPCM && !ReadWave(in, &why))
            return Fail(in.path, why);
    }
    // MPEG-2 video without a sequence header and a picture (an H.264 stream has neither) holds no
    // picture, however large it is.
    if (inputs[0].mpeg2 && !HoldsMpeg2Picture(inputs[0]))
        return Fail(inputs[0].path, kEndOfVideo);
    // A picture cut short at the file's end would go out damaged: it is left out.
    if (inputs[0].flags == MUX_STREAM_H264) {
        const LastPicture last = CheckLastH264Picture(inputs[0]);
        if (last.cut) {
            std::fprintf(stderr, "hdmux: %s: the last picture is cut short and is left out\n", inputs[0].path.c_str());
            inputs[0].end = last.start;
        }
    }
    {
        std::string why;
        if (!out.Open(&why))
            return Fail(out.path, "cannot be created: " + why);
    }
    const uintptr_t user = reinterpret_cast<uintptr_t>(&out);
    MuxerContext mux = nullptr;
    HdErrorCode r = program ? InitMuxer(&mux, 0, WriteOut, user) : InitBlurayMuxer(&mux, 0, WriteOut, user);
    if (r)
        return Fail(out.path, r);
    for (Input& in : inputs) {
        r = AddStream(mux, 0, 0, in.flags, &in.stream);
        if (!r && !in.waveFormat.empty())
            r = MuxData(mux, in.stream, in.waveFormat.data(), 18, nullptr, MUX_DATA_WAVEFORMAT);
        if (r)
            return Abandon(mux, in.path, r, out);
    }
    uint64_t total = 0, done = 0;
    for (const Input& in : inputs)
        total += in.end - in.begin;
    int shown = -1;
    // Feed the input that is furthest behind, so the streams stay close in time. An input whose
    // piece the multiplexer has no room for waits until another input was taken: the multiplexer
    // holds it back for a stream that is behind in time (short audio beside long video is so).
    for (;;) {
        Input* next = nullptr;
        double least = 2.0;
        for (Input& in : inputs) {
            if (in.pos >= in.end || in.waiting)
                continue;
            const double part =
                static_cast<double>(in.pos - in.begin) / static_cast<double>(in.end - in.begin);
            if (part < least)
                least = part, next = &in;
        }
        if (!next) {
            // Every input that is left waits for room: the multiplexer cannot go on.
            for (Input& in : inputs)
                if (in.waiting)
                    return Abandon(mux, in.path, kQueueOverflow, out);
            break;
        }
        Input& in = *next;
        size_t end;
        if (in.graphics)
            end = in.end; // the whole segment stream in one piece
        else if (in.mpeg2)
            end = NextMpeg2Unit(in);
        else {
            end = in.pos + piece < in.end ? in.pos + piece : in.end;
            // A piece of samples must not look like a header or an end marker.
            while (end < in.end && IsMarker(in.data + end, in.end - end))
                ++end;
        }
        const size_t n = end - in.pos;
        if (n > 0xFFFFFFFFu)
            return Abandon(mux, in.path, 0x80070057u, out);
        // The mapped input stays until the end: the multiplexer reads it in place.
        r = MuxData(mux, in.stream, in.data + in.pos, static_cast<uint32_t>(n), nullptr, MUX_DATA_KEEP);
        if (r == kQueueOverflow) {
            in.waiting = true;
            continue;
        }
        for (Input& other : inputs)
            other.waiting = false;
        // An audio stream is told where it ends, or the multiplexer waits for more of it while
        // the other streams' queues fill up.
        if (!r && end == in.end && (in.flags == MUX_STREAM_LPCM || in.flags == MUX_STREAM_AC3))
            r = MuxData(mux, in.stream, "END ", 4, nullptr, 0);
        if (r)
            return Abandon(mux, in.path, r, out);
        in.pos = end;
        done += n;
        const int percent = static_cast<int>(done * 100 / (total ? total : 1));
        if (!quiet && percent / 5 != shown / 5) {
            shown = percent;
            std::fprintf(stderr, "hdmux: %3d%%\n", percent);
        }
    }
    r = ExitMuxer(mux);
    if (const int error = out.WriteError())
        return Fail(out.path, std::string("cannot be written: ") + std::strerror(error));
    // The end of the multiplex reports on the video's last units, or on the clip as a whole.
    if (r)
        return Fail(r == kEndOfVideo || IsH264ParserCode(r) ? inputs[0].path : out.path, r);
    std::string why;
    if (!out.Commit(&why))
        return Fail(out.path, "cannot be written: " + why);
    if (!quiet)
        std::fprintf(stderr, "hdmux: wrote %s\n", out.path.c_str());
    return 0;
}
