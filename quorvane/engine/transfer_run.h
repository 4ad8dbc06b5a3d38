// The mask-copy mode: one folder's entries that fit a mask copied to the
// destination, without rules or markers. The poller-source mode is
// SynchronizeSite; CQuorvaneApp::RunTransfer picks the mode from the
// settings.
//
//   CopyMatchingFiles(&progress, programFolder, passPhrase, source, "*.DAT", destination, options);
#pragma once

#include <string>

#include "quorvane/engine/synchronize_site.h"

namespace zov::quorvane {

struct MaskCopy {
  bool transferUnchanged = false;
  bool doNotTransferSub = false;
  bool transferHidden = false;
  bool deleteAfterTransfer = false;
  bool keepNameCase = false;
  int32_t flushSeconds = 300;
};

void CopyMatchingFiles(TransferProgress* dialog, const std::string& programFolder, const std::string& passPhrase,
                       const SynchEndpoint& source, const std::string& mask, const SynchEndpoint& destination,
                       const MaskCopy& options);

}  // namespace zov::quorvane
