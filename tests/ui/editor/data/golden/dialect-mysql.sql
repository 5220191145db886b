# MySQL: hash comment
SELECT `back``tick` FROM t WHERE s = 'it\'s' AND @v = 1 AND :p
/*!40101 SET NAMES utf8 */ CONCAT(a, b)
/*! open conditional
still */ done
