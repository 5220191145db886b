-- DB2 compatibility schema of the database test rig: the catalog views, functions and type
-- names that the program uses and PostgreSQL lacks. Names are shown upper case, as DB2 folds
-- ordinary identifiers. Loaded by postgres.sh into the rig's database; safe to load again.
CREATE SCHEMA IF NOT EXISTS sysibm;
CREATE SCHEMA IF NOT EXISTS syscat;

CREATE OR REPLACE VIEW sysibm.sysdummy1 AS
    SELECT 'Y'::char(1) AS ibmreqd;

CREATE OR REPLACE VIEW sysibm.sysversions AS
    SELECT current_setting('server_version')::varchar(128) AS versionnumber;

CREATE OR REPLACE VIEW sysibm.sysschemata AS
    SELECT upper(n.nspname)::varchar(128) AS name,
           upper(pg_get_userbyid(n.nspowner))::varchar(128) AS owner,
           upper(pg_get_userbyid(n.nspowner))::varchar(128) AS definer,
           NULL::timestamp AS create_time,
           obj_description(n.oid, 'pg_namespace')::varchar(254) AS remarks
    FROM pg_namespace n
    WHERE n.nspname NOT LIKE 'pg\_toast%' AND n.nspname NOT LIKE 'pg\_temp%';

CREATE OR REPLACE VIEW syscat.schemata AS
    SELECT name AS schemaname, owner, definer, create_time, remarks FROM sysibm.sysschemata;

CREATE OR REPLACE VIEW syscat.tables AS
    SELECT upper(n.nspname)::varchar(128) AS tabschema,
           upper(c.relname)::varchar(128) AS tabname,
           upper(pg_get_userbyid(c.relowner))::varchar(128) AS owner,
           (CASE WHEN c.relkind IN ('v', 'm') THEN 'V' ELSE 'T' END)::char(1) AS type,
           obj_description(c.oid, 'pg_class')::varchar(254) AS remarks
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE c.relkind IN ('r', 'p', 'v', 'm');

CREATE OR REPLACE VIEW syscat.columns AS
    SELECT upper(n.nspname)::varchar(128) AS tabschema,
           upper(c.relname)::varchar(128) AS tabname,
           upper(a.attname)::varchar(128) AS colname,
           (a.attnum - 1)::smallint AS colno,
           upper(format_type(a.atttypid, NULL))::varchar(128) AS typename,
           (CASE WHEN a.atttypmod > 4 AND a.atttypid IN (1042, 1043) THEN a.atttypmod - 4
                 WHEN a.atttypid = 1700 AND a.atttypmod > 4 THEN ((a.atttypmod - 4) >> 16)
                 ELSE a.attlen END)::integer AS length,
           (CASE WHEN a.atttypid = 1700 AND a.atttypmod > 4 THEN ((a.atttypmod - 4) & 65535)
                 ELSE 0 END)::smallint AS scale,
           (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::char(1) AS nulls,
           pg_get_expr(d.adbin, d.adrelid)::varchar(254) AS "default",
           (SELECT array_position(k.conkey, a.attnum) FROM pg_constraint k
             WHERE k.conrelid = c.oid AND k.contype = 'p')::smallint AS keyseq,
           (CASE a.attidentity WHEN 'a' THEN 'A' WHEN 'd' THEN 'D'
                 ELSE CASE WHEN a.attgenerated = 's' THEN 'A' ELSE ' ' END END)::char(1)
               AS generated,
           (CASE WHEN a.attidentity IN ('a', 'd') THEN 'Y' ELSE 'N' END)::char(1) AS identity,
           col_description(c.oid, a.attnum)::varchar(254) AS remarks
    FROM pg_attribute a
    JOIN pg_class c ON c.oid = a.attrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
    WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p', 'v', 'm');

-- Functions resolve through the function path, which on the rig is the search path with
-- sysibm after the current schema.
CREATE OR REPLACE FUNCTION sysibm.timestamp_format(value text, format text)
    RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT to_timestamp(value, replace(replace(format, 'NNNNNN', 'US'), 'FF6', 'US'))::timestamp $$;

CREATE OR REPLACE FUNCTION sysibm.identity_val_local()
    RETURNS numeric LANGUAGE plpgsql VOLATILE AS
$$
BEGIN
    RETURN lastval();
EXCEPTION WHEN object_not_in_prerequisite_state THEN
    RETURN NULL;
END
$$;

-- DB2 type names that PostgreSQL does not know.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                   WHERE n.nspname = 'sysibm' AND t.typname = 'clob') THEN
        CREATE DOMAIN sysibm.clob AS text;
        CREATE DOMAIN sysibm.dbclob AS text;
        CREATE DOMAIN sysibm.blob AS bytea;
        CREATE DOMAIN sysibm.double AS double precision;
    END IF;
END
$$;

GRANT USAGE ON SCHEMA sysibm, syscat TO PUBLIC;
GRANT SELECT ON ALL TABLES IN SCHEMA sysibm, syscat TO PUBLIC;
