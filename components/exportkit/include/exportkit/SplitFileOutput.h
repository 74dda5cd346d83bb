// Where an exporter's stream goes: numbered files of at most the split size (each cut at a
// multiple of the stream's unit, so that a program stream's file starts with a pack), or a data
// sink. Used on the thread that writes the export.
#pragma once

#include "exportkit/AvEncodeSession.h"
#include "exportkit/DataSink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace exportkit {

class CSplitFileOutput final : public AvOutputWriter {
public:
    // A program stream's packs are 2048 bytes.
    static constexpr uint64_t kPackBytes = 2048;

    ~CSplitFileOutput() { Close(); }
    HRESULT Open(const std::string& path, uint64_t splitSize, IWOXDataSink* sink,
                 uint64_t unit = kPackBytes) {
        Close();
        m_files.clear();
        m_path = path;
        m_sink = sink;
        m_split = splitSize ? std::max<uint64_t>(unit, splitSize / unit * unit) : 0;
        return sink ? S_OK : NextFile();
    }
    bool Write(const uint8_t* data, int size) override {
        if (m_sink)
            return SUCCEEDED(m_sink->PushData(data, static_cast<uint32_t>(size), 0));
        while (size > 0) {
            if (!m_file)
                return false;
            int n = size;
            if (m_split && m_inFile + uint64_t(size) > m_split)
                n = static_cast<int>(m_split - m_inFile);
            if (n > 0 && std::fwrite(data, 1, size_t(n), m_file) != size_t(n))
                return false;
            m_inFile += uint64_t(n);
            m_files.back().second = m_inFile;
            data += n;
            size -= n;
            if (size > 0 && FAILED(NextFile()))
                return false;
        }
        return true;
    }
    HRESULT Close() {
        HRESULT hr = S_OK;
        if (m_file && std::fclose(m_file) != 0)
            hr = E_FAIL;
        m_file = nullptr;
        m_sink = nullptr;
        return hr;
    }
    bool IsOpen() const { return m_file || m_sink; }
    const std::vector<std::pair<std::string, uint64_t>>& Files() const { return m_files; }
    void ClearFiles() { m_files.clear(); }

private:
    static constexpr size_t kFileBuffer = size_t(1) << 20;

    // The first file has the given name, the next ones "_001", "_002"... before the extension.
    HRESULT NextFile() {
        if (m_file && std::fclose(m_file) != 0) {
            m_file = nullptr;
            return E_FAIL;
        }
        std::string name = m_path;
        if (!m_files.empty()) {
            const size_t slash = name.find_last_of('/');
            const size_t dot = name.find_last_of('.');
            const size_t at =
                dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
            char number[16];
            std::snprintf(number, sizeof number, "_%03zu", m_files.size());
            name.insert(at, number);
        }
        m_file = std::fopen(name.c_str(), "wb");
        if (!m_file)
            return E_FAIL;
        // The stream comes a pack at a time: the file takes it in large writes.
        if (m_buffer.empty())
            m_buffer.resize(kFileBuffer);
        std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
        m_files.emplace_back(name, 0);
        m_inFile = 0;
        return S_OK;
    }

    std::string m_path;
    std::vector<char> m_buffer; // the open file's, outliving it
    FILE* m_file = nullptr;
    IWOXDataSink* m_sink = nullptr;
    uint64_t m_split = 0, m_inFile = 0;
    std::vector<std::pair<std::string, uint64_t>> m_files;
};

} // namespace exportkit
