#pragma once
#include <atomic>
#include <cstdint>

namespace Engine {

// Hands the latest value of a small struct from one writer thread to one reader thread without
// either ever waiting: three slots, one owned by each side and one in the middle that they swap
// with. The reader sees whole values only, the newest one written, or its last one again.
template <class T>
class TripleBuffer {
public:
    // Writer only.
    void Write(const T& value) {
        slots_[back_] = value;
        const uint32_t old = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
        back_ = old & kIndex;
    }
    // Reader only.
    const T& Read() const {
        if (middle_.load(std::memory_order_relaxed) & kFresh) {
            const uint32_t old = middle_.exchange(front_, std::memory_order_acq_rel);
            front_ = old & kIndex;
        }
        return slots_[front_];
    }

private:
    static constexpr uint32_t kIndex = 3, kFresh = 4;
    T slots_[3]{};
    uint32_t back_ = 0;
    mutable uint32_t front_ = 1;
    mutable std::atomic<uint32_t> middle_{2};
};

}  // namespace Engine
