#pragma once

#include <thread>

namespace tarvo {

// Loads the system's font configuration on a thread of its own, started before the
// application: the configuration's files are parsed while Qt connects to the display and
// loads its platform plugin, instead of before the window's first text. Where Qt does not
// use fontconfig (Windows), it does nothing.
class FontPreload {
  public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Returns once the configuration is loaded; called before the first widget asks for a font.
    void wait();

  private:
    std::thread thread_;
};

}  // namespace tarvo
