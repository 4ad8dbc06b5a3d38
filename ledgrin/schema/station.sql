-- The station database (a corporate database has the same tables): the
-- station's settings and its shift sequences. Column types are the Jet types
-- of platform/dao/column_type.h; text compares without regard to case. A text
-- column whose width the system does not fix is TEXT, Jet's widest text
-- column (255 characters).

-- The station's configuration as key/value text rows.
CREATE TABLE t_settings (
  key_setting TEXT COLLATE NOCASE,
  data TEXT COLLATE NOCASE
);
-- One row per key (compared without regard to case): a writer that meets a
-- key added meanwhile by another edits that row instead.
CREATE UNIQUE INDEX ix_settings_key_setting ON t_settings (key_setting);

-- One row per shift. beg_time and end_time are times of day on the zero date
-- (30 December 1899); closed and adjust are 0/1 flags.
CREATE TABLE t_sequence (
  seq_no INTEGER PRIMARY KEY AUTOINCREMENT,
  seq_dttm DATETIME,
  site_no SHORT,
  shift_no SHORT,
  seq_date DATETIME,
  name TEXT(50) COLLATE NOCASE,
  ph1 TEXT(50) COLLATE NOCASE,
  reg_no TEXT(16) COLLATE NOCASE,
  beg_time DATETIME,
  end_time DATETIME,
  num_shifts SHORT,
  closed SHORT,
  adjust SHORT
);
-- Shifts are listed and found by their start.
CREATE INDEX ix_sequence_seq_dttm ON t_sequence (seq_dttm);

-- One row: the open shift and the first shifts of the current month, year and
-- prior year.
CREATE TABLE t_current (
  seq_no LONG,
  beg_month_seq_no LONG,
  beg_year_seq_no LONG,
  beg_prior_year_seq_no LONG
);

-- Value maps: each map (map_id) pairs a source value with the station's own
-- value; the map reader loads one map into a string-map object.
CREATE TABLE td_maps (
  map_id TEXT COLLATE NOCASE,
  source_value TEXT COLLATE NOCASE,
  dest_value TEXT COLLATE NOCASE
);
CREATE INDEX ix_maps_map_id ON td_maps (map_id);

-- ---- The inventory --------------------------------------------------------
-- Merchandise items, keyed by id and pack size. Quantities on hand are not
-- stored: open_qty is the opening quantity not yet folded into the history,
-- the rest comes from sale and purchase lines. change_flag is text: "0" not
-- modified since the last export, anything else modified.
CREATE TABLE t_inv (
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  UPC_code TEXT(19) COLLATE NOCASE,
  UPC_pack_size SHORT,
  description TEXT(35) COLLATE NOCASE,
  vendor_id TEXT(10) COLLATE NOCASE,
  department SHORT,
  subdepartment SHORT,
  unit_cost DOUBLE,
  ave_cost DOUBLE,
  unapplied_cost DOUBLE,
  unit_list DOUBLE,
  open_qty DOUBLE,
  min_reorder_level DOUBLE,
  max_reorder_level DOUBLE,
  min_reorder_qty DOUBLE,
  vendor_item TEXT(12) COLLATE NOCASE,
  crv_id LONG,
  inv_type TEXT COLLATE NOCASE,
  no_send YESNO,
  change_flag TEXT COLLATE NOCASE,
  receipt_description TEXT(35) COLLATE NOCASE
);
-- The item key, and the UPC key the lookups and the UPC order use.
CREATE UNIQUE INDEX ix_inv_id ON t_inv (id, pack_size);
CREATE INDEX ix_inv_upc ON t_inv (UPC_code, UPC_pack_size);

-- A vendor's own item number per item, pack size and vendor.
CREATE TABLE t_inv_vendors (
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  vendor_id TEXT(10) COLLATE NOCASE,
  vendor_item TEXT(12) COLLATE NOCASE
);
CREATE INDEX ix_inv_vendors ON t_inv_vendors (id, pack_size, vendor_id);

-- The items a master item is made of: qty units of the linked item in one
-- unit of the master.
CREATE TABLE t_inv_links (
  master_inv_id TEXT(19) COLLATE NOCASE,
  master_pack_size SHORT,
  linked_inv_id TEXT(19) COLLATE NOCASE,
  linked_pack_size SHORT,
  qty DOUBLE,
  item_size_description_type_id TEXT COLLATE NOCASE,
  item_size_description_amount DOUBLE
);
CREATE INDEX ix_inv_links_master ON t_inv_links (master_inv_id, master_pack_size);
CREATE INDEX ix_inv_links_linked ON t_inv_links (linked_inv_id, linked_pack_size);

-- Inventory change history: change sets of one shift, user and source, and
-- their changes (action "A" added, "D" deleted, Null a change of list price,
-- department or subdepartment).
CREATE TABLE t_inv_history (
  inv_history_id INTEGER PRIMARY KEY AUTOINCREMENT,
  seq_no LONG,
  start_dttm DATETIME,
  end_dttm DATETIME,
  user_name TEXT(20) COLLATE NOCASE,
  source TEXT(50) COLLATE NOCASE
);
CREATE INDEX ix_inv_history_set ON t_inv_history (seq_no, user_name, source);

CREATE TABLE td_inv_history (
  inv_history_id LONG,
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  zov_dept_no SHORT,
  zov_subdepartment SHORT,
  list DOUBLE,
  dttm DATETIME,
  action TEXT(1) COLLATE NOCASE
);
-- An item's newest change, the purge's walk by item, and the hard-date purge.
CREATE INDEX ix_td_inv_history_item ON td_inv_history (id, pack_size, dttm);
CREATE INDEX ix_td_inv_history_dttm ON td_inv_history (dttm);
CREATE INDEX ix_td_inv_history_set ON td_inv_history (inv_history_id);

-- Item import history: import runs and the items they brought in (UPC_field:
-- the id is a UPC code).
CREATE TABLE t_import_history (
  import_history_id INTEGER PRIMARY KEY AUTOINCREMENT,
  seq_no LONG,
  start_dttm DATETIME,
  end_dttm DATETIME,
  user_name TEXT(20) COLLATE NOCASE,
  source TEXT(50) COLLATE NOCASE
);
CREATE INDEX ix_import_history_end ON t_import_history (end_dttm);

CREATE TABLE td_import_history (
  import_history_id LONG,
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  UPC_field YESNO,
  zov_dept_no SHORT,
  zov_subdepartment SHORT,
  pos_dept_no SHORT,
  list DOUBLE
);
CREATE INDEX ix_td_import_history_item ON td_import_history (id, pack_size, UPC_field, import_history_id);
CREATE INDEX ix_td_import_history_run ON td_import_history (import_history_id);

-- ---- Sales and purchases as the quantity engine reads and writes them -------
-- (the posting objects add their own columns to these tables).
-- Sales; manual quantity corrections are the lines of the adjustment
-- carrier sale "010180X" on the shift dated 1/1/1980.
-- The sale posting writes the header with the customer, the dates and the
-- tax flags, the totals when the sale is closed (sale_closed_seq_no: the
-- shift it was closed into, Null while not), the work order (emp_id to
-- thank_you) and the adjustment type. ref_no holds 20 characters; the
-- posting cuts a reference to 12 below TableVersion 17.
CREATE TABLE tx_sales (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT COLLATE NOCASE,
  ref_no TEXT(20) COLLATE NOCASE,
  taxable YESNO,
  date_in DATETIME,
  date_out DATETIME,
  post_type TEXT(1) COLLATE NOCASE,
  sale_closed_seq_no LONG,
  check_no LONG,
  cust_id TEXT(10) COLLATE NOCASE,
  cust_name TEXT(50) COLLATE NOCASE,
  card_number TEXT(20) COLLATE NOCASE,
  ph1 TEXT(14) COLLATE NOCASE,
  ext1 TEXT(15) COLLATE NOCASE,
  ph2 TEXT(14) COLLATE NOCASE,
  ext2 TEXT(15) COLLATE NOCASE,
  tax_override YESNO,
  final_printed YESNO,
  total DOUBLE,
  total_tax DOUBLE,
  included_tax DOUBLE,
  discount DOUBLE,
  emp_id TEXT(10) COLLATE NOCASE,
  po_number TEXT(20) COLLATE NOCASE,
  ve_id TEXT(10) COLLATE NOCASE,
  license TEXT(10) COLLATE NOCASE,
  odometer LONG,
  supplies_fee YESNO,
  thank_you YESNO,
  adjust_type TEXT COLLATE NOCASE
);
CREATE INDEX ix_sales_closed ON tx_sales (sale_closed_seq_no);

CREATE TABLE tx_sales_line_items (
  sale_id LONG,
  line_id LONG,
  type TEXT(1) COLLATE NOCASE,
  code TEXT(1) COLLATE NOCASE,
  inv_id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  qty DOUBLE,
  list DOUBLE,
  ex_list DOUBLE,
  discount DOUBLE,
  dept_no SHORT,
  subdepartment SHORT,
  cost DOUBLE,
  description TEXT(35) COLLATE NOCASE,
  employee_id TEXT(10) COLLATE NOCASE,
  inv_location_id TEXT(10) COLLATE NOCASE,
  item_size_description_type_id TEXT(10) COLLATE NOCASE,
  item_size_description_amount DOUBLE,
  parent_line_id LONG,
  included_tax DOUBLE
);
CREATE INDEX ix_sales_lines_sale ON tx_sales_line_items (sale_id, line_id);
CREATE INDEX ix_sales_lines_item ON tx_sales_line_items (inv_id);

-- Vendor invoices: paid-outs (type "P") and fuel deliveries ("F"). date and
-- due_date are days at midnight; pay_on_gross_or_net "G" or "N";
-- print_check -1/0; ref_no a reference number kept as text; the two closing
-- shifts are Null while the payables side has not closed the invoice (the
-- quantity engine counts purchases only once pay_closed_seq_no is set).
CREATE TABLE tx_invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT COLLATE NOCASE,
  invoice TEXT(25) COLLATE NOCASE,
  "date" DATETIME,
  due_date DATETIME,
  vendor_id TEXT(10) COLLATE NOCASE,
  pay_on_gross_or_net TEXT(1) COLLATE NOCASE,
  print_check SHORT,
  ref_no TEXT(20) COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  po TEXT COLLATE NOCASE,
  total DOUBLE,
  pay_closed_seq_no LONG,
  inv_closed_seq_no LONG,
  adjust_type TEXT COLLATE NOCASE
);
CREATE INDEX ix_invoices_closed ON tx_invoices (pay_closed_seq_no);
-- A shift's closed invoices of one type (the fuel deliveries' export).
CREATE INDEX ix_invoices_inv_closed ON tx_invoices (type, inv_closed_seq_no);

-- Purchase lines of an invoice (purchase_id): type "I" or "X" an item, "E" an
-- expense (inv_id: the expense account), "N" non-stock; ex_cost is
-- RoundTo(qty x cost, 2); change a cost-change mark ("+", "-", "*").
CREATE TABLE tx_purchases_line_items (
  purchase_id LONG,
  line_id LONG,
  type TEXT(1) COLLATE NOCASE,
  inv_id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  qty DOUBLE,
  list DOUBLE,
  dept_no SHORT,
  subdepartment SHORT,
  description TEXT(35) COLLATE NOCASE,
  vendor_item TEXT(12) COLLATE NOCASE,
  inv_location_id TEXT(10) COLLATE NOCASE,
  cost DOUBLE,
  ex_cost DOUBLE,
  margin DOUBLE,
  change TEXT(1) COLLATE NOCASE
);
CREATE INDEX ix_purchase_lines_invoice ON tx_purchases_line_items (purchase_id, line_id);
CREATE INDEX ix_purchase_lines_item ON tx_purchases_line_items (inv_id);

-- Payments of vendor invoices (id: the invoice; type as the invoice's),
-- one row per invoice and account; check_printed -1 once the check is out.
CREATE TABLE tx_payments (
  id LONG,
  account_no TEXT COLLATE NOCASE,
  type TEXT(1) COLLATE NOCASE,
  check_no TEXT COLLATE NOCASE,
  pymnt DOUBLE,
  check_printed YESNO
);
CREATE INDEX ix_payments_invoice ON tx_payments (id, account_no, type);

-- A fuel delivery's products: one row per invoice (id) and tank delivered
-- into, with the volumes, the line total and its share of the additional
-- cost; the extra charges of each tank (tax_no: a t_taxes row of type "X");
-- and the invoice's adjustments (its additional cost, sales-tax rate and
-- the sum of its extra charges), one row per invoice.
CREATE TABLE txd_fuel_delivery (
  id LONG,
  tank_no SHORT,
  gross DOUBLE,
  net DOUBLE,
  unit_cost DOUBLE,
  total DOUBLE,
  additional_cost DOUBLE
);
CREATE INDEX ix_fuel_delivery_invoice ON txd_fuel_delivery (id, tank_no);

CREATE TABLE txd_fuel_delivery_taxes (
  id LONG,
  tank_no SHORT,
  tax_no SHORT,
  amount DOUBLE
);
CREATE INDEX ix_fuel_delivery_taxes_invoice ON txd_fuel_delivery_taxes (id, tank_no);

CREATE TABLE tx_fuel_delivery_adjust (
  id LONG,
  additional_cost DOUBLE,
  tax_rate DOUBLE,
  extra_charge_total DOUBLE
);
CREATE INDEX ix_fuel_delivery_adjust_invoice ON tx_fuel_delivery_adjust (id);

-- The extra charges each tank's deliveries carry: extra_no names a t_taxes
-- row of type "X" (its unit_tax the rate); apply and pre_paid_tax are
-- yes/no; calculate_using picks the base: 0 net volume, 1 gross volume, 2
-- the line total (any other value: no charge).
CREATE TABLE td_extra_charges (
  extra_no SHORT,
  tank_no SHORT,
  apply YESNO,
  pre_paid_tax YESNO,
  calculate_using SHORT
);
CREATE INDEX ix_extra_charges_tank ON td_extra_charges (tank_no, extra_no);
-- ---- Chart of accounts, taxes and the small setup lists ----------------------

-- The chart of accounts. The first letter of type gives the kind: "DE" sales
-- department, C current asset, E expense, L liability. Text widths are those
-- the objects write (longer text is cut before it is stored).
CREATE TABLE t_accounts (
  account_no TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
  name TEXT(25) COLLATE NOCASE,
  gl TEXT(16) COLLATE NOCASE,
  type TEXT COLLATE NOCASE,
  sort SHORT,
  auto_verify YESNO,
  auto_corp_transfer YESNO
);

-- One row per sales department, joined to its t_accounts row on account_no.
-- added_included "I": the department's taxes are included in its list prices;
-- margin is a percent; tax1_no to tax4_no name rows of t_taxes (0: none).
CREATE TABLE td_department_accounts (
  account_no TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
  dept_no SHORT,
  margin DOUBLE,
  added_included TEXT(1) COLLATE NOCASE,
  tax1_no SHORT,
  tax2_no SHORT,
  tax3_no SHORT,
  tax4_no SHORT,
  group_no SHORT,
  gl_cogs TEXT(16) COLLATE NOCASE,
  gl_inventory TEXT(16) COLLATE NOCASE,
  inventory_item YESNO
);
CREATE INDEX ix_department_accounts_dept_no ON td_department_accounts (dept_no);

-- The taxes: unit_tax is the rate (a fraction: 0.08 is 8 %), amount the tax
-- per unit sold; type "S" marks sales taxes.
CREATE TABLE t_taxes (
  tax_no SHORT PRIMARY KEY,
  description TEXT COLLATE NOCASE,
  account_no TEXT COLLATE NOCASE,
  unit_tax DOUBLE,
  amount DOUBLE,
  type TEXT COLLATE NOCASE
);

-- Department totals of sales (id: the sale). The rows with id 0 hold each
-- department's opening sale adjustment.
CREATE TABLE tx_sales_invoice_accounts (
  id LONG,
  dept_no SHORT,
  amount DOUBLE,
  cost DOUBLE
);
-- A sale's rows, and the rows of a department (openings are found by dept_no
-- among the id-0 rows).
CREATE INDEX ix_sales_invoice_accounts_id ON tx_sales_invoice_accounts (id);
CREATE INDEX ix_sales_invoice_accounts_dept ON tx_sales_invoice_accounts (dept_no, id);

-- The rest of a sale: its tax rows (one per tax account), its payments
-- (pay_id: the kind of payment), its follow-up reminders (tickle: months
-- until the reminder) and its remarks (type "C" or "E"; the whole text).
CREATE TABLE tx_sales_invoice_taxes (
  id LONG,
  account_no TEXT(16) COLLATE NOCASE,
  amount DOUBLE
);
CREATE INDEX ix_sales_invoice_taxes_id ON tx_sales_invoice_taxes (id, account_no);

CREATE TABLE tx_customer_payments (
  id LONG,
  pay_id SHORT,
  payment DOUBLE
);
CREATE INDEX ix_customer_payments_id ON tx_customer_payments (id, pay_id);

CREATE TABLE tx_follow_up (
  id LONG,
  form_id TEXT(10) COLLATE NOCASE,
  tickle SHORT
);
CREATE INDEX ix_follow_up_id ON tx_follow_up (id);

CREATE TABLE tx_sales_remarks (
  id LONG,
  type TEXT(1) COLLATE NOCASE,
  remark LONGTEXT COLLATE NOCASE
);
CREATE INDEX ix_sales_remarks_id ON tx_sales_remarks (id);

-- The tax input of a sale, a saved query the sale posting reads one sale of
-- (WHERE id = the sale): each department total of a sale whose department is
-- an account of type "DE", with the department's four taxes (their
-- accounts, rates and per-unit amounts; Null for a slot without a tax) and
-- the quantity the sale's lines sold in that department.
CREATE VIEW qry_sale_tax_input AS
SELECT a.dept_no AS dept_no, a.id AS id, a.amount AS amount,
  d.tax1_no AS tax1_no, d.tax2_no AS tax2_no, d.tax3_no AS tax3_no, d.tax4_no AS tax4_no,
  d.added_included AS added_included,
  t1.account_no AS tax1_account_no, t2.account_no AS tax2_account_no,
  t3.account_no AS tax3_account_no, t4.account_no AS tax4_account_no,
  t1.unit_tax AS tax1_unit_tax, t2.unit_tax AS tax2_unit_tax, t3.unit_tax AS tax3_unit_tax, t4.unit_tax AS tax4_unit_tax,
  t1.amount AS tax1_amount, t2.amount AS tax2_amount, t3.amount AS tax3_amount, t4.amount AS tax4_amount,
  (SELECT SUM(l.qty) FROM tx_sales_line_items AS l WHERE l.sale_id = a.id AND l.dept_no = a.dept_no) AS qty
FROM tx_sales_invoice_accounts AS a
  INNER JOIN td_department_accounts AS d ON a.dept_no = d.dept_no
  INNER JOIN t_accounts AS t ON t.account_no = d.account_no
  LEFT JOIN t_taxes AS t1 ON d.tax1_no = t1.tax_no
  LEFT JOIN t_taxes AS t2 ON d.tax2_no = t2.tax_no
  LEFT JOIN t_taxes AS t3 ON d.tax3_no = t3.tax_no
  LEFT JOIN t_taxes AS t4 ON d.tax4_no = t4.tax_no
WHERE t.type = 'DE';

-- Account rows of invoices (id: the invoice). The rows with id 0 hold the
-- opening amounts of departments' costs, expenses and liabilities.
CREATE TABLE tx_invoice_accounts (
  id LONG,
  account_no TEXT COLLATE NOCASE,
  amount DOUBLE
);
CREATE INDEX ix_invoice_accounts_id ON tx_invoice_accounts (id);
CREATE INDEX ix_invoice_accounts_account ON tx_invoice_accounts (account_no, id);

-- Per shift and department account: list and cost of sales and of purchases.
CREATE TABLE tx_sales_department_totals (
  seq_no LONG,
  account_no TEXT COLLATE NOCASE,
  list DOUBLE,
  cost DOUBLE
);
CREATE INDEX ix_sales_department_totals_seq ON tx_sales_department_totals (seq_no, account_no);

CREATE TABLE tx_purchases_department_totals (
  seq_no LONG,
  account_no TEXT COLLATE NOCASE,
  list DOUBLE,
  cost DOUBLE
);
CREATE INDEX ix_purchases_department_totals_seq ON tx_purchases_department_totals (seq_no, account_no);

-- Per shift and account: what was added to and paid from the account. A
-- deposit raises its account's "CA" row and pays down the shift's "EO" row
-- (account "9999"), found by type.
CREATE TABLE tx_account_totals (
  seq_no LONG,
  account_no TEXT COLLATE NOCASE,
  type TEXT COLLATE NOCASE,
  "add" DOUBLE,
  paid DOUBLE
);
CREATE INDEX ix_account_totals_seq ON tx_account_totals (seq_no, account_no);
CREATE INDEX ix_account_totals_type ON tx_account_totals (type, seq_no);

-- Additions to current assets (deposits); the rows with seq_no 0 hold each
-- current asset's opening amount. shift is the shift's number within its
-- day; a deposit transferred from a site keeps the site's shift sequence in
-- transferred_seq_no, so that importing that shift again replaces it.
CREATE TABLE tx_current_asset_addition (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  seq_no LONG,
  account_no TEXT COLLATE NOCASE,
  "date" DATETIME,
  shift SHORT,
  batch_no TEXT(12) COLLATE NOCASE,
  amount DOUBLE,
  fee DOUBLE,
  verified YESNO,
  verified_seq_no LONG,
  site_no SHORT,
  transferred_seq_no LONG
);
CREATE INDEX ix_current_asset_addition_seq ON tx_current_asset_addition (seq_no);
CREATE INDEX ix_current_asset_addition_account ON tx_current_asset_addition (account_no, seq_no);
CREATE INDEX ix_current_asset_addition_transfer ON tx_current_asset_addition (site_no, transferred_seq_no);

-- Labour rates (rate: the hourly amount) and the labour items (services)
-- charged at them.
CREATE TABLE t_rates (
  id TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
  description TEXT(50) COLLATE NOCASE,
  rate DOUBLE
);

CREATE TABLE t_services (
  id TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
  dept_no SHORT,
  rate_id TEXT COLLATE NOCASE,
  description TEXT(35) COLLATE NOCASE,
  memo LONGTEXT COLLATE NOCASE
);

-- Subdepartments of the sales departments, with their own margin rules.
CREATE TABLE t_subdepartments (
  dept_no SHORT NOT NULL,
  subdepartment SHORT NOT NULL,
  name TEXT COLLATE NOCASE,
  maintain_mgn YESNO,
  subdept_margin DOUBLE,
  mgn_list_last_digit_5_9 YESNO,
  PRIMARY KEY (dept_no, subdepartment)
);

-- The supplies-fee table. Its columns are read only as a client's list
-- (nothing in this system interprets them), so the table has the least a
-- table needs: a row key.
CREATE TABLE t_supplies_fee (
  id INTEGER PRIMARY KEY AUTOINCREMENT
);

-- Tax groups: sets of taxes that apply together.
CREATE TABLE t_tax_groups (
  id TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
  description TEXT COLLATE NOCASE
);

CREATE TABLE td_tax_groups (
  id TEXT COLLATE NOCASE,
  tax_no SHORT
);
CREATE INDEX ix_tax_groups_id ON td_tax_groups (id);

-- Contacts: customers ("C"), vendors ("V") and employees ("E") share the
-- table; contact_id is stored in upper case and is unique within a type.
-- Vendors: account_no is the payables account, days/days2/
-- payment_terms_type the payment terms, last_pay_on_gross_or_net "G" when
-- paid on gross volume.
CREATE TABLE t_contacts (
  contact_id TEXT(10) COLLATE NOCASE,
  type TEXT(1) COLLATE NOCASE,
  account_no TEXT COLLATE NOCASE,
  contact_name TEXT(50) COLLATE NOCASE,
  company_name TEXT(50) COLLATE NOCASE,
  "desc" TEXT(50) COLLATE NOCASE,
  email TEXT(50) COLLATE NOCASE,
  ph1 TEXT(14) COLLATE NOCASE,
  ext1 TEXT(15) COLLATE NOCASE,
  add1 TEXT(128) COLLATE NOCASE,
  city1 TEXT(50) COLLATE NOCASE,
  state1 TEXT(2) COLLATE NOCASE,
  zip1 TEXT(10) COLLATE NOCASE,
  ph2 TEXT(14) COLLATE NOCASE,
  ext2 TEXT(15) COLLATE NOCASE,
  add2 TEXT(128) COLLATE NOCASE,
  city2 TEXT(50) COLLATE NOCASE,
  state2 TEXT(2) COLLATE NOCASE,
  zip2 TEXT(10) COLLATE NOCASE,
  remark TEXT(150) COLLATE NOCASE,
  gl TEXT(16) COLLATE NOCASE,
  tax_number TEXT(20) COLLATE NOCASE,
  days SHORT,
  days2 SHORT,
  payment_terms_type SHORT,
  last_pay_on_gross_or_net TEXT(1) COLLATE NOCASE,
  print_check YESNO
);
CREATE INDEX ix_contacts_id ON t_contacts (contact_id, type);

-- The employees among the contacts (id: their contact_id).
CREATE TABLE td_employee_contacts (
  id TEXT(10) COLLATE NOCASE NOT NULL PRIMARY KEY
);

-- ---- Customers, vendors, item groups, promotions, redemptions, sort lists ----

-- A charge customer's terms (id: the customer's contact_id): the flags are
-- yes/no, limit the charge limit, statements_per_month 1, 2 or 4.
CREATE TABLE td_customer_contacts (
  id TEXT(10) COLLATE NOCASE NOT NULL PRIMARY KEY,
  title TEXT(3) COLLATE NOCASE,
  charge YESNO,
  apply_finance_charge YESNO,
  remark_on_statement YESNO,
  require_po YESNO,
  statements_per_month SHORT,
  "limit" DOUBLE,
  auto_link_payments YESNO
);

-- A/R charges and A/P transactions (kept in the corporate database): only
-- the columns that pick a shift's customers and vendors here; the posting
-- objects add theirs.
CREATE TABLE tx_ar (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT(1) COLLATE NOCASE,
  cust_id TEXT(10) COLLATE NOCASE,
  stat_no SHORT,
  dttm DATETIME,
  amount DOUBLE,
  ref_no TEXT(20) COLLATE NOCASE,
  discount DOUBLE,
  po_number TEXT(20) COLLATE NOCASE,
  ve_id TEXT(10) COLLATE NOCASE,
  odometer LONG,
  code TEXT(1) COLLATE NOCASE,
  qty SHORT,
  description TEXT(35) COLLATE NOCASE,
  eos_seq LONG,
  ar_statement_id LONG,
  card_number TEXT(20) COLLATE NOCASE,
  paid YESNO DEFAULT 0
);
CREATE INDEX ix_ar_shift ON tx_ar (stat_no, eos_seq);
-- A customer's unpaid charges, oldest first (the collections' spread).
CREATE INDEX ix_ar_unpaid ON tx_ar (cust_id, paid, dttm);

-- A/R collections (corporate database): one row per collection invoice and
-- site, and the amounts it applied to charges, one row per charge.
CREATE TABLE tx_ar_collections (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  site_no SHORT,
  collection_id LONG,
  cust_id TEXT(10) COLLATE NOCASE,
  ref_no TEXT(20) COLLATE NOCASE,
  ar_statement_id LONG,
  seq_no LONG,
  check_no LONG,
  dttm DATETIME
);
CREATE INDEX ix_ar_collections_invoice ON tx_ar_collections (collection_id, site_no);
CREATE INDEX ix_ar_collections_shift ON tx_ar_collections (seq_no, site_no);

CREATE TABLE txd_ar_collections (
  id LONG,
  charge_id LONG,
  amount DOUBLE
);
-- An application is unique per collection and charge: a second one adds to
-- the first.
CREATE UNIQUE INDEX ix_ar_applications ON txd_ar_collections (id, charge_id);
CREATE INDEX ix_ar_applications_charge ON txd_ar_collections (charge_id);

-- A/P transactions (corporate database): a charge a site owes a vendor for
-- one vendor invoice, booked in a shift (seq_no, started at seq_dttm);
-- date and due_date are days at midnight; account_no "A/P-Vendor".
CREATE TABLE tx_ap (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  stat_no SHORT,
  invoice_id LONG,
  invoice TEXT(25) COLLATE NOCASE,
  "date" DATETIME,
  due_date DATETIME,
  vendor_id TEXT(10) COLLATE NOCASE,
  total DOUBLE,
  charges DOUBLE,
  account_no TEXT(16) COLLATE NOCASE,
  seq_no LONG,
  seq_dttm DATETIME
);
CREATE INDEX ix_ap_shift ON tx_ap (stat_no, seq_no);

-- The vendor payments' links to the A/P transactions they pay (corporate
-- database): one row per charge paid by a payment invoice (pay_id) of a
-- station; pay_dttm is the start of the shift that closed the invoice fully
-- paid, Null until then.
CREATE TABLE txd_charge_payments (
  stat_no SHORT,
  pay_id LONG,
  ap_id LONG,
  pay_dttm DATETIME,
  amount DOUBLE
);
CREATE INDEX ix_charge_payments_ap ON txd_charge_payments (ap_id);
CREATE INDEX ix_charge_payments_invoice ON txd_charge_payments (stat_no, pay_id);

-- Vendor payment invoices (type "A"): date a day at midnight; print_check
-- holds the client's flag; total the charges paid; the two closing shifts
-- stay Null until the invoice closes with its payments equal to its charges.
-- Their payments are tx_payments rows of type "A".
CREATE TABLE tx_payment_invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT(1) COLLATE NOCASE,
  invoice TEXT(25) COLLATE NOCASE,
  "date" DATETIME,
  due_date DATETIME,
  vendor_id TEXT(10) COLLATE NOCASE,
  print_check SHORT,
  ref_no TEXT(20) COLLATE NOCASE,
  remark LONGTEXT COLLATE NOCASE,
  total DOUBLE,
  pay_closed_seq_no LONG,
  inv_closed_seq_no LONG
);
CREATE INDEX ix_payment_invoices_closed ON tx_payment_invoices (pay_closed_seq_no);

-- Item groups and their members (an item id and pack size each), given to
-- the point of sale; change_flag "0": not modified since the last export.
CREATE TABLE t_item_group (
  item_group_id TEXT(16) COLLATE NOCASE,
  description TEXT(35) COLLATE NOCASE,
  change_flag TEXT COLLATE NOCASE,
  active YESNO
);
CREATE UNIQUE INDEX ix_item_group_id ON t_item_group (item_group_id);

CREATE TABLE td_item_group (
  item_group_id TEXT(16) COLLATE NOCASE,
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT
);
-- A member once per group; the groups of an item.
CREATE UNIQUE INDEX ix_td_item_group ON td_item_group (item_group_id, id, pack_size);
CREATE INDEX ix_td_item_group_item ON td_item_group (id, pack_size);

-- Promotions (running from begin to end) and the item groups each applies to.
CREATE TABLE t_promotion (
  promotion_id TEXT COLLATE NOCASE,
  description TEXT COLLATE NOCASE,
  change_flag TEXT COLLATE NOCASE,
  "begin" DATETIME,
  "end" DATETIME,
  pricing_scheme SHORT,
  discount_scheme SHORT,
  price DOUBLE,
  discount_type SHORT,
  active YESNO
);
CREATE UNIQUE INDEX ix_promotion_id ON t_promotion (promotion_id);

CREATE TABLE td_promotion (
  promotion_id TEXT COLLATE NOCASE,
  item_group_id TEXT(16) COLLATE NOCASE,
  item_group_quantity DOUBLE,
  discount_type SHORT,
  amount DOUBLE
);
CREATE INDEX ix_td_promotion ON td_promotion (promotion_id, item_group_id);

-- Redemptions: a fixed amount an item carries (t_inv.crv_id), each naming
-- its linked item. crv_id is the key the program assigns (largest + 1).
CREATE TABLE t_crv (
  crv_id INTEGER PRIMARY KEY,
  name TEXT(35) COLLATE NOCASE,
  amount DOUBLE,
  inv_id TEXT(19) COLLATE NOCASE
);

-- Named sort lists of items, each item at its position.
CREATE TABLE t_inv_sorting (
  inv_sorting_id TEXT(16) COLLATE NOCASE,
  sort_number LONG,
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT
);
CREATE INDEX ix_inv_sorting ON t_inv_sorting (inv_sorting_id, sort_number);

-- ---- Payroll hours, register totals, promotion totals ----

-- Worked periods of employees (contact_type "E", schedule_type "HW"); one
-- period of one contact is stored once.
CREATE TABLE t_contact_times (
  schedule_type TEXT(2) COLLATE NOCASE,
  contact_id TEXT COLLATE NOCASE,
  contact_type TEXT(1) COLLATE NOCASE,
  StartDateTime DATETIME,
  EndDateTime DATETIME
);
CREATE UNIQUE INDEX ix_contact_times_period ON t_contact_times (contact_type, contact_id, StartDateTime);

-- A register's named totals per shift and poll: type is a number of the
-- register-total vocabulary, id the total's sub-key; for the period types
-- amount holds a date number.
CREATE TABLE tx_pos_data (
  seq_no LONG,
  register_number LONG,
  poller_seq_no LONG,
  type LONG,
  id TEXT COLLATE NOCASE,
  amount DOUBLE
);
CREATE INDEX ix_pos_data_seq ON tx_pos_data (seq_no, register_number, poller_seq_no, type, id);
CREATE INDEX ix_pos_data_poll ON tx_pos_data (poller_seq_no, register_number);
CREATE INDEX ix_pos_data_period ON tx_pos_data (register_number, type, amount);

-- What each promotion sold per shift, register and poll.
CREATE TABLE tx_promotion_sales_totals (
  seq_no LONG,
  register_number LONG,
  poller_seq_no LONG,
  promotion_id TEXT COLLATE NOCASE,
  ex_list DOUBLE,
  discount DOUBLE,
  qty DOUBLE
);
CREATE INDEX ix_promotion_sales_totals_seq ON tx_promotion_sales_totals (seq_no, register_number, poller_seq_no,
  promotion_id);

-- ---- Fuel: meter readings and totals, levels, grades, tanks ----

-- Service (price) levels; a grade-sales level's meter readings are the
-- shift's sales themselves.
CREATE TABLE t_levels (
  level_no SHORT PRIMARY KEY,
  description TEXT(25) COLLATE NOCASE,
  grade_sales YESNO,
  tab_down YESNO,
  cc_fee DOUBLE,
  credit_percent DOUBLE
);

-- Meter divisors: a grade's volume readings are in units of 1/divisor.
CREATE TABLE t_divisors (
  divisor_no SHORT PRIMARY KEY,
  divisor SHORT
);
CREATE INDEX ix_divisors_divisor ON t_divisors (divisor);

-- Fuel grades, each drawn low_percent from the low product's tank and the
-- rest from the high one's (the same tank for a grade that is not blended).
CREATE TABLE t_grades (
  grade_no SHORT PRIMARY KEY,
  description TEXT(25) COLLATE NOCASE,
  divisor_no SHORT,
  exempt_amount DOUBLE,
  discount DOUBLE,
  road_tax DOUBLE,
  sales_tax_no SHORT,
  diff_fixed_amt DOUBLE,
  diff_percent DOUBLE,
  "WAM?" YESNO,
  low_product SHORT,
  low_percent DOUBLE,
  high_product SHORT
);

-- Per level and grade: the commission paid on fuel sold on commission.
CREATE TABLE t_level_grade_setup (
  level_no SHORT,
  grade_no SHORT,
  commission DOUBLE,
  commission_applies YESNO
);
CREATE UNIQUE INDEX ix_level_grade_setup ON t_level_grade_setup (level_no, grade_no);

-- Pump meter readings, one row per shift, level, grade and pump: money in
-- hundredths and volume in divisor units, as decimal text with leading
-- zeros ("00123" stays text). The rows of sequence 0 are the base readings.
CREATE TABLE tx_meter (
  seq_no LONG,
  level_no SHORT,
  grade_no SHORT,
  pump_no SHORT,
  money TEXT(11) COLLATE NOCASE,
  volume TEXT(11) COLLATE NOCASE
);
CREATE UNIQUE INDEX ix_meter_pump ON tx_meter (seq_no, level_no, grade_no, pump_no);

-- A shift's totals per level and grade.
CREATE TABLE tx_meter_totals (
  seq_no LONG,
  level_no SHORT,
  grade_no SHORT,
  pump_test_money DOUBLE,
  pump_test_volume DOUBLE,
  off_road_money DOUBLE,
  off_road_volume DOUBLE,
  discount_money DOUBLE,
  discount_volume DOUBLE,
  price DOUBLE,
  meter_money DOUBLE,
  meter_volume DOUBLE,
  sales_money DOUBLE,
  sales_volume DOUBLE,
  sales_adjust_volume DOUBLE,
  sales_cost DOUBLE,
  sales_tax DOUBLE,
  road_tax DOUBLE,
  sales_tax_account_no TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ix_meter_totals_grade ON tx_meter_totals (seq_no, level_no, grade_no);

-- Tanks (one row per tank, keyed by tank_no) with the product they hold,
-- its accounts, variance limits and the charts of up to two sticks.
CREATE TABLE t_products (
  tank_no SHORT PRIMARY KEY,
  product_no SHORT,
  description TEXT(25) COLLATE NOCASE,
  position_no SHORT,
  gl_sales TEXT(16) COLLATE NOCASE,
  gl_cogs TEXT(16) COLLATE NOCASE,
  gl_inventory TEXT(16) COLLATE NOCASE,
  daily_vol DOUBLE,
  daily_percent DOUBLE,
  fed_vol_variance DOUBLE,
  fed_percent_variance DOUBLE,
  oilco_vol_variance DOUBLE,
  oilco_percent_variance DOUBLE,
  local_vol_variance DOUBLE,
  local_percent_variance DOUBLE,
  vol DOUBLE,
  oilco_max_water_vol DOUBLE,
  oilco_max_water_depth DOUBLE,
  depth DOUBLE,
  chart_no SHORT,
  chart_no2 SHORT,
  sales_adj DOUBLE
);

-- A shift's stick readings per tank.
CREATE TABLE tx_fuel_inventory (
  seq_no LONG,
  tank_no SHORT,
  fuel_depth DOUBLE,
  fuel_depth2 DOUBLE,
  fuel_vol DOUBLE,
  water_depth DOUBLE,
  water_depth2 DOUBLE,
  water_vol DOUBLE,
  inv_dttm DATETIME
);
CREATE UNIQUE INDEX ix_fuel_inventory_tank ON tx_fuel_inventory (seq_no, tank_no);

-- A shift's book totals per tank.
CREATE TABLE tx_product_totals (
  seq_no LONG,
  tank_no SHORT,
  open_volume DOUBLE,
  sale_volume DOUBLE,
  open_ave_cost DOUBLE,
  ave_cost DOUBLE,
  gross_add_volume DOUBLE,
  net_add_volume DOUBLE,
  sale_money DOUBLE,
  sale_cost DOUBLE,
  add_cost DOUBLE,
  net_pay_volume DOUBLE,
  commission DOUBLE,
  product_price DOUBLE
);
CREATE UNIQUE INDEX ix_product_totals_tank ON tx_product_totals (seq_no, tank_no);

-- One row: whether the station pays for fuel on gross volume.
CREATE TABLE t_fuel_setup (
  use_gross YESNO
);

-- Tank charts: a chart's depth step, and its volume at each step.
CREATE TABLE t_charts (
  chart_no SHORT PRIMARY KEY,
  increment DOUBLE
);
CREATE TABLE td_charts (
  chart_no SHORT,
  increment DOUBLE,
  depth DOUBLE,
  volume DOUBLE
);
CREATE INDEX ix_charts_depth ON td_charts (chart_no, increment, depth);
-- The point-of-sale interface programs, one row per register, launched in
-- import_order: the program run on this machine (poller_program), or, when
-- over_virtual_channel (yes/no) is set, the command lines run on the user's
-- own PC over the remote-desktop channel (vc_command_line to launch the
-- interface, vc_synch_send to synchronise and send).
CREATE TABLE t_interfaces (
  poller_program TEXT COLLATE NOCASE,
  register_number LONG,
  over_virtual_channel YESNO,
  vc_command_line TEXT COLLATE NOCASE,
  vc_synch_send TEXT COLLATE NOCASE,
  import_order LONG
);

-- The EDI download's setup (its first row is used): the folder the
-- invoices are saved into, the EasyLink login (terminal type, login id,
-- password, user name, scan-hold value) and the modem line (phone number,
-- port, baud rate, parity, data and stop bits, init string).
CREATE TABLE t_edi (
  download_path TEXT COLLATE NOCASE,
  terminal_type TEXT COLLATE NOCASE,
  login_id TEXT COLLATE NOCASE,
  password TEXT COLLATE NOCASE,
  user_name TEXT COLLATE NOCASE,
  scan_hold SHORT,
  phone_number TEXT COLLATE NOCASE,
  port SHORT,
  baud LONG,
  parity TEXT COLLATE NOCASE,
  data_bits SHORT,
  stop_bits SHORT,
  init TEXT COLLATE NOCASE
);
