/*
 * Carries out the component's requests to convert a movie or a video file for the disc, or only to
 * estimate its size. CBConvertMovie and CBConvertMovieBuf check their records and hand over to
 * RunMovieConversion; CBConvertVideofile first puts the file into a temporary arrangement and then
 * goes through CBConvertMovie. A run borrows one shared progress object and one shared data sink,
 * so two runs must not overlap. Encoder settings are saved before they are changed and put back
 * afterwards. Inner failures are thrown, caught in the same function and returned as the
 * component's small result codes.
 */
#include "disc/DiscConversion.h"

#include "Formate/ExportEngine.h"
#include "Formate/import/ImportInterfaces.h"
#include "core/ConfiguredDirectories.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "disc/DiscChapters.h"
#include "disc/DiscContentFormat.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSizeEstimate.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"
#include "model/FileImport.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "video/SampleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr HRESULT kCancelled = static_cast<HRESULT>(0x80040006L);
// Stored when the component answers progress with 3. Unlike kCancelled it has no code of its own
// in MapResultForComponent, which gives 1 for it.
constexpr HRESULT kStopped = static_cast<HRESULT>(0x80040007L);
constexpr HRESULT kCodeTen = static_cast<HRESULT>(0x80040009L);

} // namespace

int32_t MapResultForComponent(HRESULT hr) {
    if (hr == S_OK)
        return 0;
    if (hr == E_ABORT || hr == kCancelled)
        return 4;
    if (hr == kCodeTen)
        return 10;
    // Only an exact S_OK counts as success above, so a positive code such as S_FALSE ends up here
    // as a failure.
    return 1;
}

// ---- The progress object ----

CDiscBurnerUI& GetDiscBurnerUI() {
    // One object serves every conversion, so its state outlives a run: Attach starts it afresh and
    // Detach lets go of the component's functions.
    static CDiscBurnerUI ui;
    return ui;
}

void CDiscBurnerUI::Attach(const TProgressParms* parms) {
    m_progress = parms ? parms->progress : nullptr;
    m_status = parms ? parms->status : nullptr;
    m_user = parms ? parms->user : nullptr;
    m_low = 0;
    m_high = 100;
    SetRange(0, 1000); // the export's scale until the conversion sets the movie's length
}

// The functions and the user pointer belong to the component's call and must not be used after it.
// Later progress is then ignored with S_OK, while a status text gets E_POINTER.
void CDiscBurnerUI::Detach() {
    m_progress = nullptr;
    m_status = nullptr;
    m_user = nullptr;
}

// More than a new range: it also forgets a stored abort and the step factor, so calling it in the
// middle of a run would lose the component's wish to stop.
void CDiscBurnerUI::SetRange(int32_t start, int32_t end) {
    m_start = start;
    m_end = end;
    m_position = start;
    m_abort = S_OK;
    m_factor = 1.0;
    m_remainder = 0.0;
}

// Neither Attach nor Detach clears the hint; it stands until another one replaces it.
void CDiscBurnerUI::SetMuxHint(int64_t frame, uint32_t first, uint32_t second) {
    m_hint = true;
    m_hintFrame = frame;
    m_hintAnswers[0] = first;
    m_hintAnswers[1] = second;
}

HRESULT CDiscBurnerUI::QueryStoredAnswer(int32_t kind, int32_t item, int64_t frame, uint32_t* first,
                                         uint32_t* second) const {
    // The stored pair answers a single question, kind 1 and item 5 at exactly the hinted frame,
    // and only if neither answer is 0. S_FALSE tells the asker that nothing is stored for its
    // question.
    if (!m_hint || kind != 1 || item != 5 || frame != m_hintFrame || !m_hintAnswers[0] || !m_hintAnswers[1])
        return S_FALSE;
    if (first)
        *first = m_hintAnswers[0];
    if (second)
        *second = m_hintAnswers[1];
    return S_OK;
}

STDMETHODIMP CDiscBurnerUI::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXUserInterfaceCallback)) {
        *out = static_cast<IWOXUserInterfaceCallback*>(this);
        // No reference is counted: the object handed to the export is the static one of
        // GetDiscBurnerUI, which outlives it.
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDiscBurnerUI::SetStatusText(const char*, int32_t length) {
    if (!m_status)
        return E_POINTER;
    // The text itself is not passed on; the component gets a pair of words, 0 and the length. A
    // negative answer from it counts as failure.
    const int32_t words[2] = {0, length};
    return m_status(words, m_user) < 0 ? E_FAIL : S_OK;
}

STDMETHODIMP CDiscBurnerUI::OpenProgress(const char*, void*, uint32_t) {
    // The range the conversion set stays (the movie's length); a fresh start on it.
    SetRange(m_start, m_end);
    return S_OK;
}

STDMETHODIMP CDiscBurnerUI::SetProgress(int32_t value) {
    if (!m_progress)
        return S_OK;
    // A value of 0 or more is a position, a negative one a step forward by its amount: 500 and
    // then -20 lead to 520.
    if (value >= 0) {
        m_position = value;
        m_remainder = 0.0;
    } else if (m_factor != 1.0) {
        // Scaled steps keep their fraction for the next call, or small ones would be lost: with
        // factor 0.4, three steps of -1 add up to 1.2, which moves the position by 1 and carries
        // 0.2. The value is widened before it is negated, as the smallest int32 has no positive
        // counterpart.
        const double x = m_remainder + static_cast<double>(-static_cast<int64_t>(value)) * m_factor;
        const double whole = std::trunc(x);
        m_position += static_cast<int32_t>(whole);
        m_remainder = x - whole;
    } else {
        m_position += -value;
    }
    if (m_position > m_end)
        m_position = m_end;
    // An empty range would divide by zero below, so the component is not called for it.
    if (m_end - m_start <= 0)
        return S_OK;
    // The product needs 64 bits: a position of 1,500,000,000 ms times 100 is far beyond an int32.
    int32_t percent =
        static_cast<int32_t>(static_cast<int64_t>(m_position - m_start) * 100 / (m_end - m_start));
    // Fits the percentage into the part of the scale between m_low and m_high: with 20 and 60, 50
    // percent is shown as 40.
    if ((m_low > 0 || m_high < 100) && m_low != m_high)
        percent = m_low + (m_high - m_low) * percent / 100;
    // The answer is only stored; the method still returns S_OK, and RunMovieConversion reads the
    // abort code after the export. An answer of 0 does not withdraw an abort stored before.
    const int32_t answer = m_progress(percent, m_user);
    if (answer == 1)
        m_abort = kCancelled;
    else if (answer == 3)
        m_abort = kStopped;
    else if (answer != 0)
        m_abort = E_FAIL;
    return S_OK;
}

STDMETHODIMP CDiscBurnerUI::SetMode(uint32_t flags, void* data, int32_t size) {
    // The flags must match exactly, not as bits, and so must the size. The bytes are copied
    // because the data comes untyped: four for the abort code here, eight for the step factor
    // below.
    if (flags == 0x10 && size == 4 && data) {
        std::memcpy(&m_abort, data, 4);
        return S_OK;
    }
    if (flags == 0x20 && size == 8 && data) {
        std::memcpy(&m_factor, data, 8);
        return S_OK;
    }
    return E_INVALIDARG;
}

// ---- The exporter's settings around a run ----

HRESULT CExporterSettingsBackup::Store(IUnknown* exporter, uint8_t mode) {
    HRESULT hr = E_FAIL;
    IWOXStatus* status = nullptr;
    // Emptied first, because an empty blob is the sign for Restore that nothing is stored.
    m_blob.clear();
    if (exporter) {
        hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (SUCCEEDED(hr) && !status)
            hr = E_POINTER;
    }
    if (SUCCEEDED(hr)) {
        int64_t size = 0;
        // The usual two steps: without a buffer the call only delivers the size, the second call
        // fills the blob. A size of 0 counts as failure, since it could not be told from nothing
        // stored.
        hr = status->GetStatus(nullptr, &size, 0);
        if (SUCCEEDED(hr) && size <= 0)
            hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            m_blob.resize(static_cast<size_t>(size));
            hr = status->GetStatus(m_blob.data(), &size, 0);
        }
    }
    if (status)
        status->Release();
    if (FAILED(hr)) {
        m_blob.clear();
        LogDiscMaker("CExporterSettingsBackup::Store failed!");
        return hr;
    }
    // Kept for Restore, which must hand the same mode back together with the blob.
    m_mode = mode;
    return S_OK;
}

HRESULT CExporterSettingsBackup::Restore(IUnknown* exporter, bool free) {
    // With nothing stored this gives 1, a success code: a run that failed before its Store can
    // call Restore all the same.
    if (m_blob.empty())
        return 1;
    HRESULT hr = E_FAIL;
    IWOXStatus* status = nullptr;
    if (exporter) {
        hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (SUCCEEDED(hr) && !status)
            hr = E_POINTER;
    }
    if (SUCCEEDED(hr))
        hr = status->SetStatus(m_blob.data(), static_cast<int64_t>(m_blob.size()), m_mode);
    if (status)
        status->Release();
    if (FAILED(hr)) {
        LogDiscMaker("CExporterSettingsBackup::Restore failed!");
        return hr;
    }
    // Dropped only after a successful restore; after a failure the blob is still there for another
    // attempt.
    if (free)
        m_blob.clear();
    return S_OK;
}

// ---- The data sink of a buffered conversion ----

CDiscwrightDataSink& GetDiscwrightDataSink() {
    static CDiscwrightDataSink sink;
    return sink;
}

STDMETHODIMP CDiscwrightDataSink::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXDataSink)) {
        *out = static_cast<IWOXDataSink*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDiscwrightDataSink::PushData(const void* data, uint32_t size, uint32_t) {
    if (!m_function)
        return E_FAIL;
    // The component takes the data while the encoder waits; an answer other than 0 refuses the
    // block, and the encoder gets E_FAIL.
    const int32_t answer = m_function(data, size, m_user);
    if (answer != 0) {
        GlobalLogPrintf(m_level, "CDiscwrightDataSink::PushData failed (Callback returned with %d)",
                        static_cast<int>(answer));
        return E_FAIL;
    }
    m_pushed = true;
    return S_OK;
}

// Arms the sink for a run and, with a null function, disarms it: PushData then refuses data
// instead of calling into a component that has already returned.
HRESULT CDiscwrightDataSink::Init(PFN_DiscData function, void* user, int32_t level) {
    m_function = function;
    m_user = user;
    m_level = level;
    m_pushed = false;
    return S_OK;
}

HRESULT AttachDataSinkToExporter(IUnknown* exporter, IWOXDataSink* sink) {
    if (!exporter)
        return E_FAIL;
    IExporterDataSinkTarget* target = nullptr;
    // An exporter without this interface gives 1, which FAILED does not catch, so a caller that
    // needs the sink has to compare with S_OK. A null sink detaches the one set before.
    if (FAILED(exporter->QueryInterface(IID_IExporterDataSinkTarget, reinterpret_cast<void**>(&target))))
        return 1;
    if (!target)
        return E_FAIL;
    target->SetDataSink(sink, 0);
    target->Release();
    return S_OK;
}

// ---- The produced files for the component ----

HRESULT FillDestinationFileBuffer(const CExportEngine* engine, TConvertInfo* info) {
    if (!engine || !info || info->cbSize != sizeof(TConvertInfo)) {
        LogDiscMaker("wrong TConvertInfo::cbSize!");
        return E_FAIL;
    }
    // Emptied before the engine is asked, so that a failure below leaves no names from an earlier
    // run.
    std::memset(info->destinationFiles, 0, sizeof info->destinationFiles);
    int32_t count = 0;
    const HRESULT hr = engine->GetFileCount(&count);
    if (FAILED(hr))
        return hr;
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        char name[MAX_PATH + 1] = {};
        // The first name that cannot be read ends the list; the names before it are still
        // delivered.
        if (engine->GetFileName(i, name, sizeof name) != S_OK)
            break;
        names.push_back(name);
    }
    return FillDestinationFiles(names, info);
}

// Writes the names one after another, each with its terminator, and an empty string as the end. A
// name in the same folder as the one before it goes without the folder: "D:\a\1.mpg",
// "D:\a\2.mpg", "E:\b\3.mpg" become "D:\a\1.mpg", "2.mpg", "E:\b\3.mpg". A reader must therefore
// carry the last folder along.
HRESULT FillDestinationFiles(const std::vector<std::string>& names, TConvertInfo* info) {
    std::memset(info->destinationFiles, 0, sizeof info->destinationFiles);
    size_t used = 0;
    std::string lastFolder;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& full = names[i];
        const size_t slash = full.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
        const std::string entry = i > 0 && folder == lastFolder ? full.substr(folder.size()) : full;
        lastFolder = folder;
        // The comparison keeps one byte free for the closing terminator: with 20 bytes and 10
        // used, a name of 8 characters fits and one of 9 does not. An empty name is refused
        // because it would read as the end of the list.
        if (entry.empty() || used + entry.size() + 1 >= sizeof info->destinationFiles) {
            // All or nothing: names already written are wiped, so the component does not take a
            // part for the whole.
            std::memset(info->destinationFiles, 0, sizeof info->destinationFiles);
            LogDiscMaker("Filling destination file buffer (for DiscWright) failed!");
            return E_FAIL;
        }
        std::memcpy(info->destinationFiles + used, entry.c_str(), entry.size() + 1);
        used += entry.size() + 1;
    }
    info->destinationFiles[used] = '\0';
    return S_OK;
}

// ---- The callbacks ----

namespace {

// Must be called inside a try block of this file's callbacks, since the exception may not reach
// the component.
[[noreturn]] void Fail(HRESULT hr, const char* text) {
    throw CInfoException(hr, text);
}

double ArrangementSeconds(const ProjektInfo* a) {
    // Guards the division: an arrangement without a positive rate counts at 44100, so 441000
    // samples are 10 seconds.
    const int32_t rate = a->pi_Periods > 0 ? a->pi_Periods : 44100;
    return static_cast<double>(a->pi_Size) / rate;
}

} // namespace

// The common run behind the movie callbacks. A data function makes it a buffered run into the
// sink, otherwise the encoder writes files; with estimateOnly nothing is exported, and neither a
// destination nor progress functions are needed. Whatever happens, control passes the cleanup at
// the end.
int32_t RunMovieConversion(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat* format,
                           const TProgressParms* parms, PFN_DiscData data, void* user) {
    CDiscBurnerUI& ui = GetDiscBurnerUI();
    CDiscwrightDataSink& sink = GetDiscwrightDataSink();
    CExporterSettingsBackup backup;
    const bool buffer = data != nullptr;
    bool sinkArmed = false;
    IWOXVideoExport* exporter = nullptr;
    HRESULT hr = S_OK;
    try {
        if (!IsOpenArrangement(arrangement))
            Fail(E_FAIL, "not an open arrangement");
        auto* a = static_cast<ProjektInfo*>(arrangement);
        if (!info)
            Fail(E_INVALIDARG, "no TConvertInfo");
        if (!GetDiscEncoderModule())
            Fail(E_FAIL, "no disc encoder module");
        if (FAILED(hr = SetDiscTypeForContent(contentKind, 0, 1)))
            Fail(hr, "disc type of the content");
        // Fetched anew after the disc type was set, not kept from the check above, and held with a
        // reference until the cleanup.
        exporter = GetDiscEncoderModule();
        if (!exporter)
            Fail(E_FAIL, "no disc encoder module");
        exporter->AddRef();
        if (info->estimateOnly) {
            if (format && !FillContentFormatFromEncoderSettings(format, false, a))
                Fail(E_FAIL, "content format");
            const int64_t size = EstimateMovieSizeEx(a);
            if (size < 0) {
                LogDiscMaker("%s: EstimateMovieSizeEx delivered %d", "RunMovieConversion", static_cast<int>(size));
                // A failed estimate does not fail the call: the component gets the size 1, marked
                // as valid. It is left out of the sum kept by AddMovieEstimate.
                info->size = 1;
            } else {
                AddMovieEstimate(ArrangementSeconds(a) + 0.3, static_cast<uint64_t>(size));
                info->size = size;
            }
            info->sizeValid = 1;
        } else {
            if (!buffer && (!info->fileName || !*info->fileName))
                Fail(E_INVALIDARG, "no destination file");
            if (!parms)
                Fail(E_INVALIDARG, "no TProgressParms");
            if (parms->cbSize != sizeof(TProgressParms))
                Fail(E_INVALIDARG, "wrong TProgressParms::cbSize!");
            // Attach comes first because it sets a provisional range of 0 to 1000, which the
            // movie's length then replaces. The limit of 2.0e9 keeps the value within an int32: 30
            // days would be 2,592,000,000 ms.
            ui.Attach(parms);
            // The export steps its progress in milliseconds of the movie.
            ui.SetRange(0, static_cast<int32_t>(std::min(ArrangementSeconds(a) * 1000.0, 2.0e9)));
            if (buffer) {
                sink.Init(data, user, 1);
                // Set before attaching, so that the cleanup disarms the sink even when the encoder
                // refuses it.
                sinkArmed = true;
                if (AttachDataSinkToExporter(exporter, &sink) != S_OK)
                    Fail(E_FAIL, "the encoder takes no data sink");
            } else if (!PrepareEncoderForDisc(info->fileName, info->splitPoint, contentKind == 6)) {
                Fail(E_FAIL, "the encoder was not prepared for the disc");
            }
            ExportJobParams job;
            InitExportJobParams(&job);
            job.ejp_pProject = a;
            job.ejp_pExporter = exporter;
            job.ejp_pUserInterface = &ui;
            // A buffered run has no target file; this goes together with EJO_NO_FILE in the output
            // flags below.
            job.SetTargetFile(buffer ? nullptr : info->fileName);
            job.ejp_PrepareMode = 1;
            job.ejp_ExporterFlags = static_cast<uint32_t>(GetConversionPreset());
            const uint64_t flags = GetConversionFlags();
            job.ejp_ModeFlags = static_cast<uint32_t>(flags);
            // The encoder cuts its files at the disc's size; the stream of a buffered
            // conversion goes into the sink only. The movie's chapter markers go to the encoder,
            // which starts a group of pictures at each, where the disc's chapter begins.
            job.ejp_OutputFlags =
                EJO_NO_SPLIT_SIZE | EJO_OVERWRITE | EJO_CHAPTERS | (buffer ? EJO_NO_FILE : 0u);
            job.ejp_RangeMode = EJR_WHOLE;
            // Taken after the encoder was prepared for the disc and before the engine can change
            // it, so the prepared settings are what returns. If storing fails, the run goes on and
            // Restore finds nothing to do.
            backup.Store(exporter, static_cast<uint8_t>(GetConversionPreset() & 0xFF));
            {
                // The block ends the engine's life before the settings are restored and the
                // exporter is released. The file names must be fetched inside it, while the engine
                // still exists.
                CExportEngine engine;
                hr = engine.Run(job);
                // Asked before the engine's own result, so that a stop by the component is
                // reported with its own code and not as a failed export, and is noticed even if
                // the engine reports success.
                if (ui.AbortCode() < 0)
                    Fail(ui.AbortCode(), "stopped by the component");
                if (FAILED(hr))
                    Fail(hr, "the export failed");
                if (!buffer && FAILED(hr = FillDestinationFileBuffer(&engine, info)))
                    Fail(hr, "the destination file buffer");
            }
            // Without an arrangement the format is read as the encoder now stands, and no aspect
            // ratio is set on it again.
            if (format && !FillContentFormatFromEncoderSettings(format, false, nullptr))
                Fail(E_FAIL, "content format");
            info->flags |= 1;
        }
        // A call above may have left a success code other than S_OK in hr, which
        // MapResultForComponent would report as a failure.
        hr = S_OK;
    } catch (const CInfoException& e) {
        hr = LogDiscMakerException(e.GetResult(), e.GetInfo(), "RunMovieConversion");
    } catch (...) {
        hr = LogDiscMakerException(E_FAIL, "the encoder module failed", "RunMovieConversion");
    }
    if (exporter) {
        // Reached after success and failure alike. The reference is given up last because both
        // steps before it still need the exporter.
        backup.Restore(exporter, true);
        if (sinkArmed)
            AttachDataSinkToExporter(exporter, nullptr);
        exporter->Release();
    }
    // Done even without a successful attach; the sink is static and would otherwise keep the
    // component's function and user pointer.
    if (sinkArmed)
        sink.Init(nullptr, nullptr, 1);
    ui.Detach();
    return MapResultForComponent(hr);
}

int32_t CBConvertMovie(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat* format,
                       PFN_DiscProgress progress, void* user, PFN_DiscStatus status) {
    if (!info) {
        LogDiscMaker("CDiscMaker::CBConvertMovie failed (no TConvertInfo)");
        return MapResultForComponent(E_INVALIDARG);
    }
    if (info->cbSize != sizeof(TConvertInfo)) {
        LogDiscMaker("wrong TConvertInfo::cbSize!");
        return MapResultForComponent(E_FAIL);
    }
    // The separate callback arguments are packed into the record the common run expects. It lives
    // on this stack, which is enough because the run copies the functions and lets go of them
    // before it returns.
    const TProgressParms parms{sizeof(TProgressParms), progress, status, user};
    const int32_t result = RunMovieConversion(arrangement, contentKind, info, format, &parms);
    if (result != 0)
        LogDiscMaker("CDiscMaker::CBConvertMovie failed");
    return result;
}

int32_t CBConvertMovieBuf(void* arrangement, int32_t contentKind, TConvertInfoBuf* buffer,
                          TContentFormat* format, const TProgressParms* parms, PFN_DiscData data,
                          void* user) {
    if (!buffer) {
        LogDiscMaker("CDiscMaker::CBConvertMovie failed (no TConvertInfoBuf)");
        return MapResultForComponent(E_INVALIDARG);
    }
    if (buffer->cbSize != sizeof(TConvertInfoBuf)) {
        LogDiscMaker("wrong TConvertInfoBuf::cbSize!");
        return MapResultForComponent(E_FAIL);
    }
    // Must be refused here: without a data function RunMovieConversion would take the call for a
    // run into files. An estimate delivers no data and needs none.
    if (!buffer->estimateOnly && !data) {
        LogDiscMaker("CDiscMaker::CBConvertMovie failed (no data function)");
        return MapResultForComponent(E_INVALIDARG);
    }
    // The common run works on the larger record, so a temporary one stands in for the component's;
    // make_unique clears it, leaving the file name null.
    auto info = std::make_unique<TConvertInfo>();
    info->cbSize = sizeof(TConvertInfo);
    info->word40 = buffer->word4;
    info->word44 = buffer->word8;
    info->estimateOnly = buffer->estimateOnly;
    info->splitPoint = -1;
    const int32_t result =
        RunMovieConversion(arrangement, contentKind, info.get(), format, parms, data, user);
    // Only the size goes back, and only after success; a failed run leaves the component's record
    // as it was.
    if (result == 0)
        buffer->size = info->size;
    else
        LogDiscMaker("CDiscMaker::CBConvertMovie failed");
    return result;
}

int32_t CBConvertVideofile(const char* destination, int32_t contentKind, TConvertInfo* info,
                           TContentFormat* format, PFN_DiscProgress progress, void* user,
                           PFN_DiscStatus status) {
    if (!info)
        return MapResultForComponent(E_FAIL);
    // A larger record is accepted here, as its beginning has the known fields; only a smaller one
    // would be read beyond its end.
    if (info->cbSize < sizeof(TConvertInfo)) {
        LogDiscMaker("Old Discwright.dll (sizeof(TConvertInfo) > pConvertInfo->cbSize!)");
        return MapResultForComponent(E_FAIL);
    }
    HRESULT hr = S_OK;
    ProjektInfo* temporary = nullptr;
    IWOXStatus* status32 = nullptr;
    IWOXExportSettings* settings = nullptr;
    std::vector<uint8_t> blob;
    try {
        CloseAllSampleProjekts();
        char folder[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Sample.sd_Length = 1323000;
        d.pd_TrackCount = 6;
        d.pd_Type = PI_TYPE_ARRANGEMENT;
        d.pd_SampleRate = GetDefaultSampleRate();
        d.pd_FileName = "DVDIntro";
        d.pd_Folder = folder;
        temporary = NewProjekt(&d, NP_KEEP_DISPLAY_MODE);
        if (!temporary)
            Fail(E_FAIL, "no temporary arrangement");
        if (!info->fileName || !*info->fileName)
            Fail(E_FAIL, "no video file");
        PlayListEntry* object = LoadFileIntoArrangement(info->fileName, info->fileName, 0, 0, temporary, 2, 0, 0,
                                                        0x4001440u, -1);
        if (!object || !object->ple_PI)
            Fail(E_FAIL, "the video file was not loaded");
        // The movie is as long as the video file, not the new movie's first length.
        if (const int32_t end = GetEndOfLastObject(temporary, 0); end > 0)
            temporary->pi_Size = end;
        // The file's chapters become the movie's chapter markers: the encoder opens a group of
        // pictures on each, where the disc's chapter begins.
        if (info->chapterCount && !PlaceChapterMarkers(temporary, info->chapterStarts, info->chapterCount))
            Fail(E_FAIL, "the video file's chapters lie outside it");
        IWOXVideoExport* exporter = GetDiscEncoderModule();
        if (!exporter)
            Fail(E_FAIL, "no disc encoder module");
        if (FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status32))) || !status32)
            Fail(E_FAIL, "no IWOXStatus");
        if (FAILED(exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) || !settings)
            Fail(E_FAIL, "no IWOXExportSettings");
        int64_t size = 0;
        // The settings are saved here as well because the aspect ratio is changed below, before
        // the inner run makes its own backup; that backup already holds the changed ratio.
        if (FAILED(hr = status32->GetStatus(nullptr, &size, 0)))
            Fail(hr, "settings size");
        if (size <= 0)
            Fail(E_FAIL, "empty settings");
        blob.resize(static_cast<size_t>(size));
        if (FAILED(hr = status32->GetStatus(blob.data(), &size, 0)))
            Fail(hr, "settings");
        // 16:9 or 4:3, whichever the video's aspect lies nearer (ties 4:3).
        const double aspect = GetPLEAspectRatio(object);
        const double wide = 16.0 / 9.0, normal = 4.0 / 3.0;
        // The smaller squared distance wins, which puts the border halfway at about 1.556: 1.6
        // becomes 16:9, 1.5 becomes 4:3.
        const double chosen = (aspect - wide) * (aspect - wide) < (aspect - normal) * (aspect - normal) ? wide : normal;
        temporary->pi_AspectRatio = chosen;
        ExportSettingValues v{};
        v.esv_Size = sizeof v;
        // If the module reports the automatic aspect ratio as active, it is switched off before
        // the chosen one is set. Failures of either step are only logged, and the conversion goes
        // on.
        if (settings->DoWithSettings(&v, 0x2001) == S_OK && (v.esv_AutoAspectAllowed & 0x400)) {
            ExportSettingValues off{};
            off.esv_Size = sizeof off;
            off.esv_AutoAspectAllowed = 0x400;
            if (settings->DoWithSettings(&off, 0x2010) != S_OK)
                LogDiscMaker("%s: pSettings->DoWithSettings: reset AutoAspectRatio failed!",
                             "CDiscMaker::CBConvertVideofile");
        }
        ExportSettingValues set{};
        set.esv_Size = sizeof set;
        set.esv_AspectRatio = chosen;
        set.esv_Handled = 0x400;
        if (settings->DoWithSettings(&set, 0x410) != S_OK)
            LogDiscMaker("%s: pSettings->DoWithSettings: set AspectRatio failed!", "CDiscMaker::CBConvertVideofile");
        // In the component's record fileName is the source video, while the inner conversion takes
        // it as the destination. Working on a copy keeps the component's pointers unchanged.
        auto copy = std::make_unique<TConvertInfo>();
        std::memcpy(copy.get(), info, sizeof(TConvertInfo));
        copy->cbSize = sizeof(TConvertInfo);
        const std::string target = destination ? destination : "";
        char second[260] = {};
        copy->fileName = target.c_str();
        // Points to a buffer on this stack, so the copy must not be written back as a whole; the
        // results below are taken over one by one.
        copy->secondName = second;
        if (CBConvertMovie(temporary, contentKind, copy.get(), format, progress, user, status) != 0)
            Fail(E_FAIL, "CDiscMaker::CBConvertMovie failed");
        info->sizeValid = copy->sizeValid;
        info->size = copy->size;
        std::memcpy(info->destinationFiles, copy->destinationFiles, sizeof info->destinationFiles);
        info->flags = copy->flags;
        hr = S_OK;
    } catch (const CInfoException& e) {
        // An exception that carries a success code must not read as success, so it becomes E_FAIL.
        hr = e.GetResult() >= 0 ? E_FAIL : e.GetResult();
        LogDiscMaker("%s%s failed (%s)", "", "CDiscMaker::CBConvertVideofile", e.GetInfo() ? e.GetInfo() : "");
    } catch (...) {
        hr = E_FAIL;
        LogDiscMaker("%s%s failed", "", "CDiscMaker::CBConvertVideofile");
    }
    // Runs after success and failure, so the temporary arrangement does not stay among the open
    // ones.
    if (temporary)
        DeleteProjekt(temporary);
    if (status32 && !blob.empty()) {
        int32_t type = 0;
        // Asked again here because the inner conversion sets the disc type for its content, and
        // the preset has to match the type in force now.
        GetCurrentDiscType(&type);
        const HRESULT restored = status32->SetStatus(blob.data(), static_cast<int64_t>(blob.size()),
                                                     static_cast<uint32_t>(EncoderPresetForDiscType(type)));
        // A failed restore is reported only if the conversion went well; otherwise the first error
        // stays.
        if (FAILED(restored) && SUCCEEDED(hr))
            hr = restored;
    }
    if (status32)
        status32->Release();
    if (settings)
        settings->Release();
    return MapResultForComponent(hr);
}
