#pragma once
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace BrindleTools {

// A list of callbacks attached with +=, called in the order attached: several callers can listen to
// the same download unit.
template <class... Args>
class Multicast {
public:
    using Fn = std::function<void(Args...)>;

    Multicast& operator+=(Fn fn) {
        if (fn) fns_.push_back(std::move(fn));
        return *this;
    }
    void Clear() { fns_.clear(); }
    bool empty() const { return fns_.empty(); }
    size_t size() const { return fns_.size(); }
    explicit operator bool() const { return !fns_.empty(); }
    const std::vector<Fn>& listeners() const { return fns_; }

    // Calls every listener; `onError` hears of each one that throws, and the rest still run.
    template <class OnError>
    void InvokeEach(OnError&& onError, Args... args) const {
        auto copy = fns_;  // a listener may attach another
        for (auto& f : copy) {
            try {
                f(args...);
            } catch (const std::exception& e) {
                onError(e.what());
            } catch (...) {
                onError("unknown error");
            }
        }
    }

private:
    std::vector<Fn> fns_;
};

}  // namespace BrindleTools
