@ECHO OFF
REM The batch file of office.toml's "Back up the documents": the Documents
REM folder of the user's home into one archive, BACKUP.TGZ, in the home.
REM TAR is the host's tar, given its arguments as they are written here.
ECHO Backing up %HOME%/Documents into %HOME%/BACKUP.TGZ ...
TAR -czf %HOME%/BACKUP.TGZ -C %HOME% Documents
IF ERRORLEVEL 1 GOTO FAILED
ECHO Done.
GOTO END
:FAILED
ECHO The backup did not complete: see the lines above.
:END
