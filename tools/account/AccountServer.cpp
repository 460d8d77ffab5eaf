/*
 * Answers sign-in, snapshot read and snapshot update requests over HTTP with JSON. Start
 * configures the library's server, binds it and runs its accept loop on a thread; each routed
 * request then goes through Handle, which picks a rule method by verb and path and wraps its
 * Outcome as "head" and "data". The rule methods check their input before they call the store. A
 * thread-local note collects the result code, shortened user id and detail along the way for the
 * access log line. Stop ends the loop and joins the thread.
 */
#include "AccountServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "AccountIds.h"
#include "Engine/Core/Log.h"
#include "FormFields.h"
#include "Records/SaveData.h"

namespace AccountTools {
namespace {
using Json = nlohmann::json;
constexpr const char* kLog = "account";

// Filled while a request is handled, read by the access log line on the same thread.
struct RequestNote {
    std::chrono::steady_clock::time_point start;
    std::string code;
    std::string user;
    std::string detail;
};
thread_local RequestNote tNote;

// Accepts an empty string. The length check comes before the continuation bytes are read, so a
// sequence cut off at the end is refused and not read past.
bool ValidUtf8NoControls(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        // The top bits of the first byte give the length: 110 means two bytes, 1110 three, 11110
        // four. A stray continuation byte such as 0x80 matches none of them and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // Keeps the payload bits of the first byte; each further byte adds six. For C3 A9 that is
        // 3, then 3 << 6 | 0x29 = 0xE9. C0 80 comes out as 0, below 0x80, and is refused as
        // overlong.
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// The space, 0x20, is refused as well. An empty string passes, so callers test for that
// themselves.
bool PrintableAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

std::string UtcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills a caller's buffer; plain gmtime shares one, and log lines are written from
    // several pool threads.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
}  // namespace

// The library listens with a backlog of 5: a burst of new connections then waits out SYN
// retries (a second each). Listening again on the bound socket widens the queue.
class WideBacklogServer : public httplib::Server {
public:
    // Works only after a bind, since the socket does not exist before it.
    void WidenBacklog(int n) { ::listen(svr_sock_, n); }
};
constexpr int kListenBacklog = 1024;

// status is the HTTP status and code the one inside the JSON. Fail changes only the second, so a
// refusal by a rule still travels as HTTP 200 unless Handle raises status too.
struct AccountServer::Outcome {
    int status = 200;
    std::string code = "200";
    std::string msg = "ok";
    Json data;
    static Outcome Fail(const std::string& code, std::string msg) {
        Outcome o;
        o.code = code;
        o.msg = std::move(msg);
        return o;
    }
};

AccountServer::AccountServer(std::shared_ptr<AccountStore> store, Options options)
    : store_(std::move(store)), options_(std::move(options)) {}

AccountServer::~AccountServer() {
    // Destroying a std::thread that is still joinable ends the program, so the thread has to be
    // joined first.
    Stop();
}

std::string AccountServer::baseUrl() const {
    // An IPv6 address needs brackets in a URL, to keep its colons apart from the port: "::1"
    // becomes "[::1]".
    std::string host =
        options_.bind.find(':') != std::string::npos ? "[" + options_.bind + "]" : options_.bind;
    return "http://" + host + ":" + std::to_string(port_);
}

AccountServer::Answer AccountServer::Handle(const std::string& method, const std::string& path,
                                            const std::string& query, const std::string& body) {
    Outcome o;
    try {
        if (method == "POST" && path == "/")
            o = QuickLogin(body);
        else if (method == "POST" && path == "/third")
            o = ThirdLogin(body);
        else if (method == "GET" && path == "/user/msg")
            o = UserMsg(query);
        else if (method == "POST" && path == "/userupdate")
            o = UserUpdate(body);
        else {
            o = Outcome::Fail("404", "no such address");
            o.status = 404;
        }
    } catch (const AccountStoreError& e) {
        // The cause goes to the log only; the client gets a fixed text. Other standard exceptions
        // are answered with 500 below.
        Engine::Log::Error(kLog, "storage failed: ", e.what());
        o = Outcome::Fail("503", "storage unavailable");
        o.status = 503;
    } catch (const std::exception& e) {
        Engine::Log::Error(kLog, "request failed: ", e.what());
        o = Outcome::Fail("500", "internal error");
        o.status = 500;
    }
    Json doc;
    doc["head"] = {{"code", o.code}, {"msg", o.msg}};
    // Failures leave data null, so their answer has a head and nothing else.
    if (!o.data.is_null()) doc["data"] = std::move(o.data);
    tNote.code = o.code;
    // By default dump throws on text that is not UTF-8, and this line is outside the try block.
    // With replace, bad bytes become U+FFFD.
    return {o.status, doc.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

AccountServer::Outcome AccountServer::SignIn(const std::string& loginKey, const std::string& userName) {
    // A new id is made on every call, before it is known whether the key has an account. The id
    // the store returns is the one that counts.
    std::string id = store_->SignIn(loginKey, AccountIds::NewUserId(), userName);
    tNote.user = AccountIds::ForLog(id);
    Outcome o;
    o.data = {{"user_id", id}};
    return o;
}

AccountServer::Outcome AccountServer::QuickLogin(const std::string& body) {
    auto form = FormFields::Parse(body);
    if (!form) return Outcome::Fail("400", "the form cannot be read");
    auto imei = form->Get("imei");
    std::string name = form->Get("user_name").value_or("");
    if (!imei || imei->empty() || imei->size() > kMaxDeviceIdBytes || !PrintableAscii(*imei))
        return Outcome::Fail("400", "imei must be 1 to 128 printable characters");
    // The limit is in bytes: 64 ASCII letters fit, but only 32 letters of two bytes each. A
    // missing name was turned into an empty one above and passes.
    if (name.size() > kMaxUserNameBytes || !ValidUtf8NoControls(name))
        return Outcome::Fail("400", "user_name must be at most 64 bytes of UTF-8 text");
    // The kind is part of the key, so a device id and an outside id with the same text give
    // different accounts.
    return SignIn(AccountIds::LoginKey("imei", *imei), name);
}

AccountServer::Outcome AccountServer::ThirdLogin(const std::string& body) {
    auto form = FormFields::Parse(body);
    if (!form) return Outcome::Fail("400", "the form cannot be read");
    auto openId = form->Get("openid");
    std::string name = form->Get("user_name").value_or("");
    if (!openId || openId->empty() || openId->size() > 512) return Outcome::Fail("400", "openid is missing");
    if (name.size() > kMaxUserNameBytes || !ValidUtf8NoControls(name))
        return Outcome::Fail("400", "user_name must be at most 64 bytes of UTF-8 text");
    if (!options_.openIds.enabled())
        return Outcome::Fail("403", "outside sign-in is not enabled on this server");
    auto subject = options_.openIds.Verify(*openId);
    if (!subject) return Outcome::Fail("403", "the outside id is not vouched for");
    // The key is built from the verified subject and not from the text the client sent, so
    // whatever verifies to the same subject reaches the same key.
    return SignIn(AccountIds::LoginKey("openid", *subject), name);
}

AccountServer::Outcome AccountServer::UserMsg(const std::string& query) {
    auto q = FormFields::Parse(query);
    if (!q) return Outcome::Fail("400", "the query cannot be read");
    std::string user = q->Get("user_id").value_or("");
    // Without aim_user_id the request is for the user's own data, and the comparison below holds.
    std::string aim = q->Get("aim_user_id").value_or(user);
    if (!AccountIds::IsUserId(user) || !AccountIds::IsUserId(aim))
        return Outcome::Fail("400", "no valid user_id");
    tNote.user = AccountIds::ForLog(user);
    // A user id is the key to its own snapshot only.
    if (aim != user) return Outcome::Fail("403", "only a user's own data can be read");
    auto found = store_->FindUser(user);
    if (!found) return Outcome::Fail("404", "no such user");
    Outcome o;
    // A user who has not stored a snapshot yet gets version 0 and an empty per_data, not an error.
    o.data = {{"user_id", found->userId},
              {"user_name", found->userName},
              {"version", found->snapshot ? found->snapshot->version : 0},
              {"per_data", found->snapshot ? found->snapshot->perData : std::string()}};
    return o;
}

AccountServer::Outcome AccountServer::UserUpdate(const std::string& body) {
    auto form = FormFields::Parse(body);
    if (!form) return Outcome::Fail("400", "the form cannot be read");
    std::string user = form->Get("user_id").value_or("");
    auto perData = form->Get("per_data");
    if (!AccountIds::IsUserId(user)) return Outcome::Fail("400", "no valid user_id");
    tNote.user = AccountIds::ForLog(user);
    if (!perData) return Outcome::Fail("400", "per_data is missing");
    // The size is tested before unpacking, so that work is not spent on oversized input.
    if (perData->size() > SaveData::kMaxPackedBytes) return Outcome::Fail("413", "per_data is too large");
    std::string error;
    // Unpacking validates the data and also yields the version; the form has no separate field for
    // it. The store is given the packed text as it was received.
    auto snapshot = SaveData::FromPacked(*perData, &error);
    if (!snapshot) {
        tNote.detail = error;
        return Outcome::Fail("422", "per_data is not a valid snapshot: " + error);
    }
    switch (store_->PutSnapshot(user, snapshot->version, *perData)) {
        case AccountStore::PutResult::NoUser:
            return Outcome::Fail("404", "no such user");
        case AccountStore::PutResult::Stale:
            tNote.detail = "version " + std::to_string(snapshot->version);
            return Outcome::Fail("409", "a snapshot as new or newer is stored");
        case AccountStore::PutResult::Stored:
            break;
    }
    tNote.detail =
        "version " + std::to_string(snapshot->version) + ", " + std::to_string(perData->size()) + " B";
    Outcome o;
    o.data = {{"version", snapshot->version}};
    return o;
}

// Handlers and limits are all set before the socket is bound, so no request can meet a
// half-configured server. After false the object can still be stopped or destroyed: Stop skips the
// join when no thread was started. error may be null.
bool AccountServer::Start(std::string* error) {
    http_ = std::make_unique<WideBacklogServer>();
    auto& s = *http_;
    int threads = options_.threads < 1 ? 1 : options_.threads;
    // The library takes ownership of the pool returned here and deletes it when its loop ends.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_payload_max_length(kMaxBodyBytes);
    // Headers and body go out in separate writes: without this, Nagle and delayed ACKs add 40 ms.
    s.set_tcp_nodelay(true);
    s.set_read_timeout(options_.readTimeoutSeconds, 0);
    s.set_write_timeout(options_.writeTimeoutSeconds, 0);
    // An open connection occupies a pool thread, so an idle one is dropped after 5 seconds to let
    // others be served.
    s.set_keep_alive_timeout(5);
    s.set_keep_alive_max_count(1000);
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        // Pool threads serve many requests, so the whole note is replaced here; otherwise the user
        // or detail of an earlier one could appear in this request's log line.
        tNote = RequestNote{std::chrono::steady_clock::now(), "", "", ""};
        // A compressed body would be inflated before any limit applies: refused unread.
        if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity") {
            res.status = 415;
            res.set_content(R"({"head":{"code":"415","msg":"compressed bodies are not accepted"}})",
                            "application/json");
            tNote.code = "415";
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The routes hold copies of this lambda, and with them the pointer to this object, which
    // therefore must outlive http_.
    auto answer = [this](const std::string& method, const httplib::Request& req, const std::string& body,
                         httplib::Response& res) {
        std::string query;
        // Handle wants the raw text after the first "?", because FormFields does the parsing:
        // "/user/msg?user_id=x" passes on "user_id=x".
        if (auto q = req.target.find('?'); q != std::string::npos) query = req.target.substr(q + 1);
        Answer a = Handle(method, req.path, query, body);
        res.status = a.status;
        res.set_content(a.body, "application/json");
    };
    // Matches every path, so an unknown address also reaches Handle and gets its JSON 404.
    s.Get(R"(/.*)",
          [answer](const httplib::Request& req, httplib::Response& res) { answer("GET", req, "", res); });
    // The body is read here rather than by the library, which refuses form bodies of more than 8 KB.
    s.Post(R"(/.*)", [answer](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        // A declared length over the limit is refused before any of the body is read.
        if (req.has_header("Content-Length")) {
            try {
                tooLarge = std::stoull(req.get_header_value("Content-Length")) > kMaxBodyBytes;
            } catch (const std::exception&) {
                tooLarge = false;  // the library refuses it while reading
            }
        }
        // Counts again while reading, because a chunked body declares no length. The piece that
        // would cross the limit is not appended, and returning false stops the reader.
        bool whole = !tooLarge && reader([&](const char* data, size_t n) {
            if (body.size() + n > kMaxBodyBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        if (!whole) {
            // Without tooLarge the reader itself failed, for example on a connection that broke
            // off, and that is a 400.
            res.status = tooLarge ? 413 : 400;
            tNote.code = std::to_string(res.status);
            res.set_content(R"({"head":{"code":")" + tNote.code + R"(","msg":"the body cannot be read"}})",
                            "application/json");
            return;
        }
        answer("POST", req, body, res);
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error statuses in general, so answers that already have a
        // body keep it. The text below is for what the library refuses by itself.
        if (!res.body.empty()) return;
        std::string code = std::to_string(res.status);
        res.set_content(R"({"head":{"code":")" + code + R"(","msg":"refused"}})", "application/json");
        if (tNote.code.empty()) tNote.code = code;
    });
    // Handle catches standard exceptions itself; this covers what is thrown elsewhere in a route.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"head":{"code":"500","msg":"internal error"}})", "application/json");
        tNote.code = "500";
    });
    if (options_.logRequests) {
        s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // A steady clock does not jump when the system time is set, so the duration stays
            // right.
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tNote.start)
                    .count();
            char took[32];
            std::snprintf(took, sizeof(took), "%.1f ms", ms);
            // Both codes are logged because they can differ: a stale snapshot is HTTP 200 with
            // code 409.
            Engine::Log::Info(kLog, UtcNow(), " ", req.remote_addr, " ", req.method, " ", req.path, " -> ",
                              res.status, " code ", tNote.code.empty() ? "-" : tNote.code, " user ",
                              tNote.user.empty() ? "-" : tNote.user,
                              tNote.detail.empty() ? "" : " (" + tNote.detail + ")", " ", took);
        });
    }
    int port = options_.port;
    if (port == 0) {
        // With port 0 the system picks one, and this return value is where it is learned.
        port = s.bind_to_any_port(options_.bind);
        if (port <= 0) {
            if (error) *error = "cannot bind " + options_.bind;
            return false;
        }
    } else if (!s.bind_to_port(options_.bind, port)) {
        if (error) *error = "cannot bind " + options_.bind + ":" + std::to_string(port);
        return false;
    }
    port_ = port;
    // Has to follow the bind, which creates the socket. The cast holds because http_ was made as
    // this type above.
    static_cast<WideBacklogServer&>(*http_).WidenBacklog(kListenBacklog);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Serving begins once the thread is in its accept loop.
    for (int i = 0; i < 2000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Engine::Log::Info(kLog, "serving on ", baseUrl(), " with ", store_->Describe(), ", ", threads,
                      " threads");
    return true;
}

// The order matters: the thread is inside http_ until stop makes its loop return, so the server is
// freed only after the join. A second call finds http_ empty and does nothing.
void AccountServer::Stop() {
    if (!http_) return;
    http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

}  // namespace AccountTools
