// The main window's favorites and history lists in their tabs, the menus of
// the same folders, and a cloned window's own lists.
#include "tests/app/AppTestSupport.h"

#include "platform/classlib/Dialogs.h"
#include "platform/shell/UrlHistory.h"
#include "tests/support/MailRecording.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Menu;

namespace {

class MainWindowFavorites : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const QString favorites = SpecialFolderPath(CSIDL_FAVORITES);
    QDir(favorites).removeRecursively();
    testsupport::writeFile(favorites + "/Search.url", "[InternetShortcut]\nURL=http://127.0.0.1:1/search\n");
    testsupport::writeFile(favorites + "/News/Daily.url",
                           "[InternetShortcut]\nURL=http://127.0.0.1:1/daily\n");
    UrlHistoryStore().Clear();
    UrlHistoryStore().AddVisit("http://127.0.0.1:1/seen", "Seen page");
    setStartPage("about:blank");
    Application->CreateForm(MyMenuForm);
    f = MyMenuForm;
  }
  void TearDown() override {
    UrlHistoryStore().Clear();
    AppTest::TearDown();
    // Later windows start with empty Favorites, as a new user's do.
    QDir(SpecialFolderPath(CSIDL_FAVORITES)).removeRecursively();
  }
  static QStringList captions(TCustomListView* list) {
    QStringList out;
    for (int i = 0; i < list->Items()->Count(); ++i) out << list->Items()->Item(i)->Caption;
    return out;
  }
  TMyMenuForm* f = nullptr;
};

}  // namespace

TEST_F(MainWindowFavorites, BothListsFillTheRestOfTheirTabsWithTheirSettings) {
  ASSERT_NE(f->FavoritesList, nullptr);
  EXPECT_EQ(f->FavoritesList->Parent(), f->WebPagesSheet);
  EXPECT_EQ(f->FavoritesList->Align(), alClient);
  EXPECT_EQ(f->FavoritesList->Top(), f->FavoritesToolPanel->Top() + f->FavoritesToolPanel->Height());
  EXPECT_EQ(f->FavoritesList->EmbeddedWB(), f->WB);
  EXPECT_EQ(f->FavoritesList->PopupMenu(), f->FavoritesPopup);
  EXPECT_EQ(f->FavoritesList->PopupMenuMode(), FavoritesListView::pmm_System);
  EXPECT_EQ(f->FavoritesList->ResolveUrl(), EwbTools::IntShCut);
  EXPECT_FALSE(f->FavoritesList->Channels());
  EXPECT_FALSE(f->FavoritesList->ShowColumnHeaders());
  EXPECT_EQ(captions(f->FavoritesList), QStringList({"News", "Search"}));

  ASSERT_NE(f->HistoryListView1, nullptr);
  EXPECT_EQ(f->HistoryListView1->Parent(), f->HistorySheet);
  EXPECT_EQ(f->HistoryListView1->Align(), alClient);
  EXPECT_EQ(f->HistoryListView1->EmbeddedWB(), f->WB);
  EXPECT_EQ(captions(f->HistoryListView1), QStringList({"Today"}));

  // The menus exist; the History menu was built, though no menu shows it.
  EXPECT_EQ(f->FavoritesPopup->EmbeddedWB(), f->WB);
  EXPECT_EQ(f->HistoryMenu->EmbeddedWB(), f->WB);
  EXPECT_EQ(f->HistoryMenu->MenuPosition(), 1);
  ASSERT_NE(f->HistoryMenu->Root(), nullptr);
  EXPECT_EQ(f->HistoryMenu->Root()->Caption(), "History");
  EXPECT_EQ(f->HistoryMenu->Root()->Items(0)->Caption(), "Today");
  EXPECT_EQ(f->FavoritesPopup->Items()->Items(0)->Caption(), "Add to Favorites");
}

TEST_F(MainWindowFavorites, DeleteButtonsHintNamesTheSelectedFavorite) {
  f->FavoritesList->SetItemIndex(1);
  f->DeleteFavoriteBtn->OnMouseEnter(f->DeleteFavoriteBtn);
  EXPECT_EQ(f->ProcessLabel->Caption(), "Delete page  \"Search\" from favorites ... ");
  f->FavoritesList->SetItemIndex(-1);
  f->DeleteFavoriteBtn->OnMouseEnter(f->DeleteFavoriteBtn);
  EXPECT_EQ(f->ProcessLabel->Caption(), "Delete page  \"\" from favorites ... ");
}

TEST_F(MainWindowFavorites, AClonedWindowHasListsOfItsOwn) {
  ComPtr<IDispatch> ppDisp;
  f->OpenNewWindow(nullptr, ppDisp);
  TMyMenuForm* clone = nullptr;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* w = dynamic_cast<TMyMenuForm*>(Application->Components(i)); w && w != f) clone = w;
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone->FavoritesList, nullptr);
  EXPECT_NE(clone->FavoritesList, f->FavoritesList);
  EXPECT_EQ(clone->FavoritesList->EmbeddedWB(), clone->WB);
  EXPECT_EQ(clone->FavoritesList->PopupMenu(), clone->FavoritesPopup);
  EXPECT_EQ(captions(clone->FavoritesList), QStringList({"News", "Search"}));

  // Entering a folder in one window leaves the other where it is.
  clone->FavoritesList->SetItemIndex(0);
  clone->FavoritesList->DblClick();
  EXPECT_EQ(clone->FavoritesList->Depth(), 1);
  EXPECT_EQ(captions(clone->FavoritesList), QStringList({"Daily"}));
  EXPECT_EQ(f->FavoritesList->Depth(), 0);
  EXPECT_EQ(captions(f->FavoritesList), QStringList({"News", "Search"}));
  ASSERT_NE(clone->HistoryMenu->Root(), nullptr);
  EXPECT_NE(clone->HistoryMenu->Root(), f->HistoryMenu->Root());
}

TEST_F(MainWindowFavorites, OpenInAFavoritesShellMenuShowsItInThisBrowserOrSaysNoProgramTakesIt) {
  apptest::PageServer server;
  server.setPage("opened", "<html><head><title>opened</title></head><body>x</body></html>");
  const QString favorites = SpecialFolderPath(CSIDL_FAVORITES);
  testsupport::writeFile(favorites + "/Opened.url",
                         ("[InternetShortcut]\nURL=" + server.url("opened") + "\n").toUtf8());
  testsupport::writeFile(favorites + "/notes.noctivane-unknown", "no program knows this");
  f->FavoritesList->Refresh();
  const auto select = [&](const QString& caption) {
    const int row = captions(f->FavoritesList).indexOf(caption);
    if (row >= 0) f->FavoritesList->SetItemIndex(row);
    return row >= 0;
  };

  // "Open", the default of the shell's menu, from the keyboard's menu key.
  ASSERT_TRUE(select("Opened"));
  apptest::ChooseInNextMenu("&Open");
  SendMessage(f->FavoritesList->Handle(), WM_CONTEXTMENU, WPARAM(f->FavoritesList->Handle()), LPARAM(-1));
  EXPECT_TRUE(testsupport::waitFor([&] { return f->WB->LocationName() == "opened"; }, 15000));
  EXPECT_EQ(server.hits("opened"), 1);

  // A file no program of the desktop opens (on a desktop of the test's own,
  // with no program for any type): the user is told.
  testsupport::StandInMailDesktop emptyDesktop(false);
  TScriptedDialogService dialogs;
  ASSERT_TRUE(select("notes.noctivane-unknown") || select("notes"));
  apptest::ChooseInNextMenu("&Open");
  SendMessage(f->FavoritesList->Handle(), WM_CONTEXTMENU, WPARAM(f->FavoritesList->Handle()), LPARAM(-1));
  const auto messages = dialogs.CallsOf(TScriptedDialogService::dkMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(
      messages[0].Message.contains("There is no program on this desktop to open \"notes.noctivane-unknown\""))
      << messages[0].Message.toStdString();
}

namespace {

// Presses the button of that caption in the next window titled `title`. It
// looks without waiting in place, so the menu that opens the window can
// close first.
void pressInNextWindow(const QString& title, const QString& button, int triesLeft = 500) {
  QTimer::singleShot(10, [title, button, triesLeft] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowTitle() != title) continue;
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
    if (triesLeft > 0) pressInNextWindow(title, button, triesLeft - 1);
  });
}

const char kBookmarks[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
    "charset=UTF-8\">\n<DL><p>\n<DT><H3>Tools</H3>\n<DL><p>\n"
    "<DT><A HREF=\"http://127.0.0.1:1/tool\">Tool</A>\n</DL><p>\n</DL><p>\n";

}  // namespace

TEST_F(MainWindowFavorites, TheListsMenuImportsExportsAndOpensTheWizard) {
  TScriptedDialogService dialogs;
  TFavoritesListView* list = f->FavoritesList;
  const auto besideTheRows = [list] {
    const TRect last = list->Items()->Item(list->Items()->Count() - 1)->DisplayRect(drBounds);
    const TPoint screen = list->ClientToScreen(TPoint(10, last.Bottom + 8));
    list->Perform(WM_CONTEXTMENU, WPARAM(list->Handle()), PointToLParam(screen.X, screen.Y));
  };

  // Import Favorites takes the bookmark file of the home folder.
  ASSERT_TRUE(testsupport::writeFile(QDir::homePath() + "/newbook.htm", kBookmarks));
  QStringList shown;
  apptest::ChooseInNextMenu("Import Favorites", &shown);
  besideTheRows();
  EXPECT_EQ(shown, QStringList({"Add to Favorites", "Organize Favorites", "Import Favorites",
                                "Export Favorites", "Import Export Favorites Wizard", "News", "Search"}));
  const QString favorites = SpecialFolderPath(CSIDL_FAVORITES);
  EXPECT_TRUE(QFile::exists(favorites + "/Imported Bookmarks/Tools/Tool.url"));
  EXPECT_EQ(captions(list), QStringList({"Imported Bookmarks", "News", "Search"}));  // shown at once

  // The wizard: import from a file chosen in the open dialog...
  ASSERT_TRUE(testsupport::writeFile(QDir::homePath() + "/Other/exported.html",
                                     QByteArray(kBookmarks).replace("Tools", "From the wizard")));
  dialogs.QueueFile(QDir::homePath() + "/Other/exported.html");
  apptest::ChooseInNextMenu("Import Export Favorites Wizard");
  pressInNextWindow("Import Export Favorites Wizard", "&Import...");
  besideTheRows();
  EXPECT_TRUE(QFile::exists(favorites + "/Imported Bookmarks/From the wizard/Tool.url"));
  ASSERT_EQ(dialogs.CallsOf(TScriptedDialogService::dkOpen).size(), 1u);
  EXPECT_EQ(dialogs.CallsOf(TScriptedDialogService::dkOpen)[0].Title, "Import Favorites");

  // ...or export to one chosen in the save dialog.
  dialogs.QueueFile(QDir::homePath() + "/Other/mine.htm");
  apptest::ChooseInNextMenu("Import Export Favorites Wizard");
  pressInNextWindow("Import Export Favorites Wizard", "&Export...");
  besideTheRows();
  const QString exported = QString::fromUtf8(testsupport::readFile(QDir::homePath() + "/Other/mine.htm"));
  EXPECT_TRUE(exported.contains("<DT><H3>From the wizard</H3>")) << exported.toStdString();
  EXPECT_TRUE(exported.contains("<DT><A HREF=\"http://127.0.0.1:1/daily\">Daily</A><BR>"));

  // Cancelled, the wizard does nothing.
  const int messages = int(dialogs.CallsOf(TScriptedDialogService::dkMessage).size());
  apptest::ChooseInNextMenu("Import Export Favorites Wizard");
  pressInNextWindow("Import Export Favorites Wizard", "Cancel");
  besideTheRows();
  EXPECT_EQ(int(dialogs.CallsOf(TScriptedDialogService::dkMessage).size()), messages);
  EXPECT_EQ(dialogs.CallsOf(TScriptedDialogService::dkSave).size(), 1u);
}
