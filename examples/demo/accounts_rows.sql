-- The demo station's chart of accounts and tax setup (Jet SQL): taxes and
-- tax groups, four sales departments with their opening adjustments and
-- the open shift's totals, current assets, expenses and liabilities with
-- openings and shift totals, labour rates and services, subdepartments and
-- two inventory items that use them.
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (1, "State sales tax", "2310", 0.0725, 0, "S");
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (2, "County tax", "2320", 0.01, 0, "S");
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (3, "Cigarette excise", "2330", 0, 0.85, "S");
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (4, "Freight", NULL, 0.02, 0, "X");

INSERT INTO t_tax_groups (id, description) VALUES ("FOOD", "Prepared food");
INSERT INTO t_tax_groups (id, description) VALUES ("TOBACCO", "Tobacco products");
INSERT INTO t_tax_groups (id, description) VALUES ("EXEMPT", "Tax exempt");
INSERT INTO td_tax_groups (id, tax_no) VALUES ("FOOD", 1);
INSERT INTO td_tax_groups (id, tax_no) VALUES ("FOOD", 2);
INSERT INTO td_tax_groups (id, tax_no) VALUES ("TOBACCO", 1);
INSERT INTO td_tax_groups (id, tax_no) VALUES ("TOBACCO", 3);

-- Departments: a department is an account of type DE with a detail row of
-- the same number. "I": the taxes are included in the list prices.
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("2", "Groceries", "4100", "DE", 1);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("3", "Beer & wine", "4200", "DE", 2);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("4", "Tobacco", "4300", "DE", 3);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("5", "Car wash", "4400", "DE", 4);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("2", 2, 30, "A", 1, 0, 0, 0, 1, "5100", "1300", True);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("3", 3, 25, "I", 1, 2, 0, 0, 1, "5200", "1300", True);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("4", 4, 12, "I", 1, 3, 0, 0, 2, "5300", "1300", True);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, inventory_item)
  VALUES ("5", 5, 60, "A", 0, 0, 0, 0, 3, False);
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount) VALUES (0, 2, 100);
INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (0, "2", 70);
INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (1003, "2", 845.1, 591.57);
INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (1003, "3", 410, 307.5);
INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (1003, "4", 1200.5, 1056.44);
INSERT INTO tx_purchases_department_totals (seq_no, account_no, list, cost) VALUES (1003, "3", 600, 450);

-- Current assets, expenses and liabilities; openings are the rows with a
-- zero key.
INSERT INTO t_accounts (account_no, name, gl, type, sort, auto_verify, auto_corp_transfer)
  VALUES ("1010", "Cash in drawer", "1010", "CA", 1, True, False);
INSERT INTO t_accounts (account_no, name, gl, type, sort, auto_verify, auto_corp_transfer)
  VALUES ("1020", "Checking", "1020", "CB", 2, False, True);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("6010", "Utilities", "6010", "EX", 1);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("6020", "Repairs", "6020", "EX", 2);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("2310", "Sales tax payable", "2310", "LT", 1);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("2400", "Lottery payable", "2400", "LL", 2);
INSERT INTO tx_current_asset_addition (seq_no, account_no, [date], amount, verified, site_no)
  VALUES (0, "1010", #12/30/1899#, 200, True, 101);
INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (0, "2400", 500);
INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (1003, "1010", "CA", 1520.4, 1500);
INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (1003, "6020", "EX", 0, 85.5);
INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (1003, "2400", "LL", 300, 0);

-- Labour.
INSERT INTO t_rates (id, description, rate) VALUES ("STD", "Standard labor", 65);
INSERT INTO t_rates (id, description, rate) VALUES ("SR", "Senior technician", 85);
INSERT INTO t_services (id, dept_no, rate_id, description, memo) VALUES ("OIL", 5, "STD", "Oil change", NULL);
INSERT INTO t_services (id, dept_no, rate_id, description, memo)
  VALUES ("TIRE", 5, "SR", "Tire rotation", "Includes a pressure check.");

-- Subdepartments, and items that use them; the craft sampler's
-- subdepartment 5 has no row of its own.
INSERT INTO t_subdepartments (dept_no, subdepartment, name, maintain_mgn, subdept_margin, mgn_list_last_digit_5_9)
  VALUES (3, 1, "Domestic beer", True, 24, True);
INSERT INTO t_subdepartments (dept_no, subdepartment, name, maintain_mgn, subdept_margin, mgn_list_last_digit_5_9)
  VALUES (3, 2, "Imported beer", True, 28, False);
INSERT INTO t_subdepartments (dept_no, subdepartment, name, maintain_mgn, subdept_margin, mgn_list_last_digit_5_9)
  VALUES (4, 1, "Cigarettes", False, 0, False);
INSERT INTO t_inv (id, pack_size, description, department, subdepartment) VALUES ("CRAFT", 1, "Craft sampler", 3, 5);
INSERT INTO t_inv (id, pack_size, description, department, subdepartment) VALUES ("MARL", 1, "Cigarettes", 4, 1);
