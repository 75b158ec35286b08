// Pictures of any bytes through the bitmap, PNG, JPEG and icon readers: a
// picture that loads has the size it claims and draws, one that does not
// raises EInvalidGraphic and keeps what the object held.
#include "platform/classlib/Graphics.h"
#include "platform/classlib/Jpeg.h"
#include "platform/classlib/PngImage.h"
#include "platform/rtl/Classes.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QImage>

using fuzzsupport::Check;

namespace {

template <class T>
void Load(const QByteArray& bytes, const char* what) {
  T picture;
  TMemoryStream stream;
  stream.WriteBytes(bytes);
  stream.SetPosition(0);
  try {
    picture.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    Check(picture.GetWidth() == 0 && picture.GetHeight() == 0, "a refused picture leaves the object empty",
          what);
    return;
  }
  const QImage image = picture.ToQImage();
  Check(image.isNull() == (picture.GetWidth() == 0 || picture.GetHeight() == 0),
        "a loaded picture has its size", what);
  if (image.isNull()) return;
  // Draws it small, as the capture tab and the skins do.
  TBitmap target;
  target.SetSize(16, 16);
  target.Canvas()->StretchDraw(TRect(0, 0, 16, 16), &picture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Start(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  Load<TBitmap>(bytes, "bmp");
  Load<TPngImage>(bytes, "png");
  Load<TJPEGImage>(bytes, "jpeg");
  Load<TIcon>(bytes, "ico");
  return 0;
}
