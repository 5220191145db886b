-- standard sample: every rule
SELECT a-b, x--y
select End-Exec FROM t WHERE n = 1-2.5 AND r IN (1..5)
  a <> b AND a <= b AND a <<= 2 AND a << 1 OR a >= b OR a >> 1 OR a => b OR a == b
a != b; a %= 1; a *= 2; a ^= 3; a && b; a &= b; a ++ 1; a += 1; a || b; a |= b; a | b
(a), b.c; ? [x] {y} ~z $ \ # `q`
@name :name // /= / -
"delimited ""quoted"" name" "open
'string' 'two''parts'
'open string
still open
' closes; next
/* block comment
inside
ends */ select 1 /*! not conditional */
/*/ star-slash after open
*/ café
