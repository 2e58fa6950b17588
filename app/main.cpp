// veltrix: the workstation.
//   veltrix [FILE.aws ...] [--screenshot PATH [--after SECONDS]]
//     opens the workspace files into workspaces 1, 2, ... at start-up
//   veltrix --store-test-account USER   (the password on standard input) stores the market-data
//     stand-in's test account in the program's own settings and password store, as the Login
//     dialog would, so the first start logs on without asking; exits 0 when it is stored or
//     another account is kept, 1 when nothing could be stored.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/apptexts.h"
#include "app/mainframe.h"
#include "app/screenshot.h"
#include "app/veltrixapp.h"
#include "base/localtime.h"
#include "data/ui/marketzonedlg.h"
#include "feed/accountsettings.h"

namespace {

int StoreTestAccountMode(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Quenmark");
  QCoreApplication::setApplicationName(kAppTitle);
  const std::string user = argv[2];
  std::string password;
  std::getline(std::cin, password);
  if (user.empty() || password.empty()) {
    std::fprintf(stderr, "veltrix: --store-test-account needs a user name and a password\n");
    return 2;
  }
  QSettings settings;
  const std::unique_ptr<IPasswordStore> passwords =
      MakeUserPasswordStore(DefaultPasswordFilePath());
  switch (StoreTestAccount(&settings, passwords.get(), user, password)) {
    case TestAccountStore::Stored:
      std::printf("The account \"%s\" is stored for the Login.\n", user.c_str());
      return 0;
    case TestAccountStore::AlreadyStored:
      return 0;
    case TestAccountStore::OtherAccountKept:
      std::printf("Another account is stored for the Login; it is kept.\n");
      return 0;
    case TestAccountStore::Failed:
      break;
  }
  std::fprintf(stderr, "veltrix: cannot store the account \"%s\"\n", user.c_str());
  return 1;
}

// Makes the market zone the zone of every calendar field, before the toolkit or anything else
// converts a time; false, told on standard error, for a zone that does not exist.
bool StartInMarketZone() {
  const QSettings settings("Quenmark", kAppTitle);
  const std::string zone = StartupMarketZone(settings);
  if (UseMarketTimeZone(zone) == MarketZoneStatus::kOk) return true;
  std::fprintf(stderr, "veltrix: %s\n", UnknownZoneText(zone).c_str());
  // A stored choice the zone database no longer has must not keep the program from starting;
  // a zone given for this run is a mistake to be told.
  const char* env = std::getenv(kMarketZoneVariable);
  if (env != nullptr && *env != 0) return false;
  return UseMarketTimeZone(kDefaultMarketZone) == MarketZoneStatus::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--store-test-account") == 0) {
    return StoreTestAccountMode(argc, argv);
  }
  if (!StartInMarketZone()) return 2;
  CVeltrixApp app(argc, argv);
  QString shotPath;
  double shotSeconds = 6;
  QStringList files;
  const QString error = ParseProgramArguments(app.arguments(), &shotPath, &shotSeconds, &files);
  if (!error.isEmpty()) {
    std::fprintf(
        stderr,
        "veltrix: %s\nusage: veltrix [FILE.aws ...] [--screenshot PATH [--after SECONDS]]\n"
        "       veltrix --store-test-account USER < PASSWORD\n",
        qPrintable(error));
    return 2;
  }
  // The program works in its home folder: the files named here are taken from the folder the
  // program was started in.
  for (QString& file : files) file = QFileInfo(file).absoluteFilePath();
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
  std::vector<std::string> startupFiles;
  for (const QString& file : files) startupFiles.push_back(file.toStdString());
  app.Frame()->SetStartupFiles(std::move(startupFiles));
  const int status = app.exec();
  app.ExitInstance();
  return status;
}
