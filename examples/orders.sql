-- The table the example imports into. Its names are written as DB2 keeps ordinary names, in
-- upper case.
CREATE TABLE "ORDER_LINES" (
  "ORDER_ID" INTEGER NOT NULL,
  "STATUS" VARCHAR(10),
  "CUSTOMER" VARCHAR(40),
  "CITY" VARCHAR(40),
  "ORDERED" DATE,
  "LINE_ID" INTEGER NOT NULL PRIMARY KEY,
  "SKU" VARCHAR(10),
  "QTY" INTEGER,
  "PRICE_CENTS" INTEGER
);
