@echo off
rem Removes the tables that install.bat put into C:\pelmora-C\, where they
rem are still the kit's, then the folder if nothing else is in it. Anything
rem else there (a table of your own) is left, and named. Its messages are in
rem Japanese on a console whose code page is 932 and in English elsewhere;
rem started from Explorer it waits for a key at the end (as install.bat).
setlocal
set "KIT=%~dp0"
set "HOME_DIR=C:\pelmora-C"
call :language
call :uninstall
set RC=%errorlevel%
call :pauseIfDoubleClicked "%~f0"
exit /b %RC%

:uninstall
if not exist "%HOME_DIR%\" (
  call :say nothing "%HOME_DIR%"
  exit /b 0
)
call :remove conversionTable.bin
call :remove tables\shift_jis.bin
rd "%HOME_DIR%\tables" 2>nul
rd "%HOME_DIR%" 2>nul
if exist "%HOME_DIR%\" (
  call :say leftFolder "%HOME_DIR%"
  dir /b /s "%HOME_DIR%"
) else (
  call :say removed "%HOME_DIR%"
)
exit /b 0

:remove
if not exist "%HOME_DIR%\%~1" exit /b 0
call :same "%KIT%%~1" "%HOME_DIR%\%~1"
if errorlevel 1 (
  call :say differs "%HOME_DIR%\%~1"
  exit /b 0
)
del "%HOME_DIR%\%~1"
call :say removed "%HOME_DIR%\%~1"
exit /b 0

:same
rem errorlevel 0 when the two files hold the same bytes. Where fc cannot
rem compare bytes (wine's fc knows no /b), it compares them line by line.
fc /b %1 %2 >nul 2>&1
if errorlevel 2 fc %1 %2 >nul 2>&1
exit /b %errorlevel%

:language
rem "ja" when the console's code page is 932 (chcp: "...: 932"), else "en".
set "LANGUAGE=en"
set "CP="
for /f "tokens=2 delims=:" %%c in ('chcp') do set "CP=%%c"
if not defined CP exit /b 0
set "CP=%CP: =%"
set "CP=%CP:.=%"
if "%CP%"=="932" set "LANGUAGE=ja"
exit /b 0

:pauseIfDoubleClicked
rem Explorer starts a batch file as cmd /c ""full path" ", so its command
rem line holds the script's full path; an open console, a batch file that
rem calls this one, and the tests start it otherwise (wine's cmd, which
rem leaves the command line empty, never pauses).
setlocal EnableDelayedExpansion
set "LINE=!cmdcmdline!"
if not defined LINE exit /b 0
set "SELF=%~1"
if /i "!LINE:%SELF%=!"=="!LINE!" exit /b 0
endlocal
echo.
pause
exit /b 0

:say
rem The message NAME with its arguments, in the console's language.
goto :%LANGUAGE%_%~1

:en_nothing
echo %~2 does not exist: nothing to remove.
exit /b 0
:en_leftFolder
echo Left %~2, which still holds:
exit /b 0
:en_removed
echo Removed %~2
exit /b 0
:en_differs
echo Left %~2: it differs from the kit's.
exit /b 0

:ja_nothing
echo %~2 が見つからないため、削除するものはありません。
exit /b 0
:ja_leftFolder
echo %~2 には次のファイルが残っているため、フォルダーは削除していません:
exit /b 0
:ja_removed
echo 削除しました: %~2
exit /b 0
:ja_differs
echo %~2 はキットのものと内容が違うため、削除していません。
exit /b 0
