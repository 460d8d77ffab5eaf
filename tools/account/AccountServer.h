#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "AccountStore.h"
#include "OpenIdVerifier.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace AccountTools {

// The account server: sign-in by device id or by a verified outside id, a user's snapshot, and
// its update, each answered as JSON {"head": {"code": "200", "msg": ...}, "data": {...}}.
//
//   POST /            imei, user_name          -> data.user_id
//   POST /third       openid, user_name        -> data.user_id
//   GET  /user/msg    ?user_id=&aim_user_id=   -> data.user_id, user_name, version, per_data
//   POST /userupdate  user_id, per_data        -> data.version
//
// Outcomes travel in "head"."code" with HTTP status 200: "400" a field missing or malformed,
// "403" reading another user or an outside id that is not vouched for, "404" no such user,
// "409" the stored snapshot is as new or newer, "413" a snapshot too large, "422" a snapshot that
// does not unpack to a valid one. HTTP errors are left to what is not an answer of the protocol:
// an unknown address (404), a body over the limit (413), a compressed body (415), the storage
// unavailable (503).
class AccountServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        int port = 0;  // 0: any free port
        int threads = 16;
        int readTimeoutSeconds = 10;
        int writeTimeoutSeconds = 10;
        bool logRequests = true;
        OpenIdVerifier openIds;
    };
    // Form bodies are percent-encoded: a packed snapshot can grow to three times its size.
    static constexpr size_t kMaxBodyBytes = 3 * (512u << 10) + 4096;
    static constexpr size_t kMaxDeviceIdBytes = 128;
    static constexpr size_t kMaxUserNameBytes = 64;

    AccountServer(std::shared_ptr<AccountStore> store, Options options);
    ~AccountServer();

    // Binds and starts serving on a thread of its own.
    bool Start(std::string* error);
    void Stop();
    int port() const { return port_; }
    std::string baseUrl() const;

    // One request's answer without the network, for tests of the rules and for fuzzing.
    struct Answer {
        int status = 200;
        std::string body;
    };
    Answer Handle(const std::string& method, const std::string& path, const std::string& query,
                  const std::string& body);

private:
    struct Outcome;
    Outcome QuickLogin(const std::string& body);
    Outcome ThirdLogin(const std::string& body);
    Outcome UserMsg(const std::string& query);
    Outcome UserUpdate(const std::string& body);
    Outcome SignIn(const std::string& loginKey, const std::string& userName);

    std::shared_ptr<AccountStore> store_;
    Options options_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace AccountTools
