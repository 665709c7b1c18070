/*
 * Checks that a click handler bound through TDataConvertView runs on each click, stays silent
 * while events are disabled, and runs again after one EnableEvents even when DisableEvents was
 * called twice. It also checks that TNotifyEventMap's Lookup returns the first handler stored
 * under a key and an empty one for an unknown key.
 */
#include "wizard/data_convert_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>

namespace ferrox {
namespace {

class TClickView : public TDataConvertView {
 public:
  explicit TClickView(QCheckBox& box) {
    Bind(&box, &QCheckBox::clicked, "OnClick", [this] { ++clicks; });
    RegisterEvent(&box, "OnClick");
  }
  int clicks = 0;
};

TEST(DataConvertView, SuspendedEventsAreSilentAndNestedSuspensionKeepsTheOriginalHandler) {
  QCheckBox box;
  box.setObjectName("chkShowViews");
  TClickView view(box);
  box.click();
  EXPECT_EQ(view.clicks, 1);

  view.DisableEvents();
  view.DisableEvents();  // stores the already emptied handler again
  box.click();
  EXPECT_TRUE(view.Suspended());
  // One EnableEvents undoes both suspensions, and the next click brings clicks to 2, so the
  // handler saved by the first call came back rather than the emptied one.
  view.EnableEvents();
  EXPECT_FALSE(view.Suspended());
  box.click();
  EXPECT_EQ(view.clicks, 2);
}

TEST(NotifyEventMap, LookupReturnsTheEarliestEntryOfAKey) {
  TNotifyEventMap map;
  int called = 0;
  map.Store("cbbSourceSchema.OnChange", [&] { called = 1; });
  map.Store("cbbSourceSchema.OnChange", {});
  map.Lookup("cbbSourceSchema.OnChange")();
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(map.Lookup("cbbSourceTable.OnChange"));
}

}  // namespace
}  // namespace ferrox
