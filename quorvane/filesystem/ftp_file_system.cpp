// FTPFileSystem: the slots over the FTP object, the listings.
#include "quorvane/filesystem/ftp_file_system.h"

#include "quorvane/filesystem/report.h"

namespace zov::quorvane {

namespace {

// The name as an error line may show it: control characters as "?".
std::string Printable(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// A date brought to whole seconds.
DateTime WholeSeconds(double date) {
  std::tm fields;
  if (!SplitOleDate(date, &fields)) return {0.0, DateTimeStatus::kInvalid};
  return OleDateFromFields(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                           fields.tm_sec);
}

}  // namespace

bool IsPlainListingName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

FTPFileSystem::FTPFileSystem(bool useIE, bool useSFTP, int16_t port) : lastFlush_(OleDateFromFields(1980, 1, 1, 0, 0, 0)) {
  if (useSFTP) {
    ftp_ = CreateSFTPObject();
    if (ftp_) ftp_->SetPort(port);
  } else if (useIE) {
    ftp_ = CreateIEFTPObject();
  } else {
    ftp_ = CreateFTPObject();
  }
}

FTPFileSystem::~FTPFileSystem() {
  if (!ftp_) return;
  // A connection ends with its lists written back, also after a failure
  // that ended the run early.
  try {
    FTPFileSystem::Disconnect();
  } catch (const std::exception&) {
  }
}

bool FTPFileSystem::Connect() {
  if (!ftp_) return false;
  ftp_->SetServer(server_);
  ftp_->SetUserName(userName_);
  ftp_->SetPassword(password_);
  ftp_->SetPassive(passive_);
  const bool ok = ftp_->Connect();
  if (!ok) {
    RefreshLastError();
    return false;
  }
  keyLoginWithoutPassword_ = password_.empty() && privateKeyLoaded_;
  return true;
}

void FTPFileSystem::Disconnect() {
  if (ftp_) {
    // The lists are freed whatever the flush or the goodbye did.
    try {
      FlushDateTimeFileLists();
      ftp_->Disconnect();
    } catch (...) {
      listsByDirectory_.clear();
      dateTimeLists_.clear();
      throw;
    }
  }
  listsByDirectory_.clear();
  dateTimeLists_.clear();
}

void FTPFileSystem::RefreshLastError() {
  if (ftp_) lastErrorText_ = ftp_->GetLastErrorMessage();
}

bool FTPFileSystem::GetFile(const std::string& path, const std::string& localPath) {
  if (!ftp_) return false;
  const bool ok = ftp_->GetFile(path, localPath);
  if (!ok) RefreshLastError();
  return ok;
}

bool FTPFileSystem::PutFile(const std::string& localPath, const std::string& path) {
  if (!ftp_) return false;
  const bool ok = ftp_->PutFile(localPath, path);
  if (!ok) RefreshLastError();
  return ok;
}

bool FTPFileSystem::PutFileAppend(const std::string& localPath, const std::string& path) {
  if (!ftp_) return false;
  const bool ok = ftp_->PutFileAppend(localPath, path);
  if (!ok) RefreshLastError();
  return ok;
}

bool FTPFileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
  if (!ftp_) return false;
  const bool ok = ftp_->Rename(oldPath, newPath);
  if (!ok) RefreshLastError();
  return ok;
}

bool FTPFileSystem::SendCommand(const std::string& command) {
  if (!ftp_) return false;
  const bool ok = ftp_->SendCommand(command);
  if (!ok) RefreshLastError();
  return ok;
}

bool FTPFileSystem::DeleteFile(const std::string& path) { return SendCommand("DELE " + path); }

bool FTPFileSystem::MakeDirectory(const std::string& path) { return SendCommand("MKD " + path); }

bool FTPFileSystem::LoadPrivateKey(const std::string& keyPath, const std::string& passPhrase) {
  if (!ftp_) return false;
  const bool ok = ftp_->LoadPrivateKeyPathFilename(keyPath, passPhrase);
  if (ok)
    privateKeyLoaded_ = !keyPath.empty() || !passPhrase.empty();
  else
    RefreshLastError();
  return ok;
}

void FTPFileSystem::SetFileDateTime(const std::string& path, const DateTime& dateTime) {
  if (!dateTimeListsEnabled_) return;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    SetFileDateTimeIn("", path, dateTime);
  else
    SetFileDateTimeIn(path.substr(0, slash + 1), path.substr(slash + 1), dateTime);
}

// ---- Listings ------------------------------------------------------------------------

FileInfo FTPFileSystem::ParseListingLine(const std::string& line, const std::string& directory, bool longFormat) {
  bool ignored = false;
  return ParseListingLineWithTimeFlag(line, directory, longFormat, ignored);
}

FileInfo FTPFileSystem::ParseListingLineWithTimeFlag(const std::string& line, const std::string& directory,
                                                     bool longFormat, bool& localTime) {
  localTime = false;
  if (line.empty() || !ftp_) return {};
  FileInfo info;
  info.directory = directory;
  double date = 0.0;
  if (longFormat) {
    std::string name;
    bool isDir = false;
    if (ftp_->ParseLongFileInfo(line, &name, &info.size, &date, &isDir)) info.name = name;
    info.isDirectory = isDir;
  } else {
    info.name = line;
  }
  info.dateTime = WholeSeconds(date);
  if (longFormat && dateTimeListsEnabled_) {
    const DirFileList& list = GetDateTimeFileList(directory);
    if (const FileInfo* recorded = list.Lookup(info.name)) info.dateTime = recorded->dateTime;
    localTime = list.localTime;
  }
  return info;
}

bool FTPFileSystem::ListInto(DirFileList& list, const std::string& directory, const std::string& mask,
                             bool longFormat, bool* timeFlag) {
  list.RemoveAll();
  list.directory = directory;
  if (!ftp_) return false;
  ftp_->SetLongFileInfo(longFormat);
  // The directory's list is fetched before the listing starts: an object
  // may not take a second transfer while a listing is open.
  if (longFormat && dateTimeListsEnabled_) GetDateTimeFileList(directory);
  const std::string search = mask == "*" ? directory : directory + mask;
  for (std::string line = ftp_->FindFirst(search); !line.empty(); line = ftp_->FindNext()) {
    bool lineFlag = false;
    FileInfo info = ParseListingLineWithTimeFlag(line, directory, longFormat, lineFlag);
    if (timeFlag) *timeFlag = lineFlag;
    if (info.name.empty() && longFormat) {
      // A line refused by the name it holds is said, not dropped unseen.
      std::string refused;
      int32_t size = 0;
      double date = 0.0;
      bool isDir = false;
      if (!ftp_->ParseLongFileInfo(line, &refused, &size, &date, &isDir) && !refused.empty()) info.name = refused;
    }
    if (info.name.empty() || info.name == "." || info.name == "..") continue;
    if (longFormat && (line[0] == 'l' || line[0] == 'L')) {
      // A link is not followed: one to a folder would be copied as a file
      // (and fail), or walked round in a loop.
      Report(ReportSink::kLogScreen, "Skipped %s%s: a link.", directory.c_str(), Printable(info.name).c_str());
      continue;
    }
    if (!IsPlainListingName(info.name)) {
      Report(ReportSink::kError, "Skipped %s in the listing of %s: not a name of a file in that folder.",
             Printable(info.name).c_str(), directory.c_str());
      continue;
    }
    list.SetAt(info);
  }
  return !list.empty();
}

bool FTPFileSystem::ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                                  bool longFormat) {
  return ListInto(list, directory, mask, longFormat, nullptr);
}

bool FTPFileSystem::ListWithTimeFlag(DirFileList& list, const std::string& directory, const std::string& mask,
                                     bool longFormat) {
  bool localTime = list.localTime;
  const bool result = ListInto(list, directory, mask, longFormat, &localTime);
  list.localTime = localTime;
  return result;
}

bool SyncFTPFileSystem::ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                                      bool longFormat) {
  return ListWithTimeFlag(list, directory, mask, longFormat);
}

}  // namespace zov::quorvane
