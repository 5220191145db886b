rem MS-DOS batch file
REM
remark is an identifier
@ECHO off
Echo echox %1 %PATH% %% %~dp0
if not exist file.txt goto :label
:label
::note
set VER=1.2.3
for %%f in (*.txt) do call copy %%f x & cls
