// The feed tests run with an application object: the feed worker is a thread with an event
// loop, and the tests wait on the user-interface side's events.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
