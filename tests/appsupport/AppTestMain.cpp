#include "support/IsolatedHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

// The application's tests run on a Qt event loop, as the coordinator does, and in a home
// folder of their own, so that no store, setting or log of the user's is ever touched.
int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    lumaro::testing::IsolatedHome home;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
