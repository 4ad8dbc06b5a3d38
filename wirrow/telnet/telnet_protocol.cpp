// Option negotiation: scanning a received chunk and building its replies.
#include "wirrow/telnet/telnet_protocol.h"

namespace zov::telnet {
namespace {

bool Accepted(unsigned char option) { return option == 1 || option == 3; }

}  // namespace

std::string NormalizeReceived(std::string_view chunk) {
  std::string text;
  text.reserve(chunk.size() + 8);
  for (char c : chunk) {
    if (c == '\n') continue;
    text += c;
    if (c == '\r') text += '\n';
  }
  return text;
}

std::vector<std::string> ScanNegotiation(std::string_view text) {
  std::vector<std::string> queue;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t iac = text.find(static_cast<char>(kIAC), pos);
    if (iac == std::string_view::npos || iac + 1 >= text.size()) break;  // none, or IAC last
    const auto command = static_cast<unsigned char>(text[iac + 1]);
    if (command == kWILL || command == kWONT || command == kDO || command == kDONT) {
      const size_t length = std::min<size_t>(3, text.size() - iac);
      queue.emplace_back(text.substr(iac, length));
      pos = iac + length;
    } else if (command == kSB) {
      const size_t se = text.find(static_cast<char>(kSE), iac + 2);
      const size_t end = se == std::string_view::npos ? text.size() : se;
      queue.emplace_back(text.substr(iac, end - iac));
      pos = end;
      if (se == std::string_view::npos) break;
    } else {
      // A doubled IAC (one data byte 0xFF), or a two-byte command such as
      // NOP or GA: nothing to answer.
      pos = iac + 2;
    }
  }
  return queue;
}

void BuildOptionReply(std::string_view sequence, std::string& reply) {
  if (sequence.size() < 3) return;
  const auto command = static_cast<unsigned char>(sequence[1]);
  const auto option = static_cast<unsigned char>(sequence[2]);
  const bool accepted = Accepted(option);
  unsigned char answer = 0;
  switch (command) {
    case kWILL: answer = accepted ? kDO : kDONT; break;
    case kWONT: answer = kDONT; break;
    case kDO: answer = accepted ? kWILL : kWONT; break;
    case kDONT: answer = kWONT; break;
    case kSB:
      // Only "send your value" (1) of an accepted option is answered, with
      // the value "0"; any other subnegotiation gets no reply at all.
      if (accepted && sequence.size() > 3 && sequence[3] == '1') {
        reply += static_cast<char>(kIAC);
        reply += static_cast<char>(kSB);
        reply += static_cast<char>(option);
        reply += '0';
        reply += static_cast<char>(kIAC);
        reply += static_cast<char>(kSE);
      }
      return;
    default: return;
  }
  reply += static_cast<char>(kIAC);
  reply += static_cast<char>(answer);
  reply += static_cast<char>(option);
}

std::string ReplyToChunk(std::string_view chunk) {
  std::string reply;
  for (const std::string& sequence : ScanNegotiation(NormalizeReceived(chunk))) BuildOptionReply(sequence, reply);
  return reply;
}

}  // namespace zov::telnet
