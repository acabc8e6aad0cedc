#include "SearchPrompt.h"

namespace imapview {

void SearchPrompt::erase() {
  while (!mText.empty()) {
    unsigned char last = static_cast<unsigned char>(mText.back());
    mText.pop_back();
    // Continuation bytes go with their lead byte.
    if ((last & 0xC0) != 0x80) break;
  }
}

}  // namespace imapview
