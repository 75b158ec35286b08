// Source texts of any characters through the HTML and XML colouring: the
// scanners end, and the document they write is one balanced RTF group.
#include "EmbeddedWB/Source/HighLightHTML.h"
#include "EmbeddedWB/Source/HighLightXML.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzzsupport::Check;

namespace {

// Braces outside escapes: the document opens one group and every group closes.
bool Balanced(const String& rtf) {
  int depth = 0;
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const QChar c = rtf[i];
    if (c == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('{')) ++depth;
    if (c == QLatin1Char('}') && --depth < 0) return false;
    if (depth == 0 && i + 1 < rtf.size()) return false;
  }
  return depth == 0;
}

template <class T>
void Colour(const String& text, const char* what) {
  T scanner;
  scanner.SetSource(text);
  const String rtf = scanner.GetRtf();
  Check(rtf.startsWith(QLatin1String("{\\rtf1")) && rtf.endsWith(QLatin1String(" }")), "a whole document",
        what);
  Check(Balanced(rtf), "the document's groups balance", what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses how the rest reads: UTF-8, or UTF-16 (characters
  // of every code, surrogates alone included).
  if (size == 0) return 0;
  const auto* rest = reinterpret_cast<const char*>(data + 1);
  const String text = data[0] & 1 ? String(reinterpret_cast<const QChar*>(rest), qsizetype((size - 1) / 2))
                                  : String::fromUtf8(rest, qsizetype(size - 1));
  Colour<HighLightHTML::THighlightHTML>(text, "html");
  Colour<HighLightXML::THighlightXML>(text, "xml");
  return 0;
}
