// The progress window under the offscreen platform: the bar follows the steps, "STOP" (or the
// close box) is seen by the next Update, and a new Open starts afresh.
#include "gui/progresswindow.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

namespace {

TEST(ProgressWindow, TheBarFollowsTheStepsAndStopIsSeenByTheNextUpdate) {
  CProgressWindow window;
  window.Open("IBM Simulation Progress");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "IBM Simulation Progress");
  const struct {
    int64_t done, total;
    int perMille;
  } steps[] = {{0, 10, 0}, {1, 4, 250}, {3, 3, 1000}, {5, 0, 0}, {7, 5, 1000}};
  for (const auto& s : steps) {
    EXPECT_FALSE(window.Update(s.done, s.total));
    EXPECT_EQ(window.PerMille(), s.perMille) << s.done << "/" << s.total;
  }
  // The user presses STOP while the procedure runs: the press arrives as an event.
  QPushButton* stop = nullptr;
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() == "STOP") stop = button;
  }
  ASSERT_NE(stop, nullptr);
  QTimer::singleShot(0, stop, &QPushButton::click);
  EXPECT_TRUE(window.Update(8, 10));
  EXPECT_TRUE(window.Stopped());
  window.Close();
  EXPECT_FALSE(window.isVisible());
  // The next procedure starts afresh; the close box stops it too.
  window.Open("Scan Progress");
  EXPECT_FALSE(window.Stopped());
  QTimer::singleShot(0, &window, &QDialog::reject);
  EXPECT_TRUE(window.Update(1, 2));
  EXPECT_TRUE(window.isVisible());  // the procedure closes it
  window.Close();
}

}  // namespace
