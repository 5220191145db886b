create table "APP"."ORDERS" (
"ORDER_ID" varchar(255) not null ,
"NAME" varchar(255),
"PRICE" varchar(255) DEFAULT '0' ,
"NOTE" varchar(255),
"STAMP" varchar(255) DEFAULT 'now' ,
CONSTRAINT pk_ORDERS PRIMARY KEY("ORDER_ID")
)
create index idx_name_ORDERS on "APP"."ORDERS" ("NAME")
