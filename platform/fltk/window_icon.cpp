#include "platform/fltk/window_icon.h"

#include <memory>
#include <vector>

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

namespace platform::fltk {

void UseAppIcon() {
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  std::vector<const Fl_RGB_Image*> list;
  for (int i = 0; i < AppIconImageCount; ++i) {
    const AppIconPixels& icon = AppIconImages[i];
    images.push_back(std::make_unique<Fl_RGB_Image>(icon.Rgba, icon.Side, icon.Side, 4));
    list.push_back(images.back().get());
  }
  // FLTK copies the images into the property's form at once: they need not outlive the call.
  Fl_Window::default_icons(list.data(), static_cast<int>(list.size()));
}

}  // namespace platform::fltk
