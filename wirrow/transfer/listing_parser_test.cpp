// The Unix and DOS listing-line forms as tables (with "now" fixed), the
// names they refuse, and both forms fed random and mutated lines.
#include "wirrow/transfer/listing_parser.h"

#include <gtest/gtest.h>

#include <random>

namespace zov {
namespace {

DATE Date(int y, int mo, int d, int h = 0, int mi = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  double v = 0;
  SystemTimeToVariantTime(&st, &v);
  return v;
}

struct LineCase {
  const char* line;
  bool accepted;
  const char* name;  // the name output, also after a refusal
  int64_t size;
  DATE date;
  bool directory;
};

void Check(const LineCase& c, bool accepted, const ListingEntry& e) {
  SCOPED_TRACE(c.line);
  EXPECT_EQ(accepted, c.accepted);
  EXPECT_EQ(e.name, c.name);
  if (c.accepted) {
    EXPECT_EQ(e.size, c.size);
    EXPECT_DOUBLE_EQ(e.dateTime, c.date);
    EXPECT_EQ(e.directory, c.directory);
  } else {
    EXPECT_EQ(e.size, 0);
    EXPECT_EQ(e.dateTime, 0.0);
    EXPECT_FALSE(e.directory);
  }
}

TEST(UnixListingLine, Table) {
  const ListingNow now{2024, 6, 20, 12, 0};
  const LineCase cases[] = {
      {"drwxr-xr-x 2 owner group 4096 Mar 15 10:42 logs", true, "logs", 4096, Date(2024, 3, 15, 10, 42), true},
      {"-rw-r--r-- 1 owner group 1234 Dec 01 2019 a b.txt", true, "a b.txt", 1234, Date(2019, 12, 1), false},
      {"-rw-r--r-- 1 owner 99 Jan 5 2020 x", true, "x", 99, Date(2020, 1, 5), false},
      {"-rw-r--r--\t1 owner\tgroup 7 jan 5 2020 tabs", true, "tabs", 7, Date(2020, 1, 5), false},
      {"total 16", false, "", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Foo 1 2020 n", false, "n", 0, 0, false},
      // A link is listed under its own name, not its target's.
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 ln -> /usr/x", true, "ln", 7, Date(2020, 1, 1), false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 sub/ln -> x", true, "ln", 7, Date(2020, 1, 1), false},
      // A time of four characters is read as a year.
      {"-rw-r--r-- 1 a b 5 Jan 1 9:05 x", false, "x", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Feb 30 2020 x", false, "x", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020", false, "", 0, 0, false},
      // Beyond the 32-bit range the size saturates as a long conversion does.
      {"-rw-r--r-- 1 a b 5000000000 Jan 1 2020 big", true, "big", 2147483647, Date(2020, 1, 1), false},
      // Names no caller may join to a folder are refused.
      {"drwxr-xr-x 2 a b 4096 Jan 1 2020 .", false, "", 0, 0, false},
      {"drwxr-xr-x 2 a b 4096 Jan 1 2020 ..", false, "", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 ..\\..\\evil", false, "", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 bell\x07name", false, "", 0, 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 ../../etc/passwd", true, "passwd", 5, Date(2020, 1, 1), false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 .. -> /", false, "", 0, 0, false},
  };
  for (const LineCase& c : cases) {
    ListingEntry e;
    bool ok = ParseUnixListingLine(c.line, e, &now);
    Check(c, ok, e);
  }
}

TEST(UnixListingLine, ADateAheadOfNowBelongsToLastYear) {
  const ListingNow january{2024, 1, 10, 12, 0};
  struct {
    const char* when;
    DATE expected;
  } cases[] = {
      {"Nov 20 10:00", Date(2023, 11, 20, 10, 0)},
      {"Jan 10 11:00", Date(2024, 1, 10, 11, 0)},
      {"Jan 11 08:00", Date(2024, 1, 11, 8, 0)},  // within a day ahead: clocks differ
      {"Jan 12 08:00", Date(2023, 1, 12, 8, 0)},
  };
  for (const auto& c : cases) {
    ListingEntry e;
    ASSERT_TRUE(ParseUnixListingLine(std::string("-rw-r--r-- 1 a b 5 ") + c.when + " f", e, &january)) << c.when;
    EXPECT_DOUBLE_EQ(e.dateTime, c.expected) << c.when;
  }
  // 29 February in a year that has none is refused, not moved.
  const ListingNow leapless{2023, 6, 1, 0, 0};
  ListingEntry e;
  EXPECT_FALSE(ParseUnixListingLine("-rw-r--r-- 1 a b 5 Feb 29 10:00 f", e, &leapless));
  // Without a fixed now the clock's year is used.
  ASSERT_TRUE(ParseUnixListingLine("-rw-r--r-- 1 a b 5 Jan 1 00:00 f", e));
  SYSTEMTIME st{};
  VariantTimeToSystemTime(e.dateTime, &st);
  EXPECT_GE(st.wYear, CurrentListingTime().year - 1);
}

TEST(DosListingLine, Table) {
  const LineCase cases[] = {
      {"03-15-21  10:42AM  <DIR>  logs", true, "logs", 0, Date(2021, 3, 15, 10, 42), true},
      {"12-31-99  23:59PM  1024  old.dat", true, "old.dat", 1024, Date(1999, 12, 31, 23, 59), false},
      {"01-02-69  01:00  1  a", true, "a", 1, Date(2069, 1, 2, 1, 0), false},
      {"01-02-70  01:00  1  a", true, "a", 1, Date(1970, 1, 2, 1, 0), false},
      {"03-15-21  11:30:P  5  x", true, "x", 5, Date(2021, 3, 15, 23, 30), false},
      {"03-15-21  12:00:P  5  x", true, "x", 5, Date(2021, 3, 15, 0, 0), false},
      {"03-15-21  11:30:a  5  x", true, "x", 5, Date(2021, 3, 15, 11, 30), false},
      {"13-01-21  10:00  5  x", false, "x", 0, 0, false},
      {"03-15-21  10:00  5", false, "", 0, 0, false},
      {"03/15/21  10:00  5  x", false, "", 0, 0, false},
      {"03-15-21  10:00  <dir>  Name With Blanks ", true, "Name With Blanks", 0, Date(2021, 3, 15, 10, 0), true},
      // A 12-hour clock: 12AM is midnight, PM adds 12 up to 11PM, 12PM is noon.
      {"03-15-21  12:05AM  5  x", true, "x", 5, Date(2021, 3, 15, 0, 5), false},
      {"03-15-21  01:30PM  5  x", true, "x", 5, Date(2021, 3, 15, 13, 30), false},
      {"03-15-21  12:00PM  5  x", true, "x", 5, Date(2021, 3, 15, 12, 0), false},
      {"03-15-21  11:59pm  5  x", true, "x", 5, Date(2021, 3, 15, 23, 59), false},
      {"03-15-21  00:30AM  5  x", true, "x", 5, Date(2021, 3, 15, 0, 30), false},
      // A four-digit year stands whole.
      {"03-15-2021  10:42AM  5  x", true, "x", 5, Date(2021, 3, 15, 10, 42), false},
      {"03-15-1999  10:42PM  5  x", true, "x", 5, Date(1999, 3, 15, 22, 42), false},
      // Unsafe names.
      {"03-15-21  10:00  <DIR>  ..", false, "", 0, 0, false},
      {"03-15-21  10:00  5  sub/../../x", false, "", 0, 0, false},
      {"03-15-21  10:00  5  c:\\x", false, "", 0, 0, false},
  };
  for (const LineCase& c : cases) {
    ListingEntry e;
    bool ok = ParseDosListingLine(c.line, e);
    Check(c, ok, e);
  }
}

// What both forms promise of any line: no crash, and an accepted line has a
// safe, non-empty name and a real date.
void CheckAnyLine(const std::string& line) {
  static const ListingNow now{2024, 6, 20, 12, 0};
  for (int form = 0; form < 2; ++form) {
    ListingEntry e;
    bool ok = form == 0 ? ParseUnixListingLine(line, e, &now) : ParseDosListingLine(line, e);
    if (!ok) continue;
    ASSERT_FALSE(e.name.empty()) << line;
    ASSERT_NE(e.name, ".");
    ASSERT_NE(e.name, "..");
    for (unsigned char c : e.name) {
      ASSERT_FALSE(c == '\\' || c == '/' || c < 0x20 || c == 0x7F) << line;
    }
    ASSERT_GT(e.dateTime, -657435.0) << line;
  }
}

TEST(ListingLines, RandomAndMutatedLines) {
  std::mt19937 gen(20240620);
  const std::string seeds[] = {
      "drwxr-xr-x 2 owner group 4096 Mar 15 10:42 logs",
      "lrwxrwxrwx 1 a b 7 Jan 1 2020 ln -> /usr/x",
      "03-15-21  10:42AM  <DIR>  logs",
      "12-31-99  11:30:P  1024  old.dat",
  };
  const char alphabet[] = "0123456789-:/\\ \t<>DIRJanFebDecPAM.lrwx\x01\x7f\xff";
  for (int i = 0; i < 60000; ++i) {
    std::string line;
    if (i % 2 == 0) {
      size_t len = gen() % 80;
      for (size_t k = 0; k < len; ++k) line += alphabet[gen() % (sizeof alphabet - 1)];
    } else {
      line = seeds[gen() % 4];
      for (int m = gen() % 6; m >= 0; --m) {
        size_t at = gen() % (line.size() + 1);
        switch (gen() % 3) {
          case 0: line.insert(at, 1, alphabet[gen() % (sizeof alphabet - 1)]); break;
          case 1: if (at < line.size()) line.erase(at, 1); break;
          default: if (at < line.size()) line[at] = alphabet[gen() % (sizeof alphabet - 1)]; break;
        }
      }
    }
    CheckAnyLine(line);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zov
