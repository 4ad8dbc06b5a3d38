-- The demo station's merchandise (Jet SQL): a few items, a gift box made of
-- three of them, a purchase closed in the first shift and sales closed in
-- the second, so that quantities on hand count both.
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment,
                   unit_cost, ave_cost, unit_list, open_qty, change_flag)
  VALUES ("COLA12", 1, "049000000443", 1, "Cola 12 oz can", "BEVCO", 12, 1, 0.42, 0.42, 1.29, 0, "0");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment,
                   unit_cost, ave_cost, unit_list, open_qty, change_flag)
  VALUES ("COLA12", 24, "10049000000440", 24, "Cola 12 oz case of 24", "BEVCO", 12, 1, 10.08, 10.08, 24.99, 0, "0");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment,
                   unit_cost, ave_cost, unit_list, open_qty, change_flag)
  VALUES ("CHIPS", 1, "028400090858", 1, "Potato chips 2 oz", "SNACKCO", 14, 2, 0.61, 0.61, 1.79, 6, "0");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment,
                   unit_cost, ave_cost, unit_list, open_qty, change_flag)
  VALUES ("CANDY", 1, "040000424314", 1, "Chocolate bar", "SNACKCO", 14, 3, 0.55, 0.55, 1.49, 20, "0");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment,
                   unit_cost, ave_cost, unit_list, open_qty, change_flag)
  VALUES ("GIFTBOX", 1, "000000777001", 1, "Snack gift box", "", 14, 9, 2.00, 2.00, 5.99, 0, "0");

-- The gift box: two cans, a bag of chips and a chocolate bar.
INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty)
  VALUES ("GIFTBOX", 1, "COLA12", 1, 2);
INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty)
  VALUES ("GIFTBOX", 1, "CHIPS", 1, 1);
INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty)
  VALUES ("GIFTBOX", 1, "CANDY", 1, 1);

-- Two cases of cola and a box of chips bought in shift 1001.
INSERT INTO tx_invoices (id, type, pay_closed_seq_no) VALUES (1, "P", 1001);
INSERT INTO tx_purchases_line_items (purchase_id, line_id, type, inv_id, pack_size, qty, dept_no)
  VALUES (1, 1, "I", "COLA12", 24, 2, 12);
INSERT INTO tx_purchases_line_items (purchase_id, line_id, type, inv_id, pack_size, qty, dept_no)
  VALUES (1, 2, "I", "CHIPS", 1, 30, 14);

-- Sales closed in shift 1002: five cans and three bags of chips.
INSERT INTO tx_sales (id, type, ref_no, sale_closed_seq_no) VALUES (1, "S", "1", 1002);
INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, dept_no)
  VALUES (1, 1, "I", "N", "COLA12", 1, 5, 12);
INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, dept_no)
  VALUES (1, 2, "I", "N", "CHIPS", 1, 3, 14);
