#pragma once
#include <map>
#include <mutex>
#include <string>

namespace ServerTools {

// Open connections in all and per client address, against their limits: one client cannot take
// every connection the server has.
class ClientLimiter {
public:
    enum class Admission { Admitted, ClientFull, ServerFull };

    ClientLimiter(int maxTotal, int maxPerClient) : maxTotal_(maxTotal), maxPerClient_(maxPerClient) {}

    // Counts the connection in when there is room; an admitted one must be Released.
    Admission Admit(const std::string& client);
    void Release(const std::string& client);
    int open() const;
    int openFrom(const std::string& client) const;

private:
    mutable std::mutex m_;
    std::map<std::string, int> perClient_;
    int total_ = 0;
    int maxTotal_;
    int maxPerClient_;
};

}  // namespace ServerTools
