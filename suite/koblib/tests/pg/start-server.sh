#!/usr/bin/env bash
# Runs COMMAND beside two throwaway PostgreSQL clusters, each on a free
# loopback port, and stops and removes them afterwards whatever happens.
# The command sees the URIs in KOBLIB_TEST_PG_URI (for every test, as the
# superuser that makes each test's databases and roles), psql's path in
# KOBLIB_TEST_PSQL, and
# KOBLIB_TEST_PG_RESTART_URI (for the one test that stops and starts its
# server, with KOBLIB_TEST_PG_CTL, so that tests run at once never see
# their server go away), and KOBLIB_TEST_PG_PAIR_URI, a primary and its
# synchronous hot standby as one multi-host URI, with KOBLIB_TEST_PG_PRIMARY_CTL
# and KOBLIB_TEST_PG_STANDBY_CTL for the one test that fails over.
#
#   suite/koblib/tests/pg/start-server.sh ctest --test-dir build/x
#
# As root the clusters belong to the postgres user, since PostgreSQL will
# not run as root. Authentication is trust, on 127.0.0.1 only, but for the
# role desk, whose password is desk-secret. No role but the superuser may
# create databases; the tests' owners, administrators and desks are their own.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

bindir=$(pg_config --bindir 2>/dev/null || true)
if [[ ! -x $bindir/initdb ]]; then
  # Debian keeps the server's programs off PATH, beside the newest version.
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
if [[ ! -x $bindir/initdb || ! -x $bindir/pg_ctl ]]; then
  echo "start-server: no initdb or pg_ctl found (install postgresql)" >&2
  exit 1
fi

as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  as_owner=(runuser -u postgres --)
fi

dir=$(mktemp -d /tmp/koblib-pg.XXXXXX)
chmod 0755 "$dir"
[[ ${#as_owner[@]} -eq 0 ]] || chown postgres: "$dir"

stop() {
  for cluster in "$dir"/*/; do
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  done
  rm -rf "$dir"
}
trap stop EXIT

# Makes and starts the cluster NAME and prints its port.
start_cluster() {
  local name=$1 home="$dir/$1" port
  "${as_owner[@]}" mkdir "$home"
  # A port nobody listens on now; the server refuses to start if that changed.
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${as_owner[@]}" "$bindir/initdb" -D "$home/data" -U koblib --auth=trust -E UTF8 \
    --locale=C.UTF-8 >"$home/initdb.log" 2>&1 || { cat "$home/initdb.log" >&2; return 1; }
  # The role desk must give its password, as an office's users would.
  { echo "host all desk 127.0.0.1/32 scram-sha-256"; cat "$home/data/pg_hba.conf"; } >"$dir/hba.new"
  "${as_owner[@]}" tee "$home/data/pg_hba.conf" <"$dir/hba.new" >/dev/null
  rm -f "$dir/hba.new"
  # In the cluster's own file, so that a test's plain restart keeps them.
  printf "listen_addresses = '127.0.0.1'\nport = %s\nunix_socket_directories = '%s'\nfsync = off\nmax_connections = 300\n" \
    "$port" "$home" | "${as_owner[@]}" tee -a "$home/data/postgresql.conf" >/dev/null
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 30 start \
    >/dev/null || { cat "$home/server.log" >&2; return 1; }
  "${as_owner[@]}" "$bindir/psql" -h 127.0.0.1 -p "$port" -U koblib -d postgres -q \
    -c "CREATE ROLE desk LOGIN PASSWORD 'desk-secret'" >/dev/null
  echo "$port"
}

# A primary and its hot standby, for the one test that fails over: the
# standby is synchronous, so a commit the primary reported is on it.
start_pair() {
  local primary_port standby_port home="$dir/standby"
  primary_port=$(start_cluster primary)
  printf "synchronous_standby_names = 'standby'\nwal_log_hints = on\n" |
    "${as_owner[@]}" tee -a "$dir/primary/data/postgresql.conf" >/dev/null
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/primary/data" -w reload >/dev/null
  standby_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${as_owner[@]}" mkdir "$home"
  "${as_owner[@]}" "$bindir/pg_basebackup" -h 127.0.0.1 -p "$primary_port" -U koblib \
    -D "$home/data" -R -X stream >"$home/basebackup.log" 2>&1 || { cat "$home/basebackup.log" >&2; return 1; }
  # Promoted, it stands alone: commits waiting for a standby would wait for ever.
  printf "port = %s\nunix_socket_directories = '%s'\nsynchronous_standby_names = ''\nprimary_conninfo = 'host=127.0.0.1 port=%s user=koblib application_name=standby'\n" \
    "$standby_port" "$home" "$primary_port" | "${as_owner[@]}" tee -a "$home/data/postgresql.auto.conf" >/dev/null
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 30 start \
    >/dev/null || { cat "$home/server.log" >&2; return 1; }
  echo "$primary_port $standby_port"
}

port=$(start_cluster main)
restart_port=$(start_cluster restart)
pair=$(start_pair)
read -r primary_port standby_port <<<"$pair"
export KOBLIB_TEST_PG_PAIR_URI="postgresql://koblib@127.0.0.1:$primary_port,127.0.0.1:$standby_port/postgres?target_session_attrs=read-write"
export KOBLIB_TEST_PG_PRIMARY_CTL="${as_owner[*]} $bindir/pg_ctl -D $dir/primary/data -w"
export KOBLIB_TEST_PG_STANDBY_CTL="${as_owner[*]} $bindir/pg_ctl -D $dir/standby/data -w"
export KOBLIB_TEST_PG_URI="postgresql://koblib@127.0.0.1:$port/postgres"
export KOBLIB_TEST_PG_RESTART_URI="postgresql://koblib@127.0.0.1:$restart_port/postgres"
export KOBLIB_TEST_PSQL="$bindir/psql"
export KOBLIB_TEST_PG_CTL="${as_owner[*]} $bindir/pg_ctl -D $dir/restart/data -l $dir/restart/server.log -w"
echo "start-server: PostgreSQL on 127.0.0.1:$port, :$restart_port and the pair :$primary_port,:$standby_port" >&2

status=0
"$@" || status=$?
exit $status
