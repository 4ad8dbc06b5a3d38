#!/bin/sh
# A stand-in for the BWAccess utility: started as
#   fake_bwaccess.sh REPORT_FD COMMAND_FILE ERROR_FILE [/VERBOSE] [/PAUSE]
# it writes a payroll-checks file at the command file's /EXPORT path and a
# text into the error file, and reports the result asked for: the text of
# $FAKE_BWACCESS_DIR/result, else the company's name after "RESULT-" (a
# company "RESULT-3" reports 3), else 0. A result "none" exits with status 4
# without reporting; "stay" reports 0 and goes on running until the file
# $FAKE_BWACCESS_DIR/release appears (a minute at most), then makes the file
# ended there.
# With $FAKE_BWACCESS_DIR set it keeps a copy of its command file, its
# arguments and its folder there.
fd=$1
out=${FAKE_BWACCESS_DIR:-}
if [ -n "$out" ]; then
  cp "$2" "$out/command.txt"
  echo "$@" > "$out/arguments.txt"
  pwd > "$out/folder.txt"
fi
checks=$(sed -n 's/^\/EXPORT,PRT,\([^,]*\),.*/\1/p' "$2" | tr -d '\r')
printf '00123,"03/15/04",1234.56\r\n00124,"03/15/04",0.00\r\n00125,"03/15/04",987.65,extra text\r\n' > "$checks"
printf 'Company not found\r\n' > "$3"
result=
[ -n "$out" ] && [ -f "$out/result" ] && result=$(cat "$out/result")
[ -z "$result" ] && result=$(sed -n 's/^\/COMPANY,RESULT-//p' "$2" | tr -d '\r')
[ -z "$result" ] && result=0
case "$result" in
  none) exit 4 ;;
  stay)
    exec >/dev/null 2>&1
    echo 0 >&"$fd"
    i=0
    while [ ! -e "$out/release" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
    touch "$out/ended" ;;
  *) echo "$result" >&"$fd" ;;
esac
