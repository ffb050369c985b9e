@echo off
rem Installs the pelmora kit's tables where pelmora looks first, C:\pelmora-C\.
rem A table already there that differs from the kit's (a mapping of your
rem own) is kept. Needs no administrator rights; changes nothing else.
setlocal
set "KIT=%~dp0"
set "HOME_DIR=C:\pelmora-C"
if not exist "%HOME_DIR%\tables\" mkdir "%HOME_DIR%\tables"
if not exist "%HOME_DIR%\tables\" (
  echo Cannot create %HOME_DIR%\tables\: nothing was installed.
  exit /b 1
)
set FAILED=0
call :place conversionTable.bin
call :place tables\shift_jis.bin
if "%FAILED%"=="1" exit /b 1
echo.
echo pelmora now finds its table from any folder.
echo The programs are in %KIT%
echo To call pelmora, klep and vusk from any folder, add that folder to your
echo PATH: Settings, System, About, Advanced system settings, Environment
echo Variables, then under your user's variables edit Path and add it.
echo To remove the tables again: uninstall.bat
exit /b 0

:place
if exist "%HOME_DIR%\%~1" (
  call :same "%KIT%%~1" "%HOME_DIR%\%~1"
  if errorlevel 1 (
    echo Kept %HOME_DIR%\%~1: it differs from the kit's, a mapping of your own.
    echo To replace it with the kit's: copy /y "%KIT%%~1" "%HOME_DIR%\%~1"
  ) else (
    echo Already installed: %HOME_DIR%\%~1
  )
  exit /b 0
)
copy /b "%KIT%%~1" "%HOME_DIR%\%~1" >nul
if errorlevel 1 (
  echo Cannot copy %~1 to %HOME_DIR%\%~1
  set FAILED=1
  exit /b 1
)
echo Installed %HOME_DIR%\%~1
exit /b 0

:same
rem errorlevel 0 when the two files hold the same bytes. Where fc cannot
rem compare bytes (wine's fc knows no /b), it compares them line by line.
fc /b %1 %2 >nul 2>&1
if errorlevel 2 fc %1 %2 >nul 2>&1
exit /b %errorlevel%
