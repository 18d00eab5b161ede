PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TRIGGER IF NOT EXISTS tr AFTER UPDATE ON x WHEN (case when new.a then 1 end) BEGIN
  select case new.a when 1 then 'end;' end;
END;
COMMIT;
.mode csv
