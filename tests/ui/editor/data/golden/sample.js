// Syntax highlighting
function f(a, b) { return a == b ? NaN : null; }
var s = "double" + 'single' + "esc \" q" + "ends in two \\";
"unterminated
x => y; x -> y; x--; x -= 1; x++; x += 1.0; a && b; a &= b; a || b; a |= b;
a % b; a %= b; a * b; a *= b; a / b; a /= b; ...rest; a.b
0x1F 1e5 1.2.3 0xg 12..5
Array array document.getElementById onClick $foo é # @ ^ `
/*/ opens

still */ done /* one line */ x
