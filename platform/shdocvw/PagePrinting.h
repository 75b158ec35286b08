#pragma once
// Printing a page the way the browser prints it: the engine lays the document
// out as a PDF (text and fonts kept) inside the page setup's margins, the page
// setup's header and footer are stamped onto every page, and that same PDF
// goes to a file, to the print preview or to the print system.
#include "platform/rtl/SysUtils.h"

#include <QByteArray>
#include <QDate>
#include <QMarginsF>

// The user's page setup: the values "margin_left", "margin_top",
// "margin_right", "margin_bottom" (inches, as text), "header" and "footer" of
// "Software\Microsoft\Internet Explorer\PageSetup" of the current user.
struct TPageSetup {
  QMarginsF Margins{0.75, 0.75, 0.75, 0.75};  // inches; a value missing or unreadable stays 0.75
  String Header;
  String Footer;
};
TPageSetup ReadPageSetup();

// What the codes of a header or footer stand for on one page.
struct TPageFields {
  String Title;
  String Url;
  int Page = 1;
  int Pages = 1;
  QDate Date;
};

// One header or footer line, in its three places.
struct TPageLine {
  String Left, Center, Right;
  bool IsEmpty() const { return Left.isEmpty() && Center.isEmpty() && Right.isEmpty(); }
};

// Expands the codes of a header or footer: &w the page's title, &u its
// address, &p the page number, &P the number of pages, &d the date (the
// locale's short format), && one "&". &b moves on to the next place: the text
// before the first &b is on the left; with one &b the rest is on the right;
// with two, the text between them is centred and the rest on the right. Any
// other code stays as written.
TPageLine ExpandPageSetupCodes(const String& format, const TPageFields& fields);

// The number of pages of a PDF; 0 when it cannot be read.
int PdfPageCount(const QByteArray& pdf);

// `pdf` with the header in the top margin and the footer in the bottom margin
// of every page (codes expanded for that page). Empty, with `error` set, when
// the PDF cannot be read or written.
QByteArray StampHeaderAndFooter(const QByteArray& pdf, const TPageSetup& setup, const TPageFields& fields,
                                String& error);

// Hands a PDF to the print system (CUPS, through its "lp" command) for
// `printer` (empty: the system's default printer). False, with `error` set
// to a text for the user, when the print system is missing or refuses the
// job.
bool SendPdfToPrintSystem(const QByteArray& pdf, const String& printer, int copies, const String& title,
                          String& error);
