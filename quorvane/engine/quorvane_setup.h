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

#include <string>

#include "quorvane/engine/settings_file.h"

namespace zov::quorvane {

class CQuorvaneApp;

// Applies the keys of a settings file to the application.
class QuorvaneSetupBuilder : public Settings::CryptBuilder {
 public:
  explicit QuorvaneSetupBuilder(CQuorvaneApp* app);
  void Section(const std::string&) override {}
  void Value(const std::string& key, const std::string& value) override;

 private:
  CQuorvaneApp* app_;
};

// Emits the application's 28 keys.
class QuorvaneSetupReader : public Settings::CryptReader {
 public:
  explicit QuorvaneSetupReader(const CQuorvaneApp* app);
  bool Read(Settings::Builder& builder) override;

 private:
  const CQuorvaneApp* app_;
};

}  // namespace zov::quorvane
