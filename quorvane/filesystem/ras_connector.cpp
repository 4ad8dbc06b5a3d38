// RasConnector and the dial-up remote file systems.
#include "quorvane/filesystem/ras_connector.h"

namespace zov::quorvane {

namespace {

constexpr long kDialCancelled = 2;

std::string Cut(const std::string& text, size_t most) { return text.size() > most ? text.substr(0, most) : text; }

}  // namespace

RasConnector::RasConnector(std::shared_ptr<IZovRas> ras) : ras_(std::move(ras)) {}

RasConnector::~RasConnector() { Disconnect(); }

bool RasConnector::Connect() {
  if (!ras_) return false;
  try {
    if (!ras_->GetInstalled()) {
      errorText_ = "Unable to connect to remote system, RAS not installed.";
      return false;
    }
    std::string name;
    for (ras_->GetFirstConnection(&name); !name.empty(); ras_->GetNextConnection(&name)) {
      if (EqualsIgnoringCase(name, entry_)) {
        alreadyConnected_ = true;
        break;
      }
    }
    if (alreadyConnected_) return true;
    const long result = ras_->Dial(entry_, phoneNumber_, callbackNumber_, userName_, password_, domain_);
    if (result == 0) return true;
    if (result != kDialCancelled) errorText_ = ras_->GetResultString(result);
    return false;
  } catch (const std::exception& error) {
    errorText_ = Cut(error.what(), 511);
    return false;
  }
}

bool RasConnector::Disconnect() {
  if (!ras_ || alreadyConnected_) return true;
  try {
    const long result = ras_->HangUp();
    if (result == 0) return true;
    errorText_ = ras_->GetResultString(result);
  } catch (const std::exception& error) {
    errorText_ = Cut(error.what(), 511);
  }
  return false;
}

RasFTPFileSystem::RasFTPFileSystem(std::shared_ptr<RasConnector> connector, bool useIE, bool useSFTP, int16_t port)
    : FTPFileSystem(useIE, useSFTP, port), connector_(std::move(connector)) {}

RasFTPFileSystem::~RasFTPFileSystem() {
  // Logged out before the line goes down (the connector hangs up when its
  // last holder lets go).
  if (ftp()) {
    try {
      FTPFileSystem::Disconnect();
    } catch (const std::exception&) {
    }
  }
  connector_.reset();
}

bool RasFTPFileSystem::Connect() {
  if (connector_ && connector_->Connect()) return FTPFileSystem::Connect();
  RefreshRasError();
  if (connector_) connector_->Disconnect();
  return false;
}

void RasFTPFileSystem::Disconnect() {
  FTPFileSystem::Disconnect();
  if (connector_) connector_->Disconnect();
}

void RasFTPFileSystem::RefreshRasError() {
  if (connector_) lastErrorText_ = connector_->GetLastErrorText();
}

bool SyncRasFTPFileSystem::ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                                         bool longFormat) {
  return ListWithTimeFlag(list, directory, mask, longFormat);
}

}  // namespace zov::quorvane
