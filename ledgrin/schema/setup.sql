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

-- Corporations: the corporate database that their sites share and the site
-- that keeps it.
CREATE TABLE t_corp (
  corp_no SHORT,
  name TEXT COLLATE NOCASE,
  corp_data_location TEXT COLLATE NOCASE,
  corp_site_no SHORT
);

-- Category managers: users of the setup, the zones (groups of sites), and
-- the departments each user manages in each of his zones.
CREATE TABLE t_user (
  uid LONG,
  user_name TEXT COLLATE NOCASE
);

CREATE TABLE t_zones (
  zone_num SHORT
);

-- The sites of each zone; a site may belong to several zones.
CREATE TABLE td_zones (
  zone_num SHORT,
  site_no SHORT
);

-- The zones a user manages, and in each the departments.
CREATE TABLE t_category_manager (
  user_id LONG,
  zone_id SHORT
);

CREATE TABLE td_category_manager_departments (
  user_id LONG,
  zone_id SHORT,
  dept_no SHORT
);
