create table "APP"."ORDERS" (
"ORDER_ID" clob not null ,
"NAME" clob,
"PRICE" clob DEFAULT '0' ,
"NOTE" clob,
"STAMP" clob DEFAULT 'now' ,
CONSTRAINT pk_ORDERS PRIMARY KEY("ORDER_ID")
)
create index idx_name_ORDERS on "APP"."ORDERS" ("NAME")
