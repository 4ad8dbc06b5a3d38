-- The demo station's vendors and a charge customer (Jet SQL): the vendors
-- of the inventory's items with their payment terms, and a customer who
-- may charge.
-- Beverage Co is paid on the 10th or the 25th (payment terms 3), the snack
-- supplier at the end of the month after the invoice (terms 5), with a check.
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, days, days2, payment_terms_type,
                        print_check)
  VALUES ("BEVCO", "V", "A/P-Vendor", "Beverage Co", "Rita", 10, 25, 3, False);
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, days, days2, payment_terms_type,
                        print_check)
  VALUES ("SNACKCO", "V", "A/P-Vendor", "Snack Supply", NULL, 0, 0, 5, True);

INSERT INTO t_contacts (contact_id, type, contact_name, company_name, add1, city1, state1, zip1)
  VALUES ("C1001", "C", "Tom", "Baker", "2 Dock St", "Harbor City", "CA", "90710");
INSERT INTO td_customer_contacts (id, title, charge, apply_finance_charge, remark_on_statement, require_po,
                                  statements_per_month, limit, auto_link_payments)
  VALUES ("C1001", "MR", True, False, False, True, 2, 1500, True);
