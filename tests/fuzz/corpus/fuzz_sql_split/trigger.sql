create trigger tr after insert on t begin update t set a = 1; delete from t; end;
select 1;