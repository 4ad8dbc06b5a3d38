-- A day of documents for examples/accounting_export.vbs, in SQLite's own
-- SQL (dates as OLE date numbers: 39874 is 3/2/2009), added by scripts/demo
-- with sqlite3 once the other examples have run. Station 101's books: the
-- G/L numbers the receivables and payables products ask for, two charge
-- sales on account (one a credit below zero), two collection sales, a
-- vendor's invoice and a fuel delivery paid through A/P, all closed in the
-- evening shift 1002.
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('A/R', 'Receivables', '1200', 'AR');
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('SALES TAX', 'Sales tax', '2310', 'LT');
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('CASH', 'Cash', '1010', 'CA');
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('A/P', 'Payables', '2000', 'LP');
INSERT INTO tx_sales (id, type, cust_id, ref_no, taxable, date_in, date_out, po_number, total, total_tax,
  included_tax, discount, post_type, sale_closed_seq_no)
  VALUES (9001, 'S', 'C1001', 'CH-501', -1, 39874.6041666667, 39904, 'PO-88', 42.5, 2.5, 0, 0, 'C', 1002);
INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no)
  VALUES (9002, 'S', 'C1001', 'CR-77', 39874.6875, -12.75, 1002);
INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (9001, 2, 42.5);
INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (9002, 2, -12.75);
INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (9001, '2310', 2.5);
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (9001, 2, 30, 21);
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (9001, 1, 10, 0);
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (9002, 3, -12.75, 0);
INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (9003, 'C', 'C1001', 'PAY-9', 1002);
INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (9004, 'C', 'C1001', 'ADJ-2', 1002);
INSERT INTO tx_invoices (id, type, invoice, date, due_date, vendor_id, po, print_check, ref_no, remark, total,
  pay_closed_seq_no) VALUES (9101, 'P', 'BEV-4410', 39874, 39884, 'BEVCO', 'PO-12', -1, 'R-31', 'Weekly order',
  86.4, 1002);
INSERT INTO tx_invoices (id, type, invoice, date, due_date, vendor_id, total, pay_closed_seq_no)
  VALUES (9102, 'F', 'HF-88131', 39874, 39889, 'HARBORFUEL', 18412.5, 1002);
INSERT INTO tx_payments (id, account_no, type) VALUES (9101, 'A/P-Vendor', 'P');
INSERT INTO tx_payments (id, account_no, type) VALUES (9102, 'A/P-Vendor', 'F');
INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (9101, '3', 80, 120);
INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (9101, '6010', 6.4, 0);
INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (9102, 1, 9000, 125);
INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (9102, 2, 9200, 0);
INSERT INTO txd_fuel_delivery_taxes (id, tank_no, amount) VALUES (9102, 1, 87.5);
