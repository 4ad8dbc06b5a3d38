-- The corporation's vendors on account (Jet SQL, corporate database): the
-- vendors whose charges the sites book as A/P transactions, numbered as the
-- outside payables program numbers them, with their G/L numbers; Harbor Fuel
-- is paid through its own system and has no such number.
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, gl, days, days2, payment_terms_type,
                        print_check)
  VALUES ("00042", "V", "A/P-Vendor", "Harbor Oil", "Sam", "2100", 30, 0, 2, True);
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, gl, days, days2, payment_terms_type,
                        print_check)
  VALUES ("00117", "V", "A/P-Vendor", "Bay Snacks", "Ana", "2110", 15, 0, 2, True);
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, gl, days, days2, payment_terms_type,
                        print_check)
  VALUES ("HARBORFUEL", "V", "A/P-Vendor", "Harbor Fuel", "Dale", NULL, 15, 0, 2, False);
