// The file-extension table: the list of every known extension, and one extension whose flags can
// be changed and written back.
#pragma once

#include "DBDirectory.h"
#include "ibpp/ibpp.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// The methods return 0 on success and a dbresult code otherwise. The getters accept a null pointer
// for a number and then write nothing.
class IWOXDBExtension : public IWOXDBA {
public:
    virtual int32_t GetExtension(std::string& out) = 0;
    virtual int32_t GetExtensionID(int32_t* id) = 0;
    virtual int32_t GetExtensionFlags(int32_t* flags) = 0;
    virtual int32_t SetExtensionFlags(int32_t flags) = 0;
    virtual int32_t GetMediatypeFlags(int32_t* flags) = 0;
    virtual int32_t SetMediatypeFlags(int32_t flags) = 0;
    virtual int32_t Commit() = 0;
};

// Select comes before Next and may be called again to start over on a fresh read. A nonzero result
// from Next ends a reading loop.
class IWOXDBExtensions : public IWOXDBA {
public:
    virtual int32_t Select() = 0;
    virtual int32_t Next(IWOXDBExtension** out) = 0;
};

namespace woxdba {

class CExtension : public CCounted<IWOXDBExtension> {
public:
    explicit CExtension(IBPP::Statement& row);
    int32_t GetExtension(std::string& out) override;
    int32_t GetExtensionID(int32_t* id) override;
    int32_t GetExtensionFlags(int32_t* flags) override;
    int32_t SetExtensionFlags(int32_t flags) override;
    int32_t GetMediatypeFlags(int32_t* flags) override;
    int32_t SetMediatypeFlags(int32_t flags) override;
    int32_t Commit() override;

protected:
    ~CExtension() override = default;

private:
    std::string m_extension;
    // Unset differs from 0 here: without an id Commit asks for one, and unset extension flags are
    // not written at all, though the getter reports them as 0.
    std::optional<int32_t> m_id, m_flags, m_mediatypeFlags;
};

class CExtensions : public CCounted<IWOXDBExtensions> {
public:
    int32_t Select() override;
    int32_t Next(IWOXDBExtension** out) override;

protected:
    ~CExtensions() override;

private:
    // Both are filled by Select; Next fails while the statement is empty.
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
};

} // namespace woxdba

int32_t CreateExtensions(IWOXDBExtensions** out);
