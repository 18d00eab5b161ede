create table documents (
  id integer primary key,
  ext varchar(16),
  content blob
);
