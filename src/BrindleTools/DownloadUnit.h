#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BrindleTools/Multicast.h"

namespace BrindleTools {

// One file to fetch, created and filled by the caller, then handed to DownloadMgr::DownloadAsync.
// Callbacks are attached with += and run only on the thread that pumps DownloadMgr::Update.
struct DownloadUnit {
    using Ptr = std::shared_ptr<DownloadUnit>;

    std::string name;                   // label for logs and callbacks
    std::string downUrl;                // full address to fetch
    std::string savePath;               // full path of the final file, inside the persistent data folder
    std::atomic<int64_t> size{0};       // expected bytes; 0: asked of the server
    std::string md5;                    // expected MD5, 32 lower-case hex digits; empty: no check
    std::atomic<bool> isDelete{false};  // cancelled (or already delivered)

    Multicast<const Ptr&, const std::string&> errorFun;   // (unit, message)
    Multicast<const Ptr&, int64_t, int64_t> progressFun;  // (unit, curSize, allSize); allSize 0: unknown
    Multicast<const Ptr&> completeFun;                    // (unit)

    // The share of the file a progress report stands for, in [0, 1]; none while the length is not
    // known (allSize 0), so that a progress bar never shows NaN or infinity.
    static std::optional<float> ProgressFraction(int64_t curSize, int64_t allSize) {
        if (allSize <= 0) return std::nullopt;
        if (curSize <= 0) return 0.0f;
        if (curSize >= allSize) return 1.0f;
        return static_cast<float>(static_cast<double>(curSize) / static_cast<double>(allSize));
    }

    static Ptr Make(std::string name, std::string downUrl, std::string savePath) {
        auto u = std::make_shared<DownloadUnit>();
        u->name = std::move(name);
        u->downUrl = std::move(downUrl);
        u->savePath = std::move(savePath);
        return u;
    }
};

}  // namespace BrindleTools
