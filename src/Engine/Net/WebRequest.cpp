/*
 * Carries a web request from its creation to its result. The factories fix address, method and
 * kind; SendWebRequest hands the request to WebRequestSystem, MakeJob copies its settings into a
 * job, and Finish takes the job's results back and makes the texture if that is still to be done.
 * A request finishes once: done_ guards Finish, FailNow and Abort against a second ending. The
 * decoders are process-wide and read and replaced under one mutex.
 */
#include "Engine/Net/WebRequest.h"

#include <mutex>

#include "Engine/Core/App.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/WebForm.h"
#include "Engine/Net/WebRequestJob.h"
#include "Engine/Net/WebRequestSystem.h"

namespace Engine {
namespace {
// Function-local statics are built on first use, so a decoder can be registered even during static
// initialisation.
std::mutex& DecoderMutex() {
    static std::mutex m;
    return m;
}
WebRequest::AudioClipDecoder& AudioDecoderSlot() {
    static WebRequest::AudioClipDecoder d;
    return d;
}
WebRequest::TextureDecoder& TextureDecoderSlot() {
    static WebRequest::TextureDecoder d;
    return d;
}
}  // namespace

WebRequest::WebRequest(std::string url, std::string method, Kind kind)
    : url_(std::move(url)), method_(std::move(method)), kind_(kind) {}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    return std::make_shared<WebRequest>(url, "GET", Kind::Bytes);
}

std::shared_ptr<WebRequest> WebRequest::Head(const std::string& url) {
    return std::make_shared<WebRequest>(url, "HEAD", Kind::Bytes);
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, const WebForm& form) {
    auto r = std::make_shared<WebRequest>(url, "POST", Kind::Bytes);
    r->uploadBody_ = form.Encode();
    r->uploadType_ = "application/x-www-form-urlencoded";
    return r;
}

std::shared_ptr<WebRequest> WebRequest::GetAudioClip(const std::string& url) {
    return std::make_shared<WebRequest>(url, "GET", Kind::AudioClip);
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(const std::string& url) {
    return std::make_shared<WebRequest>(url, "GET", Kind::Texture);
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    // A header carrying a line break would smuggle further headers into the request.
    if (name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
        Log::Warning("WebRequest", "header refused: ", name);
        return;
    }
    // Appends without replacing, so setting a name twice keeps both entries.
    requestHeaders_.emplace_back(name, value);
}

std::shared_ptr<WebRequest> WebRequest::SendWebRequest() {
    return SendWebRequest(nullptr);
}

std::shared_ptr<WebRequest> WebRequest::SendWebRequest(Component* owner) {
    auto self = shared_from_this();
    // A repeated send changes nothing, and an owner passed with it is ignored.
    if (sent_) return self;
    sent_ = true;
    // The owner is bound before submission, so the request already has its owner when the system
    // receives it.
    if (owner) BindOwner(owner->lifeToken());
    // Without an engine the request still finishes, with an error, so code waiting for isDone is
    // not left hanging.
    if (!App::Exists()) {
        FailNow(Result::ConnectionError, "no running engine to send the request");
        return self;
    }
    App::Current().GetSystem<WebRequestSystem>().Submit(self);
    return self;
}

void WebRequest::Abort() {
    if (done_) return;
    if (sent_ && App::Exists()) {
        if (auto* sys = App::Current().FindSystem<WebRequestSystem>()) sys->Cancel(*this);
    }
    // Letting go of the job makes downloadedBytes fall back to the stored body instead of the
    // job's counter.
    job_.reset();
    FailNow(Result::ConnectionError, "Request aborted");
}

void WebRequest::BindOwner(std::shared_ptr<LifeToken> life) {
    // The first owner stays; later calls and null tokens have no effect.
    if (hasOwner_ || !life) return;
    hasOwner_ = true;
    ownerLife_ = std::move(life);
}

std::shared_ptr<WebRequestJob> WebRequest::MakeJob() {
    auto job = std::make_shared<WebRequestJob>();
    job->url = url_;
    job->method = method_;
    job->kind = kind_;
    // The upload data and headers are copied, so the job does not depend on the request's own
    // fields while it runs.
    job->uploadBody = uploadBody_;
    job->uploadType = uploadType_;
    job->requestHeaders = requestHeaders_;
    // Seconds become milliseconds: 30 gives 30000, and zero or a negative value gives 0.
    job->timeoutMs = timeout > 0 ? static_cast<long>(timeout) * 1000 : 0;
    job->decodeTexture = decodeOffMainThread;
    job->maxBodyBytes = maxResponseBytes;
    // The request keeps a share of the job so that progress and downloadedBytes can read its
    // counters meanwhile.
    job_ = job;
    return job;
}

void WebRequest::Finish(WebRequestJob& job) {
    // job_ may hold the same job that was passed in, so the caller must keep its own shared_ptr
    // for the length of this call.
    job_.reset();
    if (done_) return;
    // Checked before any result is taken over or decoded, so a vanished owner costs no decoding
    // and triggers no callback.
    if (ownerGone()) {
        MarkDropped();
        return;
    }
    result_ = job.result;
    responseCode_ = job.responseCode;
    error_ = std::move(job.error);
    responseHeaders_ = std::move(job.responseHeaders);
    body_ = std::move(job.body);
    clip_ = std::move(job.clip);
    // The job has already tried to make the texture, so an empty one means failure and decoding is
    // not tried again.
    if (kind_ == Kind::Texture && result_ == Result::Success && job.textureDecoded) {
        texture_ = std::move(job.texture);
        if (!texture_) {
            result_ = Result::DataProcessingError;
            if (error_.empty()) error_ = "texture could not be made";
        }
    } else if (kind_ == Kind::Texture && result_ == Result::Success) {
        // Works on a copy taken under the lock, so the decoder itself runs without holding the
        // mutex.
        auto decode = textureDecoder();
        if (!decode) {
            result_ = Result::DataProcessingError;
            error_ = "no texture decoder is registered";
        } else {
            try {
                texture_ = decode(body_, url_);
            } catch (const std::exception& e) {
                texture_.reset();
                error_ = e.what();
            }
            if (!texture_) {
                result_ = Result::DataProcessingError;
                if (error_.empty()) error_ = "texture could not be made";
            }
        }
    }
    Complete();
}

void WebRequest::FailNow(Result r, const std::string& error) {
    if (done_) return;
    result_ = r;
    error_ = error;
    Complete();
}

void WebRequest::MarkDropped() {
    // The owner is gone: nobody is to hear of this request again.
    job_.reset();
    result_ = Result::ConnectionError;
    error_ = "Request aborted";
    // Callbacks are removed and Complete is not called, yet done_ is set so that polling code
    // stops waiting.
    completed_.clear();
    done_ = true;
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
    return CurlSupport::FindHeader(responseHeaders_, name);
}

std::string WebRequest::text() const {
    size_t skip = 0;
    // Skips a UTF-8 byte order mark in the returned copy; body_ keeps it.
    if (body_.size() >= 3 && body_.compare(0, 3, "\xEF\xBB\xBF") == 0) skip = 3;
    return body_.substr(skip);
}

uint64_t WebRequest::downloadedBytes() const {
    if (job_) return job_->received.load();
    return body_.size();
}

float WebRequest::progress() const {
    if (done_) return 1.0f;
    if (!job_) return 0.0f;
    int64_t total = job_->expected.load();
    // Without a known length there is no fraction to report, so progress stays at 0 until the
    // request is done.
    if (total <= 0) return 0.0f;
    // 50 of 200 bytes gives 0.25. The cap covers a body that grows beyond the expected size.
    float p = static_cast<float>(job_->received.load()) / static_cast<float>(total);
    return p > 1.0f ? 1.0f : p;
}

void WebRequest::RegisterAudioClipDecoder(AudioClipDecoder decoder) {
    std::lock_guard<std::mutex> lk(DecoderMutex());
    AudioDecoderSlot() = std::move(decoder);
}

void WebRequest::RegisterTextureDecoder(TextureDecoder decoder) {
    std::lock_guard<std::mutex> lk(DecoderMutex());
    TextureDecoderSlot() = std::move(decoder);
}

WebRequest::AudioClipDecoder WebRequest::audioClipDecoder() {
    std::lock_guard<std::mutex> lk(DecoderMutex());
    return AudioDecoderSlot();
}

WebRequest::TextureDecoder WebRequest::textureDecoder() {
    std::lock_guard<std::mutex> lk(DecoderMutex());
    return TextureDecoderSlot();
}

void WebRequest::SetCaBundle(const std::string& path) {
    CurlSupport::SetCaBundle(path);
}

void WebRequestAwaiter::await_suspend(Routine::Handle h) {
    auto& st = h.promise().state;
    // A request awaited in a routine takes over the routine's owner, unless it already has one.
    if (st && st->ownerLife) op->BindOwner(st->ownerLife);
    if (!op->sent()) op->SendWebRequest();
    std::shared_ptr<WebRequest> o = op;
    // The routine resumes once isDone holds. The lambda has its own shared_ptr, so the request
    // lives as long as the condition is polled.
    detail::StateAwaiter{RoutineState::Wait::Until, 0, [o] { return o->isDone(); }}.await_suspend(h);
}

}  // namespace Engine
