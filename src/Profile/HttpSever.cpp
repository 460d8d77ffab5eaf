/*
 * Sends the game's account requests and reports each outcome through an action. A call checks its
 * id, then asks Configured whether there is an address, then builds a form or a query and starts a
 * coroutine. The coroutine awaits the request and hands it to Deliver, which checks the answer's
 * code and runs the action. The calls share httpUrl, which Awake fills in, so they depend on Awake
 * having run.
 */
#include "Profile/HttpSever.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequest.h"
#include "Profile/AccountReply.h"
#include "Records/GameConfig.h"

namespace {
constexpr const char* kLog = "HttpSever";

// Ids travel in addresses: log the address without its query so no id reaches a log.
std::string LoggedAddress(const std::string& url) {
    // An address ending in "/user/msg?user_id=7" is logged as ending in "/user/msg?...".
    auto q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q) + "?...";
}
}  // namespace

HttpSever* HttpSever::Instance() {
    if (!instance_) {
        auto* go = Engine::SceneObject::Create("HttpSever");
        auto* s = go->AddComponent<HttpSever>();
        // Awake sets instance_ as well, so this fills it only when adding the component has not
        // already done so.
        if (!instance_) instance_ = Engine::Ref<HttpSever>(s);
        Engine::DontDestroyOnLoad(go);
    }
    return instance_.get();
}

void HttpSever::Awake() {
    instance_ = Engine::Ref<HttpSever>(this);
    Engine::DontDestroyOnLoad(gameObject());
    // Trailing slashes are removed because the calls append paths that begin with one. A setting
    // made only of slashes ends up empty and counts as no address.
    httpUrl = GameConfig::accountServer;
    while (!httpUrl.empty() && httpUrl.back() == '/') httpUrl.pop_back();
}

void HttpSever::OnDestroy() {
    // A component that is no longer the current instance must not clear the reference to the one
    // that replaced it.
    if (instance_ == this) instance_.reset();
}

bool HttpSever::CheckDataCode(const std::string& text) {
    return AccountReply::Parse(text).ok();
}

std::string HttpSever::EscapeURL(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 held in a signed char would give a negative
    // index into hex. A space (0x20) becomes "%20", and the two UTF-8 bytes of "é" become
    // "%C3%A9".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool HttpSever::Configured(const Action& action) {
    if (!httpUrl.empty()) return true;
    Engine::Log::Warning(kLog, "no account server address is configured; nothing sent");
    // Told later, as a finished request would be.
    StartRoutine([](Action a) -> Engine::Routine {
        // The action arrives as a parameter, so the coroutine keeps its own copy across this wait.
        // A lambda capture would be gone by then, along with the temporary lambda.
        co_await Engine::NextFrame();
        if (a) a(false, "");
    }(action));
    return false;
}

void HttpSever::QuickLogin(const std::string& IMEI, const std::string& user_name, Action action) {
    if (IMEI.empty()) {
        Engine::Log::Error(kLog, "QuickLogin: the device identifier is empty");
        return;
    }
    if (!Configured(action)) return;
    Engine::WebForm form;
    form.AddField("imei", IMEI);
    form.AddField("user_name", user_name);
    StartRoutine(Server_Post(httpUrl, std::move(form), std::move(action)));
}

void HttpSever::ThridLogin(const std::string& openID, const std::string& user_name, Action action) {
    if (openID.empty()) {
        Engine::Log::Error(kLog, "ThridLogin: the open id is empty");
        return;
    }
    if (!Configured(action)) return;
    Engine::WebForm form;
    form.AddField("openid", openID);
    form.AddField("user_name", user_name);
    StartRoutine(Server_Post(httpUrl + "/third", std::move(form), std::move(action)));
}

void HttpSever::GetUserInfo(const std::string& userId, Action action) {
    if (userId.empty()) {
        Engine::Log::Error(kLog, "GetUserInfo: the user id is empty");
        return;
    }
    if (!Configured(action)) return;
    // Unescaped, an "&" inside the id would start another query parameter.
    std::string id = EscapeURL(userId);
    StartRoutine(Server_Get(httpUrl + "/user/msg?user_id=" + id + "&aim_user_id=" + id, std::move(action)));
}

void HttpSever::UpdateUserInfo(const std::string& userId, const std::string& gameData, Action action) {
    if (userId.empty()) {
        Engine::Log::Error(kLog, "UpdateUserInfo: the user id is empty");
        return;
    }
    if (!Configured(action)) return;
    Engine::WebForm form;
    form.AddField("user_id", userId);
    form.AddField("per_data", gameData);
    StartRoutine(Server_Post(httpUrl + "/userupdate", std::move(form), std::move(action)));
}

namespace {
// One finished request: failures (an HTTP error status, no answer, a network error, an answer
// too large) are logged with the address and told as (false, "").
void Deliver(const Engine::WebRequest& req, const HttpSever::Action& action) {
    if (req.result() != Engine::WebRequest::Result::Success) {
        Engine::Log::Error(kLog, LoggedAddress(req.url()), "  ", req.error());
        if (action) action(false, "");
        return;
    }
    std::string text = req.text();
    // A request can succeed and still carry a refusal. An answer with code "500" reaches the
    // action as false with its full text, whereas a failed request gives false with empty text.
    if (action) action(HttpSever::CheckDataCode(text), text);
}
}  // namespace

// The address and action are taken by value because the coroutine outlives the call that started
// it; references could dangle after the first wait.
Engine::Routine HttpSever::Server_Get(std::string url, Action action) {
    auto req = Engine::WebRequest::Get(url);
    // Both limits are set before sending, so they are in place for the whole request.
    req->timeout = kTimeoutSeconds;
    req->maxResponseBytes = kMaxReplyBytes;
    co_await req->SendWebRequest();
    Deliver(*req, action);
}

Engine::Routine HttpSever::Server_Post(std::string url, Engine::WebForm form, Action action) {
    auto req = Engine::WebRequest::Post(url, form);
    req->timeout = kTimeoutSeconds;
    req->maxResponseBytes = kMaxReplyBytes;
    co_await req->SendWebRequest();
    Deliver(*req, action);
}
