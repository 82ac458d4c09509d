// What a coroutine of an object that is not a QObject holds across its waits: after each
// co_await it asks whether the object still lives before it touches anything of it, since
// the object may have gone while the wait ran elsewhere.
#pragma once

#include <memory>

namespace lumaro {

class Lifetime {
public:
    class Watch {
    public:
        [[nodiscard]] bool alive() const { return !token_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const int> token)
            : token_(std::move(token))
        {
        }
        std::weak_ptr<const int> token_;
    };

    Lifetime() = default;
    // Each object has its own: a copy or a move would let a watch outlive what it watches.
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    [[nodiscard]] Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

} // namespace lumaro
