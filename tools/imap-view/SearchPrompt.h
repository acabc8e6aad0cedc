// The search line typed into the viewer's window: opened with '/', edited
// with text input and Backspace, run with Enter, dropped with Escape.
#pragma once

#include <string>

namespace imapview {

class SearchPrompt {
 public:
  void open() {
    mOpen = true;
    mText.clear();
  }
  void close() { mOpen = false; }
  bool isOpen() const { return mOpen; }
  const std::string& text() const { return mText; }

  void append(const char* utf8) { mText += utf8; }
  // Removes the last character (all bytes of a multi-byte one).
  void erase();

 private:
  bool mOpen = false;
  std::string mText;
};

}  // namespace imapview
