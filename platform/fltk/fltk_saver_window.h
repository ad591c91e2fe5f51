#pragma once
// Form1 on FLTK: a borderless window over the primary screen that shows the software canvas.

#include <cstdint>
#include <functional>
#include <memory>

#include <FL/Fl_Window.H>

#include "render/canvas.h"
#include "platform/fltk/server_image.h"

namespace platform::fltk {

class SaverWindow : public Fl_Window {
 public:
  /// The window covers the rectangle given (the primary screen). onPush is called from FLTK's
  /// dispatch for every mouse button press and must only record it; onClose when the window
  /// manager closes the window.
  SaverWindow(int x, int y, int w, int h, render::Canvas& canvas, std::function<void()> onPush,
              std::function<void()> onClose);

  ~SaverWindow() override;

  /// Maps the window, asking the window manager for full screen, on top and no task-bar or
  /// pager entry, with the given pointer over it.
  void ShowFullScreen(Fl_Cursor pointer);

  /// Marks the window for repainting when the canvas has changed since it was last shown:
  /// only the canvas's damaged rectangles are sent then.
  void ShowCanvasIfChanged();

  /// True while the picture is sent from memory shared with the X server.
  bool SharedMemory() const { return image_ != nullptr && image_->Shared(); }
  /// True while the server announces by an event when it has read what was sent: the wait
  /// after a frame can then begin with ServerImage::QuietWait.
  bool AnnouncesReads() const { return image_ != nullptr && image_->AnnouncesReads(); }

  int handle(int event) override;

 protected:
  void draw() override;

 private:
  bool MakeImage();
  // FLTK's first look at every event from the server: the announcements of reads go to the
  // image of a live window, not to FLTK.
  static int TakeSystemEvent(void* event, void* data);

  render::Canvas& canvas_;
  std::unique_ptr<ServerImage> image_;
  bool tryShared_ = true;  // false once the server has refused shared memory
  std::function<void()> onPush_;
  std::function<void()> onClose_;
  std::uint64_t shownGeneration_ = 0;
  bool everShown_ = false;
};

}  // namespace platform::fltk
