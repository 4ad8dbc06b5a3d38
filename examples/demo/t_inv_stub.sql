-- The inventory's item table, as far as the subdepartments list reads it:
-- scripts/demo and the example's test add it to the station schema while
-- the schema does not hold the inventory's own t_inv.
CREATE TABLE t_inv (
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  description TEXT(35) COLLATE NOCASE,
  department SHORT,
  subdepartment SHORT
);
