/*
 * Counts open connections under one mutex, in total and per client, keeping a map entry only while
 * that client has connections open.
 */
#include "server/ClientLimiter.h"

namespace ServerTools {

ClientLimiter::Admission ClientLimiter::Admit(const std::string& client) {
    std::lock_guard<std::mutex> lk(m_);
    if (total_ >= maxTotal_) return Admission::ServerFull;
    int& n = perClient_[client];
    if (n >= maxPerClient_) {
        // operator[] has just created this entry when the per-client limit is 0 or less, so it is
        // taken out again.
        if (n == 0) perClient_.erase(client);
        return Admission::ClientFull;
    }
    ++n;
    ++total_;
    return Admission::Admitted;
}

void ClientLimiter::Release(const std::string& client) {
    std::lock_guard<std::mutex> lk(m_);
    auto it = perClient_.find(client);
    // An unknown client changes nothing, so the total stays in step with the map.
    if (it == perClient_.end()) return;
    --total_;
    if (--it->second <= 0) perClient_.erase(it);
}

int ClientLimiter::open() const {
    std::lock_guard<std::mutex> lk(m_);
    return total_;
}

int ClientLimiter::openFrom(const std::string& client) const {
    std::lock_guard<std::mutex> lk(m_);
    auto it = perClient_.find(client);
    return it == perClient_.end() ? 0 : it->second;
}

}  // namespace ServerTools
