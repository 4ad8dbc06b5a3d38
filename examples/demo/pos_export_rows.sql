-- What the point-of-sale and payroll exports of the demo station read (Jet
-- SQL): two item groups in use by a promotion running to 2099, an inactive
-- group and an inactive promotion, the tanks' stick readings and book
-- figures of the two closed shifts, an employee's hours and commissions.
INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ("SODA", "Sodas", "1", TRUE);
INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ("SNACK", "Snacks", "1", TRUE);
INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ("XMAS", "Old gifts", "1", FALSE);
INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ("SODA", "COLA12", 1);
INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ("SNACK", "CHIPS", 1);
INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ("SNACK", "CANDY", 1);
INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ("XMAS", "GIFTBOX", 1);
INSERT INTO t_promotion (promotion_id, description, begin, end, pricing_scheme, discount_scheme, price,
                         discount_type, active, change_flag)
  VALUES ("MEAL", "Soda and a snack", #3/1/2009#, #12/31/2099#, 1, 1, 2.99, 1, TRUE, "1");
INSERT INTO t_promotion (promotion_id, description, begin, end, discount_type, active, change_flag)
  VALUES ("WINTER", "Winter deal", #12/1/2008#, #2/28/2009#, 2, FALSE, "1");
INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, discount_type, amount)
  VALUES ("MEAL", "SODA", 1, 0, 0);
INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, discount_type, amount)
  VALUES ("MEAL", "SNACK", 1, 1, 0.5);
INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ("WINTER", "XMAS");

INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (1001, 1, 72.5, 6400.2, 0.5, 4, #3/2/2009 05:50:00#);
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (1001, 2, 64, 5300, 0, 0, #3/2/2009 05:52:00#);
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (1002, 1, 72.5, 6399.8, 0.5, 4, #3/2/2009 17:50:00#);
INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm)
  VALUES (1002, 2, 60, 4950, 0, 0, #3/2/2009 17:52:00#);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money)
  VALUES (1001, 1, 6400, 0, 1.85, 1.85, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money)
  VALUES (1001, 2, 5300, 0, 2.10, 2.10, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money)
  VALUES (1002, 1, 6400, 0, 1.85, 1.85, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money)
  VALUES (1002, 2, 5300, 350, 2.10, 2.10, 0, 0, 1011.5, 735, 0, 0, 0);

INSERT INTO t_contacts (contact_id, type, contact_name, external_id) VALUES ("E100", "E", "Dana", "PR-0100");
INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime)
  VALUES ("E100", "E", "RE", #3/2/2009 06:00:00#, 0.3333333333);
INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime)
  VALUES ("E100", "E", "O1", #3/2/2009 14:00:00#, 0.0625);
INSERT INTO tx_sales_commissions (id, emp_id, seq_no) VALUES (1, "E100", 1001);
INSERT INTO txd_sales_commissions (id, type, amount, sale, gp) VALUES (1, "LUBE", 4.5, 90, 30);
