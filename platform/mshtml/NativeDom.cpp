#include "platform/mshtml/NativeDom.h"

#include <gumbo.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace nativedom {

namespace {

// ---------------------------------------------------------------- tag groups

enum TagGroup : unsigned {
  kVoid = 1,          // elements without content or end tag
  kRawText = 2,       // elements whose text is written as it stands
  kBlock = 4,         // elements whose text stands on lines of its own
  kPreformatted = 8,  // elements whose whitespace is shown as it stands
  kHidden = 16,       // elements that show no text
};

// The groups of a tag name, looked up once per name: serialising a page asks
// for every element.
unsigned LookUpGroups(const String& tag) {
  static const QHash<String, unsigned> groups = [] {
    QHash<String, unsigned> table;
    auto add = [&table](unsigned group, std::initializer_list<const char*> names) {
      for (const char* name : names) table[QString::fromLatin1(name)] |= group;
    };
    add(kVoid, {"AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "FRAME", "HR", "IMG", "INPUT",
                "ISINDEX", "KEYGEN", "LINK", "META", "PARAM", "SOURCE", "TRACK", "WBR"});
    add(kRawText, {"SCRIPT", "STYLE", "XMP", "IFRAME", "NOEMBED", "NOFRAMES", "PLAINTEXT"});
    add(kBlock, {"ADDRESS", "ARTICLE",  "ASIDE", "BLOCKQUOTE", "BODY",      "CAPTION",    "CENTER",  "DD",
                 "DIR",     "DIV",      "DL",    "DT",         "FIELDSET",  "FIGCAPTION", "FIGURE",  "FOOTER",
                 "FORM",    "FRAMESET", "H1",    "H2",         "H3",        "H4",         "H5",      "H6",
                 "HEADER",  "HR",       "HTML",  "LEGEND",     "LI",        "LISTING",    "MAIN",    "MENU",
                 "NAV",     "NOFRAMES", "OL",    "P",          "PLAINTEXT", "PRE",        "SECTION", "TABLE",
                 "TBODY",   "TFOOT",    "THEAD", "TR",         "UL",        "XMP"});
    add(kPreformatted, {"PRE", "LISTING", "PLAINTEXT", "XMP", "TEXTAREA"});
    add(kHidden, {"HEAD", "SCRIPT", "STYLE", "TITLE", "TEMPLATE"});
    return table;
  }();
  return groups.value(tag);
}

// The same, remembered by the name's storage: the elements of a known tag
// share one string. A slot holds the string it was made for, so its storage
// cannot go and come back with other characters while the slot remembers it.
unsigned Groups(const String& tag) {
  struct Slot {
    String tag;
    unsigned groups = 0;
  };
  thread_local Slot remembered[64];
  Slot& slot = remembered[(quintptr(tag.constData()) >> 5) & 63];
  if (slot.tag.constData() != tag.constData() || slot.tag.size() != tag.size())
    slot = {tag, LookUpGroups(tag)};
  return slot.groups;
}

bool IsVoid(const String& tag) { return Groups(tag) & kVoid; }
bool IsRawText(const String& tag) { return Groups(tag) & kRawText; }
bool IsBlock(const String& tag) { return Groups(tag) & kBlock; }
bool IsPreformatted(const String& tag) { return Groups(tag) & kPreformatted; }
bool IsHidden(const String& tag) { return Groups(tag) & kHidden; }

bool IsAsciiSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// ---------------------------------------------------------------- gumbo

// Gumbo's allocations, cut from large blocks and freed all at once. Freeing
// the parser's output this way spares gumbo_destroy_output, which recurses
// once per level of nesting; cutting spares a heap call per allocation (what
// gumbo gives back during the parse stays unused until the end).
class GumboArena {
 public:
  GumboArena() = default;
  GumboArena(const GumboArena&) = delete;
  GumboArena& operator=(const GumboArena&) = delete;
  ~GumboArena() {
    for (void* block : blocks_) std::free(block);
  }

  static void* Allocate(void* self, size_t size) {
    auto* arena = static_cast<GumboArena*>(self);
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > arena->left_) {
      const size_t blockSize = std::max(size, kBlockSize);
      void* block = std::malloc(blockSize);
      if (!block) std::abort();  // gumbo cannot go on without memory
      arena->blocks_.push_back(block);
      arena->next_ = static_cast<char*>(block);
      arena->left_ = blockSize;
    }
    void* p = arena->next_;
    arena->next_ += size;
    arena->left_ -= size;
    return p;
  }
  static void Deallocate(void*, void*) {}

 private:
  static constexpr size_t kAlign = 16;
  static constexpr size_t kBlockSize = size_t(1) << 20;
  std::vector<void*> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// Parses `html` in an arena of its own and hands gumbo's tree to `use` before
// the arena goes. Parse errors are not recorded; their record costs memory
// that grows with the square of the nesting.
template <class F>
void ParseInArena(const QByteArray& html, F&& use) {
  GumboArena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &GumboArena::Allocate;
  options.deallocator = &GumboArena::Deallocate;
  options.userdata = &arena;
  options.max_errors = 0;
  use(gumbo_parse_with_options(&options, html.constData(), size_t(html.size())));
}

String TagName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) {
    // One shared string per known tag: a page has thousands of elements.
    // Made all at once, as documents are parsed on several threads.
    static const std::vector<String> known = [] {
      std::vector<String> names;
      names.resize(size_t(GUMBO_TAG_UNKNOWN));
      for (size_t tag = 0; tag < names.size(); ++tag)
        names[tag] = UpperCase(String::fromUtf8(gumbo_normalized_tagname(GumboTag(tag))));
      return names;
    }();
    return known[size_t(e.tag)];
  }
  GumboStringPiece piece = e.original_tag;
  if (piece.data && piece.length) gumbo_tag_from_original_text(&piece);
  const String name = UpperCase(String::fromUtf8(piece.data, qsizetype(piece.length)));
  return name.isEmpty() ? QStringLiteral("UNKNOWN") : name;
}

String DoctypeMarkup(const GumboDocument& d) {
  String s = QStringLiteral("<!DOCTYPE ") + String::fromUtf8(d.name);
  const String pub = String::fromUtf8(d.public_identifier);
  const String sys = String::fromUtf8(d.system_identifier);
  if (!pub.isEmpty()) s += QStringLiteral(" PUBLIC \"") + pub + u'"';
  if (!sys.isEmpty())
    s += (pub.isEmpty() ? QStringLiteral(" SYSTEM \"") : QStringLiteral(" \"")) + sys + u'"';
  return s + u'>';
}

void Append(Node* parent, Node* child) {
  child->parent = parent;
  parent->children.push_back(child);
}

void Convert(const GumboNode* document, Tree& tree) {
  const GumboDocument& d = document->v.document;
  if (d.has_doctype) {
    Node* n = tree.newNode(NodeKind::Doctype);
    n->text = DoctypeMarkup(d);
    Append(tree.root, n);
  }
  struct Item {
    const GumboVector* children;
    unsigned next;
    Node* parent;
  };
  std::vector<Item> stack{{&d.children, 0, tree.root}};
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next >= top.children->length) {
      stack.pop_back();
      continue;
    }
    const auto* g = static_cast<const GumboNode*>(top.children->data[top.next++]);
    Node* parent = top.parent;  // `top` is not used after a push below
    switch (g->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& e = g->v.element;
        Node* n = tree.newNode(NodeKind::Element);
        n->tag = TagName(e);
        n->attributes.reserve(e.attributes.length);
        for (unsigned i = 0; i < e.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
          n->attributes.push_back({String::fromUtf8(a->name), String::fromUtf8(a->value)});
        }
        Append(parent, n);
        stack.push_back({&e.children, 0, n});
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        Node* n = tree.newNode(NodeKind::Text);
        n->text = String::fromUtf8(g->v.text.text);
        Append(parent, n);
        break;
      }
      case GUMBO_NODE_COMMENT: {
        Node* n = tree.newNode(NodeKind::Comment);
        n->text = QStringLiteral("<!--") + String::fromUtf8(g->v.text.text) + QStringLiteral("-->");
        Append(parent, n);
        break;
      }
      case GUMBO_NODE_DOCUMENT: break;
    }
  }
}

// Every document has a TITLE, empty unless the source gave one.
void EnsureTitle(Tree& tree) {
  if (tree.first("TITLE")) return;
  Node* head = tree.head();
  if (!head) return;
  Node* title = tree.newNode(NodeKind::Element);
  title->tag = QStringLiteral("TITLE");
  Append(head, title);
}

// ---------------------------------------------------------------- nesting

// The engine's parser puts no element deeper than its depth limit: once its
// stack of open elements is that deep, a new element (or comment) goes beside
// the current one, into the current one's parent, while its end tag still
// closes it and text still goes into the current element. Gumbo would nest
// them all, and its work per tag grows with the depth, so markup nested ten
// thousand deep takes it minutes. The source is scanned first with a light
// model of the stack (tags, implied ends, raw text, foreign content); only
// where the model passes the limit is the markup rewritten: the element
// still open at the deepest level is closed before anything new comes there,
// and end tags of elements already closed that way are dropped. Gumbo then
// never nests past the limit and builds the engine's tree.
class NestingCap {
 public:
  explicit NestingCap(const QByteArray& in) : in_(in), s_(in.constData()), n_(in.size()) {
    std::fill(std::begin(recent_), std::end(recent_), -1);
    for (const char* name : kKnown) intern(QByteArray(name));
  }

  // The source to parse: `in` itself when nothing nests past the limit.
  QByteArray run() {
    qsizetype i = 0;
    while (i < n_) {
      const char* lt = static_cast<const char*>(std::memchr(s_ + i, '<', size_t(n_ - i)));
      if (!lt) break;
      i = lt - s_;
      i = markup(i);
    }
    if (!rewritten_) return in_;
    out_.append(s_ + copied_, n_ - copied_);
    return out_;
  }

 private:
  // Entries at this position of the stack and above are the deepest level:
  // they all go into the element below it. The model leaves out HTML and
  // BODY, which the engine counts in its limit.
  static constexpr qsizetype kDeepLevel = MaxTreeDepth - 2;
  // How far an implied end or an end tag looks down the stack for its element.
  static constexpr qsizetype kSearch = kDeepLevel + 64;

  enum Known {
    kP,
    kLi,
    kDd,
    kDt,
    kTd,
    kTh,
    kTr,
    kTbody,
    kThead,
    kTfoot,
    kTable,
    kOption,
    kOptgroup,
    kSelect,
    kA,
    kNobr,
    kButton,
    kForm,
    kSvg,
    kMath,
    kCaption,
    kMarquee,
    kObject,
    kApplet,
    kTemplate,
    kUl,
    kOl,
    kDl,
    kCount
  };
  static constexpr const char* kKnown[] = {
      "p",       "li",      "dd",       "dt",     "td",       "th",   "tr",     "tbody", "thead", "tfoot",
      "table",   "option",  "optgroup", "select", "a",        "nobr", "button", "form",  "svg",   "math",
      "caption", "marquee", "object",   "applet", "template", "ul",   "ol",     "dl"};

  struct Entry {
    int name;
    bool foreign;  // inside svg or math
  };

  enum Group : unsigned char {
    kGroupVoid = 1,
    kGroupFrame = 2,
    kGroupRawText = 4,
    kGroupClosesP = 8,
    kGroupFormatting = 16,  // closed by the adoption of its end tag
    kGroupPhrasing = 32,    // may stand between a formatting element and its end tag
  };

  // Where a name was last found, by its length and its ends: a page uses a
  // few dozen names over and over.
  static size_t RecentSlot(const QByteArray& name) {
    return name.isEmpty() ? 0
                          : (size_t(name.size()) * 31 + uchar(name.front()) * 7 + uchar(name.back())) & 63;
  }
  // The name's number; -1 when it was never seen.
  int numberOf(const QByteArray& lower) {
    int& recent = recent_[RecentSlot(lower)];
    if (recent >= 0 && names_[size_t(recent)] == lower) return recent;
    const auto it = ids_.constFind(lower);
    if (it == ids_.constEnd()) return -1;
    recent = *it;
    return *it;
  }

  int intern(const QByteArray& lower) {
    if (const int known = numberOf(lower); known >= 0) return known;
    const int id = int(names_.size());
    ids_.insert(lower, id);
    names_.push_back(lower);
    open_.push_back(0);
    groups_.push_back((IsVoid(lower) ? kGroupVoid : 0) | (IsFrame(lower) ? kGroupFrame : 0) |
                      (IsRawText(lower) ? kGroupRawText : 0) | (ClosesP(lower) ? kGroupClosesP : 0) |
                      (IsFormatting(lower) ? kGroupFormatting | kGroupPhrasing : 0) |
                      (IsPhrasing(lower) ? kGroupPhrasing : 0));
    return id;
  }
  bool in(int id, Group group) const { return groups_[size_t(id)] & group; }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

  static bool InList(const QByteArray& name, std::initializer_list<const char*> list) {
    for (const char* item : list)
      if (name == item) return true;
    return false;
  }
  static bool IsVoid(const QByteArray& n) {
    return InList(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                      "image", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
  }
  // Elements that are always there once, under everything else.
  static bool IsFrame(const QByteArray& n) { return InList(n, {"html", "head", "body", "frameset"}); }
  static bool IsRawText(const QByteArray& n) {
    return InList(n, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"});
  }
  static bool ClosesP(const QByteArray& n) {
    return InList(n,
                  {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
                   "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "header",  "hgroup",
                   "main",    "menu",    "nav",      "ol",         "p",      "section", "summary", "ul",
                   "h1",      "h2",      "h3",       "h4",         "h5",     "h6",      "pre",     "listing",
                   "form",    "hr",      "xmp",      "li",         "dd",     "dt"});
  }
  static bool IsFormatting(const QByteArray& n) {
    return InList(
        n, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
  }
  static bool IsPhrasing(const QByteArray& n) {
    return InList(
        n, {"abbr", "bdi",    "bdo",   "cite",     "data",   "dfn",   "kbd",   "label",   "mark", "q",
            "rp",   "rt",     "ruby",  "samp",     "span",   "sub",   "sup",   "time",    "var",  "ins",
            "del",  "output", "meter", "progress", "canvas", "audio", "video", "picture", "map",  "slot"});
  }
  bool isBoundary(int id) const {
    return id == kTable || id == kTd || id == kTh || id == kCaption || id == kMarquee || id == kObject ||
           id == kApplet || id == kTemplate || id == kButton || id == kSelect;
  }

  // Where the nearest open element among `ids` stands, looking down from the
  // top no further than a boundary of its scope; -1 when there is none.
  qsizetype find(std::initializer_list<int> ids, bool stopAtBoundary) const {
    return findUntil(ids, [this, stopAtBoundary](int id) { return stopAtBoundary && isBoundary(id); });
  }
  // The same, stopping at the elements `stop` names.
  template <class Stop>
  qsizetype findUntil(std::initializer_list<int> ids, Stop stop) const {
    const qsizetype last = std::max<qsizetype>(0, qsizetype(stack_.size()) - kSearch);
    for (qsizetype k = qsizetype(stack_.size()) - 1; k >= last; --k) {
      const int id = stack_[size_t(k)].name;
      for (int want : ids)
        if (id == want) return k;
      if (stop(id)) return -1;
    }
    return -1;
  }
  template <class Stop>
  void closeUntil(std::initializer_list<int> ids, Stop stop) {
    const qsizetype k = findUntil(ids, stop);
    if (k >= 0) popTo(k);
  }
  // Elements that end the search of a list item for an earlier one.
  bool endsItemSearch(int id) const {
    return !in(id, kGroupPhrasing) && id != kP && names_[size_t(id)] != "div" &&
           names_[size_t(id)] != "address";
  }

  // A formatting element closed by an end tag, or by a new one of its kind:
  // with a block inside it, it leaves the block open and only the element
  // itself goes; else everything above it goes too.
  void closeFormatting(qsizetype k) {
    const int id = stack_[size_t(k)].name;
    for (qsizetype m = k + 1; m < qsizetype(stack_.size()); ++m) {
      if (in(stack_[size_t(m)].name, kGroupPhrasing)) continue;
      --open_[size_t(id)];
      stack_.erase(stack_.begin() + k);
      if (deepOpen_ == k) deepOpen_ = -1;
      if (deepOpen_ > k) --deepOpen_;
      return;
    }
    popTo(k);
  }

  void popTo(qsizetype k) {
    while (qsizetype(stack_.size()) > k) {
      --open_[size_t(stack_.back().name)];
      if (deepOpen_ == qsizetype(stack_.size()) - 1) deepOpen_ = -1;
      stack_.pop_back();
    }
  }
  void closeFound(std::initializer_list<int> ids, bool stopAtBoundary) {
    const qsizetype k = find(ids, stopAtBoundary);
    if (k >= 0) popTo(k);
  }

  void rewrite(qsizetype at, const QByteArray& text, qsizetype resumeAt) {
    out_.append(s_ + copied_, at - copied_);
    out_.append(text);
    copied_ = resumeAt;
    rewritten_ = true;
  }

  // Something new is put at the deepest level: the element open there in
  // the output is closed first, so that the new one goes beside it.
  void insertAt(qsizetype at) {
    if (qsizetype(stack_.size()) <= kDeepLevel || deepOpen_ < 0) return;
    rewrite(at, "</" + names_[size_t(stack_[size_t(deepOpen_)].name)] + '>', at);
    deepOpen_ = -1;
  }

  bool inForeign() const { return !stack_.empty() && stack_.back().foreign; }

  // Reads the tag or comment at `i` (a '<'); returns where scanning goes on.
  qsizetype markup(qsizetype i) {
    if (i + 1 >= n_) return n_;
    const char c = s_[i + 1];
    if (c == '!') {
      if (i + 3 < n_ && s_[i + 2] == '-' && s_[i + 3] == '-') {
        insertAt(i);
        qsizetype j = i + 4;
        if (j < n_ && s_[j] == '>') return j + 1;
        if (j + 1 < n_ && s_[j] == '-' && s_[j + 1] == '>') return j + 2;
        const qsizetype end = in_.indexOf("-->", j);
        return end < 0 ? n_ : end + 3;
      }
      return skipTo(i + 2, '>');
    }
    if (c == '?') return skipTo(i + 2, '>');
    if (c == '/') {
      if (i + 2 < n_ && IsAlpha(s_[i + 2])) return endTag(i);
      return skipTo(i + 2, '>');
    }
    if (IsAlpha(c)) return startTag(i);
    return i + 1;
  }

  qsizetype skipTo(qsizetype j, char c) {
    const qsizetype end = in_.indexOf(c, j);
    return end < 0 ? n_ : end + 1;
  }

  // The tag name from `j`, in lower case; `j` moves past it.
  const QByteArray& name(qsizetype& j) {
    const qsizetype from = j;
    while (j < n_ && !IsSpace(s_[j]) && s_[j] != '/' && s_[j] != '>') ++j;
    scratch_.resize(j - from);
    for (qsizetype k = from; k < j; ++k) scratch_[k - from] = Lower(s_[k]);
    return scratch_;
  }

  // Past the attributes from `j` to the tag's '>'; -1 when the source ends
  // first. `selfClosing` tells whether the tag ended in "/>".
  qsizetype attributesEnd(qsizetype j, bool& selfClosing) const {
    selfClosing = false;
    while (j < n_) {
      const char c = s_[j];
      if (c == '>') return j;
      if (IsSpace(c)) {
        ++j;
        continue;
      }
      if (c == '/') {
        selfClosing = j + 1 < n_ && s_[j + 1] == '>';
        ++j;
        continue;
      }
      selfClosing = false;
      ++j;  // the name's first character may be anything, '=' too
      while (j < n_ && !IsSpace(s_[j]) && s_[j] != '/' && s_[j] != '>' && s_[j] != '=') ++j;
      while (j < n_ && IsSpace(s_[j])) ++j;
      if (j >= n_ || s_[j] != '=') continue;
      ++j;
      while (j < n_ && IsSpace(s_[j])) ++j;
      if (j < n_ && (s_[j] == '"' || s_[j] == '\'')) {
        const qsizetype close = in_.indexOf(s_[j], j + 1);
        if (close < 0) return -1;
        j = close + 1;
      } else {
        while (j < n_ && !IsSpace(s_[j]) && s_[j] != '>') ++j;
      }
    }
    return -1;
  }

  qsizetype startTag(qsizetype i) {
    qsizetype j = i + 1;
    const int id = intern(name(j));
    bool selfClosing = false;
    const qsizetype gt = attributesEnd(j, selfClosing);
    if (gt < 0) return n_;
    const bool foreign = inForeign();
    if (!foreign && in(id, kGroupFrame)) return gt + 1;
    if (!foreign && id == kSelect) {
      // A list box inside a list box ends the first, and is dropped.
      const qsizetype k = findUntil({kSelect}, [](int at) { return at != kOption && at != kOptgroup; });
      if (k >= 0) {
        popTo(k);
        return gt + 1;
      }
    }
    if (!foreign) impliedEnds(id);
    if (!foreign && id == kForm && open_[kForm] > 0) return gt + 1;  // a form in a form is dropped
    insertAt(i);
    if (!foreign && names_[size_t(id)] == "plaintext") return n_;  // the rest is text
    if (foreign ? selfClosing : in(id, kGroupVoid)) return gt + 1;
    if (!foreign && in(id, kGroupRawText)) {
      // The text runs to the element's own end tag, which closes it.
      for (qsizetype k = gt + 1;; ++k) {
        k = in_.indexOf("</", k);
        if (k < 0) return n_;
        qsizetype e = k + 2;
        if (name(e) == names_[size_t(id)]) return skipTo(e, '>');
      }
    }
    if (qsizetype(stack_.size()) >= kDeepLevel) deepOpen_ = qsizetype(stack_.size());
    stack_.push_back({id, foreign || id == kSvg || id == kMath});
    ++open_[size_t(id)];
    return gt + 1;
  }

  // The ends a start tag implies, as far as the depth of the tree goes.
  void impliedEnds(int id) {
    const auto table = [](int at) { return at == kTable; };
    const auto item = [this](int at) { return endsItemSearch(at); };
    switch (id) {
      case kLi: closeUntil({kLi}, item); break;
      case kDd:
      case kDt: closeUntil({kDd, kDt}, item); break;
      case kTd:
      case kTh: closeUntil({kTd, kTh}, table); break;
      case kTr: closeUntil({kTr}, table); break;
      case kTbody:
      case kThead:
      case kTfoot: closeUntil({kTbody, kThead, kTfoot}, table); break;
      case kOption:
        if (!stack_.empty() && stack_.back().name == kOption) popTo(qsizetype(stack_.size()) - 1);
        break;
      case kOptgroup:
        if (!stack_.empty() && stack_.back().name == kOption) popTo(qsizetype(stack_.size()) - 1);
        // Option groups end one another inside a list box only.
        if (!stack_.empty() && stack_.back().name == kOptgroup &&
            findUntil({kSelect}, [](int at) { return at != kOption && at != kOptgroup; }) >= 0)
          popTo(qsizetype(stack_.size()) - 1);
        break;
      case kA:
      case kNobr:
        if (const qsizetype k = find({id}, true); k >= 0) closeFormatting(k);
        break;
      case kButton: closeFound({kButton}, true); break;
      case kTable:
        if (!stack_.empty() && stack_.back().name == kTable) popTo(qsizetype(stack_.size()) - 1);
        break;
      default: break;
    }
    if (in(id, kGroupClosesP)) closeFound({kP}, true);
  }

  qsizetype endTag(qsizetype i) {
    qsizetype j = i + 2;
    const int id = numberOf(name(j));
    bool selfClosing = false;
    const qsizetype gt = attributesEnd(j, selfClosing);
    if (gt < 0) return n_;
    if (id < 0 || open_[size_t(id)] == 0) return gt + 1;
    const bool table = id == kTable || id == kTr || id == kTd || id == kTh || id == kTbody || id == kThead ||
                       id == kTfoot || id == kCaption;
    qsizetype k = -1;
    if (id == kLi) {
      // A list item is closed only from inside its own list.
      const qsizetype last = std::max<qsizetype>(0, qsizetype(stack_.size()) - kSearch);
      for (qsizetype m = qsizetype(stack_.size()) - 1; m >= last && k < 0; --m) {
        const int at = stack_[size_t(m)].name;
        if (at == kLi) k = m;
        if (at == kUl || at == kOl || isBoundary(at)) break;
      }
    } else {
      k = find({id}, !table && !isBoundary(id));
    }
    if (k < 0) return gt + 1;
    if (in(id, kGroupFormatting) && std::any_of(stack_.begin() + k + 1, stack_.end(), [this](const Entry& e) {
          return !in(e.name, kGroupPhrasing);
        })) {
      closeFormatting(k);
      return gt + 1;
    }
    const qsizetype deep = deepOpen_;
    const QByteArray deepName = deep >= 0 ? names_[size_t(stack_[size_t(deep)].name)] : QByteArray();
    popTo(k);
    if (k < kDeepLevel) return gt + 1;  // it closes what is open above it too
    if (deep == k) return gt + 1;
    // The element was closed when something came beside it: its end tag
    // closes the one open there now, if any.
    rewrite(i, deep > k ? "</" + deepName + '>' : QByteArray(), gt + 1);
    return gt + 1;
  }

  const QByteArray& in_;
  const char* const s_;
  const qsizetype n_;
  QHash<QByteArray, int> ids_;
  std::vector<QByteArray> names_;
  std::vector<int> open_;
  std::vector<unsigned char> groups_;
  std::vector<Entry> stack_;
  QByteArray scratch_;  // the last tag name read
  int recent_[64];
  // The entry at the deepest level still open in the output; -1 for none.
  qsizetype deepOpen_ = -1;
  QByteArray out_;
  qsizetype copied_ = 0;
  bool rewritten_ = false;
};

// ---------------------------------------------------------------- markup

void AppendEscaped(String& out, const String& s, bool attribute) {
  // Runs that need no escaping are appended whole.
  const QChar* begin = s.constData();
  const QChar* run = begin;
  const QChar* end = begin + s.size();
  auto flush = [&](const QChar* upTo) {
    if (upTo > run) out.append(run, upTo - run);
  };
  for (const QChar* c = begin; c != end; ++c) {
    QLatin1String entity;
    switch (c->unicode()) {
      case u'&': entity = QLatin1String("&amp;"); break;
      case u'<':
        if (attribute) continue;
        entity = QLatin1String("&lt;");
        break;
      case u'>':
        if (attribute) continue;
        entity = QLatin1String("&gt;");
        break;
      case u'"':
        if (!attribute) continue;
        entity = QLatin1String("&quot;");
        break;
      case 0x00A0: entity = QLatin1String("&nbsp;"); break;
      default: continue;
    }
    flush(c);
    out += entity;
    run = c + 1;
  }
  flush(end);
}

void AppendOpenTag(String& out, const Node* n) {
  out += u'<';
  out += n->tag;
  for (const Attribute& a : n->attributes) {
    out += u' ';
    out += a.name;
    out += QLatin1String("=\"");
    AppendEscaped(out, a.value, true);
    out += u'"';
  }
  out += u'>';
}

// A text node's markup: as it stands inside scripts and the like, escaped elsewhere.
void AppendText(String& out, const Node* parent, const Node* text) {
  if (parent && parent->kind == NodeKind::Element && IsRawText(parent->tag))
    out += text->text;
  else
    AppendEscaped(out, text->text, false);
}

// The markup of `top` (with its own tags when `withTop`).
void AppendMarkup(String& out, const Node* top, bool withTop) {
  switch (top->kind) {
    case NodeKind::Text:
      if (withTop) AppendText(out, top->parent, top);
      return;
    case NodeKind::Comment:
    case NodeKind::Doctype:
      if (withTop) out += top->text;
      return;
    case NodeKind::Element:
      if (withTop) AppendOpenTag(out, top);
      if (IsVoid(top->tag)) return;
      break;
    case NodeKind::Document: break;
  }
  struct Item {
    const Node* node;
    size_t next;
  };
  std::vector<Item> stack{{top, 0}};
  while (!stack.empty()) {
    Item& it = stack.back();
    if (it.next == it.node->children.size()) {
      const Node* done = it.node;
      stack.pop_back();
      if (done->kind == NodeKind::Element && (done != top || withTop))
        out += QLatin1String("</") + done->tag + u'>';
      continue;
    }
    const Node* parent = it.node;
    const Node* c = parent->children[it.next++];
    switch (c->kind) {
      case NodeKind::Text: AppendText(out, parent, c); break;
      case NodeKind::Comment:
      case NodeKind::Doctype: out += c->text; break;
      case NodeKind::Element:
        AppendOpenTag(out, c);
        if (!IsVoid(c->tag)) stack.push_back({c, 0});
        break;
      case NodeKind::Document: break;
    }
  }
}

// Serialises the whole tree into its markup cache, recording each element's
// ranges, as AppendMarkup would write them one by one.
void BuildMarkupCache(const Tree& tree) {
  String& out = tree.markupCache;
  out.clear();
  const unsigned generation = tree.generation;
  struct Item {
    const Node* node;
    size_t next;
  };
  std::vector<Item> stack{{tree.root, 0}};
  while (!stack.empty()) {
    Item& it = stack.back();
    if (it.next == it.node->children.size()) {
      const Node* done = it.node;
      stack.pop_back();
      if (done->kind == NodeKind::Element) {
        done->innerEnd = out.size();
        out += QLatin1String("</");
        out += done->tag;
        out += u'>';
        done->outerEnd = out.size();
      }
      continue;
    }
    const Node* parent = it.node;
    const Node* c = parent->children[it.next++];
    if (c->isElement()) {
      c->spansGeneration = generation;
      c->textBegin = c->textEnd = 0;
      c->outerBegin = out.size();
    }
    switch (c->kind) {
      case NodeKind::Text: AppendText(out, parent, c); break;
      case NodeKind::Comment:
      case NodeKind::Doctype:
        out += c->text;
        c->innerBegin = c->innerEnd = c->outerEnd = out.size();
        break;
      case NodeKind::Element:
        AppendOpenTag(out, c);
        c->innerBegin = out.size();
        if (IsVoid(c->tag))
          c->innerEnd = c->outerEnd = out.size();
        else
          stack.push_back({c, 0});
        break;
      case NodeKind::Document: break;
    }
  }
}

// ---------------------------------------------------------------- text

// Collects rendered text: runs of whitespace become one blank, block edges a
// line break, table cells a tab; nothing pending is written at the ends. It
// appends to `out`, treating what stood there before as none of its own.
// Elements handed to enter() get the range of their text (see RenderText).
class TextWriter {
 public:
  explicit TextWriter(String& out) : out_(out), base_(out.size()) {}

  void text(const String& s, bool preformatted) {
    // Runs of plain characters are written whole; the separator before a
    // run is the same as before its first character.
    const QChar* c = s.constData();
    const QChar* end = c + s.size();
    while (c != end) {
      if (preformatted ? (*c == u'\r' || *c == u'\n') : IsAsciiSpace(*c)) {
        if (!preformatted) {
          space_ = true;
        } else if (*c == u'\n') {
          flush();
          out_ += QLatin1String("\r\n");
        }
        ++c;
        continue;
      }
      const QChar* run = c;
      while (c != end && !(preformatted ? (*c == u'\r' || *c == u'\n') : IsAsciiSpace(*c))) ++c;
      flush();
      out_.append(run, c - run);
    }
  }
  void lineBreak() {
    if (block_ && !atLineStart()) out_ += QLatin1String("\r\n");
    begin();
    out_ += QLatin1String("\r\n");
    block_ = cell_ = space_ = false;
  }
  void blockEdge() { block_ = true; }
  void cellEdge() { cell_ = true; }

  // An element's text begins with the first output inside it, after the
  // separator that output brings (read alone, the element has none), and
  // ends where the element does: what follows is the same either way.
  void enter(const Node* n) { pending_.push_back(n); }
  void leave(const Node* n) {
    if (!pending_.empty() && pending_.back() == n) {
      pending_.pop_back();
      n->textBegin = out_.size();
    }
    n->textEnd = out_.size();
  }

 private:
  bool atLineStart() const { return out_.size() == base_ || out_.endsWith(u'\n'); }
  void flush() {
    if (!atLineStart()) {
      if (block_)
        out_ += QLatin1String("\r\n");
      else if (cell_)
        out_ += u'\t';
      else if (space_)
        out_ += u' ';
    }
    block_ = cell_ = space_ = false;
    begin();
  }
  void begin() {
    if (pending_.empty()) return;
    for (const Node* n : pending_) n->textBegin = out_.size();
    pending_.clear();
  }

  String& out_;
  const qsizetype base_;
  std::vector<const Node*> pending_;
  bool space_ = false;
  bool block_ = false;
  bool cell_ = false;
};

// Elements whose rendered text is their content as it stands.
bool IsTextAsItStands(const Node* n) { return IsRawText(n->tag) || n->is("TITLE") || n->is("TEXTAREA"); }

// Writes the rendered text of `node` into `out`. With `hidden`, it also
// records the text range of every element it enters and collects the hidden
// elements it skips, whose text needs a pass of its own.
void RenderText(const Node* node, String& out, std::vector<const Node*>* hidden) {
  TextWriter writer(out);
  int preformatted = 0;
  for (const Node* n = node; n; n = n->parent)
    if (n->kind == NodeKind::Element && IsPreformatted(n->tag)) ++preformatted;
  struct Item {
    const Node* node;
    size_t next;
  };
  std::vector<Item> stack{{node, 0}};
  if (hidden) writer.enter(node);
  while (!stack.empty()) {
    Item& it = stack.back();
    if (it.next == it.node->children.size()) {
      const Node* done = it.node;
      stack.pop_back();
      if (hidden) writer.leave(done);
      if (done != node) {
        if (IsBlock(done->tag)) writer.blockEdge();
        if (IsPreformatted(done->tag)) --preformatted;
      }
      continue;
    }
    const Node* c = it.node->children[it.next++];
    if (c->kind == NodeKind::Text) {
      writer.text(c->text, preformatted > 0);
      continue;
    }
    if (c->kind != NodeKind::Element) continue;
    if (IsHidden(c->tag)) {
      if (hidden) hidden->push_back(c);
      continue;
    }
    if (c->is("BR")) {
      writer.lineBreak();
      continue;
    }
    if (IsBlock(c->tag))
      writer.blockEdge();
    else if (c->is("TD") || c->is("TH"))
      writer.cellEdge();
    if (IsPreformatted(c->tag)) ++preformatted;
    stack.push_back({c, 0});
    if (hidden) writer.enter(c);
  }
}

// ---------------------------------------------------------------- character sets

bool CanDecode(const String& charset) {
  return !charset.isEmpty() && QStringDecoder(charset.toLatin1().constData()).isValid();
}

String Decode(const QByteArray& bytes, const String& charset) {
  QStringDecoder decoder(charset.toLatin1().constData());
  return decoder.decode(bytes);
}

// The character set a meta element names near the start of the source.
String MetaCharset(const QByteArray& bytes) {
  // One per thread: sources are decoded on worker threads.
  static thread_local const QRegularExpression kMeta(
      QStringLiteral(R"(<meta\b[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kMeta.match(String::fromLatin1(bytes.left(4096)));
  if (!m.hasMatch()) return String();
  const String name = LowerCase(m.captured(1));
  // A document that could name its set in ASCII is not in UTF-16.
  return name.startsWith(QLatin1String("utf-16")) || name == QLatin1String("unicode")
             ? QStringLiteral("utf-8")
             : name;
}

}  // namespace

// ---------------------------------------------------------------- Node

Attribute* Node::findAttribute(const String& name, bool caseSensitive) {
  for (Attribute& a : attributes)
    if (a.name.compare(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return &a;
  return nullptr;
}

const Attribute* Node::findAttribute(const String& name, bool caseSensitive) const {
  return const_cast<Node*>(this)->findAttribute(name, caseSensitive);
}

String Node::attribute(const String& name) const {
  const Attribute* a = findAttribute(name);
  return a ? a->value : String();
}

// ---------------------------------------------------------------- Tree

Tree::Tree() { root = newNode(NodeKind::Document); }

Node* Tree::newNode(NodeKind kind) {
  nodes.push_back(std::make_unique<Node>());
  Node* n = nodes.back().get();
  n->kind = kind;
  if (kind == NodeKind::Comment || kind == NodeKind::Doctype) n->tag = QStringLiteral("!");
  return n;
}

void Tree::index() {
  for (Node* n : all) n->sourceIndex = -1;
  all.clear();
  std::vector<Node*> stack(root->children.rbegin(), root->children.rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->isElement()) continue;
    n->sourceIndex = int(all.size());
    all.push_back(n);
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
}

Node* Tree::documentElement() const {
  for (Node* n : root->children)
    if (n->kind == NodeKind::Element) return n;
  return nullptr;
}

Node* Tree::head() const {
  if (Node* html = documentElement())
    for (Node* n : html->children)
      if (n->is("HEAD")) return n;
  return nullptr;
}

Node* Tree::body() const {
  if (Node* html = documentElement())
    for (Node* n : html->children)
      if (n->is("BODY") || n->is("FRAMESET")) return n;
  return nullptr;
}

Node* Tree::first(const char* upperTag) const {
  std::vector<Node*> stack(root->children.rbegin(), root->children.rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->is(upperTag)) return n;
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
  return nullptr;
}

String Tree::resolve(const String& value) const {
  const String v = value.trimmed();
  const QUrl relative(v);
  if (!relative.isValid()) return v;
  if (!relative.isRelative()) return relative.toString(QUrl::FullyEncoded);
  if (base.isEmpty() || base.isRelative() || base.scheme() == QLatin1String("about")) return v;
  return base.resolved(relative).toString(QUrl::FullyEncoded);
}

namespace {
std::atomic<int> parsesUnderWay{0};
}  // namespace

int ParsesUnderWay() { return parsesUnderWay.load(); }

ParseUnderWay::ParseUnderWay() { ++parsesUnderWay; }

ParseUnderWay::~ParseUnderWay() { --parsesUnderWay; }

std::shared_ptr<Tree> ParseHtml(const String& html, const QUrl& url) {
  const ParseUnderWay counted;
  auto tree = std::make_shared<Tree>();
  tree->url = url;
  const QByteArray utf8 = NestingCap(html.toUtf8()).run();
  ParseInArena(utf8, [&](const GumboOutput* output) { Convert(output->document, *tree); });
  tree->index();
  // The index is in document order, so the first TITLE and BASE are found in it.
  auto first = [&](const char* tag) -> const Node* {
    for (const Node* n : tree->all)
      if (n->is(tag)) return n;
    return nullptr;
  };
  if (!first("TITLE")) {
    EnsureTitle(*tree);
    tree->index();
  }
  tree->base = url;
  if (const Node* base = first("BASE"); base && base->hasAttribute(QStringLiteral("href"))) {
    const QUrl href(base->attribute(QStringLiteral("href")).trimmed());
    tree->base = url.isEmpty() || url.scheme() == QLatin1String("about") ? href : url.resolved(href);
  }
  return tree;
}

// ---------------------------------------------------------------- decoding

DecodedHtml DecodeHtml(const QByteArray& bytes, const String& declaredCharset, bool useMetaCharset) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return {Decode(bytes.mid(3), QStringLiteral("utf-8")), QStringLiteral("utf-8")};
  if (bytes.startsWith("\xFF\xFE"))
    return {Decode(bytes.mid(2), QStringLiteral("utf-16le")), QStringLiteral("utf-16le")};
  if (bytes.startsWith("\xFE\xFF"))
    return {Decode(bytes.mid(2), QStringLiteral("utf-16be")), QStringLiteral("utf-16be")};
  String charset = LowerCase(declaredCharset.trimmed());
  if (!CanDecode(charset) && useMetaCharset) charset = MetaCharset(bytes);
  if (!CanDecode(charset)) charset = QStringLiteral("utf-8");
  return {Decode(bytes, charset), charset};
}

QByteArray EncodeHtml(const String& text, const String& charset) {
  const QByteArray name = charset.toLatin1();
  const bool utf16 = charset.startsWith(QLatin1String("utf-16"));
  QStringEncoder encoder(name.constData(),
                         utf16 ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  if (charset.isEmpty() || !encoder.isValid()) return text.toUtf8();
  return encoder.encode(text);
}

// ---------------------------------------------------------------- serialising

String OuterHtml(const Node* node) {
  String out;
  AppendMarkup(out, node, true);
  return out;
}

String InnerHtml(const Node* node) {
  String out;
  AppendMarkup(out, node, false);
  return out;
}

String DocumentHtml(const Tree& tree) {
  String out;
  for (const Node* n : tree.root->children) {
    if (!out.isEmpty()) out += QLatin1String("\r\n");
    AppendMarkup(out, n, true);
  }
  return out;
}

String TextContent(const Node* node) {
  String out;
  std::vector<const Node*> stack{node};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->kind == NodeKind::Text) out += n->text;
    if (n->kind == NodeKind::Element || n->kind == NodeKind::Document)
      stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
  return out;
}

String InnerText(const Node* node) {
  if (node->kind != NodeKind::Element) return String();
  if (IsTextAsItStands(node)) return TextContent(node);
  String out;
  RenderText(node, out, nullptr);
  return out;
}

namespace {

// Makes both caches for the tree's generation, when they are not.
void BuildCaches(const Tree& tree) {
  if (tree.cacheGeneration == tree.generation) return;
  BuildMarkupCache(tree);
  String& text = tree.textCache;
  text.clear();
  std::vector<const Node*> passes;
  for (const Node* n : tree.root->children)
    if (n->kind == NodeKind::Element) passes.push_back(n);
  while (!passes.empty()) {
    const Node* start = passes.back();
    passes.pop_back();
    // The text inside a script or title is read as it stands; only elements
    // below one (which parsing never puts there) need a pass.
    const bool elementsBelow = std::any_of(start->children.begin(), start->children.end(),
                                           [](const Node* c) { return c->isElement(); });
    if (IsTextAsItStands(start) && !elementsBelow) continue;
    RenderText(start, text, &passes);
  }
  tree.cacheGeneration = tree.generation;
}

bool Cached(const Tree& tree, const Node* node) {
  BuildCaches(tree);
  return node->spansGeneration == tree.generation;
}

}  // namespace

QStringView CachedOuterHtml(const Tree& tree, const Node* node, String& spare) {
  if (!node->isElement()) return {};
  if (!Cached(tree, node)) return spare = OuterHtml(node);
  return QStringView(tree.markupCache).sliced(node->outerBegin, node->outerEnd - node->outerBegin);
}

QStringView CachedInnerHtml(const Tree& tree, const Node* node, String& spare) {
  if (!node->isElement()) return {};
  if (!Cached(tree, node)) return spare = InnerHtml(node);
  return QStringView(tree.markupCache).sliced(node->innerBegin, node->innerEnd - node->innerBegin);
}

QStringView CachedInnerText(const Tree& tree, const Node* node, String& spare) {
  if (node->kind != NodeKind::Element) return {};
  if (IsTextAsItStands(node) || !Cached(tree, node)) return spare = InnerText(node);
  return QStringView(tree.textCache).sliced(node->textBegin, node->textEnd - node->textBegin);
}

namespace {

// `length` characters of `whole` from `from`, in the room of `whole`.
String Slice(const String& whole, qsizetype from, qsizetype length) {
  if (from == 0 && length == whole.size()) return whole;
  QString::DataPointer& d = const_cast<String&>(whole).data_ptr();
  if (!d.d_ptr() || length == 0) return whole.mid(from, length);
  d.d_ptr()->ref();
  return String(QString::DataPointer(d.d_ptr(), d.data() + from, length));
}

}  // namespace

String SharedOuterHtml(const Tree& tree, const Node* node) {
  if (!node->isElement()) return String();
  if (!Cached(tree, node)) return OuterHtml(node);
  return Slice(tree.markupCache, node->outerBegin, node->outerEnd - node->outerBegin);
}

String SharedInnerHtml(const Tree& tree, const Node* node) {
  if (!node->isElement()) return String();
  if (!Cached(tree, node)) return InnerHtml(node);
  return Slice(tree.markupCache, node->innerBegin, node->innerEnd - node->innerBegin);
}

String SharedInnerText(const Tree& tree, const Node* node) {
  if (node->kind != NodeKind::Element) return String();
  if (IsTextAsItStands(node) || !Cached(tree, node)) return InnerText(node);
  return Slice(tree.textCache, node->textBegin, node->textEnd - node->textBegin);
}

String DocumentTitle(const Tree& tree) {
  const Node* title = tree.first("TITLE");
  if (!title) return String();
  String out;
  bool space = false;
  for (QChar c : TextContent(title)) {
    if (IsAsciiSpace(c)) {
      space = !out.isEmpty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------- addresses

String UrlProtocol(const QUrl& url) { return url.scheme().isEmpty() ? String() : url.scheme() + u':'; }

String UrlProtocolName(const QUrl& url) {
  const String scheme = url.scheme();
  if (scheme == QLatin1String("http")) return QStringLiteral("HyperText Transfer Protocol");
  if (scheme == QLatin1String("https")) return QStringLiteral("HyperText Transfer Protocol with Privacy");
  if (scheme == QLatin1String("ftp")) return QStringLiteral("File Transfer Protocol");
  if (scheme == QLatin1String("file")) return QStringLiteral("File Protocol");
  return QStringLiteral("Unknown Protocol");
}

int UrlEffectivePort(const QUrl& url) { return url.port() >= 0 ? url.port() : UrlDefaultPort(url); }

int UrlDefaultPort(const QUrl& url) {
  const String scheme = url.scheme();
  if (scheme == QLatin1String("http")) return 80;
  if (scheme == QLatin1String("https")) return 443;
  if (scheme == QLatin1String("ftp")) return 21;
  return -1;
}

String UrlPathname(const QUrl& url) {
  const String path = url.path(QUrl::FullyEncoded);
  if (url.host().isEmpty() && !path.startsWith(u'/')) return path;  // about:blank gives "blank"
  return path.isEmpty() ? QStringLiteral("/") : path;
}

String UrlSearch(const QUrl& url) {
  const String query = url.query(QUrl::FullyEncoded);
  return query.isEmpty() ? String() : u'?' + query;
}

String UrlHash(const QUrl& url) {
  const String fragment = url.fragment(QUrl::FullyEncoded);
  return fragment.isEmpty() ? String() : u'#' + fragment;
}

String UrlFileName(const QUrl& url) { return url.fileName(QUrl::FullyDecoded); }

// ---------------------------------------------------------------- character references

namespace {

const GumboNode* FirstText(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEXT) return node;
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return nullptr;
  const GumboVector& children =
      node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
  for (unsigned i = 0; i < children.length; ++i)
    if (const GumboNode* text = FirstText(static_cast<const GumboNode*>(children.data[i]))) return text;
  return nullptr;
}

}  // namespace

String NamedCharacterReference(const String& Name) {
  // The parser knows the table: a title's text decodes references and
  // takes no markup.
  if (Name.isEmpty() || Name.size() > 40) return String();
  for (const QChar c : Name)
    if (!(c.isDigit() || (c.unicode() < 0x80 && c.isLetter()))) return String();
  static QMutex lock;
  static QHash<String, String> known;
  const QMutexLocker locked(&lock);
  if (const auto it = known.constFind(Name); it != known.constEnd()) return *it;
  const String reference = u'&' + Name + u';';
  const QByteArray html = "<title>" + reference.toLatin1() + "</title>";
  String decoded;
  ParseInArena(html, [&](const GumboOutput* output) {
    if (const GumboNode* text = FirstText(output->document)) decoded = String::fromUtf8(text->v.text.text);
  });
  // A name HTML does not know stays as it is, or has only a known
  // beginning read ("&notit;" as "&not" and "it;").
  if (decoded == reference || (decoded.endsWith(u';') && Name != QLatin1String("semi"))) decoded.clear();
  if (known.size() < 4096) known.insert(Name, decoded);
  return decoded;
}

}  // namespace nativedom
