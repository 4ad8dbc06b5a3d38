// The settings file of a site: the 28 keys, in file order, between a file
// and the application's settings.
//
//   DestinationPath=ftp://synch007@synch1.example.com/
//   PollerSource=TRUE
//   PollerPath=/srv/poller/
//   ...
//   DestinationPassword=37F9D09B5868
//
// Keys compare ignoring case; unknown keys are ignored. Booleans are "TRUE"
// or "FALSE" (anything but "TRUE" reads false), integers are read as atoi
// reads them. The two passwords are enciphered (CryptSetup). UseIE always
// reads FALSE and UseSFTP TRUE; a server list equal to the first default host
// gets the other two appended; PollerPath ends with "/"; a PollerOverride
// other than 0 is also the site's poller kind.
//
// An ftp:// DestinationPath is written without its password, which is
// written as DestinationPassword instead.
#pragma once

#include <functional>
#include <string>

#include "quorvane/engine/installation.h"
#include "quorvane/engine/settings_file.h"

namespace zov::quorvane {

// The fields a settings file stores, and the working destination path.
struct SiteSettings {
  std::string destinationPath;         // as entered
  std::string workingDestinationPath;  // the path the transfer uses
  bool pollerSource = true;
  std::string pollerPath;
  int pollerOverride = 0;
  short site = 0;
  bool passiveFtp = true;
  bool transferUnchanged = false;
  bool doNotTransferSub = false;
  bool transferHidden = false;
  bool deleteAfterTransfer = false;
  int sourceKeepDays = -1;
  int destKeepDays = 100;
  bool useIe = false;
  bool useSftp = true;
  bool secureFtp = false;
  int sftpPort = 22666;
  std::string destinationFtpServer;
  std::string destinationUserName;
  std::string destinationPassword;
  int flushDateTimeFileListSeconds = 300;
  bool useRas = false;
  std::string rasEntry;
  std::string rasPhoneNumber;
  std::string rasCallbackNumber;
  std::string rasUserName;
  std::string rasPassword;
  std::string rasDomain;
  int rasLoginRetries = 0;
};

// Applies the keys of a settings file to a site's settings. The passwords
// are deciphered with the installation's pass phrase, a server list is
// completed from its default servers, and a PollerOverride other than 0 is
// also handed to setPollerKind. The settings and the installation must
// outlive the builder.
class QuorvaneSetupBuilder : public Settings::CryptBuilder {
 public:
  QuorvaneSetupBuilder(SiteSettings& settings, const InstallationSettings& installation,
                       std::function<void(int kind)> setPollerKind);
  void Section(const std::string&) override {}
  void Value(const std::string& key, const std::string& value) override;

 private:
  SiteSettings& settings_;
  const InstallationSettings& installation_;
  std::function<void(int kind)> setPollerKind_;
};

// Emits a site's 28 keys, the passwords enciphered with the installation's
// pass phrase. The settings must outlive the reader.
class QuorvaneSetupReader : public Settings::CryptReader {
 public:
  QuorvaneSetupReader(const SiteSettings& settings, const InstallationSettings& installation);
  bool Read(Settings::Builder& builder) override;

 private:
  const SiteSettings& settings_;
};

}  // namespace zov::quorvane
