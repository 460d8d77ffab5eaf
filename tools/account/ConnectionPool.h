#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace AccountTools {

// Up to `limit` connections of one kind, made on demand and handed to one caller at a time. A
// connection whose use threw is dropped (it may be broken) and a new one is made next time.
template <class Conn>
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Conn>()>;

    ConnectionPool(size_t limit, Factory make) : limit_(limit < 1 ? 1 : limit), make_(std::move(make)) {}

    template <class F>
    auto With(F&& use) {
        std::unique_ptr<Conn> c = Take();
        try {
            if constexpr (std::is_void_v<decltype(use(*c))>) {
                use(*c);
                Give(std::move(c));
            } else {
                auto r = use(*c);
                Give(std::move(c));
                return r;
            }
        } catch (...) {
            Drop();
            throw;
        }
    }

private:
    std::unique_ptr<Conn> Take() {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return !idle_.empty() || open_ < limit_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        ++open_;
        lk.unlock();
        try {
            return make_();
        } catch (...) {
            Drop();
            throw;
        }
    }
    void Give(std::unique_ptr<Conn> c) {
        {
            std::lock_guard<std::mutex> lk(m_);
            idle_.push_back(std::move(c));
        }
        cv_.notify_one();
    }
    void Drop() {
        {
            std::lock_guard<std::mutex> lk(m_);
            --open_;
        }
        cv_.notify_one();
    }

    size_t limit_;
    Factory make_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Conn>> idle_;
    size_t open_ = 0;
};

}  // namespace AccountTools
