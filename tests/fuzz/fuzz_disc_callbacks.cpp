// The callbacks the program hands the disc-maker component, driven with generated arguments: each
// set slot of the table with records of any content, every function number of the generic entry.
// Every call answers one of the documented codes and nothing throws or writes outside its record.
#include "disc/DiscChapters.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMediaCallbacks.h"
#include "disc/DiscMenuAudio.h"
#include "disc/DiscMenus.h"
#include "disc/DiscPreview.h"
#include "disc/DiscPreviewWindow.h"
#include "disc/DiscStills.h"
#include "disc/DiscTypes.h"

#include "discwright.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DiscMakerCallbackTable table = [] {
        DiscMakerCallbackTable t{};
        FillDiscMakerCallbackTable(&t, 1);
        return t;
    }();
    if (size < 5)
        return 0;
    const int slot = data[0] % DISCWRIGHT_CALLBACK_SLOTS + 1;
    int32_t word = 0;
    std::memcpy(&word, data + 1, 4);
    // The record: the rest of the input in a buffer of the largest record, guarded behind.
    std::vector<uint8_t> record(512 + 16, 0x5A);
    std::memcpy(record.data(), data + 5, std::min<size_t>(size - 5, 512));
    const DiscCallback callback = table.slots[slot - 1];
    if (!callback)
        return 0;
    int32_t result = 0;
    switch (slot) {
    case 9: {
        result = reinterpret_cast<DiscCbChapterStepMode>(callback)(
            reinterpret_cast<const int32_t*>(record.data()));
        const int32_t mode = GetChapterStepMode();
        if (mode < 0 || mode > 2)
            std::abort();
        break;
    }
    case 15:
        if (std::strncmp(reinterpret_cast<DiscCbFormatError>(callback)(word), "Error ", 6) != 0)
            std::abort();
        return 0;
    case 2:
    case 27: {
        // A conversion record of any content and size field; the guard bytes follow it.
        std::vector<uint8_t> convert(sizeof(TConvertInfo) + 16, 0x5A);
        std::memcpy(convert.data(), record.data(), std::min(sizeof(TConvertInfo), record.size()));
        auto* info = reinterpret_cast<TConvertInfo*>(convert.data());
        info->fileName = nullptr;
        info->secondName = nullptr;
        result = slot == 2 ? reinterpret_cast<DiscCbConvertMovie>(callback)(nullptr, word, info, nullptr,
                                                                            nullptr, nullptr, nullptr)
                           : reinterpret_cast<DiscCbConvertVideofile>(callback)(
                                 "out.mpg", word, info, nullptr, nullptr, nullptr, nullptr);
        if (result != 0 && result != 1 && result != 4 && result != 10)
            std::abort();
        for (size_t i = sizeof(TConvertInfo); i < convert.size(); ++i)
            if (convert[i] != 0x5A)
                std::abort();
        break;
    }
    case 48: {
        auto* buffer = reinterpret_cast<TConvertInfoBuf*>(record.data());
        result = reinterpret_cast<DiscCbConvertMovieBuf>(callback)(nullptr, word, buffer, nullptr, nullptr,
                                                                   nullptr, nullptr);
        if (result != 0 && result != 1 && result != 4 && result != 10)
            std::abort();
        break;
    }
    case 10:
    case 11: {
        // Chapters of no open arrangement: "no such chapter", the record untouched.
        const std::vector<uint8_t> before = record;
        auto* info = reinterpret_cast<TChapterInfo*>(record.data());
        result = slot == 10 ? CBSetChapterInfo(nullptr, word, info) : CBGetChapterInfoText(nullptr, word, info);
        if (result != 5 || record != before)
            std::abort();
        break;
    }
    case 6:
        // A frame of no arrangement is refused and nothing is drawn.
        if (CBShowFrame(nullptr, reinterpret_cast<TFrameRequest*>(record.data())) != 1)
            std::abort();
        break;
    case 12:
        if (CBGetChapterData(nullptr, word) != 0)
            std::abort();
        break;
    case 17: {
        // A still of any header and duration; without an encoder module it is refused.
        char name[MAX_PATH] = "still.bmp";
        TStillImageRequest request{record.data(), word % 8, word & 1, name, (word >> 3) % 3,
                                   static_cast<int64_t>(word) * 1000, nullptr, nullptr};
        result = CBEncodeStillImage(&request);
        if (result != 1 || std::strcmp(name, "still.mpg") != 0)
            std::abort();
        break;
    }
    case 34:
        record[511] = 0; // a path of at most 511 characters
        result = CBLoadDiscEncoderSettings(nullptr, reinterpret_cast<const char*>(record.data()));
        if (result != 0 && result != 1)
            std::abort();
        break;
    case 16:
        // The functions taking a path or a text are handed a string by the component.
        record[511] = 0;
        result = reinterpret_cast<DiscCbCallFuncNr>(callback)(word % 64, record.data());
        if (result < 0 || result > 4)
            std::abort();
        break;
    case 1:
        // No open movie: refused, the record untouched whatever its size field says.
        if (CBGetMovieInfo(nullptr, record.data()) != 5)
            std::abort();
        break;
    case 3:
        if (CBGetProjectPath(nullptr, reinterpret_cast<char*>(record.data()), word % 513) != 5)
            std::abort();
        break;
    case 29: {
        // Any kind and any size up to the buffer's, 0 and 1 included.
        const int32_t kind = word % 6 - 1, room = (word >> 8) % 514 - 1;
        result = CBGetFileFilter(kind, reinterpret_cast<char*>(record.data()), room);
        if (result < 0 || result > 2)
            std::abort();
        break;
    }
    case 24: {
        // The backup name record (1,552 bytes) with a size field of at most its size: a short one
        // is refused unwritten. The notice goes to no main window.
        constexpr uint32_t kRecord = 1552;
        std::vector<uint8_t> names(kRecord + 16, 0x5A);
        std::memcpy(names.data(), record.data(), 512);
        uint32_t claimed = 0;
        std::memcpy(&claimed, names.data(), 4);
        claimed = std::min(claimed, kRecord);
        std::memcpy(names.data(), &claimed, 4);
        const std::vector<uint8_t> before = names;
        result = CBDiscSpaceNotice(names.data(), word % 4, word);
        if ((result != 0 && result != 1) || (claimed < kRecord && names != before))
            std::abort();
        for (size_t i = kRecord; i < names.size(); ++i)
            if (names[i] != 0x5A)
                std::abort();
        break;
    }
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63: {
        // The menu callbacks with records of any content, handed a pointer that is no open
        // arrangement (or none): refused, nothing written beyond the record.
        void* notOpen = (word & 1) ? record.data() + 256 : nullptr;
        void* r = record.data();
        switch (slot) {
        case 51:
            result = CBCloseMenuArrangement(notOpen);
            break;
        case 52:
            result = CBMenuLoop(notOpen, static_cast<TDiscMenuInfo*>(r));
            break;
        case 53:
        case 58:
        case 60:
            result = reinterpret_cast<DiscCbArrangement>(callback)(notOpen);
            break;
        case 54:
            result = CBMenuCommon(notOpen, static_cast<TMenuCommon*>(r));
            break;
        case 55:
            result = CBInsertMenuVisual(notOpen, static_cast<TMenuVisual*>(r), static_cast<TInsertInfo*>(r));
            break;
        case 56:
            result = CBAddMenuAudio(notOpen, "", static_cast<TInsertInfo*>(r));
            break;
        case 57:
            result = CBCopyMenuOverlayTracks(notOpen, r);
            break;
        case 59:
            result = CBMenuUnsupported(r, r, r);
            break;
        case 61:
            result = CBRenderMenuBitmaps(notOpen, r, r);
            break;
        case 62:
            result = CBEncodeMenu(notOpen, nullptr, static_cast<TEncodeOptions*>(r), nullptr);
            break;
        default:
            result = CBMenuEditInfo(notOpen, static_cast<TMenuEditInfo*>(r));
            break;
        }
        // A closed arrangement is no failure; the edit state of one reads as none.
        if (result != 1 && !(result == 0 && notOpen && (slot == 51 || slot == 63)))
            std::abort();
        break;
    }
    case 44: {
        // No sound file: refused.
        auto* request = reinterpret_cast<TAudioConvertInfo*>(record.data());
        request->source = nullptr;
        if (CBConvertAudiofile("out.wma", nullptr, request, nullptr, nullptr, nullptr) != 1)
            std::abort();
        break;
    }
    case 49:
    case 50:
        // Make an arrangement in the program's sample memory (a new menu, or one from a template
        // file): their own tests.
        return 0;
    case 7:
        // A preview of no open movie: refused, nothing played.
        result = CBStartRangePreview(nullptr, reinterpret_cast<TMonitorPlayRequest*>(record.data()));
        if (result == 0)
            std::abort();
        break;
    case 8:
        if (CBStopPreview() != 0)
            std::abort();
        break;
    case 22:
    case 23:
    case 25:
    case 45:
    case 46:
    case 64: {
        // The media callbacks without a file (their files are their own tests): refused, the record
        // untouched.
        const std::vector<uint8_t> before = record;
        void* r = record.data();
        switch (slot) {
        case 22:
            result = CBGetVideofileInfo(nullptr, static_cast<TVideofileInfo*>(r));
            break;
        case 23:
            result = CBGetVideofileFrame(nullptr, static_cast<const TFrameRequest*>(r));
            break;
        case 25:
            result = CBGetAudiofileInfo(nullptr, static_cast<TAudiofileInfo*>(r));
            break;
        case 45:
            result = CBGetPictureInfo(nullptr, static_cast<TPictureInfo*>(r));
            break;
        case 46:
            result = CBLoadPicture(nullptr, static_cast<TPictureLoad*>(r));
            break;
        default:
            result = CBUploadPicturesToAlbum(word, static_cast<const TAlbumItem*>(r));
            break;
        }
        if ((result != 1 && result != 3) || record != before)
            std::abort();
        break;
    }
    case 4:
    case 18:
        // Loading a project for the disc and choosing the temporary folder open file boxes and read
        // drives: their own tests.
        return 0;
    case 19:
    case 26:
    case 30:
    case 31:
    case 32:
    case 37:
    case 69:
        // Burns, backups, saves, the on-disc editing and the text viewer start programs, read
        // drives or write files: they are checked by their own tests.
        return 0;
    default:
        result = reinterpret_cast<DiscCbConstant>(callback)();
        if (result < 0 || result > 3)
            std::abort();
        break;
    }
    for (size_t i = 512; i < record.size(); ++i)
        if (record[i] != 0x5A)
            std::abort();
    ResetDiscTypes();
    return 0;
}
