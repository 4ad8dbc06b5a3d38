// The BWAccess utility's command file, run and payroll-checks file.
#include "ledgrin/interchange/bwaccess_run.h"

#include <errno.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string_view>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/records/record_file.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "platform/ipc/process.h"

namespace zov::bwaccess {

namespace {

// Longest temporary file name kept in the temporary folder.
constexpr size_t kLongestTempName = 40;

// The utility's descriptor of the report pipe: the first after its streams.
constexpr int kReportDescriptor = 3;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n), '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// The three fields of a checks line: free widths; the date quoted and cut
// to 8 characters; the net with 2 decimals.
constexpr DataFieldFormat kCheckLine[] = {
    {"Number", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Date", 8, 8, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Net", -1, -1, 2, false, kJustifyLeft, ' ', 0, kSignLeading},
};

// A whole file's text (Windows-1252) as UTF-8; "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {};
  std::string bytes;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
  std::string text;
  Windows1252ToUtf8(bytes, text);
  return text;
}

// Reads the report pipe until a result or the end of every write end.
// true with *code set when a result was read.
bool ReadResult(int fd, long* code) {
  std::string digits;
  bool negative = false, started = false;
  char buffer[64];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c >= '0' && c <= '9') {
        started = true;
        if (digits.size() < 18) digits += c;
      } else if (!started && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        continue;
      } else if (!started && c == '-' && !negative) {
        negative = true;
      } else {
        // The first character after the number ends the result.
        if (!started) return false;
        *code = (negative ? -1 : 1) * std::strtol(digits.c_str(), nullptr, 10);
        return true;
      }
    }
  }
  if (!started) return false;
  *code = (negative ? -1 : 1) * std::strtol(digits.c_str(), nullptr, 10);
  return true;
}

// The result a child that ended without reporting stands for.
long ExitResult(int status) {
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Whether a Net text is wholly a decimal number, blanks around it allowed
// as strtod skips them; a blank text is a missing Net, which reads as 0.
// strtod stops quietly at a tail ("12abc" reads as 12) and reads a text
// without digits as 0, so its value alone cannot tell.
bool IsWholeNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return true;
  // from_chars takes no '+', so the sign is taken here; nor a hexadecimal
  // form, which is no decimal amount either.
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  double value;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Out of range still reads the whole number; its value is strtod's.
  return read.ec != std::errc::invalid_argument && read.ptr == text.data() + text.size();
}

// The folder of the utility (the caller's own when the path has none).
std::string UtilityFolder(const std::string& utility) {
  const size_t slash = utility.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : utility.substr(0, slash);
}

}  // namespace

std::string RangeDate(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
  Variant date;
  if (FAILED(VariantChangeType(date.Put(), &value, 0, VT_DATE))) return {};
  SYSTEMTIME parts;
  if (!DateToParts(date.Get()->date, &parts)) return {};
  return Printf("%02d/%02d/%02d", parts.wMonth, parts.wDay, parts.wYear % 100);
}

std::string ExportLine(const std::string& checksFile, const VARIANT& begin, const VARIANT& end) {
  std::string line = "/EXPORT,PRT," + checksFile + ",QA,OVERWRITE,";
  const auto isSet = [](const VARIANT& v) { return v.vt != VT_EMPTY && v.vt != VT_NULL; };
  if (isSet(begin) || isSet(end)) line += "R15," + RangeDate(begin) + "," + RangeDate(end) + ",";
  return line + "1,15,16";
}

std::string CommandFileText(const RunSettings& settings, const std::string& exportLine) {
  std::string text;
  if (!settings.programDir.empty()) text += "/PROGRAM," + settings.programDir + "\r\n";
  if (!settings.company.empty()) text += "/COMPANY," + settings.company + "\r\n";
  return text + exportLine + "\r\n";
}

std::unique_ptr<fs::TempFile> MakeTempFile(const char* prefix, const std::string& shortTempDir) {
  std::string folder = fs::TempDirectory();
  auto made = std::make_unique<fs::TempFile>(prefix, folder);
  // The utility takes short names only: a long one is made again in the
  // short folder, when one is set.
  if (made->ok() && made->path().size() > kLongestTempName && !shortTempDir.empty()) {
    folder = shortTempDir;
    made = std::make_unique<fs::TempFile>(prefix, folder);
  }
  if (!made->ok()) throw CodedError(kErrExecute, Printf(msg::kUnableToMakeTempFile, folder.c_str()));
  return made;
}

void RunUtility(const RunSettings& settings, const std::string& exportLine) {
  const auto command = MakeTempFile("CMD", settings.shortTempDir);
  const auto errors = MakeTempFile("ERR", settings.shortTempDir);

  std::string bytes;
  Utf8ToWindows1252Lossy(CommandFileText(settings, exportLine), bytes);
  std::FILE* file = std::fopen(command->path().c_str(), "wb");
  const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if ((file && std::fclose(file) != 0) || !written)
    throw CodedError(kErrExecute, msg::kUnableToOpenTempCommandFile + command->path());
  if (settings.utility.empty()) throw CodedError(kErrNotConfigured, msg::kSpecifyBWAccessPath);
  const std::string cannotStart = Printf(msg::kUnableToExecuteCheckPath, settings.utility.c_str());

  int report[2];
  if (ipc::MakePipe(report) != 0) throw CodedError(kErrExecute, cannotStart);
  std::vector<std::string> arguments = {settings.utility, std::to_string(kReportDescriptor), command->path(),
                                        errors->path()};
  if (settings.verbose) arguments.push_back("/VERBOSE");
  if (settings.pause) arguments.push_back("/PAUSE");
  ipc::ChildSetup setup;
  setup.folder = UtilityFolder(settings.utility);
  setup.input = ipc::kNullStream;
  setup.passed = {report[1]};
  pid_t pid = 0;
  const int started = ipc::StartProgram(settings.utility, arguments, setup, &pid);
  close(report[1]);
  if (started != 0) {
    close(report[0]);
    throw CodedError(kErrExecute, cannotStart);
  }

  long code = 0;
  const bool reported = ReadResult(report[0], &code);
  close(report[0]);
  if (reported) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == 0) ipc::ReapWhenDone(pid);
    if (code == 0) return;
  } else {
    // Every write end closed without a result: the utility ended (or gave
    // up its descriptor). Its exit status is the result code; even 0 is no
    // success, since the utility never said the export was done.
    code = ExitResult(ipc::WaitForExit(pid));
  }
  throw CodedError(kErrExecute,
                   Printf(msg::kFailedWithResultCode, settings.utility.c_str(), code) + FileText(errors->path()));
}

std::vector<CheckLine> ReadChecksFile(const std::string& path) {
  std::vector<CheckLine> checks;
  StandardDataRecordStructureBuilder<char> layout(kCheckLine);
  FileLineStepper<char> lines(layout.BuildRecord(), std::make_unique<DelimitedDataRecordBuilder<char>>(','));
  if (!lines.Open(path, "rb")) return checks;  // no file: no checks
  DataRecord<char>* record = lines.GetRecord();
  std::string dateText, netText;
  for (long lineNumber = 1; lines.ReadNext(); ++lineNumber) {
    CheckLine check;
    check.net = record->GetDouble("Net");
    record->GetText("Net", netText, 511);  // a line holds no more
    // "NaN", "Infinity", an overflow or a text that is not wholly a number
    // ("abc", "12abc") is no amount: the file is refused, as for a line
    // without a date.
    if (!std::isfinite(check.net) || !IsWholeNumber(netText)) {
      throw CodedError(kErrExecute, Printf(msg::kChecksLineNoNet, lineNumber, path.c_str(), netText.c_str()));
    }
    // A Net of 0 (to the cent) is no check.
    if (std::fabs(check.net) < 0.005) continue;
    check.number = record->GetLong("Number");
    record->FindField("Date")->GetText(dateText, 8);
    const Variant text = Variant::FromString(dateText);
    Variant date;
    if (dateText.empty() || FAILED(VariantChangeType(date.Put(), text.Get(), 0, VT_DATE)))
      throw CodedError(kErrExecute, Printf(msg::kChecksLineNoDate, lineNumber, path.c_str(), dateText.c_str()));
    check.date = date.Get()->date;
    checks.push_back(check);
  }
  return checks;
}

}  // namespace zov::bwaccess
