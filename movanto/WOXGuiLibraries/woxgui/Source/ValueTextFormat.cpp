#include "ValueTextFormat.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

const char kDefaultNumberFormat[] = "%g";

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

ValueTextFormat::ValueTextFormat() : m_template("<STR>"), m_numberFormat(kDefaultNumberFormat) {}

void ValueTextFormat::AddEntry(double value, const char* name) {
    Entry entry;
    entry.value = value;
    entry.name = name ? name : "";
    m_entries.push_back(entry);
}

bool ValueTextFormat::IsFloatingFormat(const char* format) {
    if (!format)
        return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#')
            ++p;
        // Widths and precisions of up to three digits: enough for any display, and no text of
        // unbounded length.
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
            ++p;
            ++digits;
        }
        if (digits > 3)
            return false;
        if (*p == '.') {
            ++p;
            digits = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
                ++p;
                ++digits;
            }
            if (digits > 3)
                return false;
        }
        if (*p != 'f' && *p != 'e' && *p != 'g')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

bool ValueTextFormat::SetNumberFormat(const char* format) {
    if (!IsFloatingFormat(format)) {
        m_numberFormat = kDefaultNumberFormat;
        return false;
    }
    m_numberFormat = format;
    return true;
}

CString ValueTextFormat::FormatNumber(double value) const {
    // The format was checked when it was set; the default is "%g".
    const char* format = IsFloatingFormat(m_numberFormat.GetString()) ? m_numberFormat.GetString()
                                                                       : kDefaultNumberFormat;
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0)
        return CString();
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), format, value);
    buffer.resize(static_cast<size_t>(length));
    return CString(buffer.c_str());
}

const ValueTextFormat::Entry* ValueTextFormat::FindByValue(double value) const {
    for (const Entry& entry : m_entries)
        if (entry.value == value)
            return &entry;
    return nullptr;
}

const ValueTextFormat::Entry* ValueTextFormat::FindByName(const char* text) const {
    if (!text)
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.name.CompareNoCase(text) == 0)
            return &entry;
    return nullptr;
}

bool ValueTextFormat::ParseNumber(const char* text, double* value) {
    if (!text)
        return false;
    double number = 0.0;
    if (std::sscanf(text, "%lf", &number) != 1)
        return false;
    if (value)
        *value = number;
    return true;
}

bool ValueTextFormat::ParseWord(const char* text, CString* word) {
    if (!text)
        return false;
    const char* begin = text;
    while (*begin && IsBlank(*begin))
        ++begin;
    if (!*begin)
        return false;
    const char* end = begin;
    while (*end && !IsBlank(*end))
        ++end;
    if (word)
        *word = CString(std::string(begin, end).c_str());
    return true;
}

bool ValueTextFormat::ParseValueText(CString& text) const {
    double number = 0.0;
    if (ParseNumber(text.GetString(), &number)) {
        text = FormatNumber(number);
        return true;
    }
    CString word;
    if (ParseWord(text.GetString(), &word)) {
        if (const Entry* entry = FindByName(word.GetString())) {
            text = FormatNumber(entry->value);
            return true;
        }
    }
    return false;
}

bool ValueTextFormat::FormatValueText(CString& text) const {
    double number = 0.0;
    if (!ParseNumber(text.GetString(), &number))
        return false;
    const Entry* entry = FindByValue(number);
    if (!entry)
        return false;
    const CString valueText = FormatNumber(entry->value);
    CString shown = m_template;
    shown.Replace("<VAL>", valueText.GetString());
    shown.Replace("<STR>", entry->name.GetString());
    text = shown;
    return true;
}
