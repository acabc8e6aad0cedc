// A window with an OpenGL ES 2 context through EGL (SDL2), the surface the
// engine draws into as it draws into the phone's GL view.
#pragma once

#include <string>

struct SDL_Window;

namespace imapview {

class ViewerWindow {
 public:
  ViewerWindow() = default;
  ~ViewerWindow();
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  // Opens the window and makes its context current. False with a reason.
  bool open(const std::string& title, int width, int height, std::string* error);
  void setTitle(const std::string& title);
  // The size GL draws at, in pixels.
  void drawableSize(int* width, int* height) const;
  void swap();
  // Writes the back buffer (the frame just drawn, before swap) as a PNG.
  bool writeScreenshot(const std::string& path, std::string* error);

 private:
  SDL_Window* mWindow = nullptr;
  void* mContext = nullptr;  // SDL_GLContext
};

}  // namespace imapview
