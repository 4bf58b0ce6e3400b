#!/usr/bin/python3
"""Opens COUNT connections to the board's socket and keeps them open, saying
nothing on any, until it is stopped (SIGTERM or SIGINT).

  idle_clients.py SOCKET COUNT

Prints "connected N" once all are made. A connection the board has closed to
make room for a newer one stays open on this side, as a client that went
quiet would leave it.
"""
import resource
import signal
import socket
import sys
import time

TIMEOUT_S = 30


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    # Room for our own end of every connection, whatever the board may have.
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = count + 64
    if hard != resource.RLIM_INFINITY and hard < wanted:
        sys.exit(f"needs {wanted} descriptors, the limit is {hard}")
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
    clients = []
    deadline = time.monotonic() + TIMEOUT_S
    while len(clients) < count:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(path)
            clients.append(client)
        except BlockingIOError:
            # The board's queue is short: a full one makes us wait our turn.
            client.close()
            if time.monotonic() > deadline:
                sys.exit(f"only {len(clients)} connections within {TIMEOUT_S} s")
            time.sleep(0.001)
    print(f"connected {len(clients)}", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            signal.pause()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
