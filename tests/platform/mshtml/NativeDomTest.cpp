// The tree of a windowless document: the cached subtree reads give for every
// element of varied documents what serialising the element alone gives, and
// a change of the tree is seen by the next read; markup nested past the
// engine's depth limit gives the tree the engine builds.
#include "platform/mshtml/NativeDom.h"

#include "platform/mshtml/LiveDocument.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QWebEnginePage>

using namespace nativedom;

namespace {

// Documents whose text rules meet at element edges: blocks, cells, line
// breaks, preformatted blocks and hidden parts, nested and at the ends.
const char* const kDocuments[] = {
    ("<!DOCTYPE html><html><head><title> T </title><meta charset=utf-8><script>var a = '<b>';</script>"
     "<style>p { }</style></head><body> <p> a  <b> b </b>c</p><div><br>x<br></div> </body></html>"),
    "<pre> one\n  two <span>  three\r\n four </span>\n<b>five</b></pre><p>after</p>",
    "<table><tr><td> a </td><td><p>b</p></td></tr><tr><th>c</th></tr></table><ul><li>1<li>2</ul>",
    "<div><div><div>deep</div></div>tail</div><textarea> keep  it </textarea><xmp><b>raw</b></xmp>",
    "<!-- c1 --><p>x &amp; y &lt; z \xc2\xa0 \"q\"<img src=\"a.png\" alt='a\"b'><br><br></p><!-- c2 -->",
    "<noscript><p>no script</p></noscript><frameset><frame src=a></frameset>",
    "plain text only",
    "<head><template><p>in template</p></template></head><body><listing>  l  </listing></body>",
    "",
};

void ExpectCachedReadsMatch(const Tree& tree) {
  for (const Node* n : tree.all) {
    SCOPED_TRACE(n->tag.toStdString() + " #" + std::to_string(n->sourceIndex));
    String spare;
    EXPECT_EQ(CachedOuterHtml(tree, n, spare).toString(), OuterHtml(n));
    EXPECT_EQ(CachedInnerHtml(tree, n, spare).toString(), InnerHtml(n));
    EXPECT_EQ(CachedInnerText(tree, n, spare).toString(), InnerText(n));
  }
}

TEST(NativeDomCache, EveryElementReadsAsWhenSerialisedAlone) {
  for (const char* html : kDocuments) {
    SCOPED_TRACE(html);
    const auto tree = ParseHtml(String::fromUtf8(html), QUrl(QStringLiteral("http://example.com/")));
    ASSERT_GE(tree->all.size(), 4u);
    ExpectCachedReadsMatch(*tree);
  }
}

TEST(NativeDomCache, TextInsidePreformattedBlocksStaysAsItStands) {
  const auto tree = ParseHtml(QStringLiteral("<pre>a <span> b  c </span></pre>"), QUrl());
  const Node* span = tree->first("SPAN");
  ASSERT_TRUE(span);
  String spare;
  EXPECT_EQ(InnerText(span), QStringLiteral(" b  c "));
  EXPECT_EQ(CachedInnerText(*tree, span, spare).toString(), QStringLiteral(" b  c "));
}

TEST(NativeDomCache, ChangesAreSeenByTheNextRead) {
  const auto tree = ParseHtml(QStringLiteral("<p id=a>one</p><p>two</p>"), QUrl());
  Node* p = tree->first("P");
  ASSERT_TRUE(p);
  String spare;
  EXPECT_EQ(CachedOuterHtml(*tree, p, spare).toString(), QStringLiteral("<P id=\"a\">one</P>"));
  p->findAttribute(QStringLiteral("id"))->value = QStringLiteral("changed");
  p->children.front()->text = QStringLiteral("three");
  tree->changed();
  EXPECT_TRUE(tree->modified);
  EXPECT_EQ(CachedOuterHtml(*tree, p, spare).toString(), QStringLiteral("<P id=\"changed\">three</P>"));
  EXPECT_EQ(CachedInnerText(*tree, p, spare).toString(), QStringLiteral("three"));
  ExpectCachedReadsMatch(*tree);
}

TEST(NativeDomCache, NodesTheTreeDoesNotReachAreSerialisedAlone) {
  const auto tree = ParseHtml(QStringLiteral("<p>x</p>"), QUrl());
  Node* loose = tree->newNode(NodeKind::Element);
  loose->tag = QStringLiteral("DIV");
  Node* text = tree->newNode(NodeKind::Text);
  text->text = QStringLiteral("loose <text>");
  text->parent = loose;
  loose->children.push_back(text);
  String spare;
  EXPECT_EQ(CachedOuterHtml(*tree, loose, spare).toString(), QStringLiteral("<DIV>loose &lt;text&gt;</DIV>"));
  EXPECT_EQ(CachedInnerText(*tree, loose, spare).toString(), QStringLiteral("loose <text>"));
}

// ---------------------------------------------------------------- depth

// Each element as "TAG depth parent" (HTML at depth 1, the parent by its
// position among the elements), comments left out as the engine's list of
// elements has none.
QStringList Shape(const Tree& tree) {
  std::vector<const Node*> elements;
  std::unordered_map<const Node*, int> position;
  for (const Node* n : tree.all)
    if (n->kind == NodeKind::Element) {
      position[n] = int(elements.size());
      elements.push_back(n);
    }
  QStringList shape;
  for (const Node* n : elements) {
    int depth = 0;
    for (const Node* p = n; p && p->kind == NodeKind::Element; p = p->parent) ++depth;
    const auto parent = position.find(n->parent);
    shape << QStringLiteral("%1 %2 %3")
                 .arg(n->tag)
                 .arg(depth)
                 .arg(parent == position.end() ? -1 : parent->second);
  }
  return shape;
}

QStringList EngineShape(const QByteArray& html) {
  const QString file = testsupport::profileDir() + "/mshtml/deep.html";
  EXPECT_TRUE(testsupport::writeFile(file, html));
  QWebEnginePage page;
  bool finished = false;
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { finished = true; });
  page.load(QUrl::fromLocalFile(file));
  EXPECT_TRUE(testsupport::waitFor([&] { return finished; }, 20000));
  QVariant v;
  EXPECT_TRUE(RunPageScript(&page, QStringLiteral(R"(
      (function () {
        const all = document.getElementsByTagName('*');
        const at = new Map();
        for (let i = 0; i < all.length; i++) at.set(all[i], i);
        const out = [];
        for (const e of all) {
          let depth = 0;
          for (let p = e; p; p = p.parentElement) depth++;
          out.push(e.tagName + ' ' + depth + ' ' + (e.parentElement ? at.get(e.parentElement) : -1));
        }
        return out.join('\n');
      })())"),
                            &v));
  return v.toString().split(u'\n');
}

QByteArray Repeat(const char* piece, int times) { return QByteArray(piece).repeated(times); }

TEST(NativeDomDepth, MarkupPastTheLimitNestsAsInTheEngine) {
  // Elements, voids, comments and text at the deepest level, end tags of
  // elements put beside their parent there, implied ends on the way down,
  // and a return to shallow nesting at the end.
  const QByteArray deep =
      "<!DOCTYPE html><title>t</title>" + Repeat("<div>", 300) + "<ul><li>a<li>b" + Repeat("<span>", 300) +
      "<br><img src=x.png>text<!-- c --><p>para</p><b>bold</b>tail" + Repeat("</span>\n", 250) +
      "<em>e</em>" + Repeat("</span>", 50) + "</ul><div>after</div>" + Repeat("</div>", 300) +
      "<table><tr><td>" + Repeat("<p>cell<td>", 100) + "</table><p>end";
  const auto tree = ParseHtml(String::fromUtf8(deep), QUrl());
  const QStringList ours = Shape(*tree);
  int deepest = 0;
  for (const QString& line : ours) deepest = std::max(deepest, line.section(u' ', 1, 1).toInt());
  EXPECT_EQ(deepest, MaxTreeDepth + 1);
  const QStringList engine = EngineShape(deep);
  for (int i = 0; i < std::min(ours.size(), engine.size()); ++i)
    ASSERT_EQ(ours[i], engine[i]) << "element " << i;
  ASSERT_EQ(ours.size(), engine.size());
}

TEST(NativeDomDepth, MarkupWithinTheLimitKeepsItsNesting) {
  // 510 divs and a span: the span is the last level that nests.
  const QByteArray html = Repeat("<div>", 510) + "<span>in</span>" + Repeat("</div>", 510) + "<p>" +
                          Repeat("<li>x", 2000) + Repeat("<p>y", 2000);
  const auto tree = ParseHtml(String::fromUtf8(html), QUrl());
  const Node* span = tree->first("SPAN");
  ASSERT_TRUE(span);
  int depth = 0;
  for (const Node* p = span; p->kind == NodeKind::Element; p = p->parent) ++depth;
  EXPECT_EQ(depth, MaxTreeDepth + 1);
  EXPECT_EQ(span->parent->children.size(), 1u);
  EXPECT_EQ(InnerText(span), QStringLiteral("in"));
  // Siblings that end one another are not taken for nesting.
  EXPECT_EQ(std::count_if(tree->all.begin(), tree->all.end(), [](const Node* n) { return n->is("LI"); }),
            2000);
  EXPECT_EQ(Shape(*tree), Shape(*ParseHtml(String::fromUtf8(html), QUrl())));
}

// The deepest element's level, HTML at 1.
int Deepest(const Tree& tree) {
  std::unordered_map<const Node*, int> depth{{tree.root, 0}};
  int deepest = 0;
  for (const Node* n : tree.all) {
    const int d = depth[n->parent] + 1;
    depth[n] = d;
    deepest = std::max(deepest, d);
  }
  return deepest;
}

TEST(NativeDomDepth, MarkupThatNestsOnlyInTheParserIsCappedToo) {
  // Each piece leaves the parser deeper than the tags alone tell: list items
  // whose end tag cannot reach them from inside another list, blocks that a
  // formatting element's end tag leaves open, end tags that do not reach past
  // a table, tables with their implied bodies.
  for (const char* piece : {"<li><ul></li>", "<b><div></b>", "<div><table><td></div>", "<table><tr><td>",
                            "<a><p></a>", "<svg><g>"}) {
    SCOPED_TRACE(piece);
    const auto tree = ParseHtml(String::fromUtf8(Repeat(piece, 20000) + "x"), QUrl());
    EXPECT_LE(Deepest(*tree), 2 * MaxTreeDepth);
  }
}

TEST(NativeDomDepth, TwoMegabytesOfNestedDivsParseFlat) {
  const int count = 2 * 1024 * 1024 / 5;
  const auto tree = ParseHtml(String::fromUtf8(Repeat("<div>", count) + "deepest"), QUrl());
  // HTML, HEAD, TITLE, BODY and every div.
  ASSERT_EQ(tree->all.size(), size_t(count + 4));
  const Node* last = tree->all.back();
  EXPECT_EQ(TextContent(last), QStringLiteral("deepest"));
  int depth = 0;
  for (const Node* p = last; p->kind == NodeKind::Element; p = p->parent) ++depth;
  EXPECT_EQ(depth, MaxTreeDepth + 1);
  // Past the limit every div goes into the same parent.
  EXPECT_EQ(last->parent->children.size(), size_t(count - (MaxTreeDepth - 2)));
}

}  // namespace
