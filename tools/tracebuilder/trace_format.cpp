// Trace lines: escaping, formatting, reading, and the recorded trace.
#include "tools/tracebuilder/trace_format.h"

namespace zov::trace {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text of an escaped name or value. In a name (stopAtEquals) reading
// stops at the first bare "=", whose place goes to *end.
std::string Unescape(std::string_view text, bool stopAtEquals, size_t* end) {
  std::string out;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (stopAtEquals && c == '=') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) throw TraceSyntaxError("The line ends inside an escape.");
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '=': out += '='; break;
      default: throw TraceSyntaxError(std::string("Unknown escape \\") + text[i] + ".");
    }
  }
  if (end) *end = i;
  return out;
}

}  // namespace

std::string EscapeTraceText(std::string_view text, bool name) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '=' && name)
      out += "\\=";
    else
      out += c;
  }
  return out;
}

std::string FormatTraceLine(const TraceCall& call) {
  switch (call.kind) {
    case TraceCall::Kind::kCreate: return "C " + EscapeTraceText(call.name, false);
    case TraceCall::Kind::kRefused: return "R " + EscapeTraceText(call.name, false);
    case TraceCall::Kind::kValue:
      return "V " + EscapeTraceText(call.name, true) + "=" + EscapeTraceText(call.value, false);
    case TraceCall::Kind::kDone: break;
  }
  return "D";
}

bool ParseTraceLine(std::string_view line, TraceCall* call) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  line.remove_prefix(at);
  if (line.empty() || line[0] == '#') return false;
  const char tag = line[0];
  std::string_view rest = line.substr(1);
  if (tag == 'D') {
    for (const char c : rest)
      if (!IsBlank(c)) throw TraceSyntaxError("A D line holds nothing after the D.");
    *call = {TraceCall::Kind::kDone, {}, {}};
    return true;
  }
  if (tag != 'C' && tag != 'R' && tag != 'V') throw TraceSyntaxError(std::string("Unknown call \"") + tag + "\".");
  if (rest.empty() || rest[0] != ' ') throw TraceSyntaxError(std::string("A blank must follow the ") + tag + ".");
  rest.remove_prefix(1);
  if (tag == 'V') {
    size_t equals = 0;
    std::string name = Unescape(rest, true, &equals);
    if (equals == rest.size()) throw TraceSyntaxError("A V line needs name=value.");
    *call = {TraceCall::Kind::kValue, std::move(name), Unescape(rest.substr(equals + 1), false, nullptr)};
    return true;
  }
  std::string name = Unescape(rest, false, nullptr);
  if (name.empty()) throw TraceSyntaxError(std::string("A ") + tag + " line needs an element name.");
  *call = {tag == 'C' ? TraceCall::Kind::kCreate : TraceCall::Kind::kRefused, std::move(name), {}};
  return true;
}

void TraceWriter::Add(const TraceCall& call) {
  if (call.kind == TraceCall::Kind::kDone && depth_ > 0) --depth_;
  text_.append(static_cast<size_t>(depth_) * 2, ' ');
  text_ += FormatTraceLine(call);
  text_ += '\n';
  if (call.kind == TraceCall::Kind::kCreate) ++depth_;
}

}  // namespace zov::trace
