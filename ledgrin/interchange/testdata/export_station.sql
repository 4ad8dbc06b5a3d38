-- A station's books over two days for the day-data export's tests (Jet
-- SQL): shift 11 on 3/6/2024, shifts 12 and 13 on 3/7/2024, all closed,
-- and shift 14 open. Shift 12 has something of every section.
INSERT INTO t_settings (key_setting, data) VALUES ("TableVersion", "12");

INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, closed, eos_date_time)
  VALUES (11, #3/6/2024 06:00:00#, 1, #3/6/2024#, 1, #3/6/2024 22:00:00#);
INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, closed, eos_date_time)
  VALUES (12, #3/7/2024 06:00:00#, 1, #3/7/2024#, 1, #3/7/2024 14:00:00#);
INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, closed, eos_date_time)
  VALUES (13, #3/7/2024 14:00:00#, 2, #3/7/2024#, 1, #3/7/2024 22:00:00#);
INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, closed, eos_date_time)
  VALUES (14, #3/8/2024 06:00:00#, 1, #3/8/2024#, 0, NULL);
INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (14, 11, 11);

INSERT INTO t_accounts (account_no, name, gl, type) VALUES ("12", "Beverages", "4120", "D");
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ("14", "Snacks", "4140", "D");
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ("1020", "Checking", "1020-00", "C");
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ("1030", "Card batch", "1030-00", "C");
INSERT INTO t_accounts (account_no, name, gl, type) VALUES ("2310", "Sales tax", "2310-00", "L");

-- Items: a UPC and a numeric id (two elements), an id equal to its UPC (one),
-- a UPC with a dash beside a numeric id (the id only), neither numeric (none);
-- all changed but the last-but-one.
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_list, vendor_item, change_flag)
  VALUES ("4711", 1, "012345678905", 1, "Cola 12 oz can", 12, 1.99, "BC-12", "4");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_list, vendor_item, change_flag)
  VALUES ("049000000443", 12, "049000000443", 12, "", 12, 14.5, NULL, "1");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_list, vendor_item, change_flag)
  VALUES ("5522", 1, "0284-0009", 1, "Potato chips", 14, 1.79, "SN-5", "0");
INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_list, vendor_item, change_flag)
  VALUES ("GUM", 1, "GUM-1", 1, "Mint gum", 14, 0.99, NULL, "4");

-- Fuel: self serve metered, full serve sold by grade; regular and premium in
-- thousandths, diesel without a divisor; gross volumes count.
INSERT INTO t_divisors (divisor_no, divisor) VALUES (2, 1000);
INSERT INTO t_divisors (divisor_no, divisor) VALUES (3, 0);
INSERT INTO t_levels (level_no, description, grade_sales) VALUES (1, "Self serve", False);
INSERT INTO t_levels (level_no, description, grade_sales) VALUES (2, "Full serve", True);
INSERT INTO t_grades (grade_no, description, divisor_no, low_product, low_percent) VALUES (1, "Regular", 2, 1, 100);
INSERT INTO t_grades (grade_no, description, divisor_no, low_product, low_percent) VALUES (2, "Premium", 2, 2, 100);
INSERT INTO t_grades (grade_no, description, divisor_no, low_product, low_percent) VALUES (3, "Diesel", 3, 3, 100);
INSERT INTO t_fuel_setup (use_gross) VALUES (True);

-- Base readings, shift 11's, shift 12's (pump 2 of regular past its
-- eighth digit; premium pump 1 never read before, pump 2 only at the base)
-- and shift 13's.
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 1, "00005000", "00020000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 2, 2, "00000500", "00001000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (11, 1, 1, 1, "00010000", "00040000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (11, 1, 1, 2, "99990000", "99999000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 1, 1, 1, "00013665", "00050500");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 1, 1, 2, "00003665", "00002500");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 1, 2, 1, "00001000", "00003000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 1, 2, 2, "00002500", "00005000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 1, 3, 1, "00000900", "00000007");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (12, 2, 1, 1, "00002000", "00005000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (13, 1, 1, 1, "00015000", "00055000");
INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, pump_test_money, pump_test_volume, price, meter_money,
  meter_volume, sales_money, sales_volume, sales_cost, sales_tax, road_tax, discount_money, discount_volume)
  VALUES (12, 1, 1, 0, 0, 3.659, 36.65, 10.5, 36.65, 10.5, 30.1, 0.82, 1.93, 0.5, 0.1);
INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, price, meter_money, meter_volume)
  VALUES (12, 1, 9, 1.5, 0, 0);
-- The open shift's prices, which the setup's fuel grades carry.
INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, price) VALUES (14, 1, 1, 3.699);
INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, price) VALUES (14, 2, 1, 4.1994);

-- Tank stock: tank 1 stuck at 6:05:09, tank 2 without a time; tank 3 has
-- no book figures and is not sent.
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (12, 1, 54, 6945, 1.5, 12, #3/7/2024 06:05:09#);
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (12, 2, 40, 5000, 0, 0, NULL);
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (12, 3, 30, 3000, 0, 0, NULL);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, gross_add_volume, net_add_volume)
  VALUES (12, 1, 6400, 455, 1000, 990);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, gross_add_volume, net_add_volume)
  VALUES (12, 2, 5000, 0, 0, 0);

-- Sales of shift 12: a sale with an item and a department line and its
-- totals, one with an item line of a lower-case type and no date in, and
-- one without lines (not sent). Shift 13 has another sale.
INSERT INTO tx_sales (id, ref_no, taxable, date_in, date_out, post_type, sale_closed_seq_no, cust_id, total, total_tax,
  included_tax, discount)
  VALUES (501, "R-1", True, #3/7/2024 07:10:00#, #3/7/2024 07:12:00#, "C", 12, "C1001", 4.43, 0.24, 0, 0.1);
INSERT INTO tx_sales (id, ref_no, taxable, date_in, date_out, post_type, sale_closed_seq_no, total)
  VALUES (502, "R-2", False, NULL, #3/7/2024 08:00:00#, "C", 12, 14.5);
INSERT INTO tx_sales (id, ref_no, date_out, sale_closed_seq_no, total) VALUES (503, "R-3", #3/7/2024 09:00:00#, 12, 0);
INSERT INTO tx_sales (id, ref_no, date_out, sale_closed_seq_no, total) VALUES (504, "R-4", #3/7/2024 15:00:00#, 13, 1.99);
INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, pack_size, qty, list, ex_list, discount, dept_no,
  subdepartment, cost, description, employee_id)
  VALUES (501, 1, "I", "4711", 1, 2, 1.99, 3.98, 0.1, 12, 1, 0.42, "Cola 12 oz can", "E7");
INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, pack_size, qty, list, ex_list, discount, dept_no,
  subdepartment, cost, description)
  VALUES (501, 2, "X", "", 0, 1, 0.31, 0.31, 0, 14, 0, 0, "");
INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, pack_size, qty, list, ex_list, dept_no, description)
  VALUES (502, 1, "i", "049000000443", 12, 1, 14.5, 14.5, 12, "Cola case");
INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, pack_size, qty, list, ex_list, dept_no, description)
  VALUES (504, 1, "I", "4711", 1, 1, 1.99, 1.99, 12, "Cola 12 oz can");
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (501, 14, 0.31, 0);
INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (501, 12, 3.88, 0.84);
INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (501, "2310", 0.24);

-- Deposits of shift 12: two of this site, one of site 102 and one to an
-- account the chart lacks (neither sent).
INSERT INTO tx_current_asset_addition (seq_no, site_no, account_no, [date], batch_no, amount, fee, shift)
  VALUES (12, 101, "1030", #3/7/2024#, "B-7", 120.5, 2.41, 1);
INSERT INTO tx_current_asset_addition (seq_no, site_no, account_no, [date], batch_no, amount, fee, shift)
  VALUES (12, 101, "1020", #3/7/2024#, "", 250, 0, 1);
INSERT INTO tx_current_asset_addition (seq_no, site_no, account_no, [date], batch_no, amount, fee, shift)
  VALUES (12, 102, "1020", #3/7/2024#, "", 99, 0, 1);
INSERT INTO tx_current_asset_addition (seq_no, site_no, account_no, [date], batch_no, amount, fee, shift)
  VALUES (12, 101, "9999", #3/7/2024#, "", 5, 0, 1);

-- Vendor documents of shift 12: two fuel deliveries, two paid-outs (one
-- without payments) and a vendor payment.
INSERT INTO tx_invoices (id, type, invoice, [date], vendor_id, total, inv_closed_seq_no, pay_closed_seq_no)
  VALUES (601, "F", "D-100", #3/6/2024#, "FUELCO", 3120.4, 12, NULL);
INSERT INTO tx_invoices (id, type, invoice, [date], vendor_id, total, inv_closed_seq_no, pay_closed_seq_no)
  VALUES (602, "F", "D-101", #3/7/2024#, "FUELCO", 1500, 12, NULL);
INSERT INTO txd_fuel_delivery (id, tank_no, gross, net, unit_cost) VALUES (601, 1, 1000, 990, 2.1);
INSERT INTO txd_fuel_delivery (id, tank_no, gross, net, unit_cost) VALUES (601, 2, 500, 497.5, 2.3);
INSERT INTO txd_fuel_delivery (id, tank_no, gross, net, unit_cost) VALUES (602, 1, 700, 695, 2.14);
INSERT INTO tx_invoices (id, type, invoice, [date], vendor_id, total, inv_closed_seq_no, pay_closed_seq_no)
  VALUES (701, "P", "P-9", #3/7/2024#, "SNACKCO", 42.5, NULL, 12);
INSERT INTO tx_invoices (id, type, invoice, [date], vendor_id, total, inv_closed_seq_no, pay_closed_seq_no)
  VALUES (702, "P", "P-10", #3/7/2024#, "BEVCO", 10, NULL, 12);
INSERT INTO tx_payments (id, account_no, type, check_no, pymnt) VALUES (701, "1010", "P", "", 40);
INSERT INTO tx_payments (id, account_no, type, check_no, pymnt) VALUES (701, "1020", "P", "1207", 2.5);
INSERT INTO tx_payments (id, account_no, type, check_no, pymnt) VALUES (701, "1020", "F", "9", 99);
INSERT INTO tx_payment_invoices (id, type, invoice, [date], vendor_id, total, pay_closed_seq_no)
  VALUES (801, "A", "V-3", #3/7/2024#, "FUELCO", 1500, 12);
INSERT INTO tx_payments (id, account_no, type, check_no, pymnt) VALUES (801, "1020", "A", "1208", 1500);

-- Point-of-sale counts of shift 12 from two registers; shift 11 has none.
INSERT INTO tx_pos_data (seq_no, register_number, poller_seq_no, type, id, amount) VALUES (12, 1, 1, 178, "", 5);
INSERT INTO tx_pos_data (seq_no, register_number, poller_seq_no, type, id, amount) VALUES (12, 2, 1, 178, "", 7);
INSERT INTO tx_pos_data (seq_no, register_number, poller_seq_no, type, id, amount) VALUES (12, 1, 1, 59, "", 2);
