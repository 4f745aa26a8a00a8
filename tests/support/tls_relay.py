#!/usr/bin/env python3
"""Serves the TLS side of the tests' HTTPS server from Linux, for test programs
that run where no TLS server side exists (Wine's Schannel cannot serve one).

    tls_relay.py CERT_DIR PORT_FILE

Listens on 127.0.0.1 for control connections and writes that port to PORT_FILE.
A test server sends "forward <plain port>" and gets back "<tls port>": every TLS
connection to that port is relayed, decrypted, to the server's plain port, and
the server's close becomes the TLS close (close_notify after a clean end, none
after a reset). "delay <ms>" (answered "ok") waits that long before each later
handshake. The TLS port closes with its control connection.
"""

import os
import select
import socket
import ssl
import sys
import threading
import time


def serve_control(control, context):
    listener = socket.create_server(("127.0.0.1", 0))
    delay = [0.0]
    forwarding = False
    stream = control.makefile("rwb", buffering=0)
    try:
        for line in stream:
            words = line.decode().split()
            if words[:1] == ["forward"] and len(words) == 2 and not forwarding:
                forwarding = True
                plain_port = int(words[1])
                threading.Thread(
                    target=accept_loop, args=(listener, context, delay, plain_port), daemon=True
                ).start()
                stream.write(b"%d\n" % listener.getsockname()[1])
            elif words[:1] == ["delay"] and len(words) == 2:
                delay[0] = int(words[1]) / 1000
                stream.write(b"ok\n")
            else:
                stream.write(b"error\n")
    except OSError:
        pass
    finally:
        # Wakes the accepting thread, which a plain close would leave waiting.
        try:
            listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        listener.close()
        control.close()


def accept_loop(listener, context, delay, plain_port):
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        threading.Thread(
            target=relay, args=(client, context, delay[0], plain_port), daemon=True
        ).start()


def relay(client, context, delay, plain_port):
    if delay:
        time.sleep(delay)
    try:
        secure = context.wrap_socket(client, server_side=True)
    except (OSError, ssl.SSLError):
        client.close()
        return
    try:
        backend = socket.create_connection(("127.0.0.1", plain_port))
    except OSError:
        secure.close()
        return
    pump(secure, backend)


def pump(secure, backend):
    """Copies both ways until the server side closes. Writes block, so a reader
    that stops reading holds back the other side, as a direct connection would."""
    client_open = True
    try:
        while True:
            readable = [backend] + ([secure] if client_open else [])
            if not (client_open and secure.pending()):
                readable, _, _ = select.select(readable, [], [])
            else:
                readable = [secure]
            if secure in readable:
                try:
                    data = secure.recv(65536)
                except (ssl.SSLError, OSError):
                    data = None
                if data:
                    backend.sendall(data)
                else:
                    # The client closed: the server sees its end of input.
                    client_open = False
                    backend.shutdown(socket.SHUT_WR)
                    if data is None:
                        return
            if backend in readable:
                data = backend.recv(65536)
                if not data:
                    # Sends close_notify without waiting for the client's own.
                    secure.setblocking(False)
                    try:
                        secure.unwrap()
                    except (ssl.SSLError, OSError):
                        pass
                    return
                secure.sendall(data)
    except ConnectionResetError:
        # A server's reset stays a cut: no close_notify.
        return
    except OSError:
        return
    finally:
        backend.close()
        secure.close()


def main():
    cert_dir, port_file = sys.argv[1], sys.argv[2]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_dir, "cert.pem"), os.path.join(cert_dir, "key.pem"))
    control = socket.create_server(("127.0.0.1", 0))
    with open(port_file + ".part", "w") as out:
        out.write("%d\n" % control.getsockname()[1])
    os.replace(port_file + ".part", port_file)
    while True:
        connection, _ = control.accept()
        threading.Thread(target=serve_control, args=(connection, context), daemon=True).start()


if __name__ == "__main__":
    main()
