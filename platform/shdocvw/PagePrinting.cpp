#include "platform/shdocvw/PagePrinting.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

// Only the standard smart pointers of the PDF library are used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

#include "platform/rtl/Registry.h"
#include "platform/shdocvw/Log_p.h"

namespace {

// Points per inch, the unit of a PDF page.
constexpr double kPointsPerInch = 72.0;
// The header and footer are set in this size (points) ...
constexpr double kStampFontSize = 8.0;
// ... and keep at least this far (inches) from the paper's edge.
constexpr double kStampEdge = 0.2;
// How long the print system may take to take a job.
constexpr int kPrintSystemTimeoutMs = 30000;

double MarginValue(TRegistry& reg, const char* name) {
  if (!reg.ValueExists(QString::fromLatin1(name))) return 0.75;
  String text = reg.ReadString(QString::fromLatin1(name));
  text.remove(QLatin1Char(' '));
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && value >= 0 ? value : 0.75;
}

// Draws the header and footer of each page into a PDF of `count` pages of
// `size` points.
QByteArray DrawStamps(const QSizeF& size, int count, const TPageSetup& setup, const TPageFields& fields) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(int(kPointsPerInch));
  writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  writer.setCreator(QStringLiteral("Noctivane"));
  QPainter painter(&writer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(kStampFontSize);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(font, &writer);
  const double lineHeight = metrics.height();
  const QMarginsF margins = setup.Margins * kPointsPerInch;
  const double edge = kStampEdge * kPointsPerInch;
  const double left = margins.left(), width = size.width() - margins.left() - margins.right();

  const auto drawLine = [&](const TPageLine& line, double top) {
    const QRectF box(left, top, qMax(width, 1.0), lineHeight);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line.Left);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line.Center);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, line.Right);
  };

  for (int page = 1; page <= count; ++page) {
    if (page > 1) writer.newPage();
    TPageFields f = fields;
    f.Page = page;
    f.Pages = count;
    // Each line sits in the middle of its margin, but no nearer the edge
    // than a printer can reach.
    const TPageLine header = ExpandPageSetupCodes(setup.Header, f);
    if (!header.IsEmpty()) drawLine(header, qMax(edge, (margins.top() - lineHeight) / 2));
    const TPageLine footer = ExpandPageSetupCodes(setup.Footer, f);
    if (!footer.IsEmpty())
      drawLine(footer, size.height() - lineHeight - qMax(edge, (margins.bottom() - lineHeight) / 2));
  }
  painter.end();
  return out;
}

}  // namespace

TPageSetup ReadPageSetup() {
  TPageSetup setup;
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  if (!reg.OpenKeyReadOnly(QStringLiteral("Software\\Microsoft\\Internet Explorer\\PageSetup"))) return setup;
  setup.Margins = QMarginsF(MarginValue(reg, "margin_left"), MarginValue(reg, "margin_top"),
                            MarginValue(reg, "margin_right"), MarginValue(reg, "margin_bottom"));
  setup.Header = reg.ReadString(QStringLiteral("header"));
  setup.Footer = reg.ReadString(QStringLiteral("footer"));
  return setup;
}

TPageLine ExpandPageSetupCodes(const String& format, const TPageFields& fields) {
  QStringList parts{String()};
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c != QLatin1Char('&') || i + 1 == format.size()) {
      parts.last() += c;
      continue;
    }
    const QChar code = format.at(++i);
    switch (code.unicode()) {
      case 'w': parts.last() += fields.Title; break;
      case 'u': parts.last() += fields.Url; break;
      case 'p': parts.last() += QString::number(fields.Page); break;
      case 'P': parts.last() += QString::number(fields.Pages); break;
      case 'd': parts.last() += QLocale::system().toString(fields.Date, QLocale::ShortFormat); break;
      case '&': parts.last() += QLatin1Char('&'); break;
      case 'b': parts.append(String()); break;
      default:
        parts.last() += c;
        parts.last() += code;
        break;
    }
  }
  TPageLine line;
  line.Left = parts.value(0);
  if (parts.size() == 2) {
    line.Right = parts.at(1);
  } else if (parts.size() > 2) {
    line.Center = parts.at(1);
    line.Right = parts.mid(2).join(QString());
  }
  return line;
}

int PdfPageCount(const QByteArray& pdf) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("page", pdf.constData(), size_t(pdf.size()));
    return int(QPDFPageDocumentHelper(doc).getAllPages().size());
  } catch (const std::exception& e) {
    qCDebug(lcShDocVw) << "not a readable PDF:" << e.what();
    return 0;
  }
}

QByteArray StampHeaderAndFooter(const QByteArray& pdf, const TPageSetup& setup, const TPageFields& fields,
                                String& error) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("printout", pdf.constData(), size_t(pdf.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    if (pages.empty()) {
      error = QStringLiteral("The page has nothing to print.");
      return QByteArray();
    }
    if (setup.Header.isEmpty() && setup.Footer.isEmpty()) return pdf;
    // The engine gives every page the same size.
    const QPDFObjectHandle::Rectangle box = pages.front().getMediaBox().getArrayAsRectangle();
    const QSizeF size(box.urx - box.llx, box.ury - box.lly);
    const QByteArray stampsPdf = DrawStamps(size, int(pages.size()), setup, fields);

    QPDF stamps;
    stamps.setSuppressWarnings(true);
    stamps.processMemoryFile("stamps", stampsPdf.constData(), size_t(stampsPdf.size()));
    std::vector<QPDFPageObjectHelper> stampPages = QPDFPageDocumentHelper(stamps).getAllPages();
    for (size_t i = 0; i < pages.size() && i < stampPages.size(); ++i) {
      QPDFPageObjectHelper& page = pages[i];
      QPDFObjectHandle form = doc.copyForeignObject(stampPages[i].getFormXObjectForPage());
      QPDFObjectHandle resources = page.getAttribute("/Resources", true);
      if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
      }
      if (!resources.getKey("/XObject").isDictionary())
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
      int suffix = 1;
      const std::string name = resources.getUniqueResourceName("/Fx", suffix);
      resources.getKey("/XObject").replaceKey(name, form);
      const std::string place = page.placeFormXObject(form, name, page.getMediaBox().getArrayAsRectangle());
      // The page's own drawing keeps its graphics state to itself.
      page.addPageContents(QPDFObjectHandle::newStream(&doc, "q\n"), true);
      page.addPageContents(QPDFObjectHandle::newStream(&doc, "\nQ\nq\n" + place + "\nQ\n"), false);
    }
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
  } catch (const std::exception& e) {
    qCDebug(lcShDocVw) << "the header and footer could not be added:" << e.what();
    error = QStringLiteral("The printout could not be made: %1").arg(QString::fromLocal8Bit(e.what()));
    return QByteArray();
  }
}

bool SendPdfToPrintSystem(const QByteArray& pdf, const String& printer, int copies, const String& title,
                          String& error) {
  const String lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
  if (lp.isEmpty()) {
    error = QStringLiteral("There is no print system to print with (the command \"lp\" is missing).");
    return false;
  }
  QStringList args;
  if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
  if (copies > 1) args << QStringLiteral("-n") << QString::number(copies);
  if (!title.isEmpty()) args << QStringLiteral("-t") << title;
  // The job is read from the standard input.
  QProcess process;
  process.start(lp, args);
  if (!process.waitForStarted()) {
    error = QStringLiteral("The print system could not be started.");
    return false;
  }
  process.write(pdf);
  process.closeWriteChannel();
  if (!process.waitForFinished(kPrintSystemTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    error = QStringLiteral("The print system did not answer.");
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const String said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    error = said.isEmpty() ? QStringLiteral("The print system refused the job.")
                           : QStringLiteral("The print system refused the job: %1").arg(said);
    return false;
  }
  return true;
}
