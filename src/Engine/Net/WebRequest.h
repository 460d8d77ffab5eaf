#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/Object.h"
#include "Engine/Core/Routine.h"

namespace Engine {

class Component;
class AudioClip;
class Texture;
class WebForm;
struct WebRequestJob;

// One web request: GET, HEAD or a form POST, with a body kept as bytes and text, or decoded into an
// audio clip (MPEG) or a texture (PNG/JPEG). libcurl runs it on the engine's network thread; the
// result is handed over at the Update phase of the main thread, where OnCompleted callbacks run and
// awaiting routines resume (the routine step follows Update in the same frame).
//
//     auto req = WebRequest::Get(url);
//     req->timeout = 30;
//     co_await req->SendWebRequest();
//     if (req->result() == WebRequest::Result::Success) Use(req->text());
//
// A request belongs to the component that started it: passed to SendWebRequest, or the owner of the
// routine that first awaits it. When that component is destroyed the transfer is stopped and no
// callback runs. Certificates of https servers are always verified. Addresses may also be
// "file://" + a path, read from disk the same way.
//
// Audio clips and textures come from the audio and render modules, which register decoders here, so
// that this module depends on neither:
//   - the audio decoder runs on the network thread (it must not touch the audio device) and returns
//     nullptr with an error text for bytes it cannot decode;
//   - the texture decoder runs on the main thread at delivery (it may upload to the GPU) and, as
//     engines do, returns its 8x8 placeholder texture for bytes that are no image. A request with
//     decodeOffMainThread set has it run on the network thread instead, for callers that must not
//     spend a frame on a picture (a scrolling list's covers).
// Without a registered decoder such a request ends as DataProcessingError.
class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
    enum class Kind { Bytes, AudioClip, Texture };

    static std::shared_ptr<WebRequest> Get(const std::string& url);
    static std::shared_ptr<WebRequest> Head(const std::string& url);
    static std::shared_ptr<WebRequest> Post(const std::string& url, const WebForm& form);
    static std::shared_ptr<WebRequest> GetAudioClip(const std::string& url);
    static std::shared_ptr<WebRequest> GetTexture(const std::string& url);

    // Seconds for the whole request, from sending to the last byte; 0 waits without limit.
    int timeout = 0;
    // Textures only: decode on the network thread rather than at delivery. Only for a decoder that
    // makes pixels in memory and touches nothing of the main thread (the game's does). Set before
    // sending.
    bool decodeOffMainThread = false;
    // Bytes of body accepted at most; a longer answer is cut off and ends as DataProcessingError.
    // 0 accepts any length.
    size_t maxResponseBytes = 0;
    void SetRequestHeader(const std::string& name, const std::string& value);

    // Starts the request once (later calls return the same request). Without an owner, the owner is
    // the component of the routine that awaits it first, if any.
    std::shared_ptr<WebRequest> SendWebRequest();
    std::shared_ptr<WebRequest> SendWebRequest(Component* owner);
    // Stops the transfer; the request ends as ConnectionError "Request aborted" and callbacks run.
    void Abort();

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    Kind kind() const { return kind_; }
    bool sent() const { return sent_; }

    Result result() const { return result_; }
    bool isNetworkError() const { return result_ == Result::ConnectionError; }
    bool isHttpError() const { return result_ == Result::ProtocolError; }
    // HTTP status; 0 for file addresses and for requests that got no answer.
    long responseCode() const { return responseCode_; }
    const std::string& error() const { return error_; }
    std::string GetResponseHeader(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const {
        return responseHeaders_;
    }
    const std::string& bytes() const { return body_; }
    // The body as UTF-8 text, without a leading byte-order mark.
    std::string text() const;
    const std::shared_ptr<Engine::AudioClip>& audioClip() const { return clip_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    uint64_t downloadedBytes() const;
    float progress() const override;

    using AudioClipDecoder = std::function<std::shared_ptr<Engine::AudioClip>(
        const std::string& bytes, const std::string& url, std::string& error)>;
    using TextureDecoder =
        std::function<std::shared_ptr<Texture>(const std::string& bytes, const std::string& url)>;
    static void RegisterAudioClipDecoder(AudioClipDecoder decoder);
    static void RegisterTextureDecoder(TextureDecoder decoder);
    static AudioClipDecoder audioClipDecoder();
    static TextureDecoder textureDecoder();

    // An extra CA file trusted besides the system store; verification stays on.
    static void SetCaBundle(const std::string& path);

    // Internal: used by the network system.
    WebRequest(std::string url, std::string method, Kind kind);
    bool ownerGone() const { return hasOwner_ && !(ownerLife_ && ownerLife_->alive); }
    void BindOwner(std::shared_ptr<LifeToken> life);
    std::shared_ptr<WebRequestJob> MakeJob();
    // Takes the job's outcome and completes (runs callbacks) unless the owner is gone.
    void Finish(WebRequestJob& job);
    void FailNow(Result r, const std::string& error);
    void MarkDropped();

private:
    std::string url_;
    std::string method_;
    Kind kind_;
    std::string uploadBody_;
    std::string uploadType_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    bool sent_ = false;
    bool hasOwner_ = false;
    std::shared_ptr<LifeToken> ownerLife_;

    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::string body_;
    std::shared_ptr<Engine::AudioClip> clip_;
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<WebRequestJob> job_;
};

// co_await on a request: binds it to the awaiting routine's component, sends it if that has not
// happened yet, then waits for it.
struct WebRequestAwaiter {
    std::shared_ptr<WebRequest> op;
    bool await_ready() const { return !op || op->isDone(); }
    void await_suspend(Routine::Handle h);
    std::shared_ptr<WebRequest> await_resume() const { return op; }
};

inline WebRequestAwaiter operator co_await(std::shared_ptr<WebRequest> op) {
    return WebRequestAwaiter{std::move(op)};
}

}  // namespace Engine
