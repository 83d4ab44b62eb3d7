/*
 * TempFolder gives each test a fresh folder under the system temporary directory, named after the
 * suite, the test and the process id. It removes the folder before the test starts and after it
 * ends. Helpers read and write text and JSON by a name relative to that folder; JSON goes through
 * CJsonFile, as in the program. Tests build paths with Path() and Folder().
 */
#pragma once

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "profiles/JsonFile.h"

namespace profiletest {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps concurrent runs of the same test binary apart; removing first
        // clears anything an earlier run left behind.
        dir_ = fs::temp_directory_path() / (std::string("ms_profile_") + info->test_suite_name() + "_" +
                                            info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // The trailing separator lets callers append file names directly.
    std::string Folder() const { return dir_.string() + "/"; }

    void WriteText(const std::string& name, const std::string& text) const {
        // Binary mode writes the bytes exactly as given, so the byte comparisons in the tests hold
        // on every platform.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Json::Value ReadJson(const std::string& name) const { return CJsonFile().ReadJsonFile(Path(name)); }
    void WriteJson(const std::string& name, const Json::Value& value) const {
        // WriteJsonFile returns 0 on success. Since this helper returns void, the ASSERT stops
        // only the helper, though the test is still marked failed.
        ASSERT_EQ(CJsonFile().WriteJsonFile(value, Path(name)), 0);
    }

    // Parse is meant only for literal JSON written in the tests.
    static Json::Value Parse(const std::string& text) {
        Json::Value v;
        std::istringstream in(text);
        in >> v;
        return v;
    }

    fs::path dir_;
};

}  // namespace profiletest
