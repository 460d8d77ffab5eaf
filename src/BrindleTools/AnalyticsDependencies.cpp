/*
 * Checks that analytics events can be written by making the sink's folder and then opening the
 * sink for appending, with the outcome explained in `detail`.
 */
#include "BrindleTools/AnalyticsDependencies.h"

#include <filesystem>
#include <fstream>

#include "BrindleTools/OurGameAnalysis.h"

namespace BrindleTools {

AnalyticsDependencies::Status AnalyticsDependencies::CheckAndFixDependencies(std::string& detail) {
    const std::filesystem::path sink = OurGameAnalysis::SinkPath();
    std::error_code ec;
    std::filesystem::create_directories(sink.parent_path(), ec);
    // The error code decides, not the return value, which is also false when the folder already
    // exists.
    if (ec) {
        detail = "cannot make " + sink.parent_path().string() + ": " + ec.message();
        return Status::Unavailable;
    }
    // Opening for appending creates nothing that the first event would not.
    std::ofstream probe(sink, std::ios::app);
    if (!probe) {
        detail = "cannot append to " + sink.string();
        return Status::Unavailable;
    }
    detail = sink.string();
    return Status::Available;
}

}  // namespace BrindleTools
