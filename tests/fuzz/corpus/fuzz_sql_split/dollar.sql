create function f() returns int as $$ select 1; $$ language sql;
select $tag$ ; $tag$;