#pragma once
#include <optional>
#include <string>

namespace AccountTools {

// Checks the ids that an outside sign-in service vouches for. The service signs each id with a
// key it shares with this server and hands the player "<id>.<hex HMAC-SHA256(key, id)>"; an id
// without a valid signature is refused. Without a key no outside id is accepted at all: taking
// a bare id on trust would let anyone sign in as anyone.
class OpenIdVerifier {
public:
    OpenIdVerifier() = default;
    explicit OpenIdVerifier(std::string key) : key_(std::move(key)) {}

    bool enabled() const { return !key_.empty(); }
    // The vouched-for id, or nothing.
    std::optional<std::string> Verify(const std::string& openId) const;
    // "<id>.<signature>" for an id: what the outside service hands out (tests, tools).
    std::string Sign(const std::string& id) const;

private:
    std::string Mac(const std::string& id) const;
    std::string key_;
};

}  // namespace AccountTools
