-- The setup database: the sites of a station group and the corporations they
-- belong to, with the setup database's own settings. Column types are the Jet
-- types of platform/dao/column_type.h; text compares without regard to case.
-- A text column whose width the system does not fix is TEXT, Jet's widest
-- text column (255 characters).

-- Settings of the setup database, one row per key; the row "Version" holds
-- the setup-database version as text (location numbers from 40, e-mail
-- addresses from 9).
CREATE TABLE t_zovsetup_settings (
  key_setting TEXT COLLATE NOCASE,
  data TEXT COLLATE NOCASE
);
CREATE INDEX ix_zovsetup_settings_key_setting ON t_zovsetup_settings (key_setting);

-- One row per site (station); paths may be Windows paths, mapped through the
-- drive overrider when a station is opened.
CREATE TABLE t_sites (
  site_no SHORT,
  location_num TEXT COLLATE NOCASE,
  data_location TEXT COLLATE NOCASE,
  replica_corp_data_location TEXT COLLATE NOCASE,
  corp_no SHORT,
  email TEXT COLLATE NOCASE
);
-- Sites are looked up by number (opening a station) and by location number.
CREATE INDEX ix_sites_site_no ON t_sites (site_no);
CREATE INDEX ix_sites_location_num ON t_sites (location_num);

-- Corporations: the corporate database that their sites share and the site
-- that keeps it.
CREATE TABLE t_corp (
  corp_no SHORT,
  name TEXT COLLATE NOCASE,
  corp_data_location TEXT COLLATE NOCASE,
  corp_site_no SHORT
);
CREATE INDEX ix_corp_corp_no ON t_corp (corp_no);

-- Category managers: users of the setup, the zones (groups of sites), and
-- the departments each user manages in each of his zones.
CREATE TABLE t_user (
  uid LONG,
  user_name TEXT COLLATE NOCASE
);
CREATE INDEX ix_user_uid ON t_user (uid);
CREATE INDEX ix_user_user_name ON t_user (user_name);

CREATE TABLE t_zones (
  zone_num SHORT
);
CREATE INDEX ix_zones_zone_num ON t_zones (zone_num);

-- The sites of each zone; a site may belong to several zones.
CREATE TABLE td_zones (
  zone_num SHORT,
  site_no SHORT
);
CREATE INDEX ix_td_zones_zone_num ON td_zones (zone_num);
CREATE INDEX ix_td_zones_site_no ON td_zones (site_no);

-- The zones a user manages, and in each the departments.
CREATE TABLE t_category_manager (
  user_id LONG,
  zone_id SHORT
);
CREATE INDEX ix_category_manager_user_zone ON t_category_manager (user_id, zone_id);

CREATE TABLE td_category_manager_departments (
  user_id LONG,
  zone_id SHORT,
  dept_no SHORT
);
CREATE INDEX ix_category_manager_departments_user_zone ON td_category_manager_departments (user_id, zone_id);
