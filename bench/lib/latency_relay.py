#!/usr/bin/env python3
"""A TCP relay that makes a loopback server look DELAY_MS away.

    latency_relay.py LISTEN_PORT TARGET_PORT DELAY_MS [READY_FILE]

Accepts connections on 127.0.0.1:LISTEN_PORT and joins each to 127.0.0.1:TARGET_PORT. Every chunk
read on either side is written to the other side DELAY_MS after it was read, in the order read;
the bandwidth is not limited (chunks in flight are queued, not throttled), so only the latency
differs from loopback: what a link to a server DELAY_MS away (one way) looks like. Used instead
of `tc netem` where the kernel has no sch_netem. Writes READY_FILE once it listens.
"""

import asyncio
import socket
import sys

CHUNK = 256 * 1024


async def pump(reader, writer, delay):
    """Moves reader's bytes to writer, each chunk delay seconds after it arrived."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def read_side():
        try:
            while True:
                data = await reader.read(CHUNK)
                queue.put_nowait((loop.time() + delay, data))
                if not data:
                    return
        except (ConnectionError, OSError):
            queue.put_nowait((loop.time() + delay, b""))

    async def write_side():
        try:
            while True:
                due, data = await queue.get()
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            reader.feed_eof()

    await asyncio.gather(read_side(), write_side())


async def serve(listen_port, target_port, delay, ready_file):
    async def handle(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        for w in (client_writer, server_writer):
            sock = w.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(
            pump(client_reader, server_writer, delay),
            pump(server_reader, client_writer, delay),
            return_exceptions=True,
        )
        for w in (client_writer, server_writer):
            w.close()

    server = await asyncio.start_server(handle, "127.0.0.1", listen_port, reuse_address=True)
    if ready_file:
        with open(ready_file, "w", encoding="ascii") as f:
            f.write("ready\n")
    async with server:
        await server.serve_forever()


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: latency_relay.py LISTEN_PORT TARGET_PORT DELAY_MS [READY_FILE]")
    listen_port, target_port = int(sys.argv[1]), int(sys.argv[2])
    delay = float(sys.argv[3]) / 1000.0
    ready_file = sys.argv[4] if len(sys.argv) > 4 else ""
    asyncio.run(serve(listen_port, target_port, delay, ready_file))


if __name__ == "__main__":
    main()
