#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Net/WebForm.h"

// The account server's client: four calls with JSON answers. Every call returns at once; its
// action runs later on the main thread with (success, answer text). Success needs an answer of
// the server whose "head"."code" is "200". A call whose id is empty logs an error and ends with
// no request and no action. Without a configured address nothing is sent: the action is told
// of a failure.
class HttpSever : public Engine::Component {
public:
    using Action = std::function<void(bool success, const std::string& text)>;

    static constexpr int kTimeoutSeconds = 30;
    // A larger answer is cut off and counts as a failure.
    static constexpr size_t kMaxReplyBytes = 1u << 20;

    static HttpSever* Instance();
    void Awake() override;
    void OnDestroy() override;

    // Base address: scheme, host and port, no trailing "/". Set from the "accountServer" setting.
    std::string httpUrl;

    void QuickLogin(const std::string& IMEI, const std::string& user_name, Action action);
    void ThridLogin(const std::string& openID, const std::string& user_name, Action action);
    void GetUserInfo(const std::string& userId, Action action);
    void UpdateUserInfo(const std::string& userId, const std::string& gameData, Action action);

    // True when the text is a JSON object whose "head"."code" is "200" (text or number).
    static bool CheckDataCode(const std::string& text);
    // Percent-encodes every byte outside the unreserved set, for a query value.
    static std::string EscapeURL(const std::string& text);

private:
    Engine::Routine Server_Get(std::string url, Action action);
    Engine::Routine Server_Post(std::string url, Engine::WebForm form, Action action);
    bool Configured(const Action& action);
    static inline Engine::Ref<HttpSever> instance_;
};
