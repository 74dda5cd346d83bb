// The audio readers beside plain loops of the libraries under them, in the same run, taking
// turns at going first:
// - IMA ADPCM wave file through CACMReader in 64 KiB reads beside libavcodec's adpcm_ima_wav
//   decoding the same blocks (goal: ratio <= 1.5);
// - one-second MP3 reads at random positions through CMP3Reader beside libmpg123 decoding them
//   after mpg123_seek (goal: ratio <= 2);
// - an Ogg Vorbis file read front to back through COGGReader beside a plain ov_read loop
//   (goal: ratio <= 1.1).
// Counters: ours_ms, peer_ms and ratio = ours / peer.
#include "Formate/import/AudioReader.h"
#include "Formate/import/audr_mp3.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Decodes the same generated files twice, through the program's readers and through the codec
// libraries, and reports the time ratio. Make runs an external tool to create each input in a
// temporary folder, and the path functions keep the result for later calls. Each benchmark hands
// SideBySide two lambdas that do the same reading job and return a sum of decoded values, so the
// work cannot be optimised away. The inputs exist before the timed rounds begin.
constexpr int kSeconds = 30;
constexpr int32_t kPiece = 65536;

// Makes the folder once per process. The component folder is set here too, because the benchmarks
// ask for an input path, and so come through here, before they call OpenAudio.
const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/bench_audio_readers.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        return std::string(name);
    }();
    return folder;
}

// Runs the command with "@" replaced by the new file's path.
std::string Make(const std::string& name, std::string command) {
    const std::string path = Folder() + "/" + name;
    // Replaces the first "@" and needs one to be there: without it find gives npos and replace
    // throws. In OggPath the source path comes before the "@", so that path must not contain one
    // itself.
    command.replace(command.find('@'), 1, path);
    // The tool's output is discarded; a failed command aborts the program rather than leaving a
    // benchmark without its input.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        std::abort();
    return path;
}

const std::string& ImaPath() {
    static const std::string p =
        Make("ima.wav", "sox -n -r 44100 -c 2 -e ima-adpcm @ synth " + std::to_string(kSeconds) +
                            " sine 200:6000 whitenoise vol 0.5");
    return p;
}

const std::string& Mp3Path() {
    static const std::string p = Make(
        "in.mp3",
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc='0.3*sin(2*PI*440*t)+0.1*sin(2*PI*3000*t)'"
        ":s=44100:d=" +
            std::to_string(kSeconds) + "\" -ac 2 -c:a libmp3lame -b:a 192k @");
    return p;
}

// Two steps: a plain wave file is made first and then encoded, so the folder holds both.
const std::string& OggPath() {
    static const std::string p = [] {
        const std::string wav =
            Make("src.wav", "sox -n -r 44100 -c 2 -b 16 @ synth " + std::to_string(kSeconds) +
                                " sine 200:6000 whitenoise vol 0.5");
        return Make("in.ogg", "oggenc -Q -q 4 " + wav + " -o @");
    }();
    return p;
}

// f has to return a value. DoNotOptimize uses it, which keeps the compiler from dropping the
// decoding behind it.
template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Adds up the milliseconds of both sides over the rounds. Both callables run once per round, so
// they must be repeatable and leave nothing open or moved on that would change the next round.
template <typename Ours, typename Peer>
void SideBySide(benchmark::State& state, const char* what, double goal, Ours ours, Peer peer) {
    double o = 0, p = 0;
    AlternateRounds(
        state, [&] { o += TimeMs(ours); }, [&] { p += TimeMs(peer); });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = o / rounds;
    state.counters["peer_ms"] = p / rounds;
    state.counters["ratio"] = o / p;
    std::printf("%s: ours / peer = %.3f (goal <= %.1f)\n", what, o / p, goal);
}

// ---- IMA ADPCM ----

struct WaveData {
    int channels = 0, rate = 0, blockAlign = 0;
    std::vector<uint8_t> data;
};

// Walks the chunks of a RIFF file. The first starts at byte 12, after the RIFF id, the size and
// the WAVE id; each has a 4-byte id, a 4-byte size and then its content. So p + 10, p + 12 and p +
// 20 are the channels, rate and block size at offsets 2, 4 and 12 of the format content.
WaveData ParseWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    WaveData w;
    for (size_t p = 12; p + 8 <= b.size();) {
        uint32_t size;
        std::memcpy(&size, &b[p + 4], 4);
        if (!std::memcmp(&b[p], "fmt ", 4)) {
            w.channels = b[p + 10] | (b[p + 11] << 8);
            std::memcpy(&w.rate, &b[p + 12], 4);
            w.blockAlign = b[p + 20] | (b[p + 21] << 8);
        } else if (!std::memcmp(&b[p], "data", 4)) {
            // The end is held to the file's size, in case the chunk claims more bytes than follow.
            w.data.assign(b.begin() + std::ptrdiff_t(p + 8),
                          b.begin() + std::ptrdiff_t(std::min(b.size(), p + 8 + size_t(size))));
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return w;
}

// Reads from front to back in pieces of up to 64 KiB; buffer must hold that much. Positions count
// frames while sizes count bytes: with 4-byte frames a piece is 16,384 frames, so 1,323,000 frames
// take 80 full reads and one of 12,280.
int64_t ReadAllThroughReader(IWOXBasicAudioReader* r, std::vector<uint8_t>& buffer) {
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    r->GetAudioInfo(&info, 0);
    const int32_t frameBytes = info.ari_Format.nBlockAlign;
    int64_t sum = 0;
    for (int64_t f = 0; f < info.ari_Length; f += kPiece / frameBytes) {
        const int32_t n = int32_t(std::min<int64_t>(kPiece / frameBytes, info.ari_Length - f));
        if (r->GetAudioBuffer(f, buffer.data(), n * frameBytes, 0) != S_OK)
            std::abort();
        // One byte from the middle of each piece is enough to make the result depend on the data.
        sum += buffer[size_t(n * frameBytes) / 2];
    }
    return sum;
}

void BM_ImaAdpcm(benchmark::State& state) {
    ImaPath(); // made before anything is timed
    const WaveData w = ParseWave(ImaPath());
    std::vector<uint8_t> buffer(kPiece);
    // Opening and releasing the reader are part of the time, just as the peer sets up and frees
    // its decoder in each round.
    auto ours = [&] {
        IWOXBasicAudioReader* r = CreateACMReader();
        if (r->OpenAudio(ImaPath().c_str(), nullptr, 0, nullptr) != S_OK)
            std::abort();
        const int64_t sum = ReadAllThroughReader(r, buffer);
        r->Release();
        return sum;
    };
    std::vector<int16_t> interleaved(1 << 16);
    auto peer = [&] {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        // No demuxer is involved, so the stream's parameters are filled in by hand from the wave
        // header before the decoder is opened.
        av_channel_layout_default(&c->ch_layout, w.channels);
        c->sample_rate = w.rate;
        c->block_align = w.blockAlign;
        c->bits_per_coded_sample = 4;
        if (avcodec_open2(c, codec, nullptr) < 0)
            std::abort();
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int64_t sum = 0;
        // 64 KiB of source at a time, as the reader reads it.
        const size_t piece = size_t(kPiece / w.blockAlign) * size_t(w.blockAlign) / 4;
        for (size_t at = 0; at + size_t(w.blockAlign) <= w.data.size(); at += piece) {
            // Rounded down to whole blocks. The loop condition leaves at least one, so n is not 0.
            const size_t n =
                std::min(piece, w.data.size() - at) / size_t(w.blockAlign) * size_t(w.blockAlign);
            av_new_packet(packet, int(n));
            std::memcpy(packet->data, w.data.data() + at, n);
            if (avcodec_send_packet(c, packet) == 0)
                while (avcodec_receive_frame(c, frame) == 0) {
                    const int samples = frame->nb_samples;
                    if (size_t(samples) * 2 > interleaved.size())
                        interleaved.resize(size_t(samples) * 2);
                    const auto* l = reinterpret_cast<const int16_t*>(frame->data[0]);
                    // The decoder delivers one plane per channel; a mono file uses plane 0 for
                    // both sides. The loop below interleaves them, and that work is part of the
                    // peer's time.
                    const auto* r = reinterpret_cast<const int16_t*>(frame->data[w.channels > 1 ? 1 : 0]);
                    for (int i = 0; i < samples; ++i) {
                        interleaved[size_t(2 * i)] = l[i];
                        interleaved[size_t(2 * i + 1)] = r[i];
                    }
                    sum += interleaved[size_t(samples)];
                }
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&c);
        return sum;
    };
    SideBySide(state, "IMA ADPCM 30 s stereo, 64 KiB reads vs adpcm_ima_wav", 1.5, ours, peer);
}
BENCHMARK(BM_ImaAdpcm)->Unit(benchmark::kMillisecond)->Iterations(6);

// ---- MP3 random reads ----

std::vector<int64_t> RandomPositions() {
    std::mt19937 random(11);
    std::vector<int64_t> p(20);
    for (int64_t& v : p)
        v = std::uniform_int_distribution<int64_t>(0, int64_t(kSeconds - 2) * 44100)(random);
    return p;
}

void BM_Mp3Random(benchmark::State& state) {
    const std::vector<int64_t> positions = RandomPositions();
    // One second of stereo: 88,200 values or 176,400 bytes.
    std::vector<int16_t> buffer(44100 * 2);
    // Opened once for all rounds, like the mpg123 handle below, so the figures hold seeking and
    // decoding but not opening.
    IWOXBasicAudioReader* r = CreateMP3Reader();
    if (r->OpenAudio(Mp3Path().c_str(), nullptr, 0, nullptr) != S_OK)
        std::abort();
    auto ours = [&] {
        int64_t sum = 0;
        for (int64_t p : positions) {
            if (r->GetAudioBuffer(p, buffer.data(), int32_t(buffer.size() * 2), 0) != S_OK)
                std::abort();
            sum += buffer[1000];
        }
        return sum;
    };
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // The scan goes through the whole file ahead of the rounds, so that this cost does not fall
    // into the first timed seek.
    if (mpg123_open(h, Mp3Path().c_str()) != MPG123_OK || mpg123_scan(h) != MPG123_OK)
        std::abort();
    auto peer = [&] {
        int64_t sum = 0;
        for (int64_t p : positions) {
            // The offset is in samples per channel, the same unit as the reader's positions.
            if (mpg123_seek(h, off_t(p), SEEK_SET) < 0)
                std::abort();
            size_t done = 0;
            mpg123_read(h, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size() * 2, &done);
            sum += buffer[1000];
        }
        return sum;
    };
    SideBySide(state, "MP3 one-second reads at 20 random positions vs mpg123_seek", 2.0, ours, peer);
    mpg123_delete(h);
    r->Release();
}
BENCHMARK(BM_Mp3Random)->Unit(benchmark::kMillisecond)->Iterations(6);

// ---- Ogg sequential ----

void BM_OggSequential(benchmark::State& state) {
    OggPath(); // made before anything is timed
    std::vector<uint8_t> buffer(kPiece);
    auto ours = [&] {
        IWOXBasicAudioReader* r = CreateOGGReader();
        if (r->OpenAudio(OggPath().c_str(), nullptr, 0, nullptr) != S_OK)
            std::abort();
        const int64_t sum = ReadAllThroughReader(r, buffer);
        r->Release();
        return sum;
    };
    auto peer = [&] {
        FILE* f = fopen(OggPath().c_str(), "rb");
        OggVorbis_File vf;
        if (!f || ov_open(f, &vf, nullptr, 0) != 0)
            std::abort();
        int64_t sum = 0;
        int link = 0;
        for (;;) {
            int32_t done = 0;
            // ov_read may return far less than it is asked for, so the piece is filled by repeated
            // calls. Both 0 (end) and a negative result (error) stop it; a short last piece still
            // counts, and an empty one ends the outer loop.
            while (done < kPiece) {
                const long got = ov_read(&vf, reinterpret_cast<char*>(buffer.data()) + done, kPiece - done, 0,
                                         2, 1, &link);
                if (got < 1)
                    break;
                done += int32_t(got);
            }
            if (done == 0)
                break;
            sum += buffer[size_t(done / 2)];
        }
        // Also closes f, which ov_open took over, so there is no fclose.
        ov_clear(&vf);
        return sum;
    };
    SideBySide(state, "Ogg Vorbis 30 s sequential vs ov_read loop", 1.1, ours, peer);
}
BENCHMARK(BM_OggSequential)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
