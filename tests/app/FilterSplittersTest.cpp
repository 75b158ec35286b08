// The splitters of the parse and events tabs, dragged with the mouse: the
// report above gives way to the filter list below, the filter buttons stay
// on screen, and hiding and showing the filters keeps the order.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/classlib/ExtControls.h"
#include "tests/app/ToolsWindowFixture.h"

namespace {

using FullScreen::TFullScreenForm;

// One tab's controls, top to bottom.
struct FilterTab {
  TTabSheet* sheet;
  TControl* report;
  TControl* panel;
  TSplitter* splitter;
  TControl* list;
  TCheckBox* toggle;  // shows and hides the three filter controls
};

class FilterSplitters : public apptest::ToolsWindowFixture, public ::testing::WithParamInterface<bool> {
 protected:
  FilterTab tab(TFullScreenForm* f) const {
    if (GetParam())
      return {f->EventsTabSheet, f->DebugListBox,       f->EventsCheckPanel,
              f->EventsSplitter, f->EventsCheckListBox, f->EventsCheckBox};
    return {f->ParceSheet,    f->ParsInfo,     f->CheckPanel,
            f->ParseSplitter, f->CheckListBox, f->ShowParseFilters};
  }
  static int Bottom(const TControl* c) { return c->Top() + c->Height(); }
  // The report, the button panel, the splitter and the list follow each
  // other without a gap down to the foot of the sheet.
  static void ExpectStacked(const FilterTab& t) {
    EXPECT_EQ(Bottom(t.report), t.panel->Top());
    EXPECT_EQ(Bottom(t.panel), t.splitter->Top());
    EXPECT_EQ(Bottom(t.splitter), t.list->Top());
    EXPECT_EQ(Bottom(t.list), t.sheet->ClientHeight());
    EXPECT_GT(t.panel->Height(), 0);
  }
  // Drags the splitter by `dy` pixels with the left button.
  static void Drag(TSplitter* s, int dy) {
    QWidget* w = s->Widget();
    const QPoint at(w->width() / 2, 1);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseMove(w, at + QPoint(0, dy / 2));
    QTest::mouseMove(w, at + QPoint(0, dy));
    QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(0, dy));
  }
};

TEST_P(FilterSplitters, DraggingResizesTheReportAgainstTheFilterList) {
  TFullScreenForm* f = showWindows();
  const FilterTab t = tab(f);
  f->PageControl->SetActivePage(t.sheet);
  ExpectStacked(t);
  EXPECT_EQ(t.splitter->FindResizedControl(), t.list);

  // Upwards: the list grows by the distance, the report shrinks by it.
  const int report = t.report->Height(), list = t.list->Height(), panel = t.panel->Height();
  Drag(t.splitter, -60);
  EXPECT_EQ(t.list->Height(), list + 60);
  EXPECT_EQ(t.report->Height(), report - 60);
  EXPECT_EQ(t.panel->Height(), panel);
  ExpectStacked(t);

  // As far up as it goes: the report keeps the splitter's minimum and the
  // buttons stay between it and the splitter.
  Drag(t.splitter, -2000);
  EXPECT_EQ(t.report->Height(), t.splitter->MinSize());
  EXPECT_EQ(t.panel->Height(), panel);
  ExpectStacked(t);

  // All the way down: the list closes, the buttons stay at the foot.
  Drag(t.splitter, 2000);
  EXPECT_EQ(t.list->Height(), 0);
  EXPECT_EQ(t.panel->Height(), panel);
  EXPECT_EQ(Bottom(t.splitter), t.sheet->ClientHeight());
  EXPECT_EQ(Bottom(t.panel), t.splitter->Top());
}

TEST_P(FilterSplitters, HidingAndShowingTheFiltersKeepsTheirOrder) {
  TFullScreenForm* f = showWindows();
  const FilterTab t = tab(f);
  f->PageControl->SetActivePage(t.sheet);
  Drag(t.splitter, -40);
  const int list = t.list->Height();
  t.toggle->SetChecked(false);
  EXPECT_FALSE(t.panel->Visible() || t.splitter->Visible() || t.list->Visible());
  EXPECT_EQ(Bottom(t.report), t.sheet->ClientHeight());
  t.toggle->SetChecked(true);
  EXPECT_TRUE(t.panel->Visible() && t.splitter->Visible() && t.list->Visible());
  ExpectStacked(t);
  EXPECT_EQ(t.list->Height(), list);
  EXPECT_EQ(t.splitter->FindResizedControl(), t.list);
}

INSTANTIATE_TEST_SUITE_P(ParseAndEvents, FilterSplitters, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Events" : "Parse"; });

}  // namespace
