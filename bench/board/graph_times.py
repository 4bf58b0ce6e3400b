#!/usr/bin/env python3
"""Tells when a sink enters the sound graph and when its output is linked.

Usage: graph_times.py NAME

Runs pw-mon, waits until it has listed the graph as it is (no news for a
while), prints "listening", then prints "node T" when a node named NAME
appears and "linked T" once two links leave the node NAME.output in state
paused or active; T: seconds since the epoch, when the news was read. Ends
after that (or after 30 s). The lines are read as they come, so that T is
when the sound server said it.
"""
import os
import re
import select
import subprocess
import sys
import time

name = sys.argv[1]
monitor = subprocess.Popen(["stdbuf", "-oL", "pw-mon"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
fd = monitor.stdout.fileno()
pending = b""


def lines(timeout):
    """The lines that come within `timeout` seconds, each with its time."""
    global pending
    end = time.time() + timeout
    while True:
        left = end - time.time()
        if left <= 0:
            return
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return
        chunk = os.read(fd, 65536)
        if not chunk:
            return
        at = time.time()
        pending += chunk
        *complete, pending = pending.split(b"\n")
        for line in complete:
            yield line.decode(errors="replace").strip(), at


try:
    # The listing of what is there: done once nothing came for 0.3 s.
    while any(True for _ in lines(0.3)):
        pass
    print("listening", flush=True)
    block_id = None
    output_id = None
    link_from = None
    linked = set()
    told_node = False
    for line, at in lines(30):
        match = re.fullmatch(r"id: (\d+)", line)
        if match:
            block_id, link_from = match.group(1), None
        elif line.endswith(f'node.name = "{name}"') and not told_node:
            print(f"node {at:.6f}", flush=True)
            told_node = True
        elif line.endswith(f'node.name = "{name}.output"'):
            output_id = block_id
        elif line.startswith("output-node-id: "):
            link_from = line.split()[1]
        elif ('state: "paused"' in line or 'state: "active"' in line) and \
                link_from is not None and link_from == output_id:
            linked.add(block_id)
            if len(linked) >= 2:
                print(f"linked {at:.6f}", flush=True)
                break
finally:
    monitor.kill()
    monitor.wait()
