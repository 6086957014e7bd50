#!/bin/bash
# A timing network of eight hosts, each a network namespace with its own
# receiving system and programs, and a ninth that serves the generator's
# link. Every host's link runs through a wirefilter that delays it; while
# the generator sends, two hosts are cut off for a second with nftables
# (what was sent meanwhile comes late, when TCP sends it again) and a third
# for three (longer than the server keeps a silent peer: lost).
# Every event reaches every host exactly once, exactly the link's delay
# after it was sent, while its link is up; every one that does not is
# counted lost or late by the host's system. Cleans up after itself
# (namespaces, processes, files), also when it fails.
#
# Usage: namespaces.sh ZELT_SIM NET_PROBE
set -u
ZSIM=$1 PROBE=$2
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
for t in ip nft vde_switch wirefilter python3; do
  command -v $t >/dev/null || skip "$t is not installed (scripts/deps.txt)"
done
# Entering a namespace needs "/" to be a mount point (not so in a plain chroot).
probe=zn$$-probe
if ! ip netns add "$probe" 2>/dev/null; then skip "network namespaces cannot be made here"; fi
if ! ip netns exec "$probe" true 2>/dev/null; then
  ip netns del "$probe"
  skip "network namespaces cannot be entered here (is / a mount point?)"
fi
ip netns del "$probe"

HOSTS=8 EVENTS=500 GAP_MS=10 PORT=7700
DELAY=12500000                    # the link's delay: 100 ms
P=zn$$ T=$(mktemp -d /tmp/zelt-netns.XXXXXX)
NET=$P-net GEN=$P-gen
NSS=("$NET" "$GEN")
for i in $(seq 1 $HOSTS); do NSS+=("$P-h$i"); done

cleanup() {
  for ns in "${NSS[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
in_ns() { local ns=$1; shift; ip netns exec "$ns" env XDG_RUNTIME_DIR="$T/$ns" "$@"; }

for ns in "${NSS[@]}"; do
  ip netns add "$ns" || fail "cannot make namespace $ns"
  ip -n "$ns" link set lo up
  mkdir -m 700 "$T/$ns"
done
ip -n $NET link add br0 type bridge && ip -n $NET link set br0 up

# The generator's host, on the network's bridge.
ip -n $GEN link add v0 address 02:77:00:00:00:01 type veth peer name p0 netns $NET
ip -n $GEN addr add 10.77.0.1/24 dev v0 && ip -n $GEN link set v0 up
ip -n $NET link set p0 master br0 up

# Host i: its link through a bridge of its own, a tap, a hub, the wirefilter
# and a second tap onto the network's bridge.
for i in $(seq 1 $HOSTS); do
  ns=$P-h$i mac=$(printf '02:77:00:00:01:%02x' $i)
  ip -n $ns link add v0 address $mac type veth peer name p$i netns $NET
  ip -n $ns addr add 10.77.0.$((10 + i))/24 dev v0 && ip -n $ns link set v0 up
  ip -n $ns neigh add 10.77.0.1 lladdr 02:77:00:00:00:01 dev v0
  ip -n $GEN neigh add 10.77.0.$((10 + i)) lladdr $mac dev v0
  ip -n $NET link add b$i type bridge && ip -n $NET link set b$i up
  ip -n $NET link set p$i master b$i up
  ip -n $NET tuntap add ta$i mode tap && ip -n $NET link set ta$i master b$i up
  ip -n $NET tuntap add tb$i mode tap && ip -n $NET link set tb$i master br0 up
  ip netns exec $NET vde_switch --daemon --hub --tap ta$i --sock "$T/vde$i" \
    </dev/null >"$T/vde$i.log" 2>&1 || fail "vde_switch for host $i"
  ip netns exec $NET setsid -f sh -c "sleep infinity | wirefilter -v $T/vde$i:tap://tb$i -d 5+2" \
    </dev/null >"$T/wf$i.log" 2>&1
done

in_ns $GEN "$ZSIM" start --name gen --receivers 0 --link-serve 10.77.0.1:$PORT >/dev/null ||
  fail "the generator's system does not start"
for i in $(seq 1 $HOSTS); do
  in_ns $P-h$i "$ZSIM" start --name host --link-from 10.77.0.1:$PORT --link-delay $DELAY \
    >/dev/null || fail "host $i's system does not start"
done
locked() { in_ns $P-h$1 "$ZSIM" status --name host | grep -q ', locked$'; }
wait_locked() {
  for _ in $(seq 1 300); do locked $1 && return 0; sleep 0.05; done
  fail "host $1's link does not lock: $(in_ns $P-h$1 "$ZSIM" status --name host | grep -A1 link:)"
}
for i in $(seq 1 $HOSTS); do wait_locked $i; in_ns $P-h$i "$PROBE" arm host || fail "arm $i"; done

in_ns $GEN "$PROBE" send gen $EVENTS $GAP_MS &
sender=$!
cut() {   # nothing in, nothing out
  ip netns exec $P-h$i nft -f - <<NFT || fail "nft on host $i"
table inet cut {
  chain i { type filter hook input priority 0; policy drop; }
  chain o { type filter hook output priority 0; policy drop; }
}
NFT
}
sleep 1
for i in 1 2 3; do cut; done
sleep 1
for i in 1 2; do ip netns exec $P-h$i nft delete table inet cut; done
sleep 2
ip netns exec $P-h3 nft delete table inet cut
wait $sender || fail "the generator's program failed"
for i in $(seq 1 $HOSTS); do wait_locked $i; done
sleep 0.5   # longer than the delay: everything sent has arrived

in_ns $GEN "$PROBE" evan gen >"$T/evan"
for i in $(seq 1 $HOSTS); do
  in_ns $P-h$i "$PROBE" fifo host >"$T/fifo$i"
  in_ns $P-h$i "$ZSIM" status --name host >"$T/status$i"
done
python3 - "$T" $HOSTS $EVENTS $DELAY <<'PY' || exit 1
import re, sys
t, hosts, events, delay = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
sent = [tuple(map(int, l.split())) for l in open(f"{t}/evan")]
assert len(sent) == events, f"the generator sent {len(sent)} events, not {events}"
due = {(c, tick + delay) for c, tick in sent}
bad = False
for i in range(1, hosts + 1):
    got = [tuple(map(int, l.split())) for l in open(f"{t}/fifo{i}")]
    st = open(f"{t}/status{i}").read()
    m = re.search(r"events (\d+) received, (\d+) lost, (\d+) late; (\d+) outages", st)
    received, lost, late, outages = map(int, m.groups())
    wrong = [g for g in got if g not in due]
    twice = len(got) - len(set(got))
    cut = i <= 3
    problems = []
    if wrong: problems.append(f"{len(wrong)} at a wrong tick, first {wrong[0]}")
    if twice: problems.append(f"{twice} twice")
    if len(got) != received: problems.append(f"FIFO {len(got)} but {received} received")
    if received + lost + late != events: problems.append(f"{received}+{lost}+{late} != {events}")
    if cut and (outages < 1 or lost + late == 0): problems.append("the cut went unseen")
    if i == 3 and lost == 0: problems.append("none lost in a long cut")
    if not cut and (outages or lost or late): problems.append(f"{outages} outages, {lost} lost, {late} late")
    print(f"host {i}: {received} received, {lost} lost, {late} late, {outages} outages"
          + (": " + "; ".join(problems) if problems else ""))
    bad |= bool(problems)
sys.exit(1 if bad else 0)
PY
echo "PASS: $HOSTS hosts"
