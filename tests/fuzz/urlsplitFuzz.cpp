// Addresses of any text through the download tools' splitter (by hand and
// through InternetCrackUrlW) and the safe file-name routine: the record
// points into the parts it was made from, and a safe name never leaves its
// folder.
#include "EmbeddedWB/Source/IEDownloadTools.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzzsupport::Check;
using IEDownloadTools::TUrl;

namespace {

void CheckRecord(const TUrl& url, const String& address) {
  const URL_COMPONENTS& c = url.Components();
  const auto inside = [](LPCWSTR p, DWORD n, const String& part) {
    return !p || (p == reinterpret_cast<LPCWSTR>(part.utf16()) && n == DWORD(part.size()));
  };
  Check(inside(c.lpszScheme, c.dwSchemeLength, url.Protocol), "the scheme points at Protocol", address);
  Check(inside(c.lpszHostName, c.dwHostNameLength, url.HostName), "the host points at HostName", address);
  Check(inside(c.lpszUserName, c.dwUserNameLength, url.UserName), "the user points at UserName", address);
  Check(inside(c.lpszPassword, c.dwPasswordLength, url.Password), "the password points at Password", address);
  Check(inside(c.lpszUrlPath, c.dwUrlPathLength, url.UrlPath), "the path points at UrlPath", address);
  Check(inside(c.lpszExtraInfo, c.dwExtraInfoLength, url.ExtraInfo), "the extra points at ExtraInfo",
        address);
}

void CheckSafeName(const String& name) {
  const String safe = SafeFileName(name);
  Check(!safe.isEmpty() && safe != QLatin1String(".") && safe != QLatin1String(".."),
        "a safe name names a file", name);
  for (QChar c : safe)
    Check(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.unicode() >= 0x20 && c.unicode() != 0x7F,
          "a safe name has no separator or control character", name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String address = String::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TUrl url;
  url.CrackUrl(address);
  CheckRecord(url, address);
  url.CrackUrl(url.Url);  // what it kept splits again
  CheckRecord(url, address);
  for (DWORD flags : {DWORD(0), DWORD(ICU_DECODE), DWORD(ICU_ESCAPE)}) {
    const String cracked = url.CrackUrlByApi(address, flags);
    Check(cracked.isEmpty() || cracked == address, "a cracked address is answered as given", address);
    CheckRecord(url, address);
  }
  CheckSafeName(address);
  CheckSafeName(url.Document);
  CheckSafeName(ExtractFileName(address));
  return 0;
}
