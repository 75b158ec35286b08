// The browser's find dialog, print preview and print dialog, and what the
// shown document asks of its browser (drawing the view, the browser's own
// commands). Every print is the engine's own PDF of the document with the
// page setup's header and footer (PagePrinting.h): the preview shows it, a
// file receives it and a printer gets it through the print system.
#include "platform/shdocvw/WebBrowser.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QDialog>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "platform/shdocvw/BrowserDialogs.h"
#include "platform/shdocvw/Log_p.h"
#include "platform/shdocvw/PagePrinting.h"

namespace {

// Command 1 of the browser's own group opens the find dialog.
constexpr DWORD kFindCommand = 1;
// How long the engine may take to lay a page out for printing.
constexpr int kPrintTimeoutMs = 60000;

// The print preview: the pages of a printout as they will print.
class PrintPreviewDialog : public QDialog {
 public:
  PrintPreviewDialog(const QByteArray& pdf, QWidget* parent) : QDialog(parent), bytes_(pdf) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    document_.load(&buffer_);
    auto* view = new QPdfView(this);
    view->setDocument(&document_);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setPageSpacing(12);
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(print, &QPushButton::clicked, this, [this] {
      printAsked_ = true;
      accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(view, 1);
    resize(720, 860);
  }
  bool printAsked() const { return printAsked_; }

 private:
  QByteArray bytes_;
  QBuffer buffer_;
  QPdfDocument document_;
  bool printAsked_ = false;
};

QString JsString(const QString& s) {
  const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));  // without the "[" and "]"
}

QString JsBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

TLiveDocumentHost WebBrowserObject::documentHost() {
  const std::weak_ptr<bool> alive = alive_;
  TLiveDocumentHost host;
  host.DrawView = [this, alive](HDC dc, const RECTL& bounds) -> HRESULT {
    if (alive.expired()) return E_UNEXPECTED;
    return Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  };
  host.BrowserCommand = [this, alive](DWORD command, VARIANT*, VARIANT*) -> HRESULT {
    if (alive.expired()) return E_UNEXPECTED;
    return command == kFindCommand ? showFindDialog() : OLECMDERR_E_NOTSUPPORTED;
  };
  // Asked for by the user's own command, so shown also when the browser is silent.
  host.AskEditAddress = [this, alive](const String& command, String& address) {
    return !alive.expired() && ShowBrowserEditAddress(dialogOwner(), command, address);
  };
  return host;
}

HRESULT WebBrowserObject::showFindDialog() {
  if (!page_) return E_UNEXPECTED;
  if (!findDialog_) {
    findDialog_ = std::make_unique<TFindDialog>(nullptr);
    findDialog_->SetOptions({frDown, frHideWholeWord});
    const std::weak_ptr<bool> alive = alive_;
    findDialog_->OnFind = [this, alive](TObject*) {
      if (alive.expired() || !page_) return;
      // The page's own find selects the match (and scrolls to it), so what
      // was found can be copied like any selection. A text that is nowhere
      // in the page takes the last match's selection away, and the dialog
      // says so.
      const TFindOptions o = findDialog_->Options();
      const String text = findDialog_->FindText();
      const QString script =
          QStringLiteral(
              "(function() { if (window.find(%1, %2, %3, true, false, false, false)) return true;"
              " var s = window.getSelection(); if (s) s.removeAllRanges(); return false; })()")
              .arg(JsString(text), JsBool(o.Contains(frMatchCase)), JsBool(!o.Contains(frDown)));
      Page()->runJavaScript(
          script, QWebEngineScript::ApplicationWorld, [this, alive, text](const QVariant& found) {
            if (alive.expired() || !findDialog_ || found.toBool() || findDialog_->FindText() != text) return;
            findDialog_->SetStatusText(QStringLiteral("Could not find \"%1\".").arg(text));
          });
    };
  }
  return findDialog_->Execute() ? S_OK : E_FAIL;
}

void WebBrowserObject::enableModeless(bool enable) {
  if (ComPtr<IDocHostUIHandler> handler = host<IDocHostUIHandler>()) handler->EnableModeless(enable);
}

QByteArray WebBrowserObject::printout(String& error) {
  QPointer<QWebEnginePage> page = Page();
  const TPageSetup setup = ReadPageSetup();
  // The paper of the printer the print dialog set up, the margins of the page setup.
  const QPageLayout paper = DialogPrinter().pageLayout();
  const QPageLayout layout(paper.pageSize(), paper.orientation(), setup.Margins, QPageLayout::Inch);
  TPageFields fields;
  fields.Title = page->title();
  fields.Url = locationUrl();
  fields.Date = QDate::currentDate();

  // The answer may come after this call gave up waiting: it goes to shared state.
  struct Answer {
    bool done = false;
    QByteArray pdf;
    QEventLoop loop;
  };
  auto answer = std::make_shared<Answer>();
  page->printToPdf(
      [answer](const QByteArray& pdf) {
        answer->pdf = pdf;
        answer->done = true;
        answer->loop.quit();
      },
      layout);
  QObject::connect(page.data(), &QObject::destroyed, &answer->loop, &QEventLoop::quit);
  QTimer::singleShot(kPrintTimeoutMs, &answer->loop, &QEventLoop::quit);
  if (!answer->done) answer->loop.exec();
  if (answer->pdf.isEmpty()) {
    error = answer->done ? QStringLiteral("The page could not be laid out for printing.")
                         : QStringLiteral("The page was not ready for printing in time.");
    return QByteArray();
  }
  return StampHeaderAndFooter(answer->pdf, setup, fields, error);
}

bool WebBrowserObject::sendPrintout(const QByteArray& pdf, const QPrinter& printer, int copies,
                                    String& error) {
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    if (WriteFileAtomic(printer.outputFileName(), pdf)) return true;
    error = QStringLiteral("The file \"%1\" could not be written.").arg(printer.outputFileName());
    return false;
  }
  return SendPdfToPrintSystem(pdf, printer.printerName(), copies, Page()->title(), error);
}

void WebBrowserObject::reportPrintFailure(const String& error) {
  qCDebug(lcShDocVw) << "printing failed:" << error;
  // The user asked to print, so the answer is shown also when the browser is
  // silent; the host may show it itself.
  if (ComPtr<IDocHostShowUI> showUI = host<IDocHostShowUI>()) {
    String message = error;
    String caption = QStringLiteral("Print");
    LRESULT answer = 0;
    if (showUI->ShowMessage(
            docWindow_ ? docWindow_ : parentWindow_, reinterpret_cast<LPOLESTR>(message.data()),
            reinterpret_cast<LPOLESTR>(caption.data()), MB_OK | MB_ICONHAND, nullptr, 0, &answer) == S_OK)
      return;
  }
  ShowBrowserDialog(dialogOwner(), QStringLiteral("Print"), error, MB_OK | MB_ICONHAND);
}

HRESULT WebBrowserObject::printPreview() {
  if (!document_) return OLECMDERR_E_DISABLED;
  ensureView();
  // The browser may be released while the engine lays the page out.
  const std::weak_ptr<bool> alive = alive_;
  String error;
  const QByteArray pdf = printout(error);
  if (alive.expired()) return E_UNEXPECTED;
  if (pdf.isEmpty()) {
    reportPrintFailure(error);
    return E_FAIL;
  }
  const HWND top = BrowserDialogTop(dialogOwner());
  QPointer<PrintPreviewDialog> preview = new PrintPreviewDialog(pdf, top ? WidgetOf(top) : nullptr);
  enableModeless(false);
  const HWND hwnd = CreateBrowserDialogWindow(preview.data(), top, QStringLiteral("Print Preview"));
  preview->exec();
  const bool print = preview && preview->printAsked();
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  delete preview.data();
  if (alive.expired()) return E_UNEXPECTED;
  enableModeless(true);
  // The preview's Print prints the pages it showed.
  return print ? printWithDialog(&pdf) : S_OK;
}

HRESULT WebBrowserObject::printWithDialog(const QByteArray* shown) {
  if (!document_) return OLECMDERR_E_DISABLED;
  ensureView();
  TPrintDialog dialog(nullptr);
  enableModeless(false);
  const bool confirmed = dialog.Execute();
  enableModeless(true);
  if (!confirmed) return OLECMDERR_E_CANCELED;
  const std::weak_ptr<bool> alive = alive_;
  String error;
  const QByteArray pdf = shown ? *shown : printout(error);
  if (alive.expired()) return E_UNEXPECTED;
  if (!pdf.isEmpty() && sendPrintout(pdf, DialogPrinter(), qMax(1, dialog.Copies()), error)) return S_OK;
  reportPrintFailure(error);
  return E_FAIL;
}
