@echo off
rem Collects one CSV for a spreadsheet: the header row, then one data row per *.log
rem file of a folder, all with the same options.
rem
rem   collect.bat [FOLDER] [OUTPUT.csv]      (defaults: . and counts.csv)
rem
rem To count other strings, change OPTIONS: the header run and every data run use it, so
rem the columns line up. Write a space inside a string as \s and a TAB as \t, e.g.
rem   set "OPTIONS=-c -lID= -p4 ERROR WARN time\sout"
rem QUILLSTONE names the program if quillstone.exe is not on the PATH.
setlocal
set "OPTIONS=-c -lID= -p4 ERROR WARN"
if not defined QUILLSTONE set "QUILLSTONE=quillstone.exe"

set "FOLDER=%~1"
if "%FOLDER%"=="" set "FOLDER=."
set "OUTPUT=%~f2"
if "%~2"=="" set "OUTPUT=%CD%\counts.csv"

rem Rows name the files as the runs were given them: run inside the folder so that the
rem names are the bare file names, in name order.
if not exist "%FOLDER%\" exit /b 1
pushd "%FOLDER%"
"%QUILLSTONE%" -h %OPTIONS% 2>nul > "%OUTPUT%"
for /f "delims=" %%F in ('dir /b /a-d /on *.log 2^>nul') do "%QUILLSTONE%" "-f%%F" %OPTIONS% 2>nul >> "%OUTPUT%"
popd
endlocal
