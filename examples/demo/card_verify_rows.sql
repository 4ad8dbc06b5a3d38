-- The card deposits of the demo's card-batch verification (Jet SQL): two
-- deposits of station 101 waiting to be checked against the processor's report.
INSERT INTO t_verify_temp ([date], batch_no, amount, site_no, fee, net, verified, changed)
  VALUES (#3/2/2009#, "0417", 812.40, 101, 0, 0, False, False);
INSERT INTO t_verify_temp ([date], batch_no, amount, site_no, fee, net, verified, changed)
  VALUES (#3/3/2009#, "0418", 655.15, 101, 0, 0, False, False);
