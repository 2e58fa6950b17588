// veltrix: the workstation.
#include <cstdio>
#include <memory>

#include "app/screenshot.h"
#include "app/veltrixapp.h"

int main(int argc, char** argv) {
  CVeltrixApp app(argc, argv);
  QString shotPath;
  double shotSeconds = 6;
  const QString error = ParseScreenshotArguments(app.arguments(), &shotPath, &shotSeconds);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "veltrix: %s\nusage: veltrix [--screenshot PATH [--after SECONDS]]\n",
                 qPrintable(error));
    return 2;
  }
  std::unique_ptr<CScreenshot> shot;
  if (!shotPath.isEmpty()) {
    shot = std::make_unique<CScreenshot>(shotPath, shotSeconds,
                                         [&app]() -> QWidget* { return app.Frame(); });
    shot->Arm();
  }
  if (!app.InitInstance()) {
    app.ExitInstance();
    return 1;
  }
  const int status = app.exec();
  app.ExitInstance();
  return status;
}
