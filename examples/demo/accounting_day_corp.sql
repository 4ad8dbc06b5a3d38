-- The corporate side of accounting_day.sql (SQLite's own SQL, added by
-- scripts/demo with sqlite3 to CORP.DB): the customer's id in the
-- receivables product, the A/P charge of the vendor's invoice (the fuel
-- delivery's is not booked yet), two of the customer's charges at site 101
-- and one at site 102, and the two collections: one paying three charges by
-- check, one a correction of -8.
INSERT INTO t_contacts (contact_id, type, company_name, external_id) VALUES ('C1001', 'C', 'Baker', 'BAKER-01');
INSERT INTO tx_ap (id, stat_no, invoice_id, invoice, vendor_id, total, charges, account_no, seq_no)
  VALUES (9501, 101, 9101, 'BEV-4410', 'BEVCO', 86.4, 86.4, 'A/P-Vendor', 1002);
INSERT INTO tx_ar (id, type, cust_id, stat_no, amount, ref_no) VALUES (9601, 'C', 'C1001', 101, 20, 'CH-480');
INSERT INTO tx_ar (id, type, cust_id, stat_no, amount, ref_no) VALUES (9602, 'C', 'C1001', 101, 15.5, 'CH-481');
INSERT INTO tx_ar (id, type, cust_id, stat_no, amount, ref_no) VALUES (9603, 'C', 'C1001', 102, 4.5, 'CH-12');
INSERT INTO tx_ar_collections (id, site_no, collection_id, cust_id, check_no) VALUES (9701, 101, 9003, 'C1001', 2215);
INSERT INTO tx_ar_collections (id, site_no, collection_id, cust_id, check_no) VALUES (9702, 101, 9004, 'C1001', NULL);
INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (9701, 9601, 20);
INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (9701, 9602, 15.5);
INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (9701, 9603, 4.5);
INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (9702, 9601, -8);
