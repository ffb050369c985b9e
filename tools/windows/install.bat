@echo off
rem Installs the pelmora kit's tables where pelmora looks first, C:\pelmora-C\.
rem A table already there that differs from the kit's (a mapping of your
rem own) is kept. Needs no administrator rights; changes nothing else.
rem Its messages are in Japanese on a console whose code page is 932 (those
rem lines are in that code page, as the console reads this file) and in
rem English elsewhere. Started from Explorer (a double-click) it waits for a
rem key at the end, so that its window stays open to be read.
setlocal
set "KIT=%~dp0"
set "HOME_DIR=C:\pelmora-C"
call :language
call :install
set RC=%errorlevel%
call :pauseIfDoubleClicked "%~f0"
exit /b %RC%

:install
if not exist "%HOME_DIR%\tables\" mkdir "%HOME_DIR%\tables"
if not exist "%HOME_DIR%\tables\" (
  call :say cannotCreate "%HOME_DIR%\tables\"
  exit /b 1
)
set FAILED=0
call :place conversionTable.bin
call :place tables\shift_jis.bin
if "%FAILED%"=="1" exit /b 1
echo.
call :say done "%KIT%"
exit /b 0

:place
if exist "%HOME_DIR%\%~1" (
  call :same "%KIT%%~1" "%HOME_DIR%\%~1"
  if errorlevel 1 (
    call :say kept "%HOME_DIR%\%~1" "%KIT%%~1"
  ) else (
    call :say already "%HOME_DIR%\%~1"
  )
  exit /b 0
)
copy /b "%KIT%%~1" "%HOME_DIR%\%~1" >nul
if errorlevel 1 (
  call :say cannotCopy "%~1" "%HOME_DIR%\%~1"
  set FAILED=1
  exit /b 1
)
call :say installed "%HOME_DIR%\%~1"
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

:en_cannotCreate
echo Cannot create %~2: nothing was installed.
exit /b 0
:en_kept
echo Kept %~2: it differs from the kit's (it may be a mapping of your own).
echo To replace it with the kit's: copy /y "%~3" "%~2"
exit /b 0
:en_already
echo Already installed: %~2
exit /b 0
:en_cannotCopy
echo Cannot copy %~2 to %~3
exit /b 0
:en_installed
echo Installed %~2
exit /b 0
:en_done
echo pelmora now finds its table from any folder.
echo The programs are in %~2
echo To call pelmora, klep and vusk from any folder, add that folder to your
echo PATH: Settings, System, About, Advanced system settings, Environment
echo Variables, then under your user's variables edit Path and add it.
echo To remove the tables again: uninstall.bat
exit /b 0

:ja_cannotCreate
echo %~2 を作れませんでした。何もインストールしていません。
exit /b 0
:ja_kept
echo %~2 はキットのものと内容が異なるため残しました(独自のテーブルかもしれません)。
echo キットのものに置き換えるには: copy /y "%~3" "%~2"
exit /b 0
:ja_already
echo インストール済みです: %~2
exit /b 0
:ja_cannotCopy
echo %~2 を %~3 にコピーできませんでした。
exit /b 0
:ja_installed
echo インストールしました: %~2
exit /b 0
:ja_done
echo これで pelmora は、どのフォルダーからでも変換テーブルを見つけられます。
echo プログラムのあるフォルダー: %~2
echo pelmora、klep、vusk をどのフォルダーからでも呼び出すには、このフォルダーを
echo 環境変数 Path に加えてください。設定 → システム → バージョン情報 →
echo システムの詳細設定 → 環境変数 → ユーザー環境変数の Path を編集して追加します。
echo 変換テーブルを削除するには: uninstall.bat
exit /b 0
