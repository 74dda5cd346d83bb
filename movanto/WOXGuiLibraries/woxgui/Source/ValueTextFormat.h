// Display texts of value fields that know a few named values: a number found in the table is shown
// through a template ("<VAL>" and "<STR>" stand for the number and the name), and a typed name is
// read back as its number. Every number written uses the object's number format.
#pragma once

#include <afxstr.h>

#include <string>
#include <vector>

class ValueTextFormat {
public:
    struct Entry {
        double value = 0.0;
        CString name;
    };

    ValueTextFormat();

    // Filling the table: entries are searched front to back in the order they were added.
    void AddEntry(double value, const char* name);
    void ClearEntries() { m_entries.clear(); }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    void SetTemplate(const char* text) { m_template = text ? text : ""; }
    const CString& GetTemplate() const { return m_template; }
    // Takes a format of one floating conversion ("%.2f", "%8.3e", "%+g") with literal text and
    // "%%" around it; anything else (no conversion, two, another kind, a length word) is refused
    // and "%g" is kept. Returns whether the given format was taken.
    bool SetNumberFormat(const char* format);
    const CString& GetNumberFormat() const { return m_numberFormat; }
    // Whether the format holds exactly one floating conversion of the accepted form.
    static bool IsFloatingFormat(const char* format);

    const Entry* FindByValue(double value) const;
    const Entry* FindByName(const char* text) const;
    // Whether the text begins (after white space) with a number as "%lf" scans it.
    static bool ParseNumber(const char* text, double* value);
    // The first white-space-delimited word, whole; false for an empty or blank text.
    static bool ParseWord(const char* text, CString* word);

    // A typed number comes back in the number format, a typed name as its number.
    bool ParseValueText(CString& text) const;
    // A number of the table becomes the template with its value and name.
    bool FormatValueText(CString& text) const;

    CString FormatNumber(double value) const;

private:
    std::vector<Entry> m_entries;
    CString m_template;
    CString m_numberFormat;
};
