SET TERM ^ ;
create procedure p as begin exit; end^
SET TERM ; ^
select 1 from rdb$database;