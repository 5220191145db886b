/*
 * Supplies the word lists the editor can compare tokens with, as constant data without logic. Each
 * text is a run of adjacent literals that the compiler joins with nothing between them, so every
 * piece but the last must end in a blank, or two words fuse into one. The header's extern
 * declarations give these const arrays external linkage; without that include they would stay
 * local to this unit. The header shows no array size, so readers must stop at the terminating
 * null.
 */
#include "ui/vxeditor/data/VxHLEditorWords.h"

namespace tolvane::VxHLWords {

// Up to xor come the core words in alphabetical order; from private on come mostly directives and
// visibility words, which Object Pascal reserves only in context. A field may legally be called
// name or index, so membership alone does not prove a keyword.
const char16_t Pascal[] =
    u"and array as asm begin case class const constructor destructor dispinterface div do downto "
    u"else end except exports file finalization finally for function goto if implementation in "
    u"inherited initialization inline interface is label library mod nil not object of or out "
    u"packed procedure program property raise record repeat resourcestring set shl shr string "
    u"then threadvar to try type unit until uses var while with xor private protected public "
    u"published automated absolute abstract assembler cdecl default dynamic export external far "
    u"forward index message name near nodefault override pascal read readonly register "
    u"reintroduce safecall stdcall stored virtual write writeonly overload implements";

// Sorted roughly as if leading underscores were absent, which puts __asm, _asm and asm side by
// side. An entry is just the text between two blanks, so each spelling of a calling convention
// needs its own.
const char16_t Cpp[] =
    u"__asm _asm asm auto __automated bool break case catch __cdecl _cdecl cdecl char class "
    u"__classid __closure const const_cast continue __declspec default delete __dispid do double "
    u"dynamic_cast else enum __except explicit __export _export extern false __fastcall "
    u"_fastcall __finally float for friend goto if __import __inline inline int __int8 __int16 "
    u"__int32 __int64 long mutable namespace new operator __pascal _pascal pascal private "
    u"protected __property public __published register reinterpret_cast return __rtti short "
    u"signed sizeof static static_cast __stdcall _stdcall struct switch template this __thread "
    u"throw true __try try typedef typeid typename union unsigned using virtual void volatile "
    u"wchar_t while";

// Neither sorted nor free of repeats: at stands before alter, and db_key and replace occur twice.
// A binary search over the text as it stands would miss words. SQL ignores case, so SELECT must be
// lowered before an exact comparison finds select.
const char16_t Sql[] =
    u"active as add asc after ascending all at alter auto and autoddl any avg based between basename "
    u"blob base_name blobedit before buffer begin by cache compiletime cast computed char close "
    u"character conditional character_length connect char_length constraint check containing "
    u"check_point_len continue check_point_length count collate create collation cstring column "
    u"current commit cursor committed database descending date describe db_key descriptor debug "
    u"disconnect dec display decimal distinct declare do default domain delete double desc drop echo "
    u"exception edit execute else exists end exit entry_point extern escape external event extract "
    u"fetch foreign file found filter from float full for function gdscode grant generator group "
    u"gen_id commit_group_wait global group_commit_wait_time goto having help if input_type immediate "
    u"insert in int inactive integer index into indicator is init isolation inner isql input join "
    u"key lc_messages like lc_type logfile left log_buffer_size length log_buf_size lev long level "
    u"manual merge max message maximum min maximum_segment minimum max_segment module_name names not "
    u"national null natural numeric nchar num_log_bufs no num_log_buffers noauto octet_length or of "
    u"order on outer only output open output_type option overflow page post_event pagelength "
    u"precision pages prepare page_size procedure parameter protected password primary plan "
    u"privileges position public quit raw_partitions retain db_key rdb return read replace "
    u"returning_values real returns record_version revoke references right release rollback reserv "
    u"runtime reserving schema sql segment sqlcode select sqlerror set sqlwarning shadow stability "
    u"shared starting shell starts show statement singular static size statistics smallint sub_type "
    u"snapshot sum some suspend sort table translate terminator translation then trigger to trim "
    u"transaction uncommitted upper union user unique using update value varying values version "
    u"varchar view variable wait while when with whenever work where write term new old replace";

// exec and print are statements in Python 2 but built-in functions in Python 3. Python is
// case-sensitive, so lowering a token first would turn a name such as Class into a keyword.
const char16_t Python[] =
    u"and assert break class continue def del elif else except exec finally for from global if "
    u"import in is lambda not or pass print raise return try while";

// Java reserves const and goto without giving them a meaning, so they belong here. The literals
// true, false and null are not in this text, unlike in the JScript one.
const char16_t Java[] =
    u"abstract assert boolean break byte case catch char class const continue default do double else "
    u"enum extends final finally float for goto if implements import instanceof int interface long "
    u"native new package private protected public return short static strictfp super switch "
    u"synchronized this throw throws transient try void volatile while";

// Many entries, among them boolean, byte and synchronized, are words that ECMAScript 3 set aside
// for later use. Hence the overlap with Java, but a word added to one text does not reach the
// other.
const char16_t JScript[] =
    u"abstract boolean break byte case catch char class const continue debugger default delete do "
    u"double else enum export extends false final finally float for function goto if implements "
    u"import in instanceof int interface long native new null package private protected public "
    u"return short static super switch synchronized this throw throws transient true try typeof var "
    u"void volatile while with";

// Visual Basic ignores case, so Dim must be lowered before it equals an entry. rem is needed as a
// word because the psVB style starts comments at an apostrophe only, and Token returns Rem like
// any other name.
const char16_t VBKeywords[] =
    u"addressof alias and any as base binary boolean byref byte byval call case cdecl class "
    u"compare const currency date declare default dim do double each else elseif empty end enum "
    u"erase error event exit explicit false for friend function get global goto if implements in "
    u"input integer is let lib like long loop me mod new next not nothing null object on option "
    u"optional or paramarray preserve print private property public raiseevent redim rem resume "
    u"return select set single static step stop string sub then to true type typeof until "
    u"variant wend while with withevents xor";

// No word stands in both Visual Basic texts. Keep it so, or the answer for a word would depend on
// which text is asked first.
const char16_t VBFunctions[] =
    u"abs array asc atn cbool cbyte ccur cdate cdbl chr cint clng cos createobject csng cstr "
    u"curdir cvar dateadd datediff datepart dateserial datevalue day dir doevents eof exp "
    u"filelen fix format freefile getobject hex hour iif instr instrrev int isarray isdate "
    u"isempty iserror ismissing isnull isnumeric isobject lbound lcase left len lof log ltrim "
    u"mid minute month msgbox now oct replace rgb right rnd round rtrim second sgn shell sin "
    u"space split sqr str strcomp strconv tan time timer timeserial timevalue trim typename "
    u"ubound ucase val vartype weekday year";

// Bare names fit the psHtml style, where Token returns the brackets and the slash of a closing tag
// as separate tokens. Entries such as code, link and object are also everyday words, so a match
// means a tag only inside one.
const char16_t HtmlTags[] =
    u"a abbr acronym address applet area b base basefont bdo big blockquote body br button "
    u"caption center cite code col colgroup dd del dfn dir div dl doctype dt em embed fieldset "
    u"font form frame frameset h1 h2 h3 h4 h5 h6 head hr html i iframe img input ins isindex kbd "
    u"label legend li link map marquee menu meta noframes noscript object ol optgroup option p "
    u"param plaintext pre q s samp script select small span strike strong style sub sup table "
    u"tbody td textarea tfoot th thead title tr tt u ul var xmp";

// Names stand without their ampersand and semicolon. Case is part of the name: Dagger and dagger
// are different characters, so a lookup must not change the case of either side.
const char16_t HtmlEntities[] =
    u"Aacute aacute Acirc acirc acute AElig aelig Agrave agrave alefsym Alpha alpha amp and ang "
    u"Aring aring asymp Atilde atilde Auml auml bdquo Beta beta brvbar bull cap Ccedil ccedil "
    u"cedil cent Chi chi circ clubs cong copy crarr cup curren dagger Dagger darr dArr deg Delta "
    u"delta diams divide Eacute eacute Ecirc ecirc Egrave egrave empty emsp ensp Epsilon epsilon "
    u"equiv Eta eta ETH eth Euml euml euro exist fnof forall frac12 frac14 frac34 frasl Gamma "
    u"gamma ge gt harr hArr hearts hellip Iacute iacute Icirc icirc iexcl Igrave igrave image "
    u"infin int Iota iota iquest isin Iuml iuml Kappa kappa Lambda lambda lang laquo larr lArr "
    u"lceil ldquo le lfloor lowast loz lrm lsaquo lsquo lt macr mdash micro middot minus Mu mu "
    u"nabla nbsp ndash ne ni not notin nsub Ntilde ntilde Nu nu Oacute oacute Ocirc ocirc OElig "
    u"oelig Ograve ograve oline Omega omega Omicron omicron oplus or ordf ordm Oslash oslash "
    u"Otilde otilde otimes Ouml ouml para part permil perp Phi phi Pi pi piv plusmn pound prime "
    u"Prime prod prop Psi psi quot radic rang raquo rarr rArr rceil rdquo real reg rfloor Rho "
    u"rho rlm rsaquo rsquo sbquo Scaron scaron sdot sect shy Sigma sigma sigmaf sim spades sub "
    u"sube sum sup sup1 sup2 sup3 supe szlig Tau tau there4 Theta theta thetasym thinsp THORN "
    u"thorn tilde times trade Uacute uacute uarr uArr Ucirc ucirc Ugrave ugrave uml upsih "
    u"Upsilon upsilon Uuml uuml weierp Xi xi Yacute yacute yen yuml Yuml Zeta zeta zwj zwnj apos "
    u"excl num dollar percnt ast";

// The psPerl style keeps the sign with a variable's name, so $last is one token and cannot be
// taken for the entry last.
const char16_t PerlKeywords[] =
    u"sub if else elsif unless while until for foreach do last next redo my";

// Built-in functions only; none of them is repeated among the Perl keywords.
const char16_t PerlFunctions[] =
    u"print printf open close chop chomp push pop shift unshift split join keys values die eval "
    u"unlink";

// The grammar's own words, then those of the C# in which its semantic actions are written.
const char16_t CocoR[] =
    u"compiler productions end characters tokens pragmas comments from to nested ignore any "
    u"context sync weak if else cr lf tab chr ignorecase using namespace class void int bool "
    u"char string return new public private static true false null abstract as base break byte "
    u"case catch checked const continue decimal default delegate do double enum event explicit "
    u"extern finally fixed float for foreach goto implicit in interface internal is lock long "
    u"object operator out override params protected readonly ref sbyte sealed short sizeof "
    u"stackalloc struct switch this throw try typeof uint ulong unchecked unsafe ushort virtual "
    u"volatile while get set value partial where yield var dynamic async await add remove global "
    u"alias select group into orderby";

// In the psPhp style the dollar sign is a token by itself: $class arrives as $ and class, and the
// second equals an entry, so the token before it matters.
const char16_t Php[] =
    u"and or xor if else elseif while do for foreach function return class new";

// abs and sign share this text with the control words, where Perl and Visual Basic have separate
// function lists. The order is alphabetical only up to while.
const char16_t NQC[] =
    u"__event_src __res __taskid abs asm break case const continue default do else false for if "
    u"inline int repeat return sign start stop sub switch task true void while until acquire catch "
    u"monitor";

// Contextual words such as get, set, var and yield are not here but in the CocoR text, which also
// repeats each word of this one. They are separate copies, so a change here has to be made there
// too.
const char16_t CSharp[] =
    u"abstract as base bool break byte case catch char checked class const continue decimal default "
    u"delegate do double else enum event explicit extern false finally fixed float for foreach goto "
    u"if implicit in int interface internal is lock long namespace new null object operator out "
    u"override params private protected public readonly ref return sbyte sealed short sizeof "
    u"stackalloc static string struct switch this throw true try typeof uint ulong unchecked unsafe "
    u"ushort using virtual void volatile while";

} // namespace tolvane::VxHLWords
