#!/usr/bin/env bash
# Starts and stops throw-away test servers on loopback: PostgreSQL 15, MariaDB,
# Firebird 3 and an OpenSSH server, each with its data under $SVC_DIR. Run as root.
#
#   scripts/services.sh start [all|postgres|mariadb|firebird|sshd]
#   scripts/services.sh stop  [all|...]
#
# Each start_* appends KEY=value lines to $SVC_DIR/env; tests read them from the
# environment (set -a; . $SVC_DIR/env; set +a). Ports are free ones picked at
# start unless PG_PORT, MARIA_PORT, FB_PORT or SSH_PORT are given.

_picked_ports=" "
# _pick_port VAR: set VAR to a free loopback port unless it is set already
_pick_port() {
    local p
    [ -n "${!1:-}" ] && return 0
    for p in $(shuf -i 20000-60000 -n 200); do
        case "$_picked_ports" in *" $p "*) continue ;; esac
        ss -Hltn "sport = :$p" | grep -q . && continue
        _picked_ports="$_picked_ports$p "
        printf -v "$1" '%s' "$p"; return 0
    done
    return 1
}

SVC_DIR=${SVC_DIR:-/tmp/vk-services}
_pick_port PG_PORT
_pick_port MARIA_PORT
_pick_port FB_PORT
_pick_port SSH_PORT
PG_PASSWORD=${PG_PASSWORD:-pgtestpw}
MARIA_PASSWORD=${MARIA_PASSWORD:-mariatestpw}
FB_SYSDBA_PASSWORD=${FB_SYSDBA_PASSWORD:-masterkey}
FB_PASSWORD=${FB_PASSWORD:-fbtestpw}
SSH_USER=${SSH_USER:-vkssh}
SSH_PASSWORD=${SSH_PASSWORD:-sshtestpw}
PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

SERVER_PACKAGES="postgresql-15 mariadb-server firebird3.0-server firebird3.0-utils openssh-server"

_svc_log() { echo "[services] $*" >&2; }
_svc_die() { echo "[services] ERROR: $*" >&2; return 1; }

_svc_init() {
    mkdir -p "$SVC_DIR" && chmod 755 "$SVC_DIR"   # postgres user must traverse it
    touch "$SVC_DIR/env"
}

# _svc_emit KEY value  -> print KEY=value, and append a shell-quoted copy to $SVC_DIR/env
_svc_emit() {
    printf '%s=%s\n' "$1" "$2"
    printf '%s=%q\n' "$1" "$2" >> "$SVC_DIR/env"
}

_svc_port_busy() { ss -Hltn "sport = :$1" | grep -q .; }

# _svc_cert DIR OWNER : a self-signed server certificate (its own CA) for the name
# "localhost" only, so a client that verifies it must use that name: connecting to
# 127.0.0.1 with it as CA fails the name check. Files DIR/server.crt and DIR/server.key.
_svc_cert() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3 \
        -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" \
        -keyout "$1/server.key" -out "$1/server.crt" > /dev/null 2>&1 || return 1
    chmod 600 "$1/server.key"; chmod 644 "$1/server.crt"
    [ -n "${2:-}" ] && chown "$2" "$1/server.key" "$1/server.crt"
    return 0
}

# _svc_wait SECONDS CMD... : retry CMD every 0.1 s
_svc_wait() {
    local limit=$(( $1 * 10 )) i=0; shift
    until "$@" >/dev/null 2>&1; do
        i=$((i + 1)); [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# alive = exists and is not a zombie (orphans are reaped late here, kill -0 is not enough)
_svc_alive() { local st; st=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $st != Z* ]]; }
_svc_dead() { ! _svc_alive "$1"; }

_svc_kill_pidfile() {   # _svc_kill_pidfile FILE NAME : TERM, wait, KILL; only that PID
    local f=$1 name=$2 pid
    [ -s "$f" ] || { _svc_log "$name: no pid file"; return 0; }
    pid=$(cat "$f")
    if _svc_alive "$pid"; then
        kill "$pid"
        _svc_wait 20 _svc_dead "$pid" || { _svc_log "$name: SIGKILL $pid"; kill -9 "$pid"; }
    fi
    rm -f "$f"
    _svc_log "$name stopped (pid $pid)"
}

install_services() { bash "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh"; }

# ---------------------------------------------------------------- PostgreSQL 15
# initdb/postgres refuse to run as root -> run them as the 'postgres' OS user
# (created by postgresql-common) through runuser (util-linux; sudo is absent).
start_postgres() {
    _svc_init
    local d=$SVC_DIR/pg
    _svc_port_busy "$PG_PORT" && { _svc_die "port $PG_PORT busy"; return 1; }
    rm -rf "$d"; mkdir -p "$d"; chown postgres:postgres "$d"; chmod 700 "$d"
    printf '%s\n' "$PG_PASSWORD" > "$d/pwfile"; chown postgres "$d/pwfile"
    runuser -u postgres -- "$PG_BIN/initdb" -D "$d/data" -U postgres --pwfile="$d/pwfile" \
        --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync \
        > "$d/initdb.log" 2>&1 || { cat "$d/initdb.log" >&2; return 1; }
    rm -f "$d/pwfile"
    _svc_cert "$d" postgres || { _svc_die "openssl could not make a certificate"; return 1; }
    # -k: socket in our dir (/run/postgresql may not exist); fsync off: test data only;
    # TLS offered (clients that do not ask may still use it, as libpq's default does)
    runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$d/data" -l "$d/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $d -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c ssl=on -c ssl_cert_file=$d/server.crt -c ssl_key_file=$d/server.key" \
        start > /dev/null || { cat "$d/server.log" >&2; return 1; }
    runuser -u postgres -- "$PG_BIN/psql" -h "$d" -p "$PG_PORT" -U postgres -qAt \
        -c "CREATE DATABASE vktest" > /dev/null || return 1
    _svc_emit PG_HOST 127.0.0.1
    _svc_emit PG_PORT "$PG_PORT"
    _svc_emit PG_USER postgres
    _svc_emit PG_PASSWORD "$PG_PASSWORD"
    _svc_emit PG_DB vktest
    _svc_emit PG_SOCKET_DIR "$d"
    _svc_emit PG_SSL_CA "$d/server.crt"   # the server's own certificate, for "localhost" only
    _svc_emit PG_CONNINFO "host=127.0.0.1 port=$PG_PORT user=postgres password=$PG_PASSWORD dbname=vktest"
}

stop_postgres() {
    local d=$SVC_DIR/pg
    [ -f "$d/data/postmaster.pid" ] || { _svc_log "postgres: not running"; return 0; }
    runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$d/data" -m fast -w stop > /dev/null && _svc_log "postgres stopped"
}

# ---------------------------------------------------------------- MariaDB 10.11
# --no-defaults: ignore /etc/mysql; --user=root: mariadbd refuses root otherwise.
# root@localhost authenticates by unix_socket (we are OS root) through our socket.
start_mariadb() {
    _svc_init
    local d=$SVC_DIR/mariadb
    _svc_port_busy "$MARIA_PORT" && { _svc_die "port $MARIA_PORT busy"; return 1; }
    rm -rf "$d"; mkdir -p "$d"
    _svc_cert "$d" || { _svc_die "openssl could not make a certificate"; return 1; }
    mariadb-install-db --no-defaults --datadir="$d/data" --user=root \
        --auth-root-authentication-method=socket --skip-test-db > "$d/install.log" 2>&1 \
        || { cat "$d/install.log" >&2; return 1; }
    setsid /usr/sbin/mariadbd --no-defaults --datadir="$d/data" --user=root \
        --bind-address=127.0.0.1 --port="$MARIA_PORT" --socket="$d/mysqld.sock" \
        --pid-file="$d/mysqld.pid" --log-error="$d/error.log" --skip-log-bin --skip-name-resolve \
        --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
        --max-allowed-packet=256M --character-set-server=utf8mb4 \
        --ssl-cert="$d/server.crt" --ssl-key="$d/server.key" \
        < /dev/null > /dev/null 2>&1 &
    echo $! > "$d/mariadbd.pid"
    _svc_wait 60 mariadb-admin --no-defaults --socket="$d/mysqld.sock" -uroot status \
        || { cat "$d/error.log" >&2; return 1; }
    mariadb --no-defaults --socket="$d/mysqld.sock" -uroot -e "
        CREATE DATABASE vktest;
        CREATE USER 'vk'@'127.0.0.1' IDENTIFIED BY '$MARIA_PASSWORD';
        CREATE USER 'vk'@'localhost' IDENTIFIED BY '$MARIA_PASSWORD';
        GRANT ALL ON *.* TO 'vk'@'127.0.0.1';
        GRANT ALL ON *.* TO 'vk'@'localhost';" || return 1
    _svc_emit MARIA_HOST 127.0.0.1
    _svc_emit MARIA_PORT "$MARIA_PORT"
    _svc_emit MARIA_USER vk
    _svc_emit MARIA_PASSWORD "$MARIA_PASSWORD"
    _svc_emit MARIA_DB vktest
    _svc_emit MARIA_SOCKET "$d/mysqld.sock"
    _svc_emit MARIA_SSL_CA "$d/server.crt"   # the server's own certificate, for "localhost" only
}

stop_mariadb() {
    local d=$SVC_DIR/mariadb
    [ -S "$d/mysqld.sock" ] && mariadb-admin --no-defaults --socket="$d/mysqld.sock" -uroot shutdown 2>/dev/null
    _svc_kill_pidfile "$d/mariadbd.pid" mariadb
}

# ---------------------------------------------------------------- Firebird 3.0
# Embedded needs no server at all: libfbclient + the Engine12 provider
# (firebird3.0-server-core) open a plain path, e.g. isql-fb /tmp/x.fdb or
# attachDatabase("/tmp/x.fdb") with any user name and no password (OS root).
# The server below runs from a private "root" dir (FIREBIRD=...) so that its
# firebird.conf, security3.fdb and lock dir are ours, not /etc/firebird.
start_firebird() {
    _svc_init
    local d=$SVC_DIR/firebird lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
    _svc_port_busy "$FB_PORT" && { _svc_die "port $FB_PORT busy"; return 1; }
    rm -rf "$d"; mkdir -p "$d/root" "$d/lock" "$d/data"
    cp /etc/firebird/3.0/plugins.conf "$d/root/"
    ln -s "$lib/firebird.msg" "$lib/intl" "$lib/UDF" "$d/root/"
    cat > "$d/root/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $FB_PORT
SecurityDatabase = $d/security3.fdb
UdfAccess = None
EOF
    echo "security.db = $d/security3.fdb" > "$d/root/databases.conf"
    # create the security database and users through the embedded engine
    (
        export FIREBIRD=$d/root FIREBIRD_LOCK=$d/lock
        printf "create database '%s' user 'SYSDBA';\ncommit;\n" "$d/security3.fdb" | isql-fb -q
        printf "create user SYSDBA password '%s' using plugin Srp;\ncreate user TEST password '%s' using plugin Srp;\ngrant create database to user TEST;\ncommit;\n" \
            "$FB_SYSDBA_PASSWORD" "$FB_PASSWORD" | isql-fb -q -user SYSDBA "$d/security3.fdb"
        # a ready-made database owned by TEST
        printf "create database '%s' user 'TEST' default character set UTF8;\ncommit;\n" "$d/data/vktest.fdb" | isql-fb -q
    ) > "$d/setup.log" 2>&1 || { cat "$d/setup.log" >&2; return 1; }
    FIREBIRD=$d/root FIREBIRD_LOCK=$d/lock setsid /usr/sbin/firebird < /dev/null > "$d/server.out" 2>&1 &
    echo $! > "$d/firebird.pid"
    _svc_wait 30 sh -c "ss -Hltn 'sport = :$FB_PORT' | grep -q ." || { cat "$d/server.out" >&2; return 1; }
    _svc_emit FB_HOST 127.0.0.1
    _svc_emit FB_PORT "$FB_PORT"
    _svc_emit FB_USER TEST
    _svc_emit FB_PASSWORD "$FB_PASSWORD"
    _svc_emit FB_SYSDBA_PASSWORD "$FB_SYSDBA_PASSWORD"
    _svc_emit FB_DATABASE "127.0.0.1/$FB_PORT:$d/data/vktest.fdb"
    _svc_emit FB_DATA_DIR "$d/data"
    _svc_emit FB_EMBEDDED_NOTE "embedded: pass a local path without host, e.g. $d/data/other.fdb (no server needed)"
}

stop_firebird() { _svc_kill_pidfile "$SVC_DIR/firebird/firebird.pid" firebird; }

# ---------------------------------------------------------------- OpenSSH
# Own config + host key in $SVC_DIR; a local test user with password and key.
start_sshd() {
    _svc_init
    local d=$SVC_DIR/ssh
    _svc_port_busy "$SSH_PORT" && { _svc_die "port $SSH_PORT busy"; return 1; }
    rm -rf "$d"; mkdir -p "$d"
    id "$SSH_USER" >/dev/null 2>&1 || useradd -m -s /bin/bash "$SSH_USER"
    echo "$SSH_USER:$SSH_PASSWORD" | chpasswd
    ssh-keygen -q -t ed25519 -N '' -C blobsvc-host -f "$d/host_ed25519_key"
    ssh-keygen -q -t ed25519 -N '' -C blobsvc-client -f "$d/client_ed25519_key"
    cp "$d/client_ed25519_key.pub" "$d/authorized_keys"; chmod 644 "$d/authorized_keys"
    echo "[127.0.0.1]:$SSH_PORT $(cut -d' ' -f1,2 "$d/host_ed25519_key.pub")" > "$d/known_hosts"
    cat > "$d/sshd_config" <<EOF
ListenAddress 127.0.0.1:$SSH_PORT
HostKey $d/host_ed25519_key
PidFile $d/sshd.pid.internal
AuthorizedKeysFile $d/authorized_keys
# files live under /tmp (world-writable parent): StrictModes would reject them
StrictModes no
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $SSH_USER
AllowTcpForwarding yes
X11Forwarding no
PrintMotd no
LogLevel VERBOSE
EOF
    mkdir -p /run/sshd && chmod 755 /run/sshd     # privilege-separation dir, else sshd exits
    /usr/sbin/sshd -t -f "$d/sshd_config" || return 1
    setsid /usr/sbin/sshd -D -e -f "$d/sshd_config" < /dev/null > "$d/sshd.log" 2>&1 &
    echo $! > "$d/sshd.pid"
    _svc_wait 20 sh -c "ss -Hltn 'sport = :$SSH_PORT' | grep -q ." || { cat "$d/sshd.log" >&2; return 1; }
    _svc_emit SSH_HOST 127.0.0.1
    _svc_emit SSH_PORT "$SSH_PORT"
    _svc_emit SSH_USER "$SSH_USER"
    _svc_emit SSH_PASSWORD "$SSH_PASSWORD"
    _svc_emit SSH_KEY "$d/client_ed25519_key"
    _svc_emit SSH_KNOWN_HOSTS "$d/known_hosts"
}

stop_sshd() { _svc_kill_pidfile "$SVC_DIR/ssh/sshd.pid" sshd; }

# ---------------------------------------------------------------- all
start_all() { _svc_init; : > "$SVC_DIR/env"; start_postgres && start_mariadb && start_firebird && start_sshd; }
stop_all()  { stop_sshd; stop_firebird; stop_mariadb; stop_postgres; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    cmd=${1:-}; what=${2:-all}
    case "$cmd" in
        install) install_services ;;
        start)   _svc_init; "start_$what" ;;
        stop)    "stop_$what" ;;
        *) echo "usage: $0 install | start [all|postgres|mariadb|firebird|sshd] | stop [...]" >&2; exit 2 ;;
    esac
fi
