// The program folder and the installation's settings.
//
// The program folder holds what the program keeps beside itself: the
// settings files, the log "SYNCH.LOG", the rule file "Quorvane.xml", the
// site's key pair, the batch templates and "quorvane.conf". It is
// $ZOV_QUORVANE_DIR, else $XDG_DATA_HOME/quorvane (else
// ~/.local/share/quorvane); a missing folder is made, readable by its owner
// only. The folder of the executable is never written.
//
// "quorvane.conf" holds the installation's settings in the settings-file
// format; each key missing there keeps its default:
//   CipherPassPhrase      the pass phrase of the stored passwords and the
//                         private key ("Tq8wYz4bRn")
//   DefaultServers        the three default server host names, ";" between
//   SetupDefaultUserName  the first settings file's user name ("")
//   SetupDefaultPassword  its password, enciphered as the settings files
//                         store passwords ("")
//   WhatsMyIPPage         the address of the page that shows the caller's
//                         public address
//   HostedServicePage     the address of the hosted service's page
#pragma once

#include <string>
#include <vector>

namespace zov::quorvane {

struct InstallationSettings {
  std::string cipherPassPhrase = "Tq8wYz4bRn";
  std::string defaultServers = "synch1.example.com;synch2.example.com;synch3.example.com";
  std::string setupDefaultUserName;
  std::string setupDefaultPassword;  // deciphered
  std::string whatsMyIpPage = "https://www.example.com/whatsmyip";
  std::string hostedServicePage = "https://velmar.example.com/";

  // The default server host names in order (empty names dropped).
  std::vector<std::string> DefaultServerList() const;
};

// The program folder, ending with "/". When it is missing and cannot be
// made, *error gets the reason (the path is still returned).
std::string ResolveProgramFolder(std::string* error);

// Makes the folder and its missing parents, each made 0700; false (errno
// set) when one cannot be made or a file is in the way.
bool MakeFolders(const std::string& path);

// The settings of "quorvane.conf" in the program folder; the defaults for
// what it does not hold (all of them when it is missing).
InstallationSettings LoadInstallationSettings(const std::string& programFolder);

}  // namespace zov::quorvane
