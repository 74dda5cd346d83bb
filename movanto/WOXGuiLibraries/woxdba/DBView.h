// Grouped views: one row per album, artist, genre, folder, extension, instrument or style with
// the number of files, their latest times and total size, kept in a database view of the
// object's own while it lives and read like any query reader.
#pragma once

#include "Read.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace woxdba {

class CDBView : public CRead {
public:
    explicit CDBView(IWOXDBCondition* condition);
    int32_t Execute(int32_t ignored) override;
    int32_t Count(int32_t* out) override;
    // Needs no condition; the triggers are made once, later calls only redirect the messages.
    int32_t WatchEvent(uint8_t kinds, HWND window, UINT message) override;
    // The definition of the view of this name; values written in.
    virtual void GetCreateViewStatement(std::ostream& out, const std::string& name);
    virtual void GetSelectStatement(std::ostream& out);
    const std::string& ViewName() const { return m_viewName; }
    // The number the next view name is tried with.
    void SetViewNumber(int16_t number) { m_viewNumber = number; }

protected:
    ~CDBView() override;
    // The condition's predicate with its values written in, and the joins its columns need that
    // joined does not hold yet.
    void WriteCondition(std::ostream& out, CJoinedSet& joined);

private:
    void ExecuteView();
    void MakeView();

    std::string m_viewName;
    int16_t m_viewNumber;
    bool m_watching = false;
};

class CEnhancedGroupedView : public CDBView {
public:
    using CDBView::CDBView;
    // Each group the columns touch brings its reference column (a folder its volume's columns).
    int32_t AddColumnOfInterest(const CWOXDBCol& columns, int32_t distinct) override;
    void GetCreateViewStatement(std::ostream& out, const std::string& name) override;
    void GetSelectStatement(std::ostream& out) override;
    void GetGroupColumns(std::ostream& out) const;
    void GetFromClause(std::ostream& out, CJoinedSet& joined) const;
    void GetGroupJoins(std::ostream& out) const;

protected:
    ~CEnhancedGroupedView() override = default;
};

} // namespace woxdba

// A grouped view for the condition (or none), one reference the caller's; 0 or 0x80000006.
int32_t CreateGroupedView(IWOXDBCondition* condition, IWOXDBRead** out);
