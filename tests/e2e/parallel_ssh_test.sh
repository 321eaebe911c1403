#!/usr/bin/env bash
# The README's recipe across machines, run: GNU parallel hands the files of a
# tree to mirvo -i over ssh, to this machine as a second host (an sshd of the
# test's own on a free local port, with a key made for the test), and the
# tree ends byte for byte as one local run leaves it.
# Usage: parallel_ssh_test.sh PROGRAM. Skips (77) where it cannot run.
set -euo pipefail
program=$1
skip() { echo "skipped: $*"; exit 77; }
for tool in parallel ssh ssh-keygen python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (.ci/install tests)"
done
sshd=/usr/sbin/sshd
[ -x "$sshd" ] || skip "sshd is not installed (.ci/install tests)"
[ -d /run/sshd ] || skip "sshd has no /run/sshd, its privilege separation directory (.ci/install tests makes it)"

work=$(mktemp -d)
sshd_pid=
cleanup() {
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Everything the tools keep goes into the test's directory.
export HOME="$work/home"
mkdir -p "$HOME"

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
PermitUserEnvironment no
CONFIG
"$sshd" -D -e -f "$work/sshd_config" 2> "$work/sshd.log" &
sshd_pid=$!
ssh_command="ssh -F none -p $port -i $work/user_key -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=$work/known_hosts"
host="$(id -un)@127.0.0.1"
for _ in $(seq 50); do
    $ssh_command "$host" true 2>/dev/null && break
    kill -0 "$sshd_pid" 2>/dev/null || { cat "$work/sshd.log"; skip "sshd did not start"; }
    sleep 0.1
done
$ssh_command "$host" true || { cat "$work/sshd.log"; exit 1; }

# The same tree twice: one for the recipe, one for a local run.
mkdir -p "$work/tree/a b" "$work/tree/sub"
for i in $(seq 40); do
    printf 'line %s\nand more\n' "$i" > "$work/tree/sub/f$i.txt"
done
printf 'x\r\n' > "$work/tree/a b/dos.txt"
printf 'one\ntwo' > "$work/tree/a b/name with blanks.txt"
cp -a "$work/tree" "$work/local"

cd "$work/local"
find . -name '*.txt' -print0 | xargs -0 -r "$program" -q -i @unix2pc
# The recipe, with this machine as a second host; --wd . runs each job in
# the same directory there.
cd "$work/tree"
find . -name '*.txt' | parallel -X -j 2 --ssh "$ssh_command" --sshlogin "$host" --wd . \
    "$program" -q -i @unix2pc
diff -r "$work/local" "$work/tree"
grep -q "Accepted publickey" "$work/sshd.log" || { echo "FAIL: no job went over ssh"; exit 1; }
echo "parallel over ssh: the tree is what one local run gives"
