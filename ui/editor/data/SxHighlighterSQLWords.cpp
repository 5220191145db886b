/*
 * Holds the word lists for ten SQL dialects as comma-separated strings and hands out the strings
 * for one dialect and one token kind. Each row of AllWords ties such a pair to one, two or three
 * of the strings above it; DialectWords scans the rows and returns the matching list by value, or
 * an empty one when the pair has no row. Everything is fixed at compile time, so there is no
 * set-up order and no state shared between calls. The strings are handed over whole: they are not
 * split, sorted or case-folded here.
 */
#include "ui/editor/data/SxHighlighterSQLWords.h"

namespace tolvane::sqlwords {
namespace {

// Token kinds of the SQL scanner that have word lists.
constexpr int kComment = 0;
// Eight dialects have a row of this kind. The standard and Sybase dialects have none, so a request
// for it there gives an empty list; type names such as varchar are among their reserved words
// instead. Code that asks only for this kind will therefore not find varchar in those two
// dialects.
constexpr int kDataType = 1;
// Only Oracle has a row of this kind. The other nine dialects get the empty list, which is a
// normal answer and not a sign of a bad argument.
constexpr int kDefaultPackage = 2;
// Oracle and PostgreSQL have rows of this kind, for exception names a block can handle. The
// catch-all word others is not among them: Oracle lists it under kPLSQL and PostgreSQL under
// kReserved.
constexpr int kException = 3;
// Covers more than callable functions: in both SQL Server dialects the @@ variables are returned
// under this kind too, as the first string of the list. The standard and Sybase dialects have no
// row for it, and words such as count are reserved words there.
constexpr int kFunction = 4;
// The one kind for which all ten dialects have a row, so it also takes in types and functions
// where a dialect has no finer lists. The value skips 5 because these numbers are kinds passed in
// by the caller, not positions in a local array; closing the gap would make lookups for 6 find
// nothing.
constexpr int kReserved = 6;
// Named after Oracle's language but used by the MySQL row as well, for the words of stored
// programs such as handler and iterate. PostgreSQL has no row of this kind, so a lookup for its
// procedural words under 10 comes back empty.
constexpr int kPLSQL = 10;
// Only Oracle has a row of this kind. It keeps client commands such as spool and prompt apart from
// the words of SQL itself, so the two groups can be told apart by kind.
constexpr int kSQLPlus = 11;

// ---- Standard SQL ----------------------------------------------------------------------------
constexpr char StandardReserved[] =
    "absolute,action,active,actor,add,after,alias,all,allocate,alter,and,any,are,as,asc,"
    "ascending,assertion,async,at,attributes,auto,base_name,before,begin,between,bit,"
    "bit_length,boolean,both,breadth,by,cache,call,cascade,cascaded,case,cast,catalog,"
    "char_length,character_length,check,coalesce,collate,collation,column,commit,committed,"
    "completion,computed,conditional,connect,connection,constraint,constraints,containing,"
    "convert,corresponding,count,create,cross,current,current_date,current_path,current_time,"
    "current_timestamp,current_user,cursor,cycle,data,database,date,day,deallocate,debug,"
    "declare,default,deferrable,deferred,delete,depth,desc,descending,describe,descriptor,"
    "destroy,diagnostics,dictionary,disconnect,distinct,do,domain,drop,each,element,else,"
    "elseif,end,end-exec,entry_point,equals,escape,except,exception,execute,exists,exit,"
    "external,extract,factor,false,filter,first,for,foreign,from,full,function,general,"
    "generator,get,global,grant,group,having,hold,hour,identity,if,ignore,immediate,in,"
    "inactive,index,initially,inner,input,insensitive,insert,instead,intersect,interval,into,"
    "is,isolation,join,key,last,leading,leave,left,less,level,like,limit,list,local,loop,"
    "lower,match,merge,minute,modify,month,names,national,natural,nchar,new,new_table,next,no,"
    "none,not,null,nullif,object,octet_length,of,off,old,old_table,on,only,operation,operator,"
    "operators,or,order,others,outer,output,overlaps,pad,parameter,parameters,partial,"
    "password,path,pendant,plan,position,postfix,prefix,preorder,prepare,preserve,primary,"
    "prior,private,privileges,procedure,protected,read,recursive,ref,referencing,relative,"
    "replace,resignal,restrict,retain,return,returns,revoke,right,role,rollback,routine,row,"
    "rows,savepoint,schema,scroll,search,second,select,sensitive,sequence,session,"
    "session_user,set,shadow,shared,signal,similar,size,snapshot,some,space,sqlexception,"
    "sqlstate,sqlwarning,start,state,structure,substring,suspend,symbol,system_user,table,"
    "temporary,term,test,then,there,time,timestamp,timezone_hour,timezone_minute,to,trailing,"
    "transaction,translate,translation,trigger,trim,true,tuple,type,uncommitted,under,union,"
    "unique,unknown,update,upper,usage,user,using,value,varchar,variable,varying,view,"
    "virtual,visible,wait,when,where,while,with,without,work,write,year,zone";

// ---- InterBase 6 -----------------------------------------------------------------------------
constexpr char InterbaseDataTypes[] =
    "blob,char,date,decimal,double,float,int64,integer,numeric,smallint,time,timestamp,varchar";
// No word stands in more than one of the three InterBase lists, so each word has a single kind in
// this dialect. Keep that when adding one, because nothing here ranks one kind above another. The
// split does not always follow usage: extract, trim and character_length are called like functions
// but are listed as reserved, so they are absent here.
constexpr char InterbaseFunctions[] = "avg,cast,count,gen_id,max,min,sum,upper";
// The compiler joins the adjacent literals into one string, so the comma at the end of each piece
// is the only thing separating its last word from the next piece's first. Without the comma after
// based, the list would hold basedbasename and lose both based and basename, with no compile
// error. The last piece ends without a comma so that splitting gives no empty word. Some type
// words are here and not in the type list: integer is a data type, while int, dec, real and nchar
// are reserved.
constexpr char InterbaseReserved[] =
    "action,active,add,admin,after,all,alter,and,any,as,asc,ascending,at,auto,autoddl,based,"
    "basename,base_name,before,begin,between,blobedit,buffer,by,cache,cascade,character_length,"
    "char_length,check,check_point_len,check_point_length,close,collate,collation,column,commit,"
    "committed,compiletime,computed,conditional,connect,constraint,containing,continue,create,"
    "cstring,current,current_date,current_time,current_timestamp,cursor,database,day,db_key,"
    "debug,dec,declare,default,delete,desc,descending,describe,descriptor,disconnect,display,"
    "distinct,do,domain,drop,edit,else,end,entry_point,escape,event,exception,execute,exists,"
    "exit,extern,external,extract,fetch,file,filter,for,foreign,found,from,full,function,gdscode,"
    "generator,global,goto,grant,group,group_commit_wait,group_commit_wait_time,having,help,hour,"
    "if,immediate,in,inactive,index,indicator,init,inner,input,input_type,insert,int,into,is,"
    "isolation,isql,join,key,lc_messages,lc_type,left,length,lev,level,like,logfile,"
    "log_buffer_size,log_buf_size,long,manual,max_segment,merge,message,minute,module_name,month,"
    "names,national,natural,nchar,no,noauto,not,null,num_log_buffs,num_log_buffers,octet_length,"
    "of,on,only,open,option,or,order,outer,output,output_type,overflow,page,pagelength,pages,"
    "page_size,parameter,password,plan,position,post_event,prepare,primary,privileges,procedure,"
    "protected,public,raw_partitions,read,real,record_version,references,release,reserv,"
    "reserving,restrict,retain,return,returning_values,returns,revoke,right,role,rollback,"
    "runtime,schema,second,segment,select,set,shadow,shared,shell,show,singular,size,snapshot,"
    "some,sort,sqlcode,sqlerror,sqlwarning,stability,starting,starts,statement,static,statistics,"
    "sub_type,suspend,table,terminator,then,to,transaction,translate,translation,trigger,trim,"
    "type,uncommitted,union,unique,update,user,using,value,values,variable,varying,version,view,"
    "wait,weekday,when,whenever,where,while,with,work,write,year,yearday";

// ---- Microsoft SQL Server 7 and 2000 ---------------------------------------------------------
constexpr char MSSQLDataTypes[] =
    "binary,bit,char,datetime,decimal,float,image,int,money,nchar,ntext,numeric,nvarchar,real,"
    "smalldatetime,smallint,smallmoney,sysname,text,timestamp,tinyint,uniqueidentifier,"
    "varbinary,varchar";
// Added to MSSQLDataTypes only in the dMSSQL2K row. That dialect thus gets the 24 shared types
// plus these 6, 30 in all, while dMSSQL7 gets the 24 alone. For SQL Server 7 the words integer,
// dec and character therefore appear in no list of any kind. A type that both dialects know
// belongs in the shared string; putting it here would hide it from SQL Server 7. The words are not
// in alphabetical order, so a binary search over them needs a sort first.
constexpr char MSSQL2KDataTypes[] = "bigint,sql_variant,dec,character,integer,rowversion";
// Both SQL Server dialects return this string as the first part of their kFunction list. The two
// at signs belong to each word, so a token has to be compared with its prefix still attached:
// @@rowcount matches here, while the bare rowcount is a separate word in MSSQLReserved. If the
// prefix were stripped before the comparison, @@rowcount would be taken for that reserved word and
// @@version would match nothing.
constexpr char MSSQLGlobals[] =
    "@@connections,@@cpu_busy,@@cursor_rows,@@datefirst,@@dbts,@@error,@@fetch_status,"
    "@@identity,@@idle,@@io_busy,@@langid,@@language,@@lock_timeout,@@max_connections,"
    "@@max_precision,@@nestlevel,@@options,@@pack_received,@@pack_sent,@@packet_errors,"
    "@@procid,@@remserver,@@rowcount,@@servername,@@servicename,@@spid,@@textsize,"
    "@@timeticks,@@total_errors,@@total_read,@@total_write,@@trancount,@@version";
// Shared by both SQL Server dialects and placed after MSSQLGlobals as a separate element of the
// list. The two strings must not simply be glued together: the first ends in @@version and this
// one starts with abs, with no comma at either edge, so plain joining would give the single word
// @@versionabs. Some words that can be called like functions are left out because MSSQLReserved
// has them: left, right, coalesce and nullif. Adding them here as well would give them two kinds.
constexpr char MSSQLFunctions[] =
    "abs,acos,app_name,ascii,asin,atan,atn2,avg,cast,ceiling,charindex,col_length,col_name,"
    "columnproperty,convert,cos,cot,count,cursor_status,databaseproperty,datalength,dateadd,"
    "datediff,datename,datepart,day,db_id,db_name,degrees,difference,exp,file_id,file_name,"
    "filegroup_id,filegroup_name,filegroupproperty,fileproperty,floor,formatmessage,"
    "fulltextcatalogproperty,fulltextserviceproperty,getansinull,getdate,grouping,host_id,"
    "host_name,ident_incr,ident_seed,index_col,indexproperty,is_member,is_srvrolemember,isdate,"
    "isnull,isnumeric,len,log,log10,lower,ltrim,max,min,month,newid,object_id,object_name,"
    "objectproperty,parsename,patindex,pi,power,quotename,radians,rand,replace,replicate,reverse,"
    "round,rtrim,sign,sin,soundex,space,sqrt,square,stats_date,stdev,stdevp,str,stuff,substring,"
    "sum,suser_id,suser_name,suser_sid,suser_sname,tan,textptr,textvalid,unicode,upper,user_id,"
    "user_name,var,varp,year";
// Third and last part of the dMSSQL2K function list, and the reason that row needs three strings,
// more than any other. SQL Server 7 does not see these names, so scope_identity or getutcdate is
// not found for it under any kind. After typeproperty the alphabetical order stops and
// permissions, databasepropertyex and others follow, so look through the whole string before
// adding a name. Order has no effect on the lookup itself, which works on whole lists and not on
// single words.
constexpr char MSSQL2KFunctions[] =
    "binary_checksum,checksum,checksum_agg,collationproperty,count_big,fn_helpcollations,"
    "fn_listextendedproperty,fn_servershareddrives,fn_trace_geteventinfo,fn_trace_getfilterinfo,"
    "fn_trace_getinfo,fn_trace_gettable,fn_virtualfilestats,getutcdate,ident_current,"
    "rowcount_big,scope_identity,serverproperty,sessionproperty,sql_variant_property,"
    "typeproperty,permissions,databasepropertyex,has_dbaccess,fn_get_sql,fn_virtualservernodes,"
    "indexkey_property,columns_updated,trigger_nestlevel";
// Base list for both SQL Server dialects; each row then adds its own second string. A change here
// reaches both, so a word that only one of them reserves goes into MSSQL7Reserved or
// MSSQL2KReserved. Short and long forms are separate entries, as with proc and procedure, exec and
// execute, or tran and transaction, because the list holds exact spellings with no notion of a
// prefix. The type name double precision is covered here by its two words, double and precision,
// neither of which is in the SQL Server type lists.
constexpr char MSSQLReserved[] =
    "add,all,alter,and,any,as,asc,authorization,backup,begin,between,break,browse,bulk,by,"
    "cascade,case,check,checkpoint,close,clustered,coalesce,column,commit,compute,constraint,"
    "contains,containstable,continue,create,cross,current,current_date,current_time,"
    "current_timestamp,current_user,cursor,database,dbcc,deallocate,declare,default,delete,deny,"
    "desc,disk,distinct,distributed,double,drop,dump,else,end,errlvl,escape,except,exec,execute,"
    "exists,exit,fetch,file,fillfactor,for,foreign,freetext,freetexttable,from,full,goto,grant,"
    "group,having,holdlock,identity,identity_insert,identitycol,if,in,index,inner,insert,"
    "intersect,into,is,join,key,kill,left,like,lineno,load,national,nocheck,nonclustered,not,"
    "null,nullif,of,off,offsets,on,open,opendatasource,openquery,openrowset,option,or,order,"
    "outer,percent,plan,precision,primary,print,proc,procedure,public,raiserror,read,readtext,"
    "reconfigure,references,replication,restore,restrict,return,revoke,right,rollback,rowcount,"
    "rowguidcol,rule,save,schema,select,session_user,set,setuser,shutdown,some,statistics,"
    "system_user,table,textsize,then,to,top,tran,transaction,trigger,truncate,tsequal,union,"
    "unique,update,updatetext,use,user,values,varying,view,waitfor,when,where,while,with,"
    "writetext";
// Joined to MSSQLReserved only in the dMSSQL7 row, so these 29 words are reserved for SQL Server 7
// and not for SQL Server 2000. None of them is repeated in the shared list. If a word should hold
// for both dialects, move it to MSSQLReserved and delete it here; copying it would give SQL Server
// 7 the same word twice.
constexpr char MSSQL7Reserved[] =
    "confirm,controlrow,errorexit,floppy,mirrorexit,once,only,perm,permanent,pipe,prepare,"
    "privileges,processexit,tape,temp,temporary,committed,isolation,level,repeatable,"
    "serializable,uncommitted,work,over,dummy,scroll,insensitive,keyset,fast_forward";
// The counterpart of MSSQL7Reserved for the dMSSQL2K row. Asking for dialect 7 and kind 6 gives
// MSSQLReserved followed by these three words, whereas dialect 2 and kind 6 gives MSSQLReserved
// followed by the 29 words of the other string. As a result function and openxml are reserved only
// in the later dialect, and scroll and keyset only in the earlier one.
constexpr char MSSQL2KReserved[] = "collate,function,openxml";

// ---- MySQL -----------------------------------------------------------------------------------
constexpr char MySQLDataTypes[] =
    "bigint,binary,bit,blob,bool,boolean,char,date,datetime,dec,decimal,double,enum,fixed,float,"
    "float4,float8,geometry,int,int1,int2,int3,int4,int8,integer,linestring,longblob,longtext,"
    "mediumblob,mediumint,mediumtext,middleint,multilinestring,multipoint,multipolygon,nchar,"
    "numeric,nvarchar,point,polygon,real,serial,smallint,text,time,timestamp,tinyblob,tinyint,"
    "tinytext,varbinary,varchar,varcharacter,year,json,signed,armscii8,big5,cp1250,cp1251,cp1256,"
    "cp1257,cp850,cp852,cp866,cp932,dec8,eucjpms,euckr,gb2312,gbk,geostd8,greek,hebrew,hp8,"
    "keybcs2,koi8r,koi8u,latin1,latin2,latin5,latin7,macce,macroman,sjis,swe7,tis620,ucs2,ujis,"
    "utf16,utf16le,utf32,utf8,utf8mb4,gb18030,armscii8_general_ci,armscii8_bin,ascii_general_ci,"
    "ascii_bin,big5_chinese_ci,big5_bin,cp1250_general_ci,cp1250_czech_cs,cp1250_croatian_ci,"
    "cp1250_bin,cp1250_polish_ci,cp1251_bulgarian_ci,cp1251_ukrainian_ci,cp1251_bin,"
    "cp1251_general_ci,cp1251_general_cs,cp1256_general_ci,cp1256_bin,cp1257_lithuanian_ci,"
    "cp1257_bin,cp1257_general_ci,cp850_general_ci,cp850_bin,cp852_general_ci,cp852_bin,"
    "cp866_general_ci,cp866_bin,cp932_japanese_ci,cp932_bin,dec8_swedish_ci,dec8_bin,"
    "eucjpms_japanese_ci,eucjpms_bin,euckr_korean_ci,euckr_bin,gb2312_chinese_ci,gb2312_bin,"
    "gbk_chinese_ci,gbk_bin,geostd8_general_ci,geostd8_bin,greek_general_ci,greek_bin,"
    "hebrew_general_ci,hebrew_bin,hp8_english_ci,hp8_bin,keybcs2_general_ci,keybcs2_bin,"
    "koi8r_general_ci,koi8r_bin,koi8u_general_ci,koi8u_bin,latin1_german1_ci,latin1_swedish_ci,"
    "latin1_danish_ci,latin1_german2_ci,latin1_bin,latin1_general_ci,latin1_general_cs,"
    "latin1_spanish_ci,latin2_czech_cs,latin2_general_ci,latin2_hungarian_ci,latin2_croatian_ci,"
    "latin2_bin,latin5_turkish_ci,latin5_bin,latin7_estonian_cs,latin7_general_ci,"
    "latin7_general_cs,latin7_bin,macce_general_ci,macce_bin,macroman_general_ci,macroman_bin,"
    "sjis_japanese_ci,sjis_bin,swe7_swedish_ci,swe7_bin,tis620_thai_ci,tis620_bin,"
    "ujis_japanese_ci,ujis_bin,utf8_general_ci,utf8_bin,utf8_general_mysql500_ci,"
    "utf8mb4_general_ci,utf8mb4_bin,ucs2_general_ci,ucs2_bin,ucs2_general_mysql500_ci,"
    "utf16_general_ci,utf16_bin,utf16le_general_ci,utf16le_bin,utf32_general_ci,utf32_bin,"
    "utf8_unicode_ci,utf8_icelandic_ci,utf8_latvian_ci,utf8_romanian_ci,utf8_slovenian_ci,"
    "utf8_polish_ci,utf8_estonian_ci,utf8_spanish_ci,utf8_swedish_ci,utf8_turkish_ci,"
    "utf8_czech_ci,utf8_danish_ci,utf8_lithuanian_ci,utf8_slovak_ci,utf8_spanish2_ci,"
    "utf8_roman_ci,utf8_persian_ci,utf8_esperanto_ci,utf8_hungarian_ci,utf8_sinhala_ci,"
    "utf8_german2_ci,utf8_croatian_ci,utf8_unicode_520_ci,utf8_vietnamese_ci,utf8mb4_unicode_ci,"
    "utf8mb4_icelandic_ci,utf8mb4_latvian_ci,utf8mb4_romanian_ci,utf8mb4_slovenian_ci,"
    "utf8mb4_polish_ci,utf8mb4_estonian_ci,utf8mb4_spanish_ci,utf8mb4_swedish_ci,"
    "utf8mb4_turkish_ci,utf8mb4_czech_ci,utf8mb4_danish_ci,utf8mb4_lithuanian_ci,"
    "utf8mb4_slovak_ci,utf8mb4_spanish2_ci,utf8mb4_roman_ci,utf8mb4_persian_ci,"
    "utf8mb4_esperanto_ci,utf8mb4_hungarian_ci,utf8mb4_sinhala_ci,utf8mb4_german2_ci,"
    "utf8mb4_croatian_ci,utf8mb4_unicode_520_ci,utf8mb4_vietnamese_ci,ucs2_unicode_ci,"
    "ucs2_icelandic_ci,ucs2_latvian_ci,ucs2_romanian_ci,ucs2_slovenian_ci,ucs2_polish_ci,"
    "ucs2_estonian_ci,ucs2_spanish_ci,ucs2_swedish_ci,ucs2_turkish_ci,ucs2_czech_ci,"
    "ucs2_danish_ci,ucs2_lithuanian_ci,ucs2_slovak_ci,ucs2_spanish2_ci,ucs2_roman_ci,"
    "ucs2_persian_ci,ucs2_esperanto_ci,ucs2_hungarian_ci,ucs2_sinhala_ci,ucs2_german2_ci,"
    "ucs2_croatian_ci,ucs2_unicode_520_ci,ucs2_vietnamese_ci,utf16_unicode_ci,utf16_icelandic_ci,"
    "utf16_latvian_ci,utf16_romanian_ci,utf16_slovenian_ci,utf16_polish_ci,utf16_estonian_ci,"
    "utf16_spanish_ci,utf16_swedish_ci,utf16_turkish_ci,utf16_czech_ci,utf16_danish_ci,"
    "utf16_lithuanian_ci,utf16_slovak_ci,utf16_spanish2_ci,utf16_roman_ci,utf16_persian_ci,"
    "utf16_esperanto_ci,utf16_hungarian_ci,utf16_sinhala_ci,utf16_german2_ci,utf16_croatian_ci,"
    "utf16_unicode_520_ci,utf16_vietnamese_ci,utf32_unicode_ci,utf32_icelandic_ci,"
    "utf32_latvian_ci,utf32_romanian_ci,utf32_slovenian_ci,utf32_polish_ci,utf32_estonian_ci,"
    "utf32_spanish_ci,utf32_swedish_ci,utf32_turkish_ci,utf32_czech_ci";
// Synonyms are listed one by one, since nothing here maps one spelling to another: ceil and
// ceiling, lcase and lower, pow and power, sha and sha1. The words left and right are filed here
// although they also introduce outer joins, and they are kept out of MySQLReserved so that they
// have one kind; SQL Server makes the opposite choice. The word ascii is here as a function, while
// the collations ascii_bin and ascii_general_ci are in MySQLDataTypes, which holds character set
// and collation names besides column types.
constexpr char MySQLFunctions[] =
    "abs,acos,adddate,addtime,aes_decrypt,aes_encrypt,ascii,asin,atan,atan2,avg,benchmark,bin,"
    "bit_and,bit_count,bit_length,bit_or,bit_xor,cast,ceil,ceiling,char_length,character_length,"
    "charset,coalesce,coercibility,collation,compress,concat,concat_ws,connection_id,conv,"
    "convert_tz,cos,cot,count,crc32,curdate,current_date,current_time,current_timestamp,"
    "current_user,curtime,database,date_add,date_format,date_sub,datediff,dayname,dayofmonth,"
    "dayofweek,dayofyear,decode,degrees,des_decrypt,des_encrypt,elt,encode,encrypt,exp,"
    "export_set,extract,field,find_in_set,floor,format,found_rows,from_days,from_unixtime,"
    "get_format,get_lock,greatest,group_concat,hex,hour,ifnull,inet_aton,inet_ntoa,insert_id,"
    "instr,is_free_lock,is_used_lock,isnull,last_day,last_insert_id,lcase,least,left,length,ln,"
    "load_file,localtime,localtimestamp,locate,log,log10,log2,lower,lpad,ltrim,make_set,makedate,"
    "maketime,master_pos_wait,max,md5,microsecond,mid,min,minute,mod,month,monthname,now,nullif,"
    "oct,octet_length,old_password,ord,period_add,period_diff,pi,position,pow,power,quarter,"
    "quote,radians,rand,release_lock,repeat,replace,reverse,right,round,row_count,rpad,rtrim,"
    "schema,sec_to_time,session_user,sha,sha1,sign,sin,sleep,soundex,space,sqrt,std,stddev,"
    "stddev_pop,stddev_samp,str_to_date,strcmp,subdate,substr,substring,substring_index,subtime,"
    "sum,sysdate,system_user,tan,time_format,time_to_sec,timediff,to_days,trim,truncate,ucase,"
    "uncompress,uncompressed_length,unhex,unix_timestamp,upper,user,utc_date,utc_time,"
    "utc_timestamp,uuid,var_pop,var_samp,variance,version,week,weekday,weekofyear,yearweek,"
    "timestampadd,timestampdiff,to_seconds,uuid_short,sha2";
// Time units show how MySQL words are spread over the kinds. Compound units such as day_hour,
// hour_minute and year_month are here, and so is day; hour, minute and month are in MySQLFunctions
// because they can be called, and year is in MySQLDataTypes. Before adding a word, search the
// other three MySQL lists, as it may already have a kind there. Column attributes are split too:
// unsigned and zerofill are reserved, but signed is listed as a data type.
constexpr char MySQLReserved[] =
    "action,add,after,against,aggregate,algorithm,all,alter,analyze,and,any,as,asc,"
    "auto_increment,avg_row_length,backup,before,begin,between,binlog,both,by,cache,call,cascade,"
    "cascaded,case,change,changed,character,check,checksum,client,close,collate,column,columns,"
    "comment,commit,committed,compact,compressed,concurrent,connection,consistent,constraint,"
    "contains,convert,create,cross,cube,current,data,databases,day,day_hour,day_microsecond,"
    "day_minute,day_second,deallocate,default,definer,delay_key_write,delayed,delete,desc,"
    "describe,directory,disable,discard,distinct,distinctrow,div,do,drop,dual,dumpfile,duplicate,"
    "dynamic,each,else,enable,enclosed,end,engine,engines,errors,escape,escaped,events,execute,"
    "exists,expansion,explain,extended,false,fast,fields,file,first,flush,for,force,foreign,"
    "found,from,full,fulltext,function,global,grant,grants,group,having,help,high_priority,hosts,"
    "hour_microsecond,hour_minute,hour_second,identified,if,ignore,import,in,index,indexes,"
    "infile,inner,inout,insensitive,insert,insert_method,interval,into,invoker,io_thread,is,"
    "isolation,join,key,keys,kill,language,last,leading,level,like,limit,lines,load,local,lock,"
    "logs,long,low_priority,master,match,max_rows,maxvalue,medium,merge,migrate,min_rows,"
    "minute_microsecond,minute_second,mode,modifies,modify,names,national,natural,new,next,no,"
    "no_write_to_binlog,none,not,null,offset,on,one,open,optimize,option,optionally,or,order,out,"
    "outer,outfile,pack_keys,partial,password,prepare,primary,privileges,procedure,process,"
    "processlist,purge,query,quick,read,reads,redundant,references,regexp,reload,rename,repair,"
    "repeatable,replication,require,reset,restore,restrict,return,returns,revoke,rlike,rollback,"
    "rollup,routine,row,row_format,rows,savepoint,second_microsecond,security,select,sensitive,"
    "separator,serializable,session,set,share,show,shutdown,simple,slave,snapshot,some,spatial,"
    "specific,sql,sql_big_result,sql_buffer_result,sql_cache,sql_calc_found_rows,sql_no_cache,"
    "sql_small_result,sql_thread,sqlexception,sqlstate,sqlwarning,ssl,start,starting,status,stop,"
    "storage,straight_join,string,super,table,tables,tablespace,temporary,temptable,terminated,"
    "then,to,trailing,transaction,trigger,triggers,true,type,types,uncommitted,undefined,union,"
    "unique,unknown,unlock,unsigned,update,usage,use,using,value,values,variables,view,warnings,"
    "when,where,with,work,write,xa,xor,year_month,zerofill";
// Holds words of stored programs that are in no other MySQL list. It is not the whole block
// syntax: begin, end, if, then, else and case are in MySQLReserved, and repeat is in
// MySQLFunctions. Colouring a full loop or handler therefore takes several kinds. In a while loop,
// for example, while is found here under kind 10 but the closing end is found under kind 6.
// Copying end into this string would give it two kinds.
constexpr char MySQLPLSQL[] =
    "condition,continue,cursor,declare,deterministic,elseif,exit,fetch,handler,iterate,leave,"
    "loop,resignal,signal,undo,until,while";

// ---- Oracle ----------------------------------------------------------------------------------
constexpr char OracleComments[] = "rem,rema,remar,remark";
// Covers both column types and types that exist only in PL/SQL, such as pls_integer, boolean,
// positiven and signtype, because one row serves SQL and PL/SQL text alike. The word natural is
// here as a PL/SQL subtype, so in a natural join it is still a data type by this table; it is not
// repeated in OracleReserved. Further type-like words are filed under kPLSQL, among them varray,
// sys_refcursor, simple_float and simple_double, although simple_integer is here.
constexpr char OracleDataTypes[] =
    "bfile,binary_double,binary_float,binary_integer,blob,boolean,byte,char,character,clob,date,"
    "dec,decimal,double,float,int,integer,interval,long,mlslabel,natural,naturaln,nchar,nclob,"
    "number,numeric,nvarchar2,pls_integer,positive,positiven,precision,raw,real,rowid,signtype,"
    "simple_integer,smallint,string,timestamp,urowid,varchar,varchar2,xmltype,anydata,anytype,"
    "anydataset";
// Holds package names alone, without the routines inside them: dbms_output is listed but put_line
// is not, so in a qualified call only the part before the dot is found here. Most names have a
// dbms_ or utl_ prefix, but not all: standard, htp, htf and debug_extproc are also packages. A
// test on the prefix could therefore not replace the list. The names run in order up to utl_url
// and then begin again at dbms_advanced_rewrite, so a name may be in either run.
constexpr char OracleDefaultPackages[] =
    "dbms_alert,dbms_application_info,dbms_apply_adm,dbms_aq,dbms_aqadm,dbms_aqelm,"
    "dbms_backup_restore,dbms_capture_adm,dbms_cdc_publish,dbms_cdc_subscribe,dbms_crypto,"
    "dbms_ddl,dbms_debug,dbms_defer,dbms_defer_query,dbms_defer_sys,dbms_describe,"
    "dbms_distributed_trust_admin,dbms_fga,dbms_flashback,dbms_hs_passthrough,dbms_iot,dbms_job,"
    "dbms_ldap,dbms_libcache,dbms_lob,dbms_lock,dbms_logmnr,dbms_logmnr_cdc_publish,"
    "dbms_logmnr_cdc_subscribe,dbms_logmnr_d,dbms_metadata,dbms_mgwadm,dbms_mgwmsg,dbms_monitor,"
    "dbms_mview,dbms_obfuscation_toolkit,dbms_odci,dbms_offline_og,dbms_olap,dbms_outln,"
    "dbms_outln_edit,dbms_output,dbms_pclxutil,dbms_pipe,dbms_profiler,dbms_random,"
    "dbms_rectifier_diff,dbms_redefinition,dbms_refresh,dbms_repair,dbms_repcat,"
    "dbms_repcat_admin,dbms_repcat_instantiate,dbms_repcat_rgt,dbms_reputil,"
    "dbms_resource_manager,dbms_resource_manager_privs,dbms_resumable,dbms_rls,dbms_rowid,"
    "dbms_scheduler,dbms_session,dbms_shared_pool,dbms_space,dbms_space_admin,dbms_sql,"
    "dbms_stats,dbms_storage_map,dbms_streams,dbms_streams_adm,dbms_trace,dbms_transaction,"
    "dbms_transform,dbms_tts,dbms_types,dbms_utility,dbms_wm,dbms_xdb,dbms_xmldom,dbms_xmlgen,"
    "dbms_xmlparser,dbms_xmlquery,dbms_xmlsave,dbms_xplan,dbms_xslprocessor,debug_extproc,htf,"
    "htp,owa_cache,owa_cookie,owa_custom,owa_image,owa_opt_lock,owa_pattern,owa_sec,owa_text,"
    "owa_util,standard,utl_coll,utl_compress,utl_encode,utl_file,utl_http,utl_i18n,utl_inaddr,"
    "utl_lms,utl_mail,utl_raw,utl_ref,utl_smtp,utl_tcp,utl_url,dbms_advanced_rewrite,"
    "dbms_advisor,dbms_aq_bqview,dbms_aqin,dbms_assert,dbms_auto_task_admin,dbms_aw_stats,"
    "dbms_comparison,dbms_connection_pool,dbms_cq_notification,dbms_csx_admin,dbms_data_mining,"
    "dbms_data_mining_transform,dbms_datapump,dbms_db_version,dbms_dbfs_content,"
    "dbms_dbfs_content_spi,dbms_dbfs_hs,dbms_dbfs_sfs,dbms_dg,dbms_dimension,dbms_dst,dbms_epg,"
    "dbms_errlog,dbms_expfil,dbms_file_group,dbms_file_transfer,dbms_flashback_archive,"
    "dbms_frequent_itemset,dbms_hm,dbms_hprof,dbms_hs_parallel,dbms_java,dbms_ldap_utl,dbms_xmlschema,"
    "dbms_logstdby,dbms_mgd_id_utl,dbms_network_acl_admin,dbms_network_acl_utility,"
    "dbms_predictive_analytics,dbms_preprocessor,dbms_propagation_adm,dbms_resconfig,"
    "dbms_result_cache,dbms_rlmgr,dbms_rule,dbms_rule_adm,dbms_server_alert,dbms_service,"
    "dbms_spm,dbms_sqldiag,dbms_sqlpa,dbms_sqltune,dbms_stat_funcs,dbms_streams_advisor_adm,"
    "dbms_streams_auth,dbms_streams_messaging,dbms_streams_tablespace_adm,dbms_tdb,dbms_warning,"
    "dbms_workload_capture,dbms_workload_replay,dbms_workload_repository,dbms_xa,dbms_xdb_admin,"
    "dbms_xdb_version,dbms_xdbresource,dbms_xdbt";
// These are the predefined PL/SQL exception names, found by their spelling alone. An exception
// that a program declares for itself is not here and stays an ordinary identifier as far as this
// table goes. The names no_data_found and too_many_rows also occur in PostgresExceptions; that is
// no clash, since a lookup is for one dialect and the two strings belong to different rows.
constexpr char OracleExceptions[] =
    "access_into_null,collection_is_null,cursor_already_open,dup_val_on_index,invalid_cursor,"
    "invalid_number,login_denied,no_data_found,not_logged_on,program_error,rowtype_mismatch,"
    "self_is_null,storage_error,subscript_beyond_count,subscript_outside_limit,sys_invalid_rowid,"
    "timeout_on_resource,too_many_rows,value_error,zero_divide";
// The words sysdate, user, uid and systimestamp are written without parentheses in Oracle, so
// membership in this list, not a following parenthesis, is what marks them as functions. The list
// also takes in names that are not plain functions, such as the operator connect_by_root, the
// condition regexp_like and the XMLType methods getclobval and getstringval. The first
// alphabetical run ends at xmltransform, and mod, nchr and the rest follow in loose groups. Look
// through both stretches before adding a name, or it may end up in the string twice.
constexpr char OracleFunctions[] =
    "abs,acos,add_months,appendchildxml,ascii,asciistr,asin,atan,atan2,avg,bfilename,bin_to_num,"
    "bitand,cardinality,cast,ceil,chartorowid,chr,coalesce,collect,compose,concat,convert,corr,"
    "corr_k,corr_s,cos,cosh,count,covar_pop,covar_samp,cume_dist,current_date,current_timestamp,"
    "cv,dbtimezone,decode,decompose,dense_rank,depth,deref,dump,empty_blob,empty_clob,existsnode,"
    "exp,extract,extractvalue,first_value,floor,from_tz,greatest,group_id,grouping,grouping_id,"
    "hextoraw,initcap,instr,instrb,iteration_number,lag,last_day,last_value,lead,least,length,"
    "lengthb,ln,lnnvl,localtimestamp,log,lower,lpad,ltrim,make_ref,max,median,min,months_between,"
    "nanvl,new_time,next_day,nls_charset_decl_len,nls_charset_id,nls_charset_name,nls_initcap,"
    "nls_lower,nls_upper,nlssort,ntile,nullif,numtodsinterval,numtoyminterval,nvl,nvl2,ora_hash,"
    "path,percent_rank,percentile_cont,percentile_disc,power,powermultiset,presentnnv,presentv,"
    "previous,rank,ratio_to_report,rawtohex,rawtonhex,ref,reftohex,regexp_instr,regexp_replace,"
    "regexp_substr,regr_avgx,regr_avgy,regr_count,regr_intercept,regr_r2,regr_slope,regr_sxx,"
    "regr_sxy,regr_syy,remainder,replace,round,row_number,rowidtochar,rowidtonchar,rpad,rtrim,"
    "scn_to_timestamp,sessiontimezone,sign,sin,sinh,soundex,sqlcode,sqlerrm,sqrt,"
    "stats_binomial_test,stats_crosstab,stats_f_test,stats_ks_test,stats_mode,stats_mw_test,"
    "stats_one_way_anova,stats_t_test_indep,stats_t_test_indepu,stats_t_test_one,"
    "stats_t_test_paired,stats_wsr_test,stddev,stddev_pop,stddev_samp,substr,substrb,sum,"
    "sys_connect_by_path,sys_context,sys_dburigen,sys_extract_utc,sys_guid,sys_typeid,sys_xmlagg,"
    "sys_xmlgen,sysdate,systimestamp,tan,tanh,timestamp_to_scn,to_binary_double,to_binary_float,"
    "to_char,to_clob,to_date,to_dsinterval,to_lob,to_multi_byte,to_nchar,to_nclob,to_number,"
    "to_single_byte,to_timestamp,to_timestamp_tz,to_yminterval,translate,treat,trim,trunc,"
    "tz_offset,uid,unistr,updatexml,upper,user,userenv,value,var_pop,var_samp,variance,vsize,"
    "width_bucket,xmlagg,xmlcolattval,xmlconcat,xmlelement,xmlforest,xmlsequence,xmltransform,"
    "mod,nchr,regexp_count,substrc,substr2,substr4,instrc,instr2,instr4,lengthc,length2,length4,"
    "nls_collation_id,nls_collation_name,standard_hash,ora_dst_affected,ora_dst_convert,"
    "ora_dst_error,ora_invoking_user,ora_invoking_userid,to_utc_timestamp_tz,"
    "to_approx_count_distinct,to_approx_percentile,validate_conversion,to_blob,"
    "approx_count_distinct,approx_count_distinct_agg,approx_count_distinct_detail,approx_median,"
    "approx_percentile,approx_percentile_agg,approx_percentile_detail,approx_rank,approx_sum,"
    "any_value,bit_and_agg,bit_or_agg,bit_xor_agg,checksum,kurtosis_pop,kurtosis_samp,"
    "skewness_pop,skewness_samp,listagg,nth_value,cluster_id,cluster_probability,cluster_set,"
    "cluster_details,cluster_distance,feature_id,feature_set,feature_value,feature_details,"
    "feature_compare,prediction,prediction_bounds,prediction_cost,prediction_details,"
    "prediction_probability,prediction_set,xmlcast,xmlcdata,xmlcomment,xmldiff,xmlexists,"
    "xmlisvalid,xmlparse,xmlpatch,xmlpi,xmlquery,xmlroot,xmlserialize,xmltable,deletexml,"
    "insertchildxml,insertchildxmlafter,insertchildxmlbefore,insertxmlafter,insertxmlbefore,"
    "json_array,json_arrayagg,json_dataguide,json_object,json_objectagg,json_query,json_table,"
    "json_value,json_serialize,json_mergepatch,json_scalar,json_transform,"
    "powermultiset_by_cardinality,con_dbid_to_id,con_guid_to_id,con_name_to_id,con_uid_to_id,"
    "cube_table,dataobj_to_partition,dataobj_to_mat_partition,olap_condition,olap_expression,"
    "olap_expression_bool,olap_expression_date,olap_expression_text,olap_table,to_label,"
    "greatest_lb,least_ub,lub,glb,sdo_relate,sdo_filter,sdo_within_distance,sdo_nn,"
    "sdo_nn_distance,sdo_anyinteract,sdo_contains,sdo_inside,sdo_touch,sdo_equal,sdo_overlaps,"
    "sdo_covers,sdo_coveredby,sdo_on,sdo_aggr_union,sdo_aggr_mbr,sdo_aggr_centroid,"
    "sdo_aggr_convexhull,sdo_aggr_concat_lines,sdo_aggr_lrs_concat,sdo_aggr_set_union,catsearch,"
    "matches,score,match_score,contains,wm_concat,connect_by_root,regexp_like,lag_diff,"
    "lag_diff_percent,lead_diff,lead_diff_percent,hier_ancestor,hier_caption,hier_child_count,"
    "hier_depth,hier_description,hier_level,hier_member_name,hier_member_unique_name,hier_parent,"
    "hier_lag,hier_lead,share_of,sdo_join,sdo_pointinpolygon,ora_partition_validation,getclobval,"
    "getstringval";
// Serves SQL statements and PL/SQL blocks together, which is why begin, declare, then, else and
// end are here and not in OraclePLSQL. The words run from access to zone and then start again at
// abort, so a word missing from its place in the first run may still be in the second. Full
// SQL*Plus command names that are also SQL words stay here: column, compute, connect and
// disconnect are reserved, while their short forms col, comp, conn and disc are in OracleSQLPlus.
constexpr char OracleReserved[] =
    "access,account,add,admin,advise,after,all,all_rows,allocate,alter,analyze,and,any,archive,"
    "archivelog,array,as,asc,at,audit,authenticated,authorization,autoextend,automatic,backup,"
    "become,before,begin,between,bitmap,block,body,by,cache,cancel,cascade,change,check,"
    "checkpoint,chunk,cluster,column,columns,comment,commit,committed,compile,complete,compress,"
    "compute,connect,constraint,constraints,contents,continue,controlfile,cost,create,cross,cube,"
    "current,cursor,cycle,database,datafile,datafiles,day,dba,deallocate,declare,default,"
    "deferrable,deferred,delete,desc,dictionary,dimension,directory,disable,disconnect,distinct,"
    "distributed,drop,each,else,enable,end,enforce,entry,escape,estimate,events,except,"
    "exceptions,exchange,excluding,exclusive,execute,exists,explain,extent,externally,false,fast,"
    "file,first_rows,flashback,flush,for,force,foreign,freelist,freelists,from,full,function,"
    "global,grant,group,groups,hash,having,heap,hour,identified,immediate,in,including,increment,"
    "index,indexes,indextype,initial,initially,initrans,inner,insert,instance,intersect,into,"
    "invalidate,is,isolation,join,keep,key,kill,last,layer,left,less,level,library,like,limit,"
    "link,list,local,lock,logfile,logging,manage,materialized,maxdatafiles,maxextents,"
    "maxinstances,maxlogfiles,maxloghistory,maxlogmembers,maxsize,maxtrans,maxvalue,member,merge,"
    "minextents,minus,minute,minvalue,mode,modify,monitoring,month,mount,move,nested,new,next,"
    "noarchivelog,noaudit,nocache,nocompress,nocycle,nologging,nomaxvalue,nominvalue,"
    "nomonitoring,none,noorder,noparallel,noresetlogs,normal,nosort,not,nothing,nowait,null,"
    "nulls,object,of,off,offline,on,online,only,open,optimal,option,or,order,organization,outer,"
    "overflow,own,package,parallel,partition,password,pctfree,pctincrease,pctthreshold,pctused,"
    "pctversion,permanent,plan,policy,primary,prior,private,privileges,procedure,profile,public,"
    "purge,query,quota,range,read,rebuild,recover,recoverable,recovery,references,referencing,"
    "refresh,rename,resetlogs,resize,resource,restricted,return,reuse,reverse,revoke,right,role,"
    "roles,rollback,rollup,row,rownum,rows,sample,savepoint,schema,scn,second,segment,select,"
    "sequence,serializable,session,set,sets,share,shared,shrink,size,skip,snapshot,some,sort,"
    "split,standby,start,statement,statistics,stop,storage,store,structure,successful,switch,"
    "synonym,sysdba,sysoper,system,table,tables,tablespace,temporary,then,through,time,to,trace,"
    "transaction,trigger,triggers,true,truncate,type,uncommitted,under,union,unique,unlimited,"
    "unlock,unrecoverable,until,unusable,unused,update,usage,using,validate,validation,values,"
    "view,when,whenever,where,with,without,work,write,year,zone,abort,accessed,activate,"
    "administer,advisor,alias,allow,always,ancillary,and_equal,antijoin,apply,archival,associate,"
    "asynchronous,attributes,authentication,autoallocate,availability,backupset,basic,basicfile,"
    "batch,bigfile,binding,blocksize,buffer_cache,build,bypass,cache_instances,call,category,"
    "certificate,cfile,chained,char_cs,child,choose,class,clone,column_value,compatibility,"
    "compound,computation,consider,consistent,container,content,context,corruption,cpu_per_call,"
    "cpu_per_session,create_stored_outlines,current_schema,cursor_specific_segment,data,ddl,"
    "debug,decrement,decryption,dedicated,degree,delay,demand,dequeue,diagnostics,disassociate,"
    "disk,diskgroup,disks,dismount,distinguished,document,downgrade,dynamic,dynamic_sampling,"
    "edition,editionable,editioning,element,empty,encrypt,encryption,enqueue,entityescaping,"
    "error,errors,evalname,evaluate,evaluation,exempt,expire,export,extends,extents,external,"
    "failed,failed_login_attempts,failover,failure,final,finish,folder,following,freepools,fresh,"
    "generated,global_name,global_topic_enabled,guarantee,guaranteed,guard,hashkeys,header,"
    "hierarchy,high,id,identifier,idle_time,import,include,incremental,indexed,infinite,"
    "initialized,inline,instances,instantiable,instead,java,job,kerberos,keys,keysize,label,"
    "latest,lob,lobs,locator,locked,logical,logical_reads_per_call,logical_reads_per_session,"
    "logoff,logon,main,managed,management,manual,mapping,master,matched,maxarchlogs,maximize,"
    "measures,memory,migrate,migration,mining,minimize,minimum,mirror,mirrorcold,mirrorhot,model,"
    "movement,multiset,name,namespace,nan,national,native,nav,nchar_cs,needed,network,never,"
    "noappend,noforce,noguarantee,nomapping,nominimize,norely,noreverse,norowdependencies,"
    "noschemacheck,noswitch,novalidate,objno,oid,oidindex,old,opaque,opcode,operator,outline,"
    "override,owner,packages,parameters,parent,parity,partially,partitions,passing,"
    "password_grace_time,password_life_time,password_lock_time,password_reuse_max,"
    "password_reuse_time,password_verify_function,percent,performance,physical,pivot,"
    "post_transaction,prebuilt,preceding,prepare,present,preserve,private_sga,privilege,"
    "procedural,program,project,protected,protection,queue,quiesce,random,rba,reads,rebalance,"
    "records_per_block,recycle,recyclebin,reduced,redundancy,reference,referenced,register,"
    "reject,rekey,relational,rely,remote,remove,require,required,reset,resolve,resolver,"
    "resumable,resume,retention,rewrite,rewrite_or_error,rowdependencies,rules,sb4,scale,"
    "scale_rows,schemacheck,scope,search,securefile,security,seed,selectivity";
// A single statement can draw on this list and on OracleReserved: in an if block, if and elsif
// come from here, while then, else and end come from the reserved list. Attribute names are stored
// without their leading sign, so found, notfound, isopen, rowcount and rowtype match only once the
// percent sign has been split off. The inquiry names such as plsql_line and plsql_unit likewise
// omit the two dollar signs they carry in source text. Adding the signs here would stop such bare
// words from matching.
constexpr char OraclePLSQL[] =
    "authid,autonomous_transaction,bulk,bulk_exceptions,bulk_rowcount,close,constant,"
    "current_user,definer,deterministic,elsif,exception,exception_init,exit,extend,fetch,forall,"
    "found,goto,if,indices,interface,invoker,isopen,language,loop,nocopy,notfound,others,out,"
    "parallel_enable,pipe,pipelined,pragma,raise,raise_application_error,record,"
    "restrict_references,result_cache,returning,rowcount,rowtype,save_exceptions,"
    "serially_reusable,subtype,varray,while,accessible,agent,aggregate,bfile_base,binary,"
    "blob_base,bound,calling,char_base,charset,charsetform,charsetid,clob_base,clusters,colauth,"
    "compiled,constructor,crossedition,customdatum,dangling,date_base,duration,fixed,general,"
    "hidden,indicator,large,like2,like4,likec,limited,map,maxlen,number_base,ocicoldef,ocidate,"
    "ocidatetime,ociduration,ociinterval,ociloblocator,ocinumber,ociraw,ociref,ocirefcursor,"
    "ocirowid,ocistring,ocitype,oracle,oradata,orlany,orlvary,overriding,pascal,persistable,"
    "pluggable,relies_on,result,sb1,sb2,self,separate,short,size_t,sparse,sqldata,sqlname,static,"
    "struct,style,submultiset,tdo,transactional,trusted,ub1,ub4,unplug,unsigned,untrusted,valist,"
    "void,wrapped,udf,sharing,deprecate,ocicoll,credential,polymorphic,simple_float,"
    "simple_double,sys_refcursor,dsinterval_unconstrained,yminterval_unconstrained,"
    "timestamp_unconstrained,timestamp_tz_unconstrained,timestamp_ltz_unconstrained,"
    "time_unconstrained,time_tz_unconstrained,plsql_line,plsql_unit,plsql_unit_owner,"
    "plsql_unit_type,plsql_ccflags,plsql_code_type,plsql_optimize_level,plsql_warnings,"
    "nls_length_semantics,coverage,suppresses_warning_6009,rnds,wnds,rnps,wnps,trust,mutable,"
    "pairs,plsql_debug";
// SQL*Plus accepts shortened commands, and as the list knows only exact spellings, each short form
// is an entry of its own: spool and spo, show and sho, serveroutput and serverout. OracleComments
// follows the same scheme with rem, rema, remar and remark. A form that is not spelt out is not
// found, so spoo is unknown although spo and spool are both present. Short forms can look like
// ordinary names, as with col, var, head or pages, so using this list beyond command lines would
// also catch columns with those names.
constexpr char OracleSQLPlus[] =
    "accept,appinfo,append,arraysize,attribute,autocommit,autoprint,autorecovery,autotrace,"
    "blockterminator,break,btitle,clear,cmdsep,colsep,copy,copycommit,copytypecheck,define,del,"
    "describe,echo,edit,editfile,embedded,escchar,exec,exitcommit,feedback,flagger,get,heading,"
    "headsep,help,host,input,linesize,lno,loboffset,logsource,longchunksize,markup,newpage,"
    "numformat,numwidth,pagesize,pause,print,prompt,quit,recsep,recsepchar,repfooter,repheader,"
    "run,save,serveroutput,shiftinout,show,showmode,shutdown,spool,sqlblanklines,sqlcase,"
    "sqlcontinue,sqlnumber,sqlpluscompatibility,sqlprefix,sqlprompt,sqlterminator,startup,suffix,"
    "tab,termout,timing,trimout,trimspool,ttitle,undefine,underline,variable,verify,wrap,xquery,"
    "history,oradebug,passw,colinvisible,errorlogging,lobprefetch,rowprefetch,statementcache,"
    "securedcol,xmloptimizationcheck,acc,bre,bti,cl,col,comp,conn,def,disc,ed,pri,pro,repf,reph,"
    "sav,sho,spo,sta,tti,undef,var,appi,arrays,autop,autot,blo,cmds,copyc,editf,emb,esc,exitc,"
    "feed,hea,heads,lin,lobof,longc,mark,newp,numf,pages,pau,serverout,shift,sqlbl,sqlc,sqlco,"
    "sqln,sqlpluscompat,sqlpre,sqlp,sqlt,suf,term,timi,trims,und,ver,wra,breaks,computes,screen,"
    "fold_after,fold_before,justify,newline,new_value,noprint,old_value,word_wrapped,truncated,"
    "entmap,html,preformat,head,traceonly,nodup,dup,report,center,bold,jus,wor,tru,fold_a,fold_b,"
    "new_v,old_v,nopri";

// ---- Sybase ----------------------------------------------------------------------------------
constexpr char SybaseReserved[] =
    "add,all,alter,and,any,arith_overflow,as,asc,at,authorization,avg,begin,between,break,browse,"
    "bulk,by,cascade,case,char_convert,check,checkpoint,close,clustered,coalesce,commit,compute,"
    "confirm,connect,constraint,continue,controlrow,convert,count,create,current,cursor,database,"
    "dbcc,deallocate,declare,default,delete,desc,deterministic,disk,distinct,double,drop,dummy,"
    "dump,else,end,endtran,errlvl,errordata,errorexit,escape,except,exclusive,exec,execute,"
    "exists,exit,exp_row_size,external,fetch,fillfactor,for,foreign,from,func,goto,grant,group,"
    "having,holdlock,identity,identity_gap,identity_insert,identity_start,if,in,index,inout,"
    "insert,install,intersect,into,is,isolation,jar,join,key,kill,level,like,lineno,load,lock,"
    "max,max_rows_per_page,min,mirror,mirrorexit,modify,national,new,noholdlock,nonclustered,not,"
    "null,nullif,numeric_truncation,of,off,offsets,on,once,online,only,open,option,or,order,out,"
    "output,over,partition,perm,permanent,plan,prepare,primary,print,privileges,proc,procedure,"
    "processexit,proxy_table,public,quiesce,raiserror,read,readpast,readtext,reconfigure,"
    "references,remove,reorg,replace,replication,reservepagegap,return,returns,revoke,role,"
    "rollback,rowcount,rows,rule,save,schema,select,set,setuser,shared,shutdown,some,statistics,"
    "stripe,sum,syb_identity,syb_restree,syb_terminate,table,temp,temporary,textsize,to,tran,"
    "transaction,trigger,truncate,tsequal,union,unique,unpartition,update,use,user,user_option,"
    "using,values,varying,view,waitfor,when,where,while,with,work,writetext,decrypt,"
    "decrypt_default,encrypt,materialized,mut_excl_roles,top,xmlextract,xmlparse,xmltest,"
    "xmlvalidate,array,attach,backup,bigint,binary,bit,bottom,call,capability,cast,char,"
    "character,comment,compressed,conflict,cross,cube,current_timestamp,current_user,date,"
    "datetimeoffset,dbspace,dec,decimal,deleting,detach,do,dynamic,elseif,encrypted,endif,"
    "exception,existing,externlogin,first,float,force,forward,identified,inner,inserting,instead,"
    "int,integer,integrated,json,kerberos,lateral,left,limit,login,long,match,membership,merge,"
    "message,mode,natural,nchar,no,notify,numeric,nvarchar,openstring,openxml,options,others,"
    "outer,passthrough,precision,publication,real,reference,refresh,release,remote,rename,"
    "reorganize,resource,restore,restrict,right,rollup,row,rowtype,savepoint,scroll,sensitive,"
    "session,share,smallint,spatial,sqlcode,sqlstate,start,stop,subtrans,subtransaction,"
    "synchronize,then,time,timestamp,tinyint,treat,unbounded,uniqueidentifier,unknown,unnest,"
    "unsigned,updating,validate,varbinary,varbit,varchar,variable,varray,wait,window,within,xml,"
    "money,smallmoney,datetime,smalldatetime,text,image,unitext,univarchar,unichar,sysname,"
    "longsysname,allpages,datapages,datarows,sorted_data,ignore_dup_key,ignore_dup_row,"
    "allow_dup_row,consumers,ansinull,arithabort,arithignore,chained,datefirst,dateformat,"
    "fipsflagger,flushmessage,forceplan,nocount,noexec,parseonly,proc_return_status,"
    "quoted_identifier,self_recursion,showplan,string_rtruncation,serializable,repeatable,"
    "uncommitted,committed";

// ---- Ingres ----------------------------------------------------------------------------------
constexpr char IngresDataTypes[] =
    "byte,c,char,character,date,decimal,float,float4,float8,integer,integer1,integer2,"
    "integer4,long,money,object_key,smallint,table_key,text,varbyte,varchar,vchar,real";
// Names such as _date, _time and _version begin with an underscore, so a scanner has to accept
// that character at the start of a word for them to be found; date without it is in
// IngresDataTypes. The conversion functions int1, int2 and int4 are here, while the column types
// integer1, integer2 and integer4 are in the type list, so the two spellings give different kinds.
// The words left and right are here and not in IngresReserved, also when they introduce a join.
constexpr char IngresFunctions[] =
    "_bintim,_cpu_ms,_date,_dio_cnt,_et_sec,_pfault_cnt,_time,_version,abs,atan,avg,charextract,"
    "concat,cos,count,date_gmt,date_part,date_trunc,dba,dbmsinfo,dow,exp,hex,ifnull,"
    "iitotal_allocated_pages,iitotal_overflow_pages,iiuser,initial_user,int1,int2,int4,interval,"
    "left,length,locate,log,lowercase,max,min,mod,pad,right,session_user,shift,sin,size,sqrt,"
    "squeeze,sum,system_user,trim,uppercase,username,ascii,atan2,acos,asin,tan,pi,ceil,ceiling,"
    "floor,power,round,sign,trunc,truncate,random,randomf,uuid_create,uuid_to_char,"
    "uuid_from_char,uuid_compare,nvl,nvl2,lpad,rpad,ltrim,rtrim,substring,position,octet_length,"
    "char_length,character_length,bit_length,lower,upper,byteextract,soundex_dm,collation_weight,"
    "unhex,gmt_timestamp,ansidate,ingresdate,interval_dtos,interval_ytom,day,month,year,hour,"
    "minute,second";
// Goes well beyond SQL statements: forms words such as addform, inittable and unloadtable are
// here, as are storage structure names such as btree, isam, hash and heap, and lock settings such
// as readlock and maxlocks. Many of these are everyday words, for example page, level, location
// and priority, so a column with such a name is found here too. Related words can differ in kind:
// current_user is reserved, while session_user and system_user are in IngresFunctions; coalesce
// and nullif are reserved, while ifnull and nvl are functions.
constexpr char IngresReserved[] =
    "abort,activate,add,addform,after,all,alter,and,any,append,array,as,asc,at,authorization,"
    "avgu,before,begin,between,breakdisplay,by,byref,call,callframe,callproc,cascade,check,clear,"
    "clearrow,close,column,command,comment,commit,connect,constraint,continue,copy,countu,create,"
    "current,current_user,cursor,data,datahandler,deallocate,declare,default,define,delete,"
    "deleterow,desc,describe,descriptor,destroy,direct,disable,disconnect,display,distinct,"
    "distribute,do,down,drop,else,elseif,enable,end,endata,enddata,enddeclare,enddisplay,"
    "endforms,endif,endloop,endselect,endwhile,escape,excludes,execute,exists,exit,fetch,field,"
    "finalize,for,foreign,formdata,forminit,forms,from,full,get,getform,getoper,getrow,global,"
    "goto,grant,group,having,help,help_forms,help_frs,helpfile,identified,if,iimessage,iiprintf,"
    "iiprompt,iistatement,immediate,import,in,include,index,indicator,ingres,inittable,inner,"
    "inquire_equel,inquire_forms,inquire_frs,inquire_ingres,insert,insertrow,integrity,into,is,"
    "join,key,like,loadtable,local,menuitem,message,modify,module,natural,next,noecho,not,notrim,"
    "null,of,on,open,or,order,out,outer,param,permit,prepare,preserve,primary,print,printscreen,"
    "privileges,procedure,prompt,public,putform,putoper,putrow,qualification,raise,range,read,"
    "redisplay,references,referencing,register,relocate,remove,rename,repeat,repeated,replace,"
    "replicate,restrict,resume,retrieve,return,revoke,role,rollback,row,rows,run,save,savepoint,"
    "schema,screen,scroll,scrolldown,scrollup,section,select,session,set,set_4gl,set_equel,"
    "set_forms,set_frs,set_ingres,setform,setoper,sleep,some,sort,submenu,sumu,system,table,"
    "tabledata,temporary,then,to,type,union,unique,unloadtable,until,up,update,user,using,"
    "validate,validrow,values,view,when,whenever,where,while,with,work,aggregate,asymmetric,both,"
    "case,cast,coalesce,collate,committed,cross,except,exclude,first,intersect,leading,nocycle,"
    "nomax,nomin,noorder,nullif,offset,only,result,rollup,symmetric,system_maintained,trailing,"
    "without,dbevent,sequence,synonym,location,profile,security_audit,security_alarm,journaling,"
    "nojournaling,duplicates,noduplicates,structure,btree,isam,hash,heap,cbtree,cheap,chash,"
    "cisam,heapsort,cheapsort,fillfactor,minpages,maxpages,leaffill,nonleaffill,compression,"
    "persistence,nopersistence,unique_scope,priority,allocation,extend,statement,deferred,"
    "readlock,nolock,shared,exclusive,maxlocks,timeout,lockmode,level,page,autocommit,joinop,qep,"
    "printqry,result_structure";

// ---- PostgreSQL ------------------------------------------------------------------------------
constexpr char PostgresDataTypes[] =
    "smallint,integer,bigint,decimal,numeric,real,double,precision,smallserial,serial,"
    "bigserial,money,varchar,char,character,text,bytea,timestamp,timestamptz,date,time,"
    "timetz,interval,boolean,bool,point,line,lseg,box,path,polygon,circle,cidr,inet,"
    "macaddr,macaddr8,bit,varbit,tsvector,tsquery,uuid,xml,json,jsonb,int2,int4,int8,"
    "float4,float8,oid,regclass,regproc,regtype,name,cstring,void,record,trigger";
// Holds the condition names a PL/pgSQL exception clause can use. They include names for a whole
// class of errors, such as data_exception, next to single errors such as division_by_zero, and
// even non-errors such as successful_completion and warning. The names are long:
// inappropriate_isolation_level_for_branch_transaction has 52 characters, so a fixed word buffer
// sized for ordinary keywords would cut it short and miss the match. That is also why some pieces
// of the string hold only one name.
constexpr char PostgresExceptions[] =
    "successful_completion,warning,dynamic_result_sets_returned,implicit_zero_bit_padding,"
    "null_value_eliminated_in_set_function,privilege_not_granted,privilege_not_revoked,"
    "string_data_right_truncation,deprecated_feature,no_data,"
    "no_additional_dynamic_result_sets_returned,sql_statement_not_yet_complete,"
    "connection_exception,connection_does_not_exist,connection_failure,"
    "sqlclient_unable_to_establish_sqlconnection,"
    "sqlserver_rejected_establishment_of_sqlconnection,transaction_resolution_unknown,"
    "protocol_violation,triggered_action_exception,feature_not_supported,"
    "invalid_transaction_initiation,locator_exception,invalid_locator_specification,"
    "invalid_grantor,invalid_grant_operation,invalid_role_specification,case_not_found,"
    "cardinality_violation,data_exception,array_subscript_error,character_not_in_repertoire,"
    "datetime_field_overflow,division_by_zero,error_in_assignment,interval_field_overflow,"
    "invalid_argument_for_logarithm,invalid_argument_for_power_function,"
    "invalid_argument_for_width_bucket_function,invalid_character_value_for_cast,"
    "invalid_datetime_format,invalid_escape_character,invalid_escape_sequence,"
    "invalid_parameter_value,invalid_regular_expression,invalid_time_zone_displacement_value,"
    "most_specific_type_mismatch,null_value_not_allowed,numeric_value_out_of_range,"
    "string_data_length_mismatch,substring_error,trim_error,zero_length_character_string,"
    "floating_point_exception,invalid_text_representation,invalid_binary_representation,"
    "bad_copy_file_format,untranslatable_character,not_an_xml_document,invalid_xml_document,"
    "invalid_xml_content,integrity_constraint_violation,restrict_violation,not_null_violation,"
    "foreign_key_violation,unique_violation,check_violation,exclusion_violation,"
    "invalid_cursor_state,invalid_transaction_state,active_sql_transaction,"
    "branch_transaction_already_active,held_cursor_requires_same_isolation_level,"
    "inappropriate_access_mode_for_branch_transaction,"
    "inappropriate_isolation_level_for_branch_transaction,"
    "no_active_sql_transaction_for_branch_transaction,read_only_sql_transaction,"
    "schema_and_data_statement_mixing_not_supported,no_active_sql_transaction,"
    "in_failed_sql_transaction,invalid_sql_statement_name,triggered_data_change_violation,"
    "invalid_authorization_specification,invalid_password,"
    "dependent_privilege_descriptors_still_exist,dependent_objects_still_exist,"
    "invalid_transaction_termination,sql_routine_exception,function_executed_no_return_statement,"
    "modifying_sql_data_not_permitted,prohibited_sql_statement_attempted,"
    "reading_sql_data_not_permitted,invalid_cursor_name,external_routine_exception,"
    "containing_sql_not_permitted,external_routine_invocation_exception,"
    "invalid_sqlstate_returned,trigger_protocol_violated,savepoint_exception,"
    "invalid_savepoint_specification,invalid_catalog_name,invalid_schema_name,"
    "transaction_rollback,transaction_integrity_constraint_violation,serialization_failure,"
    "statement_completion_unknown,deadlock_detected,syntax_error_or_access_rule_violation,"
    "syntax_error,insufficient_privilege,cannot_coerce,grouping_error,windowing_error,"
    "invalid_recursion,invalid_foreign_key,invalid_name,name_too_long,reserved_name,"
    "datatype_mismatch,indeterminate_datatype,wrong_object_type,undefined_column,"
    "undefined_function,undefined_table,undefined_parameter,undefined_object,duplicate_column,"
    "duplicate_cursor,duplicate_database,duplicate_function,duplicate_prepared_statement,"
    "duplicate_schema,duplicate_table,duplicate_alias,duplicate_object,ambiguous_column,"
    "ambiguous_function,ambiguous_parameter,ambiguous_alias,invalid_column_reference,"
    "invalid_column_definition,invalid_cursor_definition,invalid_database_definition,"
    "invalid_function_definition,invalid_prepared_statement_definition,invalid_schema_definition,"
    "invalid_table_definition,invalid_object_definition,with_check_option_violation,"
    "insufficient_resources,disk_full,out_of_memory,too_many_connections,program_limit_exceeded,"
    "statement_too_complex,too_many_columns,too_many_arguments,object_not_in_prerequisite_state,"
    "object_in_use,cant_change_runtime_param,lock_not_available,operator_intervention,"
    "query_canceled,admin_shutdown,crash_shutdown,cannot_connect_now,io_error,undefined_file,"
    "duplicate_file,config_file_error,lock_file_exists,plpgsql_error,raise_exception,"
    "no_data_found,too_many_rows,internal_error,data_corrupted,index_corrupted";
// The XML words are divided between two lists: xmlagg, xmlconcat, xmlelement and xmlforest are
// here, while xmlparse, xmlpi, xmlroot and xmlserialize are in PostgresReserved. The session
// values are divided as well, with current_date, current_time and current_schema here but
// current_user, session_user and current_catalog reserved. The word replace is here only, so in a
// create or replace statement it still has the function kind by this table. Check both lists
// before adding a name of either group.
constexpr char PostgresFunctions[] =
    "abs,acos,age,array_agg,array_append,array_cat,array_dims,array_lower,array_prepend,"
    "array_to_string,array_upper,ascii,asin,atan,atan2,avg,bit_and,bit_length,bit_or,bool_and,"
    "bool_or,btrim,cbrt,ceil,ceiling,char_length,character_length,chr,clock_timestamp,coalesce,"
    "col_description,convert_from,convert_to,corr,cos,cot,count,covar_pop,covar_samp,"
    "current_database,current_date,current_schema,current_schemas,current_setting,current_time,"
    "current_timestamp,currval,date_part,date_trunc,decode,degrees,dense_rank,div,encode,every,"
    "exp,extract,first_value,floor,format_type,generate_series,get_bit,get_byte,greatest,"
    "has_table_privilege,host,initcap,isfinite,justify_days,justify_hours,lag,last_value,lastval,"
    "lead,least,length,ln,localtime,localtimestamp,log,lower,lpad,ltrim,max,md5,min,mod,netmask,"
    "nextval,now,nullif,obj_description,octet_length,overlay,pg_backend_pid,pg_cancel_backend,"
    "pg_client_encoding,pg_column_size,pg_database_size,pg_get_viewdef,pg_relation_size,"
    "pg_size_pretty,pg_sleep,pg_table_is_visible,pg_total_relation_size,pi,position,power,"
    "quote_ident,quote_literal,quote_nullable,radians,random,rank,regexp_matches,regexp_replace,"
    "regexp_split_to_array,regexp_split_to_table,repeat,replace,round,row_number,rpad,rtrim,"
    "set_bit,set_byte,setseed,setval,sign,sin,split_part,sqrt,statement_timestamp,stddev,"
    "stddev_pop,stddev_samp,string_agg,string_to_array,strpos,substr,substring,sum,tan,timeofday,"
    "to_ascii,to_char,to_date,to_hex,to_number,to_timestamp,transaction_timestamp,translate,trim,"
    "trunc,unnest,upper,variance,var_pop,var_samp,version,width_bucket,xmlagg,xmlconcat,"
    "xmlelement,xmlforest,format,reverse,concat,concat_ws,jsonb_build_object,json_build_object,"
    "to_json";
// Made of several alphabetical runs: the first goes from abort to zone, the next starts at attach,
// and another starts at absent, so a word can be far from where the alphabet suggests. The word
// trigger is missing on purpose of kind: PostgresDataTypes has it, as the return type of trigger
// functions, and a second entry here would make its kind ambiguous in a create trigger statement.
// In a type such as timestamp without time zone, without and zone come from here, while timestamp
// and time are data types.
constexpr char PostgresReserved[] =
    "abort,absolute,access,action,add,admin,after,aggregate,all,also,alter,always,analyse,"
    "analyze,and,any,array,as,asc,assertion,assignment,asymmetric,at,authorization,backward,"
    "before,begin,between,binary,both,by,cache,called,cascade,cascaded,case,cast,catalog,chain,"
    "characteristics,check,checkpoint,class,close,cluster,collate,column,comment,comments,commit,"
    "committed,concurrently,configuration,connection,constraint,constraints,content,continue,"
    "conversion,copy,cost,create,createdb,createrole,createuser,cross,csv,current,current_role,"
    "current_user,cursor,cycle,data,database,day,deallocate,declare,default,defaults,deferrable,"
    "deferred,definer,delete,delimiter,delimiters,desc,dictionary,disable,discard,distinct,do,"
    "document,domain,drop,each,else,enable,encoding,encrypted,end,enum,escape,except,excluding,"
    "exclusive,execute,exists,explain,external,false,family,fetch,first,following,for,force,"
    "foreign,forward,freeze,from,full,function,global,grant,granted,group,handler,having,header,"
    "hold,hour,identity,if,ilike,immediate,immutable,implicit,in,including,increment,index,"
    "indexes,inherit,inherits,initially,inner,inout,input,insensitive,insert,instead,intersect,"
    "into,invoker,is,isnull,isolation,join,key,lancompiler,language,large,last,leading,left,"
    "level,like,limit,listen,load,local,location,lock,login,mapping,match,maxvalue,minute,"
    "minvalue,mode,month,move,names,national,natural,nchar,new,next,no,nocreatedb,nocreaterole,"
    "nocreateuser,noinherit,nologin,none,nosuperuser,not,nothing,notify,notnull,nowait,null,"
    "nulls,object,of,off,offset,oids,old,on,only,operator,option,options,or,order,out,outer,over,"
    "overlaps,owned,owner,parser,partial,partition,password,placing,plans,preceding,prepare,"
    "prepared,preserve,primary,prior,privileges,procedural,procedure,quote,range,read,reassign,"
    "recheck,recursive,references,reindex,relative,release,rename,repeatable,replica,reset,"
    "restart,restrict,returning,returns,revoke,right,role,rollback,row,rows,rule,savepoint,"
    "schema,scroll,search,second,security,select,sequence,serializable,server,session,"
    "session_user,set,setof,share,show,similar,simple,some,stable,standalone,start,statement,"
    "statistics,stdin,stdout,storage,strict,strip,superuser,symmetric,sysid,system,table,"
    "tablespace,temp,template,temporary,then,to,trailing,transaction,treat,true,truncate,trusted,"
    "type,unbounded,uncommitted,unencrypted,union,unique,unknown,unlisten,until,update,user,"
    "using,vacuum,valid,validator,value,values,variadic,verbose,view,volatile,when,where,"
    "whitespace,window,with,without,work,wrapper,write,xmlattributes,xmlparse,xmlpi,xmlroot,"
    "xmlserialize,year,yes,zone,attach,attribute,columns,conflict,cube,current_catalog,depends,"
    "detach,event,exclude,expression,extension,filter,functions,generated,groups,import,include,"
    "inline,label,lateral,leakproof,locked,logged,materialized,method,nfc,normalized,ordinality,"
    "others,overriding,parallel,passing,policy,procedures,program,publication,ref,referencing,"
    "refresh,rollup,routine,routines,schemas,sequences,sets,skip,snapshot,sql,stored,"
    "subscription,support,tables,tablesample,ties,transform,types,uescape,unlogged,validate,"
    "views,within,xmlexists,xmlnamespaces,xmltable,collation,absent,ada,allocate,are,asensitive,"
    "atomic,bernoulli,blocked,bom,breadth,catalog_name,character_set_catalog,character_set_name,"
    "character_set_schema,class_origin,cobol,collation_catalog,collation_name,collation_schema,"
    "column_name,command_function,command_function_code,condition,condition_number,connect,"
    "connection_name,constraint_catalog,constraint_name,constraint_schema,constructor,contains,"
    "corresponding,cursor_name,datalink,datetime_interval_code,datetime_interval_precision,db,"
    "depth,deref,derived,describe,descriptor,deterministic,diagnostics,disconnect,dispatch,"
    "dlnewcopy,dlpreviouscopy,dlurlcomplete,dlurlcompleteonly,dlurlcompletewrite,dlurlpath,"
    "dlurlpathonly,dlurlpathwrite,dlurlscheme";

// ---- NexusDB ---------------------------------------------------------------------------------
constexpr char NexusDataTypes[] =
    "autoinc,bigint,binary,blob,bool,boolean,byte,bytearray,char,character,clob,currency,date,"
    "datetime,dec,decimal,double,dword,extended,float,guid,image,int,integer,largeint,longint,"
    "nchar,nclob,nullstring,numeric,nvarchar,real,recrev,shortint,smallint,text,time,timestamp,"
    "tinyint,varbinary,varchar,word";
// Only the spellings given are found: ceiling is listed but ceil is not, and log, log10 and ln are
// three separate entries. NexusDB's own names lastautoinc, newguid and databasepath are mixed in
// with the common ones, so the string cannot be swapped for another dialect's list without losing
// them. Words such as current_date and current_timestamp are written without parentheses, so being
// in this list is what makes them functions.
constexpr char NexusFunctions[] =
    "abs,acos,asin,atan,atan2,avg,bit_length,cast,ceiling,char_length,character_length,coalesce,"
    "concat,cos,cot,count,current_date,current_time,current_timestamp,current_user,degrees,exp,"
    "extract,floor,left,length,lower,lastautoinc,log,log10,ltrim,max,min,mod,newguid,nullif,"
    "octet_length,pi,position,power,radians,rand,replace,right,round,rtrim,sign,sin,sqrt,"
    "substring,sum,tan,trim,upper,ln,localtime,localtimestamp,databasepath";
// Of the two words in double precision, double is in NexusDataTypes and precision is here, so the
// parts of that type name have different kinds; PostgreSQL lists both as data types. The user
// names are divided too: user, session_user and system_user are reserved, but current_user is in
// NexusFunctions. The words left and right are absent because the function list has them, whereas
// inner, outer, full and cross are here, so the words of a join do not share one kind.
constexpr char NexusReserved[] =
    "absolute,action,add,all,allocate,alter,and,any,are,as,asc,assertion,at,authorization,begin,"
    "between,both,by,call,cascade,cascaded,case,catalog,check,close,collate,collation,column,"
    "commit,connect,connection,constraint,constraints,continue,convert,corresponding,create,"
    "cross,current,cursor,deallocate,declare,default,deferrable,deferred,delete,desc,describe,"
    "descriptor,diagnostics,disconnect,distinct,do,domain,drop,each,else,elseif,end,escape,"
    "except,exception,exec,execute,exists,exit,external,false,fetch,first,for,foreign,found,from,"
    "full,function,get,global,goto,grant,group,having,hour,identity,if,immediate,in,index,"
    "indicator,initially,inner,input,insensitive,insert,intersect,interval,into,is,isolation,"
    "iterate,join,key,language,last,leading,leave,level,like,local,loop,match,minute,module,"
    "month,names,national,natural,next,no,not,null,of,on,only,open,option,or,order,outer,output,"
    "overlaps,pad,partial,precision,prepare,preserve,primary,prior,privileges,procedure,public,"
    "read,references,relative,repeat,restrict,return,returns,revoke,rollback,routine,rows,schema,"
    "scroll,second,select,session,session_user,set,signal,size,some,space,sql,sqlstate,start,"
    "system_user,table,temporary,then,to,top,trailing,transaction,translate,translation,trigger,"
    "true,union,unique,unknown,until,update,usage,user,using,value,values,varying,view,when,"
    "whenever,where,while,with,work,write,year,zone";

// One row of the lookup table: the pair of Dialect and Kind is the key and Words is the answer.
// Rows are filled in by position, so the order of the fields matters. Both keys are plain int, and
// swapping them would still compile: a row meant as dMSSQL7 and kFunction, 2 and 4, would turn
// into 4 and 2, which is dOracle and kDefaultPackage.
struct TDialectKindWords
{
    // Compared directly with the number the caller passes, so it has to agree with the ordinals of
    // TSQLDialect. Zero is a real value here, standing for the standard dialect, and cannot be
    // used to mark an unset row. The two SQL Server dialects are not neighbours, 2 and 7, so a
    // range test cannot pick them out.
    int Dialect;
    // One of the k constants at the top. Zero is valid here as well: it is kComment, used by the
    // Oracle row for the words that start a remark line. The numbers have gaps, with 5, 7, 8 and 9
    // unused by any row, so they cannot serve as an index into an array of lists without leaving
    // empty places.
    int Kind;
    // Refers to one or more of the strings above, each a complete comma-separated list in its own
    // right. Having several strings lets two dialects share a base list without copying its text.
    // The double braces in the rows are needed for this: the outer pair fills the list object and
    // the inner pair its sequence of strings, and places not filled are value-initialised. Code
    // that walks the list has to cope with rows of one, two and three strings.
    TSqlWordList Words;
};

// Dialect ordinals as in TSQLDialect.
constexpr int dStandard = 0, dInterbase6 = 1, dMSSQL7 = 2, dMySQL = 3, dOracle = 4,
              dSybase = 5, dIngres = 6, dMSSQL2K = 7, dPostgres = 8, dNexus = 9;

// Has 33 rows, no two with the same dialect and kind. Keep it so: the search stops at the first
// match, so a second row for the same pair would have no effect. To extend a pair, add a string
// inside its existing row, as the dMSSQL2K function row does with three. A new dialect needs an
// ordinal and at least one row; without rows its lookups give empty lists and no error. Being
// constexpr, the table is complete before any code runs, so it can be used even while other static
// objects are being constructed.
constexpr TDialectKindWords AllWords[] = {
    {dStandard, kReserved, {{StandardReserved}}},
    {dInterbase6, kDataType, {{InterbaseDataTypes}}},
    {dInterbase6, kFunction, {{InterbaseFunctions}}},
    {dInterbase6, kReserved, {{InterbaseReserved}}},
    {dMSSQL7, kDataType, {{MSSQLDataTypes}}},
    {dMSSQL7, kFunction, {{MSSQLGlobals, MSSQLFunctions}}},
    {dMSSQL7, kReserved, {{MSSQLReserved, MSSQL7Reserved}}},
    {dMySQL, kDataType, {{MySQLDataTypes}}},
    {dMySQL, kFunction, {{MySQLFunctions}}},
    {dMySQL, kReserved, {{MySQLReserved}}},
    {dMySQL, kPLSQL, {{MySQLPLSQL}}},
    {dOracle, kComment, {{OracleComments}}},
    {dOracle, kDataType, {{OracleDataTypes}}},
    {dOracle, kDefaultPackage, {{OracleDefaultPackages}}},
    {dOracle, kException, {{OracleExceptions}}},
    {dOracle, kFunction, {{OracleFunctions}}},
    {dOracle, kReserved, {{OracleReserved}}},
    {dOracle, kPLSQL, {{OraclePLSQL}}},
    {dOracle, kSQLPlus, {{OracleSQLPlus}}},
    {dSybase, kReserved, {{SybaseReserved}}},
    {dIngres, kDataType, {{IngresDataTypes}}},
    {dIngres, kFunction, {{IngresFunctions}}},
    {dIngres, kReserved, {{IngresReserved}}},
    {dMSSQL2K, kDataType, {{MSSQLDataTypes, MSSQL2KDataTypes}}},
    {dMSSQL2K, kFunction, {{MSSQLGlobals, MSSQLFunctions, MSSQL2KFunctions}}},
    {dMSSQL2K, kReserved, {{MSSQLReserved, MSSQL2KReserved}}},
    {dPostgres, kDataType, {{PostgresDataTypes}}},
    {dPostgres, kException, {{PostgresExceptions}}},
    {dPostgres, kFunction, {{PostgresFunctions}}},
    {dPostgres, kReserved, {{PostgresReserved}}},
    {dNexus, kDataType, {{NexusDataTypes}}},
    {dNexus, kFunction, {{NexusFunctions}}},
    {dNexus, kReserved, {{NexusReserved}}},
};

} // namespace

// Finds the list for one pair and returns it by value. Asking for dialect 7 and kind 1 passes over
// the 23 rows before the SQL Server 2000 group, matches the 24th and returns MSSQLDataTypes
// followed by MSSQL2KDataTypes. The strings themselves are static arrays, so their text stays
// valid for the whole run and the caller has nothing to free. The function reads only its
// arguments and constant data, so threads may call it at the same time without a lock. It answers
// for whole lists and does not test a single word.
TSqlWordList DialectWords(int dialect, int tokenKind)
{
    // A linear search is enough because there are at most 33 rows to compare and the cost does not
    // depend on how long the word strings are. Both parts of the key must match: testing the
    // dialect alone would stop at the first of Oracle's eight rows, its comment words, whatever
    // kind was asked for. The loop takes each row by reference, so only the matching list is
    // copied, on return. Row order affects speed but not the result, as long as each pair occurs
    // once.
    for (const TDialectKindWords &entry : AllWords)
        if (entry.Dialect == dialect && entry.Kind == tokenKind)
            return entry.Words;
    // Reached when no row matches, and gives a value-initialised list with no words put into it.
    // This covers ordinary cases, such as Sybase with kDataType, as well as numbers outside the
    // table, such as dialect 10 or kind 5. The caller cannot tell these apart, so a mistaken
    // dialect or kind shows up only as words that are not found, not as an error or exception.
    return {};
}

} // namespace tolvane::sqlwords
