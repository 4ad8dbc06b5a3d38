// The message model itself: a message's clock, the part list of a MIME
// message and the content agents that write its parts. Composing, parsing,
// addresses, dates and attachments have files of their own (mail_*.cpp).
#include "wirrow/mail/mail_message.h"
#include "wirrow/mail/mail_text.h"

namespace zov {

using mailtext::Trim;

CMailMessage::CMailMessage() : clock_(&SystemMailClock()) {}

void CMIMEMessage::CMIMETypeManager::RegisterAgent(std::unique_ptr<CMIMEContentAgent> agent) {
  if (!agent) return;
  std::lock_guard<std::mutex> lock(mutex_);
  agents_.push_back(std::move(agent));
}

CMIMEMessage::CMIMEContentAgent* CMIMEMessage::CMIMETypeManager::FindAgent(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& agent : agents_)
    if (agent->HandlesType(code)) return agent.get();
  return nullptr;
}

CMIMEMessage::CMIMEMessage() {
  agents_.RegisterAgent(std::make_unique<CTextPlain>(LineWidth));
  agents_.RegisterAgent(std::make_unique<CAppOctetStream>());
}

void CMIMEMessage::InsertPart(std::string_view content, int atTail, const std::string& parameters, int encoding,
                              bool isFile) {
  CMIMEPart part;
  part.encoding = encoding;
  part.contentType = atTail;
  part.parameters = parameters;
  part.isFile = isFile;
  part.content = Trim(content);
  if (atTail == 0)
    parts_.insert(parts_.begin(), std::move(part));
  else
    parts_.push_back(std::move(part));
}

bool CMIMEMessage::PartAt(int index, std::string& content, int& contentType, std::string& parameters,
                          bool& isFile) const {
  if (index < 0 || static_cast<size_t>(index) >= parts_.size()) {
    content.clear();
    contentType = kContentOctetStream;
    parameters.clear();
    isFile = false;
    return false;
  }
  const CMIMEPart& p = parts_[index];
  content = p.content;
  contentType = p.contentType;
  parameters = p.parameters;
  isFile = p.isFile;
  return true;
}

}  // namespace zov
