-- Head office's setup database (Jet SQL): it keeps its own copy of site
-- 101's books, which the ZOVDATA example brings up to date.
INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ("Version", "40");

INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email)
  VALUES (101, "HB-101", "C:\VORN\OFFICE\S101.DB", NULL, NULL, "office@harbor.example");
