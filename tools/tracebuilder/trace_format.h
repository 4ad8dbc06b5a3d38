// Traces of the hierarchy-builder protocol: one call per line of UTF-8
// text, so that a day sent to a builder can be kept in a file, read by
// people, replayed into any builder and compared with what a reader sends.
//
//   # a sale of one item             (a comment; blank lines are ignored too)
//   C Period                         Create("Period")
//     C Sales                        leading blanks are ignored: a recorded
//       C Sale                       trace indents two per open element
//         V CustomerName=Jo\nSmith   AddValue("CustomerName", "Jo" LF "Smith")
//         R Payment                  a Create the recorder refused (FALSE)
//       D                            Done()
//
// In names and values a backslash is written "\\", a line feed "\n" and a
// carriage return "\r"; in a value's name an equals sign is "\=" (the first
// bare "=" ends the name). A trace read from a file may end its lines with
// CR LF and may start with a byte-order mark.
//
// The replay (trace_replay.h) sends C, V and D lines; an R line is not sent,
// since the recording holds nothing of the refused element.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zov::trace {

// One call as a trace line holds it.
struct TraceCall {
  enum class Kind { kCreate, kRefused, kValue, kDone };
  Kind kind = Kind::kDone;
  std::string name;   // the element (C, R) or the value's name (V)
  std::string value;  // V only
};

// A line that is no call of the protocol; what() says why.
class TraceSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text with the escapes above; `name` also escapes "=".
std::string EscapeTraceText(std::string_view text, bool name);

// The call's line, without indentation or line end: "C Sale",
// "V Total=1.50", "R Payment", "D".
std::string FormatTraceLine(const TraceCall& call);

// Reads one line (without its LF; a CR at its end is dropped). False for a
// line that holds no call (blank or a comment); throws TraceSyntaxError for
// a line that cannot be read: an unknown tag, C or R without a name, V
// without "=", D with more after it, an unknown escape.
bool ParseTraceLine(std::string_view line, TraceCall* call);

// A recorded trace: each call appended as its line, indented two blanks per
// element open at the time.
class TraceWriter {
 public:
  void Add(const TraceCall& call);
  const std::string& Text() const { return text_; }
  void Clear() {
    text_.clear();
    depth_ = 0;
  }

 private:
  std::string text_;
  int depth_ = 0;
};

}  // namespace zov::trace
