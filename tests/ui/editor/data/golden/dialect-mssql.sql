SELECT @@ROWCOUNT, @@version, @local, [Order Details], [a]]b] FROM t
DECLARE @x int; SET @x = GETDATE()
