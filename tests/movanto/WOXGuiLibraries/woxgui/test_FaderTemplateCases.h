// Checks that the value-control and text-control template tests share: a table of option-gated
// keys read with and without their option, and readers that must refuse null arguments and a
// missing name table.
#pragma once

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "core/IniFileReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace templatetest {

template <typename Record> struct OptionCase {
    const char* option;
    const char* keys;
    std::function<bool(const Record&)> read; // true when the keys took effect
};

// Writes a section "with <option>" (the option set) and one "without <option>" per case, loads
// them through load and checks each case on the two records get returns.
template <typename Record>
void ExpectKeysReadOnlyWithTheirOption(const char* className, std::initializer_list<OptionCase<Record>> cases,
                                       const std::function<void(const std::string&)>& load,
                                       const std::function<const Record&(const char*)>& get) {
    std::string text;
    for (const auto& c : cases) {
        text += std::string("[with ") + c.option + "]\ncontrolClass=" + className + "\noptions=" + c.option +
                "\n" + c.keys;
        text += std::string("[without ") + c.option + "]\ncontrolClass=" + className + "\n" + c.keys;
    }
    load(text);
    for (const auto& c : cases) {
        EXPECT_TRUE(c.read(get((std::string("with ") + c.option).c_str()))) << c.option;
        EXPECT_FALSE(c.read(get((std::string("without ") + c.option).c_str()))) << c.option;
    }
}

struct ReaderCase {
    const char* name;
    std::function<bool(CWOXIniFileReader*, CWOXControlTemplateCacheEntry*)> read;
};

// Each reader fails without reader, without entry and without the name table, and reads once
// all are there.
inline void ExpectReadersRefuseNullArgumentsAndAMissingNameTable(CWOXControlTemplateCacheEntry* entry,
                                                                 std::initializer_list<ReaderCase> cases) {
    CWOXIniFileReader* reader = entry->GetReader();
    for (const ReaderCase& c : cases) {
        EXPECT_FALSE(c.read(nullptr, entry)) << c.name;
        EXPECT_FALSE(c.read(reader, nullptr)) << c.name;
        CWOXStringAndIntTable* names = g_pWOXStringAndIntTable;
        g_pWOXStringAndIntTable = nullptr;
        EXPECT_FALSE(c.read(reader, entry)) << c.name;
        g_pWOXStringAndIntTable = names;
        EXPECT_TRUE(c.read(reader, entry)) << c.name;
    }
}

} // namespace templatetest
