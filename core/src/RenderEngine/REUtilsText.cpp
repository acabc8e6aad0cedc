// Text helpers: UTF-8 character counting, colour texts and the floor number
// carried by feature identifiers.
#include "IMBuffer.h"
#include "IndoorLog.h"
#include "REUtils.h"

namespace IndoorMap {

namespace {

int utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xF8 && lead <= 0xFB) return 5;
  if (lead >= 0xFC && lead <= 0xFD) return 6;
  return 1;
}

}  // namespace

int REUtils::getUTF8StringTextNum(const char* text) {
  if (text == nullptr) return 0;
  int count = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    int len = utf8Length(*p);
    ++count;
    // A sequence cut off by the end of the text still counts once.
    for (int i = 0; i < len && *p != 0; ++i) ++p;
  }
  return count;
}

_GLKVector4f REUtils::MakeColorFromString(tessaryn_indoor::string text) {
  unsigned long long v = IMBuffer::borrow(text.text(), static_cast<int>(text.length())).toHex();
  _GLKVector4f c;
  c.r = static_cast<float>((v >> 16) & 255) / 255.0f;
  c.g = static_cast<float>((v >> 8) & 255) / 255.0f;
  c.b = static_cast<float>(v & 255) / 255.0f;
  c.a = static_cast<float>((v >> 24) & 255) / 255.0f;
  return c;
}

int REUtils::getFeaturefloorIdxFromID(tessaryn_indoor::string id) {
  if (id.empty()) {
    IMLOGD("!isEmpty(featureid)=%d", 0);
    return 0;
  }
  size_t len = id.length();
  if (len <= 8) {
    IMLOGD("featureid.length()>8=%d", 0);
    return 0;
  }
  const char* text = id.text();
  int floor = static_cast<int>(IMBuffer::borrow(text + len - 7, 2).toInt());
  // The sign character: '1' above ground, anything else below.
  return text[len - 8] == '1' ? floor : -floor;
}

}  // namespace IndoorMap
