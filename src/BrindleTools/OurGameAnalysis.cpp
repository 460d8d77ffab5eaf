/*
 * Appends analytics events to a local file as JSON lines. The Event overloads all end in Write,
 * which stamps each line with the time and the static state set by Init and cleared by Reset.
 */
#include "BrindleTools/OurGameAnalysis.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "Engine/Core/Application.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {

std::string OurGameAnalysis::SinkPath() {
    return Engine::Application::persistentDataPath() + "/analytics.jsonl";
}

void OurGameAnalysis::Init(const std::string& appName, bool isDebug) {
    appName_ = appName;
    debug_ = isDebug;
    initialized_ = true;
}

void OurGameAnalysis::Reset() {
    initialized_ = false;
    appName_.clear();
}

void OurGameAnalysis::Event(const std::string& eventName) {
    // A null label makes Write leave out both label and value, so the empty text never reaches the
    // file.
    Write(eventName, nullptr, "");
}

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable) {
    Write(eventName, &lable, "default");
}

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable,
                            const std::string& value) {
    Write(eventName, &lable, value);
}

void OurGameAnalysis::Write(const std::string& name, const std::string* label, const std::string& value) {
    // Each inner pair starts with a string, so the library builds an object, not an array.
    nlohmann::json line = {{"event", name}, {"initialized", initialized_}, {"time", std::time(nullptr)}};
    if (!appName_.empty()) line["app"] = appName_;
    if (label) {
        line["label"] = *label;
        line["value"] = value;
    }
    // Opened in append mode for each event and closed on return, so earlier lines stay and no
    // stream is held between events.
    std::ofstream out(SinkPath(), std::ios::app);
    if (!out) {
        Engine::Log::Warning("Analytics", "cannot write ", SinkPath());
        return;
    }
    // Replace bad UTF-8 (labels can carry server text) instead of failing the event.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (debug_) Engine::Log::Debug("Analytics", name);
}

}  // namespace BrindleTools
