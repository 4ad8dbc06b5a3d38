// Addresses: a message's recipient lists, the lists a client gives and the
// To and Cc values a received message holds, the recipients' header line,
// and the check that no header text carries a line break.
#include "wirrow/mail/mail_message.h"
#include "wirrow/mail/mail_text.h"

namespace zov {

using mailtext::EncodeDisplayName;
using mailtext::Trim;

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

const std::vector<CMailMessage::CRecipient>* CMailMessage::List(int kind) const {
  switch (kind) {
    case kRecipientTo: return &to_;
    case kRecipientCc: return &cc_;
    case kRecipientBcc: return &bcc_;
    default: return nullptr;
  }
}

bool CMailMessage::AppendRecipient(const std::string& address, const std::string& displayName, int kind) {
  auto* list = const_cast<std::vector<CRecipient>*>(List(kind));
  if (!list) return false;
  list->push_back({address, displayName});
  return true;
}

bool CMailMessage::AppendRecipientList(std::string_view text, int kind, std::string* badEntry) {
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    const std::string_view entry = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    const size_t lt = entry.find('<');
    const size_t gt = entry.find('>');
    if (lt == std::string_view::npos) {
      if (gt != std::string_view::npos) {
        if (badEntry) *badEntry = entry;
        return false;
      }
      AppendRecipient(std::string(entry), "", kind);
    } else {
      if (gt == std::string_view::npos || gt < lt) {
        if (badEntry) *badEntry = entry;
        return false;
      }
      AppendRecipient(std::string(entry.substr(lt + 1, gt - lt - 1)), std::string(entry.substr(0, lt)), kind);
    }
    if (semi == std::string_view::npos) return true;
    start = semi + 1;
  }
}

int CMailMessage::RecipientCount(int kind) const {
  const auto* list = List(kind);
  return list ? static_cast<int>(list->size()) : 0;
}

bool CMailMessage::RecipientAt(int index, int kind, std::string& address, std::string& displayName) const {
  const auto* list = List(kind);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  address = (*list)[index].address;
  displayName = (*list)[index].displayName;
  return true;
}

std::vector<CMailMessage::CRecipient> CMailMessage::ReceivedRecipients(std::string_view value) {
  std::vector<CRecipient> out;
  auto add = [&](std::string_view entry) {
    entry = Trim(entry);
    if (entry.empty()) return;
    const size_t lt = entry.rfind('<');
    const size_t gt = lt == std::string_view::npos ? std::string_view::npos : entry.find('>', lt);
    if (gt == std::string_view::npos) {
      out.push_back({std::string(entry), ""});
      return;
    }
    std::string_view name = Trim(entry.substr(0, lt));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    out.push_back({std::string(Trim(entry.substr(lt + 1, gt - lt - 1))), std::string(name)});
  };
  bool quoted = false;
  int angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '<') {
      ++angle;
    } else if (!quoted && c == '>' && angle > 0) {
      --angle;
    } else if (!quoted && angle == 0 && (c == ',' || c == ';')) {
      add(value.substr(start, i - start));
      start = i + 1;
    }
  }
  add(value.substr(start));
  return out;
}

std::string CMailMessage::UnsafeHeaderField() const {
  if (HasLineBreakOrNul(Sender)) return "From";
  if (HasLineBreakOrNul(Subject)) return "Subject";
  if (HasLineBreakOrNul(MailerName)) return "X-Mailer";
  static const char* const kNames[] = {"To", "CC", "BCC"};
  for (int kind = kRecipientTo; kind <= kRecipientBcc; ++kind)
    for (const CRecipient& r : *List(kind))
      if (HasLineBreakOrNul(r.address) || HasLineBreakOrNul(r.displayName) || r.address.find_first_of("<>") != std::string::npos)
        return std::string(kNames[kind]) + " address";
  return {};
}

std::string CMailMessage::RecipientLine(int kind) const {
  std::string line;
  for (const CRecipient& r : *List(kind)) {
    if (!line.empty()) line += ',';
    line += EncodeDisplayName(r.displayName) + "<" + r.address + ">";
  }
  return line;
}

}  // namespace zov
