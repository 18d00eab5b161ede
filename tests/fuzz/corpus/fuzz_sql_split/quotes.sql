create table t(a text default ';');
-- c;
insert into t values ('it''s; fine');
/* ; */ select 1;