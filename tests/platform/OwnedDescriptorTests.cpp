// The owned descriptor closes what it holds exactly once: never through an owner it moved
// away from, always through the last one, and before it takes another.
#include "platform/OwnedDescriptor.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace lumaro {
namespace {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(OwnedDescriptorTest, ADescriptorIsClosedOnceByItsLastOwner)
{
    std::array<int, 2> ends {};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    {
        OwnedDescriptor last;
        {
            OwnedDescriptor first(ends[0]);
            OwnedDescriptor second(std::move(first));
            last = std::move(second);
            EXPECT_FALSE(first.valid());
            EXPECT_FALSE(second.valid());
        }
        EXPECT_TRUE(isOpen(ends[0])) << "closed by an owner it had left";
        EXPECT_EQ(last.get(), ends[0]);

        last.reset(ends[1]);
        EXPECT_FALSE(isOpen(ends[0])) << "kept when another was given";
        EXPECT_TRUE(isOpen(ends[1]));
        const int released = last.release();
        EXPECT_EQ(released, ends[1]);
    }
    EXPECT_TRUE(isOpen(ends[1])) << "closed after it was given up";
    ::close(ends[1]);
}

} // namespace
} // namespace lumaro
