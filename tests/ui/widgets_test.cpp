// The small pieces of the window: texts of times and counts, the ring.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "ui/progress_texts.h"
#include "ui/widgets/progress_ring.h"

namespace nrv::ui::testing {
namespace {

using namespace std::chrono;

TEST(ProgressTextsTest, TimeSpansLeaveOutWholeDays) {
  // Twenty-five hours, 3 minutes and 4 seconds read as 01:03:04, so the whole day drops away and
  // only the hours within it remain.
  EXPECT_EQ(FormatSpan(hours(25) + minutes(3) + seconds(4)), "01:03:04");
  EXPECT_EQ(FormatSpan(milliseconds(999)), "00:00:00");
  EXPECT_EQ(FormatSpan(hours(23) + minutes(59) + seconds(59)), "23:59:59");
  EXPECT_EQ(FormatSpan(milliseconds(-5000)), "00:00:00");
}

TEST(ProgressTextsTest, CountsAreGroupedInThrees) {
  EXPECT_EQ(FormatCount(0), "0");
  EXPECT_EQ(FormatCount(999), "999");
  // A space parts each group of three digits from 1000 upward.
  EXPECT_EQ(FormatCount(1000), "1 000");
  EXPECT_EQ(FormatCount(1234567), "1 234 567");
}

TEST(ProgressTextsTest, NumbersFillThePlaceholdersOfATranslation) {
  // Each %d takes the next number of the list in order.
  EXPECT_EQ(FillCounts("%d von %d Dateien", {3, 40}), "3 von 40 Dateien");
  EXPECT_EQ(FillCounts("%d files", {3, 40}), "3 files") << "a missing place is no fault";
  EXPECT_EQ(FillCounts("%s and %d", {7}), "%s and 7") << "other placeholders stay text";
}

TEST(ProgressRingTest, SweepsThreeHundredFiveDegreesForAWholeScan) {
  TProgressRing ring;
  ring.resize(200, 200);
  ring.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring));
  // The count is read only after the window is exposed, so a later rise shows that SetPercent
  // repaints at once.
  const int painted = ring.PaintCount();
  ring.SetPercent(100);
  // A whole scan sweeps 305 degrees, not a full circle.
  EXPECT_DOUBLE_EQ(ring.SweepDegrees(), 305.0);
  EXPECT_GT(ring.PaintCount(), painted) << "drawn at once";
  ring.SetPercent(0);
  EXPECT_DOUBLE_EQ(ring.SweepDegrees(), 0.0);
  ring.SetPercent(50);
  EXPECT_EQ(ring.accessibleDescription(), "50%");
  EXPECT_FALSE(ring.accessibleName().isEmpty());
}

}  // namespace
}  // namespace nrv::ui::testing
