// Window procedure slots: every windowed control takes one (a combo box two),
// and each must come back when the control goes, whatever order the windows
// are destroyed in. There are only a few thousand.
#include <gtest/gtest.h>

#include "platform/classlib/CheckLst.h"
#include "platform/classlib/ComCtrls.h"
#include "platform/classlib/ExtControls.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/StdCtrls.h"

namespace instanceslotstest {

class InstanceSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    InitializeCheckLst();
  }
  void TearDown() override { FinalizeForms(); }

  template <class T>
  static T* Add(TForm* owner, TWinControl* parent) {
    auto* c = new T(owner);
    c->SetBounds(4, 4, 120, 40);
    c->SetParent(parent);
    return c;
  }

  // A form with one of every windowed control, some inside containers, with
  // their windows made.
  static TForm* MakeForm() {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* panel = Add<TPanel>(form, form);
    Add<TComboBox>(form, panel);
    auto* pages = Add<TPageControl>(form, form);
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    Add<TComboBox>(form, sheet);
    Add<TEdit>(form, sheet);
    auto* box = Add<TScrollBox>(form, form);
    Add<TMemo>(form, box);
    Add<TButton>(form, form);
    Add<TCheckBox>(form, form);
    Add<TListBox>(form, form);
    Add<TCheckListBox>(form, form);
    Add<TComboBox>(form, form);
    Add<TStatusBar>(form, form);
    Add<TListView>(form, form);
    Add<TRichEdit>(form, form);
    form->HandleNeeded();
    return form;
  }
};

TEST_F(InstanceSlots, ComeBackWhateverOrderTheWindowsGoIn) {
  const int before = ObjectInstancesInUse();
  for (int i = 0; i < 10000; ++i) {
    TForm* form = MakeForm();
    ASSERT_GT(ObjectInstancesInUse(), before) << "cycle " << i;
    switch (i % 3) {
      case 0:  // the form's window first, taking every child window along
        delete form;
        break;
      case 1:  // the controls first, the last created first
        while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
        delete form;
        break;
      case 2:  // the windows first, the controls with the form
        DestroyWindow(form->Handle());
        delete form;
        break;
    }
    ASSERT_EQ(ObjectInstancesInUse(), before) << "cycle " << i;
  }
}

TEST_F(InstanceSlots, ComboBoxGetsItsEditFieldBackWithANewWindow) {
  auto* form = new TForm(nullptr);
  auto* panel = Add<TPanel>(form, form);
  auto* combo = Add<TComboBox>(form, panel);
  form->HandleNeeded();
  const HWND first = combo->EditHandle();
  ASSERT_TRUE(first && IsWindow(first));
  const int taken = ObjectInstancesInUse();

  // The panel's window goes and comes again, the combo box's with it.
  DestroyWindow(panel->Handle());
  EXPECT_EQ(combo->EditHandle(), nullptr);
  panel->HandleNeeded();
  const HWND second = combo->EditHandle();
  ASSERT_TRUE(second && IsWindow(second));
  EXPECT_EQ(GetParent(second), combo->Handle());
  EXPECT_EQ(ObjectInstancesInUse(), taken);

  // Keys typed into the new edit field still reach the combo box.
  int keys = 0;
  combo->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
  SendMessageW(second, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(keys, 1);
  delete form;
}

}  // namespace instanceslotstest
