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
