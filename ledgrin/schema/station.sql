-- The station database (a corporate database has the same tables): the
-- station's settings and its shift sequences. Column types are the Jet types
-- of platform/dao/column_type.h; text compares without regard to case. A text
-- column whose width the system does not fix is TEXT, Jet's widest text
-- column (255 characters).

-- The station's configuration as key/value text rows.
CREATE TABLE t_settings (
  key_setting TEXT COLLATE NOCASE,
  data TEXT COLLATE NOCASE
);
-- One row per key (compared without regard to case): a writer that meets a
-- key added meanwhile by another edits that row instead.
CREATE UNIQUE INDEX ix_settings_key_setting ON t_settings (key_setting);

-- One row per shift. beg_time and end_time are times of day on the zero date
-- (30 December 1899); closed and adjust are 0/1 flags.
CREATE TABLE t_sequence (
  seq_no INTEGER PRIMARY KEY AUTOINCREMENT,
  seq_dttm DATETIME,
  site_no SHORT,
  shift_no SHORT,
  seq_date DATETIME,
  name TEXT(50) COLLATE NOCASE,
  ph1 TEXT(50) COLLATE NOCASE,
  reg_no TEXT(16) COLLATE NOCASE,
  beg_time DATETIME,
  end_time DATETIME,
  num_shifts SHORT,
  closed SHORT,
  adjust SHORT
);
-- Shifts are listed and found by their start.
CREATE INDEX ix_sequence_seq_dttm ON t_sequence (seq_dttm);

-- One row: the open shift and the first shifts of the current month, year and
-- prior year.
CREATE TABLE t_current (
  seq_no LONG,
  beg_month_seq_no LONG,
  beg_year_seq_no LONG,
  beg_prior_year_seq_no LONG
);

-- Value maps: each map (map_id) pairs a source value with the station's own
-- value; the map reader loads one map into a string-map object.
CREATE TABLE td_maps (
  map_id TEXT COLLATE NOCASE,
  source_value TEXT COLLATE NOCASE,
  dest_value TEXT COLLATE NOCASE
);
CREATE INDEX ix_maps_map_id ON td_maps (map_id);
