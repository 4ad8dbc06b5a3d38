-- The work database of a card-batch verification ("Ledgrin.CreditCardVerificationTemp"):
-- the client fills t_verify_temp with the card deposits to check and reads
-- back which were verified, with their fee and net amount, and the report
-- lines as t_temp_credit_card_verify_report. The object creates neither table.
CREATE TABLE t_verify_temp (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  "date" DATETIME,
  batch_no TEXT(255) COLLATE NOCASE,
  amount DOUBLE,
  site_no LONG,
  fee DOUBLE,
  net DOUBLE,
  verified YESNO DEFAULT 0,
  verified_seq_no LONG,
  changed YESNO DEFAULT 0
);
CREATE INDEX ix_verify_temp_amount ON t_verify_temp (amount);
CREATE INDEX ix_verify_temp_batch ON t_verify_temp (batch_no);

CREATE TABLE t_temp_credit_card_verify_report (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  imported YESNO DEFAULT 0,
  exception YESNO DEFAULT 0,
  inv_date TEXT(255) COLLATE NOCASE,
  batch TEXT(255) COLLATE NOCASE,
  location TEXT(255) COLLATE NOCASE,
  marlix_mapped_site TEXT(5) COLLATE NOCASE,
  inv_amount DOUBLE,
  fee DOUBLE,
  net DOUBLE
);
CREATE INDEX ix_verify_report_location ON t_temp_credit_card_verify_report (location, fee);
