#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"

namespace rhtest {

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Headless App at 60 fps with its own persistent data folder and the build's Resources folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs n frames.
    void Step(int n = 1);
    // Runs frames until the virtual clock has advanced by at least `seconds`.
    void StepSeconds(double seconds);
    Engine::HeadlessPlatform& platform() { return *platform_; }
    Engine::App& app() { return *app_; }
    const std::string& dataDir() const { return temp_->path(); }

    std::unique_ptr<TempDir> temp_;
    std::unique_ptr<Engine::App> app_;
    Engine::HeadlessPlatform* platform_ = nullptr;
};

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool Contains(const std::string& text) const;
    std::vector<std::string> lines;

private:
    int id_;
};

}  // namespace rhtest

// Inside a TEST_F body `Test` names gtest's base class, so write rhtest::LogCapture there.
namespace Test = rhtest;
