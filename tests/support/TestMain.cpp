#include "support/IsolatedHome.h"

#include <gtest/gtest.h>

#include <clocale>

// The core's tests run in a home folder of their own: no thumbnailer, MIME override or
// setting of the user's is ever found, and the tools they start read no setting of the user's.
int main(int argc, char** argv)
{
    // The system must not depend on the C locale; the tests run under the one the user has.
    std::setlocale(LC_ALL, "");
    lumaro::testing::IsolatedHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
