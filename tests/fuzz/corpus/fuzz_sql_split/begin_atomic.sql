\restrict k
create function f(a int) returns int language sql
begin atomic
  select case when a > 0 then 1 else 0 end;
end;
create rule r as on insert to t do also (insert into a values (1); insert into b values (2));
select E'it\'s;', $q$ ; $q$, /* a /* b; */ c; */ 1;
\unrestrict k
