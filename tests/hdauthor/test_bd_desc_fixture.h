// A description file built section by section for the Blu-ray description tests.
#pragma once

#include "bluray/BdDescription.h"
#include "bluray/BdProject.h"
#include "support/HdString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bdtest {

// Keeps sections and keys in the order they were first set, so the text is predictable. Setting a
// key again replaces its value in place instead of adding a duplicate line.
class Description {
public:
    // A value of nullptr removes the key.
    Description& Set(const std::string& section, const std::string& key, const char* value) {
        auto& keys = sections_[section];
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (it->first == key) {
                if (value)
                    it->second = value;
                else
                    keys.erase(it);
                return *this;
            }
        if (value)
            keys.emplace_back(key, value);
        // A section is listed even when the call only removed a missing key, so Text can print a
        // bare header. Names enter order_ only after sections_ has them, which is why the at() in
        // Text finds them.
        if (order_.end() == std::find(order_.begin(), order_.end(), section))
            order_.push_back(section);
        return *this;
    }
    std::string Text() const {
        std::string text;
        for (const auto& name : order_) {
            text += "[" + name + "]\n";
            for (const auto& [k, v] : sections_.at(name))
                text += k + "=" + v + "\n";
        }
        return text;
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

// A BDMV disc with one clip and one still menu that parses without error.
inline Description BaseDescription(const char* type = "BDMV") {
    Description d;
    d.Set("COMMON", "type", type)
        .Set("COMMON", "version", "1.0")
        .Set("root", "menus", "1")
        .Set("root", "clips", "1");
    d.Set("MENU_1", "background", "bg.m2v").Set("MENU_1", "subpicture", "menu.bmp");
    d.Set("clip_1", "source", "clip1.m2ts");
    // The MENU_1 section stays in the text, but the count of 0 replaces the 1 set above.
    if (std::string(type) == "BDAV")
        d.Set("root", "menus", "0");
    return d;
}

// Owns one project at a time. Read frees the previous one before it creates the next, and TearDown
// frees the last. References into project_->clips or project_->menus therefore end with the next
// Read.
class BdDescriptionTest : public ::testing::Test {
protected:
    void TearDown() override { FreeBdProject(&project_); }

    HdResult Read(const Description& d) {
        FreeBdProject(&project_);
        testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
        const std::wstring out = hdauthor::Utf8ToWide(dir_.file("out").c_str());
        EXPECT_EQ(CreateBdProject(out.c_str(), L"", L"", nullptr, 0, &project_), 0u);
        return ReadBluRayDescription(project_, DescPath().c_str());
    }
    std::wstring DescPath() const { return hdauthor::Utf8ToWide(dir_.file("disc.ini").c_str()); }

    testsupport::ScopedTempDir dir_;
    BdProjectContext* project_ = nullptr;
};

} // namespace bdtest
