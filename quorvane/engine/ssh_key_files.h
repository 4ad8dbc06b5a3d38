// The site's SSH key pair beside the program: "id_ecdsa" (the private key,
// behind the cipher pass phrase) and "id_ecdsa.pub" (the public key with a
// comment naming the site). A missing pair is made by Wirrow's SFTP object,
// created by its class ID; a pair is never replaced while both files exist.
//
//   SshKeyFiles keys(programFolder, "synch007", 7, passPhrase);
//   keys.GenerateIfMissing();   // comment "synch007s7@STATION1"
#pragma once

#include <string>

namespace zov::quorvane {

class SshKeyFiles {
 public:
  SshKeyFiles(std::string programFolder, std::string userName, int site, std::string passPhrase);

  std::string GetPrivateKeyPath() const { return programFolder_ + "id_ecdsa"; }
  std::string GetPublicKeyPath() const { return programFolder_ + "id_ecdsa.pub"; }
  // The pass phrase that guards the private key.
  const std::string& PassPhrase() const { return passPhrase_; }
  // Both files are there (as files or folders).
  bool Exist() const;
  // Makes the pair when a file is missing and there is a user name; failures
  // go to the error sink.
  void GenerateIfMissing() const;

 private:
  std::string programFolder_;
  std::string userName_;
  int site_;
  std::string passPhrase_;
};

// The machine's short name for the key's comment: the host name up to its
// first ".", at most 15 characters, in upper case.
std::string MachineName();

}  // namespace zov::quorvane
