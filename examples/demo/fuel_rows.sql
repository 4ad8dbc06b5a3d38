-- The demo station's fuel (Jet SQL): two service levels (full serve is sold
-- by grade: its meters count the shift's sales), three grades metered in
-- thousandths of a gallon, mid grade blended 60/40 from the regular and
-- premium tanks, three tanks (regular with a stick chart in steps of 12
-- inches), the fuel sales tax, the pumps' base readings and the readings the
-- previous shift closed with, and the open shift's book figures per tank.
INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 100);
INSERT INTO t_divisors (divisor_no, divisor) VALUES (2, 1000);
INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type)
  VALUES (20, "Fuel sales tax", "2350", 0.0225, 0, "S");

INSERT INTO t_levels (level_no, description, grade_sales, tab_down, cc_fee, credit_percent)
  VALUES (1, "Self serve", False, False, 0.10, 2.5);
INSERT INTO t_levels (level_no, description, grade_sales, tab_down, cc_fee, credit_percent)
  VALUES (2, "Full serve", True, True, 0, 0);

INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no,
  diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product)
  VALUES (1, "Regular", 2, 0, 0.03, 0.184, 20, 0, 0, False, 1, 100, 1);
INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no,
  diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product)
  VALUES (2, "Premium", 2, 0, 0, 0.184, 20, 0, 0, False, 2, 100, 2);
INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no,
  diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product)
  VALUES (3, "Plus", 2, 0, 0, 0.184, 20, 0, 0, False, 1, 60, 2);
INSERT INTO t_level_grade_setup (level_no, grade_no, commission, commission_applies) VALUES (1, 2, 0.04, False);

INSERT INTO t_products (tank_no, product_no, description, position_no, gl_sales, gl_cogs, gl_inventory, daily_vol,
  daily_percent, vol, oilco_max_water_vol, oilco_max_water_depth, depth, chart_no, chart_no2, sales_adj)
  VALUES (1, 1, "Regular unleaded", 1, "4510", "5510", "1410", 120, 0.5, 12000, 50, 2, 96, 1, 0, 1);
INSERT INTO t_products (tank_no, product_no, description, position_no, gl_sales, gl_cogs, gl_inventory, daily_vol,
  daily_percent, vol, oilco_max_water_vol, oilco_max_water_depth, depth, chart_no, chart_no2, sales_adj)
  VALUES (2, 2, "Premium unleaded", 2, "4520", "5520", "1420", 0, 0, 8000, 40, 2, 96, 0, 0, 1);
INSERT INTO t_products (tank_no, product_no, description, position_no, gl_sales, gl_cogs, gl_inventory, daily_vol,
  daily_percent, vol, oilco_max_water_vol, oilco_max_water_depth, depth, chart_no, chart_no2, sales_adj)
  VALUES (3, 3, "Diesel", 3, "4530", "5530", "1430", 0, 0, 6000, 30, 2, 72, 0, 0, 1);
INSERT INTO t_fuel_setup (use_gross) VALUES (False);

INSERT INTO t_charts (chart_no, increment) VALUES (1, 12);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 0, 0);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 12, 866);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 24, 2346);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 36, 4110);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 48, 6000);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 60, 7890);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 72, 9654);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 84, 11134);
INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 12, 96, 12000);

-- Base readings (sequence 0), then what shift 1002 closed with: money in
-- cents, volume in thousandths.
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (0, 1, 1, 1, "00012345678", "00054321000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (0, 1, 1, 2, "00009876543", "00043210000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (0, 1, 2, 1, "00004500000", "00016000000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (0, 1, 3, 1, "00002000000", "00008000000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (0, 2, 1, 1, "00000000000", "00000000000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (1002, 1, 1, 1, "00012500000", "00055000000");
INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume)
  VALUES (1002, 1, 1, 2, "00010000000", "00043800000");

INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume)
  VALUES (1003, 1, 6400, 0, 1.85, 1.85, 0, 0, 0, 0, 0, 0);
INSERT INTO tx_product_totals (seq_no, tank_no, open_volume, sale_volume, open_ave_cost, ave_cost, gross_add_volume,
  net_add_volume, sale_money, sale_cost, add_cost, net_pay_volume)
  VALUES (1003, 2, 5300, 0, 2.10, 2.10, 0, 0, 0, 0, 0, 0);
