-- What the demo station's sale needs besides its inventory, customers and
-- chart of accounts (Jet SQL): the departments of the inventory's items,
-- both taxed on top of their prices (beverages at the state and county
-- rates, snacks at the state rate).
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("12", "Beverages", "4120", "DE", 5);
INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ("14", "Snacks", "4140", "DE", 6);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("12", 12, 35, "A", 1, 2, 0, 0, 1, "5120", "1300", True);
INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no,
  group_no, gl_cogs, gl_inventory, inventory_item)
  VALUES ("14", 14, 40, "A", 1, 0, 0, 0, 1, "5140", "1300", True);
