-- What the demo station's purchases need (Jet SQL, after the accounts,
-- inventory and contacts rows): the fuel vendor, the extra charges its
-- deliveries carry into the two tanks, the departments of the merchandise
-- the snack vendor sells, and the merchandise marked as inventory items.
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

-- The departments of the cola and the snacks.
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("12", "Beverages", "4500", "DE", 5);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("14", "Snacks", "4600", "DE", 6);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("12", 12, 35, "A", 1, 0, 0, 0, 1, "5500", "1300", True);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("14", 14, 40, "A", 1, 0, 0, 0, 1, "5600", "1300", True);

UPDATE t_inv SET inv_type = "I" WHERE inv_type IS NULL;
INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ("CHIPS", 1, "SNACKCO", "SN-0858");
