// The ".DateTimeFileList" files read and written on real files: the header,
// local-time files, and the lines that are not ours.
#include <gtest/gtest.h>

#include "quorvane/filesystem/filesystem_test_support.h"
#include "quorvane/filesystem/ftp_file_system.h"

namespace zov::quorvane {
namespace {

using testing::FixedTimeZone;
using testing::ReadFile;
using testing::WriteFile;

class DateTimeLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::RegisterWirrow()); }
  // The list read from a file of that text.
  bool Read(const std::string& text, DirFileList* list) {
    WriteFile(dir_.File("list"), text);
    return fs_.ReadDateTimeFileList(dir_.File("list"), "SITES/101/", *list);
  }
  zov::testing::TempDir dir_;
  FTPFileSystem fs_{false, false, 21};
};

double Date(int y, int mo, int d, int h, int mi, int s) { return OleDateFromFields(y, mo, d, h, mi, s).value; }

TEST_F(DateTimeLists, LinesAreReadAsTheHeaderSays) {
  FixedTimeZone zone("America/New_York");
  struct Case {
    std::string text;
    bool localTime;
    std::vector<std::pair<std::string, double>> entries;
  };
  const std::string longLine = "03/05/2024 14:07:09\t" + std::string(1 << 20, 'N') + "\n";
  const Case cases[] = {
      {"TimeType=UTC\n03/05/2024 14:07:09\tSALES.101\n", false, {{"SALES.101", Date(2024, 3, 5, 14, 7, 9)}}},
      // An older file: its first line is an entry, its dates local times.
      {"03/05/2024 14:07:09\tSALES.101\n", true, {{"SALES.101", Date(2024, 3, 5, 19, 7, 9)}}},
      {"TimeType=UTC\r\n07/01/2024 00:00:00\tA B \xC3\xA9.TXT\r\n", false, {{"A B \xC3\xA9.TXT", Date(2024, 7, 1, 0, 0, 0)}}},
      // Lines that are not ours are passed over.
      {"TimeType=UTC\nno tab here\n13/45/2024 99:00:00\tBAD\n-1/-1/-001 -1:-1:-1\tINVALID\n" + longLine +
           "01/02/2024 03:04:05\tGOOD\n",
       false,
       {{"GOOD", Date(2024, 1, 2, 3, 4, 5)}}},
      // The later of two lines of one name wins.
      {"TimeType=UTC\n01/01/2024 00:00:00\tX\n02/01/2024 00:00:00\tX\n", false, {{"X", Date(2024, 2, 1, 0, 0, 0)}}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    DirFileList list;
    ASSERT_TRUE(Read(c.text, &list)) << c.text.substr(0, 60);
    EXPECT_EQ(list.localTime, c.localTime) << c.text.substr(0, 60);
    ASSERT_EQ(list.size(), c.entries.size()) << c.text.substr(0, 60);
    for (const auto& [name, date] : c.entries) {
      const FileInfo* entry = list.Lookup(name);
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_DOUBLE_EQ(entry->dateTime.value, date) << name;
      EXPECT_EQ(entry->directory, "SITES/101/");
    }
  }
  DirFileList list;
  EXPECT_FALSE(fs_.ReadDateTimeFileList(dir_.File("missing"), "SITES/101/", list));
}

TEST_F(DateTimeLists, WrittenWithTheHeaderOnlyWhenChanged) {
  DirFileList list;
  FileInfo entry;
  entry.name = "SALES.101";
  entry.dateTime = OleDateFromFields(2024, 3, 5, 14, 7, 9);
  list.SetAt(entry);
  FileInfo unnamed;
  list.SetAt(unnamed);
  // Not changed since read: an empty file.
  ASSERT_TRUE(fs_.WriteDateTimeFileList(dir_.File("out"), list));
  EXPECT_EQ(ReadFile(dir_.File("out")), "");
  list.modified = true;
  ASSERT_TRUE(fs_.WriteDateTimeFileList(dir_.File("out"), list));
  EXPECT_FALSE(list.modified);
  EXPECT_EQ(ReadFile(dir_.File("out")), "TimeType=UTC\n03/05/2024 14:07:09\tSALES.101\n");
  // A date that is not valid is written as -1 fields and not read back.
  list.Lookup("SALES.101")->dateTime.status = DateTimeStatus::kInvalid;
  list.modified = true;
  ASSERT_TRUE(fs_.WriteDateTimeFileList(dir_.File("out"), list));
  EXPECT_EQ(ReadFile(dir_.File("out")), "TimeType=UTC\n-1/-1/-001 -1:-1:-1\tSALES.101\n");
  DirFileList back;
  ASSERT_TRUE(fs_.ReadDateTimeFileList(dir_.File("out"), "", back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(fs_.WriteDateTimeFileList(dir_.File("no/such/folder"), list));
}

}  // namespace
}  // namespace zov::quorvane
