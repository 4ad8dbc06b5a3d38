// The settings-file framework: plain key=value text files, carried between a
// file and whatever holds the values by a source (Reader) and a receiver
// (Builder).
//
//   Settings::FileReader reader(path);
//   if (reader.Open()) reader.Read(builder);       // builder.Value(key, value) per line
//   Settings::FileBuilder file(path);
//   if (file.Open()) { source.Read(file); file.Close(); }
//
// The file. One "key=value" per line, split at the first "=", key and value
// stripped of blanks, tabs, CR and LF; a line "[name]" is a section; every
// other line is skipped (there are no comments as such). Files are
// Windows-1252 with CR LF line ends; the reader takes LF alone too. Values
// cannot hold a line break, and blanks at their ends are lost.
//
// Settings files hold enciphered passwords under a pass phrase anyone can
// read in the program, so the writer makes them readable by their owner only
// (0600), an existing file too. The writer replaces a file whole: a save that
// fails leaves the old file as it was, and a link at the path is replaced,
// never written through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/temp_file.h"
#include "quorvane/engine/crypt.h"

namespace zov::quorvane::Settings {

using CryptSetup = quorvane::CryptSetup;

// Receives settings.
class Builder {
 public:
  virtual void Section(const std::string& name) = 0;
  virtual void Value(const std::string& key, const std::string& value) = 0;
  virtual ~Builder() = default;
};

// Emits settings into a builder.
class Reader {
 public:
  virtual bool Read(Builder& builder) = 0;
  virtual ~Reader() = default;
};

// A builder that deciphers stored passwords.
class CryptBuilder : public Builder {
 public:
  explicit CryptBuilder(std::string_view passPhrase) : crypt_(passPhrase) {}
  virtual std::string Decrypt(const std::string& stored) { return crypt_.Decrypt(stored); }

 private:
  CryptSetup crypt_;
};

// A reader that enciphers passwords.
class CryptReader : public Reader {
 public:
  explicit CryptReader(std::string_view passPhrase) : crypt_(passPhrase) {}
  virtual std::string Encrypt(const std::string& value) { return crypt_.Encrypt(value); }

 private:
  CryptSetup crypt_;
};

// Writes what it receives into a file.
class FileBuilder : public Builder {
 public:
  explicit FileBuilder(std::string fileName) : fileName_(std::move(fileName)) {}
  FileBuilder(const FileBuilder&) = delete;
  FileBuilder& operator=(const FileBuilder&) = delete;
  ~FileBuilder() override;

  // Starts the new file (0600) beside the old one, or, when the folder
  // takes no new file (EACCES, EPERM, EROFS), opens the file itself emptied
  // (made 0600 too); false when neither can be done, or when the path is a
  // folder or a file its user may not write.
  bool Open();
  // Nothing for an empty name; else an empty line and "[name]".
  void Section(const std::string& name) override;
  void Value(const std::string& key, const std::string& value) override;
  // Writes what is pending and puts the file in place of the old one; false
  // when a write, the flush or the rename failed (the old file then stays;
  // a file written in place may be left part written).
  virtual bool Close();

 private:
  std::string fileName_;
  std::optional<fs::ReplacementFile> file_;  // open between Open and Close
  int inPlace_ = -1;  // the file itself, when its folder takes no new file
  std::string pending_;
};

// Reads a file into a builder.
class FileReader : public Reader {
 public:
  explicit FileReader(std::string fileName) : fileName_(std::move(fileName)) {}
  // Reads the file; false when it cannot be opened or read.
  bool Open();
  // Emits the file's sections and values in order; always true.
  bool Read(Builder& builder) override;

 private:
  std::string fileName_;
  std::string text_;  // the file as UTF-8
};

}  // namespace zov::quorvane::Settings
