// Change notification over T_Files: triggers of one reader or view that post a database event
// of their own name when a row changes, and the set of them an owner keeps while it watches.
#pragma once

#include "ColCollection.h"
#include "Conditions.h"
#include "Events.h"
#include "ibpp/ibpp.h"

#include <functional>
#include <memory>
#include <string>

namespace woxdba {

// One dynamic trigger on T_Files: "<prefix>_<INS|UPD|DEL>_Trigger" posting
// "<prefix>_<INS|UPD|DEL>_Event".
class CReadEventTrigger {
public:
    CReadEventTrigger(const std::string& prefix, int kind);
    const std::string& EventName() const { return m_event; }
    const std::string& TriggerName() const { return m_trigger; }
    const std::string& Body() const { return m_body; }
    bool Created() const { return m_created; }
    // CREATE TRIGGER ... FOR T_Files ACTIVE <body> and its version mark, on the statement.
    void Create(IBPP::Statement& st, const std::string& body);
    // Drops the trigger when it was created; the flag is cleared by Forget once that committed.
    void Drop(IBPP::Statement& st);

private:
    std::string m_event, m_trigger, m_body;
    bool m_created = false;
};

// The body of a reader's trigger of the kind: inserts and deletes post once per row that passes
// the condition; updates post when a watched column of T_Files changes (to or from NULL too).
std::string ReadTriggerBody(int kind, const std::string& event, CBaseCondition& condition,
                            const CWOXDBCol& columns);
// The columns of T_Files a reader's update trigger compares: its own, the references of its
// joined album, artist, genre and extension columns, and the condition's.
CWOXDBCol WatchedFileColumns(const CWOXDBCol& columns, const CWOXDBCol& conditionColumns);
// The body of a grouped view's trigger of the kind: every insert and delete, and every update
// but one that changes both the media creation time and the file flags and no reference.
std::string ViewTriggerBody(int kind, const std::string& event);

// The triggers one owner watches with, insert, update and delete.
class CChangeTriggers {
public:
    using BodyFor = std::function<std::string(int kind, const std::string& event)>;
    // Creates the triggers of the kinds in the mask on the statement and registers their events
    // on the receiver; throws on the first failure (what was made stays until Forget).
    void Make(const std::string& prefix, unsigned kinds, IBPP::Statement& st, CDBEvent& receiver,
              const IBPP::Database& db, const BodyFor& body);
    void Drop(IBPP::Statement& st);
    void Forget();
    const CReadEventTrigger* Of(int kind) const;

private:
    std::unique_ptr<CReadEventTrigger> m_triggers[3];
};

// Drops the triggers on the calling thread's connection and forgets them, retrying after every
// failure up to retries times; extra runs inside the same transaction before the commit.
void DropChangeTriggers(CChangeTriggers& triggers, int retries, const char* what,
                        const std::function<void(IBPP::Statement&)>& extra = nullptr);

} // namespace woxdba
