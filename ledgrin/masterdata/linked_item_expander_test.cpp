// "Ledgrin.InventoryLinks" and the linked-item expansion, in process on an
// inventory and a links object of the registered libledgrin.so: the finds,
// the worked example of nested components, the spreading of the amount
// (also when every cost is 0), the depth limit and cycles, and missing
// items at any level, and components whose numbers no line can take.
// Every expansion runs twice, through the objects and through a
// LinkedItemReader on its own connection, and the two must agree in every
// field, the count and the message.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/masterdata/inventory_test_support.h"
#include "platform/dao/database.h"

namespace zov::testing {
namespace {

class ExpanderTest : public InventoryFixture {
 protected:
  void TearDown() override {
    reader_.Release();
    readerDb_.reset();
    if (inventory_) inventory_->CloseStation();
    if (links_) links_->CloseStation();
    inventory_.Reset();
    links_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    InventoryFixture::TearDown();
  }

  // An item with its average cost and list price.
  void Item(const std::string& id, double cost, double list) {
    books_.Item(id, 1, 0, "", list);
    books_.statements();
    extra_.push_back("UPDATE t_inv SET ave_cost = " + std::to_string(cost) + " WHERE id = " + Books::Quote(id));
  }
  void Open() {
    Run(books_.statements());
    Run(extra_);
    station_ = OpenStation(3);
    inventory_ = OpenInventory(station_.Get());
    links_ = OpenObject<IZovInventoryLinks>(u"Ledgrin.InventoryLinks", IID_IZovInventoryLinks, station_.Get());
  }
  // Runs SQLite's own SQL on station 3's books (values of any storage class),
  // and opens the objects again so that they read the books as they are now.
  void Raw(const std::string& sql) {
    RunSqlite(Path("s3/station.db"), sql);
    inventory_->CloseStation();
    links_->CloseStation();
    inventory_ = OpenInventory(station_.Get());
    links_ = OpenObject<IZovInventoryLinks>(u"Ledgrin.InventoryLinks", IID_IZovInventoryLinks, station_.Get());
  }
  long Expand(const std::string& master, double qty, double amount, LONG line = 5) {
    LinkedItemExpander expander(inventory_.Get(), links_.Get());
    message_.clear();
    const long n = expander.Expand(master, 1, qty, amount, line, 0, &lines_, &message_);

    if (!readerDb_) readerDb_ = dao::OpenDatabase(Path("s3/station.db"));
    LinkedItemReader* reader = reader_.On(readerDb_.get());
    EXPECT_NE(reader, nullptr);
    LinkedItemExpander bySql(inventory_.Get(), links_.Get(), reader);
    std::vector<LinkedItemLine> lines;
    std::string message;
    EXPECT_EQ(bySql.Expand(master, 1, qty, amount, line, 0, &lines, &message), n) << master;
    EXPECT_EQ(message, message_);
    EXPECT_EQ(AllFields(lines), AllFields(lines_)) << master;
    EXPECT_NE(reader_.On(readerDb_.get()), nullptr) << "the statements were prepared";
    return n;
  }
  static std::string AllFields(const std::vector<LinkedItemLine>& lines) {
    std::string out;
    for (const LinkedItemLine& l : lines) {
      char text[400];
      std::snprintf(text, sizeof text, "%ld|%s|%s|%s|%s|%d|%.17g|%.17g|%.17g|%.17g|%.17g|%.17g|%d|%d|%ld|%s|%.17g|%d|%s\n",
                    static_cast<long>(l.lineId), l.type.c_str(), l.code.c_str(), l.invId.c_str(),
                    l.description.c_str(), l.packSize, l.cost, l.qty, l.list, l.discount, l.extendedList,
                    l.extendedCost, l.department, l.subdepartment, static_cast<long>(l.parentLineId),
                    l.itemSizeDescriptionTypeId.c_str(), l.itemSizeDescriptionAmount, l.expanded ? 1 : 0,
                    l.invType.c_str());
      out += text;
    }
    return out;
  }
  // "id line parent qty ext" per line.
  std::string Lines() const {
    std::string out;
    for (const LinkedItemLine& l : lines_) {
      char text[160];
      std::snprintf(text, sizeof text, "%s:%ld<%ld q%g x%.2f l%.2f%s ", l.invId.c_str(), static_cast<long>(l.lineId),
                    static_cast<long>(l.parentLineId), l.qty, l.extendedList, l.list, l.expanded ? " E" : "");
      out += text;
    }
    return out;
  }

  Books books_;
  std::vector<std::string> extra_;
  ComPtr<IZovStation> station_;
  ComPtr<IZovInventory> inventory_;
  ComPtr<IZovInventoryLinks> links_;
  std::vector<LinkedItemLine> lines_;
  std::string message_;
  std::unique_ptr<dao::Database> readerDb_;
  LinkedItemReader reader_;
};

TEST_F(ExpanderTest, TheLinksObjectFindsByMasterAndByLinkedItem) {
  Item("M", 0, 0);
  books_.Link("M", "A", 2);
  books_.Link("M", "B", 1);
  books_.Link("N", "A", 1);
  books_.Link("O'K", "A", 1);
  Open();
  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr m("m"), a("A"), ok("O'K");
  EXPECT_TRUE(Found(links_->FindFirstMasterID(m.Get(), 1, &found), &found));
  EXPECT_EQ(Text(links_.Get(), "linked_inv_id"), "A");
  EXPECT_TRUE(Found(links_->FindNextMasterID(m.Get(), 1, &found), &found));
  EXPECT_EQ(Text(links_.Get(), "linked_inv_id"), "B");
  EXPECT_FALSE(Found(links_->FindNextMasterID(m.Get(), 1, &found), &found));
  EXPECT_FALSE(Found(links_->FindFirstMasterID(m.Get(), 6, &found), &found));
  EXPECT_TRUE(Found(links_->FindFirstMasterID(ok.Get(), 1, &found), &found));
  int masters = 0;
  for (links_->FindFirstLinkedID(a.Get(), 1, &found); found; links_->FindNextLinkedID(a.Get(), 1, &found)) ++masters;
  EXPECT_EQ(masters, 3);
  links_->CloseStation();
  EXPECT_EQ(links_->FindFirstMasterID(m.Get(), 1, &found), E_POINTER);
}

TEST_F(ExpanderTest, NestedComponentsComeBeforeTheLineTheyMakeUp) {
  Item("A", 1, 2);
  Item("B", 1, 2);
  Item("A1", 1, 2);
  Item("A2", 1, 2);
  Item("SOLO", 1, 2);
  books_.Link("M", "A", 2);
  books_.Link("M", "B", 1);
  books_.Link("A", "A1", 4);
  books_.Link("A", "A2", 1);
  extra_.push_back("UPDATE t_inv_links SET item_size_description_type_id = 'OZ', item_size_description_amount = 12 "
                   "WHERE linked_inv_id = 'B'");
  Open();
  EXPECT_EQ(Expand("SOLO", 1, 9), 0);  // no links: the master line alone
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(Expand("m", 3, 0), 4) << message_;  // ids match without regard to case
  ASSERT_EQ(Expand("M", 3, 0), 4) << message_;
  EXPECT_EQ(Lines(), "A1:7<6 q24 x0.00 l0.00 A2:8<6 q6 x0.00 l0.00 A:6<5 q6 x0.00 l0.00 E B:9<5 q3 x0.00 l0.00 ");
  const LinkedItemLine& b = lines_[3];
  EXPECT_EQ(b.type + b.code + b.description + b.invType, "INItem B");
  EXPECT_EQ(b.itemSizeDescriptionTypeId, "OZ");
  EXPECT_DOUBLE_EQ(b.itemSizeDescriptionAmount, 36);
  EXPECT_DOUBLE_EQ(b.cost, 1);
  EXPECT_DOUBLE_EQ(lines_[2].extendedCost, 6);  // an expanded line keeps its qty and cost amount
  EXPECT_DOUBLE_EQ(lines_[2].cost, 0);
}

TEST_F(ExpanderTest, TheAmountIsSpreadByCostElseByListAmounts) {
  Item("C1", 1.00, 4);
  Item("C2", 2.00, 1);
  Item("E1", 1, 1);
  Item("E2", 1, 1);
  Item("E3", 1, 1);
  Item("Z1", 0, 1.00);
  Item("Z2", 0, 3.00);
  Item("ZZ", 0, 0);
  for (const char* c : {"C1", "C2"}) books_.Link("COST", c, 1);
  for (const char* c : {"E1", "E2", "E3"}) books_.Link("EQUAL", c, 1);
  for (const char* c : {"Z1", "Z2"}) books_.Link("FREE", c, 1);
  books_.Link("NOTHING", "ZZ", 1);
  books_.Link("NOTHING", "ZZ", 2);
  Open();
  const struct {
    const char* master;
    double amount;
    const char* lines;
  } cases[] = {
      {"COST", 10.00, "C1:6<5 q1 x3.33 l3.33 C2:7<5 q1 x6.67 l6.67 "},
      {"EQUAL", 10.00, "E1:6<5 q1 x3.33 l3.33 E2:7<5 q1 x3.33 l3.33 E3:8<5 q1 x3.34 l3.34 "},
      {"COST", 0, "C1:6<5 q1 x0.00 l0.00 C2:7<5 q1 x0.00 l0.00 "},  // a purchase
      // Costs all 0: weighed by list amounts, so no line goes negative.
      {"FREE", 2.00, "Z1:6<5 q1 x0.50 l0.50 Z2:7<5 q1 x1.50 l1.50 "},
      {"FREE", 0, "Z1:6<5 q1 x0.00 l0.00 Z2:7<5 q1 x0.00 l0.00 "},
      // Neither: the lines keep their list amounts, the last takes the rest.
      {"NOTHING", 5.00, "ZZ:6<5 q1 x0.00 l0.00 ZZ:7<5 q2 x5.00 l2.50 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    ASSERT_GT(Expand(c.master, 1, c.amount), 0) << message_;
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ExpanderTest, ElevenLevelsExpandTwelveAndCyclesFail) {
  // L0 -> L1 -> ... -> L12, each item present.
  for (int i = 0; i <= 12; ++i) {
    Item("L" + std::to_string(i), 1, 1);
    if (i > 0) books_.Link("L" + std::to_string(i - 1), "L" + std::to_string(i), 1);
  }
  Item("SELF", 1, 1);
  books_.Link("SELF", "SELF", 1);
  books_.Link("X", "X1", 1);
  books_.Link("X1", "X2", 1);
  books_.Link("X2", "MISSING", 1);
  Item("X1", 1, 1);
  Item("X2", 1, 1);
  Open();
  EXPECT_EQ(Expand("L1", 1, 1), 11) << message_;   // eleven levels below the sold item
  EXPECT_EQ(Expand("L0", 1, 1), -1);               // twelve
  EXPECT_EQ(message_, "Exceeded linked item depth of 10.");
  EXPECT_EQ(Expand("SELF", 1, 1), -1);
  EXPECT_EQ(message_, "Exceeded linked item depth of 10.");
  EXPECT_EQ(Expand("X", 1, 1), -1);
  EXPECT_EQ(message_, "Linked inventory item MISSING under item X2 doesn't exist");
}

// A component's cost, list or link quantity that is no finite number, or a
// department that is no whole number within a short, fails the expansion
// with the text a sale's item line gives, at any level and however the
// books hold it; a share beyond any amount of money fails it too.
TEST_F(ExpanderTest, ComponentNumbersNoLineCanTakeFailTheExpansion) {
  Item("GOOD", 1, 2);
  Item("PART", 1, 2);
  Item("KIT", 1, 2);
  books_.Link("KIT", "GOOD", 1);
  books_.Link("KIT", "PART", 2);
  books_.Link("OUTER", "KIT", 1);
  Open();
  const std::string part = " WHERE id = 'PART'";
  const std::string link = " WHERE linked_inv_id = 'PART'";
  const struct {
    std::string change;
    const char* result;  // the message, or the part's department when it expands
  } cases[] = {
      {"UPDATE t_inv SET ave_cost = 'NaN'" + part, "Cost is not a number."},
      {"UPDATE t_inv SET ave_cost = 'abc'" + part, "Cost is not a number."},
      {"UPDATE t_inv SET ave_cost = 'Infinity'" + part, "Cost is not a number."},
      {"UPDATE t_inv SET ave_cost = -9e999" + part, "Cost is not a number."},
      {"UPDATE t_inv SET unit_list = 'NaN'" + part, "List is not a number."},
      {"UPDATE t_inv SET unit_list = 'abc'" + part, "List is not a number."},
      {"UPDATE t_inv SET unit_list = 9e999" + part, "List is not a number."},
      {"UPDATE t_inv_links SET qty = 'NaN'" + link, "Qty is not a number."},
      {"UPDATE t_inv_links SET qty = 'abc'" + link, "Qty is not a number."},
      {"UPDATE t_inv_links SET qty = 'Infinity'" + link, "Qty is not a number."},
      {"UPDATE t_inv SET department = 99999" + part, "The item's department is not a number."},
      {"UPDATE t_inv SET department = 40000" + part, "The item's department is not a number."},
      {"UPDATE t_inv SET department = -40000" + part, "The item's department is not a number."},
      {"UPDATE t_inv SET department = 5000000000" + part, "The item's department is not a number."},
      {"UPDATE t_inv SET department = 'abc'" + part, "The item's department is not a number."},
      {"UPDATE t_inv SET subdepartment = 40000" + part, "The item's subdepartment is not a number."},
      {"UPDATE t_inv SET subdepartment = 'abc'" + part, "The item's subdepartment is not a number."},
      // A cost amount beyond any double: no share of it is an amount.
      {"UPDATE t_inv SET ave_cost = 1e308" + part, "The line's amount is not an amount of money."},
      // The edges of a short; a fraction is read as the short column reads it.
      {"UPDATE t_inv SET department = 32767" + part, "32767"},
      {"UPDATE t_inv SET department = -32768" + part, "-32768"},
      {"UPDATE t_inv SET department = 12.5" + part, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Raw(c.change);
    for (const char* master : {"KIT", "OUTER"}) {
      const long n = Expand(master, 1, 10);
      std::string result = message_;
      for (const LinkedItemLine& line : lines_)
        if (n > 0 && line.invId == "PART") result = std::to_string(line.department);
      EXPECT_EQ(result, c.result) << master;
      if (n > 0) {
        EXPECT_EQ(Lines(), std::string(master) == "KIT" ? "GOOD:6<5 q1 x3.33 l3.33 PART:7<5 q2 x6.67 l3.34 "
                                                        : "GOOD:7<6 q1 x3.33 l3.33 PART:8<6 q2 x6.67 l3.34 "
                                                          "KIT:6<5 q1 x0.00 l0.00 E ");
      } else {
        EXPECT_EQ(n, -1) << master;
      }
    }
    Raw("UPDATE t_inv SET ave_cost = 1, unit_list = 2, department = 1, subdepartment = 0" + part +
        "; UPDATE t_inv_links SET qty = 2" + link);
  }
}

}  // namespace
}  // namespace zov::testing
