// The batch export: a queue of exports, each an object of the movie's first track, an open movie
// or a file (a media file or a movie file), with its own output format, target and encoder
// settings, run one after the other; the result text of each, and the usage statistics of a
// finished batch.
#pragma once

#include "Formate/EncoderList.h"
#include "Formate/ExportJob.h"
#include "project/MovieReader.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>

#define BATCH_KIND_OBJECT 1
#define BATCH_KIND_MOVIE 2
#define BATCH_KIND_FILE 3
// Item and batch results besides 0 and the exporters' errors.
#define BATCH_RESULT_NOT_STARTED static_cast<HRESULT>(0x80040001L)
#define BATCH_RESULT_CANCELLED static_cast<HRESULT>(0x80040006L)
#define BATCH_RESULT_IMPORT_FAILED static_cast<HRESULT>(0x80040008L)
// A movie the batch made or loaded itself; deleted by whoever meets it so flagged.
#define PI_FLAG_BATCH_TEMPORARY 0x400000u
// The encoder every new item starts with (Windows Media).
#define BATCH_DEFAULT_ENCODER 42

struct SBatchConfig {
    int32_t id = -1;
    int32_t kind = 0;
    bool ownsProject = false;
    int32_t objectNumber = -1;
    // A movie of a project file: its header from the project's movie list.
    std::optional<VipInformation> movieInfo;
    char path[260] = {};
    char projectFile[260] = {};
    SEncoder encoder;
    ExportJobParams job{};
    std::string formatInfo;
    char extension[256] = {};
    int32_t forcedFrameRate = 0; // frames per second x 100
    int32_t forcedWidth = 0, forcedHeight = 0;
    int32_t forcedAspectX = 0, forcedAspectY = 0;
    uint32_t forcedInterlace = 0;
    HRESULT result = BATCH_RESULT_NOT_STARTED;
};

// The result text of an item or batch result.
const char* BatchResultText(HRESULT result);
// Whether the batch takes the file: a movie file or a file of the video import formats.
bool IsBatchConvertible(const char* path);
// The target of an output pattern: without "*" the pattern, with it the text before, the target's
// base name and the text after; a result without a folder goes into the target's folder. False
// (the target as it was) when the result would not fit 260 characters.
bool ApplyOutputPattern(char* target, const char* pattern);
// The pattern of a target whose base name holds the input's base name with text around it
// ("folder/before*after.ext"); otherwise the target itself. Empty when it would not fit.
std::string MakeOutputPattern(const char* inputPath, const char* target);
// SaveBatchFile's answer when items were left out.
#define BATCH_FILE_ITEMS_LEFT_OUT 50
// A new empty movie named after the file, flagged temporary; null when none can be made.
ProjektInfo* CreateMediaPlaceholder(const char* path);
// The placeholder of a movie file (".OVQ" in any case) with the rates and sizes of its header.
ProjektInfo* CreateMoviePlaceholder(const VipInformation* info, const char* path);
// 0 when the project file holds a movie of that name (in any letter case), else E_FAIL.
HRESULT FindMovieInProject(const char* projectPath, const char* movieName);

// One batch from its command: fromDocument, the movie's objects or the open movies (the way asked
// when the movie's first track holds more than one object); else the explorer's selection.
void RunBatchExport(bool fromDocument, ProjektInfo* movie);

class CBatchExporter {
public:
    CBatchExporter();
    virtual ~CBatchExporter();
    CBatchExporter(const CBatchExporter&) = delete;
    CBatchExporter& operator=(const CBatchExporter&) = delete;

    // 0 added, 1 nothing added (a movie without objects, a movie file without placeholder),
    // E_FAIL for a file the batch does not take, an unknown encoder or no placeholder.
    // A project file (".MFI") adds its movies of the name (every movie without one) as items of
    // their own and answers 1 with the last one's id; movieInfo names one movie of projectFile.
    HRESULT AddItem(int32_t kind, const char* path, const char* projectFile, int32_t encoderId,
                    ProjektInfo* movie, int32_t objectNumber, int32_t* outId, const char* movieName = nullptr,
                    const VipInformation* movieInfo = nullptr);
    // The movies of the project of that name (every one without a name); the last one's result.
    HRESULT AddMoviesOfProject(const char* projectPath, const char* movieName, int32_t encoderId, int32_t* outId);
    SBatchConfig* FindItem(int32_t id);
    HRESULT RemoveItem(int32_t id);
    int32_t RenumberItems();
    HRESULT DuplicateItem(int32_t id, int32_t* outId);
    int32_t GetLastItemId() const { return m_lastId; }
    int32_t GetBatchMode() const { return m_items.empty() ? 0 : m_items.front().kind; }
    int32_t ItemCount() const { return static_cast<int32_t>(m_items.size()); }
    std::list<SBatchConfig>& Items() { return m_items; }

    // The configuration dialog: 0 when closed with OK, E_FAIL when cancelled or not available.
    HRESULT ShowConfigDialog();
    // The items in order; stops after a cancelled one. The last result (E_FAIL without items).
    HRESULT RunAll();
    HRESULT RunItem(SBatchConfig& item, int32_t number);
    // The entry becomes the item's encoder; the description, extension and target follow.
    void ApplyEncoder(SBatchConfig& item, const SEncoder& encoder);
    // The exporter's description and extension of the item's encoder; 1 when none answered.
    HRESULT DescribeItemFormat(SBatchConfig& item);
    std::string FormatItemLine(const SBatchConfig& item, bool fullPaths, bool withResult) const;
    // The export settings dialog of the item's job with the encoder of that id (its settings
    // pushed in first); 0 when confirmed, the item then holds the settings and the job chosen.
    // several: one of more selected items; keepNames: each keeps its own file name.
    HRESULT EditItemSettings(SBatchConfig& item, int32_t encoderId, bool several, bool keepNames);
    static void TakeEncoderOfItem(const SBatchConfig& item, SEncoder* templ);
    static void TakeJobOfItem(const SBatchConfig& item, ExportJobParams* templ);
    // The template job becomes the item's (its own movie kept); the target is the item's folder
    // (the template's when it has none and keepNames is set) with the item's file name (keepNames)
    // or the template's.
    static void ApplyJobTemplate(bool keepNames, SBatchConfig& item, const ExportJobParams& templ);
    // The forced frame size, aspect and rate and the field order of the item, applied to the movie.
    static HRESULT ApplyForcedInput(const SBatchConfig& item, ProjektInfo* movie);
    // The items of a batch file; the number of input and format pairs that gave an item.
    HRESULT LoadBatchFile(const char* path);
    // 0, BATCH_FILE_ITEMS_LEFT_OUT, E_FAIL for an empty batch, E_POINTER without a path.
    HRESULT SaveBatchFile(const char* path);
    // The usage counters of a finished batch of two items or more.
    void CountStatistics() const;

    int32_t shutdownMode = 0; // 3: shut down after the batch
    bool showResults = true;
    HRESULT result = BATCH_RESULT_NOT_STARTED;

private:
    void DeleteTemporaryMovie(ProjektInfo* movie);

    std::list<SBatchConfig> m_items;
    int32_t m_lastId = -1;
};
