// The Telnet option negotiation of "Wirrow.Telnet": what one received chunk
// asks and the reply bytes it gets. Options 1 (echo) and 3 (suppress go-ahead)
// are agreed to and every other option is refused; everything else the server
// writes is read only for these sequences and then dropped.
//
//   std::string reply = zov::telnet::ReplyToChunk(std::string_view(buf, n));
//   if (!reply.empty()) connection.SendLine(reply);
//
// Each chunk stands alone: a sequence cut by the chunk's end is not joined
// with the next chunk (it is queued as far as it goes and gets no reply).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::telnet {

constexpr unsigned char kIAC = 255;
constexpr unsigned char kDONT = 254;
constexpr unsigned char kDO = 253;
constexpr unsigned char kWONT = 252;
constexpr unsigned char kWILL = 251;
constexpr unsigned char kSB = 250;
constexpr unsigned char kSE = 240;

// The chunk as the scan reads it: a line feed is dropped and a carriage
// return becomes CR LF (inside negotiation sequences too).
std::string NormalizeReceived(std::string_view chunk);

// The negotiation sequences of normalized text, in order: IAC WILL/WONT/DO/
// DONT with their option (fewer bytes at the text's end), and IAC SB ... up to
// but not including the next SE (to the text's end when there is none). A
// doubled IAC is a data byte; IAC followed by any other byte is passed over.
std::vector<std::string> ScanNegotiation(std::string_view text);

// Appends the answer to one sequence: IAC DO/DONT/WILL/WONT option, or for a
// subnegotiation of an accepted option whose fourth byte is "1", IAC SB
// option "0" IAC SE. Sequences shorter than three bytes, and subnegotiations
// that get no answer, add nothing.
void BuildOptionReply(std::string_view sequence, std::string& reply);

// All the reply bytes one received chunk calls for ("" when none); the
// sender appends one line feed to them.
std::string ReplyToChunk(std::string_view chunk);

}  // namespace zov::telnet
