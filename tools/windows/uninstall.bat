@echo off
rem Removes the tables that install.bat put into C:\pelmora-C\, where they
rem are still the kit's, then the folder if nothing else is in it. Anything
rem else there (a table of your own) is left, and named.
setlocal
set "KIT=%~dp0"
set "HOME_DIR=C:\pelmora-C"
if not exist "%HOME_DIR%\" (
  echo %HOME_DIR% does not exist: nothing to remove.
  exit /b 0
)
call :remove conversionTable.bin
call :remove tables\shift_jis.bin
rd "%HOME_DIR%\tables" 2>nul
rd "%HOME_DIR%" 2>nul
if exist "%HOME_DIR%\" (
  echo Left %HOME_DIR%, which still holds:
  dir /b /s "%HOME_DIR%"
) else (
  echo Removed %HOME_DIR%
)
exit /b 0

:remove
if not exist "%HOME_DIR%\%~1" exit /b 0
call :same "%KIT%%~1" "%HOME_DIR%\%~1"
if errorlevel 1 (
  echo Left %HOME_DIR%\%~1: it differs from the kit's.
  exit /b 0
)
del "%HOME_DIR%\%~1"
echo Removed %HOME_DIR%\%~1
exit /b 0

:same
rem errorlevel 0 when the two files hold the same bytes. Where fc cannot
rem compare bytes (wine's fc knows no /b), it compares them line by line.
fc /b %1 %2 >nul 2>&1
if errorlevel 2 fc %1 %2 >nul 2>&1
exit /b %errorlevel%
