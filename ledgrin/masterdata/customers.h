// "Ledgrin.Customers": the station's charge customers, each a contact of
// type "C" in t_contacts with one row of charge terms in
// td_customer_contacts under the same id. The object keeps a set over each
// table and moves them together: the terms of the current customer are
// current while the customer has a terms row, and none are current
// otherwise. Its XML members write the customers (all, or with "TransSetup"
// those with A/R or charge sales in the shift) as the "CUSTOMERS" setup
// collection and read such collections back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"

namespace zov {

// One customer's contact row as WriteCustomerContact writes it.
struct CustomerContact {
  std::string id;
  std::string contactName;  // the first name of a person
  std::string companyName;  // the last name of a person
  std::string desc;         // the business name
  std::string email;
  std::string ph1, ext1, add1, city1, state1, zip1;
  std::string ph2, ext2, add2, city2, state2, zip2;
  std::string remark;
  std::string gl;
};

// One customer's charge terms as WriteCustomerTerms writes them.
struct CustomerTerms {
  std::string id;
  std::string title;
  bool charge = false;
  bool applyFinanceCharge = false;
  bool remarkOnStatement = false;
  bool requirePO = false;
  long statementsPerMonth = 1;  // 1, 2 or 4; anything else is stored as 1
  double limit = 0.0;
  bool autoLinkPayments = false;
};

class CCustomers final : public ZovXMLObject<GenericZovList<IZovCustomers>> {
 public:
  explicit CCustomers(IUnknown* outer);
  ~CCustomers() override;

  // The list moves carry the terms along.
  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MovePrev(VARIANT_BOOL* Success) override;
  // A column of the contact, else of the terms (3021 while the customer has
  // none).
  HRESULT STDMETHODCALLTYPE GetFieldValue(BSTR Field, VARIANT* Value) override;

  // Success: the customer and its terms were both found (the id matched as
  // a value). An unknown id leaves the list where it stood.
  HRESULT STDMETHODCALLTYPE FindID(BSTR ID, VARIANT_BOOL* Success) override;
  // Adds the customer, or replaces every field of an existing one (its
  // address, phones and remark become Null), with terms that allow no
  // charge and link credits automatically; one level of its own. An empty
  // id writes nothing.
  HRESULT STDMETHODCALLTYPE Add(BSTR ID, BSTR Title, BSTR FirstName, BSTR LastName) override;
  HRESULT STDMETHODCALLTYPE SetLocation(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone,
                                        BSTR Ext) override;
  HRESULT STDMETHODCALLTYPE put_Remark(BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_Remark(BSTR* Remark) override;
  // The current terms' charge flag; FALSE, and a put that changes nothing
  // and reports the engine's no-current-record error, without terms.
  HRESULT STDMETHODCALLTYPE put_CanCharge(VARIANT_BOOL Charge) override;
  HRESULT STDMETHODCALLTYPE get_CanCharge(VARIANT_BOOL* Charge) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE get_AutoLinkCredits(VARIANT_BOOL* Value) override;

  // Writes the contact (id stored upper-cased, texts cut to their widths,
  // empty texts Null); the row written is the set's LastModified, and the
  // list does not move (MoveToLastWritten does): false, with nothing
  // written, for an empty id or an existing customer without overwrite.
  // With known (the table's ids, kept up to date), an id not among them is
  // added without a find. Database failures are thrown.
  bool WriteCustomerContact(bool overwrite, const CustomerContact& contact, KnownIds* known = nullptr);
  // The same for the terms row.
  bool WriteCustomerTerms(bool overwrite, const CustomerTerms& terms, KnownIds* known = nullptr);
  // Puts the list on the contact written last, with its terms.
  void MoveToLastWritten();

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return contacts_.get(); }

 private:
  // Puts the terms on the current customer's row; none current when the
  // list stands on no customer or the customer has none. Throws database
  // failures.
  void SyncTerms();
  // The list move, then SyncTerms when it stands on a customer.
  HRESULT MoveAndSync(HRESULT (*move)(dao::Recordset*, VARIANT_BOOL*, const char16_t*), VARIANT_BOOL* success);
  // FindID's work: both rows found (the id taken as it is given).
  bool FindCustomer(std::string_view id);
  // A flag of the current terms (false without terms).
  HRESULT TermsFlag(const char* column, VARIANT_BOOL* out);
  // Reads one "CUSTOMER" element through fields (bound to the customer's
  // map); true when its contact was written.
  bool ImportCustomer(XMLFieldTable& fields, IXMLDOMNode* element, bool overwrite, KnownIds* knownContacts,
                      KnownIds* knownTerms);
  // Reads the customers of the document, at most limit of them, counting
  // those read in *done; the number whose contact was written. Failures are
  // thrown.
  size_t ImportCustomers(IXMLDOMDocument* document, bool overwrite, size_t limit, size_t* done);
  // After a failed write: pending edits dropped, both sets read again.
  void AfterFailedWrite();
  // Appends the customers of the shift seq active in A/R or charge sales.
  void AppendShiftCustomers(IXMLDOMDocument* document, IXMLDOMNode* collection, LONG seq);
  // Appends every customer with terms, in id order.
  void AppendAllCustomers(IXMLDOMDocument* document, IXMLDOMNode* collection);

  std::unique_ptr<dao::Recordset> contacts_;  // t_contacts of type "C" by contact_id
  std::unique_ptr<dao::Recordset> terms_;     // td_customer_contacts
  bool termsCurrent_ = false;                 // terms_ stands on the current customer's row
};

HRESULT CreateCustomers(IUnknown* outer, CUnknown** object);

}  // namespace zov
