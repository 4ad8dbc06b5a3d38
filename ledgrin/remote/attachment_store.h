// Received files stored into a folder (the EDI download folder, a site's
// transfer folder). The mail reader saves each attachment of a message in
// a private folder of its own and reports the saved paths joined by ";";
// only the name after a path's last separator is joined to the folder, and
// that name came from the sender, so it is checked first.
//
// A message's files go in all or none: when one cannot be stored, those
// already stored for the message are removed again, so the message, kept in
// the mailbox, stores cleanly at a later run. And each file goes in whole:
// it is written under a hidden temporary name in the folder and only then
// given its name, so a program reading the folder never takes a part of a
// file (of a copy cut short, or of a killed process) for the site's data.
// Its data and its name are on the disk before the store returns, so the
// message may then leave the mailbox.
//
//   MessageStore store(LocalFolder(location));
//   for (const std::string& piece : SplitText(attachments, ';'))
//     if (!store.StoreFile(piece, &target, &error)) { show(error); store.Abandon(); break; }
//   RemoveSavedAttachments(SplitText(attachments, ';'));
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

namespace fs {
class PendingFile;
}

// A stored folder as this machine takes it, ending with a separator: the
// path mapped by ToLocalPath, with "/" appended, or "\" when it is written
// with backslashes only ("C:\EDI" gives "C:\EDI\", "/srv/edi" "/srv/edi/",
// "edi" "edi/").
std::string LocalFolder(std::string_view stored);

// The name a saved attachment takes in a folder: the part of the path after
// its last '/' or '\'. Nothing for a name that cannot be used: empty, "."
// or "..", holding a control character, or beginning as the hidden names of
// files still being written do (fs::kHiddenTemporaryPrefix); and nothing for
// a piece without a folder part, which names no file the reader saved (a
// sender's name that held a ";" of its own splits there).
std::optional<std::string> StoredAttachmentName(std::string_view savedPath);

// The sender's text made fit for a status line: control characters as "?".
std::string PrintableName(std::string_view text);

class MessageStore {
 public:
  // `folder` ends with a separator.
  explicit MessageStore(std::string folder) : folder_(std::move(folder)) {}
  MessageStore(const MessageStore&) = delete;
  MessageStore& operator=(const MessageStore&) = delete;

  // Copies a saved attachment into the folder under its name, made unique
  // (UniqueFileName: an entry of any kind, a link too, takes a name): the
  // copy is written under a hidden temporary name and then given the free
  // name (PublishUnderFreeName), never over an entry or through a link. True
  // with *target the new file; false with *error saying why (the refused
  // name, or the copy's failure), nothing left in the folder.
  bool StoreFile(const std::string& savedPath, std::string* target, std::string* error);
  // Removes every file stored so far.
  void Abandon();
  const std::vector<std::string>& Stored() const { return stored_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<std::string> stored_;
};

// Gives a whole pending file the first free name for `path` (UniqueFileName:
// "SALES.DAT", then "SALES-1.DAT", ...); when another entry takes that name
// first, the next free one. The file's data reach the disk before it is
// named, and the folder's new entry before this returns, so that the
// message it came in can be deleted safely. 0 with *target the name;
// otherwise EEXIST when no name is free, or the errno of the flush, the
// naming or the folder's flush (the file then unnamed again), *target the
// name tried.
int PublishUnderFreeName(fs::PendingFile& file, const std::string& path, std::string* target);

// Deletes the files the reader saved for a message: the pieces that have a
// folder part (StoredAttachmentName's rule), never a bare name; then each
// of their folders that is left empty.
void RemoveSavedAttachments(const std::vector<std::string>& pieces);

}  // namespace zov
