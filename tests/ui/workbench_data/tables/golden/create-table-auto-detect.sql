create table "APP"."ORDERS" (
"ORDER_ID" integer not null ,
"NAME" varchar(255),
"PRICE" decimal(18, 2) DEFAULT '0' ,
"NOTE" varchar(255),
"STAMP" timestamp DEFAULT CURRENT_TIMESTAMP ,
CONSTRAINT pk_ORDERS PRIMARY KEY("ORDER_ID")
)
create index idx_name_ORDERS on "APP"."ORDERS" ("NAME")
