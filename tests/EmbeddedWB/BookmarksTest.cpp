// Bookmark export and import against real folders in the profile: the file
// read back by Python's HTML parser, imported back into a tree, browser-style
// files, and every dialog.
#include "EmbeddedWB/Source/EwbTools.h"
#include "EmbeddedWB/Source/ExportFavorites.h"
#include "EmbeddedWB/Source/ImportFavorites.h"
#include "EwbTestHost.h"
#include "platform/classlib/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/shell/ShlObj.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>

namespace {

using ExportFavorites::TExportFavorite;
using ImportFavorites::TImportFavorite;

QString freshDir(const QString& name) {
  const QString dir = testsupport::profileDir() + "/bookmarks/" + name;
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  return dir;
}

void writeShortcut(const QString& path, const QString& url) {
  QByteArray text = "[InternetShortcut]\r\n";
  if (!url.isNull()) text += "URL=" + url.toUtf8() + "\r\n";
  ASSERT_TRUE(testsupport::writeFile(path, text));
}

// Every shortcut below `root` (relative path -> address) and every folder
// (relative path -> empty), as the file system has them.
std::map<QString, QString> treeOf(const QString& root) {
  std::map<QString, QString> tree;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    if (it.fileInfo().isDir())
      tree[rel] = QString();
    else
      tree[rel] = TIniFile(path).ReadString("InternetShortcut", "URL", "<none>");
  }
  return tree;
}

// The bookmark tree as Python's html.parser reads it, with checks of the
// bytes: {"links": [[folder path, name, href]], "folders": [...], "bom",
// "bare_breaks", "utf8"}.
QJsonObject readWithPython(const QString& file) {
  const char* script = R"PY(
import sys, json
from html.parser import HTMLParser
raw = open(sys.argv[1], 'rb').read()
out = {'bom': raw.startswith(b'\xef\xbb\xbf'),
       'bare_breaks': b'\n' in raw.replace(b'\r\n', b'') or b'\r' in raw.replace(b'\r\n', b''),
       'ends_crlf': raw.endswith(b'\r\n')}
try:
    text = raw.decode('utf-8'); out['utf8'] = True
except UnicodeDecodeError:
    text = raw.decode('latin-1'); out['utf8'] = False
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.path, self.pending, self.links, self.folders, self.cur = [], None, [], [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'h3': self.cur = ['h3', '']
        elif tag == 'a': self.cur = ['a', '', dict(attrs).get('href')]
        elif tag == 'dl':
            if self.pending is not None: self.path.append(self.pending); self.pending = None
            else: self.path.append(None)
    def handle_endtag(self, tag):
        if tag == 'h3' and self.cur:
            self.pending = self.cur[1]; self.cur = None
            self.folders.append('/'.join([p for p in self.path if p] + [self.pending]))
        elif tag == 'a' and self.cur:
            self.links.append(['/'.join(p for p in self.path if p), self.cur[1], self.cur[2]]); self.cur = None
        elif tag == 'dl' and self.path: self.path.pop()
    def handle_data(self, data):
        if self.cur: self.cur[1] += data
p = P(); p.feed(text); p.close()
out['links'] = p.links; out['folders'] = p.folders; out['open_at_end'] = len(p.path)
print(json.dumps(out))
)PY";
  return QJsonDocument::fromJson(testsupport::runPython(script, {file})).object();
}

QStringList linesOf(const QString& file) {
  return QString::fromUtf8(testsupport::readFile(file)).split(QStringLiteral("\r\n"));
}

struct BookmarksTest : ::testing::Test {
  void SetUp() override { InitializeForms(); }
  void TearDown() override { FinalizeForms(); }
  TScriptedDialogService dialogs;

  // The messages shown so far, in order.
  QStringList messages() const {
    QStringList m;
    for (const auto& call : dialogs.CallsOf(TScriptedDialogService::dkMessage)) m << call.Message;
    return m;
  }
};

// The tree of the round trip: folders whose names sort badly as plain text,
// names that need HTML escaping, non-ASCII names and addresses, a shortcut
// without an address and a folder link back into the tree.
QString makeTree(const QString& favorites) {
  writeShortcut(favorites + "/Root link.url", "http://root.example/");
  writeShortcut(favorites + "/Tom & Jerry <\"x\">.url", "http://e.example/?a=1&b=2&c=\"q\"");
  writeShortcut(favorites + QString::fromUtf8("/Caf\u00e9 \u00fcber \u65e5\u672c.url"),
                QString::fromUtf8("http://example.com/Stra\u00dfe"));
  writeShortcut(favorites + "/No URL.url", QString());
  writeShortcut(favorites + "/notes.txt", "http://ignored.example/");
  writeShortcut(favorites + "/A/a.url", "http://a.example/");
  writeShortcut(favorites + "/A/Sub/sub.url", "http://sub.example/");
  writeShortcut(favorites + "/A B/ab1.url", "http://a-b.example/");
  writeShortcut(favorites + "/AB/ab.url", "http://ab.example/");
  writeShortcut(favorites + "/Zeta/z.url", "http://zeta.example/");
  writeShortcut(favorites + "/alpha/al.url", "http://alpha.example/");
  QDir().mkpath(favorites + "/Empty");
  EXPECT_TRUE(QFile::link(favorites, favorites + "/A/Loop"));
  return favorites;
}

TEST_F(BookmarksTest, ExportNestsFoldersByPathAndPythonReadsTheFileBack) {
  if (!testsupport::havePython()) GTEST_SKIP() << "python3 is needed to read the file back";
  const QString base = freshDir("roundtrip");
  const QString favorites = makeTree(base + "/Favorites");
  TExportFavorite exporter(nullptr);
  exporter.SetFavoritesPath(favorites);
  exporter.SetTargetPath(base + "/out");
  exporter.SetTargetFileName("MyFavorites.htm");
  exporter.SetShowSuccessMessage(false);
  QDir().mkpath(base + "/out");
  const QString full = base + "/out/MyFavorites.htm";
  EXPECT_EQ(exporter.TargetFullName(), full);  // known before the call
  ASSERT_TRUE(exporter.ExportFavorites());
  EXPECT_EQ(exporter.TargetFullName(), full);
  EXPECT_TRUE(messages().isEmpty());

  const QStringList lines = linesOf(full);
  ASSERT_GE(lines.size(), 9);
  EXPECT_EQ(lines.mid(1, 5), (QStringList{"", "<TITLE>Exported Favorites</TITLE>",
                                          "<H1>Exported Favorites</H1>", "", "<DL><P>"}));
  EXPECT_TRUE(lines[0].startsWith("<!-- Made with "));
  EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"", "</DL><P>", ""}));  // the last line ends too
  EXPECT_TRUE(lines.contains("    <DT><A HREF=\"no path\">No URL</A><BR>"));
  EXPECT_TRUE(lines.contains("    <DT><H3>A</H3>"));
  EXPECT_TRUE(lines.contains("        <DT><H3>Sub</H3>"));

  const QJsonObject read = readWithPython(full);
  EXPECT_FALSE(read["bom"].toBool());
  EXPECT_FALSE(read["bare_breaks"].toBool());
  EXPECT_TRUE(read["ends_crlf"].toBool());
  EXPECT_TRUE(read["utf8"].toBool());
  EXPECT_EQ(read["open_at_end"].toInt(), 0);

  std::map<QString, QString> links;  // "folder|name" -> href
  for (const QJsonValue& v : read["links"].toArray()) {
    const QJsonArray l = v.toArray();
    links[l[0].toString() + "|" + l[1].toString()] = l[2].toString();
  }
  const std::map<QString, QString> expected{{"|Root link", "http://root.example/"},
                                            {"|Tom & Jerry <\"x\">", "http://e.example/?a=1&b=2&c=\"q\""},
                                            {QString::fromUtf8("|Caf\u00e9 \u00fcber \u65e5\u672c"),
                                             QString::fromUtf8("http://example.com/Stra\u00dfe")},
                                            {"|No URL", "no path"},
                                            {"A|a", "http://a.example/"},
                                            {"A/Sub|sub", "http://sub.example/"},
                                            {"A B|ab1", "http://a-b.example/"},
                                            {"AB|ab", "http://ab.example/"},
                                            {"Zeta|z", "http://zeta.example/"},
                                            {"alpha|al", "http://alpha.example/"}};
  EXPECT_EQ(links, expected);
  QStringList folders;
  for (const QJsonValue& v : read["folders"].toArray()) folders << v.toString();
  // Ordinal order, a folder's sub-folders before the next folder, the loop
  // followed no further than once.
  EXPECT_EQ(folders, (QStringList{"A", "A/Sub", "A B", "AB", "Empty", "Zeta", "alpha"}));

  // Imported back, the tree is the same (the characters a file name cannot
  // hold become "-"; a shortcut without an address has no link to import).
  TImportFavorite importer(nullptr);
  importer.SetCurrentFilePath(base + "/out");
  importer.SetCurrentFileName("MyFavorites.htm");
  importer.SetFavoritesPath(base + "/Imported");
  importer.SetShowSuccessMessage(false);
  ASSERT_TRUE(importer.ImportFavorites()) << messages().join("|").toStdString();
  EXPECT_EQ(importer.TargetFolder(), base + "/Imported/Imported Bookmarks");
  std::map<QString, QString> original = treeOf(favorites);
  original.erase("notes.txt");
  original.erase("No URL.url");
  original.erase("A/Loop");
  original["Tom & Jerry --x--.url"] = original["Tom & Jerry <\"x\">.url"];
  original.erase("Tom & Jerry <\"x\">.url");
  EXPECT_EQ(treeOf(importer.TargetFolder()), original);
}

TEST_F(BookmarksTest, ExportOfAnEmptyTreeAndSystemFolders) {
  const QString base = freshDir("empty");
  TExportFavorite exporter(nullptr);
  exporter.SetFavoritesPath(base + "/Favorites/");
  QDir().mkpath(base + "/Favorites");
  exporter.SetTargetPath(base);
  exporter.SetShowSuccessMessage(false);
  ASSERT_TRUE(exporter.ExportFavorites());
  EXPECT_EQ(exporter.FavoritesRoot(), base + "/Favorites");
  const QStringList lines = linesOf(base + "/newbook.htm");
  EXPECT_EQ(lines.size(), 9);
  EXPECT_EQ(lines.mid(5), (QStringList{"<DL><P>", "", "</DL><P>", ""}));

  // Records made by hand: a folder without a record of its own (as the
  // system attribute gives) keeps its links at their depth, and the next
  // folder still closes the open one.
  ExportFavorites::TUrlRecs records{
      {"A B", "", "", 1},        {"A", "x.", "http://x/", 1},     {"A", "", "", 1},
      {"A/Sys/Deep", "", "", 3}, {"A/Sys", "y.", "http://y/", 2}, {"B/Sys", "z.", "http://z/", 2}};
  ExportFavorites::SortUrlRecs(records);
  const QStringList body = ExportFavorites::BookmarkLines(records, "T").mid(6);
  EXPECT_EQ(body, (QStringList{"",
                               "    <DT><H3>A</H3>",
                               "    <DL><P>",
                               "    <DT><A HREF=\"http://x/\">x</A><BR>",
                               "        <DT><A HREF=\"http://y/\">y</A><BR>",
                               "",
                               "            <DT><H3>Deep</H3>",
                               "            <DL><P>",
                               "            </DL><P>",
                               "",
                               "    </DL><P>",
                               "",
                               "",
                               "    <DT><H3>A B</H3>",
                               "    <DL><P>",
                               "    </DL><P>",
                               "",
                               "        <DT><A HREF=\"http://z/\">z</A><BR>",
                               "",
                               "</DL><P>"}));
  EXPECT_EQ(ExportFavorites::HtmlText("a\tb\r\n<&>\""), QStringLiteral("a b  &lt;&amp;&gt;&quot;"));
}

TEST_F(BookmarksTest, ExportRefusesWithItsDialogsAndReportsSuccess) {
  const QString base = freshDir("dialogs");
  QDir().mkpath(base + "/Favorites");
  writeShortcut(base + "/Favorites/Example.url", "http://example.com/");
  const auto make = [&] {
    auto e = std::make_unique<TExportFavorite>(nullptr);
    e->SetFavoritesPath(base + "/Favorites");
    e->SetTargetPath(base);
    e->SetTargetFileName("page.htm");
    e->SetNarigateOnComplete(true);  // no browser: a dialog, but only once written
    return e;
  };
  const struct {
    std::function<void(TExportFavorite&)> change;
    QString message;
  } refusals[] = {
      {[](TExportFavorite& e) { e.SetTargetPath(""); }, "The target path is invalid.\n\rPlease change it."},
      {[](TExportFavorite& e) { e.SetTargetFileName(""); },
       "The target file name is invalid.\n\rPlease change it."},
      {[](TExportFavorite& e) { e.SetTargetFileName("htmlpage.txt"); },
       "The target file name extension is invalid.\n\rPlease change it to \"*.htm\"."},
      {[](TExportFavorite& e) {
         e.SetShowSuccessMessage(false);
         e.SuccessMessage()->Clear();
       },
       "You must enter a message or turn off messages.\n\rPlease change it."},
      {[](TExportFavorite& e) { e.SetFavoritesPath(""); },
       "The favorites file path is invalid.\n\rPlease change it."},
  };
  for (const auto& r : refusals) {
    dialogs.Calls.clear();
    QFile::remove(base + "/page.htm");
    auto e = make();
    r.change(*e);
    EXPECT_FALSE(e->ExportFavorites()) << r.message.toStdString();
    EXPECT_EQ(messages(), QStringList{r.message});
    EXPECT_FALSE(QFile::exists(base + "/page.htm"));
  }

  // Written: the success text with the file's name, in the dialog and the
  // status bar, then the missing browser is reported.
  dialogs.Calls.clear();
  auto e = make();
  TStatusBar bar(nullptr);
  e->SetStatusBar(&bar);
  e->SetTargetFileName("page.html");
  ASSERT_TRUE(e->ExportFavorites());
  const QString report =
      "Your favorites have been exported to successfully!\r\nThe file name is: " + base + "/page.html";
  EXPECT_EQ(messages(), (QStringList{report, "Please assign a WebBrowser before using this feature."}));
  EXPECT_EQ(dialogs.CallsOf(TScriptedDialogService::dkMessage)[0].Type, mtInformation);
  EXPECT_EQ(dialogs.CallsOf(TScriptedDialogService::dkMessage)[1].Type, mtError);
  EXPECT_EQ(bar.SimpleText(), report);
  EXPECT_TRUE(
      linesOf(base + "/page.html").contains("    <DT><A HREF=\"http://example.com/\">Example</A><BR>"));

  // "Auto" is the Favorites folder of the registry; a folder that cannot
  // take the file raises the file error.
  {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
    const QString saved = reg.ReadString("Favorites");
    reg.WriteString("Favorites", base + "/Favorites");
    auto autoExport = std::make_unique<TExportFavorite>(nullptr);
    autoExport->SetShowSuccessMessage(false);
    autoExport->SetTargetPath(base);
    EXPECT_TRUE(autoExport->ExportFavorites());
    EXPECT_EQ(autoExport->FavoritesRoot(), base + "/Favorites");
    reg.WriteString("Favorites", saved);
    autoExport->SetTargetPath(base + "/missing/folder");
    EXPECT_THROW(autoExport->ExportFavorites(), EFCreateError);
  }
  EXPECT_EQ(TExportFavorite(nullptr).TargetPath(), QDir::homePath());
}

using BookmarksBrowserTest = ewbtest::BrowserFixture;

TEST_F(BookmarksBrowserTest, ExportShowsTheWrittenFileInTheBrowser) {
  const QString base = freshDir("navigate");
  writeShortcut(base + "/Favorites/Example.url", "http://example.com/");
  TExportFavorite e(nullptr);
  e.SetFavoritesPath(base + "/Favorites");
  e.SetTargetPath(base);
  e.SetTargetFileName("MyFavorites.htm");
  e.SetShowSuccessMessage(false);
  e.SetNarigateOnComplete(true);
  e.SetEmbeddedWB(wb);
  ASSERT_TRUE(e.ExportFavorites());
  ASSERT_TRUE(complete(wb));
  EXPECT_EQ(QUrl(wb->LocationURL()), QUrl::fromLocalFile(base + "/MyFavorites.htm"));
  EXPECT_EQ(wb->LocationName(), QStringLiteral("Exported Favorites"));
}

// A file as browsers write it.
const char kBrowserFile[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n"
    "     DO NOT EDIT! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks Menu</H1>\n"
    "\n"
    "<DL><p>\n"
    "    <DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\">A/B</H3>   \n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"https://secure.example/x?a=1&amp;b=2\" ADD_DATE=\"3\" "
    "ICON=\"data:image/png;base64,AA=\">"
    "Secure &amp; sound &#233;&#x263A;</A>\n"
    "        <DD>A description that names http://not.a.link/\n"
    "        <DT><A ICON_URI=\"http://icon.example/i.ico\" HREF='ftp://files.example/'>Files</A>\n"
    "    </DL><p>\n"
    "    <DT><H3>..</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://dots.example/\">..</A>\n"
    "        <DT><A HREF=\"http://slash.example/\">../../escape</A>\n"
    "    </DL><p>\n"
    "    <HR>\n"
    "    <DT><H3>A/B</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://merged.example/\">Merged</A>\n"
    "    </DL><p>\n"
    "    <DT><A HREF=\"http://long.example/LONGURL\">LONGNAME</A>\n"
    "</DL><p>\n"
    "</DL>\n"
    "</DL>\n"
    "<DT><A HREF=\"http://last.example/\">Last line</A>";

TEST_F(BookmarksTest, ImportReadsBrowserStyleFilesAndStaysInsideItsFolder) {
  const QString base = freshDir("browserstyle");
  const QString longUrl = "http://long.example/" + QString("x").repeated(3000);
  const QString longName = QString::fromUtf8("\u00e9").repeated(300);
  QByteArray file = kBrowserFile;
  file.replace("http://long.example/LONGURL", longUrl.toUtf8());
  file.replace("LONGNAME", longName.toUtf8());
  ASSERT_TRUE(testsupport::writeFile(base + "/in/bookmarks.html", file));
  QDir().mkpath(base + "/Favorites");

  TImportFavorite importer(nullptr);
  importer.SetCurrentFilePath(base + "/in");
  importer.SetCurrentFileName("bookmarks.html");
  importer.SetFavoritesPath(base + "/Favorites");
  importer.SetTargetSubFolder("Browser");
  ASSERT_TRUE(importer.ImportFavorites()) << messages().join("|").toStdString();
  EXPECT_EQ(messages(),
            (QStringList{"The bookmarks have been imported into your favorites successfully!\n\rYou can "
                         "find them in your favorites as a sub folder.\r\n"}));

  const QString cut = QString::fromUtf8("\u00e9").repeated(105);  // 210 bytes + ".url"
  const std::map<QString, QString> expected{
      {"A-B", ""},
      {"A-B/" + QString::fromUtf8("Secure & sound \u00e9\u263A.url"), "https://secure.example/x?a=1&b=2"},
      {"A-B/Files.url", "ftp://files.example/"},
      {"A-B/Merged.url", "http://merged.example/"},
      {"_", ""},
      {"_/_.url", "http://dots.example/"},
      {"_/__-..-escape.url", "http://slash.example/"},  // a leading dot would hide it
      {cut + ".url", longUrl},
      {"Last line.url", "http://last.example/"}};
  EXPECT_EQ(treeOf(base + "/Favorites/Browser"), expected);
  // Nothing beside the target folder.
  EXPECT_EQ(QDir(base + "/Favorites").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"Browser"});
  EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"Favorites", "in"}));

  // Again, over what is there: addresses replaced, other files kept.
  writeShortcut(base + "/Favorites/Browser/Mine.url", "http://mine.example/");
  writeShortcut(base + "/Favorites/Browser/Last line.url", "http://old.example/");
  ASSERT_TRUE(importer.ImportFavorites()) << messages().join("|").toStdString();
  const auto again = treeOf(base + "/Favorites/Browser");
  EXPECT_EQ(again.at("Last line.url"), "http://last.example/");
  EXPECT_EQ(again.at("Mine.url"), "http://mine.example/");

  EXPECT_EQ(ImportFavorites::DecodeHtmlText("&amp;lt; &#0; &#xD800; &bogus; &quot;&apos;&nbsp;&#65;&#X42;"),
            QString::fromUtf8("&lt; &#0; &#xD800; &bogus; \"'\u00a0AB"));
  EXPECT_EQ(ImportFavorites::BookmarkFileName(""), "_");
  EXPECT_EQ(ImportFavorites::BookmarkFileName("a\x01:b", ".url"), "a_-b.url");
  // A name of four-byte characters is cut between characters.
  const QString emoji = QString::fromUtf8("\U0001F600").repeated(70);
  const QString name = ImportFavorites::BookmarkFileName(emoji, ".url");
  EXPECT_EQ(name, QString::fromUtf8("\U0001F600").repeated(52) + ".url");
}

TEST_F(BookmarksTest, ImportRefusesWithItsDialogsAndReportsWhatItCouldNotWrite) {
  const QString base = freshDir("importdialogs");
  ASSERT_TRUE(testsupport::writeFile(base + "/in/book.htm",
                                     "<DL><P>\r\n<DT><H3>Folder</H3>\r\n<DL><P>\r\n"
                                     "<DT><A HREF=\"http://in.example/\">In</A><BR>\r\n</DL><P>\r\n"
                                     "<DT><A HREF=\"http://root.example/\">Root</A><BR>\r\n</DL><P>\r\n"));
  QDir().mkpath(base + "/Favorites");
  const auto make = [&] {
    auto i = std::make_unique<TImportFavorite>(nullptr);
    i->SetCurrentFilePath(base + "/in");
    i->SetCurrentFileName("book.htm");
    i->SetFavoritesPath(base + "/Favorites");
    return i;
  };
  const struct {
    std::function<void(TImportFavorite&)> change;
    QString message;
  } refusals[] = {
      {[](TImportFavorite& i) { i.SetCurrentFilePath(""); },
       "The favorites file path is invalid.\n\rPlease change it."},
      {[](TImportFavorite& i) { i.SetCurrentFileName(""); },
       "The Current file name is invalid.\n\rPlease change it."},
      {[](TImportFavorite& i) { i.SetCurrentFileName("htmfile.txt"); },
       "The target file name extention is invalid.\n\rPlease change it to \"*.htm\"."},
      {[](TImportFavorite& i) { i.SetTargetSubFolder(""); },
       "You must a proper sub folder name.\n\rPlease change it."},
      {[](TImportFavorite& i) {
         i.SetShowSuccessMessage(false);
         i.SuccessMessage()->Clear();
       },
       "You must enter a message or turn off messages.\n\rPlease change it."},
      {[](TImportFavorite& i) { i.SetCurrentFileName("other.htm"); },
       "The Favorite file you specified does not exist in the current path."},
      {[](TImportFavorite& i) { i.SetTargetSubFolder("no/such/folder"); },
       "The subfolder name you specified is invalid."},
      {[](TImportFavorite& i) { i.SetFavoritesPath(""); }, QString()},  // ends without a word
  };
  for (const auto& r : refusals) {
    dialogs.Calls.clear();
    auto i = make();
    r.change(*i);
    EXPECT_FALSE(i->ImportFavorites()) << r.message.toStdString();
    EXPECT_EQ(messages(), r.message.isNull() ? QStringList{} : QStringList{r.message});
    EXPECT_EQ(QDir(base + "/Favorites").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
  }

  // A file where the folder should go: the folder and its shortcut are
  // reported and there is no success.
  dialogs.Calls.clear();
  ASSERT_TRUE(testsupport::writeFile(base + "/Favorites/Imported Bookmarks/Folder", "in the way"));
  auto blocked = make();
  EXPECT_FALSE(blocked->ImportFavorites());
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].startsWith("These favorites could not be written"));
  EXPECT_TRUE(messages()[0].endsWith(":\nFolder\nFolder/In.url"));
  EXPECT_TRUE(QFile::exists(base + "/Favorites/Imported Bookmarks/Root.url"));

  // Success: the message, the status bar and the missing browser.
  dialogs.Calls.clear();
  QFile::remove(base + "/Favorites/Imported Bookmarks/Folder");
  auto ok = make();
  TStatusBar bar(nullptr);
  ok->SetStatusBar(&bar);
  ok->SuccessMessage()->SetText("Your favorites have been ");
  ok->SetNarigateOnComplete(true);
  EXPECT_TRUE(ok->ImportFavorites());
  EXPECT_EQ(messages(), (QStringList{"Your favorites have been \r\n",
                                     "Please assign a WebBrowser before using this feature."}));
  EXPECT_EQ(bar.SimpleText(), "Your favorites have been \r\n");
  EXPECT_EQ(
      treeOf(base + "/Favorites/Imported Bookmarks"),
      (std::map<QString, QString>{
          {"Folder", ""}, {"Folder/In.url", "http://in.example/"}, {"Root.url", "http://root.example/"}}));
}

// Imports `file` (bytes) into a fresh folder and answers the tree written.
std::map<QString, QString> importBytes(const QString& name, const QByteArray& file, bool fresh = true) {
  const QString base = fresh ? freshDir(name) : testsupport::profileDir() + "/bookmarks/" + name;
  EXPECT_TRUE(testsupport::writeFile(base + "/in/book.htm", file));
  TImportFavorite importer(nullptr);
  importer.SetCurrentFilePath(base + "/in");
  importer.SetCurrentFileName("book.htm");
  importer.SetFavoritesPath(base + "/Favorites");
  importer.SetShowSuccessMessage(false);
  EXPECT_TRUE(importer.ImportFavorites());
  return treeOf(importer.TargetFolder());
}

TEST_F(BookmarksTest, ImportKeepsEveryBookmarkOfTheSameNameAndDecodesEveryReference) {
  const QByteArray file =
      "<DL><p>\n"
      "<DT><A HREF=\"http://one.example/\">Same Name</A>\n"
      "<DT><A HREF=\"http://two.example/\">Same Name</A>\n"
      "<DT><A HREF=\"http://three.example/\">Same Name (2)</A>\n"
      "<DT><A HREF=\"http://four.example/\">Same Name</A>\n"
      "<DT><A HREF=\"http://empty.example/\"></A>\n"
      "<DT><A HREF=\"http://dots.example/\">..</A>\n"
      "<DT><A HREF=\"http://caf.example/?a=1&amp;b=&eacute;\">caf&eacute; &hellip; "
      "&euro;&NotNestedLessLess;</A>\n"
      "<DT><A HREF=\"http://raw.example/\">&notit; &bogus; &amp&ampx</A>\n"
      "<DT><H3>Folder</H3>\n"
      "<DL><p>\n"
      "<DT><A HREF=\"http://in.example/\">Same Name</A>\n"
      "</DL><p>\n"
      "<DT><H3>Folder</H3>\n"
      "<DL><p>\n"
      "<DT><A HREF=\"http://merged.example/\">Same Name</A>\n"
      "</DL><p>\n"
      "</DL><p>\n";
  const std::map<QString, QString> expected{{"Same Name.url", "http://one.example/"},
                                            {"Same Name (2).url", "http://two.example/"},
                                            {"Same Name (2) (2).url", "http://three.example/"},
                                            {"Same Name (3).url", "http://four.example/"},
                                            {"_.url", "http://empty.example/"},
                                            {"_ (2).url", "http://dots.example/"},
                                            {QString::fromUtf8("caf\u00e9 \u2026 \u20ac\u2aa1\u0338.url"),
                                             QString::fromUtf8("http://caf.example/?a=1&b=\u00e9")},
                                            {"&notit; &bogus; &amp&ampx.url", "http://raw.example/"},
                                            {"Folder", ""},
                                            {"Folder/Same Name.url", "http://in.example/"},
                                            {"Folder/Same Name (2).url", "http://merged.example/"}};
  EXPECT_EQ(importBytes("collisions", file), expected);
  // Imported again over them, each keeps its name: nothing is added or lost.
  EXPECT_EQ(importBytes("collisions", file, false), expected);
}

TEST_F(BookmarksTest, ImportReadsOldSingleByteFilesHeadingsWithAddressesAndSkipsDescriptions) {
  // Not UTF-8 and naming no set: the single-byte set of older browsers.
  const QByteArray legacy =
      "<DL><p>\r\n<DT><H3>Caf\xe9</H3>\r\n<DL><p>\r\n"
      "<DT><A HREF=\"http://euro.example/\">\x80 \x93quoted\x94</A>\r\n</DL><p>\r\n</DL><p>\r\n";
  EXPECT_EQ(importBytes("cp1252", legacy),
            (std::map<QString, QString>{
                {QString::fromUtf8("Caf\u00e9"), ""},
                {QString::fromUtf8("Caf\u00e9/\u20ac \u201cquoted\u201d.url"), "http://euro.example/"}}));
  // UTF-8 stays UTF-8, and a named set is taken at its word.
  EXPECT_EQ(importBytes("utf8", "<DT><A HREF=\"http://u.example/\">Caf\xc3\xa9</A>\n"),
            (std::map<QString, QString>{{QString::fromUtf8("Caf\u00e9.url"), "http://u.example/"}}));
  EXPECT_EQ(importBytes("declared",
                        "<META CONTENT=\"text/html; charset=ISO-8859-2\">\n"
                        "<DT><A HREF=\"http://l2.example/\">\xb1</A>\n"),
            (std::map<QString, QString>{{QString::fromUtf8("\u0105.url"), "http://l2.example/"}}));

  // A heading whose text names an address is a folder and keeps its links;
  // description lines make nothing, quoted words and addresses aside.
  const QByteArray headings =
      "<DL><p>\n"
      "<DT><H3 ADD_DATE=\"1\">Read http://later.example/ \"soon\"</H3>\n"
      "<DL><p>\n"
      "<DT><A HREF=\"http://inner.example/\">Inner</A>\n"
      "<DD>He said \"see http://said.example/\" twice\n"
      "<dd>\"quoted\"\n"
      "</DL><p>\n"
      "<DT><A HREF=\"http://root.example/\">Root</A>\n"
      "</DL><p>\n";
  EXPECT_EQ(
      importBytes("headings", headings),
      (std::map<QString, QString>{{"Read http---later.example- -soon-", ""},
                                  {"Read http---later.example- -soon-/Inner.url", "http://inner.example/"},
                                  {"Root.url", "http://root.example/"}}));
}

TEST_F(BookmarksTest, ImportAndAddingAFavoriteNameTheFileAlike) {
  InitializeShell();
  const QString favorites = SpecialFolderPath(CSIDL_FAVORITES);
  QDir(favorites).removeRecursively();
  QDir().mkpath(favorites);
  const TShellPrompts previous =
      SetShellPrompts({.AskFavoriteName = [](HWND, const String&, String&) { return true; }});
  const QString title = "Re: a|b <c> \"d\"?*\\e/f";
  EwbTools::AddToFavorites("http://added.example/", title);
  SetShellPrompts(previous);
  const QStringList added = QDir(favorites).entryList(QDir::Files);
  ASSERT_EQ(added.size(), 1);
  EXPECT_EQ(added[0], "Re- a-b -c- -d----e-f.url");
  EXPECT_EQ(added[0], ImportFavorites::BookmarkFileName(title, ".url"));
  EXPECT_EQ(ImportFavorites::BookmarkFileName(".hidden"), "_hidden");
}

TEST_F(BookmarksTest, ExportKeepsNamesThatHoldABackslash) {
  const QString base = freshDir("backslash");
  writeShortcut(base + "/Favorites/Tools\\Old/a\\b.url", "http://ab.example/");
  writeShortcut(base + "/Favorites/Tools\\Old/Deeper/c.url", "http://c.example/");
  writeShortcut(base + "/Favorites/Tools/plain.url", "http://plain.example/");
  writeShortcut(base + "/Favorites/x\\y.url", "http://xy.example/");
  TExportFavorite exporter(nullptr);
  exporter.SetFavoritesPath(base + "/Favorites");
  exporter.SetTargetPath(base);
  exporter.SetShowSuccessMessage(false);
  ASSERT_TRUE(exporter.ExportFavorites());
  const QString file = base + "/newbook.htm";
  const QStringList lines = linesOf(file);
  EXPECT_TRUE(lines.contains("    <DT><A HREF=\"http://xy.example/\">x\\y</A><BR>"));
  EXPECT_TRUE(lines.contains("    <DT><H3>Tools\\Old</H3>"));
  EXPECT_TRUE(lines.contains("        <DT><H3>Deeper</H3>"));
  if (testsupport::havePython()) {
    const QJsonObject read = readWithPython(file);
    std::map<QString, QString> links;
    for (const QJsonValue& v : read["links"].toArray()) {
      const QJsonArray l = v.toArray();
      links[l[0].toString() + "|" + l[1].toString()] = l[2].toString();
    }
    EXPECT_EQ(links, (std::map<QString, QString>{{"|x\\y", "http://xy.example/"},
                                                 {"Tools|plain", "http://plain.example/"},
                                                 {"Tools\\Old|a\\b", "http://ab.example/"},
                                                 {"Tools\\Old/Deeper|c", "http://c.example/"}}));
    QStringList folders;
    for (const QJsonValue& v : read["folders"].toArray()) folders << v.toString();
    EXPECT_EQ(folders, (QStringList{"Tools", "Tools\\Old", "Tools\\Old/Deeper"}));
  }
}

// Where the kill test and its child keep their files (the child shares the
// profile folder).
QString killFolder() { return testsupport::profileDir() + "/bookmarks/kill"; }

// The kill test's child: imports the two versions of the bookmark file in
// turn until it is killed.
TEST_F(BookmarksTest, KillChildImportsUntilKilled) {
  if (!testsupport::isChildRun()) GTEST_SKIP() << "the child of AKilledImportLeavesEveryShortcutWhole";
  const QString base = killFolder();
  testsupport::signalReady();
  for (int round = 0; round < 100000; ++round) {
    TImportFavorite importer(nullptr);
    importer.SetCurrentFilePath(base + "/in");
    importer.SetCurrentFileName(round % 2 ? "b.htm" : "a.htm");
    importer.SetFavoritesPath(base + "/Favorites");
    importer.SetShowSuccessMessage(false);
    ASSERT_TRUE(importer.ImportFavorites());
  }
}

TEST_F(BookmarksTest, AKilledImportLeavesEveryShortcutWhole) {
  if (testsupport::isChildRun()) GTEST_SKIP();
  const QString base = freshDir("kill");
  ASSERT_EQ(base, killFolder());
  constexpr int kLinks = 400;
  for (const char* version : {"a", "b"}) {
    QByteArray file = "<DL><p>\n<DT><H3>Folder</H3>\n<DL><p>\n";
    for (int i = 0; i < kLinks; ++i)
      file +=
          QStringLiteral("<DT><A HREF=\"http://%1.example/%2\">Link %2</A>\n").arg(version).arg(i).toUtf8();
    file += "</DL><p>\n</DL><p>\n";
    ASSERT_TRUE(testsupport::writeFile(base + "/in/" + version + ".htm", file));
  }
  QDir().mkpath(base + "/Favorites");
  const QString target = base + "/Favorites/Imported Bookmarks/Folder";

  QRandomGenerator random(20261212);
  constexpr int kKills = 20;
  int checked = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    // Every other child starts on an empty folder: new files are killed
    // while written as well as replaced ones.
    if (kill % 2 == 0) QDir(base + "/Favorites/Imported Bookmarks").removeRecursively();
    ASSERT_TRUE(
        testsupport::runChildAndKill("BookmarksTest.KillChildImportsUntilKilled", random.bounded(300)));
    // Each shortcut holds the old or the new address, never less.
    for (const QFileInfo& entry : QDir(target).entryInfoList(QDir::Files | QDir::Hidden)) {
      if (!entry.fileName().endsWith(".url")) continue;  // a temporary of the kill
      const QString name = entry.completeBaseName();
      ASSERT_TRUE(name.startsWith("Link ")) << name.toStdString();
      const QString number = name.mid(5);
      const QString url = TIniFile(entry.filePath()).ReadString("InternetShortcut", "URL", "<none>");
      EXPECT_GT(entry.size(), 0) << name.toStdString();
      EXPECT_TRUE(url == "http://a.example/" + number || url == "http://b.example/" + number)
          << name.toStdString() << ": " << url.toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  // The next import takes away what the kills left.
  TImportFavorite importer(nullptr);
  importer.SetCurrentFilePath(base + "/in");
  importer.SetCurrentFileName("a.htm");
  importer.SetFavoritesPath(base + "/Favorites");
  importer.SetShowSuccessMessage(false);
  ASSERT_TRUE(importer.ImportFavorites());
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("\\.url$")).size(),
            QDir(target).entryList(QDir::Files | QDir::Hidden).size());
}

}  // namespace
