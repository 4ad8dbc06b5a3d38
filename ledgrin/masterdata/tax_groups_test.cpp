// "Ledgrin.TaxGroups", "Ledgrin.TaxGroupTaxes" and "Ledgrin.TaxGroupReader"
// through the registered libledgrin.so on station 3; the reader drives a
// recording builder (recording_builder_test_support.h).
#include <gtest/gtest.h>

#include "ledgrin/builders/recording_builder_test_support.h"
#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

class TaxGroupsTest : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    Rows("s3/station.db",
         {"INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (1, 'State', 'ST', 0.08, 0, 'S')",
          "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (2, 'City', 'CT', 0.02, 0, 'S')",
          "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (3, '', '', 0, 0.5, 'S')",
          "INSERT INTO t_tax_groups (id, description) VALUES ('G1', 'Standard')",
          "INSERT INTO t_tax_groups (id, description) VALUES ('O''Neil', 'Quoted')",
          "INSERT INTO t_tax_groups (id, description) VALUES ('G0', NULL)",
          "INSERT INTO td_tax_groups (id, tax_no) VALUES ('G1', 1)",
          "INSERT INTO td_tax_groups (id, tax_no) VALUES ('G1', 2)",
          "INSERT INTO td_tax_groups (id, tax_no) VALUES ('O''Neil', 3)"});
    station_ = OpenStation(3);
  }
  void TearDown() override {
    station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  ComPtr<IZovStation> station_;
};

std::string Text(const Variant& value) { return value.Type() == VT_NULL ? "<null>" : VariantToString(value); }

TEST_F(TaxGroupsTest, GroupsAreListedByIdAndFoundAsValues) {
  auto groups = OpenObject<IZovTaxGroups>(u"Ledgrin.TaxGroups", IID_IZovTaxGroups, station_.Get());
  std::string seen;
  VARIANT_BOOL more = VARIANT_FALSE;
  for (groups->MoveFirst(&more); more; groups->MoveNext(&more)) {
    Bstr id, description;
    EXPECT_EQ(groups->get_TaxGroupID(id.Put()), S_OK);
    EXPECT_EQ(groups->get_Description(description.Put()), S_OK);
    seen += id.Utf8() + ":" + description.Utf8() + " ";
  }
  EXPECT_EQ(seen, "G0: G1:Standard O'Neil:Quoted ");
  // Past the last group there is no row to read.
  Bstr id;
  HRESULT hr = groups->get_TaxGroupID(id.Put());
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCD)) << ErrorOf(hr);

  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr quoted("O'Neil"), wildcard("G*");
  EXPECT_EQ(groups->Find(quoted.Get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  EXPECT_EQ(groups->get_TaxGroupID(id.Put()), S_OK);
  EXPECT_EQ(id.Utf8(), "O'Neil");
  EXPECT_EQ(groups->Find(wildcard.Get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  groups->CloseStation();
  hr = groups->Find(quoted.Get(), &found);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(groups->get_Description(id.Put()), E_POINTER);
}

TEST_F(TaxGroupsTest, TheTaxesOfEveryGroupInAccountOrderWithTypedGetters) {
  auto taxes = OpenObject<IZovTaxGroupTaxes>(u"Ledgrin.TaxGroupTaxes", IID_IZovTaxGroupTaxes, station_.Get());
  auto row = [&] {
    Variant tax, account, rate, qtyRate, description;
    EXPECT_EQ(taxes->get_TaxID(tax.Put()), S_OK);
    EXPECT_EQ(taxes->get_Account(account.Put()), S_OK);
    EXPECT_EQ(taxes->get_TaxRate(rate.Put()), S_OK);
    EXPECT_EQ(taxes->get_QtyTaxRate(qtyRate.Put()), S_OK);
    EXPECT_EQ(taxes->get_TaxDescription(description.Put()), S_OK);
    return Field(taxes.Get(), "id") + "|" + Text(tax) + "|" + Text(account) + "|" + Text(rate) + "|" + Text(qtyRate) +
           "|" + Text(description);
  };
  std::string seen;
  VARIANT_BOOL more = VARIANT_FALSE;
  for (taxes->MoveFirst(&more); more; taxes->MoveNext(&more)) seen += row() + ";";
  // The group without taxes sorts first; empty accounts and descriptions read as Null.
  EXPECT_EQ(seen, "G0|<null>|<null>|<null>|<null>|<null>;G1|2|CT|0.02|0|City;G1|1|ST|0.08|0|State;"
                  "O'Neil|3|<null>|0|0.5|<null>;");
  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr g1("G1");
  EXPECT_EQ(taxes->FindFirst(g1.Get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  EXPECT_EQ(row(), "G1|2|CT|0.02|0|City");
  EXPECT_EQ(taxes->FindNext(g1.Get(), &found), S_OK);
  EXPECT_EQ(row(), "G1|1|ST|0.08|0|State");
  EXPECT_EQ(taxes->FindNext(g1.Get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  Variant account;
  EXPECT_EQ(taxes->get_Account(nullptr), E_POINTER);
  taxes->CloseStation();
  EXPECT_EQ(ErrorOf(taxes->get_Account(account.Put())).description, "Station not setup.");
}

TEST_F(TaxGroupsTest, TheReaderSendsEveryGroupWithTheAccountsOfItsTaxes) {
  auto reader = Create<IZovTaxGroupReader>(u"Ledgrin.TaxGroupReader", IID_IZovTaxGroupReader);
  RecordingBuilder builder;
  // Before Open there is no station to read.
  HRESULT hr = reader->Build(&builder);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  ASSERT_EQ(reader->Open(station_.Get()), S_OK);

  hr = reader->Build(nullptr);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  const CallError error = ErrorOf(hr);
  EXPECT_EQ(error.description, "Builder passed in was NULL");
  EXPECT_EQ(error.source, "Ledgrin.TaxGroupReader");
  // An object that is no builder: its query's answer, and no error info.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(reader->Build(station_.Get()), E_NOINTERFACE);
  EXPECT_EQ(ErrorOf(E_NOINTERFACE).description, "");

  hr = reader->Build(&builder);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  // Groups in the engine's order (here the order they were stored); a group
  // without taxes has one empty Detail.
  EXPECT_EQ(builder.log,
            "TaxGroup{id=G1;Detail{account_no=CT;}Detail{account_no=ST;}}"
            "TaxGroup{id=O'Neil;Detail{account_no=;}}"
            "TaxGroup{id=G0;Detail{account_no=;}}");
  EXPECT_EQ(builder.refs, 1u);
  LONG count = 0;
  ASSERT_EQ(reader->Build(&builder), S_OK);
  EXPECT_EQ(reader->get_NumImported(&count), S_OK);
  EXPECT_EQ(count, 6);

  // A builder that fails ends the walk; what was sent stays sent.
  RecordingBuilder failing;
  failing.failAt = 4;  // the first Detail's AddValue
  hr = reader->Build(&failing);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(ErrorOf(hr).description, "The recorder is full.");
  EXPECT_EQ(failing.log, "TaxGroup{id=G1;Detail{");
  EXPECT_EQ(reader->get_NumImported(&count), S_OK);
  EXPECT_EQ(count, 6);

  // A station without groups sends nothing.
  Rows("s3/station.db", {"DELETE FROM t_tax_groups"});
  RecordingBuilder none;
  EXPECT_EQ(reader->Build(&none), S_OK);
  EXPECT_EQ(none.log, "");
  EXPECT_EQ(reader->get_NumImported(&count), S_OK);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(reader->get_NumImported(nullptr), E_POINTER);
  reader->CloseStation();
}

}  // namespace
}  // namespace zov::testing
