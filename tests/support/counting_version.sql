-- The form the version before this one gave a record server's database, put
-- on a database of this version's form with that version's own statements:
-- the record counts kept in the catalog (its columns records and dupes),
-- through a trigger on every record table (and one more on a file with
-- duplicates) that calls brq_counted(). Run as the owner of the catalog.
-- That version's programs' role could also change the catalog: its set-up
-- gave the role SELECT, INSERT, UPDATE and DELETE on every table the owner
-- of the database made, by the owner's default privileges (ALTER DEFAULT
-- PRIVILEGES FOR ROLE brqadmin GRANT ... ON TABLES TO brq, made before any
-- table was). Both are granted by whoever runs this, who knows the roles:
-- the rights on the tables there are now, and the default privileges.
ALTER TABLE brq_file ADD COLUMN records bigint NOT NULL DEFAULT 0, ADD COLUMN dupes bigint NOT NULL DEFAULT 0;

CREATE FUNCTION brq_counted() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
  file integer := TG_ARGV[0]::integer;
  newer boolean := false;
  older boolean := false;
  others constant text := format('SELECT EXISTS(SELECT 1 FROM %I.%I WHERE k = $1 AND id <> $2)',
                                 TG_TABLE_SCHEMA, TG_TABLE_NAME);
BEGIN
  IF TG_ARGV[1] = 'dup' THEN
    IF TG_OP IN ('INSERT', 'UPDATE') THEN EXECUTE others INTO newer USING NEW.k, NEW.id; END IF;
    IF TG_OP IN ('DELETE', 'UPDATE') THEN EXECUTE others INTO older USING OLD.k, OLD.id; END IF;
  END IF;
  UPDATE brq_file SET
    records = records + CASE TG_OP WHEN 'INSERT' THEN 1 WHEN 'DELETE' THEN -1 ELSE 0 END,
    dupes = dupes + newer::int - older::int
  WHERE id = file;
  RETURN NULL;
END $f$;

DO $d$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT id, duplicates FROM brq_file LOOP
    EXECUTE format('UPDATE brq_file SET records = (SELECT count(*) FROM brq_rec_%s),'
                   ' dupes = (SELECT count(*) - count(DISTINCT k) FROM brq_rec_%s) WHERE id = %s', f.id, f.id, f.id);
    EXECUTE format('CREATE TRIGGER counted AFTER INSERT OR DELETE ON brq_rec_%s FOR EACH ROW'
                   ' EXECUTE FUNCTION brq_counted(%L, %L)', f.id, f.id, CASE WHEN f.duplicates THEN 'dup' ELSE 'unique' END);
    IF f.duplicates THEN
      EXECUTE format('CREATE TRIGGER rekeyed AFTER UPDATE OF k ON brq_rec_%s FOR EACH ROW'
                     ' WHEN (OLD.k IS DISTINCT FROM NEW.k) EXECUTE FUNCTION brq_counted(%L, ''dup'')', f.id, f.id);
    END IF;
  END LOOP;
END $d$;
