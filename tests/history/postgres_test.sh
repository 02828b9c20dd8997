#!/usr/bin/env bash
# The results history on a real PostgreSQL server: a throw-away cluster in a temporary folder
# (initdb, a password for its one user, a socket in that folder and no TCP port), two simulated
# captures recorded on it and listed back with the figures they printed, the server in
# VekHistory.cfg, and a capture while the server is down that is kept in VekHistory.db and sent
# once, when the server is back. The server is stopped and the folder removed at the end, also
# on failure. Run as root, the server runs as "nobody" (PostgreSQL refuses to run as root).
#
#   tests/history/postgres_test.sh build/default/bin/vek-enob
#
# Exit 0: passed; 77: skipped (no PostgreSQL server or no Qt driver for it installed); else failed.
set -euo pipefail

enob=$(realpath "${1:?usage: postgres_test.sh PATH/TO/vek-enob}")

bindir=""
for d in "$(dirname "$(command -v initdb || echo /none/initdb)")" /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && [ -x "$d/postgres" ] && [ -x "$d/createdb" ]; then
    bindir=$(dirname "$(realpath "$d/pg_ctl")")
    break
  fi
done
if [ -z "$bindir" ]; then
  echo "SKIP: no PostgreSQL server installed (initdb, pg_ctl, postgres); apt-get install postgresql"
  exit 77
fi

work=$(mktemp -d /tmp/vek-history-pg.XXXXXX) # a folder the server's user can reach
pg="$work/pg"
prog="$work/prog"
password="Pw-$RANDOM-kept-secret"
server_up=0
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
cleanup() {
  if [ "$server_up" = 1 ]; then as_server "$bindir/pg_ctl" -D "$pg/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$pg/log" ] && tail -n 20 "$pg/log"
  exit 1
}
start_server() {
  as_server "$bindir/pg_ctl" -D "$pg/data" -l "$pg/log" -w -t 60 \
    -o "-c listen_addresses='' -k $pg -p 5432" start >/dev/null || fail "the server did not start"
  server_up=1
}
stop_server() {
  as_server "$bindir/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null || fail "the server did not stop"
  server_up=0
}

chmod 755 "$work"
mkdir "$pg"
printf '%s\n' "$password" >"$pg/password"
[ "$(id -u)" -eq 0 ] && chown -R nobody "$pg"
as_server "$bindir/initdb" -D "$pg/data" -U vek --auth=scram-sha-256 --pwfile="$pg/password" -E UTF8 \
  --no-locale >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; fail "initdb"; }
rm "$pg/password"
start_server
PGPASSWORD=$password "$bindir/createdb" -h "$pg" -p 5432 -U vek bench || fail "createdb"
url="postgresql://vek:$password@localhost/bench?host=$pg&port=5432"

# The Qt driver for PostgreSQL is a plugin of its own package.
if "$enob" history --program-dir "$prog" --db "$url" 2>&1 | grep -q "driver of Qt SQL is not installed"; then
  echo "SKIP: the PostgreSQL driver of Qt SQL is not installed; apt-get install libqt6sql6-psql"
  exit 77
fi

# Two captures on the server, listed back with the figures they printed.
for seed in 1 2; do
  "$enob" --simulate --seed $seed --samples 2048 --json --program-dir "$prog" --history "$url" \
    >"$work/capture$seed.json" 2>"$work/capture$seed.err" || fail "capture $seed: $(cat "$work/capture$seed.err")"
  grep -q "results history record $seed on postgresql://vek@localhost/bench" "$work/capture$seed.err" ||
    fail "capture $seed was not recorded on the server: $(cat "$work/capture$seed.err")"
done
"$enob" history --program-dir "$prog" --db "$url" --json >"$work/list1.json" || fail "history --db URL"

# A capture while the server is down: kept locally, then sent once when it is back.
stop_server
"$enob" --simulate --seed 3 --samples 2048 --json --program-dir "$prog" --history "$url" \
  >"$work/capture3.json" 2>"$work/capture3.err" || fail "capture 3 while the server is down"
grep -q "kept in $prog/VekHistory.db until the server takes it" "$work/capture3.err" ||
  fail "capture 3 was not kept: $(cat "$work/capture3.err")"
start_server
"$enob" history --program-dir "$prog" --db "$url" --json >"$work/list2.json" 2>"$work/list2.err" ||
  fail "history after the restart: $(cat "$work/list2.err")"
grep -q "1 kept results history records sent" "$work/list2.err" || fail "nothing sent: $(cat "$work/list2.err")"
# The server in VekHistory.cfg; and what was sent is not sent again.
printf '%s\n' "$url" >"$prog/VekHistory.cfg"
"$enob" --simulate --seed 4 --samples 2048 --json --program-dir "$prog" >"$work/capture4.json" 2>"$work/capture4.err" ||
  fail "capture 4"
"$enob" history --program-dir "$prog" --json >"$work/list3.json" 2>"$work/list3.err" || fail "history by VekHistory.cfg"
stop_server

python3 - "$work" <<'EOF' || fail "the records differ from the captures"
import json, sys
work = sys.argv[1]
def load(name):
    with open(f"{work}/{name}") as f:
        return json.load(f)
printed = [load(f"capture{k}.json")["figures"]["enob"] for k in (1, 2, 3, 4)]
lists = [load(f"list{k}.json") for k in (1, 2, 3)]
assert [len(l) for l in lists] == [2, 3, 4], [len(l) for l in lists]
records = lists[2]
assert [r["figures"]["enob"] for r in records] == printed, ([r["figures"]["enob"] for r in records], printed)
assert all(r["ok"] and r["kind"] == "enob" and r["board"] == "simulated" for r in records)
assert len({r["key"] for r in records}) == 4
assert records[0]["registers"]["OSR0"] == 0
print("records on the server:", [(r["id"], round(r["figures"]["enob"], 4)) for r in records])
EOF
if grep -rq -- "$password" "$work"/*.err "$work"/*.json; then fail "the password was printed"; fi
echo "PASS: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}'): 4 records, 1 kept while the server was down and sent once"
