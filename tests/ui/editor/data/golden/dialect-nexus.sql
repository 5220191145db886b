// Nexus line comment
SELECT a!b, x~y FROM t; :v
