-- A demo station database (Jet SQL): a few settings and three shifts, the
-- last one open.
INSERT INTO t_settings (key_setting, data) VALUES ("TableVersion", "12");
INSERT INTO t_settings (key_setting, data) VALUES ("EMailSMTPServer", "mail.harbor.example");
INSERT INTO t_settings (key_setting, data) VALUES ("TZSiteZone", "Pacific Standard Time");

INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, name, num_shifts, closed, adjust, eos_date_time)
  VALUES (1001, #3/2/2009 06:00:00#, 1, #3/2/2009#, "Morning", 2, 1, 0, #3/2/2009 18:00:00#);
INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, name, num_shifts, closed, adjust, eos_date_time)
  VALUES (1002, #3/2/2009 18:00:00#, 2, #3/2/2009#, "Evening", 2, 1, 0, #3/3/2009 06:00:00#);
INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, name, num_shifts, closed, adjust)
  VALUES (1003, #3/3/2009 06:00:00#, 1, #3/3/2009#, "Morning", 2, 0, 0);

INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no, beg_prior_year_seq_no)
  VALUES (1003, 1001, 1001, NULL);

-- A value map: the point-of-sale system's fuel grade codes to the station's.
INSERT INTO td_maps (map_id, source_value, dest_value) VALUES ("GRADES", "001", "1");
INSERT INTO td_maps (map_id, source_value, dest_value) VALUES ("GRADES", "002", "2");
INSERT INTO td_maps (map_id, source_value, dest_value) VALUES ("GRADES", "003", "3");

-- The point-of-sale interface of register 1, run on the user's own PC over
-- the remote-desktop channel (examples/remote_command.vbs gives it the
-- command line for this machine).
INSERT INTO t_interfaces (poller_program, register_number, over_virtual_channel, vc_command_line, vc_synch_send,
  import_order) VALUES ("C:\VORN\POLL\POLLER.EXE", 1, True, NULL, NULL, 1);

-- The station's own site number, by which its collections are found.
UPDATE t_current SET stat_no = 101;
