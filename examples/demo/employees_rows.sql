-- The corporation's employees (Jet SQL): contacts of type E with their
-- employee rows, kept in the corporate database.
INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ("E100", "E", "Dana", "Whitfield");
INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ("E101", "E", "Lee", NULL);
INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ("E102", "E", "Kim", "Alvarez");
INSERT INTO td_employee_contacts (id) VALUES ("E100");
INSERT INTO td_employee_contacts (id) VALUES ("E101");
INSERT INTO td_employee_contacts (id) VALUES ("E102");
