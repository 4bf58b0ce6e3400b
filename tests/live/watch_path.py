#!/usr/bin/python3
"""Watches the board's path state as a tray icon would: asks the board at
SOCKET to answer once its path state differs from the one seen last, and
prints one line per answer until it is stopped (SIGTERM or SIGINT):

  watch_path.py SOCKET

  generation=N streams=N cycles=0|1 bypass=0|1 output=NAME

The frames are the board's protocol: "CVZB", version, operation, payload
length, payload; the watch is operation 14 of version 3.
"""
import signal
import socket
import struct
import sys

WATCH = 14
VERSION = 3
HEADER = struct.Struct("<4sHHI")


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            sys.exit("the board ended the connection")
        data += chunk
    return data


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(sys.argv[1])
    seen = 0
    while True:
        connection.sendall(HEADER.pack(b"CVZB", VERSION, WATCH, 4) + struct.pack("<I", seen))
        magic, _, operation, length = HEADER.unpack(receive(connection, HEADER.size))
        payload = receive(connection, length)
        if magic != b"CVZB" or operation != WATCH:
            sys.exit("not a reply to the watch")
        flags, streams, seen = struct.unpack_from("<III", payload)
        name_length = payload[28]
        name = payload[29:29 + name_length].decode("utf-8", "replace")
        print(f"generation={seen} streams={streams} cycles={flags >> 1 & 1} "
              f"bypass={flags >> 2 & 1} output={name}", flush=True)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
