@echo off
rem Collects one CSV for a spreadsheet: the header row, then one data row per *.log
rem file of a folder (the extension in any case), all with the same options.
rem
rem   collect.bat [FOLDER] [OUTPUT.csv]      (defaults: . and counts.csv)
rem
rem Keep this file in Shift_JIS (in Notepad: Save As, encoding ANSI). cmd reads it in
rem the console's code page, so Japanese strings saved as UTF-8 reach the program as
rem other bytes and count nothing.
rem To count other strings, change OPTIONS: the header run and every data run use it, so
rem the columns line up. Write a space inside a string as \s and a TAB as \t, e.g.
rem   set "OPTIONS=-c -lID= -p4 ERROR WARN time\sout"
rem QUILLSTONE names the program (a path, relative ones too, or a name on the PATH);
rem unset, it is the quillstone.exe beside this file, else quillstone.exe on the PATH.
rem
rem The logs are counted one at a time. Rows come in the order of the names' characters
rem by their Unicode code points (so B.log before a.log), as collect.sh writes them.
rem The CSV is written to a temporary file beside OUTPUT and moved over it only when
rem every row is in, so an interrupted or failed run leaves the CSV there was before as
rem it was. A file that fails (the program's status is not 0, its row is empty, or it
rem wrote a message) is named on standard error with the program's message and gets no
rem row; the others still make the new CSV. Exit status: 0 when every file was counted
rem and the CSV written, 1 when a file failed or the CSV was not replaced (the message
rem says which), 2 when the program or the folder is missing.
setlocal DisableDelayedExpansion
set "OPTIONS=-c -lID= -p4 ERROR WARN"

set "ME=%~nx0"
set "FOLDER=%~1"
if "%FOLDER%"=="" set "FOLDER=."
set "OUTPUT=%~f2"
if "%~2"=="" set "OUTPUT=%CD%\counts.csv"
if not defined QUILLSTONE if exist "%~dp0quillstone.exe" set "QUILLSTONE=%~dp0quillstone.exe"
if not defined QUILLSTONE set "QUILLSTONE=quillstone.exe"
rem The runs happen inside the folder: a relative path must be made absolute first.
set "PROGRAM="
if exist "%QUILLSTONE%" for %%P in ("%QUILLSTONE%") do set "PROGRAM=%%~fP"
if not defined PROGRAM for %%P in ("%QUILLSTONE%") do set "PROGRAM=%%~$PATH:P"
if not defined PROGRAM goto no_program
if not exist "%FOLDER%\" goto no_folder

:make_work
set "WORK=%TEMP%\quillstone-collect-%RANDOM%%RANDOM%"
if exist "%WORK%" goto make_work
mkdir "%WORK%"
if not exist "%WORK%\" exit /b 2
rem Beside the output, so that moving it over the output is a rename; unique, so that
rem collectors writing the same output at the same time each write a whole CSV.
:name_temporary
set "PARTIAL=%OUTPUT%.%RANDOM%%RANDOM%.tmp"
if exist "%PARTIAL%" goto name_temporary
rem cmd alone cannot sort names or skip the banner's line without mangling Japanese
rem text under every host, so a small script does both: "sort LIST" prints the line
rem numbers of LIST (one "name" a line) in the order of the names, comparing character
rem codes as numbers (string comparison is not the same under every host); "show FILE"
rem prints the lines of FILE after the first, leaving out blank ones.
set "HELPER=%WORK%\collect.js"
>"%HELPER%" echo var a=WScript.Arguments,f=new ActiveXObject("Scripting.FileSystemObject").OpenTextFile(a(1)),k=[],i=0,l;
>>"%HELPER%" echo function c(s,j){return j-s.length?s.charCodeAt(j):-1}
>>"%HELPER%" echo function o(x,y){for(var j=0;;j++){var d=c(x.n,j)-c(y.n,j);if(d)return d;if(c(x.n,j)+1==0)return 0}}
>>"%HELPER%" echo while(!f.AtEndOfStream){l=f.ReadLine().replace(/\r+$/,"");if(a(0)=="sort")k.push({n:l.slice(1,-1),i:++i});else if(i++)if(l)WScript.Echo(l)}
>>"%HELPER%" echo k.sort(o);for(i=0;i in k;i++)WScript.Echo(k[i].i)

rem Rows name the files as the runs were given them: run inside the folder so that the
rem names are the bare file names.
pushd "%FOLDER%"
set "RESULT=0"
set "KEPT="
rem The header run's standard error is the banner alone; a data run that writes a
rem different amount to it has failed.
set "BANNER_SIZE=-1"
"%PROGRAM%" -h %OPTIONS% >"%WORK%\run.row" 2>"%WORK%\run.err"
call :check_run
if defined FAILED goto header_failed
set "BANNER_SIZE=%ERRSIZE%"
move /y "%WORK%\run.row" "%WORK%\header.row" >nul

rem A name never goes through %-expansion, which would take 100%.log or %OS%.log for
rem variables: each run, its name's line in the list and its report use the for
rem variable alone.
set "ROWS=0"
rem *.log also matches names such as x.logs through their short 8.3 names.
for %%F in (*.log) do (
  if /i "%%~xF"==".log" (
    "%PROGRAM%" "-f%%F" %OPTIONS% >"%WORK%\run.row" 2>"%WORK%\run.err"
    call :check_run
    if defined FAILED (
      <nul set /p "=%ME%: %%F: " 1>&2
      call :report
    ) else (
      >>"%WORK%\names.txt" echo "%%F"
      call :keep_row
    )
  )
)

rem Write the rows in the order of their names; without the helper (Windows Script
rem Host turned off), in the order they were counted, and say so.
call :start_output
if defined WRITE_FAILED goto finish
if "%ROWS%"=="0" goto replace
set "WRITTEN=0"
for /f %%I in ('cscript //nologo "%HELPER%" sort "%WORK%\names.txt" 2^>nul') do call :append %%I
if "%WRITTEN%"=="%ROWS%" goto replace
>&2 echo %ME%: cannot sort the names with cscript; the rows are in the order they were counted.
call :start_output
if defined WRITE_FAILED goto finish
set "WRITTEN=0"
for /l %%I in (1,1,%ROWS%) do call :append %%I

:replace
if defined WRITE_FAILED goto finish
move /y "%PARTIAL%" "%OUTPUT%" >nul 2>&1
set "OUTPUTSIZE=-1"
if exist "%OUTPUT%" for %%A in ("%OUTPUT%") do set "OUTPUTSIZE=%%~zA"
if exist "%PARTIAL%" set "WRITE_FAILED=1"
if not "%OUTPUTSIZE%"=="%EXPECTED%" set "WRITE_FAILED=1"

:finish
if defined WRITE_FAILED set "RESULT=1"
if defined WRITE_FAILED >&2 echo %ME%: cannot write %OUTPUT%; %OUTPUT% is left as it was
if defined KEPT >&2 echo %ME%: %OUTPUT% is left as it was
if exist "%PARTIAL%" del /f /q "%PARTIAL%" >nul 2>&1
popd
rmdir /s /q "%WORK%"
exit /b %RESULT%

rem Sets FAILED when the run just made has failed: its status (in ERRORLEVEL) is not 0,
rem its row is empty, or its standard error is not the banner alone.
:check_run
set "STATUS=%ERRORLEVEL%"
set "FAILED="
for %%A in ("%WORK%\run.row") do set "ROWSIZE=%%~zA"
for %%A in ("%WORK%\run.err") do set "ERRSIZE=%%~zA"
if not "%STATUS%"=="0" set "FAILED=1"
if %ROWSIZE% LEQ 2 set "FAILED=1"
if not "%BANNER_SIZE%"=="-1" if not "%ERRSIZE%"=="%BANNER_SIZE%" set "FAILED=1"
if not "%BANNER_SIZE%"=="-1" exit /b
rem The header run: its standard error must be the banner alone.
cscript //nologo "%HELPER%" show "%WORK%\run.err" >"%WORK%\message.txt" 2>nul
for %%A in ("%WORK%\message.txt") do if not "%%~zA"=="0" set "FAILED=1"
exit /b

:keep_row
set /a ROWS+=1
move /y "%WORK%\run.row" "%WORK%\%ROWS%.row" >nul
exit /b

rem Ends the line its caller began with the program's message.
:report
set "RESULT=1"
cscript //nologo "%HELPER%" show "%WORK%\run.err" >"%WORK%\message.txt" 2>nul
for %%A in ("%WORK%\message.txt") do set "MESSAGESIZE=%%~zA"
if not "%MESSAGESIZE%"=="0" type "%WORK%\message.txt" 1>&2
if "%MESSAGESIZE%"=="0" >&2 echo no row, exit status %STATUS%
rem Without the helper, all the program wrote, banner and all.
if "%MESSAGESIZE%"=="0" if not "%ERRSIZE%"=="%BANNER_SIZE%" type "%WORK%\run.err" 1>&2
exit /b

rem Writing is checked by the file's size: cmd's || is not reliable after copy or type
rem under every host.
:start_output
if exist "%PARTIAL%" del /f /q "%PARTIAL%" >nul 2>&1
copy /b "%WORK%\header.row" "%PARTIAL%" >nul 2>&1
for %%A in ("%WORK%\header.row") do set "EXPECTED=%%~zA"
goto check_output

:append
set /a WRITTEN+=1
type "%WORK%\%1.row" >>"%PARTIAL%" 2>nul
for %%A in ("%WORK%\%1.row") do set /a EXPECTED+=%%~zA

:check_output
set "OUTPUTSIZE=-1"
if exist "%PARTIAL%" for %%A in ("%PARTIAL%") do set "OUTPUTSIZE=%%~zA"
if not "%OUTPUTSIZE%"=="%EXPECTED%" set "WRITE_FAILED=1"
exit /b

:header_failed
<nul set /p "=%ME%: the header run with %OPTIONS%: " 1>&2
call :report
set "KEPT=1"
goto finish

:no_program
>&2 echo %ME%: cannot find the program: %QUILLSTONE%; %OUTPUT% is left as it was
exit /b 2

:no_folder
>&2 echo %ME%: cannot find the folder: %FOLDER%; %OUTPUT% is left as it was
exit /b 2
