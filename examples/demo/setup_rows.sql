-- The demo's setup database (Jet SQL): two sites, the first with its
-- corporation's database. Paths are stored as the Windows machines wrote
-- them; the demo maps C:\VORN\ to its own folder through the drive overrider.
INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ("Version", "40");

INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no)
  VALUES (1, "Harbor Fuels", "C:\VORN\DATA\CORP\CORP.DB", 101);

INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email)
  VALUES (101, "HB-101", "C:\VORN\DATA\S101\STATION.DB", "C:\VORN\XFER", 1, "site101@harbor.example");
INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email)
  VALUES (102, "HB-102", "C:\VORN\DATA\S102\STATION.DB", NULL, NULL, "site102@harbor.example");
-- A remote site of the corporation, whose head office is site 101: they
-- exchange site data by e-mail (examples/site_transfer.vbs), each into its
-- own transfer folder.
INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email)
  VALUES (103, "HB-103", "C:\VORN\DATA\S103\STATION.DB", "C:\VORN\XFER103", 1, "site103@harbor.example");

-- Category managers: zone 1 holds both sites and zone 2 site 101 alone.
-- Dana manages departments 3 and 12 in zone 1 and 7 and 12 in zone 2; Lee
-- manages none.
INSERT INTO t_zones (zone_num) VALUES (1);
INSERT INTO t_zones (zone_num) VALUES (2);
INSERT INTO td_zones (zone_num, site_no) VALUES (1, 101);
INSERT INTO td_zones (zone_num, site_no) VALUES (1, 102);
INSERT INTO td_zones (zone_num, site_no) VALUES (2, 101);

INSERT INTO t_user (uid, user_name) VALUES (1, "Dana");
INSERT INTO t_user (uid, user_name) VALUES (2, "Lee");

INSERT INTO t_category_manager (user_id, zone_id) VALUES (1, 1);
INSERT INTO t_category_manager (user_id, zone_id) VALUES (1, 2);
INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 1, 3);
INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 1, 12);
INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 2, 7);
INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 2, 12);
