-- DB2 compatibility schema of the database test rig: the catalog views, functions and type
-- names that the program uses and PostgreSQL lacks. Loaded by postgres.sh into the rig's
-- database; safe to load again.
CREATE SCHEMA IF NOT EXISTS sysibm;
CREATE SCHEMA IF NOT EXISTS syscat;

-- The name as DB2 keeps it. The rig keeps names with the case of their ASCII letters swapped
-- (the CLI shim swaps it in delimited names), so that PostgreSQL's lower-case folding of an
-- ordinary name gives DB2's upper-case one: the cluster's orders is DB2's ORDERS, its ORDERS
-- DB2's "orders".
CREATE OR REPLACE FUNCTION sysibm.db2_name(name text)
    RETURNS varchar(128) LANGUAGE sql IMMUTABLE STRICT AS
$$
    SELECT translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz',
                           'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ')::varchar(128)
$$;

CREATE OR REPLACE VIEW sysibm.sysdummy1 AS
    SELECT 'Y'::char(1) AS ibmreqd;

CREATE OR REPLACE VIEW sysibm.sysversions AS
    SELECT current_setting('server_version')::varchar(128) AS versionnumber;

CREATE OR REPLACE VIEW sysibm.sysschemata AS
    SELECT sysibm.db2_name(n.nspname) AS name,
           upper(pg_get_userbyid(n.nspowner))::varchar(128) AS owner,
           upper(pg_get_userbyid(n.nspowner))::varchar(128) AS definer,
           NULL::timestamp AS create_time,
           obj_description(n.oid, 'pg_namespace')::varchar(254) AS remarks
    FROM pg_namespace n
    WHERE n.nspname NOT LIKE 'pg\_toast%' AND n.nspname NOT LIKE 'pg\_temp%';

CREATE OR REPLACE VIEW syscat.schemata AS
    SELECT name AS schemaname, owner, definer, create_time, remarks FROM sysibm.sysschemata;

CREATE OR REPLACE VIEW syscat.tables AS
    SELECT sysibm.db2_name(n.nspname) AS tabschema,
           sysibm.db2_name(c.relname) AS tabname,
           upper(pg_get_userbyid(c.relowner))::varchar(128) AS owner,
           (CASE WHEN c.relkind IN ('v', 'm') THEN 'V' ELSE 'T' END)::char(1) AS type,
           obj_description(c.oid, 'pg_class')::varchar(254) AS remarks
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE c.relkind IN ('r', 'p', 'v', 'm');

CREATE OR REPLACE VIEW syscat.columns AS
    SELECT sysibm.db2_name(n.nspname) AS tabschema,
           sysibm.db2_name(c.relname) AS tabname,
           sysibm.db2_name(a.attname) AS colname,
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

-- TIMESTAMP_FORMAT(value, format) as DB2 documents it, so that the rig refuses what DB2 refuses
-- (PostgreSQL's to_timestamp reads almost anything). The format holds, in any case, these
-- elements of DB2's list and nothing else:
--   YYYY        year 0001-9999
--   YYY, YY, Y  the last 3, 2 or 1 digits of the year; the others are the current year's
--   RR          two digits of a year adjusted to the current one: 00-49 fall in the century of
--               the current year when its last two digits are 00-49, else in the next one;
--               50-99 in the current century when its last two digits are 50-99, else in the
--               last one.  RRRR  four digits, or two read as RR
--   MM          month 01-12;  MON  English month abbreviation;  MONTH  English month name
--   DD          day 01-31;  DDD  day of the year 001-366
--   DY, DAY     English weekday abbreviation or name, read and not checked against the date
--   HH24        hour 00-24, 24 only as 24:00:00 (the end of the day)
--   HH, HH12    hour 01-12, morning unless a meridian indicator says otherwise
--   MI          minute 00-59;  SS  second 00-59;  SSSSS  seconds since midnight 00000-86399
--   FF1 - FF12  fractions of a second with up to that many digits; FF and NNNNNN are FF6
--   AM, PM, A.M., P.M.   meridian indicator, with HH or HH12 only
-- and these separators: - . / , ' ; : and the blank. A separator of the format must stand in
-- the value as written. Names in the value are read in any case. A number may have fewer digits
-- than its element where a separator or the end follows ('2020-6-5 7:08'); otherwise elements
-- that follow each other without a separator read all their digits ('20200605'). The value is
-- read whole. Parts the format lacks are the current year, the current month, day 1 and
-- 00:00:00. A format with any other element, or naming a part twice, raises SQLSTATE 42815; a
-- value that does not fit raises 22007. Fractions past microseconds are rounded to them, as
-- PostgreSQL keeps six digits where DB2 keeps twelve. Zones (TZH, TZM) are not taken: the
-- program sends none.
CREATE OR REPLACE FUNCTION sysibm.timestamp_format(value text, format text)
    RETURNS timestamp LANGUAGE plpgsql STABLE STRICT AS
$$
DECLARE
    fmt text := upper(format);
    upper_value text := upper(value);
    f int := 1;
    v int := 1;
    element text;
    width int;
    digits text;
    name text;
    names text[];
    n int;
    current_year int := extract(year FROM current_date)::int;
    year int;
    month int;
    day int;
    day_of_year int;
    hour int;
    minute int;
    second int;
    fraction numeric := 0;
    fraction_set boolean := false;
    twelve_hour boolean := false;
    afternoon boolean;
    parts text[] := '{}';
    months constant text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY',
                                    'AUGUST', 'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
    days constant text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY',
                                  'SATURDAY'];
    separators constant text := '-./,'';: ';
    elements constant text[] := ARRAY['YYYY', 'RRRR', 'HH24', 'HH12', 'NNNNNN', 'SSSSS', 'MONTH',
                                      'A.M.', 'P.M.', 'YYY', 'MON', 'DDD', 'DAY', 'YY', 'RR', 'MM',
                                      'DD', 'DY', 'HH', 'MI', 'SS', 'FF', 'AM', 'PM', 'Y'];
    result timestamp;
BEGIN
    WHILE f <= length(fmt) LOOP
        IF strpos(separators, substr(fmt, f, 1)) > 0 THEN
            IF substr(value, v, 1) <> substr(fmt, f, 1) THEN
                RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" does not have "%" at position %',
                    value, substr(fmt, f, 1), v USING ERRCODE = '22007';
            END IF;
            f := f + 1;
            v := v + 1;
            CONTINUE;
        END IF;
        element := NULL;
        FOREACH name IN ARRAY elements LOOP
            IF substr(fmt, f, length(name)) = name THEN
                element := name;
                EXIT;
            END IF;
        END LOOP;
        IF element IS NULL THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: the format "%" has no element at "%"',
                format, substr(format, f) USING ERRCODE = '42815';
        END IF;
        f := f + length(element);
        IF element = 'FF' THEN
            width := 6;
            IF substr(fmt, f, 2) IN ('10', '11', '12') THEN
                width := substr(fmt, f, 2)::int;
                f := f + 2;
            ELSIF substr(fmt, f, 1) BETWEEN '1' AND '9' THEN
                width := substr(fmt, f, 1)::int;
                f := f + 1;
            END IF;
        END IF;

        -- The part the element sets, each at most once.
        name := CASE
            WHEN element IN ('YYYY', 'RRRR', 'YYY', 'YY', 'RR', 'Y') THEN 'year'
            WHEN element IN ('MM', 'MON', 'MONTH') THEN 'month'
            WHEN element IN ('DD', 'DDD') THEN 'day'
            WHEN element IN ('DY', 'DAY') THEN 'weekday'
            WHEN element IN ('HH24', 'HH12', 'HH', 'SSSSS') THEN 'hour'
            WHEN element = 'MI' THEN 'minute'
            WHEN element = 'SS' THEN 'second'
            WHEN element IN ('FF', 'NNNNNN') THEN 'fraction'
            ELSE 'meridian' END;
        IF name = ANY (parts) OR (element = 'SSSSS' AND ('minute' = ANY (parts) OR
                                                         'second' = ANY (parts)))
           OR (element IN ('MI', 'SS') AND 'SSSSS' = ANY (parts)) THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: the format "%" names a part twice', format
                USING ERRCODE = '42815';
        END IF;
        parts := parts || name || element;

        IF element IN ('MON', 'MONTH', 'DY', 'DAY') THEN
            names := CASE WHEN element LIKE 'M%' THEN months ELSE days END;
            n := NULL;
            FOR i IN 1 .. array_length(names, 1) LOOP
                name := CASE WHEN element IN ('MON', 'DY') THEN left(names[i], 3) ELSE names[i] END;
                IF substr(upper_value, v, length(name)) = name THEN
                    n := i;
                    v := v + length(name);
                    EXIT;
                END IF;
            END LOOP;
            IF n IS NULL THEN
                RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" has no % at position %', value, element, v
                    USING ERRCODE = '22007';
            END IF;
            IF element LIKE 'M%' THEN
                month := n;
            END IF;
            CONTINUE;
        END IF;
        IF element IN ('AM', 'PM', 'A.M.', 'P.M.') THEN
            name := substr(upper_value, v, length(element));
            IF name NOT IN ('AM', 'PM', 'A.M.', 'P.M.') OR length(name) <> length(element) THEN
                RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" has no meridian indicator at position %',
                    value, v USING ERRCODE = '22007';
            END IF;
            afternoon := left(name, 1) = 'P';
            v := v + length(element);
            CONTINUE;
        END IF;

        width := CASE element
            WHEN 'YYYY' THEN 4 WHEN 'RRRR' THEN 4 WHEN 'YYY' THEN 3 WHEN 'Y' THEN 1
            WHEN 'DDD' THEN 3 WHEN 'SSSSS' THEN 5 WHEN 'NNNNNN' THEN 6 WHEN 'FF' THEN width
            ELSE 2 END;
        digits := substring(substr(value, v, width) FROM '^[0-9]+');
        IF digits IS NULL THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" has no digits for % at position %',
                value, element, v USING ERRCODE = '22007';
        END IF;
        IF length(digits) < width AND f <= length(fmt)
           AND strpos(separators, substr(fmt, f, 1)) = 0 THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" has too few digits for % at position %',
                value, element, v USING ERRCODE = '22007';
        END IF;
        v := v + length(digits);
        IF element NOT IN ('FF', 'NNNNNN') THEN
            n := digits::int;
        END IF;
        CASE element
            WHEN 'YYYY' THEN year := n;
            WHEN 'RRRR', 'RR' THEN
                IF length(digits) > 2 THEN
                    year := n;
                ELSIF n < 50 THEN
                    year := current_year - current_year % 100 + n
                        + CASE WHEN current_year % 100 < 50 THEN 0 ELSE 100 END;
                ELSE
                    year := current_year - current_year % 100 + n
                        - CASE WHEN current_year % 100 < 50 THEN 100 ELSE 0 END;
                END IF;
            WHEN 'YYY', 'YY', 'Y' THEN
                year := current_year - current_year % (10 ^ width)::int + n;
            WHEN 'MM' THEN month := n;
            WHEN 'DD' THEN day := n;
            WHEN 'DDD' THEN day_of_year := n;
            WHEN 'HH24' THEN hour := n;
            WHEN 'HH12', 'HH' THEN hour := n; twelve_hour := true;
            WHEN 'MI' THEN minute := n;
            WHEN 'SS' THEN second := n;
            WHEN 'SSSSS' THEN
                IF n > 86399 THEN
                    RAISE EXCEPTION 'TIMESTAMP_FORMAT: % seconds in "%" pass midnight', n, value
                        USING ERRCODE = '22007';
                END IF;
                hour := n / 3600; minute := n / 60 % 60; second := n % 60;
            ELSE
                fraction := ('0.' || digits)::numeric;
                fraction_set := true;
        END CASE;
    END LOOP;
    IF v <= length(value) THEN
        RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" goes on after the format "%" at position %',
            value, format, v USING ERRCODE = '22007';
    END IF;
    IF afternoon IS NOT NULL AND NOT twelve_hour THEN
        RAISE EXCEPTION 'TIMESTAMP_FORMAT: the format "%" has a meridian indicator without HH',
            format USING ERRCODE = '42815';
    END IF;

    year := coalesce(year, current_year);
    hour := coalesce(hour, 0);
    minute := coalesce(minute, 0);
    second := coalesce(second, 0);
    IF twelve_hour THEN
        IF hour NOT BETWEEN 1 AND 12 THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: hour % of "%" is not one of 01-12', hour, value
                USING ERRCODE = '22007';
        END IF;
        hour := hour % 12 + CASE WHEN coalesce(afternoon, false) THEN 12 ELSE 0 END;
    END IF;
    IF year NOT BETWEEN 1 AND 9999 OR month NOT BETWEEN 1 AND 12 OR hour NOT BETWEEN 0 AND 24
       OR minute NOT BETWEEN 0 AND 59 OR second NOT BETWEEN 0 AND 59
       OR (hour = 24 AND (minute > 0 OR second > 0 OR fraction > 0)) THEN
        RAISE EXCEPTION 'TIMESTAMP_FORMAT: "%" is out of range for "%"', value, format
            USING ERRCODE = '22007';
    END IF;
    IF day_of_year IS NOT NULL THEN
        n := make_date(year, 12, 31) - make_date(year, 1, 1) + 1;
        IF month IS NOT NULL OR day_of_year NOT BETWEEN 1 AND n THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: day % of the year does not fit "%"', day_of_year,
                value USING ERRCODE = '22007';
        END IF;
        result := make_date(year, 1, 1) + (day_of_year - 1);
    ELSE
        month := coalesce(month, extract(month FROM current_date)::int);
        day := coalesce(day, 1);
        IF day NOT BETWEEN 1 AND extract(day FROM make_date(year, month, 1)
                                                  + interval '1 month - 1 day')::int THEN
            RAISE EXCEPTION 'TIMESTAMP_FORMAT: % has no day % in "%"', to_char(make_date(year,
                month, 1), 'YYYY-MM'), day, value USING ERRCODE = '22007';
        END IF;
        result := make_date(year, month, day);
    END IF;
    RETURN result + make_interval(hours => hour, mins => minute,
                                  secs => (second + fraction)::double precision);
END
$$;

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

-- DB2 casts a string implicitly where a number or a date is assigned. A parameter marker
-- without a type, as in the VALUES list of a MERGE's source, comes out of the driver as text;
-- assigned to a numeric or date column it is cast as DB2 would, and a string that does not
-- read as one fails as it does there.
DO $$
DECLARE
    source text;
    target text;
BEGIN
    FOREACH source IN ARRAY ARRAY['text', 'character varying'] LOOP
        FOREACH target IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric', 'real',
                                      'double precision', 'date', 'time without time zone',
                                      'timestamp without time zone'] LOOP
            IF NOT EXISTS (SELECT 1 FROM pg_cast
                           WHERE castsource = source::regtype AND casttarget = target::regtype)
            THEN
                EXECUTE format('CREATE CAST (%s AS %s) WITH INOUT AS ASSIGNMENT', source, target);
            END IF;
        END LOOP;
    END LOOP;
END
$$;

GRANT USAGE ON SCHEMA sysibm, syscat TO PUBLIC;
GRANT SELECT ON ALL TABLES IN SCHEMA sysibm, syscat TO PUBLIC;
