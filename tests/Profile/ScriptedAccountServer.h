/*
 * Turns an HTTP request into a Seen record, appends it to a list and answers with whatever the
 * current script returns for that record. The test reads the list back through seen() and count(),
 * and can swap the script while the server runs. Handlers run on the server's threads and the test
 * on its own, so one mutex guards both the list and the script.
 */
#pragma once
// An HTTP server on 127.0.0.1 whose answers come from the test; it records what it was asked.
#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rhtest {

class ScriptedAccountServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string query;  // as sent, still escaped
        std::string body;
        std::string contentType;
    };
    struct Reply {
        int status = 200;
        std::string body;
    };
    using Script = std::function<Reply(const Seen&)>;

    explicit ScriptedAccountServer(Script script) : script_(std::move(script)) {
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        // One request per connection: stopping never waits for an idle keep-alive.
        server_.set_keep_alive_max_count(1);
        auto handle = [this](const httplib::Request& req, httplib::Response& res, std::string body) {
            Seen s;
            s.method = req.method;
            s.path = req.path;
            // For "/a?x=1" the query is "x=1"; without a '?' it stays empty.
            if (auto q = req.target.find('?'); q != std::string::npos) s.query = req.target.substr(q + 1);
            s.body = std::move(body);
            s.contentType = req.get_header_value("Content-Type");
            {
                std::lock_guard<std::mutex> lk(m_);
                seen_.push_back(s);
            }
            // The script is copied under the lock but called outside it, so a script may itself
            // call seen(), count() or SetScript() without deadlocking. The request is already
            // recorded by then and is included in count().
            Script script;
            {
                std::lock_guard<std::mutex> lk(m_);
                script = script_;
            }
            Reply r = script(s);
            res.status = r.status;
            res.set_content(r.body, "application/json");
        };
        server_.Get(R"(/.*)",
                    [handle](const httplib::Request& q, httplib::Response& r) { handle(q, r, ""); });
        server_.Post(R"(/.*)", [handle](const httplib::Request& q, httplib::Response& r,
                                        const httplib::ContentReader& reader) {
            std::string body;
            reader([&](const char* d, size_t n) {
                body.append(d, n);
                return true;
            });
            handle(q, r, std::move(body));
        });
        // Binding before the thread starts gives port_ its value before base() can be used. The
        // constructor returns once the server is running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~ScriptedAccountServer() {
        // stop() makes listen_after_bind() return, which lets join() finish before the members are
        // destroyed.
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lk(m_);
        return seen_;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lk(m_);
        return seen_.size();
    }
    void SetScript(Script s) {
        std::lock_guard<std::mutex> lk(m_);
        script_ = std::move(s);
    }

private:
    Script script_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex m_;
    std::vector<Seen> seen_;
};

}  // namespace rhtest
