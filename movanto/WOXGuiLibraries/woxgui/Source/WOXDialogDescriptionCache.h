// Parsed dialog descriptions kept per path, so that opening a dialog again does not parse its
// description again. An entry serves only while the file holds exactly the bytes it was parsed
// from (the file is read and compared on every load, never trusted by its time stamp), and each
// load gets its own copy of the document, which the designer may edit and save. Descriptions
// with include lines or overlong lines are parsed anew every time.
//
// The copies of one cached document also share what the designer read from it (control
// sections, alignment rules); a copy that is changed in any way stops using them.
#pragma once

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXLayoutManagerText.h"

#include "core/IniFileReader.h"

#include <memory>
#include <vector>

// One control section as the designer read it.
struct WOXDescribedControl {
    bool hasType = false; // false: not a control section
    WOXControlDescription description;
};

// One alignment key as the designer read it; parsed false for a rule that is skipped.
struct WOXDescribedRule {
    bool parsed = false;
    WOXLayoutRuleText rule;
};

struct WOXDescriptionMemo;

// The designer's description reader.
class CWOXDescriptionReader : public CWOXIniFileReader {
public:
    CWOXDescriptionReader();
    ~CWOXDescriptionReader() override;

    // Every change of the document drops the shared readings.
    bool LoadFromBuffer(const char* text, int length) override;
    bool Load(const char* path) override;
    bool MergeFrom(CWOXIniFileReader* other) override;
    bool WriteString(const char* section, const char* key, const char* value,
                     const char* file = nullptr) override;
    bool WriteSection(const char* section, char* entries, const char* file = nullptr) override;

    // The document and the readings shared with it.
    void CopyFrom(const CWOXDescriptionReader& other);
    // Starts readings to share with the copies made from now on.
    void StartMemo();

    // What was read from the section while the name table was the given one; false when unknown.
    bool FindDescribedControl(const char* section, const void* nameTable, WOXDescribedControl* out) const;
    void KeepDescribedControl(const char* section, const void* nameTable, const WOXDescribedControl& control);
    bool FindDescribedRules(const void* nameTable, std::vector<WOXDescribedRule>* out) const;
    void KeepDescribedRules(const void* nameTable, const std::vector<WOXDescribedRule>& rules);

private:
    std::shared_ptr<WOXDescriptionMemo> m_memo;
};

// Loads the file into reader as CWOXIniFileReader::Load does, from the cache when the file is
// unchanged; false when it cannot be read.
bool LoadDialogDescription(const char* path, CWOXDescriptionReader* reader);
// Forgets every cached description (the next load of each parses its file).
void FlushDialogDescriptionCache();
