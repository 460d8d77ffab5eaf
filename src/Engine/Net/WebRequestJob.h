#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/WebRequest.h"

namespace Engine {

// The network thread's side of one WebRequest. Inputs are fixed before it is queued; outputs are
// written by the network thread and read by the main thread only after the hand-over.
struct WebRequestJob {
    // Inputs.
    std::string url;
    std::string method;
    WebRequest::Kind kind = WebRequest::Kind::Bytes;
    std::string uploadBody;
    std::string uploadType;
    HeaderList requestHeaders;
    long timeoutMs = 0;
    bool decodeTexture = false;  // a texture decoded on the network thread
    size_t maxBodyBytes = 0;     // 0: no limit

    // Outputs.
    WebRequest::Result result = WebRequest::Result::InProgress;
    long responseCode = 0;
    std::string error;
    HeaderList responseHeaders;
    HeaderList pendingHeaders;
    std::string body;
    std::shared_ptr<Engine::AudioClip> clip;
    std::shared_ptr<Texture> texture;
    bool textureDecoded = false;  // the decoder ran on the network thread (texture may be null)

    // Progress, read by the main thread at any time.
    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> expected{-1};
    bool bodyTooLarge = false;  // network thread only

    // Network thread bookkeeping.
    CURL* easy = nullptr;
    void* headerList = nullptr;  // curl_slist*
    char errbuf[256] = {0};
};

}  // namespace Engine
