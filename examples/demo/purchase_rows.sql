-- What the demo station's purchases need (Jet SQL, after the accounts,
-- inventory, contacts and sales rows): the fuel vendor, the extra charges
-- its deliveries carry into the two tanks, the snack vendor's code for the
-- chips, and the merchandise marked as inventory items.
-- Harbor Fuel is paid net 15 days after the invoice, on the gross volume
-- delivered.
INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, days, days2, payment_terms_type,
                        last_pay_on_gross_or_net, print_check)
  VALUES ("HARBORFUEL", "V", "A/P-Vendor", "Harbor Fuel", "Dale", 15, 0, 2, "G", False);

-- Freight (the extra charge 4, 2 %) on the line total of every delivery into
-- tank 1 or 2; an environmental fee on tank 2's net volume, prepaid by the
-- vendor, is not charged.
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (5, "Environmental fee", NULL, 0.001, 0, "X");
INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) VALUES (4, 1, True, False, 2);
INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) VALUES (4, 2, True, False, 2);
INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) VALUES (5, 2, True, True, 0);

UPDATE t_inv SET inv_type = "I" WHERE inv_type IS NULL;
INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ("CHIPS", 1, "SNACKCO", "SN-0858");
