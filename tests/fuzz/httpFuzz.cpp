// Response heads of any bytes: parsed, then queried for every attribute
// with every modifier, without a buffer, with one a character short and
// with one large enough. An answer always fits the buffer it was given and
// nothing is written past it.
#include "platform/wininet/HttpInfo.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <iterator>
#include <vector>

using fuzzsupport::Check;

namespace {

constexpr unsigned char kGuard = 0xA5;

void Query(const HttpResponseHead& head, DWORD level, const QByteArray& custom) {
  DWORD needed = 0;
  DWORD index = 0;
  std::vector<unsigned char> probe(custom.size() * 2 + 2, 0);
  // A custom query names its header in the buffer.
  const auto fill = [&](std::vector<unsigned char>& buffer) {
    if ((level & 0xFFFF) != HTTP_QUERY_CUSTOM || buffer.empty()) return;
    const String name = String::fromLatin1(custom);
    std::memcpy(buffer.data(), name.utf16(), std::min<size_t>(buffer.size(), size_t(name.size()) * 2));
  };
  fill(probe);
  needed = DWORD(probe.size());
  QueryHttpInfo(head, level, probe.data(), &needed, &index);
  for (DWORD size : {DWORD(0), needed > 2 ? needed - 2 : DWORD(0), needed + 2, DWORD(4096)}) {
    std::vector<unsigned char> buffer(size_t(size) + 16, kGuard);
    std::fill(buffer.begin(), buffer.begin() + size, 0);
    std::vector<unsigned char> named(size);
    fill(named);
    std::copy(named.begin(), named.end(), buffer.begin());
    DWORD length = size;
    DWORD at = 0;
    const BOOL ok = QueryHttpInfo(head, level, size ? buffer.data() : nullptr, &length, &at);
    if (ok) Check(length <= size, "an answer fits its buffer");
    for (size_t i = size; i < buffer.size(); ++i)
      Check(buffer[i] == kGuard, "nothing is written past a buffer");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the modifier, the rest is the head.
  if (size == 0) return 0;
  constexpr DWORD kModifiers[] = {0,
                                  HTTP_QUERY_FLAG_NUMBER,
                                  HTTP_QUERY_FLAG_NUMBER64,
                                  HTTP_QUERY_FLAG_COALESCE,
                                  HTTP_QUERY_FLAG_SYSTEMTIME,
                                  HTTP_QUERY_FLAG_REQUEST_HEADERS,
                                  HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_FLAG_NUMBER64};
  const DWORD modifier = kModifiers[data[0] % std::size(kModifiers)];
  const QByteArray block(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const HttpResponseHead head = HttpResponseHead::Parse(block);
  for (const auto& [name, value] : head.fields) {
    Check(!name.contains('\n') && !value.contains('\n'), "a field stays on its line");
    QByteArray found;
    Check(head.Field(name, 0, found), "a parsed field is found by its name");
  }
  const QByteArray custom = head.fields.isEmpty() ? QByteArray("X-Custom") : head.fields.last().first;
  for (DWORD attribute = 0; attribute <= HTTP_QUERY_UNLESS_MODIFIED_SINCE + 1; ++attribute)
    Query(head, attribute | modifier, custom);
  Query(head, HTTP_QUERY_CUSTOM | modifier, custom);
  return 0;
}
