#pragma once
#include <string>

#include "server/Transport.h"

namespace ServerTools {

// A connection whose client sent `input` and then closed its side; what the server writes is kept.
// For the fuzz target and tests that need no socket. Never times out.
class MemoryTransport : public Transport {
public:
    explicit MemoryTransport(std::string input, size_t maxOutput = 4u << 20)
        : input_(std::move(input)), maxOutput_(maxOutput) {}

    Wait WaitReadable(Clock::time_point) override { return closed_ ? Wait::Closed : Wait::Ready; }
    ssize_t Read(char* buf, size_t len) override;
    bool WriteAll(const char* data, size_t len, Clock::time_point) override;
    void Close(bool abortive) override {
        closed_ = true;
        aborted_ = abortive;
    }
    void Interrupt() override { closed_ = true; }
    std::string PeerAddress() const override { return "127.0.0.1"; }
    int PeerPort() const override { return 40000; }
    std::string LocalAddress() const override { return "127.0.0.1"; }
    int LocalPort() const override { return 8750; }
    int Handle() const override { return -1; }

    const std::string& output() const { return output_; }
    bool closed() const { return closed_; }
    bool aborted() const { return aborted_; }

private:
    std::string input_;
    size_t pos_ = 0;
    std::string output_;
    size_t maxOutput_;
    bool closed_ = false;
    bool aborted_ = false;
};

}  // namespace ServerTools
