// Holds Qt's thread pool, where the coordinator sends its waits, on one task of its own, so
// that what the coordinator sends there meanwhile waits until released: a test can then act
// while an answer is on its way, whatever the machine's speed.
#pragma once

#include <semaphore>

namespace lumaro::testing {

class HeldThreadPool {
public:
    HeldThreadPool();
    // Releases the pool if the test did not, waits for what it ran and gives it back its size.
    ~HeldThreadPool();
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release();

private:
    int previousSize_;
    bool released_ = false;
    std::binary_semaphore gate_ { 0 };
};

} // namespace lumaro::testing
