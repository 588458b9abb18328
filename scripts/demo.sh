#!/usr/bin/env bash
# Installs what is missing, builds, starts three simulated units on this machine (127.0.0.1 only)
# and QarnMulti with one site per unit, so the sites are live at once. The units are stopped when
# QarnMulti ends. The demo keeps its own files in build/demo-home (emptied at each start), apart
# from the user's own QarnMulti files. Extra arguments go to QarnMulti.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh

work="$(mktemp -d)"
chmod 700 "$work"
unit_pids=()
cleanup() {
  for pid in "${unit_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${unit_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A throwaway admin password per unit, kept in files only this user can read (never on a command
# line, where other users could see it).
password() { od -An -N6 -tx1 /dev/urandom | tr -d ' \n' | cut -c1-8; }

names=("Pump House" "Tank Farm" "North Gate")
: >"$work/sites"
for i in "${!names[@]}"; do
  pw="$(password)"
  cat >"$work/unit$i.json" <<EOF
{"unitName": "${names[$i]}", "passwords": {"admin": "$pw", "controller": "ctl$i$i", "reader": "rdr$i$i"}}
EOF
  build/bin/unitsim --port 0 --state "$work/unit$i.json" >"$work/unit$i.out" 2>/dev/null &
  unit_pids+=("$!")
  port=""
  for _ in $(seq 100); do
    port="$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$work/unit$i.out")"
    [ -n "$port" ] && break
    kill -0 "${unit_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "demo: the simulated unit \"${names[$i]}\" did not start" >&2
    exit 1
  fi
  printf '127.0.0.1:%s\t%s\n' "$port" "$pw" >>"$work/sites"
  echo "demo: unit \"${names[$i]}\" listens on 127.0.0.1:$port"
done

home="$PWD/build/demo-home"
rm -rf "$home"
mkdir -p "$home/data" "$home/config"
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  build/bin/QarnMulti --demo "$work/sites" "$@"
