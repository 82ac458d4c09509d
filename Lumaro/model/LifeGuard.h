// What a coroutine checks after each co_await before it touches the object it belongs to.
// A coroutine's frame outlives its object when its task was detached or the object went
// while a wait off the main thread was still running; the wait's end then resumes the frame
// with nothing behind `this`. The object holds a guard; the coroutine keeps a watch of it in
// its frame, which stays readable after the object is gone. Main thread only.
#pragma once

#include <memory>

namespace lumaro {

class LifeGuard {
public:
    class Watch {
    public:
        // Whether the guarded object still exists.
        [[nodiscard]] bool alive() const { return !token_.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class LifeGuard;
        explicit Watch(std::weak_ptr<const bool> token)
            : token_(std::move(token))
        {
        }
        std::weak_ptr<const bool> token_;
    };

    LifeGuard() = default;
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;

    [[nodiscard]] Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

} // namespace lumaro
