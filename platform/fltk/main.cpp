// The saver's executable on Linux: the FLTK run time handed to Main, which never returns.

#include "app/main.h"
#include "platform/fltk/fltk_services.h"

int main(int argc, char** argv) {
  const auto rt = platform::MakeFltkServices(argc, argv);
  app::Main(*rt);
}
