-- Head office's copy of site 101's books (Jet SQL): only the last shift of
-- February has reached it so far, and is open there.
INSERT INTO t_settings (key_setting, data) VALUES ("TableVersion", "12");

INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, seq_date, name, num_shifts, closed, adjust)
  VALUES (501, #2/28/2009 18:00:00#, 2, #2/28/2009#, "Evening", 2, 1, 0);

INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no, beg_prior_year_seq_no)
  VALUES (501, 501, 501, NULL);

-- The meter divisors of the station's grades.
INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 100);
INSERT INTO t_divisors (divisor_no, divisor) VALUES (2, 1000);
