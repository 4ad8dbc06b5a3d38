#!/bin/sh
# A stand-in pppd for the dial-up tests (this machine cannot make a PPP
# link): records its arguments and its options file beside the peers folder,
# then plays the peer file it is called for: "sleep N", "exit N", "wait"
# (until SIGTERM, then exit 5); any other line is printed as pppd's message;
# "user" lines are options.
entry="$2"
printf '%s\n' "$@" > "$ZOV_PPP_PEERS/../args-$entry"
if [ "$4" = file ]; then cat "$5" > "$ZOV_PPP_PEERS/../options-$entry"; fi
trap 'exit 5' TERM
while IFS= read -r line; do
  case "$line" in
    user\ *) ;;
    sleep\ *) sleep "${line#sleep }" ;;
    exit\ *) exit "${line#exit }" ;;
    wait) while :; do sleep 0.02; done ;;
    *) echo "$line" ;;
  esac
done < "$ZOV_PPP_PEERS/$entry"
