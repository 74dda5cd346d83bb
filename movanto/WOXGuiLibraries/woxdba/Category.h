// Categories: a tree of named nodes that label media files, with icons, assignments of files and
// the regions of interest of assignments; the category tree and the categories of one file.
#pragma once

#include "Conditions.h"
#include "DBDirectory.h"
#include "Events.h"
#include "ibpp/ibpp.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IWOXDBBuffer : public IWOXDBA {
public:
    virtual const void* GetData() = 0;
    virtual uint32_t GetSize() = 0;
};

// A region of interest of an assignment.
struct AssignROI {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Angle = 0;
    int32_t AssignFlags = 0;
};

class IWOXDBCategory : public IWOXDBA {
public:
    virtual const char* GetName() = 0;
    virtual int32_t GetID() = 0;
    virtual int32_t GetParentID() = 0;
    virtual IWOXDBCategory* GetParent() = 0;
    virtual int32_t GetIcon(IWOXDBBuffer** out) = 0;
    virtual int32_t GetFlags() = 0;
    virtual int32_t GetUsage() = 0;
    virtual int32_t Delete() = 0;
    virtual int32_t Rename(const char* name) = 0;
    virtual int32_t Relocate(IWOXDBCategory* parent) = 0;
    virtual int32_t SetIcon(IWOXDBBuffer* icon) = 0;
    virtual int32_t AssignFile(const char* path, const AssignROI* region) = 0;
    virtual int32_t UnassignFile(const char* path, int32_t withChildren) = 0;
    virtual int32_t AssignFileByID(int32_t fileID, const AssignROI* region) = 0;
    virtual int32_t UnassignFileByID(int32_t fileID, int32_t withChildren) = 0;
    virtual int32_t GetAssignROI(int32_t fileID, AssignROI* out) = 0;
    virtual int32_t GetAssignROIByPath(const char* path, AssignROI* out) = 0;
};

class IWOXDBCategoryList : public IWOXDBA {
public:
    virtual int32_t Execute(int32_t reread) = 0;
    virtual int32_t Fetch(IWOXDBCategory** out) = 0;
    virtual int32_t GetCategory(int32_t id, IWOXDBCategory** out) = 0;
    virtual int32_t WatchEvent(int32_t kinds, HWND window, UINT message) = 0;
};

namespace woxdba {

// The longest icon: one blob segment.
constexpr uint32_t kMaxIconBytes = 65535;
// Names are cut to this many bytes.
constexpr size_t kMaxCategoryNameBytes = 179;

class CBlobBuffer : public CCounted<IWOXDBBuffer> {
public:
    explicit CBlobBuffer(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const void* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

protected:
    ~CBlobBuffer() override = default;

private:
    std::vector<uint8_t> m_bytes;
};

// The region record a category holds: the value, the assignment's file and its validity.
struct CROIAssing {
    CROIAssing(IBPP::Statement& row, int32_t fileID, int firstColumn);
    AssignROI value;
    int32_t fileID = 0;
    int32_t validationFlags = 0;
    bool Valid() const { return validationFlags == 0; }
};

class CCategory : public CCounted<IWOXDBCategory> {
public:
    // From the current row: ID, name, parent ID, flags, icon, and with a file ID the six region
    // columns after them.
    CCategory(IBPP::Statement& row, const int32_t* fileID);

    const char* GetName() override { return m_name.c_str(); }
    int32_t GetID() override { return m_id; }
    int32_t GetParentID() override { return m_parentID; }
    IWOXDBCategory* GetParent() override;
    int32_t GetIcon(IWOXDBBuffer** out) override;
    int32_t GetFlags() override { return m_flags; }
    int32_t GetUsage() override { return m_usage; }
    int32_t Delete() override;
    int32_t Rename(const char* name) override;
    int32_t Relocate(IWOXDBCategory* parent) override;
    int32_t SetIcon(IWOXDBBuffer* icon) override;
    int32_t AssignFile(const char* path, const AssignROI* region) override;
    int32_t UnassignFile(const char* path, int32_t withChildren) override;
    int32_t AssignFileByID(int32_t fileID, const AssignROI* region) override;
    int32_t UnassignFileByID(int32_t fileID, int32_t withChildren) override;
    int32_t GetAssignROI(int32_t fileID, AssignROI* out) override;
    int32_t GetAssignROIByPath(const char* path, AssignROI* out) override;

    void SetUsage(int32_t usage) { m_usage = usage; }
    void SetParent(IWOXDBCategory* parent);

protected:
    ~CCategory() override;

private:
    void AssignIntern(IBPP::Transaction& tr, int32_t fileID, const AssignROI* region);
    void GetAssignROIIntern(int32_t fileID, AssignROI* out);

    int32_t m_id = 0, m_parentID = 0;
    std::string m_name;
    int32_t m_flags = 0, m_usage = 1;
    IWOXDBBuffer* m_icon = nullptr;
    IWOXDBCategory* m_parent = nullptr;
    std::unique_ptr<CROIAssing> m_region;
};

// The category tree tells a window of changes to categories and assignments through its receiver
// (the value of each message is the list's IWOXDBCategoryList address).
class CCategoryList : public CCounted<IWOXDBCategoryList>, public CWindowEvent {
public:
    explicit CCategoryList(CBaseCondition* condition);
    int32_t Execute(int32_t reread) override;
    int32_t Fetch(IWOXDBCategory** out) override;
    int32_t GetCategory(int32_t id, IWOXDBCategory** out) override;
    int32_t WatchEvent(int32_t kinds, HWND window, UINT message) override;

protected:
    ~CCategoryList() override;

private:
    void ExecuteIntern();
    void Clear();
    CCategory* Find(int32_t id, const char* message);

    CBaseCondition* m_condition = nullptr;
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
    std::map<uint32_t, CCategory*> m_categories;
    std::map<uint32_t, CCategory*>::iterator m_cursor = m_categories.end();
};

class CCategoryListForFile : public CCounted<IWOXDBCategoryList> {
public:
    explicit CCategoryListForFile(int32_t fileID) : m_fileID(fileID) {}
    int32_t Execute(int32_t reread) override;
    int32_t Fetch(IWOXDBCategory** out) override;
    int32_t GetCategory(int32_t, IWOXDBCategory**) override;
    int32_t WatchEvent(int32_t, HWND, UINT) override;

protected:
    ~CCategoryListForFile() override = default;

private:
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
    int32_t m_fileID;
};

} // namespace woxdba

// Adds a reference to value (when there is one), releases what slot held and stores value.
template <class T> T* AssignInterface(T** slot, T* value) {
    if (value)
        value->AddRef();
    if (*slot)
        (*slot)->Release();
    *slot = value;
    return value;
}

// The category tree for an optional condition (one reference, the caller's); 0 or 0x80000006.
int32_t CreateCategoryList(IWOXDBCondition* condition, IWOXDBCategoryList** out);
// The categories of one file with the regions of their assignments; 0 or 0x80000006.
int32_t CreateCategoryListForFile(int32_t fileID, IWOXDBCategoryList** out);
// A buffer holding a copy of the bytes (one reference, the caller's).
int32_t CreateBlobBuffer(const void* data, uint32_t size, IWOXDBBuffer** out);
