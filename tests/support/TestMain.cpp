#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // The system must not depend on the C locale; the tests run under the one the user has.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
