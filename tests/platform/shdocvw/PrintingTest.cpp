// Printing a page: the engine's PDF keeps the text and fonts, the page
// setup's margins and its header and footer apply, the preview shows the same
// pages, and a printer gets the same PDF through the print system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/classlib/Dialogs.h"
#include "platform/rtl/Registry.h"
#include "platform/shdocvw/PagePrinting.h"
#include "platform/shdocvw/WebBrowser.h"
#include "tests/platform/shdocvw/BrowserTestHost.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestSupport.h"

using namespace browsertest;

namespace {

// ---------------------------------------------------------------- codes

TEST(PageSetupCodes, ExpandIntoTheirPlacesAndLeaveUnknownCodesAsWritten) {
  TPageFields f;
  f.Title = "Title & Co";
  f.Url = "http://127.0.0.1/a";
  f.Page = 2;
  f.Pages = 5;
  f.Date = QDate(2026, 3, 4);

  TPageLine line = ExpandPageSetupCodes("&w&bPage &p of &P", f);
  EXPECT_EQ(line.Left, "Title & Co");
  EXPECT_EQ(line.Center, "");
  EXPECT_EQ(line.Right, "Page 2 of 5");

  line = ExpandPageSetupCodes("&u&b&d", f);
  EXPECT_EQ(line.Left, "http://127.0.0.1/a");
  EXPECT_EQ(line.Right, QLocale::system().toString(f.Date, QLocale::ShortFormat));

  // Two breaks: left, centre, right.
  line = ExpandPageSetupCodes("a&bb&bc", f);
  EXPECT_EQ(line.Left, "a");
  EXPECT_EQ(line.Center, "b");
  EXPECT_EQ(line.Right, "c");

  // "&&" is one ampersand; codes beyond the known ones and a trailing "&" stay.
  line = ExpandPageSetupCodes("R&&D &t &T &D 100&", f);
  EXPECT_EQ(line.Left, "R&D &t &T &D 100&");
  EXPECT_TRUE(ExpandPageSetupCodes("", f).IsEmpty());
}

// ---------------------------------------------------------------- the real engine

// Text of a PDF as pdftotext reads it (layout kept), or with -bbox the words
// with their boxes.
QString PdfText(const QString& file, const QStringList& options = {QStringLiteral("-layout")}) {
  QProcess p;
  p.start("pdftotext", options + QStringList{file, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfFonts(const QString& file) {
  QProcess p;
  p.start("pdffonts", {file});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The page setup values of the user's registry.
void SetPageSetup(const QString& header, const QString& footer, const QString& margin) {
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Internet Explorer\\PageSetup", true));
  reg.WriteString("header", header);
  reg.WriteString("footer", footer);
  for (const char* name : {"margin_left", "margin_right", "margin_top", "margin_bottom"})
    reg.WriteString(QString::fromLatin1(name), margin);
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Enough paragraphs for several pages.
    std::string body;
    for (int i = 1; i <= 120; ++i)
      body += "<p>Paragraph number " + std::to_string(i) + " of the printed page.</p>";
    server.page("/long.html",
                "<html><head><title>Printed Title</title></head><body>" + body + "</body></html>");
    ASSERT_TRUE(server.start());
    browser = MakeCom<WebBrowserObject>();
    site = MakeCom<TestSite>();
    ASSERT_EQ(browser->SetClientSite(site.Get()), S_OK);
    SetPageSetup("&w&bPage &p of &P", "&u&b&d", "0.750000");
    OleVariant address(url());
    ASSERT_EQ(browser->Navigate2(&address, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(testsupport::waitFor([this] {
      READYSTATE state;
      browser->get_ReadyState(&state);
      return state == READYSTATE_COMPLETE;
    }));
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    DialogPrinter().setOutputFileName(QString());
    DialogPrinter().setOutputFormat(QPrinter::NativeFormat);
    browser->SetClientSite(nullptr);
    browser->Close(OLECLOSE_NOSAVE);
  }
  QString url() const { return server.url("/long.html"); }
  HRESULT printWithDialog() {
    return browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr);
  }
  HRESULT printTo(const QString& file) {
    OleVariant target(file);
    return browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &target, nullptr);
  }

  testsupport::LoopbackServer server;
  ComPtr<WebBrowserObject> browser;
  ComPtr<TestSite> site;
  QTemporaryDir dir;
};

TEST_F(Printing, APrintedPdfKeepsTheTextAndFontsWithTheHeaderAndFooterOnEveryPage) {
  const QString pdf = dir.filePath("printed.pdf");
  ASSERT_EQ(printTo(pdf), S_OK);  // written when the call returns
  const int pages = PdfPageCount(testsupport::readFile(pdf));
  ASSERT_GE(pages, 2);

  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("Paragraph number 1 of the printed page.")) << text.left(400).toStdString();
  EXPECT_TRUE(text.contains("Paragraph number 120 of the printed page."));
  // Each page: the title on the left of the header, "Page n of N" on its
  // right; the address and the date in the footer.
  const QStringList pageTexts = text.split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pageTexts.size(), pages);
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  for (int i = 0; i < pages; ++i) {
    const QString& page = pageTexts[i];
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("Printed Title +Page %1 of %2").arg(i + 1).arg(pages))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(url())) << page.toStdString();
    EXPECT_TRUE(page.contains(date));
  }
  // The fonts are in the file, not pictures of text.
  const QStringList fontLines = PdfFonts(pdf).split('\n', Qt::SkipEmptyParts);
  EXPECT_GE(fontLines.size(), 3) << fontLines.join('\n').toStdString();  // two heading lines, then the fonts
}

TEST_F(Printing, TheMarginsOfThePageSetupHoldTheTextAndEmptyLinesPrintNothing) {
  SetPageSetup("", "", "1.500000");
  const QString pdf = dir.filePath("margins.pdf");
  ASSERT_EQ(printTo(pdf), S_OK);
  // Every word lies inside the 1.5 inch (108 point) margins.
  const QString boxes = PdfText(pdf, {"-bbox"});
  const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re");
  const QRegularExpression pageBox(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  const QRegularExpressionMatch paper = pageBox.match(boxes);
  ASSERT_TRUE(paper.hasMatch());
  const double width = paper.captured(1).toDouble(), height = paper.captured(2).toDouble();
  int words = 0;
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    ++words;
    EXPECT_GE(m.captured(1).toDouble(), 108 - 1) << m.captured(5).toStdString();
    EXPECT_GE(m.captured(2).toDouble(), 108 - 1) << m.captured(5).toStdString();
    EXPECT_LE(m.captured(3).toDouble(), width - 108 + 1) << m.captured(5).toStdString();
    EXPECT_LE(m.captured(4).toDouble(), height - 108 + 1) << m.captured(5).toStdString();
  }
  EXPECT_GT(words, 100);
  // No header or footer: neither the title nor the address is on the paper.
  const QString text = PdfText(pdf);
  EXPECT_FALSE(text.contains("Printed Title"));
  EXPECT_FALSE(text.contains(url()));
}

TEST_F(Printing, ThePrintDialogSendsTheSamePdfToAFileOrToThePrintSystem) {
  TScriptedDialogService dialogs;
  // Print to file, as the dialog's "Print to File (PDF)" sets it up.
  const QString file = dir.filePath("dialog.pdf");
  DialogPrinter().setOutputFormat(QPrinter::PdfFormat);
  DialogPrinter().setOutputFileName(file);
  dialogs.QueuePrint(true);
  ASSERT_EQ(printWithDialog(), S_OK);
  EXPECT_TRUE(PdfText(file).contains("Paragraph number 7"));

  // A printer: the print system's "lp" takes the job (a stand-in records
  // what it was given).
  const QString bin = dir.filePath("bin");
  QDir().mkpath(bin);
  const QString job = dir.filePath("job.pdf");
  ASSERT_TRUE(testsupport::writeFile(
      bin + "/lp",
      ("#!/bin/sh\necho \"$@\" > '" + dir.filePath("lp-args") + "'\ncat > '" + job + "'\n").toUtf8()));
  QFile::setPermissions(bin + "/lp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin) + ":" + path);
  DialogPrinter().setOutputFileName(QString());
  DialogPrinter().setOutputFormat(QPrinter::NativeFormat);
  dialogs.QueuePrint(true);
  const HRESULT printed = printWithDialog();
  qputenv("PATH", path);
  ASSERT_EQ(printed, S_OK);
  EXPECT_TRUE(PdfText(job).contains("Paragraph number 7"));
  EXPECT_TRUE(PdfText(job).contains("Printed Title"));
  EXPECT_TRUE(testsupport::readFile(dir.filePath("lp-args")).contains("-t Printed Title"));

  // A print system that refuses the job: the user is told, nothing is claimed.
  ASSERT_TRUE(testsupport::writeFile(
      bin + "/lp", "#!/bin/sh\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n"));
  qputenv("PATH", QFile::encodeName(bin) + ":" + path);
  dialogs.QueuePrint(true);
  const HRESULT refused = printWithDialog();
  qputenv("PATH", path);
  EXPECT_EQ(refused, E_FAIL);
  ASSERT_FALSE(site->messages.empty());
  EXPECT_TRUE(site->messages.back().contains("The printer or class does not exist."))
      << site->messages.back().toStdString();
}

TEST_F(Printing, ThePreviewShowsThePagesThatPrintAndItsPrintPrintsThem) {
  const QString reference = dir.filePath("reference.pdf");
  ASSERT_EQ(printTo(reference), S_OK);
  const int pages = PdfPageCount(testsupport::readFile(reference));

  TScriptedDialogService dialogs;
  const QString file = dir.filePath("from-preview.pdf");
  DialogPrinter().setOutputFormat(QPrinter::PdfFormat);
  DialogPrinter().setOutputFileName(file);
  dialogs.QueuePrint(true);
  int shownPages = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "PrintPreview" || !w->isVisible()) continue;
      auto* view = w->findChild<QPdfView*>();
      shownPages = view && view->document() ? view->document()->pageCount() : 0;
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "&Print...") b->click();
    }
  });
  poll.start(50);
  ASSERT_EQ(browser->ExecWB(OLECMDID_PRINTPREVIEW, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), S_OK);
  poll.stop();
  EXPECT_EQ(shownPages, pages);
  EXPECT_EQ(dialogs.CallsOf(TScriptedDialogService::dkPrint).size(), 1u);
  EXPECT_EQ(PdfPageCount(testsupport::readFile(file)), pages);
  EXPECT_EQ(PdfText(file), PdfText(reference));
}

}  // namespace
