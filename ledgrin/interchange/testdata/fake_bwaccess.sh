#!/bin/sh
# A stand-in for the BWAccess utility: started as
#   fake_bwaccess.sh REPORT_FD COMMAND_FILE ERROR_FILE [/VERBOSE] [/PAUSE]
# it keeps a copy of its command file, its arguments and its folder in
# $FAKE_BWACCESS_DIR, writes a payroll-checks file at the /EXPORT path and a
# text into the error file, and reports what $FAKE_BWACCESS_DIR/result says:
# a result code, "none" (exits with status 4 without reporting) or "stay"
# (reports 0 and goes on running for a while).
out=${FAKE_BWACCESS_DIR:?}
fd=$1
cp "$2" "$out/command.txt"
echo "$@" > "$out/arguments.txt"
pwd > "$out/folder.txt"
checks=$(sed -n 's/^\/EXPORT,PRT,\([^,]*\),.*/\1/p' "$2" | tr -d '\r')
printf '00123,"03/15/04",1234.56\r\n00124,"03/15/04",0.00\r\n00125,"03/15/04",987.65,extra text\r\n' > "$checks"
printf 'Company not found\r\n' > "$3"
result=$(cat "$out/result" 2>/dev/null || echo 0)
case "$result" in
  none) exit 4 ;;
  stay) exec >/dev/null 2>&1; echo 0 >&"$fd"; sleep 5 ;;
  *) echo "$result" >&"$fd" ;;
esac
