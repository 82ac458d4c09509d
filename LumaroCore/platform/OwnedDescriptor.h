// A file descriptor owned by one value: closed once, when the value goes or is given another
// descriptor; moving the value hands the descriptor over. -1 holds nothing.
#pragma once

#include <utility>

namespace lumaro {

class OwnedDescriptor {
public:
    OwnedDescriptor() noexcept = default;
    explicit OwnedDescriptor(int descriptor) noexcept : descriptor_(descriptor) { }
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.release()) { }
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return descriptor_; }
    [[nodiscard]] bool valid() const noexcept { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it; the caller owns it from then on.
    [[nodiscard]] int release() noexcept { return std::exchange(descriptor_, -1); }
    // Closes the held descriptor, if any, and holds the one given.
    void reset(int descriptor = -1) noexcept;

private:
    int descriptor_ = -1;
};

} // namespace lumaro
