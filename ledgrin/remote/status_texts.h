// The status lines that the download connections, the EDI download and the
// site-data transfer show through the utility library, in one place
// (printf fields filled by the caller).
#pragma once

namespace zov::status_text {

// Modem connections.
inline constexpr char kDialing[] = "Dialing....";
inline constexpr char kHangingUpModem[] = "Hanging up modem....";
inline constexpr char kDisconnected[] = "Disconnected.";
// Mail connections.
inline constexpr char kConnectingToMailServer[] = "Connecting to mail server....";
inline constexpr char kDisconnecting[] = "Disconnecting....";
inline constexpr char kMessagesDownloaded[] = "%d messages downloaded.";
// The EDI download.
inline constexpr char kCheckingForEdiInvoices[] = "Checking for new EDI invoices...";
inline constexpr char kFrom[] = "From:%s";
inline constexpr char kSubject[] = "Subject:%s";
inline constexpr char kSavedMessage[] = "Saved message %s";
inline constexpr char kUnableToSaveMessageBody[] = "Unable to save message body to %s";
// The site-data transfer.
inline constexpr char kCheckingForRemoteExports[] = "Checking for remote data exports...";
inline constexpr char kCheckingForHqExports[] = "Checking for H.Q. data exports...";
inline constexpr char kFound[] = "Found %s.";
// Attachments stored into a folder (both).
inline constexpr char kSavedAttachment[] = "Saved attachment %s";
inline constexpr char kUnableToSaveAttachment[] = "Unable to save attachment %s: %s";
inline constexpr char kAttachmentNameRefused[] = "Attachment name refused: %s";
inline constexpr char kMessageKept[] = "Message kept in the mailbox: %s";

}  // namespace zov::status_text
