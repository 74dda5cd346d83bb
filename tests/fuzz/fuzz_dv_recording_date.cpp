// The recording dates of DV files come from camcorders and captures: generated DIF frames with
// the input's bytes patched into their header, subcode and VAUX blocks (and the frame cut to a
// length the input chooses) are either refused or give a date whose fields lie in their ranges;
// the reader over a file of such frames answers every time, and never reads outside the file.
#include "Formate/import/DvRecordingDate.h"

#include "../movanto/Formate/import/DifFrames.h"
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckDate(const DvRecordingTime& t) {
    Require(t.seconds >= 0 && t.seconds <= 59 && t.minutes >= 0 && t.minutes <= 59 && t.hours >= 0 &&
            t.hours <= 23 && t.day >= 1 && t.day <= 31 && t.month >= 0 && t.month <= 11 && t.year >= 0 &&
            t.year <= 124 && t.daylight == -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-dv") + "input.dv";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        const bool pal = n == 0 || (bytes[0] & 1) == 0;
        std::vector<uint8_t> frame = difframes::Frame({2024, 5, 1, 10, 0, 0}, n < 2 || (bytes[1] & 1) == 0, pal);
        // Patches of three bytes: an offset into the first 480 bytes (the first six DIF blocks)
        // and the byte written there; a last odd byte cuts the frame.
        size_t i = 2;
        for (; i + 2 < n; i += 3)
            frame[(static_cast<size_t>(bytes[i]) << 8 | bytes[i + 1]) % 480] = bytes[i + 2];
        size_t length = frame.size();
        if (i < n)
            length = length * bytes[i] / 255;
        DvRecordingTime t{};
        if (DecodeDvRecordingTime(frame.data(), length, &t))
            CheckDate(t);
        // Two frames in a file: the patched one cut to its length, then an untouched one.
        std::vector<uint8_t> file(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
        const std::vector<uint8_t> clean = difframes::Frame({2030, 1, 1, 0, 0, 0}, true, pal);
        file.insert(file.end(), clean.begin(), clean.end());
        if (!difframes::Write(path, file))
            return;
        IUnknown* reader = CreateDVDateReader();
        IWOXDVDateFile* dates = nullptr;
        if (reader && reader->QueryInterface(IID_IWOXDVDateFile, reinterpret_cast<void**>(&dates)) == S_OK) {
            if (dates->Open(path.c_str()) == S_OK) {
                int64_t frames = 0;
                double rate = 0;
                Require(dates->GetFrameCount(&frames, &rate) == S_OK && frames >= 0 && rate > 0);
                for (int64_t k = 0; k <= frames; ++k) {
                    DvRecordingTime d{};
                    if (dates->ReadDate(static_cast<int64_t>(k * 1000 / rate), &d) == S_OK)
                        CheckDate(d);
                }
            }
            dates->Release();
        }
        if (reader)
            reader->Release();
    });
    return 0;
}
